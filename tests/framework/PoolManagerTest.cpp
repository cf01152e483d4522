/*
 * Exercises the object pool: handing out, parking, reuse, the timed automatic stop and the
 * periodic sweep that destroys objects parked for too long. Objects are built from a template
 * "Block" found through ResManager, and their settings come from a BlockSettings that a test fills
 * in before the first hand-out. Time moves by world.Step alone, so the delays are exact numbers of
 * frames. Destruction is watched through engine::Ref, which turns empty when its object is gone,
 * and is checked after a further step.
 */
#include "framework/PoolManager.h"

#include <gtest/gtest.h>

#include "engine/ResourceTable.h"
#include "engine/World.h"
#include "framework/PoolMgrExternal.h"
#include "framework/ResManager.h"

using namespace OrvoFramework;

namespace {
struct BlockSettings {
    std::string poolName;
    bool autoRecycle = false;
    bool unscaleTime = false;
    float duration = 0;
    StopAction stopAction = StopAction::Recycle;
    bool autoDestroy = false;
    float destroyInterval = 0;
};

// Registers the pooled template "Block", built with the settings as they are when it is built.
void RegisterBlock(engine::ResourceTable& table, const BlockSettings& settings) {
    // Captures the settings by reference, so a change made after registration counts for the next
    // object built, while objects that already exist keep their values. The settings must stay
    // alive as long as the template can be built.
    table.RegisterTemplate("Block", [&settings](engine::Transform* parent) {
        engine::GameObject* object = engine::GameObject::Create("Block", parent);
        auto* p = object->AddComponent<PoolObject>();
        p->poolName = settings.poolName;
        p->autoRecycle = settings.autoRecycle;
        p->unscaleTime = settings.unscaleTime;
        p->duration = settings.duration;
        p->stopAction = settings.stopAction;
        p->autoDestroy = settings.autoDestroy;
        p->destroyInterval = settings.destroyInterval;
        return object;
    });
}

// A world with a resource table holding the pooled template "Block".
class PoolTest : public testing::Test {
protected:
    void SetUp() override {
        ResManager::Instance().SetTable(&table);
        RegisterBlock(table, settings);
    }
    // Runs frames of 0.25 s (exact in binary, so clocks add up exactly) until game time reaches `until`.
    void RunUntil(double until) {
        while (world.time().time < until - 1e-9) world.Step(0.25f);
    }
    PoolManager& pool() { return *PoolManager::TryInstance(); }
    // Hands out a "Block" that is in use until the test recycles it, or null when the pool gives
    // no object.
    PoolObject* Hand() {
        engine::GameObject* object = pool().CreateObject("Block");
        return object ? object->GetComponent<PoolObject>() : nullptr;
    }

    engine::World world;
    engine::ResourceTable table;
    BlockSettings settings;
};
}  // namespace

TEST_F(PoolTest, ReusesOnlyObjectsParkedMoreThanATenthOfASecondAgo) {
    struct Case {
        double waitAfterRecycle;
        bool reused;
    };
    // No wait and a wait of 0.05 s are within the tenth of a second, so a new object is made;
    // after 0.25 s the parked one comes back.
    for (Case c : {Case{0.0, false}, Case{0.05, false}, Case{0.25, true}}) {
        SCOPED_TRACE(c.waitAfterRecycle);
        PoolObject* first = Hand();
        ASSERT_NE(first, nullptr);
        pool().Recycle(first);
        double parkedAt = world.time().time;
        while (world.time().time < parkedAt + c.waitAfterRecycle - 1e-9)
            world.Step(c.waitAfterRecycle > 0.1 ? 0.25f : 0.05f);
        PoolObject* second = Hand();
        EXPECT_EQ(second == first, c.reused);
        EXPECT_TRUE(second->gameObject().activeSelf());
        EXPECT_FALSE(pool().Contains(second));
        // Clear takes away the first object if it is still parked. A separate second object is in
        // use, which Clear does not reach, so it is destroyed by itself and the next case starts
        // without leftovers.
        pool().Clear("Block");
        if (second != first) world.Destroy(&second->gameObject());
        world.Step(0.25f);
    }
}

TEST_F(PoolTest, InUseObjectsSitInTheirGroupUnderPoolTempAndParkedOnesUnderTheManager) {
    // A pool name unlike the template's name shows which of the two is used where: the group takes
    // "Blocks", the object stays "Block".
    settings.poolName = "Blocks";
    PoolObject* block = Hand();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->gameObject().name(), "Block");
    engine::Transform* group = block->transform().parent();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->gameObject().name(), "Blocks");
    EXPECT_EQ(group->parent(), &pool().PoolTemp()->transform());

    pool().Recycle(block);
    EXPECT_FALSE(block->gameObject().activeSelf());
    // Parking moves the object to another group of the same name, this one under the manager
    // itself instead of under PoolTemp.
    EXPECT_EQ(block->transform().parent()->parent(), &pool().transform());
    EXPECT_EQ(block->transform().parent()->gameObject().name(), "Blocks");
}

