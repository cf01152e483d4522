#pragma once
// One frame's drawing kept as a list of commands, so that the frame can be compared with the one on
// screen before it is drawn: a window whose next frame would look the same presents nothing.

#include <cstdint>
#include <memory>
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

    /// Where this frame differs from `shown` at all, when both draw the same commands in the same order:
    /// for every drawing that differs (place, picture, colour, texture coordinates, blend), the pixels it
    /// covered in `shown` and covers now, as up to kMaxDamage rectangles (output pixels, a pixel wider all
    /// round). Redrawing everything that touches them gives the same pixels as drawing the whole frame.
    /// Returns false when the frames differ in their commands, clear colours or clips (redraw it all) or
    /// the frame does not begin with a clear (nothing would paint over what is there before).
    bool Damage(const DrawRecord& shown, int outputWidth, int outputHeight, std::vector<Rect>& out) const;
    static constexpr size_t kMaxDamage = 8;

    /// Issues commands [from, to) to `device`, which must not be recording. With `within`, drawings whose
    /// corners all lie outside it are left out (the caller clips to it).
    void Replay(GraphicsDevice& device, size_t from, size_t to, const Rect* within = nullptr) const;

private:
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
