// The withdraw panel and its tier rows on bare templates, without a server: the progress rule, the row
// states, rows that follow the tier list, and the clicks that must send nothing.
#include "puzzle/cash/RedPacketBorderUI.h"

#include "../screens/EndGamePopupFixture.h"
#include "../screens/ScreenFixture.h"
#include "CashPopupTemplates.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "framework/GameTips.h"
#include "framework/PopupManager.h"
#include "framework/TipText.h"
#include "platform/HostPlugin.h"
#include "puzzle/cash/RedPackManager.h"
#include "puzzle/server/RqServerHelper.h"
#include "puzzle/server/UserGameDataManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(TierProgressRules, ProgressOfATierFillsHalfTheBarWithThirtyPercentOfItsVideos) {
    struct Case {
        int previous, limit, videos;
        float percent;
    };
    const Case cases[] = {
        // Tier 2 at 30 videos after tier 1 at 10: S = 20, k = 6.
        {10, 30, 13, 25},
        {10, 30, 16, 50},
        {10, 30, 23, 75},
        {10, 30, 30, 100},
        {10, 30, 40, 100},  // more videos than the tier needs
        {10, 30, 10, 0},
        {10, 30, 4, 0},  // fewer than the tier before: never below an empty bar
        // First tier of 3 videos: k = 0, so the first video already passes the knee.
        {0, 3, 0, 0},
        {0, 3, 1, 50 + 1.f / 3 * 50},
        {0, 3, 3, 100},
        // A tier that adds no video (S = 0) or asks for fewer than the tier before (S < 0).
        {5, 5, 5, 100},
        {5, 5, 4, 0},
        {8, 5, 6, 100},
        {8, 5, 4, 0},
    };
    for (const Case& c : cases) {
        const float percent = RedPackManager::TierProgressPercent(c.previous, c.limit, c.videos);
        EXPECT_NEAR(percent, c.percent, 1e-3f) << c.previous << " " << c.limit << " " << c.videos;
        EXPECT_GE(percent, 0.f);
        EXPECT_LE(percent, 100.f);
    }
}

TEST(RedPacketItemRules, PercentTexts) {
    struct Case {
        float percent;
        bool withdrawn;
        const char* text;
    };
    const Case cases[] = {{25, false, "25%"}, {46.4f, false, "46%"}, {66.6f, false, "67%"},
                          {0, false, "0%"},   {100, false, "100%"},  {30, true, "100%"},
                          {0, true, "100%"}};
    for (const Case& c : cases) EXPECT_EQ(RedPacketItem::PercentText(c.percent, c.withdrawn), c.text);
}

WithdrawConfig Tier(const char* id, int cash, int videos, int loginDays = 0, int score = 0) {
    WithdrawConfig tier;
    tier.id = id;
    tier.cash = cash;
    tier.videoNumLimit = videos;
    tier.loginDayLimit = loginDays;
    tier.totalScoreLimit = score;
    return tier;
}

class RedPacketBorderUITest : public ScreenFixture {
protected:
    RedPacketBorderUITest() {
        cash_test::RegisterBareCashTemplates();
        engine::log::SetSink([this](engine::LogLevel, const std::string& line) { log.push_back(line); });
        RedPackManager::Instance().SetConfigs({});
    }
    ~RedPacketBorderUITest() override { engine::log::SetSink({}); }

    RedPacketBorderUI* Show() {
        RedPacketBorderUI* panel = OrvoFramework::PopupManager::Instance().ShowDialog<RedPacketBorderUI>();
        world.Step(0.02f);
        world.Step(0.02f);
        return panel;
    }
    // Game time in frames of 0.1 s (the engine caps one frame's time).
    void Advance(float seconds) {
        for (float t = 0; t < seconds; t += 0.1f) world.Step(0.1f);
    }
    int Logged(const std::string& part) const {
        int n = 0;
        for (const std::string& line : log) n += line.find(part) != std::string::npos;
        return n;
    }
    static UserGameData& Record() { return UserGameDataManager::Instance().data; }

