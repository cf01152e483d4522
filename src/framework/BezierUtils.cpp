/*
 * Moves an object along a Bézier curve at even speed. The curve is first sampled into a few
 * waypoints, a Catmull-Rom path is laid through them, and that path is measured into a table of
 * running lengths. The tween then only drives a number from 0 to 1, read as a share of the whole
 * length, and each new value is looked up in the table and written as the target's position. The
 * sampling and measuring happen once, when the move starts.
 */
#include "framework/BezierUtils.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/World.h"

namespace OrvoFramework {

using engine::Vec3;

namespace {
float Length(Vec3 v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// A Catmull-Rom path through waypoints, travelled at even speed through a length table.
class CatmullRomPath {
public:
    // Needs at least one waypoint, since the first is read unchecked; Move passes two or more.
    explicit CatmullRomPath(std::vector<Vec3> waypoints) : _points(std::move(waypoints)) {
        // Mirrored end controls so the path starts and ends heading along its first and last segments.
        size_t n = _points.size();
        // The tangent at a waypoint is half the difference of its neighbours: for points 1 and 3
        // the mirrored control is -1, and (3 + 1) / 2 = 2 is the first segment itself.
        _startControl = n > 1 ? _points[0] * 2 - _points[1] : _points[0];
        _endControl = n > 1 ? _points[n - 1] * 2 - _points[n - 2] : _points[0];
        _lengths.push_back(0);
        Vec3 last = _points[0];
        for (size_t segment = 0; segment + 1 < n; ++segment)
            for (int step = 1; step <= BezierUtils::kPathResolution; ++step) {
                Vec3 p = Point(segment, float(step) / BezierUtils::kPathResolution);
                _lengths.push_back(_lengths.back() + Length(p - last));
                last = p;
            }
    }

    /// The point at `progress` (0..1) of the path's length.
    Vec3 At(float progress) const {
        if (_points.size() < 2) return _points[0];
        float distance = std::clamp(progress, 0.f, 1.f) * _lengths.back();
        auto it = std::lower_bound(_lengths.begin(), _lengths.end(), distance);
        // Stays at least 1, even for distance 0, because the entry before it is read below.
        size_t index = std::clamp<size_t>(it - _lengths.begin(), 1, _lengths.size() - 1);
        float span = _lengths[index] - _lengths[index - 1];
        // Coinciding points give a zero span, which must not be divided by.
        float within = span > 0 ? (distance - _lengths[index - 1]) / span : 1;
        // Index 14, halfway within, gives (13 + 0.5) / 10 = 1.35: segment 1 at t = 0.35.
        float u = (float(index - 1) + within) / BezierUtils::kPathResolution;  // in segments
        // At the path's end u equals the segment count; the cap picks the last segment at t = 1.
        size_t segment = std::min(size_t(u), _points.size() - 2);
        return Point(segment, u - float(segment));
    }

private:
    Vec3 Control(long i) const {
        if (i < 0) return _startControl;
        if (i >= long(_points.size())) return _endControl;
        return _points[size_t(i)];
    }
    Vec3 Point(size_t segment, float t) const {
        long s = long(segment);
        Vec3 p0 = Control(s - 1), p1 = Control(s), p2 = Control(s + 1), p3 = Control(s + 2);
        float t2 = t * t, t3 = t2 * t;
        return (p1 * 2 + (p2 - p0) * t + (p0 * 2 - p1 * 5 + p2 * 4 - p3) * t2 +
                (p1 * 3 - p0 - p2 * 3 + p3) * t3) *
               0.5f;
    }

    std::vector<Vec3> _points;
    Vec3 _startControl, _endControl;
    std::vector<float> _lengths;  // path length at each subdivision
};

engine::Tween Move(engine::Transform& target, float pointCount, float dt,
                   const std::function<Vec3(float)>& curve) {
    engine::GameObject& object = target.gameObject();
    object.GetOrAddComponent<BezierMove>()->_pointCount = pointCount;
    // The count is cut to a whole number, at least 1: 2.9 samples two points, and 0 samples only
    // the end, which gives a straight move.
    int n = std::max(1, int(pointCount));
    std::vector<Vec3> points{target.position()};
    for (int i = 1; i <= n; ++i) points.push_back(curve(float(i) / float(n)));

    engine::TweenManager& tweens = object.world().tweens();
    tweens.KillTweensOf(&object);
    auto path = std::make_shared<CatmullRomPath>(std::move(points));
    // The getter and the setter share this value, and it must outlive this call.
    auto progress = std::make_shared<float>(0);
    engine::Transform* moved = &target;
    return tweens.To(
        &object, [progress] { return *progress; },
        [progress, path, moved](float value) {
            *progress = value;
            moved->SetPosition(path->At(value));
        },
        1.f, dt);
}
}  // namespace

Vec3 BezierUtils::Bezier2(Vec3 start, Vec3 control, Vec3 end, float t) {
    float u = 1 - t;
    return start * (u * u) + control * (2 * t * u) + end * (t * t);
}

// The weights sum to 1; at t = 0.5 they are 1/8, 3/8, 3/8 and 1/8.
Vec3 BezierUtils::Bezier3(Vec3 start, Vec3 control1, Vec3 control2, Vec3 end, float t) {
    float u = 1 - t;
    return start * (u * u * u) + control1 * (3 * t * u * u) + control2 * (3 * t * t * u) + end * (t * t * t);
}

engine::Tween BezierUtils::DoBezier(engine::Transform& target, Vec3 control, Vec3 end, float dt,
                                    float pointCount) {
    Vec3 start = target.position();
    return Move(target, pointCount, dt, [=](float t) { return Bezier2(start, control, end, t); });
}

engine::Tween BezierUtils::DoBezier(engine::Transform& target, Vec3 control1, Vec3 control2, Vec3 end,
                                    float dt, float pointCount) {
    Vec3 start = target.position();
    return Move(target, pointCount, dt, [=](float t) { return Bezier3(start, control1, control2, end, t); });
}

}  // namespace OrvoFramework
