/*
 * Checks the rules that decide whether a player may withdraw a tier and which text explains a
 * refusal. A player is passed to the rules as a plain value, so a case is just a few numbers and a
 * row of withdrawn flags. The fixture creates its world first, then fetches the manager and
 * installs three tiers. The second suite starts without tiers, and its tests create a world of
 * their own where they need a manager.
 */
#include "puzzle/cash/RedPackManager.h"

#include <gtest/gtest.h>

#include "engine/Log.h"
#include "engine/World.h"

#include <string>
#include <vector>

namespace {
// A limit of 0 is met by a player who has 0, so it switches that condition off.
WithdrawConfig Tier(std::string id, int cash, int videos, int loginDays, int score) {
    WithdrawConfig tier;
    tier.id = std::move(id);
    tier.cash = cash;
    tier.videoNumLimit = videos;
    tier.loginDayLimit = loginDays;
    tier.totalScoreLimit = score;
    return tier;
}

// withdrawRecord keeps its default, which the rules read as nothing withdrawn yet.
RedPackManager::Player PlayerWith(int videos, int loginDays, int score) {
    RedPackManager::Player player;
    player.videoNum = videos;
    player.loginDay = loginDays;
    player.totalScore = score;
    return player;
}

// Three cumulative tiers, as a server would send them.
class RedPackManagerTest : public testing::Test {
protected:
    // The world member already exists when this runs. A failed ASSERT here makes gtest skip the
    // test body, so no test goes on with a null manager.
    void SetUp() override {
        manager = RedPackManager::TryInstance();
        ASSERT_NE(manager, nullptr);
        manager->SetConfigs(
            {Tier("1", 30, 10, 1, 0), Tier("2", 100, 30, 3, 5000), Tier("3", 500, 60, 7, 20000)});
    }

    engine::World world;
    RedPackManager* manager = nullptr;
};
}  // namespace

TEST_F(RedPackManagerTest, TierConditionsAndTheirTip) {
    struct Case {
        int videos, loginDays, score;
        bool enoughVideos, extraMet;
        const char* tip;
    };
    // The tier asks for 30 videos, 3 days and 5000 points, and reaching a limit exactly is enough.
    // The extra check ignores videos: 5 videos with 9 days and 99999 points still passes it. The
    // tip names videos first, then days, then score. With everything met it is still the video
    // text, so the tip alone does not tell that a tier is locked.
    const Case cases[] = {
        {30, 2, 8000, true, false, "登录天数不足3天"},
        {29, 2, 8000, false, false, "观看红包视频次数不够"},
        {30, 3, 4999, true, false, "累计得分需要5000分"},
        {30, 2, 4999, true, false, "登录天数不足3天"},  // login days are named first
        {5, 9, 99999, false, true, "观看红包视频次数不够"},
        {30, 3, 5000, true, true, "观看红包视频次数不够"},
    };
    const WithdrawConfig& tier = manager->configs[1];
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.videos << " videos, " << c.loginDays << " days, " << c.score);
        const auto player = PlayerWith(c.videos, c.loginDays, c.score);
        EXPECT_EQ(manager->GetCurRedPackStatus(tier, player), c.enoughVideos);
        EXPECT_EQ(manager->CheckExtraLimit(tier, player), c.extraMet);
        EXPECT_EQ(manager->GetLimitString(tier, player), c.tip);
    }
}

TEST_F(RedPackManagerTest, CurrentTierSkipsWithdrawnOnes) {
    auto player = PlayerWith(0, 0, 0);
    // The result is compared by address: it points at the listed tier itself, not at a copy.
    EXPECT_EQ(manager->GetCurConfig(player), &manager->configs[0]);
    EXPECT_EQ(manager->GetCurConfigId(player), 0);

    player.withdrawRecord[0] = 1;
    EXPECT_EQ(manager->GetCurConfig(player), &manager->configs[1]);
    EXPECT_EQ(manager->GetCurConfigId(player), 1);

    player.withdrawRecord[1] = 2;  // only 1 marks a withdrawn tier
    EXPECT_EQ(manager->GetCurConfigId(player), 1);

    player.withdrawRecord = {1, 1, 1};
    EXPECT_EQ(manager->GetCurConfig(player), nullptr);
    // With no tier left the id is 0, the same as for the first tier; only the null pointer above
    // tells the two apart.
    EXPECT_EQ(manager->GetCurConfigId(player), 0);
}