    std::vector<std::string> log;
    engine::World world;
};

TEST_F(RedPacketBorderUITest, RowsShowLockedReadyAndWithdrawnTiers) {
    RedPackManager::Instance().SetConfigs({Tier("1", 30, 3), Tier("2", 100, 10), Tier("3", 300, 30)});
    Record().videoNum = 13;
    Record().withdrawRecord = {};
    Record().withdrawRecord[0] = 1;
    Record().totalCash = 1234;
    Record().totalScore = 5600;
    RedPacketBorderUI* panel = Show();
    ASSERT_EQ(panel->packetItems.size(), 3u);
    EXPECT_EQ(panel->txtMoney->text, "12.34");
    EXPECT_EQ(panel->txtScore->text, "5600");
    EXPECT_FALSE(panel->emptyTip->activeSelf());

    struct Expect {
        bool get, gray, isGet, fullMark;
        const char* percent;
        const char* count;
        float bar;
    };
    const Expect expected[] = {
        {false, false, true, true, "100%", "0.30", 1},      // withdrawn
        {true, false, false, true, "100%", "1.00", 1},      // ready: 13 of 10 videos
        {false, true, false, false, "25%", "3.00", 0.25f},  // locked: 3 of 20 videos past tier 2, k = 6
    };
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        RedPacketItem* row = panel->packetItems[i].Get();
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->id(), int(i));
        EXPECT_EQ(row->btnGet->activeSelf(), expected[i].get);
        EXPECT_EQ(row->btnGray->activeSelf(), expected[i].gray);
        EXPECT_EQ(row->imgIsGet->activeSelf(), expected[i].isGet);
        EXPECT_EQ(row->imgIsGetSlider->activeSelf(), expected[i].fullMark);
        EXPECT_EQ(row->txtPercent->text, expected[i].percent);
        EXPECT_EQ(row->txtCount->text, expected[i].count);
        EXPECT_NEAR(row->adSlider->value(), expected[i].bar, 1e-4f);
    }

    // A withdrawn tier whose bar is not full still reads 100% with its mark.
    Record().videoNum = 2;
    Advance(1.1f);
    RedPacketItem* first = panel->packetItems[0].Get();
    EXPECT_EQ(first->txtPercent->text, "100%");
    EXPECT_TRUE(first->imgIsGet->activeSelf());
    EXPECT_FALSE(first->btnGet->activeSelf());
    EXPECT_FALSE(first->btnGray->activeSelf());
    EXPECT_LT(first->adSlider->value(), 1.f);
}

