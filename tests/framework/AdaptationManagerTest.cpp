/*
 * Checks when the manager measures the screen and tells its adapters, using a probe that logs a
 * ratio for each call it gets. A probe is told once while it is being created; later calls come
 * from the manager during a frame step or a reactivation, depending on its resize type. The
 * expected counts are therefore cumulative and include the creation call.
 */
#include "framework/AdaptationManager.h"

#include <gtest/gtest.h>

#include <vector>

#include "AdaptationTestScreen.h"
#include "engine/World.h"
#include "framework/AdaptationBase.h"

using namespace OrvoFramework;

namespace {
// Records the ratio it was told each time.
class Probe : public AdaptationBase {
public:
    std::vector<float> seen;
    // Reads the manager during the call, so the ratio must be updated before the adapters are
    // told.
    void OnScreenResize() override { seen.push_back(AdaptationManager::Instance().actualRatio); }
};

Probe* MakeProbe(engine::World& world, const char* name) {
    return world.CreateObject(name)->AddComponent<Probe>();
}
}  // namespace

TEST(AdaptationManager, AnAdapterMadeBeforeAnyMeasurementIsToldOnceWithTheCreationValues) {
    fwtest::ScopedScreen screen(1080, 2340);
    engine::World world;
    Probe* probe = MakeProbe(world, "probe");
    ASSERT_EQ(probe->seen.size(), 1u);
    EXPECT_FLOAT_EQ(probe->seen[0], 1080.0f / 2340.0f);
    AdaptationManager* manager = AdaptationManager::TryInstance();
    EXPECT_FLOAT_EQ(manager->defaultRatio, 0.5625f);
    EXPECT_EQ(manager->screenSize, engine::Vec2(0, 0));

    world.Step(0.016f);  // the first frame always measures: screenSize starts at (0, 0)
    EXPECT_EQ(probe->seen.size(), 2u);
    EXPECT_EQ(manager->screenSize, engine::Vec2(1080, 2340));
}

TEST(AdaptationManager, AScreenChangeReachesEveryAdapterWithinOneFrameAndNoChangeSendsNothing) {
    fwtest::ScopedScreen screen(1080, 2340);
    engine::World world;
    Probe* a = MakeProbe(world, "a");
    Probe* b = MakeProbe(world, "b");
    world.Step(0.016f);
    world.Step(0.016f);
    world.Step(0.016f);
    EXPECT_EQ(a->seen.size(), 2u);  // creation, first frame; the unchanged frames send nothing
    EXPECT_EQ(b->seen.size(), 2u);

    // Width over height goes from 0.46 to 2.17, so a probe still holding the old ratio would fail
    // below.
    engine::Screen::SetSize(2340, 1080);  // rotated
    world.Step(0.016f);
    ASSERT_EQ(a->seen.size(), 3u);
    ASSERT_EQ(b->seen.size(), 3u);
    EXPECT_FLOAT_EQ(b->seen.back(), 2340.0f / 1080.0f);
    EXPECT_TRUE(AdaptationManager::Instance().wideMode);
    world.Step(0.016f);
    EXPECT_EQ(a->seen.size(), 3u);
}

TEST(AdaptationManager, ADestroyedAdapterIsNoLongerTold) {
    fwtest::ScopedScreen screen(720, 1280);
    engine::World world;
    Probe* kept = MakeProbe(world, "kept");
    Probe* gone = MakeProbe(world, "gone");
    world.Destroy(&gone->gameObject());
    world.Step(0.016f);
    EXPECT_EQ(kept->seen.size(), 2u);
    // The count shows that the destroyed probe's listener was really removed, not merely skipped.
    EXPECT_EQ(AdaptationManager::Instance().onScreenResize.listenerCount(), 1u);
}

TEST(AdaptationManager, EachResizeTypeMeasuresAtItsOwnMoments) {
    struct Case {
        ResizeType type;
        size_t afterFirstFrame, afterChange, afterReactivation;  // calls to one adapter, cumulative
    };
    // OnActivate stays at 1 at first because the manager was created before the probe, so only the
    // probe's own creation call counts. Reactivation adds a call for that type alone: OnStart does
    // not start twice, and OnScreenChange sees the same size as before.
    const Case cases[] = {
        {ResizeType::OnStart, 2, 2, 2},
        {ResizeType::OnActivate, 1, 1, 2},
        {ResizeType::OnScreenChange, 2, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        fwtest::ScopedScreen screen(720, 1280);
        engine::World world;
        AdaptationManager* manager = AdaptationManager::TryInstance();
        manager->resizeType = c.type;
        Probe* probe = MakeProbe(world, "probe");
        world.Step(0.016f);
        EXPECT_EQ(probe->seen.size(), c.afterFirstFrame);
        engine::Screen::SetSize(1536, 2048);
        world.Step(0.016f);
        EXPECT_EQ(probe->seen.size(), c.afterChange);
        manager->gameObject().SetActive(false);
        manager->gameObject().SetActive(true);
        world.Step(0.016f);
        EXPECT_EQ(probe->seen.size(), c.afterReactivation);
    }
}

TEST(AdaptationManager, AScreenWithoutAreaKeepsThePreviousRatio) {
    fwtest::ScopedScreen screen(1080, 2340);
    engine::World world;
    Probe* probe = MakeProbe(world, "probe");
    world.Step(0.016f);
    // A height of 0 would make width / height a division by zero. The change is still announced,
    // as the third call, but with the last usable ratio.
    engine::Screen::SetSize(1080, 0);
    world.Step(0.016f);
    ASSERT_EQ(probe->seen.size(), 3u);
    EXPECT_FLOAT_EQ(probe->seen.back(), 1080.0f / 2340.0f);
}
