/*
 * Turns linear progress into eased progress by picking a formula for the requested curve. Evaluate
 * clamps its input first, then uses small lambdas for the in curves; many out and in-out curves
 * are derived from those by mirroring. The code holds no state, so a result depends on the two
 * arguments alone.
 */
#include "engine/Easing.h"

#include <cmath>

#include "engine/Math.h"

namespace engine::easing {

namespace {

constexpr float kBack = 1.70158f;             // overshoot of the Back curves (about 10 %)
constexpr float kBackInOut = kBack * 1.525f;  // the in-out variant keeps the same overshoot per half

float OutBounce(float t) {
    constexpr float n = 7.5625f, d = 2.75f;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

// In-out curves run the in curve over the first half and its mirror over the second.
template <class F>
float InOut(float t, F in) {
    // With the square curve, t = 0.25 gives in(0.5) / 2 = 0.125 and t = 0.75 gives 1 - in(0.5) / 2
    // = 0.875. The halves meet at 0.5 because in(1) is 1.
    return t < 0.5f ? in(2 * t) / 2 : 1 - in(2 - 2 * t) / 2;
}

}  // namespace

float Evaluate(Ease ease, float t) {
    t = Clamp01(t);
    auto power = [](float p) { return [p](float x) { return std::pow(x, p); }; };
    auto inSine = [](float x) { return 1 - std::cos(x * kPi / 2); };
    // The power alone would give 2^-10, about 0.001, at x = 0, so zero is answered exactly to keep
    // the curve's start at 0.
    auto inExpo = [](float x) { return x <= 0 ? 0.f : std::pow(2.f, 10 * x - 10); };
    auto inCirc = [](float x) { return 1 - std::sqrt(std::max(0.f, 1 - x * x)); };
    auto inBounce = [](float x) { return 1 - OutBounce(1 - x); };
    constexpr float elastic = 2 * kPi / 3;

    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InSine:
            return inSine(t);
        case Ease::OutSine:
            return std::sin(t * kPi / 2);
        case Ease::InOutSine:
            return (1 - std::cos(kPi * t)) / 2;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return 1 - (1 - t) * (1 - t);
        case Ease::InOutQuad:
            return InOut(t, power(2));
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic:
            return 1 - std::pow(1 - t, 3.f);
        case Ease::InOutCubic:
            return InOut(t, power(3));
        case Ease::InQuart:
            return std::pow(t, 4.f);
        case Ease::OutQuart:
            return 1 - std::pow(1 - t, 4.f);
        case Ease::InOutQuart:
            return InOut(t, power(4));
        case Ease::InQuint:
            return std::pow(t, 5.f);
        case Ease::OutQuint:
            return 1 - std::pow(1 - t, 5.f);
        case Ease::InOutQuint:
            return InOut(t, power(5));
        case Ease::InExpo:
            return inExpo(t);
        case Ease::OutExpo:
            return 1 - inExpo(1 - t);
        case Ease::InOutExpo:
            return InOut(t, inExpo);
        case Ease::InCirc:
            return inCirc(t);
        case Ease::OutCirc:
            return 1 - inCirc(1 - t);
        case Ease::InOutCirc:
            return InOut(t, inCirc);
        case Ease::InBack:
            // Dips below zero before rising: t = 0.5 gives about 0.338 - 0.425 = -0.088.
            return (kBack + 1) * t * t * t - kBack * t * t;
        case Ease::OutBack: {
            float u = t - 1;
            return 1 + (kBack + 1) * u * u * u + kBack * u * u;
        }
        case Ease::InOutBack:
            return InOut(t, [](float x) { return (kBackInOut + 1) * x * x * x - kBackInOut * x * x; });
        case Ease::InElastic:
            // The ends are returned as they are, because the damped sine leaves a small remainder
            // at t = 0.
            if (t <= 0 || t >= 1) return t;
            return -std::pow(2.f, 10 * t - 10) * std::sin((10 * t - 10.75f) * elastic);
        case Ease::OutElastic:
            if (t <= 0 || t >= 1) return t;
            return std::pow(2.f, -10 * t) * std::sin((10 * t - 0.75f) * elastic) + 1;
        case Ease::InOutElastic:
            return InOut(t, [](float x) {
                if (x <= 0 || x >= 1) return x;
                return -std::pow(2.f, 10 * x - 10) * std::sin((10 * x - 11.125f) * (2 * kPi / 4.5f));
            });
        case Ease::InBounce:
            return inBounce(t);
        case Ease::OutBounce:
            return OutBounce(t);
        case Ease::InOutBounce:
            return InOut(t, inBounce);
    }
    // Reached only for a value outside the enumerators, which then behaves as linear.
    return t;
}

}  // namespace engine::easing
