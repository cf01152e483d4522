#pragma once
// Base of everything a canvas draws: a colour, a rectangle, and whether the pointer hits it.

#include "engine/Component.h"
#include "engine/Fadeable.h"
#include "engine/Material.h"
#include "engine/Math.h"

namespace engine {

class Canvas;
class GraphicsDevice;
class RectTransform;
class Texture;
struct Vertex;

/// What a graphic needs to draw itself once, and the drawing calls it goes through. Graphics draw with
/// these calls, not with the device's, so that a RectMask's clip is applied: it is cut out of the
/// geometry here rather than left to the device's clip rectangle, which the software renderer ignores
/// for rectangles that enclose it.
struct UiDrawArgs {
    GraphicsDevice& device;
    Affine2 toPixels;       ///< the graphic's local units to output pixels (top-left origin)
    Rect rect;              ///< the graphic's rectangle in its local units
    float alpha = 1;        ///< product of the fading groups above it
    float canvasScale = 1;  ///< output pixels per canvas unit
    bool clipped = false;   ///< only `clip` may be drawn
    Rect clip;              ///< output pixels, top-left origin

    /// Indexed triangles with positions in output pixels, cut to `clip` when clipped.
    void DrawTriangles(const Texture* texture, const Vertex* vertices, int vertexCount, const int* indices,
                       int indexCount, BlendMode blend = BlendMode::Alpha) const;
    /// A quad given by its corners in output pixels (top left, top right, bottom right, bottom left) and
    /// its texture region (0..1, y down).
    void DrawQuad(const Texture* texture, const Vec2 corners[4], Rect uv, Color color,
                  BlendMode blend = BlendMode::Alpha) const;
    /// The local rectangle `local` with the texture region `uv` (y down), through `toPixels`.
    void DrawRect(const Texture* texture, Rect local, Rect uv, Color color,
                  BlendMode blend = BlendMode::Alpha) const;
};

/// A drawn UI element. Its object carries a RectTransform (added at Awake when missing); the canvas above
/// it calls Draw in hierarchy order while the graphic is active and enabled.
class Graphic : public Component, public Fadeable {
public:
    Color color = Color::White();
    /// Whether the pointer hits this graphic. A hit graphic takes the press even when nothing handles it.
    bool raycastTarget = true;

    float alpha() const override { return color.a; }
    void SetAlpha(float alpha) override { color.a = alpha; }

    /// A colour multiplier owned by the controls' transitions (a pressed button's tint), kept apart from
    /// `color` so that code setting the colour and the control's state do not overwrite each other.
    Color tint() const { return _tint; }
    void SetTint(Color tint) { _tint = tint; }

    RectTransform* rectTransform() const;
    /// The root canvas drawing this graphic, or nullptr.
    Canvas* canvas() const;

    /// Draws the graphic; called by its canvas.
    virtual void Draw(const UiDrawArgs& args) = 0;
    /// Whether a point (local units, inside `rect`) hits the graphic. The whole rectangle by default.
    virtual bool HitTest(Vec2 local, Rect rect) const;

protected:
    /// Subclasses overriding Awake call this first.
    void Awake() override;
    /// `color` × `tint()`, with the alpha also multiplied by the fading groups' `groupAlpha`.
    Color DrawColor(float groupAlpha) const;

private:
    Color _tint = Color::White();
};

}  // namespace engine
