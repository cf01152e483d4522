#pragma once
// Bézier points and motion of an object along a sampled Bézier curve.

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Tween.h"

namespace engine {
class Transform;
}

namespace OrvoFramework {

/// Remembers how many points of the curve the last DoBezier on this object sampled.
class BezierMove : public engine::Component {
public:
    float _pointCount = 3;
};

class BezierUtils {
public:
    /// Path resolution of the motion: subdivisions per path segment used to move at even speed.
    static constexpr int kPathResolution = 10;

    /// The quadratic Bézier point at `t` (0..1).
    static engine::Vec3 Bezier2(engine::Vec3 start, engine::Vec3 control, engine::Vec3 end, float t);
    /// The cubic Bézier point at `t` (0..1).
    static engine::Vec3 Bezier3(engine::Vec3 start, engine::Vec3 control1, engine::Vec3 control2,
                                engine::Vec3 end, float t);

    /// Moves `target` from its world position to `end` in `dt` seconds along a smooth Catmull-Rom path
    /// through `pointCount` points sampled on the quadratic curve (the start point not included). Stops
    /// every tween of the target first; the tween is removed when complete.
    static engine::Tween DoBezier(engine::Transform& target, engine::Vec3 control, engine::Vec3 end, float dt,
                                  float pointCount);
    /// The same on the cubic curve.
    static engine::Tween DoBezier(engine::Transform& target, engine::Vec3 control1, engine::Vec3 control2,
                                  engine::Vec3 end, float dt, float pointCount);
};

}  // namespace OrvoFramework
