#include "engine/DrawRecord.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace engine {

namespace {

// A colour channel as the device sends it to the renderer.
int Byte(float v) {
    return int(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f);
}

bool SameBytes(const Color& a, const Color& b) {
    return Byte(a.r) == Byte(b.r) && Byte(a.g) == Byte(b.g) && Byte(a.b) == Byte(b.b) &&
           Byte(a.a) == Byte(b.a);
}

// A clip as the device applies it: whole pixels.
bool SamePixels(const Rect& a, const Rect& b) {
    auto px = [](float v) { return int(v + 0.5f); };
    return px(a.x) == px(b.x) && px(a.y) == px(b.y) && px(a.w) == px(b.w) && px(a.h) == px(b.h);
}

bool Overlap(const Rect& a, const Rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

Rect Union(const Rect& a, const Rect& b) {
    float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    float x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

// Adds `r` to a list of rectangles that do not overlap, merging it with those it overlaps.
void AddMerged(std::vector<Rect>& rects, Rect r) {
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < rects.size(); ++i)
            if (Overlap(rects[i], r)) {
                r = Union(rects[i], r);
                rects.erase(rects.begin() + std::ptrdiff_t(i));
                merged = true;
                break;
            }
    }
    rects.push_back(r);
}

}  // namespace

void DrawRecord::Clear(Color color) {
    Command c;
    c.kind = Kind::Clear;
    c.color = color;
    _commands.push_back(std::move(c));
}

void DrawRecord::Triangles(const Texture& texture, const Vertex* vertices, int vertexCount,
                           const int* indices, int indexCount, BlendMode blend) {
    Command c;
    c.kind = Kind::Triangles;
    c.blend = blend;
    c.serial = texture.serial();
    c.texture = texture.shared_from_this();
    c.firstVertex = uint32_t(_vertices.size());
    c.vertexCount = uint32_t(vertexCount);
    c.firstIndex = uint32_t(_indices.size());
    c.indexCount = uint32_t(indexCount);
    float x0 = vertices[0].position.x, y0 = vertices[0].position.y, x1 = x0, y1 = y0;
    for (int i = 1; i < vertexCount; ++i) {
        x0 = std::min(x0, vertices[i].position.x);
        y0 = std::min(y0, vertices[i].position.y);
        x1 = std::max(x1, vertices[i].position.x);
        y1 = std::max(y1, vertices[i].position.y);
    }
    c.bounds = {std::floor(x0) - 1, std::floor(y0) - 1, std::ceil(x1) - std::floor(x0) + 2,
                std::ceil(y1) - std::floor(y0) + 2};
    _vertices.insert(_vertices.end(), vertices, vertices + vertexCount);
    _indices.insert(_indices.end(), indices, indices + indexCount);
    _commands.push_back(std::move(c));
}

void DrawRecord::PushClip(Rect pixels) {
    Command c;
    c.kind = Kind::PushClip;
    c.clip = pixels;
    _commands.push_back(std::move(c));
}

void DrawRecord::PopClip() {
    Command c;
    c.kind = Kind::PopClip;
    _commands.push_back(std::move(c));
}

void DrawRecord::Reset() {
    _commands.clear();
    _vertices.clear();
    _indices.clear();
}

void DrawRecord::ReleaseTextures() {
    for (Command& c : _commands) c.texture.reset();
}

bool DrawRecord::SameAs(const DrawRecord& shown, float tolerance) const {
    if (_commands.size() != shown._commands.size()) return false;
    for (size_t i = 0; i < _commands.size(); ++i) {
        const Command& a = _commands[i];
        const Command& b = shown._commands[i];
        if (a.kind != b.kind) return false;
        switch (a.kind) {
            case Kind::Clear:
                if (!SameBytes(a.color, b.color)) return false;
                break;
            case Kind::PushClip:
                if (!SamePixels(a.clip, b.clip)) return false;
                break;
            case Kind::PopClip:
                break;
            case Kind::Triangles: {
                if (a.serial != b.serial || a.blend != b.blend || a.vertexCount != b.vertexCount ||
                    a.indexCount != b.indexCount)
                    return false;
                if (!std::equal(_indices.begin() + a.firstIndex,
                                _indices.begin() + a.firstIndex + a.indexCount,
                                shown._indices.begin() + b.firstIndex))
                    return false;
                for (uint32_t v = 0; v < a.vertexCount; ++v) {
                    const Vertex& x = _vertices[a.firstVertex + v];
                    const Vertex& y = shown._vertices[b.firstVertex + v];
                    if (!(x.uv == y.uv) || !SameBytes(x.color, y.color)) return false;
                    if (!(std::abs(x.position.x - y.position.x) <= tolerance &&
                          std::abs(x.position.y - y.position.y) <= tolerance))
                        return false;
                }
                break;
            }
        }
    }
    return true;
}

bool DrawRecord::Damage(const DrawRecord& shown, int outputWidth, int outputHeight,
                        std::vector<Rect>& out) const {
    out.clear();
    if (_commands.size() != shown._commands.size() || _commands.empty() || _commands[0].kind != Kind::Clear)
        return false;
    const Rect output{0, 0, float(outputWidth), float(outputHeight)};
    for (size_t i = 0; i < _commands.size(); ++i) {
        const Command& a = _commands[i];
        const Command& b = shown._commands[i];
        if (a.kind != b.kind) return false;
        if (a.kind == Kind::Clear && !SameBytes(a.color, b.color)) return false;
        if (a.kind == Kind::PushClip && !SamePixels(a.clip, b.clip)) return false;
        if (a.kind != Kind::Triangles) continue;
        if (a.vertexCount != b.vertexCount || a.indexCount != b.indexCount) return false;
        bool same =
            a.serial == b.serial && a.blend == b.blend &&
            std::equal(_indices.begin() + a.firstIndex, _indices.begin() + a.firstIndex + a.indexCount,
                       shown._indices.begin() + b.firstIndex);
        for (uint32_t v = 0; v < a.vertexCount && same; ++v) {
            const Vertex& x = _vertices[a.firstVertex + v];
            const Vertex& y = shown._vertices[b.firstVertex + v];
            same = x.position == y.position && x.uv == y.uv && SameBytes(x.color, y.color);
        }
        if (same) continue;
        for (const Rect& r : {a.bounds, b.bounds})
            if (Overlap(r, output)) AddMerged(out, r);
    }
    if (out.size() > kMaxDamage) {
        Rect all = out[0];
        for (const Rect& r : out) all = Union(all, r);
        out.assign(1, all);
    }
    return true;
}

void DrawRecord::Replay(GraphicsDevice& device, size_t from, size_t to, const Rect* within) const {
    to = std::min(to, _commands.size());
    for (size_t i = from; i < to; ++i) {
        const Command& c = _commands[i];
        if (within && c.kind == Kind::Triangles && !Overlap(c.bounds, *within)) continue;
        switch (c.kind) {
            case Kind::Clear:
                device.Clear(c.color);
                break;
            case Kind::PushClip:
                device.PushClip(c.clip);
                break;
            case Kind::PopClip:
                device.PopClip();
                break;
            case Kind::Triangles:
                assert(c.texture && "a record is replayed before its textures are released");
                device.DrawTriangles(c.texture.get(), _vertices.data() + c.firstVertex, int(c.vertexCount),
                                     _indices.data() + c.firstIndex, int(c.indexCount), c.blend);
                break;
        }
    }
}

}  // namespace engine
