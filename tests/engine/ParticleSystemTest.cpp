/*
 * Runs particle systems through emission, death, stopping and drawing, and checks counts,
 * notifications, positions and pixels. Tests about stopping step a whole World, so that the effect
 * on game objects shows as well; the others call Advance on the system itself for exact control of
 * time. AddBurst builds the short one-shot effect that several tests share, and StepFor moves a
 * world on in fixed steps.
 */
#include "engine/ParticleSystem.h"

#include "engine/GraphicsDevice.h"
#include "engine/World.h"

#include <gtest/gtest.h>

#include <vector>

using namespace engine;

namespace {

constexpr float kFrame = 0.1f;

// A one-shot effect: a burst of `count` particles living one second, emission over after half a second.
ParticleSystem* AddBurst(GameObject* go, int count) {
    auto* ps = go->AddComponent<ParticleSystem>();
    ps->main.looping = false;
    ps->main.duration = 0.5f;
    ps->main.startLifetime = 1;
    // With no steady rate, the burst at time 0 is the only source of particles, so the expected
    // count is simply `count`.
    ps->emission.rateOverTime = 0;
    ps->emission.bursts = {{0, count}};
    return ps;
}

void StepFor(World& world, float seconds) {
    // The small margin absorbs float error in t: for 0.7 s, a sum landing just under 0.7 after
    // seven steps must not cause an eighth. Other lengths round up, so 0.25 s runs three steps.
    for (float t = 0; t < seconds - 1e-4f; t += kFrame) world.Step(kFrame);
}

}  // namespace

TEST(ParticleSystem, BurstLivesItsLifetimeThenNotifiesOnceAndDisables) {
    // Declared before the world, so the counter the callback refers to outlives the system holding
    // that callback.
    int stopped = 0;
    World world;
    GameObject* go = world.CreateObject("fx");
    ParticleSystem* ps = AddBurst(go, 12);  // plays on awake
    ps->stopAction = ParticleStopAction::Disable;
    ps->onStopped.push_back([&](ParticleSystem&) { ++stopped; });

    world.Step(kFrame);
    EXPECT_EQ(ps->particleCount(), 12);
    // The clock is now at 0.8 s: past the 0.5 s of emission but within the particles' 1 s of life,
    // so the system is not finished yet.
    StepFor(world, 0.7f);  // emission has ended at 0.5 s, the particles still live
    EXPECT_FALSE(ps->isEmitting());
    EXPECT_EQ(ps->particleCount(), 12);
    EXPECT_EQ(stopped, 0);
    EXPECT_TRUE(go->activeSelf());

    // This reaches 1.2 s, past the lifetime; the last death triggers both the notification and the
    // disabling.
    StepFor(world, 0.4f);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_EQ(stopped, 1);
    EXPECT_FALSE(go->activeSelf());
    EXPECT_FALSE(ps->IsAlive());

    // Stopping and clearing a system that has already finished must not notify a second time.
    ps->Stop();
    ps->Clear();
    EXPECT_EQ(stopped, 1);

    // A pooled effect shown again plays again and notifies again.
    go->SetActive(true);
    // 1.5 s covers a whole second run, because the burst lives for 1 s.
    StepFor(world, 1.5f);
    EXPECT_EQ(stopped, 2);
}

TEST(ParticleSystem, StopEndsLoopingSystemOnlyAfterItsParticlesDie) {
    std::vector<std::string> events;
    World world;
    auto* ps = world.CreateObject("fx")->AddComponent<ParticleSystem>();
    ps->main.startLifetime = 0.5f;
    ps->emission.rateOverTime = 20;
    ps->onStopped.push_back([&](ParticleSystem&) { events.push_back("stopped"); });

    StepFor(world, 3);  // looping: never stops by itself
    // main.looping is not set in this test, so it relies on the default being on.
    EXPECT_TRUE(events.empty());
    EXPECT_GT(ps->particleCount(), 0);

    ps->Stop(true, ParticleStopBehavior::StopEmitting);
    EXPECT_TRUE(events.empty());
    // StopEmitting lets living particles finish, and 0.6 s outlasts their 0.5 s lifetime, so the
    // notification arrives during these steps.
    StepFor(world, 0.6f);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_EQ(events, std::vector<std::string>{"stopped"});

    ps->Play();
    StepFor(world, 0.3f);
    // Clearing leaves nothing to wait for, so the second notification is there as soon as Stop
    // returns, without another step.
    ps->Stop(true, ParticleStopBehavior::StopEmittingAndClear);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_EQ(events, (std::vector<std::string>{"stopped", "stopped"}));
}

