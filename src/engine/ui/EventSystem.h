#pragma once
// Routes the pointer to the UI: finds the graphic under it and delivers press, drag, release and click.

#include <vector>

#include "engine/Component.h"
#include "engine/Input.h"
#include "engine/Object.h"

namespace engine {

class Graphic;

/// The UI's pointer router (priority 100, above the 2D colliders). Registered with Input while enabled;
/// one is enough for every canvas (a second enabled one logs a warning and stays out of the routing).
///
/// Hit order, topmost first, as the canvases are drawn: overlay canvases above camera canvases; overlays by
/// descending sorting order; camera canvases by descending camera depth, then descending sorting order;
/// equal ones the later-created first. Inside a canvas the graphic drawn last is hit first (later siblings
/// above earlier ones, children above their parents). Only active, enabled graphics with `raycastTarget`
/// count, and none below a CanvasGroup that does not block raycasts, nor outside a RectMask above them.
///
/// Delivery ("offered to an object": to each of its active and enabled components in order; the object
/// takes the event when one of them returns true):
///   down    offered to the hit object, then its ancestors, until one takes it: the press object. A hit
///           takes the press for the UI even when no object does. Scroll views above the hit stop moving.
///   drag    once the pointer has moved beyond Input::kDragThreshold, OnBeginDrag is offered from the hit
///           object upwards; the taker (the drag object) gets OnBeginDrag and then OnDrag on every move.
///           When the drag object is not the press object, the press object gets OnPointerUp at once and
///           no click follows (a scroll view takes over a press on a button inside it).
///   up      the press object gets OnPointerUp, then OnPointerClick when the pointer is released over it
///           (the hit object at release is the press object or below it); the drag object gets OnEndDrag.
class EventSystem : public Component, public PointerRouter {
public:
    ~EventSystem() override;

    /// The enabled event system that routes the pointer, or nullptr.
    static EventSystem* current();

    /// The topmost raycast target under a screen point (bottom-left origin), or nullptr.
    Graphic* Raycast(Vec2 screenPosition) const;
    /// Every raycast target under a screen point, topmost first.
    void RaycastAll(Vec2 screenPosition, std::vector<Graphic*>& out) const;

    /// The object that took the current press, or nullptr.
    GameObject* pressObject() const { return _press.Get(); }
    /// The object that took the current drag, or nullptr.
    GameObject* dragObject() const { return _drag.Get(); }

    // PointerRouter
    int priority() const override { return 100; }
    bool isUserInterface() const override { return true; }
    bool PointerDown(const PointerEvent& e) override;
    void PointerMove(const PointerEvent& e) override;
    void PointerUp(const PointerEvent& e) override;
    bool IsOver(Vec2 screenPosition) const override;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void Reset();

    Ref<GameObject> _hit;    // what the press went down on
    Ref<GameObject> _press;  // who took it
    Ref<GameObject> _drag;
    bool _pressActive = false;
    bool _dragging = false;
    bool _dragSought = false;
    bool _eligibleForClick = false;
    bool _registered = false;
    static inline EventSystem* s_current = nullptr;
};

}  // namespace engine
