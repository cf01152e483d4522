/*
 * Follows one scene load from LoadScene to the end event, with lambdas in the three event lists
 * counting starts and ends and collecting the progress values. The scene name has to be registered
 * with its index, and the manager needs one frame of its own, before the load is asked for.
 */
#include "framework/LoadingManager.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/World.h"

using namespace OrvoFramework;

TEST(LoadingManager, ProgressClimbsOnePercentPerFrameThenTheSceneLoadsAndTheEndIsRaised) {
    int starts = 0, ends = 0;
    std::vector<float> progress;
    engine::World world;
    world.RegisterScene(0, [](engine::World&) {});
    world.RegisterScene(1, [](engine::World& w) { w.CreateObject("GameRoot"); });
    world.LoadSceneNow(0);
    LoadingManager::RegisterSceneName("Game", 1);
    LoadingManager::LoadStartEvent().push_back([&] { ++starts; });
    LoadingManager::LoadEndEvent().push_back([&] { ++ends; });
    LoadingManager::LoadProcessEvent().push_back([&](float p) { progress.push_back(p); });
    LoadingManager* manager = LoadingManager::TryInstance();
    world.Step(0.016f);  // its first frame: it now listens for loaded scenes

    // An empty name and an unregistered one are both turned down before the start event is raised.
    manager->LoadScene("");
    manager->LoadScene("Nowhere");
    EXPECT_EQ(starts, 0);

    manager->LoadScene("Game");
    EXPECT_EQ(starts, 1);
    int frames = 0;
    // The limit of 500 frames ends the loop if the end event never comes, so the test fails
    // instead of hanging.
    while (ends == 0 && frames < 500) {
        world.Step(0.016f);
        ++frames;
    }
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(world.activeSceneIndex(), 1);
    EXPECT_NE(world.Find("GameRoot"), nullptr);
    ASSERT_EQ(progress.size(), 100u);
    for (size_t i = 0; i < progress.size(); ++i) EXPECT_FLOAT_EQ(progress[i], float(i + 1) / 100) << i;
    // One less than the 100 reports, which leaves room for a report made outside the counted
    // steps.
    EXPECT_GE(frames, 99);
    EXPECT_EQ(manager->sceneName(), "Game");
}
