/*
 * Checks how anchors, pivot, size and position of a UI rectangle turn into screen and world
 * corners. The fixture sets up a canvas with one centred panel; most tests put a child in it,
 * change the layout fields and compare the corners at once. No world step comes in between, so the
 * getters must reflect the latest values of the rectangle and its ancestors by themselves.
 */
#include "engine/ui/RectTransform.h"

#include <gtest/gtest.h>

#include "engine/Camera.h"
#include "engine/Screen.h"
#include "engine/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"

using namespace engine;

namespace {

// A 720 × 1280 screen with a canvas of scale 1 and a 400 × 300 panel at its centre: the panel spans
// x 160..560 and y 490..790 in screen pixels.
class RectTransformTest : public ::testing::Test {
protected:
    RectTransformTest() {
        // The screen size is global state and one test changes it, so it is set again for each
        // test before anything is created.
        Screen::SetSize(720, 1280);
        canvasObject = world.CreateObject("Canvas");
        canvas = canvasObject->AddComponent<Canvas>();
        panel = RectTransform::Create("Panel", &canvasObject->transform());
        panel->sizeDelta = {400, 300};
    }

    // Two opposite corners fix the rectangle; the checks on corner 1 then confirm the order in
    // which corners are returned.
    static void ExpectScreenRect(const RectTransform& rt, Rect expected) {
        Vec2 c[4];
        rt.GetScreenCorners(c);
        EXPECT_NEAR(c[0].x, expected.x, 1e-3f);
        EXPECT_NEAR(c[0].y, expected.y, 1e-3f);
        EXPECT_NEAR(c[2].x, expected.x + expected.w, 1e-3f);
        EXPECT_NEAR(c[2].y, expected.y + expected.h, 1e-3f);
        EXPECT_NEAR(c[1].x, c[0].x, 1e-3f);  // bottom left, top left, top right, bottom right
        EXPECT_NEAR(c[1].y, c[2].y, 1e-3f);
    }

    World world;
    GameObject* canvasObject;
    Canvas* canvas;
    RectTransform* panel;
};

struct LayoutCase {
    const char* name;
    Vec2 anchorMin, anchorMax, pivot, sizeDelta, anchoredPosition;
    Rect screen;  // expected x, y, w, h in screen pixels
};

}  // namespace

TEST_F(RectTransformTest, AnchorsPivotAndSizePlaceTheChildInsideItsParent) {
    // The size is the anchor area plus sizeDelta, and the pivot sits at its own fraction of that
    // area, moved by anchoredPosition. In "left half, pivot right" the area is x 160..360, so the
    // pivot lies at 360 + 30 = 390 and the left edge at 390 - 200 = 190.
    const LayoutCase cases[] = {
        {"stretch", {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {0, 0}, {160, 490, 400, 300}},
        {"stretch with margins", {0, 0}, {1, 1}, {.5f, .5f}, {-20, -40}, {0, 0}, {170, 510, 380, 260}},
        {"stretch, pivot bottom left", {0, 0}, {1, 1}, {0, 0}, {-20, -40}, {5, 5}, {165, 495, 380, 260}},
        {"top-left corner", {0, 1}, {0, 1}, {0, 1}, {100, 50}, {10, -10}, {170, 730, 100, 50}},
        {"bottom-right corner", {1, 0}, {1, 0}, {1, 0}, {100, 50}, {-10, 10}, {450, 500, 100, 50}},
        {"centre, pivot bottom left", {.5f, .5f}, {.5f, .5f}, {0, 0}, {100, 50}, {0, 0}, {360, 640, 100, 50}},
        {"centre, pivot top right", {.5f, .5f}, {.5f, .5f}, {1, 1}, {100, 50}, {0, 0}, {260, 590, 100, 50}},
        {"top bar", {0, 1}, {1, 1}, {.5f, 1}, {0, 60}, {0, 0}, {160, 730, 400, 60}},
        {"middle half", {.25f, .5f}, {.75f, .5f}, {.5f, .5f}, {0, 20}, {0, 0}, {260, 630, 200, 20}},
        {"left half, pivot right", {0, 0}, {.5f, 1}, {1, .5f}, {0, 0}, {30, 0}, {190, 490, 200, 300}},
    };
    // One child serves all cases, since each of them sets all five layout fields.
    RectTransform* child = RectTransform::Create("Child", &panel->transform());
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        child->anchorMin = c.anchorMin;
        child->anchorMax = c.anchorMax;
        child->pivot = c.pivot;
        child->sizeDelta = c.sizeDelta;
        child->SetAnchoredPosition(c.anchoredPosition);
        ExpectScreenRect(*child, c.screen);
        Rect r = child->rect();
        EXPECT_NEAR(r.w, c.screen.w, 1e-3f);
        EXPECT_NEAR(r.x, -c.pivot.x * c.screen.w, 1e-3f);  // local origin at the pivot
    }
}

