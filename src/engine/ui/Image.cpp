/*
 * Turns a sprite and a rectangle into textured triangles for a canvas to draw. Draw settles
 * colour, blend and texture first, then picks a path by image type: a stretched quad, a nine-slice
 * grid, or a quad or fan cut down to the fill amount. Geometry is worked out in local units with y
 * up while texture coordinates run down, so each path flips v. Everything is emitted through
 * UiDrawArgs, which applies the mask's clip.
 */
#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/GraphicsDevice.h"
#include "engine/ui/RectTransform.h"

namespace engine {

namespace {
constexpr float kReferencePixelsPerUnit = 100;

// Texture coordinates of a point of `r` when `uv` (y down) spans the whole rectangle.
Vec2 UvAt(Vec2 p, Rect r, Rect uv) {
    // A rectangle without width or height maps to the left or bottom edge of `uv` instead of
    // dividing by zero.
    float fx = r.w != 0 ? (p.x - r.x) / r.w : 0;
    float fy = r.h != 0 ? (p.y - r.y) / r.h : 0;
    return {uv.x + fx * uv.w, uv.y + (1 - fy) * uv.h};
}

// Nine-slice mesh: the sprite's borders (pixels × `unitsPerPixel`) keep their size in `r`, shrunk
// together when the rectangle is smaller than two borders; the middle stretches.
void DrawSliced(const UiDrawArgs& args, const Texture* texture, const Sprite& sprite, Rect r,
                float unitsPerPixel, Color c, BlendMode blend) {
    float tw = float(texture->width()), th = float(texture->height());
    float bl = sprite.border[0] * unitsPerPixel, bb = sprite.border[1] * unitsPerPixel;
    float br = sprite.border[2] * unitsPerPixel, bt = sprite.border[3] * unitsPerPixel;
    // Two borders of 30 in a width of 40 give sx = 40 / 60, so each becomes 20 and the middle
    // column has no width. Without this the border columns would overlap. Each axis shrinks on its
    // own.
    float sx = bl + br > r.w && bl + br > 0 ? r.w / (bl + br) : 1;
    float sy = bb + bt > r.h && bb + bt > 0 ? r.h / (bb + bt) : 1;
    bl *= sx, br *= sx, bb *= sy, bt *= sy;
    float xs[4] = {r.x, r.x + bl, r.x + r.w - br, r.x + r.w};
    float ys[4] = {r.y, r.y + bb, r.y + r.h - bt, r.y + r.h};
    const Rect& s = sprite.rect;
    // Texture cuts use the unshrunk border pixels, so a shrunk border shows its whole picture
    // squeezed rather than cropped.
    float us[4] = {s.x, s.x + sprite.border[0], s.x + s.w - sprite.border[2], s.x + s.w};
    float vs[4] = {s.y + s.h, s.y + s.h - sprite.border[1], s.y + sprite.border[3],
                   s.y};  // texture y runs down
    Vertex v[16];
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            v[j * 4 + i] = {args.toPixels.Apply({xs[i], ys[j]}), c, {us[i] / tw, vs[j] / th}};
    int idx[54];
    int n = 0;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            // `a` is the cell's lower-left vertex in the 4 × 4 grid, a + 1 is to its right and a +
            // 4 above it. The centre cell has a = 5 and gives triangles 5, 6, 10 and 5, 10, 9.
            // Nine cells of six indices fill the 54 entries.
            int a = j * 4 + i;
            for (int k : {a, a + 1, a + 5, a, a + 5, a + 4}) idx[n++] = k;
        }
    args.DrawTriangles(texture, v, 16, idx, n, blend);
}

// The part of `r` swept from `startDeg` through `sweepDeg` (negative: clockwise) about its centre, as a
// fan around the centre.
void DrawRadial(const UiDrawArgs& args, const Texture* texture, Rect r, Rect uv, Color c, BlendMode blend,
                float startDeg, float sweepDeg) {
    const Affine2& toPixels = args.toPixels;
    Vec2 centre = r.Center();
    float hw = r.w * 0.5f, hh = r.h * 0.5f;
    if (hw <= 0 || hh <= 0) return;
    // Follows a ray from the centre to the nearer of the side it would hit horizontally and the
    // one it would hit vertically. With half sizes 50 and 20 at 45 degrees the distances are about
    // 70.7 and 28.3, so it stops on the top edge. A ray parallel to a side gets a huge distance,
    // which the minimum discards.
    auto boundary = [&](float deg) {
        float rad = deg * kPi / 180.f;
        float cx = std::cos(rad), sy = std::sin(rad);
        float tx = std::abs(cx) > 1e-6f ? hw / std::abs(cx) : 1e30f;
        float ty = std::abs(sy) > 1e-6f ? hh / std::abs(sy) : 1e30f;
        float t = std::min(tx, ty);
        return Vec2{centre.x + cx * t, centre.y + sy * t};
    };
    float dir = sweepDeg < 0 ? -1.f : 1.f;
    float sweep = std::abs(sweepDeg);
    // Corners strictly inside the sweep, ordered along it.
    std::vector<std::pair<float, Vec2>> corners;
    Vec2 cornerPoints[4] = {{r.x + r.w, r.y + r.h}, {r.x, r.y + r.h}, {r.x, r.y}, {r.x + r.w, r.y}};
    for (const Vec2& p : cornerPoints) {
        float deg = std::atan2(p.y - centre.y, p.x - centre.x) * 180.f / kPi;
        // Angle from the start to the corner, measured in the sweep's direction and wrapped to
        // 0..360. For a square swept clockwise from -90, the lower-left corner at -135 gives 45,
        // and the upper-right one at 45 gives -135, which wraps to 225.
        float along = std::fmod(dir * (deg - startDeg), 360.f);
        if (along < 0) along += 360.f;
        // Strict comparisons leave out a corner that coincides with either end of the sweep, since
        // the rim adds both ends itself.
        if (along > 0 && along < sweep) corners.push_back({along, p});
    }
    std::sort(corners.begin(), corners.end(), [](auto& a, auto& b) { return a.first < b.first; });
    std::vector<Vec2> rim;
    rim.push_back(boundary(startDeg));
    for (auto& [along, p] : corners) rim.push_back(p);
    // On a full sweep this lands back on the starting point, which closes the fan.
    rim.push_back(boundary(startDeg + sweepDeg));

    std::vector<Vertex> v;
    v.push_back({toPixels.Apply(centre), c, UvAt(centre, r, uv)});
    for (const Vec2& p : rim) v.push_back({toPixels.Apply(p), c, UvAt(p, r, uv)});
    std::vector<int> idx;
    for (int i = 1; i + 1 < int(v.size()); ++i) idx.insert(idx.end(), {0, i, i + 1});
    args.DrawTriangles(texture, v.data(), int(v.size()), idx.data(), int(idx.size()), blend);
}
}  // namespace

