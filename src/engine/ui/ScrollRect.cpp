/*
 * Moves a content rectangle inside a view rectangle by rewriting the content's anchored position,
 * driven by drag events, per-frame motion or normalized positions set from code. ComputeBounds
 * brings both rectangles into view space, along with k, the factor from view units to the content
 * parent's units; CalculateOffset turns them into the correction that closes a gap at an edge.
 * OnDrag works from the point where the drag began, while LateUpdate measures the drag's speed,
 * carries it on after release, springs the content back and notifies listeners when the outcome
 * differs from the last one.
 */
#include "engine/ui/ScrollRect.h"

#include <cmath>
#include <limits>

#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/World.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"

namespace engine {

namespace {

// How far a content pulled `overStretch` past an edge actually moves: less and less as it is pulled further.
float RubberDelta(float overStretch, float viewSize) {
    // The view size is a divisor below, so an empty view gives no stretch.
    if (viewSize <= 0) return 0;
    // The result approaches viewSize but never reaches it: with a view of 400, a pull of 100 gives
    // (1 - 1/1.1375) × 400, about 48.
    float magnitude = (1 - 1 / (std::abs(overStretch) * 0.55f / viewSize + 1)) * viewSize;
    return overStretch < 0 ? -magnitude : magnitude;
}

// A critically damped spring towards `target` (the same curve as the usual game-engine SmoothDamp).
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    // The lower bound keeps omega finite when the smoothing time is zero.
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2 / smoothTime;
    float x = omega * dt;
    float decay = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * decay;
    float out = target + (change + temp) * decay;
    // The step passed the target if it lies on the far side from where it started; landing exactly
    // there with no velocity keeps the spring from swinging back.
    if ((target - current > 0) == (out > target)) {  // overshot
        out = target;
        velocity = 0;
    }
    return out;
}
}  // namespace

RectTransform* ScrollRect::viewRect() const {
    if (RectTransform* v = viewport.Get()) return v;
    return GetComponent<RectTransform>();
}

void ScrollRect::Start() {
    if (RectTransform* view = viewRect()) view->gameObject().GetOrAddComponent<RectMask>();
}

// Forgetting the drag makes later OnDrag calls do nothing until a new OnBeginDrag, and a
// re-enabled view starts at rest.
void ScrollRect::OnDisable() {
    _dragging = false;
    _velocity = {};
}

bool ScrollRect::ComputeBounds(Bounds& view, Bounds& cb, float& k) const {
    RectTransform* v = viewRect();
    RectTransform* c = content.Get();
    if (!v || !c) return false;
    Rect vr, cr;
    Affine2 viewToCanvas, contentToCanvas;
    RectTransform::Resolve(v->gameObject(), vr, viewToCanvas);
    RectTransform::Resolve(c->gameObject(), cr, contentToCanvas);
    view = {vr.Min(), vr.Max()};

    // Going through canvas space lets the content sit anywhere in the hierarchy relative to the
    // view. All four corners are mapped because a scale or rotation can change which one is the
    // minimum.
    Affine2 canvasToView = viewToCanvas.Inverse();
    Affine2 contentToView = canvasToView * contentToCanvas;
    Vec2 corners[4] = {{cr.x, cr.y}, {cr.x + cr.w, cr.y}, {cr.x, cr.y + cr.h}, {cr.x + cr.w, cr.y + cr.h}};
    Vec2 lo = contentToView.Apply(corners[0]), hi = lo;
    for (const Vec2& p : corners) {
        Vec2 q = contentToView.Apply(p);
        lo = {std::min(lo.x, q.x), std::min(lo.y, q.y)};
        hi = {std::max(hi.x, q.x), std::max(hi.y, q.y)};
    }
    // A content smaller than the view behaves as one of the view's size, placed by the content's pivot.
    Vec2 size = hi - lo, centre = (lo + hi) * 0.5f;
    for (int axis = 0; axis < 2; ++axis) {
        float excess = view.size()[axis] - size[axis];
        if (excess > 0) {
            // Moving the centre with the growth keeps the pivot's side in place. With a view
            // height of 400, a content of 100 and pivot y 1, the excess is 300 and the centre
            // drops by 150, so the top edge stays where it was and only the bottom moves.
            centre[axis] -= excess * (c->pivot[axis] - 0.5f);
            size[axis] = view.size()[axis];
        }
    }
    cb = {centre - size * 0.5f, centre + size * 0.5f};

    k = 1;
    if (Transform* parent = c->transform().parent()) {
        Rect unused;
        Affine2 parentToCanvas;
        RectTransform::Resolve(parent->gameObject(), unused, parentToCanvas);
        k = (parentToCanvas.Inverse() * viewToCanvas).ApplyVector({1, 0}).Length();
        // Callers divide by k, so a collapsed scale falls back to 1.
        if (k <= 0) k = 1;
    }
    return true;
}