TEST(ParticleSystem, StopActionsCallListenersOrDestroy) {
    // The listener is never registered with the system; sitting on the same object is enough for
    // the Callback action to reach it.
    struct Listener : Component, ParticleStopListener {
        int calls = 0;
        void OnParticleSystemStopped(ParticleSystem&) override { ++calls; }
    };
    World world;
    GameObject* notified = world.CreateObject("notified");
    Listener* listener = notified->AddComponent<Listener>();
    ParticleSystem* a = AddBurst(notified, 3);
    a->stopAction = ParticleStopAction::Callback;
    GameObject* destroyed = world.CreateObject("destroyed");
    AddBurst(destroyed, 3)->stopAction = ParticleStopAction::Destroy;
    // A Ref turns false once its object is destroyed, whereas the raw pointer could not be tested
    // at that point.
    Ref<GameObject> destroyedRef(destroyed);

    StepFor(world, 1.3f);
    EXPECT_EQ(listener->calls, 1);
    EXPECT_TRUE(notified->activeSelf());
    EXPECT_FALSE(destroyedRef);
}

TEST(ParticleSystem, EmitsAtItsRateAndHonoursTheStartDelay) {
    constexpr float kStep = 1.f / 16;  // exact in binary, so the count below is exact too
    World world;
    auto* ps = world.CreateObject("fx")->AddComponent<ParticleSystem>();
    // Long enough that none dies during the test, so the count equals the number emitted.
    ps->main.startLifetime = 10;
    ps->main.startDelay = 0.5f;
    ps->emission.rateOverTime = 8;
    // Eight steps of 1/16 s make exactly the 0.5 s delay, so nothing has been emitted yet.
    for (int i = 0; i < 8; ++i) ps->Advance(kStep);
    EXPECT_EQ(ps->particleCount(), 0);
    // Sixteen steps are one second, which at a rate of 8 gives eight particles.
    for (int i = 0; i < 16; ++i) ps->Advance(kStep);
    EXPECT_EQ(ps->particleCount(), 8);

    ps->main.maxParticles = 12;
    // Another second at this rate would bring the total to 16, but the limit holds it at 12.
    ps->Advance(1);
    EXPECT_EQ(ps->particleCount(), 12);
}

TEST(ParticleSystem, SameSeedDrawsSameParticles) {
    auto run = [](uint32_t seed) {
        World world;
        SetParticleSeed(seed);
        auto* ps = world.CreateObject("fx")->AddComponent<ParticleSystem>();
        ps->shape.type = ParticleShapeType::Circle;
        ps->main.startSpeed = {1, 3};
        ps->main.startSize = {0.1f, 0.4f};
        ps->emission.bursts = {{0, 8}};
        for (int i = 0; i < 5; ++i) ps->Advance(kFrame);
        // The values are copied out because the world and its particles are gone when the lambda
        // returns.
        std::vector<float> values;
        for (const auto& p : ps->particles())
            values.insert(values.end(), {p.position.x, p.position.y, p.startSize});
        return values;
    };
    std::vector<float> first = run(7);
    // Two empty lists would compare equal and prove nothing about the seed.
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(run(7), first);
    EXPECT_NE(run(8), first);
}

TEST(ParticleSystem, LocalParticlesFollowTheObjectWorldParticlesStay) {
    World world;
    GameObject* go = world.CreateObject("fx");
    auto* local = AddBurst(go, 1);
    auto* inWorld = AddBurst(go, 1);
    inWorld->main.simulationSpace = ParticleSimulationSpace::World;
    for (ParticleSystem* ps : {local, inWorld}) {
        ps->shape.type = ParticleShapeType::Point;
        // With a point shape and no speed the particles stay where they appear, so a difference
        // can only come from moving the object.
        ps->main.startSpeed = 0;
        ps->Advance(kFrame);
    }
    go->transform().SetLocalPosition({3, 0, 0});
    local->Advance(kFrame);
    inWorld->Advance(kFrame);

    ASSERT_EQ(local->particleCount(), 1);
    ASSERT_EQ(inWorld->particleCount(), 1);
    // The stored local position is still (0, 0); the object's transform is what carries it to (3,
    // 0).
    EXPECT_EQ(go->transform().TransformPoint(local->particles()[0].position), (Vec2{3, 0}));
    EXPECT_EQ(inWorld->particles()[0].position, (Vec2{0, 0}));
}

TEST(ParticleSystem, DrawsAllParticlesInOneCall) {
    auto device = GraphicsDevice::CreateHeadless(64, 64);
    World world;
    ParticleSystem* ps = AddBurst(world.CreateObject("fx"), 5);
    ps->shape.type = ParticleShapeType::Point;
    ps->main.startSpeed = 0;
    ps->main.startSize = 0.5f;
    ps->blendMode = BlendMode::Additive;
    ps->Advance(kFrame);

    device->Clear(Color::Black());
    int before = device->drawCalls();
    RenderContext ctx{*device, nullptr,
                      Affine2{32, 0, 0, -32, 32, 32}};  // 32 pixels per unit, origin centred
    ps->Render(ctx);
    // drawCalls is a running total, so the count from before Render is subtracted.
    EXPECT_EQ(device->drawCalls() - before, 1);
    std::vector<uint8_t> pixels = device->ReadPixels();
    // Row 32 of a 64-pixel-wide image, column 32, four bytes per pixel: byte 8320 is the first
    // channel of the middle pixel.
    size_t centre = (32 * 64 + 32) * 4;
    EXPECT_EQ(pixels[centre], 255);  // white particles over the middle
}