TEST_F(RedPackManagerTest, CheckGetCashLooksAtEveryTierNotYetWithdrawn) {
    struct Case {
        const char* name;
        RedPackManager::Player player;
        std::array<int, RedPackManager::kMaxTiers> flags;
        bool withdrawable;
    };
    // Flags not written out are 0, so {1} withdraws the first tier alone. In the third case 29
    // videos is one short of the second tier, and the first no longer counts.
    const Case cases[] = {
        {"nothing reached", PlayerWith(9, 1, 0), {}, false},
        {"first tier reached", PlayerWith(10, 1, 0), {}, true},
        {"first reached but withdrawn", PlayerWith(29, 5, 9000), {1}, false},
        {"second reached after the first", PlayerWith(30, 3, 5000), {1}, true},
        {"third reached after two withdrawn", PlayerWith(60, 7, 20000), {1, 1}, true},
        {"all withdrawn", PlayerWith(99, 99, 99999), {1, 1, 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto player = c.player;
        player.withdrawRecord = c.flags;
        EXPECT_EQ(manager->CheckGetCash(player), c.withdrawable);
    }
}

TEST_F(RedPackManagerTest, TierIndexAndVideoLimitLookUps) {
    EXPECT_EQ(manager->GetWithDrawId(manager->configs[2]), 2);
    const WithdrawConfig copy = manager->configs[2];
    EXPECT_EQ(manager->GetWithDrawId(copy), 0) << "an equal tier outside the list is not the listed one";

    // The id here is a position in the list, not the tier's own id string: 0 gives the 10 videos
    // of tier "1". Positions outside the list give 0.
    for (auto [id, limit] : {std::pair{-1, 0}, std::pair{0, 10}, std::pair{2, 60}, std::pair{3, 0}})
        EXPECT_EQ(manager->GetWithdrawConfigVideoLimit(id), limit) << "id " << id;
}

TEST(RedPackManagerNoTiersTest, EveryRuleAnswersWithNoTiers) {
    engine::World world;
    RedPackManager* manager = RedPackManager::TryInstance();
    ASSERT_TRUE(manager->configs.empty());
    // These numbers would pass every limit used in this file, so the refusals below come from the
    // empty list alone.
    const auto player = PlayerWith(100, 100, 100000);
    EXPECT_EQ(manager->GetCurConfig(player), nullptr);
    EXPECT_EQ(manager->GetCurConfigId(player), 0);
    EXPECT_FALSE(manager->CheckGetCash(player));
    EXPECT_EQ(manager->GetWithdrawConfigVideoLimit(-1), 0);
    EXPECT_EQ(manager->GetWithdrawConfigVideoLimit(0), 0);
    EXPECT_EQ(manager->GetWithDrawId(Tier("1", 30, 10, 1, 0)), 0);
}

TEST(RedPackManagerNoTiersTest, MoreTiersThanFlagsKeepsTheFirstAndLogsTheRest) {
    std::vector<std::string> lines;
    // The sink holds a reference to the local lines, so it is taken out again before this function
    // ends.
    engine::log::SetSink([&lines](engine::LogLevel, const std::string& line) { lines.push_back(line); });
    {
        engine::World world;
        std::vector<WithdrawConfig> tiers;
        for (int i = 1; i <= 18; ++i) tiers.push_back(Tier(std::to_string(i), i * 100, i * 10, 0, 0));
        RedPackManager* manager = RedPackManager::TryInstance();
        manager->SetConfigs(tiers);
        ASSERT_EQ(manager->configs.size(), 17u);
        EXPECT_EQ(manager->configs.back().id, "17");

        manager->SetConfigs({Tier("9", 100, 10, 0, 0)});  // a later answer replaces the list
        EXPECT_EQ(manager->configs.size(), 1u);
    }
    engine::log::SetSink({});
    int mentions = 0;
    for (const std::string& line : lines)
        if (line.find("withdraw tiers") != std::string::npos) {
            ++mentions;
            EXPECT_NE(line.find("18"), std::string::npos) << line;
        }
    // Only the first SetConfigs exceeds the 17 places; the later list of one tier logs nothing
    // about it.
    EXPECT_EQ(mentions, 1);
}

TEST(RedPackManagerNoTiersTest, OnlineRedEnvelopeGateOrder) {
    struct Case {
        bool inTutorial, onlineMax, onlineValid;
        std::optional<std::string> tip;
    };
    // The tutorial is asked about first, then the daily maximum, then the cooldown. In the first
    // row all three refuse and the tutorial text wins. No value means the envelope may be opened.
    const Case cases[] = {
        {true, true, false, "请先完成引导！"},
        {true, false, true, "请先完成引导！"},
        {false, true, false, "今日已领取完毕，请明天再来"},
        {false, false, false, "冷却中，先玩会游戏吧~"},
        {false, false, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inTutorial << c.onlineMax << c.onlineValid);
        EXPECT_EQ(RedPackManager::OnlineRedPackRefusal(c.inTutorial, c.onlineMax, c.onlineValid), c.tip);
    }
}