// Returns the view-space move that would bring the content, once shifted by delta, back to the
// edges; zero means no correction. For a view of 0..400 and a content of -100..380 in y, the gap
// at the top gives +20. The left and top edges are tested first, and the 0.001 tolerance stops
// rounding noise from waking the spring.
Vec2 ScrollRect::CalculateOffset(const Bounds& view, const Bounds& cb, Vec2 delta) const {
    Vec2 offset;
    if (movementType == MovementType::Unrestricted) return offset;
    Vec2 min = cb.min + delta, max = cb.max + delta;
    if (horizontal) {
        float toMax = view.max.x - max.x, toMin = view.min.x - min.x;
        if (toMin < -0.001f)
            offset.x = toMin;
        else if (toMax > 0.001f)
            offset.x = toMax;
    }
    if (vertical) {
        float toMax = view.max.y - max.y, toMin = view.min.y - min.y;
        if (toMax > 0.001f)
            offset.y = toMax;
        else if (toMin < -0.001f)
            offset.y = toMin;
    }
    return offset;
}

void ScrollRect::SetContentPosition(Vec2 position) {
    RectTransform* c = content.Get();
    if (!c) return;
    Vec2 now = c->anchoredPosition();
    if (!horizontal) position.x = now.x;
    if (!vertical) position.y = now.y;
    // An unchanged position is not written, so a resting view does not touch the transform.
    if (!(position == now)) c->SetAnchoredPosition(position);
}

bool ScrollRect::OnBeginDrag(PointerEvent& e) {
    RectTransform* v = viewRect();
    RectTransform* c = content.Get();
    if (!isActiveAndEnabled() || !v || !c) return false;
    Vec2 local;
    if (!v->ScreenToLocal(e.position, local)) return false;
    // OnDrag measures from these two starting points, not from the previous event, so resistance
    // at an edge does not build up and the content returns with the pointer.
    _pointerStart = local;
    _contentStart = c->anchoredPosition();
    _dragging = true;
    return true;
}

bool ScrollRect::OnDrag(PointerEvent& e) {
    RectTransform* v = viewRect();
    RectTransform* c = content.Get();
    if (!_dragging || !v || !c) return true;
    Vec2 local;
    Bounds view, cb;
    float k = 1;
    if (!v->ScreenToLocal(e.position, local) || !ComputeBounds(view, cb, k)) return true;
    Vec2 position = _contentStart + (local - _pointerStart) * k;
    Vec2 offset = CalculateOffset(view, cb, (position - c->anchoredPosition()) / k);
    // This puts the content exactly on the edge; for Elastic the lines below give back part of the
    // pull, in the direction of the drag, since offset points the other way.
    position += offset * k;
    if (movementType == MovementType::Elastic) {
        if (offset.x != 0) position.x -= RubberDelta(offset.x, view.size().x) * k;
        if (offset.y != 0) position.y -= RubberDelta(offset.y, view.size().y) * k;
    }
    SetContentPosition(position);
    return true;
}

// The velocity is left alone: LateUpdate kept it current during the drag and now uses it for
// inertia.
bool ScrollRect::OnEndDrag(PointerEvent&) {
    _dragging = false;
    return true;
}

