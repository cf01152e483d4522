/*
 * Builds UI geometry in output pixels and cuts it to the clip rectangle on the CPU before the
 * device gets it. DrawRect turns a local rectangle into pixel corners, DrawQuad turns corners into
 * two triangles, and DrawTriangles does the cutting, so all three share one clip path. Graphic
 * adds the component lookups and the colour product that drawing code uses.
 */
#include "engine/ui/Graphic.h"

#include <vector>

#include "engine/GameObject.h"
#include "engine/GraphicsDevice.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace engine {

namespace {

Vertex Mix(const Vertex& a, const Vertex& b, float t) {
    return {Lerp(a.position, b.position, t), Lerp(a.color, b.color, t), Lerp(a.uv, b.uv, t)};
}

// Cuts a convex polygon to the half plane where `side(v)` >= 0 (side is linear in the position).
template <class Side>
void CutPolygon(std::vector<Vertex>& poly, std::vector<Vertex>& scratch, Side side) {
    scratch.clear();
    // Each edge keeps its start point when that is inside, and adds the crossing point when its
    // ends lie on different sides. With sa = 3 and sb = -1 the cut falls at t = 3 / 4. The divisor
    // cannot be zero there, because exactly one of the two values is negative.
    for (size_t i = 0; i < poly.size(); ++i) {
        const Vertex& a = poly[i];
        const Vertex& b = poly[(i + 1) % poly.size()];
        float sa = side(a.position), sb = side(b.position);
        if (sa >= 0) scratch.push_back(a);
        if ((sa >= 0) != (sb >= 0)) scratch.push_back(Mix(a, b, sa / (sa - sb)));
    }
    poly.swap(scratch);
}

}  // namespace

void UiDrawArgs::DrawTriangles(const Texture* texture, const Vertex* v, int vertexCount, const int* indices,
                               int indexCount, BlendMode blend) const {
    if (!clipped) {
        device.DrawTriangles(texture, v, vertexCount, indices, indexCount, blend);
        return;
    }
    float x0 = clip.x, y0 = clip.y, x1 = clip.x + clip.w, y1 = clip.y + clip.h;
    if (clip.w <= 0 || clip.h <= 0) return;
    // The clip is convex, so if every vertex is inside, every triangle is too and the mesh can go
    // out unchanged, with its shared vertices.
    bool allInside = true;
    for (int i = 0; i < vertexCount && allInside; ++i) {
        Vec2 p = v[i].position;
        allInside = p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1;
    }
    if (allInside) {
        device.DrawTriangles(texture, v, vertexCount, indices, indexCount, blend);
        return;
    }
    std::vector<Vertex> out, poly, scratch;
    std::vector<int> outIndices;
    for (int t = 0; t + 2 < indexCount; t += 3) {
        poly.assign({v[indices[t]], v[indices[t + 1]], v[indices[t + 2]]});
        CutPolygon(poly, scratch, [&](Vec2 p) { return p.x - x0; });
        CutPolygon(poly, scratch, [&](Vec2 p) { return x1 - p.x; });
        CutPolygon(poly, scratch, [&](Vec2 p) { return p.y - y0; });
        CutPolygon(poly, scratch, [&](Vec2 p) { return y1 - p.y; });
        // Fewer than three points means nothing of this triangle is left in the clip.
        if (poly.size() < 3) continue;
        int base = int(out.size());
        out.insert(out.end(), poly.begin(), poly.end());
        // The cut polygon stays convex, so a fan from its first vertex covers it: five vertices
        // give three triangles.
        for (int k = 1; k + 1 < int(poly.size()); ++k)
            outIndices.insert(outIndices.end(), {base, base + k, base + k + 1});
    }
    if (!outIndices.empty())
        device.DrawTriangles(texture, out.data(), int(out.size()), outIndices.data(), int(outIndices.size()),
                             blend);
}

void UiDrawArgs::DrawQuad(const Texture* texture, const Vec2 c[4], Rect uv, Color color,
                          BlendMode blend) const {
    Vertex v[4] = {
        {c[0], color, {uv.x, uv.y}},
        {c[1], color, {uv.x + uv.w, uv.y}},
        {c[2], color, {uv.x + uv.w, uv.y + uv.h}},
        {c[3], color, {uv.x, uv.y + uv.h}},
    };
    static const int kIndices[6] = {0, 1, 2, 0, 2, 3};
    DrawTriangles(texture, v, 4, kIndices, 6, blend);
}

void UiDrawArgs::DrawRect(const Texture* texture, Rect r, Rect uv, Color color, BlendMode blend) const {
    // Local y runs up, so the top corners are at r.y + r.h. They come first to match DrawQuad's
    // corner order and its y-down texture region.
    Vec2 corners[4] = {toPixels.Apply({r.x, r.y + r.h}), toPixels.Apply({r.x + r.w, r.y + r.h}),
                       toPixels.Apply({r.x + r.w, r.y}), toPixels.Apply({r.x, r.y})};
    DrawQuad(texture, corners, uv, color, blend);
}

void Graphic::Awake() {
    gameObject().GetOrAddComponent<RectTransform>();
}

RectTransform* Graphic::rectTransform() const {
    return GetComponent<RectTransform>();
}

Canvas* Graphic::canvas() const {
    return Canvas::RootCanvasOf(gameObject());
}

bool Graphic::HitTest(Vec2 local, Rect rect) const {
    return rect.Contains(local);
}

Color Graphic::DrawColor(float groupAlpha) const {
    Color c = color * _tint;
    c.a *= groupAlpha;
    return c;
}

}  // namespace engine
