#pragma once
// One frame's drawing kept as a list of commands, so that the frame can be compared with the one on
// screen before it is drawn (a window whose next frame would look the same presents nothing), and so that
// drawings hidden under a later opaque rectangle (the panel of a popup, a full-screen layer) are left out.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/GraphicsDevice.h"

namespace engine {

/// The drawing calls of one frame (GraphicsDevice's Clear, DrawTriangles, PushClip, PopClip) with copies
/// of their vertices and indices. Holds the textures it names until ReleaseTextures, so a picture dropped
/// in the middle of a frame is still there when the frame is drawn. Main thread only.
class DrawRecord {
public:
    void Clear(Color color);
    /// `texture` must not be nullptr (the device passes its white texture for flat colour).
    void Triangles(const Texture& texture, const Vertex* vertices, int vertexCount, const int* indices,
                   int indexCount, BlendMode blend);
    void PushClip(Rect pixels);
    void PopClip();

    /// Commands recorded since the last Reset.
    size_t size() const { return _commands.size(); }
    /// Forgets every command; the next frame starts empty.
    void Reset();
    /// Keeps the commands (for comparing) but lets go of the textures they draw.
    void ReleaseTextures();

    /// True when this frame draws what `shown` drew, every corner within `tolerance` output pixels of its
    /// place there: the same commands in the same order, the same pictures (by serial), texture coordinates,
    /// blend modes, clips (in whole pixels) and colours as the device's bytes. With a tolerance of 0 only
    /// an identical frame is the same.
    bool SameAs(const DrawRecord& shown, float tolerance) const;
    /// How many of this frame's first commands are exactly those of `shown` (as SameAs with no tolerance),
    /// counted only up to a point where no clip is pushed: drawn on the same pixels they leave the same
    /// pixels.
    size_t SamePrefix(const DrawRecord& shown) const;

    /// Where this frame differs from `shown` at all, when both draw the same commands in the same order:
    /// for every drawing that differs (place, picture, colour, texture coordinates, blend), the pixels it
    /// covered in `shown` and covers now, as up to kMaxDamage rectangles (output pixels, a pixel wider all
    /// round). Redrawing everything that touches them gives the same pixels as drawing the whole frame.
    /// Returns false when the frames differ in their commands, clear colours or clips (redraw it all) or
    /// the frame does not begin with a clear (nothing would paint over what is there before).
    bool Damage(const DrawRecord& shown, int outputWidth, int outputHeight, std::vector<Rect>& out) const;
    static constexpr size_t kMaxDamage = 8;

    /// Issues commands [from, to) to `device`, which must not be recording. Drawings that FindHidden finds
    /// hidden are left out; with `within`, so are drawings whose corners all lie outside it (the caller
    /// clips to it).
    void Replay(GraphicsDevice& device, size_t from, size_t to, const Rect* within = nullptr) const;

    // Hidden drawings ----------------------------------------------------------------------------
    /// Where a quad (corners top left, top right, bottom right, bottom left, as DrawQuad takes them)
    /// paints every pixel over whatever lies beneath, if it draws an opaque picture region: an upright
    /// rectangle, upright in the picture too, of one colour that is fully opaque, blended by alpha, under
    /// `clip`. Shrunk to whole pixels kCoverMargin inside its edges and the clip's, for the rounding of
    /// the ways the device copies a rectangle; nothing when too little is left.
    static std::optional<Rect> Cover(const Vertex& a, const Vertex& b, const Vertex& c, const Vertex& d,
                                     BlendMode blend, Rect clip);
    static constexpr float kCoverMargin = 2;
    /// True when a drawing with `bounds` (Command::bounds: a pixel wider all round) lies inside `cover`.
    static bool Hides(const Rect& cover, const Rect& bounds);
    /// Marks, for each command of [from, to), whether it is a drawing hidden by a later drawing of that
    /// range: one inside the Cover of a quad of an opaque region (Texture::RegionOpaque, a texel more
    /// all round) that is at least 1/kCoverShare of the output. Dropping hidden drawings leaves every pixel
    /// as it was: a hidden drawing touches no pixel outside its cover, and the cover paints over every pixel
    /// it touched.
    void FindHidden(size_t from, size_t to, int outputWidth, int outputHeight,
                    std::vector<uint8_t>& hidden) const;
    static constexpr int kCoverShare = 32;
    static constexpr size_t kMaxCovers = 8;  // the largest covers found are kept

private:
    /// Whether command i of this record is command j of `other`, corners within `tolerance`.
    bool SameCommand(size_t i, const DrawRecord& other, size_t j, float tolerance) const;
    enum class Kind : uint8_t { Clear, Triangles, PushClip, PopClip };
    struct Command {
        Kind kind = Kind::Clear;
        BlendMode blend = BlendMode::Alpha;
        uint64_t serial = 0;                     // the texture drawn
        std::shared_ptr<const Texture> texture;  // until ReleaseTextures
        Color color;                             // the clear colour
        Rect clip;                               // the clip pushed
        Rect bounds;                             // of the corners drawn, a pixel wider all round
        uint32_t firstVertex = 0, vertexCount = 0, firstIndex = 0, indexCount = 0;
    };
    std::vector<Command> _commands;
    std::vector<Vertex> _vertices;
    std::vector<int> _indices;
};

}  // namespace engine
