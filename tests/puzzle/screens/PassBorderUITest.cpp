#include "puzzle/screens/PassBorderUI.h"

#include <gtest/gtest.h>

#include <array>

#include "EndGamePopupFixture.h"
#include "engine/Screen.h"
#include "puzzle/cash/RedPackManager.h"
#include "puzzle/server/UserGameDataManager.h"

namespace {

using endgame_test::EndGamePopupTest;

WithdrawConfig Tier(const char* id, int cash, int videoNumLimit) {
    WithdrawConfig tier;
    tier.id = id;
    tier.cash = cash;
    tier.videoNumLimit = videoNumLimit;
    return tier;
}

TEST(PassBorderUIRules, WithdrawProgressSplitsTheBarAtThirtyPerCentOfTheVideos) {
    struct Case {
        int previous, limit, videoNum;
        bool full;
        const char* text;
        float value;
    };
    const Case cases[] = {
        {0, 10, 3, false, "50.0%", 0.5f},       // span 10, knee 3: the knee is half the bar
        {0, 10, 5, false, "64.3%", 0.642857f},  // 50 + 2/7 of the second half
        {0, 10, 1, false, "16.7%", 0.166667f},
        {10, 20, 10, false, "0%", 0},             // exactly at the previous tier's limit
        {10, 20, 7, false, "0%", 0},              // below it (videos of an older tier count for nothing)
        {10, 20, 20, true, "100%", 1},            // at the limit
        {10, 20, 31, true, "100%", 1},            // above it
        {10, 13, 10, false, "0%", 0},             // span 3: knee 0, nothing done
        {10, 13, 11, false, "66.7%", 0.666667f},  // knee 0: the first video is already in the second half
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.previous << ".." << c.limit << " with " << c.videoNum);
        PassBorderUI::Progress p = PassBorderUI::WithdrawProgress(c.previous, c.limit, c.videoNum);
        EXPECT_EQ(p.full, c.full);
        EXPECT_EQ(p.percentText, c.text);
        if (!c.full) {
            EXPECT_NEAR(p.value, c.value, 1e-4);
        }
    }
}

TEST(PassBorderUIRules, CashTextDropsTrailingZeros) {
    const std::pair<int, const char*> cases[] = {{30, "0.3"}, {2000, "20"}, {1234, "12.34"},
                                                 {5, "0.05"}, {0, "0"},     {150, "1.5"}};
    for (auto [fen, text] : cases) EXPECT_EQ(PassBorderUI::CashText(fen), text) << fen;
}

// The cash widget leaves the top bar for the dialog canvas without moving on screen, and comes back to
// the very place it had.
TEST(PassBorderUIRules, TheCashWidgetIsLiftedInPlaceAndPutBack) {
    engine::Screen::SetSize(720, 1280);
    engine::World world;
    auto makeCanvas = [&](const char* name, int order) {
        engine::GameObject* object = world.CreateObject(name);
        object->AddComponent<engine::RectTransform>();
        object->AddComponent<engine::Canvas>()->sortingOrder = order;
        return &object->transform();
    };
    engine::Transform* hud = makeCanvas("Hud", 1);
    engine::Transform* dialogs = makeCanvas("Dialogs", 6);
    engine::RectTransform* topInfo = engine::RectTransform::Create("topInfo", hud);
    topInfo->AnchorAt({0.5f, 1}, {0, -100});
    topInfo->sizeDelta = {600, 120};
    topInfo->transform().SetLocalScale(0.9f);
    engine::RectTransform* cash = engine::RectTransform::Create("cash", &topInfo->transform());
    cash->anchorMin = {0, 0};
    cash->anchorMax = {0.3f, 1};
    cash->sizeDelta = {0, -20};
    cash->SetAnchoredPosition({40, 4});
    engine::RectTransform::Create("other", &topInfo->transform());
    engine::RectTransform::Create("popup", dialogs);

    auto corners = [](const engine::RectTransform& rt) {
        std::array<engine::Vec2, 4> c;
        rt.GetScreenCorners(c.data());
        return c;
    };
    auto expectSamePlace = [](const std::array<engine::Vec2, 4>& a, const std::array<engine::Vec2, 4>& b) {
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(a[i].x, b[i].x, 0.01f) << i;
            EXPECT_NEAR(a[i].y, b[i].y, 0.01f) << i;
        }
    };
    const auto before = corners(*cash);
    const engine::Vec3 localBefore = cash->transform().localPosition();

    PassBorderUI::CashPlacement placement = PassBorderUI::LiftTo(*cash, *dialogs);
    EXPECT_EQ(cash->transform().parent(), dialogs);
    EXPECT_EQ(cash->transform().GetSiblingIndex(), dialogs->childCount() - 1) << "drawn above the popup";
    const auto lifted = corners(*cash);
    // The top bar's 0.9 scale is dropped (unit scale above the popup), so compare the centres.
    EXPECT_NEAR((lifted[0].x + lifted[2].x) / 2, (before[0].x + before[2].x) / 2, 0.01f);
    EXPECT_NEAR((lifted[0].y + lifted[2].y) / 2, (before[0].y + before[2].y) / 2, 0.01f);

    PassBorderUI::PutBack(*cash, topInfo->transform(), placement);
    EXPECT_EQ(cash->transform().parent(), &topInfo->transform());
    EXPECT_EQ(cash->transform().localPosition(), localBefore);
    expectSamePlace(corners(*cash), before);
}

