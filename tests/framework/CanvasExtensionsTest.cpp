/*
 * Checks the canvas helpers against real worlds: world point to canvas units, an element's world
 * rectangle, and the lookup of the topmost canvas. The tests build a fresh world and canvas
 * through MakeCanvas, and those where resolution matters first pin the screen size with
 * ScopedScreen. Expected numbers follow from the 720 by 1280 reference, so a screen twice that
 * size should leave canvas units alone but double pixel rectangles.
 */
#include "framework/CanvasExtensions.h"

#include <gtest/gtest.h>

#include "AdaptationTestScreen.h"
#include "engine/Camera.h"
#include "engine/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/RectTransform.h"

using namespace OrvoFramework;

namespace {
// Without the scaler the tests treat one canvas unit as one screen pixel; with it a
// 1440-pixel-wide screen gives two pixels per unit.
engine::Canvas* MakeCanvas(engine::World& world, bool scaled) {
    engine::GameObject* object = world.CreateObject("Canvas");
    auto* canvas = object->AddComponent<engine::Canvas>();
    if (scaled) object->AddComponent<engine::CanvasScaler>();  // 720 × 1280 reference, by width
    return canvas;
}
}  // namespace

TEST(CanvasExtensions, WorldToCanvasGivesCanvasUnitsFromTheCentreAtAnyResolution) {
    struct Case {
        int width, height;
        bool scaled;
        engine::Vec3 cameraAt, world;
        engine::Vec2 canvas;
    };
    // World (3.6, 0) lies on the right edge of the view: 360 of 720 pixels from the centre. At
    // 1440 wide it is 720 pixels out, and dividing by scale factor 2 gives 360 again. In the last
    // row the camera and the point share x = 1, so x cancels to 0 while y = 6.4 gives 640, the top
    // edge.
    const Case cases[] = {
        {720, 1280, false, {0, 0, 0}, {3.6f, 0, 0}, {360, 0}},
        {1440, 2560, true, {0, 0, 0}, {3.6f, 0, 0}, {360, 0}},  // scale factor 2: same canvas units
        {720, 1280, false, {1, 0, 0}, {1, 6.4f, 0}, {0, 640}},  // relative to the camera's view
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
        fwtest::ScopedScreen screen(c.width, c.height);
        engine::World world;
        engine::GameObject* cameraObject = world.CreateObject("Main Camera");
        cameraObject->transform().SetLocalPosition(c.cameraAt);
        auto* camera = cameraObject->AddComponent<engine::Camera>();
        engine::Canvas* canvas = MakeCanvas(world, c.scaled);
        const engine::Camera* const choices[] = {camera, nullptr};  // nullptr: the main camera
        for (const engine::Camera* given : choices) {
            engine::Vec2 at = CanvasExtensions::WorldToCanvas(canvas, c.world, given);
            EXPECT_NEAR(at.x, c.canvas.x, 1e-2f);
            EXPECT_NEAR(at.y, c.canvas.y, 1e-2f);
        }
    }
}

TEST(CanvasExtensions, WorldToCanvasWithoutACameraOrCanvasGivesTheCentre) {
    engine::World world;
    engine::Canvas* canvas = MakeCanvas(world, false);
    // The point is off-centre on purpose, so a zero result can only come from the fallback and not
    // from the conversion itself.
    EXPECT_EQ(CanvasExtensions::WorldToCanvas(canvas, {1, 2, 0}), engine::Vec2(0, 0));
    EXPECT_EQ(CanvasExtensions::WorldToCanvas(nullptr, {1, 2, 0}), engine::Vec2(0, 0));
}

TEST(CanvasExtensions, GetWorldRectStartsAtTheBottomLeftCornerAndIncludesEveryScale) {
    struct Case {
        const char* name;
        float parentScale, ownScale;
        int screenWidth, screenHeight;
        engine::Rect rect;  // overlay canvas: world space is screen pixels
    };
    // The element sits at the screen centre, so its corner is the centre minus half its scaled
    // size. Plain: (360 - 100, 640 - 50) = (260, 590). Own scale 2 makes it 400 by 200, hence
    // (160, 540); a parent at 0.5 makes it 100 by 50, hence (310, 615). On the doubled screen the
    // centre moves to (720, 1280), hence (520, 1180).
    const Case cases[] = {
        {"plain", 1, 1, 720, 1280, {260, 590, 200, 100}},
        {"own scale", 1, 2, 720, 1280, {160, 540, 400, 200}},
        {"parent scale", 0.5f, 1, 720, 1280, {310, 615, 100, 50}},
        {"canvas scale factor 2", 1, 1, 1440, 2560, {520, 1180, 400, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fwtest::ScopedScreen screen(c.screenWidth, c.screenHeight);
        engine::World world;
        engine::Canvas* canvas = MakeCanvas(world, true);
        engine::RectTransform* parent = engine::RectTransform::Create("Parent", &canvas->transform());
        parent->transform().SetLocalScale(c.parentScale);
        engine::RectTransform* rt = engine::RectTransform::Create("Element", &parent->transform());
        rt->sizeDelta = {200, 100};
        rt->transform().SetLocalScale(c.ownScale);
        engine::Rect r = CanvasExtensions::GetWorldRect(*rt);
        EXPECT_NEAR(r.x, c.rect.x, 1e-3f);
        EXPECT_NEAR(r.y, c.rect.y, 1e-3f);
        EXPECT_NEAR(r.w, c.rect.w, 1e-3f);
        EXPECT_NEAR(r.h, c.rect.h, 1e-3f);
    }
}

// The panel carries a canvas of its own, so a search that stopped at the first canvas found would
// return the panel for both the button and the panel itself. An object with no canvas above it,
// and a null object, both give null.
TEST(CanvasExtensions, GetRootCanvasClimbsToTheTopmostCanvas) {
    engine::World world;
    engine::Canvas* root = MakeCanvas(world, false);
    engine::RectTransform* panel = engine::RectTransform::Create("Panel", &root->transform());
    panel->gameObject().AddComponent<engine::Canvas>();  // nested
    engine::RectTransform* button = engine::RectTransform::Create("Button", &panel->transform());
    engine::RectTransform* loose = engine::RectTransform::Create("Loose", nullptr);

    EXPECT_EQ(CanvasExtensions::GetRootCanvas(&button->gameObject()), root);
    EXPECT_EQ(CanvasExtensions::GetRootCanvas(&panel->gameObject()), root);
    EXPECT_EQ(CanvasExtensions::GetRootCanvas(&loose->gameObject()), nullptr);
    EXPECT_EQ(CanvasExtensions::GetRootCanvas(nullptr), nullptr);
}
