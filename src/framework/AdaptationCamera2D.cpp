/*
 * Turns the manager's screen ratios into the camera's orthographic size, once from Awake and again
 * after each measurement, looking the camera up again while none is held.
 */
#include "framework/AdaptationCamera2D.h"

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "framework/AdaptationManager.h"

namespace OrvoFramework {

void AdaptationCamera2D::Awake() {
    _camera = GetComponent<engine::Camera>();
    if (!_camera)
        engine::log::Warn("AdaptationCamera2D on '{0}': no camera on the object", gameObject().name());
    AdaptationBase::Awake();
}

float AdaptationCamera2D::OrthographicSizeFor(float actualRatio, float defaultRatio, bool wideMode) const {
    if (!wideMode) {
        if (actualRatio < defaultRatio) return width / actualRatio * 0.5f;
        // actualRatio cancels out, so wider portrait screens all get the same size: 7.2 / 0.5625 /
        // 2 = 6.4, half the design height.
        return width * (actualRatio / defaultRatio) / actualRatio * 0.5f;
    }
    float r = 1.0f / actualRatio;  // height ÷ width
    if (r < defaultRatio) return height * 0.5f;
    // A 4:3 screen has r = 0.75, giving 12.8 * (0.75 / 0.5625) / 2, about 8.53.
    return height * (r / defaultRatio) * 0.5f;
}

void AdaptationCamera2D::OnScreenResize() {
    AdaptationManager* manager = AdaptationManager::TryInstance();
    if (!_camera) _camera = GetComponent<engine::Camera>();  // added after the adapter
    if (!_camera || !manager) return;
    _camera->orthographicSize =
        OrthographicSizeFor(manager->actualRatio, manager->defaultRatio, manager->wideMode);
}

}  // namespace OrvoFramework
