#pragma once
// A hit area given by an outline, taken as the outline's bounding rectangle.

#include <vector>

#include "engine/Collider2D.h"

namespace engine {

/// An outline of points in the object's local space (shifted by `offset`). The hit area is the
/// axis-aligned bounding rectangle of the outline after it is carried into world space, not the polygon
/// itself: board cells are touched anywhere within their box. Without points nothing is hit.
class PolygonCollider2D : public Collider2D {
public:
    std::vector<Vec2> points;

    bool OverlapPoint(Vec2 worldPoint) const override;
    Rect bounds() const override;
};

}  // namespace engine
