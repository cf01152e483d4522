// The rules read through the live player record and the network time (device clock while no host answers).
#include "puzzle/cash/RedPackManager.h"

#include <gtest/gtest.h>

#include "engine/World.h"
#include "engine/time/DateTime.h"
#include "framework/Framework.h"
#include "framework/SaveStoreService.h"
#include "framework/TimeManager.h"
#include "puzzle/cash/RedEnvelopeConfigService.h"
#include "puzzle/server/UserGameDataManager.h"

#include <filesystem>
#include <string>

namespace {
// The same texts the icon shows as toasts, so a change of wording has to be made in both tests.
constexpr const char* kCooling = "冷却中，先玩会游戏吧~";
constexpr const char* kDayDone = "今日已领取完毕，请明天再来";

// An empty data folder and a device clock the test moves, starting at local noon.
class RedPackManagerLiveTest : public testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("honeycomb_redpacklive_" +
               std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir);
        OrvoFramework::SetDataDir(dir.string());
        OrvoFramework::SaveStoreService::Reset();
        utcTicks = engine::DateTime::FromUnixSeconds(1'800'000'000).ticks();
        // The clock reads the member through this fixture, so changing utcTicks moves the time at
        // once.
        engine::DateTime::SetClock([this] { return utcTicks; });
        const engine::DateTime local = engine::DateTime::Now();
        // Shifts to noon in the local time zone, whatever it is: a local start of 16:00 moves back
        // four hours. That keeps the short steps below away from midnight.
        utcTicks += (local.Date().AddHours(12) - local).ticks();
    }
    void TearDown() override {
        // The clock refers to this fixture, so it has to be released before the fixture goes.
        engine::DateTime::SetClock({});
        OrvoFramework::SaveStoreService::Reset();
        OrvoFramework::SetDataDir(".");
        std::filesystem::remove_all(dir);
    }
    void Advance(double seconds) { utcTicks += engine::TimeSpan::FromSeconds(seconds).ticks(); }
    RedEnvelopeConfig& Config() { return RedEnvelopeConfigService::Instance().redEnvelopeConfig; }

    std::filesystem::path dir;
    int64_t utcTicks = 0;
};
}  // namespace

TEST_F(RedPackManagerLiveTest, DailyCapAndCoolDownGateTheOnlineEnvelope) {
    engine::World world;
    Config().dailyMax = 10;
    Config().redPacCoolDown = 180;
    UserGameDataManager* user = UserGameDataManager::TryInstance();

    EXPECT_EQ(RedPackManager::OnlineRedPackRefusal(false), std::nullopt);
    // The argument says whether the tutorial is running. That refusal comes first, even with
    // nothing else in the way.
    EXPECT_EQ(RedPackManager::OnlineRedPackRefusal(true), "请先完成引导！");

    RedPackManager::CountCreditedToday();
    RedPackManager::StartOnlineCoolDown();
    EXPECT_EQ(user->OnlineLeftTime(), 180);
    EXPECT_EQ(RedPackManager::OnlineRedPackRefusal(false), kCooling);
    // One second is still left of the 180, so the refusal stands; the next step reaches zero and
    // lifts it.
    Advance(179);
    EXPECT_EQ(RedPackManager::OnlineRedPackRefusal(false), kCooling);
    Advance(1);
    EXPECT_EQ(RedPackManager::OnlineRedPackRefusal(false), std::nullopt);

    // Start-of-game envelopes count towards the cap but start no cool-down.
    for (int i = 0; i < 8; ++i) RedPackManager::CountCreditedToday();
    // One credit from before plus eight make nine, one below the cap of 10. The next credit
    // reaches the cap and closes the day.
    EXPECT_EQ(user->OnlineRedPackCount(), 9);
    EXPECT_EQ(user->OnlineLeftTime(), 0);
    EXPECT_EQ(RedPackManager::OnlineRedPackRefusal(false), std::nullopt);
    RedPackManager::CountCreditedToday();
    EXPECT_EQ(RedPackManager::OnlineRedPackRefusal(false), kDayDone);
    // With the cap reached as well, the tutorial still takes precedence.
    EXPECT_EQ(RedPackManager::OnlineRedPackRefusal(true), "请先完成引导！");

    // A full day later the daily count reads zero again, with no call here that resets it.
    Advance(24 * 3600);
    EXPECT_EQ(RedPackManager::OnlineRedPackRefusal(false), std::nullopt);
    EXPECT_EQ(user->OnlineRedPackCount(), 0);
}

TEST_F(RedPackManagerLiveTest, TierRulesReadTheLivePlayerRecord) {
    engine::World world;
    RedPackManager* manager = RedPackManager::TryInstance();
    WithdrawConfig first, second;
    first.id = "1", first.videoNumLimit = 10, first.loginDayLimit = 1;
    second.id = "2", second.videoNumLimit = 30, second.loginDayLimit = 3, second.totalScoreLimit = 5000;
    manager->SetConfigs({first, second});

    UserGameData& record = UserGameDataManager::Instance().data;
    record.videoNum = 30, record.loginDay = 2, record.totalScore = 8000;
    // Slot 0 stands for the first tier, which is thereby taken, so the second becomes the current
    // one.
    record.withdrawRecord[0] = 1;

    // Compares addresses: the result points into the manager's own list, not at a copy.
    EXPECT_EQ(manager->GetCurConfig(), &manager->configs[1]);
    // The tier with id "2" gives 1, so this is a position in the list and not the id. It is also 0
    // when no tier is left, as at the end, so null from GetCurConfig is what tells that nothing
    // remains.
    EXPECT_EQ(manager->GetCurConfigId(), 1);
    // The status looks at the videos, 30 of 30. The extra limit fails on 2 login days of 3,
    // although the score of 8000 is above 5000.
    EXPECT_TRUE(manager->GetCurRedPackStatus(manager->configs[1]));
    EXPECT_FALSE(manager->CheckExtraLimit(manager->configs[1]));
    EXPECT_EQ(manager->GetLimitString(manager->configs[1]), "登录天数不足3天");
    EXPECT_FALSE(manager->CheckGetCash());

    // Reaching a limit exactly is enough: 3 of 3 days opens the withdrawal.
    record.loginDay = 3;
    EXPECT_TRUE(manager->CheckGetCash());
    record.withdrawRecord[1] = 1;
    EXPECT_FALSE(manager->CheckGetCash());
    EXPECT_EQ(manager->GetCurConfig(), nullptr);
    EXPECT_EQ(manager->GetCurConfigId(), 0);
}

TEST_F(RedPackManagerLiveTest, GetRedValueNeverPaysBandAOnAnEmptyBalance) {
    engine::World world;
    RedEnvelopeConfig& c = Config();
    c.percentC = 5, c.percentB = 40;
    // Band A ends below 10, so a draw under 10 can only come from it.
    c.minA = 1, c.maxA = 10, c.minB = 10, c.maxB = 50, c.minC = 50, c.maxC = 100;
    UserGameData& record = UserGameDataManager::Instance().data;

    record.totalCash = 0;
    for (int i = 0; i < 1000; ++i) EXPECT_GE(RedEnvelopeConfigService::Instance().GetRedValue(), 10);
    // A single fen is enough to let band A back in.
    record.totalCash = 1;
    bool sawBandA = false;
    // One low draw proves the point, so the loop stops at the first; 1000 is only the limit on
    // tries.
    for (int i = 0; i < 1000 && !sawBandA; ++i)
        sawBandA = RedEnvelopeConfigService::Instance().GetRedValue() < 10;
    EXPECT_TRUE(sawBandA);
}
