/*
 * Computes where UI elements lie by walking the hierarchy anew on each query. Resolve collects the
 * chain from an object up to its topmost canvas, then calls Place once per level on the way down,
 * carrying the rectangle and the combined transform. The rectangle, corner, screen and world
 * queries build on that result, adding the canvas's own mapping or a default one when there is no
 * canvas. The setters change only anchors, pivot, size and the Transform's local position, so the
 * next query sees the change.
 */
#include "engine/ui/RectTransform.h"

#include <vector>

#include "engine/GameObject.h"
#include "engine/Screen.h"
#include "engine/World.h"
#include "engine/ui/Canvas.h"

namespace engine {

namespace {
const GameObject* ParentOf(const GameObject& o) {
    Transform* p = o.transform().parent();
    return p ? &p->gameObject() : nullptr;
}

// Screen mapping for elements that belong to no canvas: one unit per pixel, origin at the screen's centre.
Affine2 DefaultCanvasToScreen() {
    return {1, 0, 0, 1, Screen::width() * 0.5f, Screen::height() * 0.5f};
}

Vec2 Mul(Vec2 a, Vec2 b) {
    return {a.x * b.x, a.y * b.y};
}
}  // namespace

RectTransform* RectTransform::Create(std::string name, Transform* parent) {
    GameObject* o = World::Current().CreateObject(std::move(name), parent);
    return o->AddComponent<RectTransform>();
}

Vec2 RectTransform::anchoredPosition() const {
    return transform().localPosition().xy();
}

void RectTransform::SetAnchoredPosition(Vec2 p) {
    Vec3 local = transform().localPosition();
    transform().SetLocalPosition({p.x, p.y, local.z});
}

Vec2 RectTransform::offsetMin() const {
    return anchoredPosition() - Mul(sizeDelta, pivot);
}

Vec2 RectTransform::offsetMax() const {
    return anchoredPosition() + Mul(sizeDelta, Vec2{1, 1} - pivot);
}

void RectTransform::SetOffsetMin(Vec2 offset) {
    Vec2 change = offset - offsetMin();
    sizeDelta -= change;
    SetAnchoredPosition(anchoredPosition() + Mul(change, Vec2{1, 1} - pivot));
}

void RectTransform::SetOffsetMax(Vec2 offset) {
    Vec2 change = offset - offsetMax();
    sizeDelta += change;
    // Growing by `change` moves the pivot by its own fraction of it, which holds the lower-left
    // corner still.
    SetAnchoredPosition(anchoredPosition() + Mul(change, pivot));
}

Rect RectTransform::rect() const {
    Rect r;
    Affine2 m;
    Resolve(gameObject(), r, m);
    return r;
}

void RectTransform::SetSizeWithCurrentAnchors(RectAxis axis, float size) {
    // Without a parent this stays empty, and sizeDelta becomes the requested size itself. In a
    // parent 400 wide with anchors 0 and 1, asking for 300 stores -100.
    Rect parentRect{};
    if (const GameObject* p = ParentOf(gameObject())) {
        Affine2 unused;
        Resolve(*p, parentRect, unused);
    }
    if (axis == RectAxis::Horizontal)
        sizeDelta.x = size - parentRect.w * (anchorMax.x - anchorMin.x);
    else
        sizeDelta.y = size - parentRect.h * (anchorMax.y - anchorMin.y);
}

void RectTransform::Stretch() {
    StretchWithMargins(0, 0, 0, 0);
}

void RectTransform::StretchWithMargins(float left, float bottom, float right, float top) {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    // Margins of 10 left and 30 right in a parent 200 wide give sizeDelta -40 and, at pivot 0.5,
    // position -10. The element is then 160 wide, from 10 to 170.
    sizeDelta = {-(left + right), -(bottom + top)};
    // The pivot sits at its fraction of the inset area.
    SetAnchoredPosition({Lerp(left, -right, pivot.x), Lerp(bottom, -top, pivot.y)});
}

void RectTransform::AnchorAt(Vec2 point, Vec2 offset) {
    // The size must be read before the anchors change, because it depends on them. Once they meet,
    // sizeDelta alone holds it.
    Vec2 size = {rect().w, rect().h};
    anchorMin = anchorMax = pivot = point;
    sizeDelta = size;
    SetAnchoredPosition(offset);
}

Canvas* RectTransform::canvas() const {
    return Canvas::RootCanvasOf(gameObject());
}

Affine2 RectTransform::LocalToCanvas() const {
    Rect r;
    Affine2 m;
    Resolve(gameObject(), r, m);
    return m;
}

Affine2 RectTransform::LocalToScreen() const {
    Canvas* c = canvas();
    // The right-hand transform applies first: local units to canvas units, then canvas units to
    // pixels.
    return (c ? c->CanvasToScreen() : DefaultCanvasToScreen()) * LocalToCanvas();
}

bool RectTransform::ScreenToLocal(Vec2 screen, Vec2& local) const {
    Affine2 m = LocalToScreen();
    // A zero determinant has no inverse. `local` is left untouched then, so callers must check the
    // result first.
    if (m.a * m.d - m.b * m.c == 0) return false;
    local = m.Inverse().Apply(screen);
    return true;
}

bool RectTransform::ContainsScreenPoint(Vec2 screen) const {
    Vec2 local;
    return ScreenToLocal(screen, local) && rect().Contains(local);
}

void RectTransform::GetScreenCorners(Vec2 corners[4]) const {
    Rect r;
    // One Resolve gives both the rectangle and the transform; calling rect() and LocalToScreen()
    // would walk the hierarchy twice.
    Affine2 toCanvas;
    Resolve(gameObject(), r, toCanvas);
    Canvas* c = canvas();
    Affine2 m = (c ? c->CanvasToScreen() : DefaultCanvasToScreen()) * toCanvas;
    corners[0] = m.Apply({r.x, r.y});
    corners[1] = m.Apply({r.x, r.y + r.h});
    corners[2] = m.Apply({r.x + r.w, r.y + r.h});
    corners[3] = m.Apply({r.x + r.w, r.y});
}

void RectTransform::GetWorldCorners(Vec3 corners[4]) const {
    Rect r;
    Affine2 m;
    Resolve(gameObject(), r, m);
    Vec2 local[4] = {{r.x, r.y}, {r.x, r.y + r.h}, {r.x + r.w, r.y + r.h}, {r.x + r.w, r.y}};
    Canvas* c = canvas();
    for (int i = 0; i < 4; ++i) {
        Vec2 p = m.Apply(local[i]);
        corners[i] = c ? c->CanvasToWorld(p) : Vec3(DefaultCanvasToScreen().Apply(p));
    }
}

Vec3 RectTransform::worldPosition() const {
    Vec2 p = LocalToCanvas().Apply({0, 0});
    Canvas* c = canvas();
    return c ? c->CanvasToWorld(p) : Vec3(DefaultCanvasToScreen().Apply(p));
}

void RectTransform::SetWorldPosition(Vec3 world) {
    Canvas* c = canvas();
    Vec2 target = c ? c->WorldToCanvas(world) : DefaultCanvasToScreen().Inverse().Apply(world.xy());
    // The move is worked out as a difference in canvas units and then added to the anchored
    // position, so the anchors need not be solved for.
    Vec2 now = LocalToCanvas().Apply({0, 0});
    Affine2 parentToCanvas;
    if (const GameObject* p = ParentOf(gameObject())) {
        Rect unused;
        Resolve(*p, unused, parentToCanvas);
    }
    // A parent collapsed to zero scale cannot be inverted, so the element stays where it is.
    if (parentToCanvas.a * parentToCanvas.d - parentToCanvas.b * parentToCanvas.c == 0) return;
    // ApplyVector is used because this is a displacement, not a point. Under a parent scaled by 2,
    // a gap of 10 canvas units becomes 5 parent units.
    SetAnchoredPosition(anchoredPosition() + parentToCanvas.Inverse().ApplyVector(target - now));
}

void RectTransform::Place(const GameObject& child, Rect parentRect, Rect& rect, Affine2& toParent) {
    const Transform& t = child.transform();
    Vec3 p = t.localPosition();
    const RectTransform* rt = child.GetComponent<RectTransform>();
    if (!rt) {
        // Shifting by -p cancels the child's own offset, so an unrotated, unscaled child covers
        // the parent's area. For a parent starting at -50 and a child at 10, the rectangle starts
        // at -60.
        rect = {parentRect.x - p.x, parentRect.y - p.y, parentRect.w, parentRect.h};
        toParent = t.LocalMatrix();
        return;
    }
    Vec2 parentSize{parentRect.w, parentRect.h};
    // Anchors 0.25 and 0.75 in a parent 400 wide span 200, and a sizeDelta of 20 makes the element
    // 220 wide.
    Vec2 size = Mul(rt->anchorMax - rt->anchorMin, parentSize) + rt->sizeDelta;
    rect = {-rt->pivot.x * size.x, -rt->pivot.y * size.y, size.x, size.y};
    Vec2 reference{parentRect.x + parentSize.x * Lerp(rt->anchorMin.x, rt->anchorMax.x, rt->pivot.x),
                   parentRect.y + parentSize.y * Lerp(rt->anchorMin.y, rt->anchorMax.y, rt->pivot.y)};
    Vec3 s = t.localScale();
    toParent = Affine2::Trs(reference + p.xy(), t.localRotation(), {s.x, s.y});
}

void RectTransform::Resolve(const GameObject& object, Rect& rect, Affine2& toCanvas) {
    // The chain from the object up to its root canvas (or to the top of the hierarchy), then laid out
    // top down so that each rectangle is computed once.
    std::vector<const GameObject*> chain;
    const Canvas* root = nullptr;
    size_t rootIndex = 0;
    for (const GameObject* o = &object; o; o = ParentOf(*o)) {
        chain.push_back(o);
        // Later matches overwrite earlier ones, so the topmost canvas wins and a nested canvas is
        // laid out like any other element.
        if (const Canvas* c = o->GetComponent<Canvas>()) {
            root = c;
            rootIndex = chain.size() - 1;
        }
    }
    size_t next;
    if (root) {
        rect = root->rect();
        toCanvas = {};
        next = rootIndex;
    } else {
        rect = {};
        toCanvas = {};
        next = chain.size();
    }
    // The decrement runs before the body, so the root canvas itself is not placed. For a chain of
    // label, panel, canvas, `next` starts at 2 and the panel is placed, then the label. Without a
    // canvas it starts at the chain's size, so the top object is placed as well.
    while (next-- > 0) {
        Rect r;
        Affine2 m;
        Place(*chain[next], rect, r, m);
        rect = r;
        toCanvas = toCanvas * m;
    }
}

}  // namespace engine
