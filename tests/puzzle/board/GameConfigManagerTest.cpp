/*
 * Checks how the configuration picks a piece shape for a score and how a remote document changes
 * it. The difficulty table is a list of rows, each with a top score and a text of comma-separated
 * weights. A draw finds the row for the score, parses its weights and returns a shape id counted
 * from 1, or -1 when no row fits. Some tests write rows straight into the manager's live data;
 * others send JSON through OnReceiveRemoteConfig, which looks at the version, the weight texts and
 * the shapes they name before it changes the stored values.
 */
#include "puzzle/board/GameConfigManager.h"

#include <gtest/gtest.h>

#include <array>

#include "BoardFixture.h"
#include "engine/device/Random.h"
#include "framework/DataBase.h"

namespace {

using namespace Puzzle;

class GameConfigManagerTest : public testing::Test {
protected:
    // Refers to the live record, so a row assigned through it is what the next manager() call
    // uses. A test that needs an earlier state has to copy it.
    GameConfig& config() { return GameConfigManager::Instance().data; }
    GameConfigManager& manager() { return *GameConfigManager::TryInstance(); }

    // Declared before the world and so destroyed after it: the store is closed and the folder
    // removed once the world is gone.
    BoardTesting::DataDir dataDir;
    engine::World world;
};

TEST_F(GameConfigManagerTest, WeightedDrawFollowsTheRunningSums) {
    // The running sums are 5, 5 and 8, and the draw r is one of the nine values 0 to 8; the first
    // sum not below r wins. Values 0 to 5 give shape 1 and 6 to 8 give shape 3. Shape 2 never
    // wins, because its sum is no larger than the one before it.
    config().diffCtrl = {{1000, "5,0,3"}};
    engine::SetRandomSeed(7);
    // Indexed by shape id, so entry 0 stays unused.
    std::array<int, 4> counts{};
    const int draws = 9000;
    for (int i = 0; i < draws; ++i) {
        int id = manager().GetRandomGroupId(10);
        // An id outside this range would index past the counters, so the test stops here first.
        ASSERT_TRUE(id >= 1 && id <= 3) << id;
        ++counts[size_t(id)];
    }
    // About 6000 draws are expected here and 3000 for shape 3. The standard deviation is near 45,
    // so 200 leaves ample room for another random sequence.
    EXPECT_NEAR(counts[1], draws * 6 / 9, 200);
    EXPECT_EQ(counts[2], 0);
    EXPECT_NEAR(counts[3], draws * 3 / 9, 200);
}

TEST_F(GameConfigManagerTest, ShapeOneWinsAZeroDrawEvenAtWeightZero) {
    // The sums are 0, 0 and 1: r = 0 already stops at shape 1, though its weight is 0, and r = 1
    // goes on to shape 3.
    config().diffCtrl = {{1000, "0,0,1"}};
    engine::SetRandomSeed(3);
    int ones = 0;
    for (int i = 0; i < 2000; ++i) ones += manager().GetRandomGroupId(0) == 1;
    EXPECT_NEAR(ones, 1000, 120);  // r is 0 or 1, each half the time
}

TEST_F(GameConfigManagerTest, RowsApplyUpToAndIncludingTheirMaxScore) {
    config().diffCtrl = {{100, "1"}, {200, "0,2"}};
    struct Case {
        int score;
        std::vector<int> weights;
    };
    // The first row whose maximum is not below the score applies, and there is no lower limit: -5
    // and 100 use the first row, 101 and 200 the second, 201 none.
    for (const Case& c :
         {Case{-5, {1}}, Case{100, {1}}, Case{101, {0, 2}}, Case{200, {0, 2}}, Case{201, {}}}) {
        SCOPED_TRACE(c.score);
        EXPECT_EQ(manager().GetWeights(c.score), c.weights);
    }
    EXPECT_EQ(manager().GetRandomGroupId(201), -1);
    // Shape 2 has the second weight of "0,2". Ids before the first or past the last weight give 0
    // instead of failing.
    EXPECT_EQ(manager().GetGroupWeight(2, 150), 2);
    EXPECT_EQ(manager().GetGroupWeight(0, 150), 0);
    EXPECT_EQ(manager().GetGroupWeight(3, 150), 0);
    config().diffCtrl.clear();
    EXPECT_EQ(manager().GetRandomGroupId(0), -1);
}

TEST_F(GameConfigManagerTest, UnreadableWeightRowsAreSkipped) {
    config().diffCtrl = {{100, "1,x"}, {200, "4, 5 ,6"}};
    // Score 50 belongs to the first row, but "1,x" cannot be parsed, so the search goes on to the
    // next one.
    EXPECT_EQ(manager().GetWeights(50), (std::vector<int>{4, 5, 6}));
    struct Case {
        const char* text;
        bool readable;
    };
    // An empty text and spaces around a number are accepted. An empty item, another separator, a
    // negative or fractional number, or one too large for an int spoils the whole text.
    for (Case c : {Case{"", true}, Case{" 7 ", true}, Case{"1,,2", false}, Case{"1;2", false},
                   Case{"-1,2", false}, Case{"99999999999", false}, Case{"3,", false}, Case{"2.5", false}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(BlockTypeData::ParseRatio(c.text).has_value(), c.readable);
    }
}

TEST_F(GameConfigManagerTest, DocumentWithTheStoredVersionChangesNothing) {
    config().version = "1.2";
    config().useItemLimitPerGame = 4;
    config().diffCtrl = {{100, "1"}};
    // The other members differ from the stored ones, so their staying as they were shows that an
    // equal version alone stops the update.
    manager().OnReceiveRemoteConfig(R"({"version":"1.2","useItemLimitPerGame":9,"diffCtrl":[]})");
    EXPECT_EQ(config().useItemLimitPerGame, 4);
    ASSERT_EQ(config().diffCtrl.size(), 1u);
}

TEST_F(GameConfigManagerTest, DocumentIsAppliedMemberByMember) {
    manager().OnReceiveRemoteConfig(
        R"({"version":"2.0","videoForItemNum":3,"useItemLimitPerGame":6,"enableGamingAd":true,)"
        R"("gamingAdStepLimit":12,"diffCtrl":[{"score":50,"weight":"1,2"},{"score":90,"weight":"bad"},)"
        R"({"score":500,"weight":"3"}]})");
    EXPECT_EQ(config().version, "2.0");
    EXPECT_EQ(config().videoForItemNum, 3);
    EXPECT_EQ(config().useItemLimitPerGame, 6);
    EXPECT_TRUE(config().enableGamingAd);
    EXPECT_EQ(config().gamingAdStepLimit, 12);
    ASSERT_EQ(config().diffCtrl.size(), 2u);  // the unreadable row is left out
    EXPECT_EQ(config().diffCtrl[1].maxScore, 500);
    EXPECT_EQ(config().diffCtrl[1].ratio, "3");

    // A mistyped scalar keeps it and those after it; the table is still applied, a missing one empties it.
    manager().OnReceiveRemoteConfig(R"({"version":"3.0","videoForItemNum":5,"useItemLimitPerGame":"many",)"
                                    R"("enableGamingAd":false,"gamingAdStepLimit":1})");
    EXPECT_EQ(config().version, "3.0");
    EXPECT_EQ(config().videoForItemNum, 5);
    // "many" stands where a number belongs. The version and the video count, which come before it,
    // have changed; the two scalars after it have not, although their own values are well formed.
    EXPECT_EQ(config().useItemLimitPerGame, 6);
    EXPECT_TRUE(config().enableGamingAd);
    EXPECT_EQ(config().gamingAdStepLimit, 12);
    EXPECT_TRUE(config().diffCtrl.empty());

    // Not an object: nothing at all.
    manager().OnReceiveRemoteConfig("[1,2");
    EXPECT_EQ(config().version, "3.0");
}

TEST_F(GameConfigManagerTest, DocumentWeighingAShapeThatDoesNotExistIsRefusedWhole) {
    const GameConfig before = config();
    int changes = 0;
    // The event outlives this test and the listener writes to a local counter, so it has to be
    // removed before the test returns.
    const int listener = OrvoFramework::DataBase::DataChangedEvent().AddListener(
        [&changes](OrvoFramework::DataBase*) { ++changes; });
    // 25 shapes exist: a weight above 0 for shape 26 (or far beyond) refuses the document; 0 there is
    // harmless, as are weights for fewer shapes.
    struct Case {
        const char* weights;
        bool applied;
    };
    const Case cases[] = {
        {"1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,5", false},
        {"1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,0", true},
        {"0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,"
         "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,"
         "1",
         false},
        {"3,2", true},
    };
    int version = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.weights);
        const GameConfig current = config();
        const int changesBefore = changes;
        // A new version for each case, 9.1 to 9.4, so that a refusal comes from the weights and
        // not from a version already stored.
        const std::string name = "9." + std::to_string(++version);
        // The row for 100 is good in each document, so one row with a bad shape is enough to
        // refuse the rest. An unreadable weight text, by contrast, costs only its own row.
        manager().OnReceiveRemoteConfig(R"({"version":")" + name +
                                        R"(","videoForItemNum":9,"diffCtrl":[{"score":100,"weight":"1"},)"
                                        R"({"score":900,"weight":")" +
                                        c.weights + R"("}]})");
        if (c.applied) {
            EXPECT_EQ(config().version, name);
            EXPECT_EQ(changes, changesBefore + 1);
        } else {
            EXPECT_EQ(config().version, current.version);  // nothing of it, not even the scalars
            EXPECT_EQ(config().videoForItemNum, current.videoForItemNum);
            EXPECT_EQ(config().diffCtrl.size(), current.diffCtrl.size());
            EXPECT_EQ(changes, changesBefore);  // and nothing to save
        }
    }
    EXPECT_NE(before.version, config().version);
    OrvoFramework::DataBase::DataChangedEvent().RemoveListener(listener);
}

