/*
 * Turns pointer input into component callbacks on UI objects. A press is raycast through the
 * canvases, topmost first, and the hit object is remembered along with whichever object at or
 * above it accepts the press. Later moves and the release are judged against that state until
 * Reset clears it, and they do nothing unless the press hit a graphic. A static pointer marks the
 * one instance that is registered with Input.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>
#include <tuple>

#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ScrollRect.h"

namespace engine {

namespace {
using Handler = bool (Component::*)(PointerEvent&);

// Offers an event to every active component of `o`; true when one took it. Components added by a handler
// are not asked this time; destruction is deferred, so the pointers stay valid.
bool Offer(GameObject& o, Handler handler, PointerEvent& e) {
    std::vector<Component*> list;
    for (auto& c : o.components()) list.push_back(c.get());
    bool taken = false;
    // There is no early exit: components after the one that took the event still receive it.
    for (Component* c : list)
        if (c->isActiveAndEnabled() && (c->*handler)(e)) taken = true;
    return taken;
}

// Stops at the first object with a taker and returns it, so ancestors beyond it never see the
// event.
GameObject* OfferUpwards(GameObject& from, Handler handler, PointerEvent& e) {
    for (Transform* t = &from.transform(); t; t = t->parent())
        if (Offer(t->gameObject(), handler, e)) return &t->gameObject();
    return nullptr;
}

// Root canvases that are drawn, topmost first (the reverse of the order RenderFrame draws them in).
std::vector<Canvas*> CanvasesTopFirst() {
    std::vector<Camera*> cameras = Camera::all();
    std::vector<std::tuple<int, int, int, size_t, Canvas*>> keyed;
    const auto& canvases = Canvas::all();
    for (size_t i = 0; i < canvases.size(); ++i) {
        Canvas* c = canvases[i];
        if (!c->isActiveAndEnabled() || !c->isRootCanvas()) continue;
        // The key compares group first: an overlay {1, 0, 0, ...} lands above a camera canvas {0,
        // 3, 50, ...} whatever its sorting order.
        int group = 1, camera = 0;
        if (c->space() == RenderSpace::CameraCanvas) {
            auto it = std::find(cameras.begin(), cameras.end(), c->targetCamera());
            if (it == cameras.end()) continue;  // its camera does not draw
            group = 0;
            camera = int(it - cameras.begin());
        }
        keyed.push_back({group, camera, c->sortingOrder, i, c});
    }
    // Descending order puts the topmost first. The index is unique, so it settles ties for the
    // later-created canvas and the pointers are never compared.
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a > b; });
    std::vector<Canvas*> out;
    for (auto& k : keyed) out.push_back(std::get<4>(k));
    return out;
}
}  // namespace

EventSystem::~EventSystem() {
    if (_registered) Input::RemoveRouter(this);
    if (s_current == this) s_current = nullptr;
}

EventSystem* EventSystem::current() {
    return s_current;
}

void EventSystem::OnEnable() {
    if (s_current && s_current != this) {
        log::Warn("a second EventSystem on \"{0}\" stays out of the pointer routing", gameObject().name());
        return;
    }
    s_current = this;
    Input::AddRouter(this);
    _registered = true;
}

void EventSystem::OnDisable() {
    // An instance that was refused in OnEnable must leave the shared pointer and the router list
    // alone.
    if (!_registered) return;
    // A press in progress ends here, so that a pressed control does not stay pressed.
    PointerEvent e{};
    if (GameObject* press = _press.Get()) Offer(*press, &Component::OnPointerUp, e);
    if (GameObject* drag = _drag.Get(); drag && _dragging) Offer(*drag, &Component::OnEndDrag, e);
    Reset();
    Input::RemoveRouter(this);
    _registered = false;
    s_current = nullptr;
}

void EventSystem::RaycastAll(Vec2 screen, std::vector<Graphic*>& out) const {
    std::vector<CanvasItem> items;
    for (Canvas* canvas : CanvasesTopFirst()) {
        items.clear();
        canvas->CollectItems(items);
        Vec2 p = canvas->ScreenToCanvas(screen);
        // Items come in drawing order, so walking them backwards yields the topmost graphic first.
        for (auto it = items.rbegin(); it != items.rend(); ++it) {
            const CanvasItem& item = *it;
            if (!item.graphic->raycastTarget || !item.blocksRaycasts) continue;
            if (item.clipped && !item.clip.Contains(p)) continue;
            const Affine2& m = item.toCanvas;
            // A zero determinant, such as a scale of 0 on one axis, has no inverse to bring the
            // point into local units.
            if (m.a * m.d - m.b * m.c == 0) continue;  // collapsed to nothing
            Vec2 local = m.Inverse().Apply(p);
            if (item.rect.Contains(local) && item.graphic->HitTest(local, item.rect))
                out.push_back(item.graphic);
        }
    }
}

Graphic* EventSystem::Raycast(Vec2 screen) const {
    std::vector<Graphic*> hits;
    RaycastAll(screen, hits);
    return hits.empty() ? nullptr : hits.front();
}

bool EventSystem::IsOver(Vec2 screen) const {
    return Raycast(screen) != nullptr;
}

void EventSystem::Reset() {
    _hit.Reset();
    _press.Reset();
    _drag.Reset();
    _pressActive = _dragging = _dragSought = _eligibleForClick = false;
}

bool EventSystem::PointerDown(const PointerEvent& e) {
    Reset();
    Graphic* g = Raycast(e.position);
    if (!g) return false;
    GameObject& hit = g->gameObject();
    for (Transform* t = &hit.transform(); t; t = t->parent())
        if (auto* scroll = t->gameObject().GetComponent<ScrollRect>()) scroll->StopMovement();
    _pressActive = true;
    _eligibleForClick = true;
    // Kept apart from the press object because a drag is offered from the hit object upwards,
    // whoever took the press.
    _hit = &hit;
    PointerEvent ev = e;
    _press = OfferUpwards(hit, &Component::OnPointerDown, ev);
    return true;
}

void EventSystem::PointerMove(const PointerEvent& e) {
    if (!_pressActive) return;
    PointerEvent ev = e;
    bool beyond = e.dragging || (e.position - e.pressPosition).Length() > Input::kDragThreshold;
    if (!_dragging && !_dragSought && beyond) {
        // Set before the offer and kept until Reset, so OnBeginDrag is offered once per press even
        // if nobody takes it.
        _dragSought = true;
        GameObject* hit = _hit.Get();
        GameObject* taker =
            hit && hit->activeInHierarchy() ? OfferUpwards(*hit, &Component::OnBeginDrag, ev) : nullptr;
        if (taker) {
            _drag = taker;
            _dragging = true;
            // An object that took both press and drag keeps its press and can still be clicked on
            // release.
            if (GameObject* press = _press.Get(); press != taker) {
                if (press) Offer(*press, &Component::OnPointerUp, ev);
                _press.Reset();
                _eligibleForClick = false;
            }
        }
    }
    if (_dragging)
        if (GameObject* drag = _drag.Get()) Offer(*drag, &Component::OnDrag, ev);
}

void EventSystem::PointerUp(const PointerEvent& e) {
    if (!_pressActive) return;
    PointerEvent ev = e;
    if (GameObject* press = _press.Get()) {
        Offer(*press, &Component::OnPointerUp, ev);
        if (_eligibleForClick) {
            // This raycast runs after OnPointerUp, so it sees whatever that handler changed in the
            // layout.
            Graphic* over = Raycast(e.position);
            if (over && over->transform().IsChildOf(press->transform()))
                Offer(*press, &Component::OnPointerClick, ev);
        }
    }
    if (_dragging)
        if (GameObject* drag = _drag.Get()) Offer(*drag, &Component::OnEndDrag, ev);
    Reset();
}

}  // namespace engine