TEST_F(PoolTest, RecyclingTwiceListsOnceAndObjectsNeverHandedOutAreNotListed) {
    PoolObject* block = Hand();
    pool().Recycle(block);
    // Were the object listed twice, two later hand-outs could return the same one to two users.
    pool().Recycle(block);
    EXPECT_EQ(pool().ParkedCount("Block"), 1u);
    EXPECT_TRUE(PoolMgrExternal::IsInPool(block));

    // This object did not come from the pool. Recycling hides it but does not list it, so it
    // cannot be handed out under the name "Stranger".
    engine::GameObject* stranger = world.CreateObject("Stranger");
    PoolMgrExternal::Recycle(stranger);  // adds a PoolObject first
    PoolObject* added = stranger->GetComponent<PoolObject>();
    ASSERT_NE(added, nullptr);
    EXPECT_FALSE(stranger->activeSelf());
    EXPECT_FALSE(pool().Contains(added));
    EXPECT_EQ(pool().ParkedCount("Stranger"), 0u);
}

TEST_F(PoolTest, UnknownTemplateNamesGiveNothing) {
    EXPECT_EQ(pool().CreateObject("Missing"), nullptr);
    // The cast picks the overload that takes a PoolObject.
    EXPECT_EQ(pool().CreateObject(static_cast<PoolObject*>(nullptr)), nullptr);
    pool().Recycle(nullptr);
}

TEST_F(PoolTest, SweepStopsWhileGameTimeIsFrozen) {
    settings.autoDestroy = true;
    settings.destroyInterval = 1;
    PoolObject* block = Hand();
    engine::Ref<engine::GameObject> object(&block->gameObject());
    pool().Recycle(block);
    world.SetTimeScale(0);
    // Steps are counted here because RunUntil waits for game time, which does not move at time
    // scale 0 and would keep it looping. The 200 frames are 50 s of real time, far beyond the
    // interval of 1 s.
    for (int i = 0; i < 200; ++i) world.Step(0.25f);
    EXPECT_TRUE(object);
    world.SetTimeScale(1);
    // One sweep period of 10 s and a second more, so a sweep is sure to fall inside, wherever the
    // timer stood when time was frozen.
    RunUntil(world.time().time + 11);
    EXPECT_FALSE(object);
}

TEST_F(PoolTest, SceneChangeDestroysObjectsInUseAndTheNextHandOutMakesANewPoolTemp) {
    world.RegisterScene(0, [](engine::World&) {});
    world.RegisterScene(1, [](engine::World&) {});
    world.LoadSceneNow(0);
    PoolObject* inUse = Hand();
    // Taken while the first is still in use, so this is a second object.
    PoolObject* parked = Hand();
    pool().Recycle(parked);
    engine::Ref<engine::GameObject> inUseRef(&inUse->gameObject()), parkedRef(&parked->gameObject());
    engine::Ref<engine::GameObject> oldTemp(pool().PoolTemp());

    world.LoadScene(1);
    // This frame also puts the parked object past the tenth of a second, without which the next
    // hand-out would build a new one.
    world.Step(0.25f);
    EXPECT_FALSE(inUseRef);
    EXPECT_FALSE(oldTemp);
    ASSERT_TRUE(parkedRef);

    PoolObject* next = Hand();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next, parked);  // parked objects survive the scene change and are reused
    engine::GameObject* temp = pool().PoolTemp();
    EXPECT_EQ(temp->name(), "PoolTemp");
    // With an empty poolName the object hangs directly under PoolTemp, with no group in between.
    EXPECT_EQ(next->transform().parent(), &temp->transform());
}

TEST_F(PoolTest, ClearDestroysEveryParkedObjectOfTheName) {
    PoolObject* a = Hand();
    PoolObject* b = Hand();
    engine::Ref<engine::GameObject> aRef(&a->gameObject()), bRef(&b->gameObject());
    pool().Recycle(a);
    pool().Recycle(b);
    pool().Clear("Block");
    // Destroyed objects are gone after the next step, so the references are read only then.
    world.Step(0.25f);
    EXPECT_FALSE(aRef);
    EXPECT_FALSE(bRef);
    EXPECT_EQ(pool().ParkedCount("Block"), 0u);
}

