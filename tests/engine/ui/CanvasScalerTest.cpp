/*
 * Checks the factor by which a canvas is scaled to fit the screen, first as a plain calculation
 * for given sizes, then as seen through a canvas on the same object. The second test changes the
 * screen size and the scaler's settings in turn and expects the canvas to follow without any
 * explicit update.
 */
#include "engine/ui/CanvasScaler.h"

#include <gtest/gtest.h>

#include "engine/Screen.h"
#include "engine/World.h"
#include "engine/ui/Canvas.h"

using namespace engine;

TEST(CanvasScaler, FactorsForPhoneAndTabletScreens) {
    struct Case {
        Vec2 screen;
        ScreenMatchMode mode;
        float match;
        float factor;
    };
    // The factors are ratios to a 720 × 1280 layout. For 1080 × 2340 the width gives 1.5 and the
    // height 1.828125; Expand takes the smaller and Shrink the larger. A match of 0.5 gives the
    // root of their product, about 1.656, where the plain average would be 1.664.
    const Case cases[] = {
        {{720, 1280}, ScreenMatchMode::MatchWidthOrHeight, 0, 1},
        {{720, 1280}, ScreenMatchMode::MatchWidthOrHeight, 1, 1},
        {{720, 1280}, ScreenMatchMode::Expand, 0, 1},
        {{1080, 2340}, ScreenMatchMode::MatchWidthOrHeight, 0, 1.5f},
        {{1080, 2340}, ScreenMatchMode::MatchWidthOrHeight, 1, 1.828125f},
        {{1080, 2340}, ScreenMatchMode::Expand, 0, 1.5f},
        {{1080, 2340}, ScreenMatchMode::Shrink, 0, 1.828125f},
        {{1080, 2340}, ScreenMatchMode::MatchWidthOrHeight, 0.5f, 1.6559366f},  // geometric, not linear
        {{1536, 2048}, ScreenMatchMode::MatchWidthOrHeight, 0, 2.1333333f},
        {{1536, 2048}, ScreenMatchMode::MatchWidthOrHeight, 1, 1.6f},
        {{1536, 2048}, ScreenMatchMode::Expand, 0, 1.6f},
    };
    World world;
    auto* scaler = world.CreateObject("Canvas")->AddComponent<CanvasScaler>();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.screen.x << "x" << c.screen.y << " mode " << int(c.mode) << " match " << c.match);
        scaler->screenMatchMode = c.mode;
        scaler->matchWidthOrHeight = c.match;
        EXPECT_NEAR(scaler->ScaleFactorFor(c.screen), c.factor, 1e-4f);
    }
}

TEST(CanvasScaler, CanvasTakesTheFactorOfItsScalerOrItsOwn) {
    World world;
    Screen::SetSize(1536, 2048);
    GameObject* o = world.CreateObject("Canvas");
    auto* canvas = o->AddComponent<Canvas>();
    canvas->SetScaleFactor(2);
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 2);

    auto* scaler = o->AddComponent<CanvasScaler>();
    scaler->screenMatchMode = ScreenMatchMode::Expand;
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 1.6f);
    // The canvas is measured in scaled units: 1536 / 1.6 = 960 and 2048 / 1.6 = 1280.
    EXPECT_NEAR(canvas->rect().w, 960, 1e-3f);
    EXPECT_NEAR(canvas->rect().h, 1280, 1e-3f);

    Screen::SetSize(720, 1280);  // a resize shows at the next query
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 1);

    scaler->uiScaleMode = CanvasScaleMode::ConstantPixelSize;
    scaler->scaleFactor = 3;
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 3);
    // With the scaler disabled, the canvas returns to the factor of 2 it was given at the start.
    scaler->SetEnabled(false);
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 2);
}
