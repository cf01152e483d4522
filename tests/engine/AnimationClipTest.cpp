/*
 * Checks animation from single curves up to whole clips. A curve turns a time into a value, and a
 * clip ties curves to properties of objects found by their path below a root. Sampling a clip
 * writes the values into those objects, while a separate call first maps the time played to a time
 * within the clip. Clips can be built in code or read from JSON, where bad data gives an empty
 * result and a log line.
 */
#include "engine/AnimationClip.h"

#include "engine/Fadeable.h"
#include "engine/Log.h"
#include "engine/World.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

using namespace engine;

namespace {

// Gives the alpha curve something to write to; the clip reaches it through the Fadeable interface.
struct Faded : Component, Fadeable {
    float value = 1;
    float alpha() const override { return value; }
    void SetAlpha(float a) override { value = a; }
};

}  // namespace

TEST(AnimationCurve, InterpolatesBetweenKeysAndHoldsOutside) {
    struct Case {
        CurveInterpolation interpolation;
        float time, expected;
    };
    // Sorted, the keys are (0, 2), (1, 6) and (2, 4). Linear at 0.25 gives 2 + 4 × 0.25 = 3, and
    // at 1.5 it gives 6 - 2 × 0.5 = 5. Smoothstep equals the linear value halfway between keys, so
    // only its 0.25 row tells the two apart.
    const Case cases[] = {
        {CurveInterpolation::Linear, -1, 2},
        {CurveInterpolation::Linear, 0.25f, 3},
        {CurveInterpolation::Linear, 1.5f, 5},
        {CurveInterpolation::Linear, 9, 4},
        {CurveInterpolation::SmoothStep, 0.25f, 2.625f},  // 2 + 4 × smoothstep(0.25) = 2 + 4 × 0.15625
        {CurveInterpolation::SmoothStep, 0.5f, 4},
        {CurveInterpolation::SmoothStep, 1.5f, 5},
    };
    for (const Case& c : cases) {
        // Keys given out of order: the curve sorts them.
        AnimationCurve curve({{2, 4}, {0, 2}, {1, 6}}, c.interpolation);
        EXPECT_FLOAT_EQ(curve.Evaluate(c.time), c.expected) << "at " << c.time;
    }
    EXPECT_EQ(AnimationCurve().Evaluate(3), 0);
    // The duration is the time of the last key, 3, not the span of 2 between the keys.
    EXPECT_FLOAT_EQ(AnimationCurve({{1, 0}, {3, 2}}).duration(), 3);
}

TEST(AnimationClip, DrivesEveryPropertyOfTargetsByPath) {
    World world;
    GameObject* root = world.CreateObject("root");
    GameObject* panel = world.CreateObject("Panel", &root->transform());
    GameObject* title = world.CreateObject("Title", &panel->transform());
    Faded* fade = title->AddComponent<Faded>();

    AnimationClip clip("pop");
    // Runs from time 0 to 1, so the value at t is from + (to - from) × t.
    auto line = [](float from, float to) { return AnimationCurve::Line(0, from, 1, to); };
    clip.AddCurve("", "scale", line(0, 2));
    clip.AddCurve("Panel", "position.x", line(0, 10));
    clip.AddCurve("Panel", "position.y", line(0, -10));
    clip.AddCurve("Panel", "rotation", line(0, 90));
    clip.AddCurve("Panel/Title", "alpha", line(1, 0));
    clip.AddCurve("Panel/Title", "scale.x", line(1, 3));
    clip.AddCurve("Panel/Title", "active", line(1, 0));
    clip.AddCurve("Missing/Child", "position.x", line(0, 1));  // skipped when sampled
    // An unknown property is refused and adds nothing. The curve for the missing object does count
    // among the 8, because paths are looked up only when sampling.
    EXPECT_FALSE(clip.AddCurve("", "colour", line(0, 1)));
    EXPECT_EQ(clip.bindings().size(), 8u);

    clip.Sample(*root, 0.25f);
    // Quarters are exact in binary, so these vectors can be compared without a tolerance.
    EXPECT_EQ(root->transform().localScale(), (Vec3{0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(panel->transform().localPosition(), (Vec3{2.5f, -2.5f, 0}));
    EXPECT_FLOAT_EQ(panel->transform().localRotation(), 22.5f);
    EXPECT_FLOAT_EQ(fade->value, 0.75f);
    EXPECT_FLOAT_EQ(title->transform().localScale().x, 1.5f);
    // The curve is at 0.75 here and at 0.25 in the second sample, which switches the object off;
    // the threshold lies between the two.
    EXPECT_TRUE(title->activeSelf());

    clip.Sample(*root, 0.75f);
    EXPECT_FALSE(title->activeSelf());
}

TEST(AnimationClip, PassTimeWrapsLoopsAndHoldsTheEnd) {
    AnimationClip clip("c");
    clip.AddCurve("", AnimatedProperty::Rotation, AnimationCurve::Line(0, 0, 0.5f, 1));
    EXPECT_FLOAT_EQ(clip.length(), 0.5f);
    // Two full passes of 0.5 are taken off: 1.2 - 1.0 = 0.2.
    EXPECT_FLOAT_EQ(clip.PassTime(1.2f, true), 0.2f);
    EXPECT_FLOAT_EQ(clip.PassTime(1.2f, false), 0.5f);
    // A set length may go beyond the last key, so 1.2 now falls inside the clip and is no longer
    // cut.
    clip.SetLength(2);
    EXPECT_FLOAT_EQ(clip.PassTime(1.2f, false), 1.2f);
}

TEST(AnimationClip, FromJsonReadsCurvesAndRejectsBadData) {
    std::vector<std::string> lines;
    log::SetSink([&](LogLevel, const std::string& line) { lines.push_back(line); });
    // The two keys use both accepted forms, a pair and an object. The given length of 2 outlasts
    // the last key at 1 and must win.
    auto clip = AnimationClip::FromJson(nlohmann::json::parse(R"({
        "name": "Open", "loop": true, "length": 2,
        "curves": [{"path": "Panel", "property": "scale", "interpolation": "smooth",
                    "keys": [[0, 0.5], {"time": 1, "value": 1}]}]})"));
    auto missingKeys = AnimationClip::FromJson(nlohmann::ordered_json::parse(R"({
        "curves": [{"property": "scale"}]})"));
    auto notObject = AnimationClip::FromJson(nlohmann::json::array());
    // Must come before the assertions: the sink refers to the local list, and an ASSERT that
    // returns early would leave it pointing at a destroyed object.
    log::SetSink({});

    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->name, "Open");
    EXPECT_TRUE(clip->loop);
    EXPECT_FLOAT_EQ(clip->length(), 2);
    ASSERT_EQ(clip->bindings().size(), 1u);
    EXPECT_EQ(clip->bindings()[0].path, "Panel");
    EXPECT_EQ(clip->bindings()[0].property, AnimatedProperty::Scale);
    // Halfway, 0.5 + 0.5 × 0.5 = 0.75 holds for linear as well, so the interpolation is checked
    // separately.
    EXPECT_FLOAT_EQ(clip->bindings()[0].curve.Evaluate(0.5f), 0.75f);
    EXPECT_EQ(clip->bindings()[0].curve.interpolation(), CurveInterpolation::SmoothStep);
    EXPECT_FALSE(missingKeys);
    EXPECT_FALSE(notObject);
    EXPECT_EQ(lines.size(), 2u);
}
