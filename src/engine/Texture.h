#pragma once
// Images on the graphics device, and sprites (a region of a texture with a pivot and a world size).

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Math.h"

namespace engine {

namespace soft {
class RowRuns;
}

class GraphicsDevice;

/// A texture owned by the graphics device's cache or by whoever created it; always held through
/// shared_ptr because sprites, materials and text caches share one texture (a frame's draw record holds
/// the textures it draws until the frame is drawn).
class Texture : public std::enable_shared_from_this<Texture> {
public:
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    /// Size in picture pixels: the pixels `Sprite::rect`, nine-slice borders and texture coordinates are
    /// given in. Art prepared at a reduced size keeps the size it was drawn at (see LoadTexture).
    int width() const { return _width; }
    int height() const { return _height; }
    /// Size of the stored pixels on the renderer.
    int texelWidth() const { return _texelWidth; }
    int texelHeight() const { return _texelHeight; }
    const std::string& name() const { return _name; }
    /// True when every pixel is fully opaque (drawn without blending when the tint is opaque too).
    bool opaque() const { return _opaque; }
    /// A number no other texture of this process has had: draw lists name textures by it, so a texture
    /// made at a freed one's address is never taken for it.
    uint64_t serial() const { return _serial; }
    /// True when every pixel of the rectangle (x, y, w, h in stored pixels, clipped to the texture) is fully
    /// opaque: the middle of a sliced panel with round corners, drawn without blending. Remembered per
    /// rectangle.
    bool RegionOpaque(int x, int y, int w, int h) const;

private:
    friend class GraphicsDevice;
    Texture() = default;
    void* _native = nullptr;  // SDL_Texture*
    int _width = 0, _height = 0;
    int _texelWidth = 0, _texelHeight = 0;
    std::string _name;
    bool _opaque = false;
    uint64_t _serial = 0;
    // On the software renderer: the renderer's own copy of the stored pixels (ARGB8888, `_softPitch` pixels a
    // row), valid while the texture lives, read by the engine's own blitter. Null on other renderers.
    const uint32_t* _softPixels = nullptr;
    int _softPitch = 0;
    // With them, where their rows are clear, solid or neither (for copies by alpha); null when opaque.
    std::unique_ptr<soft::RowRuns> _softRuns;
    // The pixels live on the renderer only; variants and reduced copies read them back when first needed.
    // Half-size copies, so that a picture drawn at half its size or less is copied nearly pixel for pixel:
    // sharper than a scaled copy, and the software renderer's fast path.
    mutable std::vector<std::shared_ptr<Texture>> _levels;
    // One bit per stored pixel, set where it is fully opaque (row-major, rows padded to 64 bits): a
    // thirty-second of the pixels' size, kept for RegionOpaque. Empty when the texture is opaque throughout.
    std::vector<uint64_t> _opaqueBits;
    // RegionOpaque's answers by packed rectangle.
    mutable std::unordered_map<uint64_t, bool> _opaqueRegions;
};

/// A rectangle of a texture drawn as one picture. Its world size is the rectangle's pixel size divided
/// by `pixelsPerUnit`; `pivot` (0..1 from the bottom left) is the point placed at the object's position.
struct Sprite {
    std::shared_ptr<Texture> texture;
    Rect rect;  ///< pixels, x and y from the texture's top left
    Vec2 pivot{0.5f, 0.5f};
    float pixelsPerUnit = 100;
    /// Nine-slice borders in pixels: left, bottom, right, top. All zero: not sliced.
    float border[4] = {0, 0, 0, 0};
    std::string name;

    bool valid() const { return texture != nullptr; }
    Vec2 worldSize() const { return {rect.w / pixelsPerUnit, rect.h / pixelsPerUnit}; }
    bool hasBorder() const { return border[0] > 0 || border[1] > 0 || border[2] > 0 || border[3] > 0; }
    /// The whole texture as one sprite.
    static Sprite FromTexture(std::shared_ptr<Texture> texture, float pixelsPerUnit = 100);
};

}  // namespace engine
