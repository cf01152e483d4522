/*
 * Records a frame's draw calls as a command list and can send them to a graphics device later.
 * Triangle commands don't hold their geometry but index ranges into two pools shared by the whole
 * record, so commands and pools are filled and emptied together. Two records are compared position
 * by position, which tells whether they look the same, how long their common start is, or which
 * rectangles differ. Replay first looks for triangles that later opaque quads cover completely and
 * leaves those out. Once the textures are released a record can still be compared, but its
 * triangles can no longer be replayed.
 */
#include "engine/DrawRecord.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace engine {

namespace {

// A colour channel as the device sends it to the renderer.
int Byte(float v) {
    // Clamps first, then rounds to nearest: 0.5 gives 127.5 + 0.5 = 128, and 1.7 gives 255.
    return int(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f);
}

// Colours that differ by less than a byte step count as equal: 0.500 and 0.501 both become 128, so
// a tiny step of a fade causes no redraw.
bool SameBytes(const Color& a, const Color& b) {
    return Byte(a.r) == Byte(b.r) && Byte(a.g) == Byte(b.g) && Byte(a.b) == Byte(b.b) &&
           Byte(a.a) == Byte(b.a);
}

// A clip as the device applies it: whole pixels.
bool SamePixels(const Rect& a, const Rect& b) {
    // Edges at 9.6 and 10.4 both become 10, so a clip that moves within one pixel counts as
    // unchanged.
    auto px = [](float v) { return int(v + 0.5f); };
    return px(a.x) == px(b.x) && px(a.y) == px(b.y) && px(a.w) == px(b.w) && px(a.h) == px(b.h);
}

bool Overlap(const Rect& a, const Rect& b) {
    // The comparisons are strict, so rectangles that merely share an edge do not overlap and stay
    // separate in a merged list.
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

Rect Union(const Rect& a, const Rect& b) {
    float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    float x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

// Adds `r` to a list of rectangles that do not overlap, merging it with those it overlaps.
void AddMerged(std::vector<Rect>& rects, Rect r) {
    // The scan restarts after each merge because the grown rectangle may now reach one that was
    // already passed. With x ranges 0..10 and 20..30 in the list, adding 5..25 on the same rows
    // first grows to 0..25, then to 0..30. Each merge removes an entry, so the loop ends, and the
    // list is free of overlaps again.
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

// Needs at least one vertex, since the bounds start from the first one, and a texture owned by a
// shared_ptr, since shared_from_this takes a share of it. Vertices and indices are copied, so the
// caller's arrays may go away afterwards.
void DrawRecord::Triangles(const Texture& texture, const Vertex* vertices, int vertexCount,
                           const int* indices, int indexCount, BlendMode blend) {
    Command c;
    c.kind = Kind::Triangles;
    c.blend = blend;
    // Kept beside the pointer so that comparisons still work after ReleaseTextures has dropped the
    // texture.
    c.serial = texture.serial();
    c.texture = texture.shared_from_this();
    // The offsets must be taken before the arrays are appended below. Indices are stored unchanged
    // and count from this command's first vertex, not from the start of the pool.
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
    // Rounded out to whole pixels with one more on each side: x from 10.2 to 20.7 gives a start of
    // 9 and a width of 21 - 10 + 2 = 13, so 9..22. Damage and hiding rely on these bounds being no
    // smaller than the shape.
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

// Clearing a vector keeps its capacity, so a record reused for similar frames rarely allocates.
void DrawRecord::Reset() {
    _commands.clear();
    _vertices.clear();
    _indices.clear();
}

void DrawRecord::ReleaseTextures() {
    for (Command& c : _commands) c.texture.reset();
}

// Compares command `i` of this record with command `j` of the other. The tolerance applies to
// vertex positions alone; texture serial, blend mode, indices and uv must match exactly, and
// colours to the byte.
bool DrawRecord::SameCommand(size_t i, const DrawRecord& other, size_t j, float tolerance) const {
    const Command& a = _commands[i];
    const Command& b = other._commands[j];
    if (a.kind != b.kind) return false;
    switch (a.kind) {
        case Kind::Clear:
            return SameBytes(a.color, b.color);
        case Kind::PushClip:
            return SamePixels(a.clip, b.clip);
        case Kind::PopClip:
            return true;
        case Kind::Triangles:
            break;
    }
    if (a.serial != b.serial || a.blend != b.blend || a.vertexCount != b.vertexCount ||
        a.indexCount != b.indexCount)
        return false;
    // Equal counts were checked above, so the other range is long enough. Since indices are
    // relative to their own command, the same shape matches wherever it lies in either pool.
    if (!std::equal(_indices.begin() + a.firstIndex, _indices.begin() + a.firstIndex + a.indexCount,
                    other._indices.begin() + b.firstIndex))
        return false;
    for (uint32_t v = 0; v < a.vertexCount; ++v) {
        const Vertex& x = _vertices[a.firstVertex + v];
        const Vertex& y = other._vertices[b.firstVertex + v];
        if (!(x.uv == y.uv) || !SameBytes(x.color, y.color)) return false;
        // Written as a negated "within tolerance" so that a NaN position counts as different. A
        // tolerance of 0.25 accepts a move from 10 to 10.25 but not to 10.5.
        if (!(std::abs(x.position.x - y.position.x) <= tolerance &&
              std::abs(x.position.y - y.position.y) <= tolerance))
            return false;
    }
    return true;
}

bool DrawRecord::SameAs(const DrawRecord& shown, float tolerance) const {
    if (_commands.size() != shown._commands.size()) return false;
    for (size_t i = 0; i < _commands.size(); ++i)
        if (!SameCommand(i, shown, i, tolerance)) return false;
    return true;
}

// Returns how many leading commands match exactly, cut back to a point where no clip is in force,
// so that a replay from there misses no earlier PushClip. For Clear, PushClip, Triangles with the
// first difference after them the result is 1, not 3.
size_t DrawRecord::SamePrefix(const DrawRecord& shown) const {
    const size_t n = std::min(_commands.size(), shown._commands.size());
    size_t unclipped = 0;  // the longest run so far that ends with no clip pushed
    int depth = 0;
    for (size_t i = 0; i < n && SameCommand(i, shown, i, 0); ++i) {
        if (_commands[i].kind == Kind::PushClip) ++depth;
        // A pop without a matching push leaves the depth at 0, just as FindHidden ignores a pop on
        // an empty stack.
        if (_commands[i].kind == Kind::PopClip) depth = std::max(0, depth - 1);
        if (depth == 0) unclipped = i + 1;
    }
    return unclipped;
}

// Returns false when the change can't be expressed as rectangles: a different command sequence,
// clear colour, clip or triangle count, or no Clear at the start. `out` may then hold a partial
// list and must not be used. True with an empty `out` means nothing visible changed.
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
        // Positions are compared exactly here, without the tolerance of SameAs, so even a
        // sub-pixel move yields damage.
        for (uint32_t v = 0; v < a.vertexCount && same; ++v) {
            const Vertex& x = _vertices[a.firstVertex + v];
            const Vertex& y = shown._vertices[b.firstVertex + v];
            same = x.position == y.position && x.uv == y.uv && SameBytes(x.color, y.color);
        }
        if (same) continue;
        // Both places need redrawing: the old one to uncover what lay beneath, the new one to show
        // the shape. Bounds entirely outside the output are dropped.
        for (const Rect& r : {a.bounds, b.bounds})
            if (Overlap(r, output)) AddMerged(out, r);
    }
    // Too many pieces are replaced by the one rectangle around them all, which may also take in
    // unchanged area.
    if (out.size() > kMaxDamage) {
        Rect all = out[0];
        for (const Rect& r : out) all = Union(all, r);
        out.assign(1, all);
    }
    return true;
}

// Gives the whole-pixel rectangle that a quad surely fills, or nothing. The corners run around the
// quad: a-b and c-d are the horizontal sides, a-d and b-c the vertical ones. Whether the texture
// itself is opaque is left to the caller.
std::optional<Rect> DrawRecord::Cover(const Vertex& a, const Vertex& b, const Vertex& c, const Vertex& d,
                                      BlendMode blend, Rect clip) {
    constexpr float kEps = 0.01f;
    auto same = [](float x, float y) { return std::abs(x - y) < kEps; };
    if (blend != BlendMode::Alpha) return std::nullopt;
    // One shared colour at full alpha is required, as a lower alpha at any corner would let the
    // background through.
    if (!(a.color == b.color && a.color == c.color && a.color == d.color) || a.color.a < 1)
        return std::nullopt;
    if (!(same(a.position.y, b.position.y) && same(c.position.y, d.position.y) &&
          same(a.position.x, d.position.x) && same(b.position.x, c.position.x)))
        return std::nullopt;
    // Upright uv sides mean the quad shows an upright rectangle of the texture, which FindHidden
    // can then test as one region.
    if (!(same(a.uv.y, b.uv.y) && same(c.uv.y, d.uv.y) && same(a.uv.x, d.uv.x) && same(b.uv.x, c.uv.x)))
        return std::nullopt;
    // Rounds inward, the opposite of the bounds in Triangles, so partly covered edge pixels are
    // not claimed: x from 10.2 to 50.8 becomes 11..50 before the margin is taken off each side.
    float x0 = std::max(std::ceil(std::min(a.position.x, b.position.x)), std::ceil(clip.x)) + kCoverMargin;
    float y0 = std::max(std::ceil(std::min(a.position.y, d.position.y)), std::ceil(clip.y)) + kCoverMargin;
    float x1 = std::min(std::floor(std::max(a.position.x, b.position.x)), std::floor(clip.x + clip.w)) -
               kCoverMargin;
    float y1 = std::min(std::floor(std::max(a.position.y, d.position.y)), std::floor(clip.y + clip.h)) -
               kCoverMargin;
    if (x1 <= x0 || y1 <= y0) return std::nullopt;
    return Rect{x0, y0, x1 - x0, y1 - y0};
}

bool DrawRecord::Hides(const Rect& cover, const Rect& bounds) {
    // Equal edges count as hidden.
    return bounds.x >= cover.x && bounds.y >= cover.y && bounds.x + bounds.w <= cover.x + cover.w &&
           bounds.y + bounds.h <= cover.y + cover.h;
}

// Fills `hidden` with one flag per command of the clamped range, so command i has its flag at i -
// from. A missed cover only costs drawing time, whereas a wrong one would lose visible content, so
// every doubtful case is rejected.
void DrawRecord::FindHidden(size_t from, size_t to, int outputWidth, int outputHeight,
                            std::vector<uint8_t>& hidden) const {
    to = std::min(to, _commands.size());
    from = std::min(from, to);
    hidden.assign(to - from, 0);
    struct Found {
        size_t at;
        Rect rect;
    };
    std::vector<Found> covers;
    const float minArea = float(outputWidth) * float(outputHeight) / float(kCoverShare);
    const Rect output{0, 0, float(outputWidth), float(outputHeight)};
    // The clip of every command, as the device nests them.
    std::vector<Rect> clips;
    // Starts at 0 even when `from` is later, because the clip in force at `from` depends on
    // earlier pushes. Covers are still taken from the range alone, since commands before it are
    // not drawn in this replay.
    for (size_t i = 0; i < to; ++i) {
        const Command& c = _commands[i];
        if (c.kind == Kind::PushClip) {
            const Rect& o = clips.empty() ? output : clips.back();
            float x0 = std::max(c.clip.x, o.x), y0 = std::max(c.clip.y, o.y);
            float x1 = std::min(c.clip.x + c.clip.w, o.x + o.w),
                  y1 = std::min(c.clip.y + c.clip.h, o.y + o.h);
            // A nested clip can only shrink the one around it; if the two are disjoint the size
            // becomes 0 rather than negative, and no cover can result.
            clips.push_back({x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)});
        } else if (c.kind == Kind::PopClip) {
            if (!clips.empty()) clips.pop_back();
        }
        // The bounds enclose every quad of the command, so if they are below the minimum area no
        // quad in it can reach that area, and the costlier tests are skipped.
        if (i < from || c.kind != Kind::Triangles || !c.texture || c.blend != BlendMode::Alpha ||
            c.bounds.w * c.bounds.h < minArea)
            continue;
        const Texture& texture = *c.texture;
        const Rect clip = clips.empty() ? output : clips.back();
        const int* q = _indices.data() + c.firstIndex;
        const Vertex* v = _vertices.data() + c.firstVertex;
        for (uint32_t k = 0; k + 6 <= c.indexCount; k += 6, q += 6) {
            // Indices 0 1 2 0 2 3 pass, giving the corners 0, 1, 2 and 3.
            if (q[3] != q[0] || q[4] != q[2]) continue;  // not a quad written as (a b c) (a c d)
            std::optional<Rect> cover = Cover(v[q[0]], v[q[1]], v[q[2]], v[q[5]], c.blend, clip);
            if (!cover || cover->w * cover->h < minArea) continue;
            // The stored pixels the quad shows, whole, as the device picks them.
            auto span = [](float start, float length, int size, int& outStart, int& outLength) {
                // The length is settled first so that the start can be limited to keep the region
                // inside the texture: with size 64, start 60.4 and length 8, the start becomes 56.
                outLength = std::clamp(int(std::lround(length)), 1, size);
                outStart = std::clamp(int(std::lround(start)), 0, size - outLength);
            };
            const Vertex &a = v[q[0]], &b = v[q[1]], &d = v[q[5]];
            const float tw = float(texture.texelWidth()), th = float(texture.texelHeight());
            int sx = 0, sy = 0, sw = 0, sh = 0;
            // The minimum and the absolute difference make mirrored quads, whose uv runs
            // backwards, give the same region.
            span(std::min(a.uv.x, b.uv.x) * tw, std::abs(b.uv.x - a.uv.x) * tw, texture.texelWidth(), sx, sw);
            span(std::min(a.uv.y, d.uv.y) * th, std::abs(d.uv.y - a.uv.y) * th, texture.texelHeight(), sy,
                 sh);
            // With a texel more all round: a filtered copy blends the region's edge with its neighbours.
            const int x0 = std::max(sx - 1, 0), y0 = std::max(sy - 1, 0);
            const int x1 = std::min(sx + sw + 1, texture.texelWidth());
            const int y1 = std::min(sy + sh + 1, texture.texelHeight());
            if (!texture.RegionOpaque(x0, y0, x1 - x0, y1 - y0)) continue;
            // The number of covers is capped because every triangle command is tested against each
            // of them. When full, a larger cover replaces the smallest, so the list is not
            // necessarily in drawing order.
            if (covers.size() == kMaxCovers) {
                auto smallest = std::min_element(
                    covers.begin(), covers.end(),
                    [](const Found& x, const Found& y) { return x.rect.w * x.rect.h < y.rect.w * y.rect.h; });
                if (smallest->rect.w * smallest->rect.h >= cover->w * cover->h) continue;
                *smallest = {i, *cover};
            } else {
                covers.push_back({i, *cover});
            }
        }
    }
    if (covers.empty()) return;
    for (size_t i = from; i < to; ++i) {
        const Command& c = _commands[i];
        if (c.kind != Kind::Triangles) continue;
        // Only a cover drawn later can hide a command, hence the test on `at`, which also stops a
        // command from hiding itself. A cover may be hidden in turn: the later one then encloses
        // its bounds, and with them all that it hid.
        for (const Found& f : covers)
            if (f.at > i && Hides(f.rect, c.bounds)) {
                hidden[i - from] = 1;
                break;
            }
    }
}

// Sends commands from `from` up to but not including `to`. `within` filters triangles alone;
// clears and clips are still sent, so pushes and pops stay paired.
void DrawRecord::Replay(GraphicsDevice& device, size_t from, size_t to, const Rect* within) const {
    to = std::min(to, _commands.size());
    std::vector<uint8_t> hidden;
    FindHidden(from, to, device.width(), device.height(), hidden);
    for (size_t i = from; i < to; ++i) {
        const Command& c = _commands[i];
        if (c.kind == Kind::Triangles && hidden[i - from]) continue;
        // Dropping hidden commands stays correct with this filter: if a hidden shape touches
        // `within`, the cover enclosing it does too and is not skipped here.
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
                // The vertex pointer is moved to the command's first vertex because its indices
                // count from there.
                device.DrawTriangles(c.texture.get(), _vertices.data() + c.firstVertex, int(c.vertexCount),
                                     _indices.data() + c.firstIndex, int(c.indexCount), c.blend);
                break;
        }
    }
}

}  // namespace engine