Vec2 Image::nativeSize() const {
    if (!sprite.valid() || sprite.pixelsPerUnit <= 0) return {};
    // A sprite 200 pixels wide at 50 pixels per unit gets k = 2 and a width of 400 canvas units.
    float k = kReferencePixelsPerUnit / sprite.pixelsPerUnit;
    return {sprite.rect.w * k, sprite.rect.h * k};
}

void Image::SetNativeSize() {
    RectTransform* rt = rectTransform();
    if (!rt || !sprite.valid()) return;
    // With the anchors joined the anchor area is empty, so sizeDelta is the element's whole size.
    rt->anchorMax = rt->anchorMin;
    rt->sizeDelta = nativeSize();
}

Rect Image::FittedRect(Rect r) const {
    if (!preserveAspect || !sprite.valid() || sprite.rect.h <= 0 || r.h <= 0) return r;
    Vec2 pivot{0.5f, 0.5f};
    if (const RectTransform* rt = rectTransform()) pivot = rt->pivot;
    float spriteRatio = sprite.rect.w / sprite.rect.h;
    // The rectangle is wider than the sprite, so the width shrinks and the pivot shares out the
    // spare room. A square sprite in 200 × 100 becomes 100 wide and moves right by 100 × pivot.x;
    // a pivot of 0 keeps it at the left edge.
    if (r.w / r.h > spriteRatio) {
        float w = r.h * spriteRatio;
        r.x += (r.w - w) * pivot.x;
        r.w = w;
    } else {
        float h = r.w / spriteRatio;
        r.y += (r.h - h) * pivot.y;
        r.h = h;
    }
    return r;
}

