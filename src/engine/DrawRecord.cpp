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

void DrawRecord::Replay(GraphicsDevice& device, size_t from, size_t to) const {
    to = std::min(to, _commands.size());
    for (size_t i = from; i < to; ++i) {
        const Command& c = _commands[i];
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
