#include "framework/UIFps.h"

#include <gtest/gtest.h>

#include "engine/World.h"

using namespace OrvoFramework;

TEST(UIFps, ShowsTheAverageRateOnRealTimeColouredByThreshold) {
    struct Case {
        float frameSeconds;
        const char* text;
        engine::Color colour;
    };
    const Case cases[] = {
        {0.1f, "FPS:10.00", {1, 0, 0, 1}},
        {0.05f, "FPS:20.00", {1, 0.92f, 0.016f, 1}},
        {0.025f, "FPS:40.00", {0, 1, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        engine::World world;
        world.SetTimeScale(0);  // the rate is measured on real time
        UIFps* fps = UIFps::TryInstance();
        EXPECT_EQ(fps->guiStyle.fontSize, 20);
        EXPECT_EQ(fps->posSize, (engine::Rect{0, 30, 150, 100}));
        for (int i = 0; i < int(0.6f / c.frameSeconds); ++i) world.Step(c.frameSeconds);
        EXPECT_EQ(fps->textData, c.text);
        EXPECT_EQ(fps->guiStyle.textColor, c.colour);
    }
}