TEST_F(PoolTest, AutomaticStopPerformsItsActionAfterTheDuration) {
    struct Case {
        StopAction action;
        bool alive, active, listed;
    };
    // With a duration of 1 s, the look at 0.75 s comes before the stop and the one at 1.5 s after
    // it. Recycle hides and lists the object, Disable hides it without listing, Destroy removes
    // it, and Callback leaves it active and unlisted.
    for (Case c :
         {Case{StopAction::Recycle, true, false, true}, Case{StopAction::Disable, true, false, false},
          Case{StopAction::Destroy, false, false, false}, Case{StopAction::Callback, true, true, false}}) {
        SCOPED_TRACE(int(c.action));
        settings.autoRecycle = true;
        settings.duration = 1;
        settings.stopAction = c.action;
        PoolObject* block = Hand();
        engine::Ref<engine::GameObject> object(&block->gameObject());
        RunUntil(world.time().time + 0.75);
        EXPECT_TRUE(object->activeSelf());
        RunUntil(world.time().time + 0.75);
        ASSERT_EQ(bool(object), c.alive);
        // `block` is a plain pointer and may be used only while the object still exists.
        if (c.alive) {
            EXPECT_EQ(object->activeSelf(), c.active);
            EXPECT_EQ(pool().Contains(block), c.listed);
        }
        pool().Clear("Block");
        if (object) world.Destroy(object.Get());
        world.Step(0.25f);
    }
}

TEST_F(PoolTest, AutomaticStopDoesNotFireAfterAnEarlyRecycle) {
    settings.autoRecycle = true;
    settings.duration = 1;
    // Destroy makes a late stop visible: if the timer set for 1 s outlived the recycle at 0.5 s,
    // the object would be gone by 2 s.
    settings.stopAction = StopAction::Destroy;
    PoolObject* block = Hand();
    engine::Ref<engine::GameObject> object(&block->gameObject());
    RunUntil(0.5);
    pool().Recycle(block);
    RunUntil(2);
    EXPECT_TRUE(object);
    EXPECT_TRUE(pool().Contains(block));
}

TEST_F(PoolTest, AutomaticStopInRealTimeGoesOnAtTimeScaleZero) {
    for (bool unscaled : {true, false}) {
        SCOPED_TRACE(unscaled);
        settings.autoRecycle = true;
        settings.duration = 1;
        settings.unscaleTime = unscaled;
        settings.stopAction = StopAction::Disable;
        world.SetTimeScale(0);
        PoolObject* block = Hand();
        // Two seconds of real time but none of game time. The object on real time passes its
        // duration of 1 s and is disabled, the one on game time stays active.
        for (int i = 0; i < 8; ++i) world.Step(0.25f);
        EXPECT_EQ(block->gameObject().activeSelf(), !unscaled);
        world.SetTimeScale(1);
        world.Destroy(&block->gameObject());
        world.Step(0.25f);
    }
}

TEST(PoolManagerSweep, DestroysParkedObjectsAfterTheirIntervalOrAfterTwoMinutes) {
    // Sweeps run every 10 s of game time from the manager's first frame; the object is parked at 1 s.
    struct Case {
        bool autoDestroy;
        float destroyInterval;
        double aliveAt, goneAt;
    };
    // Parked at 1 s with an interval of 30 s, the first object has waited 29 s at the sweep of 30
    // s and stays, and 39 s at the sweep of 40 s and goes. The other two fall under the limit of
    // 120 s: 119 s at the sweep of 120 s, 129 s at that of 130 s. An interval of 300 s does not
    // extend that limit.
    for (Case c : {Case{true, 30, 35, 41}, Case{false, 30, 125, 131}, Case{true, 300, 125, 131}}) {
        SCOPED_TRACE(testing::Message() << c.autoDestroy << " " << c.destroyInterval);
        engine::World run;  // a fresh run: the sweep timer starts over
        engine::ResourceTable table;
        BlockSettings settings;
        settings.autoDestroy = c.autoDestroy;
        settings.destroyInterval = c.destroyInterval;
        RegisterBlock(table, settings);
        ResManager::Instance().SetTable(&table);
        PoolObject* block = PoolManager::Instance().CreateObject<PoolObject>("Block");
        ASSERT_NE(block, nullptr);
        engine::Ref<engine::GameObject> object(&block->gameObject());
        while (run.time().time < 1) run.Step(0.25f);
        PoolManager::Instance().Recycle(block);
        while (run.time().time < c.aliveAt) run.Step(0.25f);
        EXPECT_TRUE(object);
        EXPECT_TRUE(PoolManager::Instance().Contains(block));
        while (run.time().time < c.goneAt) run.Step(0.25f);
        EXPECT_FALSE(object);
        EXPECT_EQ(PoolManager::Instance().ParkedCount("Block"), 0u);
    }
}
