/*
 * Measures the screen and notifies the adapters, at a moment chosen by resizeType; creation only
 * measures, without notifying.
 */
#include "framework/AdaptationManager.h"

#include "engine/Log.h"
#include "engine/Screen.h"

namespace OrvoFramework {

namespace {
// Screen sizes closer than this (in pixels) count as the same size.
constexpr float kSizeTolerance = 0.00001f;
}  // namespace

void AdaptationManager::OnAwake() {
    // 720 / 1280 gives 0.5625; the fallback avoids dividing by a zero height.
    defaultRatio = defaultHeight > 0 ? float(defaultWidth) / float(defaultHeight) : 720.0f / 1280.0f;
    Measure();
}

void AdaptationManager::OnStart() {
    if (resizeType == ResizeType::OnStart) RefreshData();
}

void AdaptationManager::OnEnable() {
    if (resizeType == ResizeType::OnActivate) RefreshData();
}

void AdaptationManager::Update() {
    if (resizeType != ResizeType::OnScreenChange) return;
    engine::Vec2 now{float(engine::Screen::width()), float(engine::Screen::height())};
    // Sizes are whole pixels, so a change of a single pixel already exceeds the tolerance. The
    // initial (0, 0) makes the first frame with a real screen size count as a change.
    if ((now - screenSize).Length() < kSizeTolerance) return;
    // Remembered even when the size has no area, so Measure warns once for it rather than every
    // frame.
    screenSize = now;
    RefreshData();
}

void AdaptationManager::RefreshData() {
    // Listeners read actualRatio and wideMode, so these must be updated before the event runs.
    Measure();
    onScreenResize.Invoke();
}

void AdaptationManager::Measure() {
    int width = engine::Screen::width(), height = engine::Screen::height();
    if (width <= 0 || height <= 0) {
        engine::log::Warn("AdaptationManager: screen {0}x{1} has no area, keeping ratio {2}", width, height,
                          actualRatio);
        return;
    }
    actualRatio = float(width) / float(height);
    wideMode = actualRatio > 1;
}

}  // namespace OrvoFramework
