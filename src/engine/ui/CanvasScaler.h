#pragma once
// How large canvas units are on the screen: fixed, or scaled from a reference resolution.

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

enum class CanvasScaleMode {
    ConstantPixelSize,    ///< one canvas unit is `scaleFactor` pixels
    ScaleWithScreenSize,  ///< the reference resolution is fitted to the screen
};

enum class ScreenMatchMode {
    MatchWidthOrHeight,  ///< blend of the width and height ratios (logarithmic), by `matchWidthOrHeight`
    Expand,              ///< the smaller ratio: the whole reference area shows, the canvas may grow
    Shrink,              ///< the larger ratio: the reference area covers the screen, the canvas may shrink
};

/// Sits on a root canvas's object and gives the canvas its scale factor, computed from the screen size at
/// each query. The canvas's rectangle is then the screen size divided by that factor.
/// Scaling with the screen size is the default, from a 720 × 1280 reference.
class CanvasScaler : public Component {
public:
    CanvasScaleMode uiScaleMode = CanvasScaleMode::ScaleWithScreenSize;
    Vec2 referenceResolution{720, 1280};
    ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    /// 0 matches the width, 1 the height; values between blend the two ratios geometrically.
    float matchWidthOrHeight = 0;
    /// Pixels per canvas unit in ConstantPixelSize mode.
    float scaleFactor = 1;

    /// The factor for a screen of `screenSize` pixels (1 for a degenerate size or reference).
    float ScaleFactorFor(Vec2 screenSize) const;
    /// The factor for the current screen.
    float CurrentScaleFactor() const;
};

}  // namespace engine
