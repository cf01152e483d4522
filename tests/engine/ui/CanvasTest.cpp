/*
 * Renders small UI scenes on a headless device and reads pixels back to check what a canvas puts
 * on screen: paint order, group fading, mask clipping and camera canvases. Each test builds its
 * tree with the scene helpers, then constructs a Frame and samples it. A Frame holds the scene as
 * it was when constructed, so a change to the tree needs another Frame before it can be checked.
 * Rectangles are given relative to the parent, with y running upwards.
 */
#include "engine/ui/Canvas.h"

#include <gtest/gtest.h>

#include "UiTestScene.h"
#include "engine/Camera.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectMask.h"

using namespace engine;
using namespace engine::testing;

namespace {

class CanvasTest : public ::testing::Test, public HeadlessDevice, public UiTestScene {
protected:
    // The base classes are constructed before this body runs, so the scene is ready to take a
    // canvas. HeadlessDevice is listed first and therefore also outlives the scene.
    CanvasTest() { canvas = MakeCanvas("canvas"); }
    Canvas* canvas;
};

const Color kRed = Color::Hex(0xff0000), kGreen = Color::Hex(0x00ff00), kBlue = Color::Hex(0x0000ff);

// Which of red, green and blue dominates a pixel ('r', 'g', 'b'), or '-' for dark.
char Dominant(const uint8_t* p) {
    if (std::max({p[0], p[1], p[2]}) < 60) return '-';
    // Ties go to red, then to green, so a white or grey pixel reads as 'r'; use this only on
    // clearly coloured scenes.
    return p[0] >= p[1] && p[0] >= p[2] ? 'r' : p[1] >= p[2] ? 'g' : 'b';
}

}  // namespace

TEST_F(CanvasTest, DrawsInHierarchyOrder) {
    Image* back = MakeImage("Back", T(canvas), {0, 0, 720, 1280}, kRed);
    MakeImage("Front", T(canvas), {0, 0, 360, 1280}, kGreen);
    MakeImage("BackChild", T(back), {500, 600, 100, 100}, kBlue);
    Image* hidden = MakeImage("Hidden", T(back), {100, 100, 100, 100}, kBlue);
    Frame frame(*device);
    EXPECT_EQ(Dominant(frame.At(600, 100)), 'r');   // only the back
    EXPECT_EQ(Dominant(frame.At(100, 1000)), 'g');  // the later sibling covers the earlier one
    EXPECT_EQ(Dominant(frame.At(550, 650)), 'b');   // a child covers its parent
    EXPECT_EQ(Dominant(frame.At(150, 150)), 'g');   // and is covered by its parent's later sibling
    // Back and the canvas span the same area, so the image stays on the same pixels and only its
    // place in the order changes.
    hidden->transform().SetParent(&canvas->transform(), false);  // now the last sibling
    Frame again(*device);
    EXPECT_EQ(Dominant(again.At(150, 150)), 'b');
}

// The inner pixel is 0.25 * 255 + 0.75 * 128, about 160. Had the inner group's 0.5 been used
// alone, it would be about 191.
TEST_F(CanvasTest, FadingGroupsMultiplyTheirAlphas) {
    Image* outer = MakeImage("Outer", T(canvas), {0, 0, 100, 100});
    Image* inner = MakeImage("Inner", T(outer), {50, 0, 50, 100});
    Image* apart = MakeImage("Apart", T(inner), {25, 50, 25, 50});
    outer->gameObject().AddComponent<CanvasGroup>()->SetAlpha(0.5f);
    inner->gameObject().AddComponent<CanvasGroup>()->SetAlpha(0.5f);
    auto* own = apart->gameObject().AddComponent<CanvasGroup>();
    own->ignoreParentGroups = true;
    own->SetAlpha(1);
    Frame frame(*device);
    EXPECT_NEAR(frame.At(25, 25)[0], 128, 2);       // 0.5 over black
    EXPECT_NEAR(frame.At(60, 25)[0], 128 + 32, 3);  // 0.25 over the outer's 0.5
    EXPECT_EQ(frame.At(90, 90)[0], 255);            // starts afresh
}

TEST_F(CanvasTest, RectMaskClipsItsChildren) {
    // The mask's own image is transparent, so the lit pixels counted below can only come from its
    // child.
    Image* mask = MakeImage("Mask", T(canvas), {100, 100, 200, 100}, Color::Hex(0x000000, 0));
    mask->gameObject().AddComponent<RectMask>();
    std::vector<uint8_t> white(16 * 16 * 4, 255);
    Sprite frame = Sprite::FromTexture(device->CreateTexture(16, 16, white.data(), "white"));
    for (float& b : frame.border) b = 4;
    struct Case {
        const char* name;
        ImageType type;
        float rotation;
    };
    for (const Case& c : {Case{"flat", ImageType::Simple, 0}, Case{"sliced sprite", ImageType::Sliced, 0},
                          Case{"rotated", ImageType::Simple, 30}}) {
        SCOPED_TRACE(c.name);
        Image* wide = MakeImage("Wide", T(mask), {0, 0, 720, 720});
        wide->rectTransform()->pivot = {0.5f, 0.5f};
        // The square reaches at least 360 from its centre in every direction, while the mask's
        // corners are only about 112 away.
        wide->rectTransform()->SetAnchoredPosition(
            {100, 50});  // centred on the mask, enclosing it at any angle
        wide->type = c.type;
        if (c.type == ImageType::Sliced) wide->sprite = frame;
        wide->transform().SetLocalRotation(c.rotation);
        Frame drawn(*device);
        EXPECT_NEAR(drawn.CountLit({0, 0, 720, 1280}), 200 * 100, 200);
        Rect lit = drawn.LitBounds({0, 0, 720, 1280});  // within a pixel: the rasteriser rounds slanted edges
        EXPECT_NEAR(lit.x, 100, 1);
        EXPECT_NEAR(lit.y, 100, 1);
        EXPECT_NEAR(lit.x + lit.w, 300, 1);
        EXPECT_NEAR(lit.y + lit.h, 200, 1);
        // An image left over from one case would light the whole mask by itself and hide a failure
        // in the next.
        world.Destroy(&wide->gameObject());
        world.Step(0.016f);
    }
}

TEST_F(CanvasTest, CameraCanvasDrawsWithItsCameraBelowOverlays) {
    auto* camera = world.CreateObject("Camera")->AddComponent<Camera>();
    camera->backgroundColor = Color::Black();
    camera->transform().SetLocalPosition({5, 5, 0});  // does not move the canvas on screen
    // The overlay must win at (150, 50), where both images lie, in spite of this canvas's sorting
    // order of 100.
    Canvas* onCamera = MakeCanvas("on camera", 100);
    onCamera->renderMode = CanvasRenderMode::ScreenSpaceCamera;
    onCamera->worldCamera = camera;
    MakeImage("Below", T(onCamera), {0, 0, 200, 200}, kRed);
    MakeImage("Above", T(canvas), {100, 0, 200, 200}, kGreen);
    Frame frame(*device);
    EXPECT_EQ(Dominant(frame.At(50, 50)), 'r');
    EXPECT_EQ(Dominant(frame.At(150, 50)), 'g');

    camera->gameObject().SetActive(false);  // no camera, no camera canvas
    Frame without(*device);
    EXPECT_EQ(Dominant(without.At(50, 50)), '-');
}