// The tier list is replaced whole by a server answer while the popup is up: the popup never reads the
// old list's storage and lets go of a tier the new list no longer has at that place.
TEST_F(EndGamePopupTest, AReplacedTierListLeavesNoStaleTier) {
    RedPackManager::Instance().SetConfigs({Tier("1", 30, 10), Tier("2", 2000, 20)});
    UserGameData& user = UserGameDataManager::Instance().data;
    user.withdrawRecord = {};
    user.withdrawRecord[0] = 1;
    PassBorderUI* popup = popups().ShowDialog<PassBorderUI>();
    ASSERT_NE(popup, nullptr);
    ASSERT_NE(popup->withdrawConfig(), nullptr);
    EXPECT_EQ(popup->withdrawConfig()->id, "2");

    RedPackManager::Instance().SetConfigs({Tier("1", 30, 10)});  // shorter
    EXPECT_EQ(popup->withdrawConfig(), nullptr);
    RedPackManager::Instance().SetConfigs({Tier("1", 30, 10), Tier("5", 500, 40)});  // another tier there
    EXPECT_EQ(popup->withdrawConfig(), nullptr);
    RedPackManager::Instance().SetConfigs(
        {Tier("1", 30, 10), Tier("2", 3000, 30)});  // the same tier, new copy
    ASSERT_NE(popup->withdrawConfig(), nullptr);
    EXPECT_EQ(popup->withdrawConfig(), &RedPackManager::Instance().configs[1]);
    EXPECT_EQ(popup->withdrawConfig()->cash, 3000);
    popup->Close();
    StepFor(0.1f);
}

// The popup reads the next tier and the previous tier's limit from the tier list: the second tier of
// {10 videos, 20 videos} with the first withdrawn.
TEST_F(EndGamePopupTest, TheProgressDisplayFollowsTheNextTier) {
    struct Case {
        int videoNum;
        const char* text;
        bool full;
        float value;
    };
    const Case cases[] = {{13, "50.0%", false, 0.5f},
                          {15, "64.3%", false, 0.642857f},
                          {10, "0%", false, 0},
                          {20, "100%", true, 0}};
    RedPackManager::Instance().SetConfigs({Tier("1", 30, 10), Tier("2", 2000, 20)});
    UserGameData& user = UserGameDataManager::Instance().data;
    user.withdrawRecord[0] = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.videoNum);
        user.videoNum = c.videoNum;
        PassBorderUI* popup = popups().ShowDialog<PassBorderUI>();
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->withdrawConfig(), &RedPackManager::Instance().configs[1]);
        EXPECT_EQ(popup->txtRedPackCash->text, "20元");
        EXPECT_EQ(popup->redSliderPercent->text, c.text);
        EXPECT_EQ(popup->redSliderFull->activeSelf(), c.full);
        EXPECT_NEAR(popup->redEnvelope->value(), c.value, 1e-4) << "a full bar keeps the reset value";
        EXPECT_TRUE(popup->btnRedEnvelope->activeSelf());
        EXPECT_FALSE(popup->btnRedEnvelopeGray->activeSelf());
        popup->Close();
        StepFor(0.1f);
    }

    // Every tier withdrawn: the display keeps its reset state.
    user.withdrawRecord[1] = 1;
    PassBorderUI* popup = popups().ShowDialog<PassBorderUI>();
    EXPECT_EQ(popup->withdrawConfig(), nullptr);
    EXPECT_FLOAT_EQ(popup->redEnvelope->value(), 0);
    EXPECT_FALSE(popup->redSliderFull->activeSelf());
    EXPECT_EQ(popup->txtRedPackCash->text, "--") << "no tier is next";
}

