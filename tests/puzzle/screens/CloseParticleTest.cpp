/*
 * Plays a short particle burst twice on one object and checks that it hides itself after the last
 * particle has gone, with reactivation starting the next round.
 */
#include "puzzle/screens/CloseParticle.h"

#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/ParticleSystem.h"
#include "engine/World.h"

namespace {

// A one-shot burst whose object is built inactive, the hiding component added before the system.
engine::GameObject* MakeBurst(engine::World& world) {
    engine::GameObject* object = world.CreateObject("Burst");
    object->SetActive(false);
    object->AddComponent<CloseParticle>();
    auto* system = object->AddComponent<engine::ParticleSystem>();
    system->main.looping = false;
    system->main.duration = 0.05f;
    system->main.startLifetime = 0.3f;
    system->emission.rateOverTime = 0;
    system->emission.bursts = {{0, 3}};
    object->SetActive(true);  // plays on awake
    return object;
}

TEST(CloseParticleTest, HidesTheObjectOnceTheParticlesHaveDiedAndAgainAfterReactivation) {
    engine::World world;
    engine::GameObject* burst = MakeBurst(world);
    for (int round = 0; round < 2; ++round) {
        // Particles born at 0 live 0.3 s: at 0.2 s they still exist, at 0.4 s they are gone, and
        // the extra 0.02 s frame gives the component a chance to notice.
        world.Step(0.2f);
        EXPECT_TRUE(burst->activeSelf()) << round;
        world.Step(0.2f);
        world.Step(0.02f);
        EXPECT_FALSE(burst->activeSelf()) << round;
        burst->SetActive(true);
    }
}

}  // namespace
