/*
 * Drives an Animator through small state machines of scale clips and checks state, normalized time
 * and the object's scale after each step. The popup cases build one controller in code and one
 * from JSON and run the same checks on both, so the two descriptions must stay equivalent. Time
 * moves either through World::Step, which updates the whole world, or through Animator::Advance,
 * which feeds the component directly. Controllers are filled first and then handed to
 * SetController, which starts the entry state. The last case sends wrong names and counts the log
 * lines they cause.
 */
#include "engine/Animator.h"

#include "engine/Log.h"
#include "engine/World.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

using namespace engine;

namespace {

// A quarter of the 0.2 s popup clips, so one step moves the normalized time by 0.25 and four steps
// reach 1.
constexpr float kFrame = 0.05f;

std::shared_ptr<const AnimationClip> ScaleClip(std::string name, float from, float to, float seconds,
                                               bool loop = false) {
    auto clip = std::make_shared<AnimationClip>(std::move(name), loop);
    // The curve has two keys, (0, from) and (seconds, to), so the clip's length comes from the
    // last key. With 0.5, 1 and 0.2 the scale after one 0.05 s frame is 0.625.
    clip->AddCurve("", AnimatedProperty::Scale, AnimationCurve::Line(0, from, seconds, to));
    return clip;
}

// The popup contract: "IsOpen" (default true), "Open" grows the popup, "Close" shrinks it.
std::shared_ptr<AnimatorController> PopupController() {
    auto c = std::make_shared<AnimatorController>();
    c->AddBool("IsOpen", true);
    // No entry state is named here. The tests expect "Open" to be current right after
    // SetController, so it has to stay the first state added.
    c->AddState("Open", ScaleClip("open", 0.5f, 1, 0.2f));
    c->AddState("Close", ScaleClip("close", 1, 0, 0.2f));
    c->AddTransition({"Open", "Close", {{"IsOpen", AnimatorConditionMode::IfNot}}});
    c->AddTransition({"Close", "Open", {{"IsOpen", AnimatorConditionMode::If}}});
    return c;
}

// Must describe the same machine as PopupController. It also covers two shorthands: the "Close"
// clip is written inline instead of by name, and the last condition has no mode, which has to act
// like "If" for the reopening test to pass.
constexpr const char* kPopupJson = R"({
    "parameters": [{"name": "IsOpen", "type": "bool", "default": true}],
    "clips": [{"name": "open", "curves": [{"property": "scale", "keys": [[0, 0.5], [0.2, 1]]}]}],
    "layers": [{"name": "Base", "entry": "Open",
                "states": [{"name": "Open", "clip": "open"},
                           {"name": "Close", "clip": {"curves": [{"property": "scale", "keys": [[0, 1], [0.2, 0]]}]}}],
                "transitions": [{"from": "Open", "to": "Close", "conditions": [{"parameter": "IsOpen", "mode": "ifNot"}]},
                                {"from": "Close", "to": "Open", "conditions": [{"parameter": "IsOpen"}]}]}]})";

float Scale(GameObject* go) {
    return go->transform().localScale().x;
}

class AnimatorPopup : public testing::TestWithParam<bool> {
protected:
    std::shared_ptr<const AnimatorController> Controller() {
        // The parameter picks the source: false builds in code, true parses the JSON. The suite's
        // name generator uses the same mapping.
        if (!GetParam()) return PopupController();
        return AnimatorController::FromJson(nlohmann::json::parse(kPopupJson));
    }
};

}  // namespace

// The same popup built in code and from data behaves the same.
TEST_P(AnimatorPopup, OpensClosesAndRestartsOnReactivation) {
    World world;
    GameObject* popup = world.CreateObject("popup");
    auto* animator = popup->AddComponent<Animator>();
    auto controller = Controller();
    ASSERT_TRUE(controller);
    animator->SetController(controller);
    EXPECT_TRUE(animator->IsInState(0, "Open"));
    EXPECT_FLOAT_EQ(Scale(popup), 0.5f);  // the entry pose is applied at once

    // Four frames add up to the clip's 0.2 s. Summing floats may miss 1 by a little, hence the
    // tolerance in the checks.
    for (int i = 0; i < 4; ++i) world.Step(kFrame);
    EXPECT_NEAR(animator->GetNormalizedTime(0), 1, 1e-5);
    EXPECT_NEAR(Scale(popup), 1, 1e-5);
    world.Step(kFrame);
    EXPECT_GT(animator->GetNormalizedTime(0), 1);  // a finished clip keeps counting, holding its pose
    EXPECT_FLOAT_EQ(Scale(popup), 1);
    EXPECT_FALSE(animator->IsPlaying());

    // Setting the parameter changes nothing yet; the next step takes the transition and also
    // advances the new state by that frame, so "Close" is already at 0.05 / 0.2 = 0.25.
    animator->SetBool("IsOpen", false);
    world.Step(kFrame);
    EXPECT_EQ(animator->GetCurrentStateName(0), "Close");
    EXPECT_NEAR(animator->GetNormalizedTime(0), 0.25f, 1e-5);
    for (int i = 0; i < 3; ++i) world.Step(kFrame);
    EXPECT_NEAR(animator->GetNormalizedTime(0), 1, 1e-5);
    EXPECT_NEAR(Scale(popup), 0, 1e-5);

    // Hidden and shown again: parameters back to their defaults, playing from the entry state.
    popup->SetActive(false);
    // No step follows, so the checks below see the reset that activation itself performs,
    // including the entry pose.
    popup->SetActive(true);
    EXPECT_TRUE(animator->GetBool("IsOpen"));
    EXPECT_TRUE(animator->IsInState(0, "Open"));
    EXPECT_EQ(animator->GetNormalizedTime(0), 0);
    EXPECT_FLOAT_EQ(Scale(popup), 0.5f);
}

