#pragma once
// A round hit area.

#include "engine/Collider2D.h"

namespace engine {

/// A circle around `offset`. The world radius is `radius` times the larger of the object's absolute
/// world x and y scale, so a scaled piece keeps a touch area matching its size.
class CircleCollider2D : public Collider2D {
public:
    /// In local units, before the object's scale.
    float radius = 0.5f;

    bool OverlapPoint(Vec2 worldPoint) const override;
    Rect bounds() const override;

    /// The circle's centre in world space.
    Vec2 worldCenter() const;
    /// The circle's radius in world units.
    float worldRadius() const;
};

}  // namespace engine
