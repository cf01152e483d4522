#pragma once
// A scroll view: content larger than its viewport, moved by dragging, with inertia and elastic edges.

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"
#include "engine/ui/UiEvent.h"

namespace engine {

class RectTransform;

enum class MovementType {
    Unrestricted,  ///< the content may be moved anywhere
    Elastic,       ///< past an edge it stretches with resistance and springs back
    Clamped,       ///< the content never leaves the viewport's edges
};

/// Moves `content` (a RectTransform, usually a child of the viewport) by changing its anchored position.
/// The viewport is `viewport` or, when unset, this object; it clips what it shows (a RectMask is added to
/// it at Start when it has none). A press inside the view stops any motion; a drag beyond the input's
/// drag threshold belongs to the scroll view, so a button under the pointer gets its pointer-up and no
/// click. After the release the content keeps moving with its velocity (when `inertia`), slowing by
/// `decelerationRate` per second, and springs back inside the edges in about `elasticity` seconds.
/// Motion runs in LateUpdate on real time.
class ScrollRect : public Component {
public:
    Ref<RectTransform> content;
    Ref<RectTransform> viewport;
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;
    bool inertia = true;
    /// Fraction of the velocity kept after one second.
    float decelerationRate = 0.135f;
    /// Runs with normalizedPosition() whenever the content moved or the view or content size changed.
    UiEvent<Vec2> onValueChanged;

    /// Units per second in the viewport's space.
    Vec2 velocity() const { return _velocity; }
    void SetVelocity(Vec2 v) { _velocity = v; }
    void StopMovement() { _velocity = {}; }
    bool dragging() const { return _dragging; }

    /// 0 at the left or bottom end, 1 at the right or top end (per axis); a content no larger than the
    /// view reads 0 (1 when it has been pushed below the view's minimum).
    Vec2 normalizedPosition() const;
    void SetNormalizedPosition(Vec2 position);
    float horizontalNormalizedPosition() const { return normalizedPosition().x; }
    float verticalNormalizedPosition() const { return normalizedPosition().y; }
    void SetHorizontalNormalizedPosition(float value) { SetNormalizedAxis(value, 0); }
    void SetVerticalNormalizedPosition(float value) { SetNormalizedAxis(value, 1); }

    /// The viewport in use (`viewport`, else this object's RectTransform).
    RectTransform* viewRect() const;

    bool OnBeginDrag(PointerEvent& e) override;
    bool OnDrag(PointerEvent& e) override;
    bool OnEndDrag(PointerEvent& e) override;

protected:
    void Start() override;
    void OnDisable() override;
    void LateUpdate() override;

private:
    struct Bounds {
        Vec2 min, max;
        Vec2 size() const { return max - min; }
        bool operator==(const Bounds&) const = default;
    };
    /// The view's rectangle and the content's bounds, both in the view's local space (a content smaller
    /// than the view counts as the view's size, placed by its pivot), and how many of the content
    /// parent's units make one view unit (the two are assumed unrotated relative to each other).
    bool ComputeBounds(Bounds& view, Bounds& contentBounds, float& parentUnitsPerViewUnit) const;
    Vec2 CalculateOffset(const Bounds& view, const Bounds& contentBounds, Vec2 delta) const;
    void SetContentPosition(Vec2 position);
    void SetNormalizedAxis(float value, int axis);

    Vec2 _velocity;
    bool _dragging = false;
    Vec2 _pointerStart;  // view-local point where the drag began
    Vec2 _contentStart;
    Vec2 _prevPosition;
    Bounds _prevView, _prevContent;
    bool _hasPrev = false;
};

}  // namespace engine
