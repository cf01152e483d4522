#pragma once
// Images on the graphics device, and sprites (a region of a texture with a pivot and a world size).

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Math.h"

namespace engine {

class GraphicsDevice;

/// A texture owned by the graphics device's cache or by whoever created it; always held through
/// shared_ptr because sprites, materials and text caches share one texture.
class Texture {
public:
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    int width() const { return _width; }
    int height() const { return _height; }
    const std::string& name() const { return _name; }
    /// RGBA pixels (row-major, top row first, R G B A bytes), kept for textures made from pixels or files
    /// so that variants (materials) can be derived. Empty for render results.
    const std::vector<uint8_t>& pixels() const { return _pixels; }
    /// True when every pixel is fully opaque (drawn without blending when the tint is opaque too).
    bool opaque() const { return _opaque; }
    /// True when every pixel of the rectangle (x, y, w, h in pixels, clipped to the texture) is fully
    /// opaque: the middle of a sliced panel with round corners, drawn without blending. Remembered per
    /// rectangle; false for textures without kept pixels.
    bool RegionOpaque(int x, int y, int w, int h) const;

private:
    friend class GraphicsDevice;
    Texture() = default;
    void* _native = nullptr;  // SDL_Texture*
    int _width = 0, _height = 0;
    std::string _name;
    std::vector<uint8_t> _pixels;
    bool _opaque = false;
    // Every pixel the same colour (a flat fill such as the dim behind dialogs): drawn as a filled
    // rectangle, which the software renderer blends far faster than a stretched copy.
    bool _uniform = false;
    // Half-size copies made on first need, so that a picture drawn at half its size or less is copied
    // nearly pixel for pixel: sharper than a scaled copy, and the software renderer's fast path.
    mutable std::vector<std::shared_ptr<Texture>> _levels;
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
