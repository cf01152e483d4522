/*
 * Turns pointer events into mouse callbacks on world objects. A press finds the topmost collider
 * through the main camera and remembers its object. Held and release events then go to that
 * object, even when the pointer has left the collider.
 */
#include "engine/ColliderRouter.h"

#include <vector>

#include "engine/Camera.h"
#include "engine/Collider2D.h"

namespace engine {

namespace {

// A handler may add or destroy components; call through checked references taken beforehand.
template <class Fn>
void ForEachComponent(GameObject& object, Fn call) {
    std::vector<Ref<Component>> list;
    list.reserve(object.components().size());
    for (const auto& c : object.components()) list.emplace_back(c.get());
    for (const auto& ref : list) {
        Component* c = ref.Get();
        // Checked just before each call, as an earlier handler may have disabled or destroyed this
        // component.
        if (c && c->isActiveAndEnabled()) call(*c);
    }
}

}  // namespace

bool ColliderRouter::PointerDown(const PointerEvent& e) {
    _target.Reset();
    Camera* camera = Camera::main();
    if (!camera) return false;
    Collider2D* hit = Collider2D::OverlapPointTopmost(camera->ScreenToWorldPoint(e.position).xy());
    if (!hit) return false;
    _target = &hit->gameObject();
    ForEachComponent(hit->gameObject(), [](Component& c) { c.OnMouseDown(); });
    return true;
}

GameObject* ColliderRouter::LiveTarget() {
    GameObject* object = _target.Get();
    // A target that is dropped here gets no more callbacks from this press, even if it becomes
    // active again.
    if (object && (object->IsDestroying() || !object->activeInHierarchy())) {
        _target.Reset();
        object = nullptr;
    }
    return object;
}

void ColliderRouter::PointerHeld(const PointerEvent&) {
    if (GameObject* object = LiveTarget()) ForEachComponent(*object, [](Component& c) { c.OnMouseDrag(); });
}

void ColliderRouter::PointerUp(const PointerEvent&) {
    GameObject* object = LiveTarget();
    // Forgotten before the handlers run, so the press is already over for any code they call.
    _target.Reset();
    if (object) ForEachComponent(*object, [](Component& c) { c.OnMouseUp(); });
}

}  // namespace engine
