/*
 * Tests points against a circle in world space, with the centre taken through the transform and
 * the rim counted as inside.
 */
#include "engine/CircleCollider2D.h"

#include <algorithm>
#include <cmath>

#include "engine/Transform.h"

namespace engine {

Vec2 CircleCollider2D::worldCenter() const {
    return transform().TransformPoint(offset);
}

float CircleCollider2D::worldRadius() const {
    Vec3 s = transform().lossyScale();
    // Radius 0.5 at scale (2, -3) gives 1.5; the absolute value keeps mirrored objects positive.
    return radius * std::max(std::abs(s.x), std::abs(s.y));
}

bool CircleCollider2D::OverlapPoint(Vec2 worldPoint) const {
    return (worldPoint - worldCenter()).Length() <= worldRadius();
}

Rect CircleCollider2D::bounds() const {
    Vec2 c = worldCenter();
    float r = worldRadius();
    return {c.x - r, c.y - r, 2 * r, 2 * r};
}

}  // namespace engine
