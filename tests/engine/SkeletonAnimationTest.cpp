#include "engine/SkeletonAnimation.h"

#include "engine/Log.h"
#include "engine/Tween.h"
#include "engine/World.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace {

// Neither clip length is a multiple of this step, so passes end inside a frame and the time left
// over matters.
constexpr float kFrame = 0.1f;

// A rig with one part, "Arm", and two animations moving it: "swing" (0.45 s) and "wave" (0.25 s).
class SkeletonAnimationTest : public testing::Test {
protected:
    void SetUp() override {
        GameObject* rig = world.CreateObject("rig");
        // The curves below address this child by its name, so the two strings must match.
        arm = world.CreateObject("Arm", &rig->transform());
        skeleton = rig->AddComponent<SkeletonAnimation>();
        AnimationClip swing("swing");
        // Moves x at 20 units per second: 0 at the start, 9 at 0.45 s.
        swing.AddCurve("Arm", AnimatedProperty::PositionX, AnimationCurve::Line(0, 0, 0.45f, 9));
        skeleton->AddClip(std::move(swing));
        AnimationClip wave("wave");
        // Turns 360 degrees per second: 0 at the start, 90 at 0.25 s.
        wave.AddCurve("Arm", AnimatedProperty::Rotation, AnimationCurve::Line(0, 0, 0.25f, 90));
        skeleton->AddClip(std::move(wave));
        // Registered before a test adds listeners of its own, so a completion is recorded before
        // such a listener reacts to it.
        skeleton->onComplete.push_back(
            [this](TrackEntry& e) { events.push_back("complete " + e.animationName); });
        skeleton->onEnd.push_back([this](TrackEntry& e) { events.push_back("end " + e.animationName); });
    }
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) world.Step(kFrame);
    }
    float ArmX() const { return arm->transform().localPosition().x; }

    std::vector<std::string> events;  // outlives the world
    World world;
    GameObject* arm = nullptr;
    SkeletonAnimation* skeleton = nullptr;
};

using Events = std::vector<std::string>;

}  // namespace

TEST_F(SkeletonAnimationTest, LoopingAnimationCompletesEveryPass) {
    auto entry = skeleton->SetAnimation(0, "swing", true);
    ASSERT_TRUE(entry);
    EXPECT_EQ(skeleton->GetCurrent(0)->animationName, "swing");
    Run(16);  // 1.6 s: passes end at 0.45, 0.9 and 1.35
    EXPECT_EQ(events, (Events{"complete swing", "complete swing", "complete swing"}));
    // The fourth pass is 1.6 - 1.35 = 0.25 s old, which puts x at 9 * 0.25 / 0.45 = 5.
    EXPECT_NEAR(ArmX(), 9 * (1.6f - 1.35f) / 0.45f, 1e-3);

    skeleton->ClearTrack(0);
    EXPECT_EQ(skeleton->GetCurrent(0), nullptr);
    float x = ArmX();
    Run(10);
    EXPECT_EQ(events.back(), "end swing");
    EXPECT_EQ(events.size(), 4u);
    EXPECT_EQ(ArmX(), x);  // clearing leaves the pose as it is
}

// After 1 s the entry is still the track's current one, though nothing plays any more; x stays at
// the curve's last value.
TEST_F(SkeletonAnimationTest, PlayedOnceCompletesOnceAndHoldsItsLastPose) {
    skeleton->SetAnimation(0, "swing", false);
    Run(10);
    EXPECT_EQ(events, Events{"complete swing"});
    EXPECT_FLOAT_EQ(ArmX(), 9);
    EXPECT_TRUE(skeleton->GetCurrent(0)->IsComplete());
    EXPECT_FALSE(skeleton->IsPlaying());
}

TEST_F(SkeletonAnimationTest, SetAnimationRestartsAndEndsThePreviousEntry) {
    auto first = skeleton->SetAnimation(0, "swing", false);
    Run(2);
    auto second = skeleton->SetAnimation(0, "swing", false);  // a new touch restarts the effect
    EXPECT_NE(first, second);
    // Two frames had moved x to 4. The new entry applies its first pose at once, without waiting
    // for a step.
    EXPECT_EQ(ArmX(), 0);
    // A replaced entry reports its end but no completion, because it was cut off at 0.2 s.
    EXPECT_EQ(events, Events{"end swing"});
    Run(5);
    EXPECT_EQ(events, (Events{"end swing", "complete swing"}));
}

