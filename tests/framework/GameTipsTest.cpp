/*
 * Runs the toast shown by GameTips through its life on a stepped World (rise and fade-in, hold,
 * fade-out, rewind and hide) and then checks how its text breaks into lines and fits its
 * background. PopTips starts a toast and world.Step moves it on, so each test pops a message
 * before it reads the TipText.
 */
#include "framework/GameTips.h"

#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

using namespace OrvoFramework;

namespace {

class GameTipsTest : public ::testing::Test {
protected:
    // Steps in frames of 0.05 s. The small tolerance keeps rounding in `t` from adding a frame:
    // 0.55 s gives 11 frames, the last one starting at about 0.5.
    void StepFor(float seconds) {
        for (float t = 0; t < seconds - 1e-4f; t += 0.05f) world.Step(0.05f);
    }
    TipText* tip() const { return GameTips::Instance().tipText(); }
    // Like alpha() and y(), this reads through tip() without a null check, so it is meant for use
    // after a PopTips.
    bool visible() const { return tip()->gameObject().activeSelf(); }
    float alpha() const { return tip()->group->alpha(); }
    float y() const { return tip()->transform().localPosition().y; }

    engine::World world;
};

TEST_F(GameTipsTest, BuildsTheToastAboveEverything) {
    GameTips::Instance().PopTips("你好");
    ASSERT_NE(tip(), nullptr);
    engine::Transform* canvas = GameTips::Instance().transform().Find("TipCanvas");
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->gameObject().GetComponent<engine::Canvas>()->sortingOrder, 32766);
    ASSERT_NE(canvas->Find("Tips/Label"), nullptr);
    EXPECT_EQ(tip()->tipText->text, "你好");
    EXPECT_EQ(tip()->tipText->fontSize, 45);
}

TEST_F(GameTipsTest, RisesHoldsFadesThenRewindsAndHides) {
    GameTips::Instance().PopTips("saved");
    EXPECT_TRUE(visible());
    EXPECT_FLOAT_EQ(alpha(), 0);
    // The steps below land inside successive phases, counted from the pop: 0.55 s is just after
    // the rise, 1.4 s is still in the hold, 2.2 s is more than halfway through the fade, and at
    // 2.55 s the toast is gone.
    StepFor(0.55f);
    EXPECT_NEAR(alpha(), 1, 1e-3);
    EXPECT_NEAR(y(), TipText::kRise, 1e-3);
    StepFor(0.85f);
    EXPECT_NEAR(alpha(), 1, 1e-3) << "held";
    StepFor(0.8f);
    EXPECT_TRUE(visible());
    EXPECT_LT(alpha(), 0.5f);
    StepFor(0.35f);
    EXPECT_FALSE(visible());
    EXPECT_NEAR(y(), 0, 1e-3) << "back at its start for the next toast";
}

TEST_F(GameTipsTest, ASecondToastRestartsAndRunsItsFullTime) {
    GameTips::Instance().PopTips("first");
    // One second in, the first toast is fully risen and held, so a restart has a visible height to
    // undo.
    StepFor(1.0f);
    ASSERT_NEAR(y(), TipText::kRise, 1e-3);

    GameTips::Instance().PopTips("second");
    EXPECT_EQ(tip()->tipText->text, "second");
    EXPECT_FLOAT_EQ(alpha(), 0);
    EXPECT_NEAR(y(), 0, 1e-3) << "the first toast is rewound at once";

    StepFor(0.5f);
    EXPECT_NEAR(y(), TipText::kRise, 1e-3) << "rises from the start, not from where the first one was";
    // This makes 2.4 s for the second toast but 3.4 s since the first, which alone would have been
    // hidden by 2.55 s. Another 0.15 s brings the second to its own 2.55 s.
    StepFor(1.9f);
    EXPECT_TRUE(visible()) << "the first toast's end must not cut the second short";
    StepFor(0.15f);
    EXPECT_FALSE(visible());
    EXPECT_NEAR(y(), 0, 1e-3);
}

