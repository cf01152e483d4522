/*
 * Checks that an object destroys itself after its particle burst has died out.
 */
#include "puzzle/screens/DestroyParticle.h"

#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/Object.h"
#include "engine/ParticleSystem.h"
#include "engine/World.h"

namespace {

TEST(DestroyParticleTest, DestroysTheObjectOnceTheParticlesHaveDied) {
    engine::World world;
    engine::GameObject* object = world.CreateObject("Burst");
    object->SetActive(false);
    auto* system = object->AddComponent<engine::ParticleSystem>();
    system->main.looping = false;
    system->main.duration = 0.05f;
    system->main.startLifetime = 0.3f;
    system->emission.rateOverTime = 0;
    system->emission.bursts = {{0, 3}};
    object->AddComponent<DestroyParticle>();
    object->SetActive(true);
    engine::Ref<engine::GameObject> burst(object);

    world.Step(0.2f);
    // The particles live 0.3 s, so 0.2 s is too early; by 0.4 s they are gone, and one more 0.02 s
    // frame leaves time for the destruction.
    EXPECT_TRUE(burst);
    world.Step(0.2f);
    world.Step(0.02f);
    EXPECT_FALSE(burst);
}

}  // namespace
