/*
 * Hit-tests an outline by its world-space bounding rectangle, worked out again from the transform
 * on each call.
 */
#include "engine/PolygonCollider2D.h"

#include <algorithm>

#include "engine/Transform.h"

namespace engine {

Rect PolygonCollider2D::bounds() const {
    if (points.empty()) return {};
    Affine2 toWorld = transform().LocalToWorld();
    Vec2 lo = toWorld.Apply(points.front() + offset), hi = lo;
    for (Vec2 p : points) {
        Vec2 w = toWorld.Apply(p + offset);
        lo = {std::min(lo.x, w.x), std::min(lo.y, w.y)};
        hi = {std::max(hi.x, w.x), std::max(hi.y, w.y)};
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

bool PolygonCollider2D::OverlapPoint(Vec2 worldPoint) const {
    // Without points bounds() returns a default Rect, so emptiness is ruled out before that
    // rectangle can decide a hit.
    return !points.empty() && bounds().Contains(worldPoint);
}

}  // namespace engine
