/*
 * Keeps one process-wide record of the pointer, the back key, the routers and the back listeners,
 * and turns raw events into router calls. A press is offered to the routers in list order, and the
 * one that takes it is stored as owner; moves, held frames and the release then go straight to
 * that owner. Each frame must run BeginFrame first, then the raw events, then DispatchHeld,
 * because the per-frame flags are cleared at the start and read at the end.
 */
#include "engine/Input.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace engine {

namespace {

struct BackListener {
    int id;
    std::function<void()> fn;
};

struct InputState {
    std::vector<PointerRouter*> routers;  // descending priority, equal priorities in order of addition
    // Null while the pointer is held when no router took the press or its owner was removed, so
    // held alone does not mean there is someone to notify.
    PointerRouter* owner = nullptr;       // the router that took the current press
    bool held = false;
    bool pressedThisFrame = false;  // the held frame starts with the frame after the press
    Vec2 position;
    Vec2 pressPosition;
    Vec2 lastEventPosition;  // for PointerEvent::delta
    Vec2 lastHeldPosition;   // for the delta of held frames
    bool dragging = false;
    bool activity = false;
    bool backDown = false;
    std::vector<BackListener> backListeners;
    int nextListenerId = 1;
};

// Built on first use, so code running during static initialisation can already register routers or
// listeners.
InputState& State() {
    static InputState state;
    return state;
}

bool IsRegistered(const PointerRouter* router) {
    const auto& list = State().routers;
    return std::find(list.begin(), list.end(), router) != list.end();
}

PointerEvent MakeEvent(Vec2 delta) {
    const InputState& s = State();
    return {s.position, s.pressPosition, delta, s.dragging};
}

void MoveTo(Vec2 screenPosition) {
    InputState& s = State();
    s.position = screenPosition;
    // The flag latches: moving back towards the press point does not clear it. The distance must
    // exceed the threshold, so with 10 a move of exactly 10 pixels is still a click.
    if (s.held && (screenPosition - s.pressPosition).Length() > Input::kDragThreshold) s.dragging = true;
    s.activity = true;
}

}  // namespace

Vec2 Input::pointerPosition() {
    return State().position;
}
bool Input::pointerHeld() {
    return State().held;
}

bool Input::IsPointerOverUI() {
    const InputState& s = State();
    for (PointerRouter* r : s.routers)
        if (r->isUserInterface() && r->IsOver(s.position)) return true;
    return false;
}

bool Input::GetKeyDown(Key key) {
    return key == Key::Back && State().backDown;
}
bool Input::hadActivity() {
    return State().activity;
}

int Input::AddBackListener(std::function<void()> listener) {
    InputState& s = State();
    int id = s.nextListenerId++;
    s.backListeners.push_back({id, std::move(listener)});
    return id;
}

void Input::RemoveBackListener(int id) {
    std::erase_if(State().backListeners, [id](const BackListener& l) { return l.id == id; });
}

void Input::AddRouter(PointerRouter* router) {
    assert(router && "a null pointer router");
    if (!router || IsRegistered(router)) return;
    auto& list = State().routers;
    // Inserting before the first lower priority keeps equals in order of addition: with 10, 5 in
    // the list, a new 7 goes between them and a new 5 goes last.
    auto at = std::find_if(list.begin(), list.end(),
                           [&](PointerRouter* r) { return r->priority() < router->priority(); });
    list.insert(at, router);
}

void Input::RemoveRouter(PointerRouter* router) {
    InputState& s = State();
    std::erase(s.routers, router);
    // Drops the pointer so that later events cannot reach a router that may be destroyed. The
    // press itself stays held, without an owner.
    if (s.owner == router) s.owner = nullptr;
}

void Input::BeginFrame() {
    InputState& s = State();
    s.backDown = false;
    s.activity = false;
    s.pressedThisFrame = false;
}

void Input::PointerDown(Vec2 screenPosition) {
    InputState& s = State();
    // A second press without a release (a lost up event) ends the first one cleanly.
    if (s.held) PointerUp(s.position);
    s.position = s.pressPosition = s.lastEventPosition = s.lastHeldPosition = screenPosition;
    s.held = true;
    s.pressedThisFrame = true;
    s.dragging = false;
    s.activity = true;
    s.owner = nullptr;
    // A router may add or remove routers while it handles the press; ask a snapshot, skipping the removed.
    auto routers = s.routers;
    for (PointerRouter* r : routers) {
        if (!IsRegistered(r)) continue;
        PointerEvent e = MakeEvent({0, 0});
        if (r->PointerDown(e)) {
            // The handler may have unregistered its router or ended the press; storing it as owner
            // then would leave a stale pointer.
            if (IsRegistered(r) && s.held) s.owner = r;
            break;
        }
    }
}

void Input::PointerMove(Vec2 screenPosition) {
    InputState& s = State();
    Vec2 delta = screenPosition - s.lastEventPosition;
    s.lastEventPosition = screenPosition;
    MoveTo(screenPosition);
    if (s.held && s.owner) s.owner->PointerMove(MakeEvent(delta));
}

void Input::PointerUp(Vec2 screenPosition) {
    InputState& s = State();
    Vec2 delta = screenPosition - s.lastEventPosition;
    s.lastEventPosition = screenPosition;
    MoveTo(screenPosition);
    if (!s.held) return;
    // The owner is detached and the event built before the state is cleared, so the handler still
    // sees whether this was a drag, yet finds the pointer already released if it queries Input.
    PointerRouter* owner = std::exchange(s.owner, nullptr);
    PointerEvent e = MakeEvent(delta);
    s.held = false;
    s.dragging = false;
    if (owner) owner->PointerUp(e);
}

void Input::KeyDown(Key key) {
    InputState& s = State();
    if (key == Key::Back) s.backDown = true;
    // A listener may add or remove listeners; run those registered when the key came, if still there.
    auto listeners = s.backListeners;
    for (const BackListener& l : listeners) {
        bool stillThere = std::any_of(s.backListeners.begin(), s.backListeners.end(),
                                      [&](const BackListener& x) { return x.id == l.id; });
        if (stillThere && l.fn) l.fn();
    }
}

void Input::UseKey(Key key) {
    if (key == Key::Back) State().backDown = false;
}

void Input::DispatchHeld() {
    InputState& s = State();
    if (!s.held || !s.owner || s.pressedThisFrame) return;
    // Measured from the previous held frame, not the previous event: two moves of 3 and 4 pixels
    // right within one frame arrive here as 7.
    Vec2 delta = s.position - s.lastHeldPosition;
    s.lastHeldPosition = s.position;
    s.owner->PointerHeld(MakeEvent(delta));
}

void Input::Reset() {
    // Listener ids restart at 1 too, so an id obtained before a reset must not be used after it.
    State() = InputState();
}

}  // namespace engine