TEST_F(GameConfigManagerTest, DefaultComesFromTheAssetWithAFriendlyRisingTable) {
    const GameConfig& d = config();  // no stored record: the default
    EXPECT_EQ(d.version, "0.0.0");
    EXPECT_EQ(d.useItemLimitPerGame, 4);
    ASSERT_GE(d.diffCtrl.size(), 4u);
    // The maxima must rise strictly because the first fitting row wins: a row whose maximum is not
    // above the one before could never be chosen.
    for (size_t i = 1; i < d.diffCtrl.size(); ++i)
        EXPECT_LT(d.diffCtrl[i - 1].maxScore, d.diffCtrl[i].maxScore);
    // The first row favours small shapes (1 to 3 blocks) more than the last.
    auto smallShare = [](const std::vector<int>& w) {
        int small = 0, all = 0;
        for (size_t i = 0; i < w.size(); ++i) {
            all += w[i];
            // `i` counts from 0 and shape ids from 1, so this picks shapes 1 to 7, 11, 12, 16 and
            // 17.
            if (i < 7 || i == 10 || i == 11 || i == 15 || i == 16) small += w[i];
        }
        return double(small) / all;
    };
    auto first = BlockTypeData::ParseRatio(d.diffCtrl.front().ratio);
    auto last = BlockTypeData::ParseRatio(d.diffCtrl.back().ratio);
    ASSERT_TRUE(first && last);
    // The margin is a share of the total weight: with the last row at 0.4, the first has to exceed
    // 0.6.
    EXPECT_GT(smallShare(*first), smallShare(*last) + 0.2);
}

}  // namespace
