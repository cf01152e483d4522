/*
 * Creates a camera with its adapter on screens of several shapes and compares the resulting
 * orthographic size with the design view. The adapter sizes the camera as soon as it is added, and
 * a frame step afterwards must agree with that first result. The screen is set before the world
 * exists, because creation already reads it.
 */
#include "framework/AdaptationCamera2D.h"

#include <gtest/gtest.h>

#include "AdaptationTestScreen.h"
#include "engine/World.h"
#include "framework/AdaptationManager.h"

using namespace OrvoFramework;

TEST(AdaptationCamera2D, FitsTheDesignViewToEachScreen) {
    struct Case {
        int width, height;
        float size;
        bool wide;
    };
    // Sizes are half the visible height, for a design of 7.2 × 12.8 units. 1080 × 2340 gives 7.2 ×
    // 2340 / 1080 / 2 = 7.8, and 6.4 is 12.8 / 2.
    const Case cases[] = {
        {1080, 2340, 7.8f, false},  // narrower than 9:16: whole design width
        {1536, 2048, 6.4f, false},  // wider (3:4): whole design height
        {720, 1280, 6.4f, false},   // exactly the design
        {1080, 1080, 6.4f, false},  // square counts as portrait
        {2340, 1080, 6.4f, true},   // long landscape: height ÷ width below 9:16
        {1280, 1000, 12.8f * (1000.0f / 1280.0f) / 0.5625f * 0.5f, true},  // squat landscape
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        fwtest::ScopedScreen screen(c.width, c.height);
        engine::World world;
        engine::GameObject* object = world.CreateObject("Main Camera");
        auto* camera = object->AddComponent<engine::Camera>();
        camera->orthographicSize = 1;
        object->AddComponent<AdaptationCamera2D>();
        EXPECT_NEAR(camera->orthographicSize, c.size, 1e-4f);  // applied at creation
        world.Step(0.016f);
        EXPECT_NEAR(camera->orthographicSize, c.size, 1e-4f);
        EXPECT_EQ(AdaptationManager::Instance().wideMode, c.wide);
    }
}

TEST(AdaptationCamera2D, UsesItsOwnDesignView) {
    fwtest::ScopedScreen screen(1080, 2340);
    engine::World world;
    engine::GameObject* object = world.CreateObject("Camera");
    auto* camera = object->AddComponent<engine::Camera>();
    auto* adapter = object->AddComponent<AdaptationCamera2D>();
    adapter->width = 3.6f;
    // The new width counts only once the fit is run again: 3.6 × 2340 / 1080 / 2 = 3.9.
    adapter->OnScreenResize();
    EXPECT_NEAR(camera->orthographicSize, 3.9f, 1e-4f);
}
