/*
 * Tests how the game's saved player record starts out, survives a save and load, runs its
 * cool-downs and day counters, and is bounded when loaded. The fixture gives each test a fresh
 * data folder, a fixed time zone and a clock that stands still until the test moves it. Each test
 * then creates a World before asking for the manager, and drives it through its setters or by
 * editing its public data directly. Limits come from a shared config object that the tests
 * overwrite, so the expected numbers follow from values set in the test itself.
 */
#include "puzzle/server/UserGameDataManager.h"

#include <gtest/gtest.h>

#include "engine/World.h"
#include "engine/store/Record.h"
#include "engine/time/DateTime.h"
#include "framework/Framework.h"
#include "framework/SaveStoreService.h"
#include "framework/TimeManager.h"
#include "puzzle/cash/RedEnvelopeConfigService.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using engine::DateTime;

namespace {

// A data folder of its own, the device zone fixed to UTC+8, and a network time the test sets: with no
// answer from a time host, TimeManager::Now follows the device clock, which the fixture holds still.
class UserGameDataManagerTest : public testing::Test {
protected:
    // The folder is named after the running test, so tests run in parallel processes do not write
    // to each other's records. Clearing it first also removes whatever an aborted earlier run left
    // behind.
    void SetUp() override {
        _dir = std::filesystem::temp_directory_path() /
               ("honeycomb_userdata_" +
                std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(_dir);
        OrvoFramework::SetDataDir(_dir.string());
        // Resetting after the data folder changes keeps a store opened on an earlier folder from
        // being used here.
        OrvoFramework::SaveStoreService::Reset();
        // The old zone has to be read before the next line overwrites it. It stays empty when TZ
        // was not set, which lets TearDown tell unsetting from restoring.
        if (const char* zone = std::getenv("TZ")) _oldZone = zone;
        ::setenv("TZ", "Asia/Shanghai", 1);
        // The zone must be refreshed before the first SetNetworkTime, which converts local time to
        // UTC: 15:59:49 here becomes 07:59:49 UTC.
        DateTime::RefreshTimeZone();
        SetNetworkTime(DateTime(2026, 12, 17, 15, 59, 49));
    }
    void TearDown() override {
        // An empty function removes the test clock, so the fixed time does not leak into later
        // tests in the same process.
        DateTime::SetClock({});
        if (_oldZone)
            ::setenv("TZ", _oldZone->c_str(), 1);
        else
            ::unsetenv("TZ");
        DateTime::RefreshTimeZone();
        // The store is reset and pointed elsewhere before the folder is deleted, so nothing is
        // still working in it at that moment.
        OrvoFramework::SaveStoreService::Reset();
        OrvoFramework::SetDataDir(".");
        std::filesystem::remove_all(_dir);
    }

    // `local` is a local time of the device's zone.
    static void SetNetworkTime(DateTime local) {
        // The ticks are captured by value, so the clock stays valid after this function returns
        // and gives the same instant until the next call.
        const int64_t utc = local.ToUniversalTime().ticks();
        DateTime::SetClock([utc] { return utc; });
    }
    // Returns a reference into the service's single instance, so an assignment through it changes
    // the limits the manager reads from then on.
    static RedEnvelopeConfig& Config() { return RedEnvelopeConfigService::Instance().redEnvelopeConfig; }

private:
    std::filesystem::path _dir;
    std::optional<std::string> _oldZone;
};

}  // namespace

TEST_F(UserGameDataManagerTest, ANewRecordHasTheFirstLaunchValuesAndStoresEveryFieldInOrder) {
    engine::World world;
    UserGameDataManager* manager = UserGameDataManager::TryInstance();
    const UserGameData& data = manager->data;
    EXPECT_EQ(data.refreshItemCount, 2);
    EXPECT_EQ(data.tutorialStep, -1);
    EXPECT_TRUE(data.isMusicOn && data.isSoundOn);
    EXPECT_EQ(data.withdrawRecord.size(), 17u);
    for (int flag : data.withdrawRecord) EXPECT_EQ(flag, 0);
    EXPECT_TRUE(data.rankHistory.isShowSettlement);
    EXPECT_FALSE(data.openId.has_value());
    EXPECT_FALSE(UserGameDataManager::isGetPlayerData());

    // The names are compared as an ordered list, so adding, removing, renaming or moving a stored
    // field fails the test until this list is changed too.
    const std::vector<std::string> expected = {"playerId",
                                               "openId",
                                               "nickName",
                                               "avatarUrl",
                                               "isMusicOn",
                                               "isSoundOn",
                                               "bestScore",
                                               "weeklyBest",
                                               "totalScore",
                                               "operationHabit",
                                               "tutorialStep",
                                               "isAgreePrivacy",
                                               "totalCash",
                                               "totalPay",
                                               "loginDay",
                                               "continuousLoginDay",
                                               "videoNum",
                                               "gameCount",
                                               "isOpenRank",
                                               "rankHistory",
                                               "withdrawRecord",
                                               "onlineRedPackCount",
                                               "refreshItemCount",
                                               "refreshVideoLimit",
                                               "onlineRedPackTimeEnd",
                                               "videoForRefreshTimeEnd",
                                               "isComment",
                                               "unsentCash",
                                               "unsentVideos"};
    EXPECT_EQ(engine::record::FieldNames<UserGameData>(), expected);

    // What is stored comes back, nested record and day stamps included.
    manager->data.openId = "oid-1";
    manager->data.rankHistory.index = 3;
    // Index 16 is the last of the 17 entries, so a list cut short on its way through the store
    // would show up.
    manager->data.withdrawRecord[16] = 1;
    manager->SetOnlineRedPackCount(4);
    ASSERT_TRUE(manager->Save());
    // Loading into a separate record reads what was really stored rather than the manager's copy
    // in memory. Comparing the encodings then covers the encoded fields without naming each one.
    UserGameData loaded;
    ASSERT_EQ(OrvoFramework::SaveStoreService::Store().LoadRecord("UserGameData", loaded),
              engine::LoadResult::Loaded);
    EXPECT_EQ(engine::record::Encode(loaded), engine::record::Encode(manager->data));
}

TEST_F(UserGameDataManagerTest, CoolDownsCountWholeSecondsToTheirEndWithinTheConfiguredLimit) {
    engine::World world;
    UserGameDataManager* manager = UserGameDataManager::TryInstance();
    // One reading is enough for all cases because the clock stands still; each end time is an
    // exact distance from it.
    const DateTime now = OrvoFramework::TimeManager::Now();
    // The remaining time is cut to whole seconds and held between 0 and the limit: 30.9 gives 30,
    // an end already past gives 0, and 3600 under a limit of 180 gives 180. With 0.9 seconds left
    // the result is 0, so the cool-down already counts as over.
    struct Case {
        double endInSeconds;
        int limit;
        int expected;
    } cases[] = {
        {30.9, 600, 30}, {-0.5, 600, 0}, {-3600, 600, 0}, {3600, 180, 180}, {0.9, 600, 0}, {5, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.endInSeconds << " s ahead, limit " << c.limit);
        // Both cool-downs get the same limit and the same end, so one expected value serves for
        // the two of them.
        Config().redPacCoolDown = c.limit;
        Config().refreshLimitInterval = c.limit;
        manager->SetOnlineRedPackTimeEnd(now.AddSeconds(c.endInSeconds));
        manager->SetVideoForRefreshTimeEnd(now.AddSeconds(c.endInSeconds));
        EXPECT_EQ(manager->OnlineLeftTime(), c.expected);
        EXPECT_EQ(manager->VideoForRefreshLeftTime(), c.expected);
        EXPECT_EQ(manager->OnlineValid(), c.expected == 0);
        EXPECT_EQ(manager->VideoForRefreshValid(), c.expected == 0);
    }
}

TEST_F(UserGameDataManagerTest, DayCountersRestartOnEachNewNetworkDay) {
    engine::World world;
    UserGameDataManager* manager = UserGameDataManager::TryInstance();
    Config().dailyMax = 10;
    Config().refreshLimitDefault = 2;
    Config().refreshLimitMax = 5;
    // At 01:00 local time the UTC date is still the day before, so a counter keyed to the UTC date
    // would give itself away later in this test.
    SetNetworkTime(DateTime(2026, 12, 17, 1, 0, 0));  // 2026-12-16 17:00 UTC

    // Each round reads the counter and writes it back one higher, reaching the daily maximum of 10
    // exactly.
    for (int i = 0; i < 10; ++i) manager->SetOnlineRedPackCount(manager->OnlineRedPackCount() + 1);
    EXPECT_TRUE(manager->OnlineMax());
    EXPECT_FALSE(manager->OnlineValid());
    EXPECT_EQ(manager->RefreshVideoLimit(), 2);
    // Writes are clamped to between 0 and refreshLimitMax: 9 becomes 5, and -1 becomes 0.
    manager->SetRefreshVideoLimit(9);
    EXPECT_EQ(manager->RefreshVideoLimit(), 5);
    manager->SetRefreshVideoLimit(-1);
    EXPECT_EQ(manager->RefreshVideoLimit(), 0);

    // Still the same local day at its last second, although the UTC date has changed since.
    SetNetworkTime(DateTime(2026, 12, 17, 23, 59, 59));
    EXPECT_EQ(manager->OnlineRedPackCount(), 10);
    EXPECT_EQ(manager->RefreshVideoLimit(), 0);

    struct Step {
        DateTime networkTime;
        const char* why;
    } steps[] = {
        {DateTime(2026, 12, 18, 0, 0, 0), "midnight of the next day"},
        {DateTime(2026, 12, 17, 23, 0, 0), "the network time went back across midnight"},
    };
    // The counters are filled before the time moves, so they belong to the old day. The second
    // step starts at midnight on the 18th and goes back to the 17th, which shows that any
    // different day restarts them, not just a later one.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.why);
        manager->SetOnlineRedPackCount(10);
        manager->SetRefreshVideoLimit(0);
        SetNetworkTime(step.networkTime);
        EXPECT_EQ(manager->OnlineRedPackCount(), 0);
        EXPECT_FALSE(manager->OnlineMax());
        // This counter restarts at refreshLimitDefault, which is 2 here, and not at zero.
        EXPECT_EQ(manager->RefreshVideoLimit(), 2);
    }

