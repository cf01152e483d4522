/*
 * Plays pooled crush effects in a small world and checks their rotation, their particles and their
 * way back to the pool. The fixture registers a "Burst" template, Take draws an effect from the
 * pool, Play starts it along an axis, and Run advances the world until Parked can tell whether it
 * has returned. The resource table must be installed before the first Take and is removed again in
 * TearDown. Timing rests on the two particle lifetimes, 0.2 seconds on the root and 0.6 on its
 * child.
 */
#include "puzzle/screens/CrushEffect.h"

#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/ParticleSystem.h"
#include "engine/ResourceTable.h"
#include "engine/World.h"
#include "framework/PoolManager.h"
#include "framework/PoolMgrExternal.h"
#include "framework/PoolObject.h"
#include "framework/ResManager.h"

namespace {

using Puzzle::HexAxis;

// A pooled effect like the production ones: a short burst on the root and a longer one below it.
class CrushEffectTest : public testing::Test {
protected:
    void SetUp() override {
        OrvoFramework::ResManager::Instance().SetTable(&table);
        table.RegisterTemplate("Burst", [](engine::Transform* parent) {
            engine::GameObject* root = engine::GameObject::Create("Burst", parent);
            root->SetActive(false);  // configured before it wakes
            root->AddComponent<OrvoFramework::PoolObject>();
            // The root's particles die well before the child's, which leaves a span in which only
            // the child keeps the effect out of the pool.
            Configure(*root->AddComponent<engine::ParticleSystem>(), 0.2f);
            engine::GameObject* child = engine::GameObject::Create("Sparks", &root->transform());
            Configure(*child->AddComponent<engine::ParticleSystem>(), 0.6f);
            root->AddComponent<CrushEffect>();
            root->SetActive(true);
            return root;
        });
    }
    // ResManager holds a pointer to a member of this fixture, so it is cleared before the table is
    // destroyed.
    void TearDown() override { OrvoFramework::ResManager::Instance().SetTable(nullptr); }

    // One burst of four at time 0 and no steady rate, so the last particle dies about
    // startLifetime after Play. With playOnAwake off, waking the object starts nothing by itself.
    static void Configure(engine::ParticleSystem& system, float lifetime) {
        system.main.looping = false;
        system.main.playOnAwake = false;
        system.main.duration = 0.05f;
        system.main.startLifetime = lifetime;
        system.emission.rateOverTime = 0;
        system.emission.bursts = {{0, 4}};
    }
    CrushEffect* Take() { return OrvoFramework::PoolManager::Instance().CreateObject<CrushEffect>("Burst"); }
    bool Parked(CrushEffect* effect) {
        return OrvoFramework::PoolMgrExternal::IsInPool(effect->GetComponent<OrvoFramework::PoolObject>());
    }
    // Advances in whole steps of 0.05, and float rounding may add one more, so the checks keep
    // well away from the exact lifetimes.
    void Run(float seconds) {
        for (float t = 0; t < seconds; t += 0.05f) world.Step(0.05f);
    }

    engine::World world;
    engine::ResourceTable table;
};

TEST_F(CrushEffectTest, PlayTurnsTheEffectOntoTheLine) {
    const struct {
        HexAxis axis;
        float degrees;
    } cases[] = {{HexAxis::X, 0}, {HexAxis::Y, -120}, {HexAxis::Z, 120}};
    for (const auto& c : cases) {
        CrushEffect* effect = Take();
        ASSERT_NE(effect, nullptr);
        effect->transform().SetLocalRotation(45);  // left from an earlier use
        effect->Play(c.axis);
        EXPECT_FLOAT_EQ(effect->transform().localRotation(), c.degrees) << int(c.axis);
        EXPECT_TRUE(effect->isPlaying());
        EXPECT_TRUE(effect->GetComponent<engine::ParticleSystem>()->isEmitting());
        OrvoFramework::PoolMgrExternal::Recycle(effect);
    }
}

TEST_F(CrushEffectTest, AnInvalidAxisPlaysNothingAndGoesBackToThePool) {
    CrushEffect* effect = Take();
    ASSERT_NE(effect, nullptr);
    effect->transform().SetLocalRotation(30);
    effect->Play(static_cast<HexAxis>(3));
    EXPECT_FALSE(CrushEffect::AxisAngle(static_cast<HexAxis>(3)).has_value());
    // The rotation set above is untouched: an axis without an angle must not turn the effect
    // before it is given back.
    EXPECT_FLOAT_EQ(effect->transform().localRotation(), 30);
    EXPECT_FALSE(effect->isPlaying());
    EXPECT_FALSE(effect->GetComponent<engine::ParticleSystem>()->IsAlive(true));
    EXPECT_TRUE(Parked(effect));
}

TEST_F(CrushEffectTest, ReturnsToThePoolOnlyWhenTheLongestLivedParticlesHaveDied) {
    CrushEffect* effect = Take();
    ASSERT_NE(effect, nullptr);
    world.Step(0.05f);
    effect->Play(HexAxis::Z);
    Run(0.4f);  // the root's burst is gone, the child's still lives
    EXPECT_FALSE(effect->GetComponent<engine::ParticleSystem>()->IsAlive(false));
    EXPECT_FALSE(Parked(effect));
    // About 0.9 seconds since Play, past the child's 0.6.
    Run(0.5f);
    EXPECT_TRUE(Parked(effect));
    EXPECT_FALSE(effect->isPlaying());

    // Handed out again later, it plays afresh and parks again.
    Run(0.2f);
    CrushEffect* again = Take();
    // The same object comes back, so the second run really tests a reused effect with its earlier
    // state.
    ASSERT_EQ(again, effect);
    again->Play(HexAxis::X);
    Run(0.9f);
    EXPECT_TRUE(Parked(again));
}

}  // namespace