void Image::Draw(const UiDrawArgs& args) {
    Color c = DrawColor(args.alpha);
    BlendMode blend = BlendMode::Alpha;
    // This shared pointer keeps the texture, or the variant that replaces it below, alive while
    // the raw `tex` is used for drawing.
    std::shared_ptr<Texture> texture = sprite.texture;
    if (material) {
        c = c * material->tint;
        blend = material->blend;
        if (texture) texture = args.device.Variant(texture, *material);
    }
    // Tested after the material's tint, so a tint with zero alpha skips the drawing too.
    if (c.a <= 0) return;
    Rect uv{0, 0, 1, 1};
    // Without a texture the white one is drawn over its full area, leaving just the colour.
    const Texture* tex = args.device.whiteTexture().get();
    if (texture) {
        tex = texture.get();
        float tw = float(tex->width()), th = float(tex->height());
        uv = {sprite.rect.x / tw, sprite.rect.y / th, sprite.rect.w / tw, sprite.rect.h / th};
    }
    Rect r = args.rect;

    // Sliced images use the full rectangle, so preserveAspect does not affect them. Without a
    // texture, borders or a positive pixels per unit they are stretched like a simple image.
    if (type == ImageType::Sliced) {
        if (texture && sprite.hasBorder() && sprite.pixelsPerUnit > 0)
            DrawSliced(args, tex, sprite, r, kReferencePixelsPerUnit / sprite.pixelsPerUnit, c, blend);
        else
            args.DrawRect(tex, r, uv, c, blend);
        return;
    }
    r = FittedRect(r);
    if (type == ImageType::Simple) {
        args.DrawRect(tex, r, uv, c, blend);
        return;
    }

    float f = Clamp01(fillAmount);
    if (f <= 0) return;
    switch (fillMethod) {
        case FillMethod::Horizontal: {
            // Rectangle and texture region are cut by the same fraction, so the sprite is
            // revealed, not squashed. At f = 0.25 from the right, a width of 200 leaves the last
            // 50 units and the last quarter of the region.
            bool fromRight = fillOrigin == kFillOriginRight;
            Rect part{fromRight ? r.x + r.w * (1 - f) : r.x, r.y, r.w * f, r.h};
            Rect partUv{fromRight ? uv.x + uv.w * (1 - f) : uv.x, uv.y, uv.w * f, uv.h};
            args.DrawRect(tex, part, partUv, c, blend);
            break;
        }
        case FillMethod::Vertical: {
            // The region's v runs down, so a fill from the top starts at uv.y, and one from the
            // bottom skips the first 1 - f of the height.
            bool fromTop = fillOrigin == kFillOriginTop;
            Rect part{r.x, fromTop ? r.y + r.h * (1 - f) : r.y, r.w, r.h * f};
            Rect partUv{uv.x, fromTop ? uv.y : uv.y + uv.h * (1 - f), uv.w, uv.h * f};
            args.DrawRect(tex, part, partUv, c, blend);
            break;
        }
        case FillMethod::Radial360: {
            static const float kStart[4] = {-90, 0, 90, 180};  // bottom, right, top, left
            float start = kStart[std::clamp(fillOrigin, 0, 3)];
            float sweep = f * 360.f * (fillClockwise ? -1.f : 1.f);
            DrawRadial(args, tex, r, uv, c, blend, start, sweep);
            break;
        }
    }
}

}  // namespace engine
