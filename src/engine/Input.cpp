#include "engine/Input.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace engine {

namespace {

struct BackHandler {
    int id;
    BackLayer layer;
    std::function<bool()> fn;
};

struct InputState {
    std::vector<PointerRouter*> routers;  // descending priority, equal priorities in order of addition
    PointerRouter* owner = nullptr;       // the router that took the current press
    bool held = false;
    bool pressedThisFrame = false;  // the held frame starts with the frame after the press
    Vec2 position;
    Vec2 pressPosition;
    Vec2 lastEventPosition;  // for PointerEvent::delta
    Vec2 lastHeldPosition;   // for the delta of held frames
    bool dragging = false;
    bool activity = false;
    std::vector<BackHandler> backHandlers;  // in the order the key visits them
};

// Handler ids stay unique across Reset, so a handler's owner that outlived one never removes another's.
int g_nextBackHandlerId = 1;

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

bool Input::hadActivity() {
    return State().activity;
}

int Input::AddBackHandler(BackLayer layer, std::function<bool()> handler) {
    auto& list = State().backHandlers;
    const int id = g_nextBackHandlerId++;
    // Before the first of its layer: the layer's newest handler is asked first.
    auto at = std::find_if(list.begin(), list.end(), [&](const BackHandler& h) { return h.layer >= layer; });
    list.insert(at, {id, layer, std::move(handler)});
    return id;
}

void Input::RemoveBackHandler(int id) {
    std::erase_if(State().backHandlers, [id](const BackHandler& h) { return h.id == id; });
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
    if (key != Key::Back) return;
    // A handler may add or remove handlers (a popup closing itself removes its own): the press visits a
    // copy of the chain as it was, skipping the handlers removed meanwhile. The copy keeps every
    // handler's function alive while it runs, even when its entry is erased under it.
    const std::vector<BackHandler> chain = State().backHandlers;
    for (const BackHandler& handler : chain) {
        const auto& now = State().backHandlers;
        const bool stillThere =
            std::any_of(now.begin(), now.end(), [&](const BackHandler& h) { return h.id == handler.id; });
        if (stillThere && handler.fn && handler.fn()) return;
    }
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