TEST_F(RedPacketBorderUITest, RowsFollowTheTierListWhenItArrivesOrChanges) {
    RedPacketBorderUI* panel = Show();
    EXPECT_TRUE(panel->packetItems.empty());
    EXPECT_TRUE(panel->emptyTip->activeSelf());

    RedPackManager::Instance().SetConfigs({Tier("1", 30, 3), Tier("2", 100, 10), Tier("3", 300, 30)});
    Advance(1.1f);  // the panel's once-per-second tick
    ASSERT_EQ(panel->packetItems.size(), 3u);
    EXPECT_EQ(panel->builtIds(), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_FALSE(panel->emptyTip->activeSelf());

    // Reopening with the same tiers keeps the very rows.
    engine::Ref<RedPacketItem> kept = panel->packetItems[1];
    panel->ClickClose();
    world.Step(0.5f);
    world.Step(0.5f);
    Show();
    EXPECT_EQ(panel->packetItems[1].Get(), kept.Get());

    // A shorter list replaces the rows; none is left pointing past its end.
    RedPackManager::Instance().SetConfigs({Tier("7", 50, 5)});
    Advance(1.1f);
    world.Step(0.02f);
    ASSERT_EQ(panel->packetItems.size(), 1u);
    EXPECT_EQ(panel->packetItems[0]->txtCount->text, "0.50");
    EXPECT_EQ(kept.Get(), nullptr) << "the old rows are destroyed";
}

TEST_F(RedPacketBorderUITest, ARowPastTheEndOfAShorterListShowsAndSendsNothing) {
    RedPackManager::Instance().SetConfigs({Tier("1", 30, 0), Tier("2", 100, 0)});
    Record().openId = "wx-open";
    engine::GameObject* object = engine::ResourceTable::Instance().Instantiate("RedPacketItem");
    auto* row = object->GetComponent<RedPacketItem>();
    row->Inits(1);
    EXPECT_TRUE(row->btnGet->activeSelf());

    RedPackManager::Instance().SetConfigs({Tier("1", 30, 0)});
    Advance(1.1f);
    EXPECT_EQ(row->Tier(), nullptr);
    EXPECT_FALSE(row->btnGet->activeSelf());
    EXPECT_FALSE(row->btnGray->activeSelf());
    row->GetCash();
    EXPECT_EQ(Logged("withdraw: sent"), 0);
}

TEST_F(RedPacketBorderUITest, ClicksThatMustSendNothing) {
    RedPackManager::Instance().SetConfigs(
        {Tier("1", 30, 3), Tier("x", 100, 0), Tier("3", 300, 0, 5), Tier("4", 300, 0, 0, 9000)});
    Record().videoNum = 3;
    Record().loginDay = 1;
    Record().totalScore = 100;
    Record().openId = "wx-open";
    Record().withdrawRecord = {};
    Record().withdrawRecord[0] = 1;
    RedPacketBorderUI* panel = Show();
    ASSERT_EQ(panel->packetItems.size(), 4u);
    for (const auto& row : panel->packetItems) row->GetCash();  // withdrawn, not a number, two conditions
    EXPECT_EQ(Logged("withdraw: sent"), 0);
    EXPECT_EQ(Logged("already withdrawn"), 1);
    EXPECT_EQ(Logged("is not a number"), 1);
}

TEST_F(RedPacketBorderUITest, WithoutWeChatAClickLogsInThroughTheHostAndSendsNoWithdrawal) {
    HostPlugin::SetCurrent(nullptr);  // off a phone the login answers at once with the device id
    RedPackManager::Instance().SetConfigs({Tier("1", 30, 0)});
    Record().openId.reset();
    RedPacketBorderUI* panel = Show();
    ASSERT_EQ(panel->packetItems.size(), 1u);
    panel->packetItems[0]->GetCash();
    EXPECT_EQ(Logged("withdraw: sent"), 0);
    ASSERT_TRUE(Record().openId.has_value());
    EXPECT_FALSE(Record().openId->empty());
    EXPECT_EQ(Logged("withdraw panel: WeChat login"), 1);
}

TEST_F(RedPacketBorderUITest, APaidWithdrawalMarksItsTierByIdAndBringsThePanelBack) {
    RedPackManager::Instance().SetConfigs({Tier("1", 30, 0), Tier("2", 100, 0)});
    Record().withdrawRecord = {};
    RedPacketBorderUI* panel = Show();
    panel->ClickClose();
    world.Step(0.5f);
    world.Step(0.5f);
    ASSERT_FALSE(panel->gameObject().activeSelf());

    // The list was replaced while the answer travelled: tier "2" now sits first.
    RedPackManager::Instance().SetConfigs({Tier("2", 100, 0), Tier("1", 30, 0)});
    RedPacketBorderUI::OnWithdrawSucceeded("2", 1);
    EXPECT_EQ(Record().withdrawRecord[0], 1);
    EXPECT_EQ(Record().withdrawRecord[1], 0);
    EXPECT_EQ(RedPackManager::curGetLv(), 1);
    EXPECT_TRUE(panel->gameObject().activeSelf());
    EXPECT_TRUE(panel->getCashRig->gameObject().activeSelf());
    world.Step(0.02f);
    ASSERT_EQ(panel->packetItems.size(), 2u);
    EXPECT_TRUE(panel->packetItems[0]->imgIsGet->activeSelf());

    // A tier no longer listed marks nothing.
    Record().withdrawRecord = {};
    RedPacketBorderUI::OnWithdrawSucceeded("9", 0);
    EXPECT_EQ(Record().withdrawRecord, (std::array<int, RedPackManager::kMaxTiers>{}));
}

}  // namespace

