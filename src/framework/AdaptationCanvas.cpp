/*
 * Sets the scaler up in Awake from the manager's design size, then only switches its match between
 * width (0) and height (1) at portrait measurements.
 */
#include "framework/AdaptationCanvas.h"

#include "engine/GameObject.h"
#include "framework/AdaptationManager.h"

namespace OrvoFramework {

void AdaptationCanvas::Awake() {
    _canvasScaler = gameObject().GetOrAddComponent<engine::CanvasScaler>();
    if (AdaptationManager* manager = AdaptationManager::TryInstance()) {
        _canvasScaler->uiScaleMode = engine::CanvasScaleMode::ScaleWithScreenSize;
        _canvasScaler->referenceResolution = {float(manager->defaultWidth), float(manager->defaultHeight)};
        _canvasScaler->screenMatchMode = engine::ScreenMatchMode::MatchWidthOrHeight;
        _canvasScaler->matchWidthOrHeight = 0;
    }
    // Comes last: the base step runs OnScreenResize at once, which needs the scaler and replaces
    // the 0 set above when a portrait screen is wider than the design.
    AdaptationBase::Awake();
}

void AdaptationCanvas::OnScreenResize() {
    AdaptationManager* manager = AdaptationManager::TryInstance();
    if (!_canvasScaler || !manager || manager->wideMode) return;
    _canvasScaler->matchWidthOrHeight = manager->actualRatio > manager->defaultRatio ? 1.0f : 0.0f;
}

}  // namespace OrvoFramework
