/*
 * Checks that switching a puppet's object off and on restarts its current animation when
 * `playStart` is set and leaves the running track alone when it is not. A restart is recognised by
 * a new TrackEntry on track 0 with a time near zero.
 */
#include "framework/PuppetAutoPlay.h"

#include <gtest/gtest.h>

#include "engine/World.h"

using namespace OrvoFramework;

TEST(PuppetAutoPlay, EachActivationRestartsTheRememberedAnimationAfterOneFrame) {
    for (bool playStart : {true, false}) {
        SCOPED_TRACE(playStart);
        engine::World world;
        engine::GameObject* object = world.CreateObject("Puppet");
        auto* animation = object->AddComponent<engine::SkeletonAnimation>();
        engine::AnimationClip clip("idle", true);
        engine::AnimationCurve curve;
        curve.AddKey(0, 0);
        curve.AddKey(2, 1);
        clip.AddCurve("", engine::AnimatedProperty::PositionX, curve);
        animation->AddClip(std::move(clip));
        animation->SetAnimation(0, "idle", true);
        animation->Advance(0.5f);
        auto* puppet = object->AddComponent<PuppetAutoPlay>();
        puppet->playStart = playStart;
        // Holding the shared pointer keeps the old entry alive, so a new entry cannot reuse its
        // address and the comparison below stays reliable. The old entry already stands at 0.5 s,
        // far from the 0.1 s limit.
        std::shared_ptr<engine::TrackEntry> before = animation->GetCurrent(0);

        object->SetActive(false);
        object->SetActive(true);
        world.Step(0.016f);
        world.Step(0.016f);
        std::shared_ptr<engine::TrackEntry> after = animation->GetCurrent(0);
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(after->animationName, "idle");
        EXPECT_TRUE(after->loop);
        EXPECT_EQ(after != before, playStart);
        if (playStart) {
            EXPECT_LT(after->trackTime, 0.1f);
        }
    }
}
