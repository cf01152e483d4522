#pragma once
// Delivers the pointer to 2D colliders under the main camera as OnMouseDown / OnMouseDrag / OnMouseUp.

#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Object.h"

namespace engine {

/// The pointer router of world objects, below the user interface (priority 0).
///
/// On a press it converts the pointer to world space through `Camera::main()` and picks the collider under
/// it nearest the camera (Collider2D::OverlapPointTopmost). Every active and enabled component of that
/// collider's object then gets:
///   OnMouseDown  on the press
///   OnMouseDrag  every held frame after the press (Input::DispatchHeld)
///   OnMouseUp    on the release, wherever the pointer is then
/// A press that finds no camera or no collider is declined and goes to no one. When the target object is
/// destroyed or deactivated during the press, the press is dropped: no further calls reach it.
///
/// The router is not owned by Input; whoever creates it adds it (Input::AddRouter) and removes it.
class ColliderRouter : public PointerRouter {
public:
    int priority() const override { return 0; }
    bool PointerDown(const PointerEvent& e) override;
    void PointerHeld(const PointerEvent& e) override;
    void PointerUp(const PointerEvent& e) override;

    /// The object that got the current press, or nullptr.
    GameObject* target() const { return _target.Get(); }

private:
    /// The target when it may still receive calls; otherwise drops it and returns nullptr.
    GameObject* LiveTarget();

    Ref<GameObject> _target;
};

}  // namespace engine
