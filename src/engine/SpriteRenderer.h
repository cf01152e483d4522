#pragma once
// Draws a sprite in the world at its object's transform.

#include "engine/Fadeable.h"
#include "engine/Material.h"
#include "engine/Renderer.h"
#include "engine/Texture.h"

namespace engine {

enum class SpriteDrawMode { Simple, Sliced };

/// A sprite with a tint colour and an optional material (not owned; the material's owner keeps it alive).
/// Sliced mode stretches the sprite to `size` (world units) keeping its nine-slice borders.
class SpriteRenderer : public Renderer, public Fadeable {
public:
    Sprite sprite;
    Color color = Color::White();
    const Material* material = nullptr;
    bool flipX = false, flipY = false;
    SpriteDrawMode drawMode = SpriteDrawMode::Simple;
    Vec2 size{1, 1};

    /// The sprite's size in world units at this object's world scale.
    Vec2 WorldSize() const;
    void Render(RenderContext& context) override;
    float alpha() const override { return color.a; }
    void SetAlpha(float a) override { color.a = a; }
};

/// Draws `sprite` with nine-slice borders into the rectangle spanned by `toPixels` applied to the local
/// rectangle `local` (units; y up). Shared by world sprites and UI images.
void DrawSlicedSprite(GraphicsDevice& device, const Texture* texture, const Sprite& sprite, Rect local,
                      float unitsPerPixel, const Affine2& toPixels, Color color, BlendMode blend);

}  // namespace engine