// A tier withdrawn while the popup is up (from the withdraw panel over it) gives way to the next one
// within a second; so does a video that fills the bar.
TEST_F(EndGamePopupTest, TheProgressFollowsAWithdrawalMadeWhileShown) {
    RedPackManager::Instance().SetConfigs({Tier("1", 30, 10), Tier("2", 2000, 20)});
    UserGameData& user = UserGameDataManager::Instance().data;
    user.videoNum = 10;
    PassBorderUI* popup = popups().ShowDialog<PassBorderUI>();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->txtRedPackCash->text, "0.3元");
    EXPECT_EQ(popup->redSliderPercent->text, "100%");
    EXPECT_TRUE(popup->redSliderFull->activeSelf());

    user.withdrawRecord[0] = 1;
    StepFor(1.1f);
    EXPECT_EQ(popup->txtRedPackCash->text, "20元");
    EXPECT_EQ(popup->redSliderPercent->text, "0%");
    EXPECT_FALSE(popup->redSliderFull->activeSelf()) << "the full image of the withdrawn tier goes";

    user.videoNum = 20;
    StepFor(1.1f);
    EXPECT_EQ(popup->redSliderPercent->text, "100%");
    EXPECT_TRUE(popup->redSliderFull->activeSelf());

    user.withdrawRecord[1] = 1;
    StepFor(1.1f);
    EXPECT_EQ(popup->txtRedPackCash->text, "--");
    EXPECT_FALSE(popup->redSliderFull->activeSelf());
    popup->Close();
    StepFor(0.1f);
}

TEST_F(EndGamePopupTest, TheWithdrawalBlockShowsOnlyInTheCashEdition) {
    for (bool cash : {true, false}) {
        host->cashEdition = cash;
        PassBorderUI* popup = popups().ShowDialog<PassBorderUI>();
        EXPECT_EQ(popup->redPackGroup->activeSelf(), cash);
        popup->Close();
        StepFor(0.1f);
    }
}

TEST_F(EndGamePopupTest, AScoreOfZeroShowsZeroAtOnce) {
    save().curScore = 0;
    PassBorderUI* popup = popups().ShowDialog<PassBorderUI>();
    EXPECT_EQ(popup->txtScore->text, "0");
    StepFor(0.5f);
    EXPECT_EQ(popup->txtScore->text, "0");
}

TEST_F(EndGamePopupTest, TheScoreCountsUpToTheFinalScoreWithinASecond) {
    save().curScore = 480;
    PassBorderUI* popup = popups().ShowDialog<PassBorderUI>();
    EXPECT_EQ(popup->txtScore->text, "1") << "the first step adds exactly 1";
    StepFor(0.5f);
    const int halfway = std::stoi(popup->txtScore->text);
    EXPECT_GT(halfway, 100);
    EXPECT_LT(halfway, 480);
    StepFor(0.6f);
    EXPECT_EQ(popup->txtScore->text, "480");
}

// The controls appear only once the score copy has faded, right after the interstitial was requested.
TEST_F(EndGamePopupTest, TheControlsWaitForTheFadeAndTheInterstitial) {
    save().curScore = 900;
    PassBorderUI* popup = popups().ShowDialog<PassBorderUI>();
    ASSERT_FALSE(popup->button->activeSelf());
    bool copySeen = false;
    float shownAt = -1;
    for (float t = 0; t < 3.0f && shownAt < 0; t += kFrame) {
        world.Step(kFrame);
        if (popup->scoreAnim()) copySeen = true;
        const int inters = host->Count("ShowOptimizedInter", PassBorderUI::kInterSituation);
        if (popup->button->activeSelf()) {
            shownAt = t;
            EXPECT_EQ(inters, 1);
            EXPECT_EQ(popup->scoreAnim(), nullptr);
        } else {
            EXPECT_EQ(inters, 0) << "at " << t;
        }
    }
    EXPECT_TRUE(copySeen) << "the score copy grows from 1 s on";
    EXPECT_GT(shownAt, 1.8f);
    EXPECT_LT(shownAt, 2.3f);
}

// Closing the popup in the middle of the fade: the copy goes with it, and the fade, hosted by the in-game
// screen, still ends in the interstitial (once).
TEST_F(EndGamePopupTest, ClosingDuringTheFadeStillRequestsTheInterstitialOnce) {
    save().curScore = 900;
    PassBorderUI* popup = popups().ShowDialog<PassBorderUI>();
    StepFor(1.3f);
    ASSERT_NE(popup->scoreAnim(), nullptr);
    popup->Close();
    StepFor(0.2f);
    EXPECT_EQ(popup->scoreAnim(), nullptr);
    EXPECT_EQ(host->Count("ShowOptimizedInter", PassBorderUI::kInterSituation), 1);
    StepFor(2.0f);
    EXPECT_EQ(host->Count("ShowOptimizedInter", PassBorderUI::kInterSituation), 1);
}

}  // namespace
