#pragma once
// A sprite (or a flat colour) filling a UI element's rectangle: stretched, nine-sliced or partly filled.

#include "engine/Material.h"
#include "engine/Texture.h"
#include "engine/ui/Graphic.h"

namespace engine {

enum class ImageType {
    Simple,  ///< the sprite stretched over the rectangle
    Sliced,  ///< nine-slice: the sprite's borders keep their size, the middle stretches
    Filled,  ///< only `fillAmount` of the sprite, cut as `fillMethod` says
};

enum class FillMethod { Horizontal, Vertical, Radial360 };

/// `fillOrigin` values: where the filled part starts.
enum FillOrigin {
    kFillOriginLeft = 0,      ///< Horizontal
    kFillOriginRight = 1,     ///< Horizontal
    kFillOriginBottom = 0,    ///< Vertical
    kFillOriginTop = 1,       ///< Vertical
    kRadialOriginBottom = 0,  ///< Radial360 (the rest too)
    kRadialOriginRight = 1,
    kRadialOriginTop = 2,
    kRadialOriginLeft = 3,
};

/// Draws `sprite` tinted by the colour; without a sprite it draws a flat colour rectangle. Canvas units
/// of a sprite are its pixels × 100 ÷ its pixels per unit, so a sprite of 100 pixels per unit shows at its
/// pixel size on the reference resolution.
class Image : public Graphic {
public:
    Sprite sprite;
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0;
    /// Part shown in Filled mode, 0..1.
    float fillAmount = 1;
    /// Radial360 only: the filled part grows clockwise from the origin (counter-clockwise when false).
    bool fillClockwise = true;
    /// Simple and Filled: the sprite keeps its aspect ratio, fitted inside the rectangle at the pivot.
    bool preserveAspect = false;
    /// Optional material (tint, blend, baked saturation and brightness); not owned.
    const Material* material = nullptr;

    /// The sprite's size in canvas units; zero without a sprite.
    Vec2 nativeSize() const;
    /// Gives the element the sprite's native size (the anchors are joined at their minimum).
    void SetNativeSize();

    void Draw(const UiDrawArgs& args) override;

private:
    Rect FittedRect(Rect r) const;
};

}  // namespace engine