TEST_F(SkeletonAnimationTest, QueuedAnimationFollowsThePreviousPass) {
    skeleton->SetAnimation(0, "swing", false);
    auto queued = skeleton->AddAnimation(0, "wave", true, 0);
    ASSERT_TRUE(queued);
    // The delay passed as 0 becomes the length of the entry before it, so the queued one starts
    // where that pass ends.
    EXPECT_FLOAT_EQ(queued->delay, 0.45f);
    Run(4);
    EXPECT_EQ(skeleton->GetCurrent(0)->animationName, "swing");
    Run(1);  // 0.5 s: swing completed at 0.45 and hands over, wave has played 0.05 s
    EXPECT_EQ(events, (Events{"complete swing", "end swing"}));
    EXPECT_EQ(skeleton->GetCurrent(0), queued);
    EXPECT_NEAR(queued->trackTime, 0.05f, 1e-4);
    // The 0.05 s left over after the handover is a fifth of wave's 0.25 s, hence 90 / 5 = 18
    // degrees.
    EXPECT_NEAR(arm->transform().localRotation(), 18, 1e-2);
}

TEST_F(SkeletonAnimationTest, ListenerMayReplaceTheEntryThatCompleted) {
    skeleton->onComplete.push_back([this](TrackEntry& e) {
        if (e.animationName == "wave") skeleton->SetAnimation(0, "swing", false);
    });
    skeleton->SetAnimation(0, "wave", true);
    // A single advance of 0.6 s spans wave's ends at 0.25 and 0.5 s. The replacement made at the
    // first end stops the old entry from reporting the second.
    skeleton->Advance(0.6f);  // would cross two loop ends; the second is never reached
    EXPECT_EQ(events, (Events{"complete wave", "end wave"}));
    EXPECT_EQ(skeleton->GetCurrent(0)->animationName, "swing");
}

TEST_F(SkeletonAnimationTest, UnknownAnimationIsLoggedAndPlaysNothing) {
    std::vector<std::string> lines;
    log::SetSink([&](LogLevel, const std::string& line) { lines.push_back(line); });
    auto entry = skeleton->SetAnimation(0, "dance", true);
    auto queued = skeleton->AddAnimation(1, "dance", true, 0);
    // The sink refers to the local vector, so it is replaced before that vector goes out of scope.
    log::SetSink({});
    EXPECT_EQ(entry, nullptr);
    EXPECT_EQ(queued, nullptr);
    EXPECT_EQ(skeleton->GetCurrent(0), nullptr);
    EXPECT_EQ(lines.size(), 2u);
    Run(3);
    EXPECT_TRUE(events.empty());
}

// While hints rest, a looping hint plays to the end of its pass and holds, showing no motion; it goes
// on when hints wake. Other animations play through a rest as ever.
TEST_F(SkeletonAnimationTest, LoopingHintHoldsAtItsPassEndWhileHintsRest) {
    struct Case {
        bool hint;
        bool holds;
    };
    for (Case c : {Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(c.hint ? "hint" : "not a hint");
        world.tweens().SetHintsResting(false);
        skeleton->hint = c.hint;
        skeleton->SetAnimation(0, "swing", true);
        events.clear();
        Run(3);  // 0.3 s into the first pass
        // A hint moves as decoration, anything else keeps the loop busy.
        EXPECT_EQ(world.IsBusy(0), !c.hint);
        EXPECT_EQ(world.HasAmbientMotion(), c.hint);

        world.tweens().SetHintsResting(true);
        Run(10);  // 1.3 s without a rest: two more passes
        if (c.holds) {
            EXPECT_EQ(events, Events{"complete swing"});
            EXPECT_NEAR(ArmX(), 0, 1e-3);  // the pass's end, where the loop starts again
            EXPECT_FALSE(world.IsBusy(0));
            EXPECT_FALSE(world.HasAmbientMotion());
        } else {
            EXPECT_EQ(events, (Events{"complete swing", "complete swing"}));
            EXPECT_TRUE(world.IsBusy(0));
        }

        world.tweens().SetHintsResting(false);
        Run(1);
        EXPECT_GT(ArmX(), 0);
        EXPECT_TRUE(world.IsBusy(0) || world.HasAmbientMotion());
    }
}

// A hint's entry played once (a pop before its endless pulse) is watched motion: it keeps the loop busy;
// only the looping entry after it is decoration.
TEST_F(SkeletonAnimationTest, AHintPlayedOnceIsBusyAndItsLoopIsDecoration) {
    skeleton->hint = true;
    skeleton->SetAnimation(0, "wave", false);
    skeleton->AddAnimation(0, "swing", true, 0);
    Run(1);
    EXPECT_TRUE(world.IsBusy(0)) << "the pop plays, the loop waits in the queue";
    Run(3);  // the pop is over, the loop plays
    EXPECT_EQ(skeleton->GetCurrent(0)->animationName, "swing");
    Run(1);
    EXPECT_FALSE(world.IsBusy(0));
    EXPECT_TRUE(world.HasAmbientMotion());
}