    // A write on a new day made before any read counts for that day.
    SetNetworkTime(DateTime(2026, 12, 20, 8, 0, 0));
    // The write has to move the counter to the new day as well; if the old day stayed attached,
    // the next read would restart it and return 0 instead of 3.
    manager->SetOnlineRedPackCount(3);
    EXPECT_EQ(manager->OnlineRedPackCount(), 3);
}

TEST_F(UserGameDataManagerTest, LoginAndTierFlags) {
    engine::World world;
    UserGameDataManager* manager = UserGameDataManager::TryInstance();
    struct LoginCase {
        std::optional<std::string> openId;
        bool expected;
    } logins[] = {{std::nullopt, false}, {"", false}, {"oABC", true}};
    for (const LoginCase& c : logins) {
        manager->data.openId = c.openId;
        EXPECT_EQ(manager->IsLogin(), c.expected) << c.openId.value_or("(absent)");
    }

    manager->data.withdrawRecord[0] = 1;
    manager->data.withdrawRecord[1] = 2;
    manager->data.withdrawRecord[16] = 1;
    // Only a stored 1 counts as set, so the 2 at index 1 reads as false. Indexes -1 and 17 lie
    // just outside the 17 entries and must return false without touching the list.
    struct TierCase {
        int index;
        bool expected;
    } tiers[] = {{-1, false}, {0, true}, {1, false}, {2, false}, {16, true}, {17, false}};
    for (const TierCase& c : tiers) EXPECT_EQ(manager->GetWithdrawRecord(c.index), c.expected) << c.index;
}

