#pragma once
// Touch areas of world objects: the pointer reaches world objects through 2D colliders (see ColliderRouter).

#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"

namespace engine {

/// A 2D hit area on its object, in the x-y plane of the world. Every collider is known from construction
/// to destruction; queries skip the ones that are not active and enabled at the time they are asked.
class Collider2D : public Component {
public:
    /// Centre of the shape in the object's local space (scaled and rotated with the object).
    Vec2 offset{0, 0};

    /// Whether `worldPoint` lies inside the hit area (the point's z is ignored).
    virtual bool OverlapPoint(Vec2 worldPoint) const = 0;
    /// The axis-aligned world rectangle around the hit area.
    virtual Rect bounds() const = 0;

    Collider2D();
    ~Collider2D() override;

    /// Every existing collider, active or not, in creation order.
    static const std::vector<Collider2D*>& all() { return s_colliders; }
    /// The active and enabled collider under `worldPoint` nearest the camera: smallest world z, and among
    /// equal z the one created last. nullptr when none is under it.
    static Collider2D* OverlapPointTopmost(Vec2 worldPoint);

private:
    static inline std::vector<Collider2D*> s_colliders;
};

}  // namespace engine
