#include "puzzle/session/GameDataManager.h"

#include <gtest/gtest.h>

#include <string>

#include "../board/BoardFixture.h"

namespace {

TEST(GameDataManagerTest, StreakGrowsWithClearsAndEndsAfterThreeMisses) {
    struct Case {
        std::string placements;  // C clears a line, N clears nothing
        std::vector<int> streaks;
        int combo;
        int comboMax;
    };
    const Case cases[] = {
        {"CCNNC", {0, 1, 1, 1, 2}, 3, 2},
        {"CCNNNC", {0, 1, 1, 1, -1, 0}, 3, 1},
        {"NNNN", {-1, -1, -1, -1}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.placements);
        BoardTesting::DataDir dir;
        engine::World world;
        auto* game = engine::GameObject::Create("Session")->AddComponent<GameDataManager>();
        game->Inits();
        for (size_t i = 0; i < c.placements.size(); ++i) {
            game->CalcCrushCount(c.placements[i] == 'C' ? 1 : 0);
            EXPECT_EQ(GameDataManager::Data().continueCrush, c.streaks[i]) << "placement " << i;
        }
        EXPECT_EQ(game->combo(), c.combo);
        EXPECT_EQ(game->comboMax(), c.comboMax);
    }
}

TEST(GameDataManagerTest, ProcessIsCopiedIntoTheRecordAndARevivalLeftIsDiscarded) {
    BoardTesting::DataDir dir;
    engine::World world;
    auto* game = engine::GameObject::Create("Session")->AddComponent<GameDataManager>();
    GameDataManager::Data().curScore = 40;
    GameDataManager::SetGameProcess(GameProcess::Revival);
    EXPECT_EQ(GameDataManager::Data().gameProcess, GameProcess::Revival);
    game->Inits();
    EXPECT_EQ(GameDataManager::gameProcess(), GameProcess::Gameing);
    EXPECT_EQ(GameDataManager::Data().curScore, 0);

    game->AddScore(12);
    EXPECT_EQ(GameDataManager::Data().curScore, 12);
    EXPECT_EQ(UserGameDataManager::Instance()->data.totalScore, 12);
    game->RecordTheTop(false);
    EXPECT_EQ(UserGameDataManager::Instance()->data.bestScore, 0);
    game->RecordTheTop(true);
    EXPECT_EQ(UserGameDataManager::Instance()->data.bestScore, 12);
    EXPECT_EQ(UserGameDataManager::Instance()->data.weeklyBest, 12);
}

}  // namespace