void ScrollRect::LateUpdate() {
    RectTransform* c = content.Get();
    Bounds view, cb;
    float k = 1;
    if (!c || !ComputeBounds(view, cb, k)) return;
    float dt = world().time().unscaledDeltaTime;
    Vec2 offset = CalculateOffset(view, cb, {});
    if (!_dragging && dt > 0 && (!(offset == Vec2{}) || !(_velocity == Vec2{}))) {
        Vec2 position = c->anchoredPosition();
        for (int axis = 0; axis < 2; ++axis) {
            float& v = _velocity[axis];
            if (movementType == MovementType::Elastic && offset[axis] != 0) {
                float now = position[axis];
                // The offset is in view units and the position in parent units, hence k. The
                // spring takes over the axis from inertia until the gap is closed.
                position[axis] = SmoothDamp(now, now + offset[axis] * k, v, elasticity, dt);
                if (std::abs(v) < 1) v = 0;
            } else if (inertia) {
                // Raising to the power of dt makes the slowdown independent of frame rate: at
                // 0.135, half a second keeps about 0.367, and two halves give 0.135 again.
                v *= std::pow(decelerationRate, dt);
                if (std::abs(v) < 1) v = 0;
                position[axis] += v * dt;
            } else {
                v = 0;
            }
        }
        if (movementType == MovementType::Clamped) {
            // The offset above describes the position before this step, so the moved position is
            // checked again and cut back to the edge.
            Vec2 clampOffset = CalculateOffset(view, cb, (position - c->anchoredPosition()) / k);
            position += clampOffset * k;
        }
        SetContentPosition(position);
    }
    if (_dragging && inertia && dt > 0) {
        // _prevPosition still holds the position from the previous pass, so this must run before
        // it is updated below. Blending by dt × 10 smooths uneven pointer input; from 0.1 seconds
        // a frame the new measurement replaces the old value.
        Vec2 measured = (c->anchoredPosition() - _prevPosition) / dt;
        _velocity = Lerp(_velocity, measured, std::min(1.f, dt * 10));
    }
    // The content may have moved above, so the bounds are taken again before comparing.
    ComputeBounds(view, cb, k);
    Vec2 position = c->anchoredPosition();
    if (!_hasPrev || !(view == _prevView) || !(cb == _prevContent) || !(position == _prevPosition)) {
        // The state is stored before the listeners run, so a move made by a listener counts as a
        // new change in the next pass.
        _hasPrev = true;
        _prevView = view;
        _prevContent = cb;
        _prevPosition = position;
        onValueChanged.Invoke(normalizedPosition());
    }
}

Vec2 ScrollRect::normalizedPosition() const {
    Bounds view, cb;
    float k = 1;
    if (!ComputeBounds(view, cb, k)) return {};
    Vec2 out;
    for (int axis = 0; axis < 2; ++axis) {
        float hidden = cb.size()[axis] - view.size()[axis];
        // With nothing hidden the division below has no meaning. Otherwise a view of 0..400 over a
        // content of -150..850 hides 600 and reads 150 / 600 = 0.25.
        if (hidden <= 0.001f)
            out[axis] = view.min[axis] > cb.min[axis] ? 1.f : 0.f;
        else
            out[axis] = (view.min[axis] - cb.min[axis]) / hidden;
    }
    return out;
}

void ScrollRect::SetNormalizedPosition(Vec2 p) {
    SetNormalizedAxis(p.x, 0);
    SetNormalizedAxis(p.y, 1);
}

// The inverse of normalizedPosition: 0.25 with 600 hidden puts the content's minimum 150 below the
// view's. The value is not clamped, and the position is written directly, so an axis closed to
// dragging can still be set from code.
void ScrollRect::SetNormalizedAxis(float value, int axis) {
    RectTransform* c = content.Get();
    Bounds view, cb;
    float k = 1;
    if (!c || !ComputeBounds(view, cb, k)) return;
    float hidden = cb.size()[axis] - view.size()[axis];
    float contentMin = view.min[axis] - value * hidden;
    Vec2 position = c->anchoredPosition();
    float target = position[axis] + (contentMin - cb.min[axis]) * k;
    if (std::abs(position[axis] - target) > 0.01f) {
        position[axis] = target;
        c->SetAnchoredPosition(position);
        _velocity[axis] = 0;
    }
}

}  // namespace engine
