/*
 * Puts the adapter on canvases for screens of several shapes and checks the scaler settings it
 * leaves behind. A portrait screen picks match 0 (width) or 1 (height) by comparing its width ÷
 * height with the design's 0.5625, while a landscape screen leaves the match as it was. In each
 * test the screen is set before the world is built and, being declared first, is restored after
 * the world is gone.
 */
#include "framework/AdaptationCanvas.h"

#include <gtest/gtest.h>

#include "AdaptationTestScreen.h"
#include "engine/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"

using namespace OrvoFramework;

namespace {
engine::CanvasScaler* MakeAdaptedCanvas(engine::World& world) {
    engine::GameObject* object = world.CreateObject("Canvas");
    object->AddComponent<engine::Canvas>();
    auto* scaler = object->AddComponent<engine::CanvasScaler>();
    // The four settings below all differ from what the tests expect, so they show that the adapter
    // overwrites them; 0.5 is neither of the two match values it picks.
    scaler->uiScaleMode = engine::CanvasScaleMode::ConstantPixelSize;
    scaler->referenceResolution = {100, 100};
    scaler->screenMatchMode = engine::ScreenMatchMode::Expand;
    scaler->matchWidthOrHeight = 0.5f;
    object->AddComponent<AdaptationCanvas>();
    return scaler;
}
}  // namespace

TEST(AdaptationCanvas, SetsUpTheScalerAndMatchesByWidthOrHeight) {
    struct Case {
        int width, height;
        float match;
    };
    const Case cases[] = {
        {1080, 2340, 0},  // narrower than the design: by width
        {720, 1280, 0},   // exactly 9:16: by width
        {1536, 2048, 1},  // wider than the design: by height
        {1080, 1080, 1},  // square is portrait, and wider than the design
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
        fwtest::ScopedScreen screen(c.width, c.height);
        engine::World world;
        engine::CanvasScaler* scaler = MakeAdaptedCanvas(world);
        world.Step(0.016f);
        EXPECT_EQ(scaler->uiScaleMode, engine::CanvasScaleMode::ScaleWithScreenSize);
        EXPECT_EQ(scaler->referenceResolution, engine::Vec2(720, 1280));
        EXPECT_EQ(scaler->screenMatchMode, engine::ScreenMatchMode::MatchWidthOrHeight);
        EXPECT_EQ(scaler->matchWidthOrHeight, c.match);
    }
}

TEST(AdaptationCanvas, LandscapeKeepsTheLastMatch) {
    fwtest::ScopedScreen screen(1536, 2048);
    engine::World world;
    engine::CanvasScaler* scaler = MakeAdaptedCanvas(world);
    world.Step(0.016f);
    // Makes sure that the portrait frame has set the match, so that the 1 seen after the rotation
    // is a kept value.
    ASSERT_EQ(scaler->matchWidthOrHeight, 1);
    engine::Screen::SetSize(2048, 1536);
    world.Step(0.016f);
    EXPECT_EQ(scaler->matchWidthOrHeight, 1);
}

TEST(AdaptationCanvas, AddsAScalerWhenTheCanvasHasNone) {
    fwtest::ScopedScreen screen(1536, 2048);
    engine::World world;
    engine::GameObject* object = world.CreateObject("Canvas");
    object->AddComponent<engine::Canvas>();
    object->AddComponent<AdaptationCanvas>();
    // No frame has run, so both the scaler and its match must come from adding the adapter.
    auto* scaler = object->GetComponent<engine::CanvasScaler>();
    ASSERT_NE(scaler, nullptr);
    EXPECT_EQ(scaler->matchWidthOrHeight, 1);
}