TEST_F(GameTipsTest, RunsOnRealTimeWhileTheGameIsPaused) {
    world.SetTimeScale(0);
    GameTips::Instance().PopTips("paused");
    StepFor(0.55f);
    EXPECT_NEAR(alpha(), 1, 1e-3);
    // 0.55 s plus 2 s is the same 2.55 s after which a toast is gone in a running game, here with
    // game time standing still.
    StepFor(2.0f);
    EXPECT_FALSE(visible());
}

}  // namespace

namespace {

// The toast's background and how its text lays out inside it.
struct ToastBox {
    engine::Vec2 size;
    engine::Vec2 text;  // the text as drawn: wrapped to the room inside when it wraps
    bool wraps = false;
};

// Expects a toast that is already laid out. Wrapped text is measured at the label's width, because
// its height depends on where the lines break; text that does not wrap is measured at its natural
// size.
ToastBox Measure(TipText& tip) {
    ToastBox box;
    box.size = tip.GetComponent<engine::RectTransform>()->sizeDelta;
    box.wraps = tip.tipText->horizontalOverflow == engine::HorizontalWrapMode::Wrap;
    const engine::Rect label = tip.tipText->GetComponent<engine::RectTransform>()->rect();
    box.text = box.wraps ? tip.tipText->PreferredSize(label.w) : tip.tipText->PreferredSize();
    return box;
}

}  // namespace

TEST_F(GameTipsTest, EveryToastFitsItsBackgroundAndTheScreen) {
    // A toast too wide for one line breaks between phrases, so no word is cut, and wraps where it must
    // when a phrase alone is too wide.
    const struct {
        const char* text;
        bool wraps;
        const char* shown;  // nullptr: as given
    } cases[] = {
        {"你好", false, nullptr},
        {"请先完成引导！", false, nullptr},
        {"本局已达使用上限！", false, nullptr},
        {"请先阅读并同意《用户协议》和《隐私政策》", false, "请先阅读并同意\n《用户协议》和\n《隐私政策》"},
        {"存档目录无法写入，本次游戏进度不会保存", false, "存档目录无法写入，\n本次游戏进度不会保存"},
        {"未获得微信授权，无法提现", false, "未获得微信授权，\n无法提现"},
        {"网络不太好，请稍后再试。提现申请已收到，审核通过后将在一到三个工作日内到账，请留意微信消息", true,
         nullptr},
    };
    // The cases share one world and do not wait for the previous toast to end, so each message
    // also has to replace the line breaks and the size the last one left.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        GameTips::Instance().PopTips(c.text);
        world.Step(0.05f);
        ASSERT_GT(tip()->tipText->PreferredSize().x, 0) << "the default font is needed to measure";
        const ToastBox box = Measure(*tip());
        EXPECT_EQ(box.wraps, c.wraps);
        EXPECT_EQ(tip()->tipText->text, c.shown ? c.shown : c.text);
        // 640 leaves 40 units at either side of 720. At that widest box the check on the text
        // below allows it 540 units.
        EXPECT_LE(box.size.x, 640) << "within the 720-unit design with a margin each side";
        // Inside the background with room to spare on every side.
        EXPECT_LE(box.text.x, box.size.x - 2 * 50);
        EXPECT_LE(box.text.y, box.size.y - 2 * 20);
    }
}

TEST_F(GameTipsTest, TheMessageIsKeptAsAskedWhileItsLinesBreak) {
    const std::string text = "未获得微信授权，无法提现";
    GameTips::Instance().PopTips(text);
    world.Step(0.05f);
    EXPECT_EQ(tip()->message(), text);
    // The drawn text has a line break after the comma, so it differs from the message. A caller
    // that compares messages has to use message().
    EXPECT_NE(tip()->tipText->text, text);
}
