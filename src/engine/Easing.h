#pragma once
// Easing curves: maps a tween's linear progress 0..1 to the eased progress. Every curve starts at 0 and
// ends at 1; Back and Elastic overshoot on the way.

namespace engine {

/// The named easing curves (the usual Penner set).
enum class Ease {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
};

namespace easing {
/// The eased progress of `ease` at linear progress `t` (clamped to 0..1).
float Evaluate(Ease ease, float t);
}  // namespace easing

}  // namespace engine
