#include "framework/UpdateManager.h"

#include <gtest/gtest.h>

#include "engine/World.h"
#include "framework/UpdatableKinetic.h"

using namespace OrvoFramework;

namespace {
class Counter : public UpdatableKinetic {
public:
    int* calls = nullptr;
    void OnUpdate() override {
        if (calls) ++*calls;
    }
};

// Steps frames of 0.25 s for `seconds` of real time.
void Advance(engine::World& world, float seconds) {
    // Adding 0.5 rounds to the nearest frame count instead of cutting off: 3 s gives 12 frames.
    for (int i = 0; i < int(seconds / 0.25f + 0.5f); ++i) world.Step(0.25f);
}

// A counter added to an inactive object so its handler is set before it becomes active.
Counter* MakeCounter(engine::World& world, int& calls) {
    engine::GameObject* object = world.CreateObject("Counter");
    object->SetActive(false);
    auto* counter = object->AddComponent<Counter>();
    counter->calls = &calls;
    return counter;
}
}  // namespace

TEST(UpdateManager, ActivationCallsAtOnceThenOncePerSecondOfGameTime) {
    int calls = 0;
    engine::World world;
    UpdateManager::TryInstance();
    Advance(world, 0.5f);  // the manager's first frame is behind us
    Counter* counter = MakeCounter(world, calls);
    counter->gameObject().SetActive(true);
    EXPECT_EQ(calls, 1);
    Advance(world, 0.25f);
    EXPECT_EQ(calls, 1);
    Advance(world, 1);
    EXPECT_EQ(calls, 2);
    Advance(world, 3);
    EXPECT_EQ(calls, 5);

    world.SetTimeScale(0);
    Advance(world, 5);
    EXPECT_EQ(calls, 5);
    world.SetTimeScale(1);
    Advance(world, 1);
    EXPECT_EQ(calls, 6);

    counter->gameObject().SetActive(false);
    Advance(world, 3);
    EXPECT_EQ(calls, 6);
    // Two activations within one second: two immediate calls.
    counter->gameObject().SetActive(true);
    counter->gameObject().SetActive(false);
    counter->gameObject().SetActive(true);
    EXPECT_EQ(calls, 8);
}

TEST(UpdateManager, HandlersRegisteredBeforeTheFirstFrameRunOnItAndRemovalIsByIdentity) {
    int a = 0, b = 0;
    engine::World world;
    UpdateManager* manager = UpdateManager::TryInstance();
    int idA = manager->AddEvent([&a] { ++a; });
    manager->AddEvent([&b] { ++b; });
    world.Step(0.25f);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    manager->RemoveEvent(idA);
    manager->RemoveEvent(idA);  // twice is harmless
    Advance(world, 1);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
}

TEST(UpdateManager, AHandlerMayRemoveAnotherDuringTheTick) {
    int second = 0;
    engine::World world;
    UpdateManager* manager = UpdateManager::TryInstance();
    int idSecond = 0;
    manager->AddEvent([&] { manager->RemoveEvent(idSecond); });
    idSecond = manager->AddEvent([&second] { ++second; });
    world.Step(0.25f);
    EXPECT_EQ(second, 0);
}
