#pragma once
// Small conversions between world, screen and canvas space, and the test whether the pointer is over a
// UI element.

#include "engine/Math.h"

namespace engine {
class Camera;
class Canvas;
class GameObject;
class RectTransform;
}  // namespace engine

namespace OrvoFramework {

class CanvasExtensions {
public:
    /// Where `worldPosition`, seen by `camera` (nullptr: the main camera), lies on `canvas`: canvas units
    /// from the canvas's centre, y up. (0, 0) without a canvas or a camera.
    static engine::Vec2 WorldToCanvas(const engine::Canvas* canvas, engine::Vec3 worldPosition,
                                      const engine::Camera* camera = nullptr);
    /// The element's rectangle in world space: origin at its bottom-left world corner, size its rectangle
    /// size times its overall world scale (the lengths of its world edges).
    static engine::Rect GetWorldRect(const engine::RectTransform& rt);
    /// True when a UI element lies under the current pointer position.
    static bool IsPointerOverUIObject();
    /// The canvas at or above `element`, or the root canvas when that one is nested; nullptr when there is
    /// none (or no element).
    static engine::Canvas* GetRootCanvas(const engine::GameObject* element);
};

}  // namespace OrvoFramework
