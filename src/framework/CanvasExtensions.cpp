#include "framework/CanvasExtensions.h"

#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace OrvoFramework {

engine::Vec2 CanvasExtensions::WorldToCanvas(const engine::Canvas* canvas, engine::Vec3 worldPosition,
                                             const engine::Camera* camera) {
    if (!camera) camera = engine::Camera::main();
    if (!canvas || !camera) {
        engine::log::Warn("CanvasExtensions.WorldToCanvas: no {0}", canvas ? "camera" : "canvas");
        return {};
    }
    // Every canvas spans the screen with its origin at the screen's centre, so screen pixels map to
    // canvas units relative to the centre.
    return canvas->rootCanvas()->ScreenToCanvas(camera->WorldToScreenPoint(worldPosition));
}

engine::Rect CanvasExtensions::GetWorldRect(const engine::RectTransform& rt) {
    engine::Vec3 corners[4];
    rt.GetWorldCorners(corners);
    // Edge lengths are the rectangle's size times the world scale, whatever the rotation.
    float width = (corners[3] - corners[0]).Length();
    float height = (corners[1] - corners[0]).Length();
    return {corners[0].x, corners[0].y, width, height};
}

bool CanvasExtensions::IsPointerOverUIObject() {
    return engine::Input::IsPointerOverUI();
}

engine::Canvas* CanvasExtensions::GetRootCanvas(const engine::GameObject* element) {
    return element ? engine::Canvas::RootCanvasOf(*element) : nullptr;
}

}  // namespace OrvoFramework
