#include "engine/ui/Text.h"

#include <gtest/gtest.h>

#include "UiTestScene.h"
#include "engine/ui/Font.h"

using namespace engine;
using namespace engine::testing;

namespace {

// A white text element of 600 × 200 at x 60..660, y 540..740 on a black screen.
class TextTest : public ::testing::Test, public HeadlessDevice, public UiTestScene {
protected:
    TextTest() {
        RectTransform* rt = Place(RectTransform::Create("Label", &T(MakeCanvas("canvas"))), kRect);
        text = rt->gameObject().AddComponent<Text>();
        text->color = Color::White();
        text->fontSize = 40;
    }
    static constexpr Rect kRect{60, 540, 600, 200};
    Text* text;
};

}  // namespace

TEST_F(TextTest, ChineseTextsDrawInsideTheirRectangle) {
    text->alignment = TextAnchor::MiddleCenter;
    for (const char* s : {"蜂巢消消乐", "请先完成引导！", "继续游戏", "最高分"}) {
        SCOPED_TRACE(s);
        ASSERT_TRUE(Font::Default()->HasGlyphs(s));
        text->text = s;
        Frame frame(*device);
        int inside = frame.CountLit(kRect);
        EXPECT_GT(inside, 200);
        EXPECT_EQ(frame.CountLit({0, 0, 720, 1280}), inside);
        Rect ink = frame.LitBounds(kRect);
        EXPECT_NEAR(ink.x + ink.w / 2, 360, 12);  // centred (full-width punctuation inks its left half)
        EXPECT_NEAR(ink.y + ink.h / 2, 640, 12);
        EXPECT_LT(ink.h, 48);  // one line of a 40-unit font
    }
}

TEST_F(TextTest, WrapsToTheWidthAndTruncatesToTheHeight) {
    text->text = "请先完成引导！请先完成引导！";  // 14 characters, about 560 units on one line
    text->alignment = TextAnchor::UpperLeft;
    Frame wide(*device);
    Rect oneLine = wide.LitBounds(kRect);

    text->rectTransform()->sizeDelta = {200, 200};
    Frame narrow(*device);
    Rect wrapped = narrow.LitBounds(kRect);
    EXPECT_LE(wrapped.x + wrapped.w, kRect.x + 200);
    EXPECT_GT(wrapped.h, 3 * oneLine.h);                           // five lines of at most five characters
    EXPECT_NEAR(wrapped.y + wrapped.h, oneLine.y + oneLine.h, 2);  // both start at the top

    text->rectTransform()->sizeDelta = {200, 100};  // only two whole lines fit
    Frame truncated(*device);
    Rect two = truncated.LitBounds(kRect);
    EXPECT_LT(two.h, 100);
    EXPECT_GT(two.h, oneLine.h + 20);

    text->verticalOverflow = VerticalWrapMode::Overflow;
    Frame overflowing(*device);
    EXPECT_GT(overflowing.LitBounds({0, 0, 720, 1280}).h, 3 * oneLine.h);
}

TEST_F(TextTest, RendersAgainOnlyWhenTheLayoutChanges) {
    text->text = "最高分";
    Frame first(*device);
    Frame second(*device);
    EXPECT_EQ(text->renderCount(), 1);

    text->color = Color::Hex(0xff0000);  // tinted, not re-rendered
    text->rectTransform()->SetAnchoredPosition({100, 100});
    text->transform().SetLocalScale(1.5f);
    Frame moved(*device);
    EXPECT_EQ(text->renderCount(), 1);
    Rect ink = moved.LitBounds({0, 0, 720, 1280});
    const uint8_t* p = moved.At(int(ink.x + ink.w / 2), int(ink.y + ink.h / 2));
    EXPECT_EQ(p[1], 0);  // red tint: no green anywhere

    text->text = "继续游戏";
    Frame changed(*device);
    EXPECT_EQ(text->renderCount(), 2);
    text->rectTransform()->sizeDelta = {300, 200};  // a new wrap width
    Frame narrower(*device);
    EXPECT_EQ(text->renderCount(), 3);
}

TEST_F(TextTest, BestFitPicksTheLargestSizeThatFits) {
    text->alignment = TextAnchor::MiddleCenter;
    text->resizeTextForBestFit = true;
    text->resizeTextMinSize = 10;
    text->resizeTextMaxSize = 150;
    text->text = "最高分";
    Frame grown(*device);
    EXPECT_GT(text->fontSizeUsed(), 100);  // bounded by the 200-unit height
    EXPECT_LE(grown.LitBounds({0, 0, 720, 1280}).h, 200);

    std::string longText;
    for (int i = 0; i < 10; ++i) longText += "请先完成引导！";  // five lines at 40: one would be dropped
    text->text = longText;
    Frame shrunk(*device);
    EXPECT_LT(text->fontSizeUsed(), 40);
    EXPECT_GE(text->fontSizeUsed(), 30);  // not smaller than needed
    EXPECT_EQ(shrunk.CountLit({0, 0, 720, 1280}), shrunk.CountLit(kRect));
}
