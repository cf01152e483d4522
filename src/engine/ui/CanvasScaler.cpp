/*
 * Computes pixels per canvas unit, either from a fixed factor or from how the screen compares with
 * a reference size.
 */
#include "engine/ui/CanvasScaler.h"

#include <cmath>

#include "engine/Screen.h"

namespace engine {

float CanvasScaler::ScaleFactorFor(Vec2 screen) const {
    if (uiScaleMode == CanvasScaleMode::ConstantPixelSize) return scaleFactor > 0 ? scaleFactor : 1;
    const Vec2& ref = referenceResolution;
    // Guards the divisions and logarithms below against zero and negative sizes.
    if (screen.x <= 0 || screen.y <= 0 || ref.x <= 0 || ref.y <= 0) return 1;
    float byWidth = screen.x / ref.x, byHeight = screen.y / ref.y;
    switch (screenMatchMode) {
        case ScreenMatchMode::Expand:
            return std::min(byWidth, byHeight);
        case ScreenMatchMode::Shrink:
            return std::max(byWidth, byHeight);
        case ScreenMatchMode::MatchWidthOrHeight:
            break;
    }
    // Blending the logarithms keeps a match of 0.5 symmetric: twice as wide and half as high gives 1.
    float match = Clamp01(matchWidthOrHeight);
    // Screen 1440 × 1280 against 720 × 1280 gives ratios 2 and 1; a match of 0.5 blends logs 1 and
    // 0 to 0.5, about 1.41.
    return std::exp2(Lerp(std::log2(byWidth), std::log2(byHeight), match));
}

float CanvasScaler::CurrentScaleFactor() const {
    return ScaleFactorFor({float(Screen::width()), float(Screen::height())});
}

}  // namespace engine
