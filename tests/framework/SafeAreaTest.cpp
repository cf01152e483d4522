/*
 * Checks that SafeArea turns the screen's safe rectangle, given in pixels, into anchor fractions
 * when the component is added, and leaves those anchors alone afterwards.
 */
#include "framework/SafeArea.h"

#include <gtest/gtest.h>

#include "AdaptationTestScreen.h"
#include "engine/World.h"
#include "engine/ui/RectTransform.h"

using namespace OrvoFramework;

TEST(SafeArea, AnchorsTheElementToTheSafeAreaAtCreation) {
    struct Case {
        const char* name;
        engine::Rect safe;  // pixels, bottom-left origin; empty: the whole screen
        engine::Vec2 min, max;
    };
    // Each anchor is an edge divided by the screen size: the side cut-outs give 54 / 1080 = 0.05
    // and (54 + 972) / 1080 = 0.95.
    const Case cases[] = {
        {"no notch", {}, {0, 0}, {1, 1}},
        {"notch and home bar",
         {0, 68, 1080, 2340 - 68 - 117},
         {0, 68.0f / 2340},
         {1, (2340.0f - 117) / 2340}},
        {"side cut-outs", {54, 0, 1080 - 108, 2340}, {0.05f, 0}, {0.95f, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fwtest::ScopedScreen screen(1080, 2340);
        engine::Screen::SetSafeArea(c.safe);
        engine::World world;
        engine::RectTransform* rt = engine::RectTransform::Create("Panel", nullptr);
        rt->gameObject().AddComponent<SafeArea>();
        EXPECT_NEAR(rt->anchorMin.x, c.min.x, 1e-5f);
        EXPECT_NEAR(rt->anchorMin.y, c.min.y, 1e-5f);
        EXPECT_NEAR(rt->anchorMax.x, c.max.x, 1e-5f);
        EXPECT_NEAR(rt->anchorMax.y, c.max.y, 1e-5f);

        engine::Screen::SetSafeArea({});  // later changes are not followed
        world.Step(0.016f);
        // The notch case is the one that can show a change here: its 68 / 2340 is about 0.029,
        // while the whole screen would give 0.
        EXPECT_NEAR(rt->anchorMin.y, c.min.y, 1e-5f);
    }
}