namespace {

// On a phone host: each opening asks for the "UI_Withdraw" interstitial once its opening has played, and
// a click without a bound WeChat account asks the host for its login and nothing else.
TEST_F(RedPacketBorderUITest, OnAPhoneEachOpeningAsksForItsInterstitialAndAClickForTheLogin) {
    auto phone = std::make_unique<endgame_test::PhoneHost>();
    endgame_test::PhoneHost* host = phone.get();
    HostPlugin::SetCurrent(std::move(phone));
    RedPackManager::Instance().SetConfigs({Tier("1", 30, 0)});
    Record().openId.reset();
    for (int opening = 1; opening <= 2; ++opening) {
        RedPacketBorderUI* panel = Show();
        EXPECT_EQ(host->Count("ShowOptimizedInter", RedPacketBorderUI::kInterSituation), opening);
        panel->ClickClose();
        Advance(1);
    }
    RedPacketBorderUI* panel = Show();
    panel->packetItems[0]->GetCash();
    EXPECT_EQ(host->Count("Login", ""), 1);
    EXPECT_FALSE(Record().openId.has_value()) << "the id comes with the host's answer";
    EXPECT_EQ(Logged("withdraw: sent"), 0);
}

}  // namespace

namespace {

// A withdrawal asked for without a bound account waits for the player's WeChat consent: a refusal tips
// and sends nothing; a consent tips and, once the server has bound the account, sends that withdrawal
// without a second click.
TEST_F(RedPacketBorderUITest, TheWeChatConsentIsAnsweredAndCarriesTheWithdrawalOn) {
    auto phone = std::make_unique<endgame_test::PhoneHost>();
    HostPlugin::SetCurrent(std::move(phone));
    RedPackManager::Instance().SetConfigs({Tier("1", 30, 0)});
    Record().openId.reset();
    RedPacketBorderUI* panel = Show();
    ASSERT_EQ(panel->packetItems.size(), 1u);
    auto toast = [] {
        auto* tips = OrvoFramework::GameTips::Instance().tipText();
        return tips ? tips->message() : std::string();
    };

    panel->packetItems[0]->GetCash();
    world.SendMessage("PlatformManager", "OnLoginCancel", "");
    world.Step(0.02f);
    EXPECT_EQ(toast(), RedPacketBorderUI::kConsentRefused);
    EXPECT_FALSE(Record().openId.has_value());
    RqServerHelper::bindWechatEvent().Invoke();  // a binding made elsewhere carries nothing on now
    EXPECT_EQ(Logged("withdraw: sent"), 0);

    panel->packetItems[0]->GetCash();
    world.SendMessage("PlatformManager", "OnLogin", "wx-open-id");
    world.Step(0.02f);
    EXPECT_EQ(toast(), RedPacketBorderUI::kConsentGiven);
    EXPECT_EQ(Logged("withdraw: sent"), 0) << "not before the server has bound the account";
    RqServerHelper::bindWechatEvent().Invoke();
    EXPECT_EQ(Logged("withdraw: WeChat bound, carrying on with tier 1"), 1);
    EXPECT_EQ(Logged("withdraw: sent tier 1"), 1);
    RqServerHelper::bindWechatEvent().Invoke();
    EXPECT_EQ(Logged("withdraw: sent tier 1"), 1) << "once";
}

}  // namespace
