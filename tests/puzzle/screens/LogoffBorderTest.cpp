/*
 * Fills the player data, preferences and ranking state with recognisable values, confirms the
 * log-off dialog and checks what remains. The starting state is saved first, so the final load
 * shows that confirming replaced the stored record and not just the data in memory.
 */
#include "puzzle/screens/LogoffBorder.h"

#include "ScreenFixture.h"
#include "engine/ResourceTable.h"
#include "engine/World.h"
#include "engine/ui/RectTransform.h"
#include "framework/PopupManager.h"
#include "framework/SaveStoreService.h"
#include "puzzle/ranking/RankManager.h"
#include "puzzle/server/UserGameDataManager.h"

namespace {

class LogoffBorderTest : public ScreenFixture {
protected:
    LogoffBorderTest() {
        engine::ResourceTable::Instance().RegisterTemplate("LogoffBorder", [](engine::Transform* parent) {
            engine::RectTransform* root = engine::RectTransform::Create("LogoffBorder", parent);
            root->gameObject().AddComponent<LogoffBorder>();
            return &root->gameObject();
        });
    }
    engine::World world;
};

TEST_F(LogoffBorderTest, ConfirmingKeepsOnlyTheTutorialStep) {
    // A reference to the live data, so the checks after confirming see the reset without fetching
    // it again.
    UserGameData& user = UserGameDataManager::Instance().data;
    user.tutorialStep = 4;
    user.openId = "wx-open-id";
    user.playerId = 321;
    user.totalCash = 1234;
    user.totalPay = 300;
    user.bestScore = 5600;
    user.operationHabit = 1;
    // Set against the value expected after the reset, which is true; otherwise the check could not
    // tell a reset from an untouched field.
    user.isMusicOn = false;
    UserGameDataManager::Instance().Save();
    engine::PreferenceStore& preferences = OrvoFramework::SaveStoreService::Store().preferences();
    // Two unrelated keys, because confirming must empty the preferences completely and not just
    // remove known entries. The player record is still loadable afterwards, so it does not count
    // among these keys.
    ASSERT_TRUE(preferences.Set("pauseTime", "2026-01-01 10:00:00"));
    ASSERT_TRUE(preferences.Set("other", "x"));
    Puzzle::WeeklyRewardData reward;
    reward.isValid = true;
    Puzzle::RankManager::Instance().myRewards = {reward};
    // Only a change of this number matters, not its size.
    const int epoch = Puzzle::RankManager::Instance().playerEpoch();

    LogoffBorder* dialog = OrvoFramework::PopupManager::Instance().ShowDialog<LogoffBorder>();
    ASSERT_NE(dialog, nullptr);
    world.Step(0.02f);
    dialog->OnClickConfirm();

    EXPECT_EQ(user.tutorialStep, 4);
    EXPECT_FALSE(user.openId.has_value());
    EXPECT_EQ(user.playerId, 0);
    EXPECT_EQ(user.totalCash, 0);
    EXPECT_EQ(user.totalPay, 0);
    EXPECT_EQ(user.bestScore, 0);
    EXPECT_EQ(user.operationHabit, 0);
    EXPECT_TRUE(user.isMusicOn);
    EXPECT_TRUE(preferences.Keys().empty());
    // The leaving player's claimable reward and leaderboard entries go with them.
    EXPECT_EQ(Puzzle::RankManager::Instance().MyReward(), nullptr);
    EXPECT_NE(Puzzle::RankManager::Instance().playerEpoch(), epoch);
    // Written at once, so a kill before the next pause does not bring the old player back.
    UserGameData stored;
    ASSERT_EQ(OrvoFramework::SaveStoreService::Store().LoadRecord("UserGameData", stored),
              engine::LoadResult::Loaded);
    EXPECT_EQ(stored.tutorialStep, 4);
    EXPECT_EQ(stored.totalCash, 0);
    EXPECT_FALSE(stored.openId.has_value());
}

}  // namespace
