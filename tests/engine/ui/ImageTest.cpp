/*
 * Draws one image in its filled, sliced and aspect-preserving modes and checks the lit pixels
 * against rectangles worked out by hand. The fixture supplies the image on an otherwise black
 * screen; each test changes its fields and constructs a new Frame to see the effect.
 */
#include "engine/ui/Image.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "UiTestScene.h"

using namespace engine;
using namespace engine::testing;

namespace {

// A white 200 × 100 image at x 260..460, y 590..690 on a black screen.
class ImageTest : public ::testing::Test, public HeadlessDevice, public UiTestScene {
protected:
    ImageTest() { image = MakeImage("Image", T(MakeCanvas("canvas")), {260, 590, 200, 100}); }
    // Repeats the rectangle passed to MakeImage above; the two must change together, as the
    // expected pixels are derived from it.
    static constexpr Rect kRect{260, 590, 200, 100};
    Image* image;
};

}  // namespace

TEST_F(ImageTest, FilledImagesDrawOnlyTheFilledPart) {
    struct Case {
        const char* name;
        FillMethod method;
        int origin;
        bool clockwise;
        float amount;
        Rect filled;  // screen pixels expected lit
    };
    // Radial fills sweep about the centre, (360, 640). A quarter clockwise from the top covers the
    // top right quadrant, x 360..460 and y 590 + 50..690. Half a turn counter-clockwise from the
    // bottom passes the right side and so covers the right half.
    const Case cases[] = {
        {"half from the left", FillMethod::Horizontal, kFillOriginLeft, true, 0.5f, {260, 590, 100, 100}},
        {"half from the right", FillMethod::Horizontal, kFillOriginRight, true, 0.5f, {360, 590, 100, 100}},
        {"quarter from the bottom",
         FillMethod::Vertical,
         kFillOriginBottom,
         true,
         0.25f,
         {260, 590, 200, 25}},
        {"half from the top", FillMethod::Vertical, kFillOriginTop, true, 0.5f, {260, 640, 200, 50}},
        {"radial quarter clockwise from the top",
         FillMethod::Radial360,
         kRadialOriginTop,
         true,
         0.25f,
         {360, 640, 100, 50}},
        {"radial half counter-clockwise from the bottom",
         FillMethod::Radial360,
         kRadialOriginBottom,
         false,
         0.5f,
         {360, 590, 100, 100}},
        {"radial full", FillMethod::Radial360, kRadialOriginLeft, true, 1, kRect},
        {"empty", FillMethod::Horizontal, kFillOriginLeft, true, 0, {260, 590, 0, 0}},
    };
    image->type = ImageType::Filled;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every fill field is set anew, so no case depends on the one before it.
        image->fillMethod = c.method;
        image->fillOrigin = c.origin;
        image->fillClockwise = c.clockwise;
        image->fillAmount = c.amount;
        Frame frame(*device);
        int inside = frame.CountLit(c.filled);
        // Counted with a margin of 4 pixels around the image, so that drawing beyond its edges is
        // noticed too.
        int all = frame.CountLit({kRect.x - 4, kRect.y - 4, kRect.w + 8, kRect.h + 8});
        float area = c.filled.w * c.filled.h;
        // For a half fill of 100 × 100 this allows 304 pixels either way. For the empty case the
        // limit below becomes 0, so not one pixel may be lit.
        EXPECT_NEAR(inside, area, area * 0.03f + 4);
        EXPECT_LE(all - inside, 2 * int(c.filled.w + c.filled.h));  // at most a seam of edge pixels outside
    }
}

TEST_F(ImageTest, SlicedSpriteKeepsItsBordersAndPreserveAspectFits) {
    // 30 × 30 sprite: red 10-pixel border, green middle.
    std::vector<uint8_t> px(30 * 30 * 4);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            bool border = x < 10 || x >= 20 || y < 10 || y >= 20;
            uint8_t* p = &px[size_t(y * 30 + x) * 4];
            p[0] = border ? 255 : 0, p[1] = border ? 0 : 255, p[2] = 0, p[3] = 255;
        }
    image->sprite = Sprite::FromTexture(device->CreateTexture(30, 30, px.data(), "frame"));
    for (float& b : image->sprite.border) b = 10;
    image->type = ImageType::Sliced;
    Frame sliced(*device);
    EXPECT_GT(sliced.At(265, 595)[0], 200);  // bottom-left corner stays red
    EXPECT_GT(sliced.At(265, 640)[0], 200);  // left border, 10 wide
    // Plain stretching would widen the 10-pixel border to about 67, and this point, 15 pixels in,
    // would still be red.
    EXPECT_GT(sliced.At(275, 640)[1], 200);  // already the middle
    EXPECT_GT(sliced.At(455, 685)[0], 200);  // top-right corner

    image->type = ImageType::Simple;
    image->preserveAspect = true;
    image->SetNativeSize();
    EXPECT_EQ(image->rectTransform()->sizeDelta, (Vec2{30, 30}));
    RectTransform* rt = image->rectTransform();
    rt->sizeDelta = {200, 100};
    rt->pivot = {1, 0};  // the same rectangle, with the pivot on its right edge
    rt->SetAnchoredPosition({460, 590});
    Frame fitted(*device);  // the square sprite fits as 100 × 100, pushed towards the pivot
    // The scale is the smaller of 200 / 30 and 100 / 30, which gives a width of 100. The 100 left
    // over all goes to the left because the pivot's x is 1, hence x 360.
    EXPECT_EQ(fitted.LitBounds(kRect).w, 100);
    EXPECT_EQ(fitted.LitBounds(kRect).x, 360);
}