// A stored record edited or damaged outside the game is brought into range as it loads: no negative or
// absurd money, no unconfirmed part beyond its total, no negative count. The game never uploads it so.
TEST_F(UserGameDataManagerTest, AStoredRecordOutOfRangeIsBoundedAsItLoads) {
    // Each case pairs an edit, applied to a default record before it is stored, with a check on
    // what the manager holds after loading. The lambdas capture nothing, which is what lets them
    // convert to plain function pointers.
    struct Case {
        const char* name;
        void (*edit)(UserGameData&);
        void (*check)(const UserGameData&);
    } cases[] = {
        {"negative balance", [](UserGameData& r) { r.totalCash = -5000; },
         [](const UserGameData& r) { EXPECT_EQ(r.totalCash, 0); }},
        {"absurd balance", [](UserGameData& r) { r.totalCash = 2'147'483'647; },
         [](const UserGameData& r) { EXPECT_EQ(r.totalCash, UserGameDataManager::kMaxFen); }},
        {"unconfirmed beyond the balance",
         [](UserGameData& r) {
             // Each unconfirmed part is cut to its own total: 500 against a balance of 30 becomes
             // 30, and 9 videos against 1 becomes 1.
             r.totalCash = 30;
             r.unsentCash = 500;
             r.videoNum = 1;
             r.unsentVideos = 9;
         },
         [](const UserGameData& r) {
             EXPECT_EQ(r.unsentCash, 30);
             EXPECT_EQ(r.unsentVideos, 1);
         }},
        {"negative counts",
         [](UserGameData& r) {
             r.videoNum = -3;
             r.bestScore = -1;
             r.totalPay = -7;
             r.playerId = -2;
         },
         [](const UserGameData& r) {
             EXPECT_EQ(r.videoNum, 0);
             EXPECT_EQ(r.bestScore, 0);
             EXPECT_EQ(r.totalPay, 0);
             EXPECT_EQ(r.playerId, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UserGameData stored;
        c.edit(stored);
        ASSERT_TRUE(OrvoFramework::SaveStoreService::Store().SaveRecord("UserGameData", stored));
        // The World is created only after the record is stored, so the manager finds the edited
        // record when it loads. It ends with each pass, giving the next case a new one.
        engine::World world;
        c.check(UserGameDataManager::Instance().data);
    }
}