TEST_F(RectTransformTest, LayoutFollowsChangesAboveAtOnce) {
    RectTransform* child = RectTransform::Create("Child", &panel->transform());
    child->Stretch();
    ExpectScreenRect(*child, {160, 490, 400, 300});
    panel->sizeDelta = {200, 100};
    panel->SetAnchoredPosition({-100, 0});
    // The panel's centre moves from x 360 to 260, so a width of 200 starts at 160. Doubling the
    // scale below keeps that centre, and the left edge goes to 260 - 200 = 60.
    ExpectScreenRect(*child, {160, 590, 200, 100});
    panel->transform().SetLocalScale(2);
    ExpectScreenRect(*child, {60, 540, 400, 200});  // scaled about the panel's pivot
}

TEST_F(RectTransformTest, OffsetsAndSizeSettersKeepTheOtherEdges) {
    RectTransform* child = RectTransform::Create("Child", &panel->transform());
    child->anchorMin = {0, 0};
    child->anchorMax = {1, 1};
    // A pivot away from the centre makes the offset setters adjust position as well as size; each
    // must leave the opposite edges in place.
    child->pivot = {0, 1};
    child->SetOffsetMin({10, 20});
    child->SetOffsetMax({-30, -40});
    // Left 160 + 10, bottom 490 + 20, right 560 - 30 and top 790 - 40. Offsets of the upper right
    // corner are negative when they point inwards.
    ExpectScreenRect(*child, {170, 510, 360, 240});
    EXPECT_NEAR(child->offsetMin().x, 10, 1e-4f);
    EXPECT_NEAR(child->offsetMax().y, -40, 1e-4f);

    child->anchorMax = {.5f, 1};  // anchor area 200 wide
    child->SetSizeWithCurrentAnchors(RectAxis::Horizontal, 250);
    EXPECT_NEAR(child->rect().w, 250, 1e-3f);
    // sizeDelta holds only what exceeds the anchor area: 250 - 200 = 50.
    EXPECT_NEAR(child->sizeDelta.x, 50, 1e-3f);

    // The margins are left, bottom, right and top, all positive inwards. The call also restores
    // the full anchors, so the result equals the first rectangle.
    child->StretchWithMargins(10, 20, 30, 40);
    ExpectScreenRect(*child, {170, 510, 360, 240});
}

TEST_F(RectTransformTest, RootCanvasSpansTheScreenInCanvasUnits) {
    Screen::SetSize(1080, 2340);
    auto* scaler = canvasObject->AddComponent<CanvasScaler>();
    scaler->screenMatchMode = ScreenMatchMode::Expand;
    Rect r = canvas->rect();
    // At 1.5 pixels per unit the screen measures 1080 / 1.5 = 720 by 2340 / 1.5 = 1560 units; the
    // extra height becomes more units, not a larger scale.
    EXPECT_NEAR(r.w, 720, 1e-3f);
    EXPECT_NEAR(r.h, 1560, 1e-3f);
    RectTransform* full = RectTransform::Create("Full", &canvasObject->transform());
    full->Stretch();
    ExpectScreenRect(*full, {0, 0, 1080, 2340});
    ExpectScreenRect(*panel, {240, 945, 600, 450});  // 400 × 300 units at 1.5 pixels per unit
}

TEST_F(RectTransformTest, CameraCanvasCornersProjectOntoTheirScreenCorners) {
    GameObject* camObject = world.CreateObject("Camera");
    auto* camera = camObject->AddComponent<Camera>();
    camObject->transform().SetLocalPosition({3, 2, -10});
    canvas->renderMode = CanvasRenderMode::ScreenSpaceCamera;
    canvas->worldCamera = camera;
    canvas->planeDistance = 5;
    panel->SetAnchoredPosition({100, 0});
    panel->pivot = {0, 0};

    Vec3 world3[4];
    Vec2 screen[4];
    panel->GetWorldCorners(world3);
    panel->GetScreenCorners(screen);
    // The same corners are reached in two ways, through the camera's projection and directly, and
    // both must agree. The canvas plane lies at z -10 + 5 = -5.
    for (int i = 0; i < 4; ++i) {
        Vec2 projected = camera->WorldToScreenPoint(world3[i]);
        EXPECT_NEAR(projected.x, screen[i].x, 1e-2f);
        EXPECT_NEAR(projected.y, screen[i].y, 1e-2f);
        EXPECT_NEAR(world3[i].z, -5, 1e-4f);
    }
    Vec3 pivot = panel->worldPosition();
    EXPECT_NEAR(pivot.x, 4, 1e-4f);  // 100 units at 0.01 world units each, from the camera's x
    EXPECT_NEAR(pivot.y, 2, 1e-4f);

    // The inverse of the step above: from the camera's x 3 and y 2 to the origin is -3 and -2
    // world units, or -300 and -200 canvas units from the centre anchor.
    panel->SetWorldPosition({0, 0, 0});
    EXPECT_NEAR(panel->anchoredPosition().x, -300, 1e-2f);
    EXPECT_NEAR(panel->anchoredPosition().y, -200, 1e-2f);
}
