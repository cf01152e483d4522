/*
 * Runs tweens on one image by stepping the world by hand, comparing the animated values half-way
 * and after the end, and checks that destroying the image ends its tweens.
 */
#include "engine/ui/UiTweens.h"

#include <gtest/gtest.h>

#include "UiTestScene.h"
#include "engine/ui/CanvasGroup.h"

using namespace engine;
using namespace engine::testing;

namespace {

class UiTweensTest : public ::testing::Test, public UiTestScene {
protected:
    UiTweensTest() { image = MakeImage("Image", T(MakeCanvas("canvas")), {100, 100, 200, 100}); }
    void Run(float seconds) {
        // Rounding in the sum of t may add one step. The half-way tolerances allow for it: one
        // step of 0.05 moves the position and the width by 10 units, within 12.
        for (float t = 0; t < seconds; t += 0.05f) world.Step(0.05f);
    }
    Image* image;
};

}  // namespace

TEST_F(UiTweensTest, TweensReachTheirEndValuesLinearlyWhenAskedTo) {
    RectTransform* rt = image->rectTransform();
    auto* group = image->gameObject().AddComponent<CanvasGroup>();
    image->type = ImageType::Filled;
    UiTweens::Fade(*group, 0, 1).SetEase(Ease::Linear);
    UiTweens::Fade(*image, 0.5f, 1).SetEase(Ease::Linear);
    UiTweens::FillAmount(*image, 0, 1).SetEase(Ease::Linear);
    UiTweens::AnchorPos(*rt, {300, 500}, 1).SetEase(Ease::Linear);
    UiTweens::SizeDelta(*rt, {0, 0}, 1).SetEase(Ease::Linear);
    UiTweens::ColorTo(*image, Color::Hex(0x000000, 0.5f), 1).SetEase(Ease::Linear);
    world.Step(0);  // the tweens join
    Run(0.5f);
    EXPECT_NEAR(group->alpha(), 0.5f, 0.06f);
    EXPECT_NEAR(rt->anchoredPosition().x, 200, 12);
    EXPECT_NEAR(rt->sizeDelta.x, 100, 12);
    EXPECT_NEAR(image->fillAmount, 0.5f, 0.06f);
    // About 1.1 seconds have now passed, beyond the one-second duration, so the end values can be
    // compared exactly.
    Run(0.6f);
    EXPECT_FLOAT_EQ(group->alpha(), 0);
    EXPECT_EQ(rt->anchoredPosition(), (Vec2{300, 500}));
    EXPECT_EQ(rt->sizeDelta, (Vec2{0, 0}));
    EXPECT_FLOAT_EQ(image->fillAmount, 0);
    EXPECT_EQ(image->color, Color::Hex(0x000000, 0.5f));
}

TEST_F(UiTweensTest, TweenDiesWithTheElementItChanges) {
    Tween move = UiTweens::AnchorPosY(*image->rectTransform(), 900, 1);
    Tween fade = UiTweens::Fade(*image, 0, 1);
    // At most about 0.4 of the one second runs in this test, so the tweens cannot end by
    // finishing.
    Run(0.2f);
    EXPECT_TRUE(move.IsActive());
    world.Destroy(&image->gameObject());
    Run(0.2f);
    EXPECT_FALSE(move.IsActive());
    EXPECT_FALSE(fade.IsActive());
}