TEST_P(AnimatorPopup, ReopeningDuringCloseReturnsToOpen) {
    World world;
    auto* animator = world.CreateObject("popup")->AddComponent<Animator>();
    animator->SetController(Controller());
    world.Step(kFrame);
    animator->SetBool("IsOpen", false);
    world.Step(kFrame);
    ASSERT_TRUE(animator->IsInState(0, "Close"));
    animator->SetBool("IsOpen", true);
    world.Step(kFrame);
    EXPECT_TRUE(animator->IsInState(0, "Open"));
    // One frame of a fresh start. "Open" had reached 0.25 before it was left, so resuming it there
    // would give 0.5 instead.
    EXPECT_NEAR(animator->GetNormalizedTime(0), 0.25f, 1e-5);
}

INSTANTIATE_TEST_SUITE_P(CodeAndJson, AnimatorPopup, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "Json" : "Code";
                         });

TEST(Animator, ExitTimeTriggersAndLoopsAdvanceStates) {
    World world;
    GameObject* go = world.CreateObject("go");
    auto* animator = go->AddComponent<Animator>();
    auto c = std::make_shared<AnimatorController>();
    c->AddTrigger("Again");
    c->AddState("Intro", ScaleClip("intro", 0, 1, 0.1f));
    c->AddState("Idle", ScaleClip("idle", 1, 2, 0.1f, true));
    AnimatorTransition afterIntro;
    afterIntro.from = "Intro";
    afterIntro.to = "Idle";
    // With no condition attached, reaching the exit time is all this transition waits for.
    afterIntro.hasExitTime = true;
    c->AddTransition(afterIntro);
    c->AddTransition({"", "Intro", {{"Again", AnimatorConditionMode::If}}});  // from any state
    animator->SetController(c);

    animator->Advance(0.1f);
    EXPECT_TRUE(animator->IsInState(0, "Intro"));  // at its exit time now; leaves on the next frame
    // The whole step goes to the state being entered: 0.25 s of a 0.1 s clip is 2.5 passes. The
    // scale uses the fraction, 1 + 0.5 × (2 - 1) = 1.5, while the normalized time keeps the full
    // count.
    animator->Advance(0.25f);
    EXPECT_TRUE(animator->IsInState(0, "Idle"));
    EXPECT_NEAR(animator->GetNormalizedTime(0), 2.5f, 1e-4);
    EXPECT_NEAR(Scale(go), 1.5f, 1e-4);  // half-way through its third pass
    EXPECT_TRUE(animator->IsPlaying());

    animator->SetTrigger("Again");
    animator->Advance(0.05f);
    EXPECT_TRUE(animator->IsInState(0, "Intro"));
    EXPECT_FALSE(animator->GetBool("Again"));  // consumed by the transition
    // "Intro" is now at 0.06 s of 0.1 s, short of its exit time, so it must hold.
    animator->Advance(0.01f);
    EXPECT_TRUE(animator->IsInState(0, "Intro"));
}

TEST(Animator, UnknownNamesAreHarmless) {
    // The sink below captures this vector by reference, so it has to be removed before the vector
    // goes out of scope.
    std::vector<std::string> lines;
    log::SetSink([&](LogLevel, const std::string& line) { lines.push_back(line); });
    {
        World world;
        auto* animator = world.CreateObject("go")->AddComponent<Animator>();
        EXPECT_FALSE(animator->HasController());
        EXPECT_EQ(animator->GetCurrentStateName(0), "");
        EXPECT_FALSE(animator->HasState(0, "Open"));
        animator->SetController(PopupController());
        // These three calls name a parameter, a state and a layer that do not exist. Each must
        // leave the animator in "Open".
        animator->SetBool("Missing", true);
        animator->Play("Missing");
        animator->Play("Close", 3);
        EXPECT_TRUE(animator->IsInState(0, "Open"));
        EXPECT_FALSE(animator->HasState(1, "Open"));
        EXPECT_EQ(animator->GetNormalizedTime(5), 0);
        animator->Play("Close", 0, 0.5f);
        EXPECT_TRUE(animator->IsInState(0, "Close"));
        EXPECT_FLOAT_EQ(animator->GetNormalizedTime(0), 0.5f);
    }
    // The transition leads to a state the layer does not list, and the whole controller is
    // rejected with a null result.
    auto bad = AnimatorController::FromJson(nlohmann::json::parse(R"({
        "parameters": [{"name": "IsOpen"}],
        "layers": [{"states": [{"name": "Open"}],
                    "transitions": [{"from": "Open", "to": "Nowhere", "conditions": [{"parameter": "IsOpen"}]}]}]})"));
    log::SetSink({});
    EXPECT_FALSE(bad);
    // Four fits one line for each of the three wrong calls and one for the rejected controller;
    // the queries on layers 1 and 5 must stay quiet.
    EXPECT_EQ(lines.size(), 4u);
}
