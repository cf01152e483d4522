/*
 * Checks the quadratic and cubic curve formulas at fixed parameters, then moves an object along a
 * curve and samples its height at each step.
 */
#include "framework/BezierUtils.h"

#include <gtest/gtest.h>

#include "engine/Tween.h"
#include "engine/World.h"

using namespace OrvoFramework;
using engine::Vec3;

namespace {
void ExpectNear(Vec3 a, Vec3 b, float tolerance = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}
}  // namespace

TEST(BezierUtils, CurvePoints) {
    struct Case {
        float t;
        Vec3 quadratic, cubic;
    };
    // start (0,0,0), controls (1,2,0) / (1,2,0) and (3,2,1), end (4,0,2)
    const Case cases[] = {
        {0, {0, 0, 0}, {0, 0, 0}},
        {0.5f, {1.5f, 1, 0.5f}, {2, 1.5f, 0.625f}},
        {1, {4, 0, 2}, {4, 0, 2}},
        {0.25f, {0.625f, 0.75f, 0.125f}, {0.90625f, 1.125f, 0.171875f}},
    };
    // At t = 0.5 the quadratic weights are 1/4, 1/2, 1/4, so x = 0.5 × 1 + 0.25 × 4 = 1.5; the
    // cubic weights 1/8, 3/8, 3/8, 1/8 give x = 0.375 + 1.125 + 0.5 = 2.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        ExpectNear(BezierUtils::Bezier2({0, 0, 0}, {1, 2, 0}, {4, 0, 2}, c.t), c.quadratic);
        ExpectNear(BezierUtils::Bezier3({0, 0, 0}, {1, 2, 0}, {3, 2, 1}, {4, 0, 2}, c.t), c.cubic);
    }
}

TEST(BezierUtils, DoBezierFollowsTheCurveToItsEndAndReplacesOtherTweens) {
    engine::World world;
    engine::GameObject* object = world.CreateObject("Flyer");
    object->transform().SetPosition({0, 0, 0});
    // Lasts five seconds, so when it is inactive right after DoBezier it was replaced, not
    // finished.
    engine::Tween other = world.tweens().LocalMove(object->transform(), {9, 9, 0}, 5);

    engine::Tween move = BezierUtils::DoBezier(object->transform(), {2, 4, 0}, {4, 0, 1}, 1, 4);
    EXPECT_FALSE(other.IsActive());
    ASSERT_TRUE(move.IsActive());
    ASSERT_NE(object->GetComponent<BezierMove>(), nullptr);
    EXPECT_FLOAT_EQ(object->GetComponent<BezierMove>()->_pointCount, 4);

    float highest = 0;
    for (int i = 0; i < 20; ++i) {
        world.Step(0.05f);
        highest = std::max(highest, object->transform().position().y);
    }
    // Twenty steps of 0.05 only nominally add up to the one-second duration; one more absorbs any
    // rounding.
    world.Step(0.05f);
    ExpectNear(object->transform().position(), {4, 0, 1});
    EXPECT_FALSE(move.IsActive());
    // The curve's top is at y = 2; the path through the sampled points reaches close to it.
    EXPECT_GT(highest, 1.8f);
    // The control point lies at y = 4, so this also shows that the path is not drawn up to it.
    EXPECT_LT(highest, 2.3f);
}
