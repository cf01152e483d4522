// An untouched board comes to rest: once hints rest, nothing on the game scene keeps the frame loop
// running, the streak's rays behind the score included.
#include <gtest/gtest.h>

#include "HeadlessSceneTest.h"

#include "app/GameScene.h"
#include "engine/SkeletonAnimation.h"
#include "engine/Tween.h"
#include "puzzle/board/GameSaveDataManager.h"
#include "puzzle/screens/GameUIManager.h"
#include "puzzle/server/UserGameDataManager.h"

namespace {

class QuietBoardTest : public HeadlessSceneTest {};

TEST_F(QuietBoardTest, AStillBoardRestsWithOrWithoutAStreak) {
    UserGameDataManager::Instance().data.tutorialStep = 4;
    app::RegisterGameScene(world);
    world.LoadSceneNow(1);
    StepFor(2);
    GameUIManager* screen = GameUIManager::inst();
    ASSERT_TRUE(screen && screen->sgComboIdle);
    for (int streak : {0, 2}) {
        SCOPED_TRACE(streak ? "a streak runs" : "no streak");
        Puzzle::GameSaveDataManager::Instance().data.continueCrush = streak;
        screen->ShowUIAfterCrush(Puzzle::BlockColorType::green);  // redraws the streak glow
        world.tweens().SetHintsResting(false);
        StepFor(1);
        EXPECT_EQ(screen->sgComboIdle->gameObject().activeSelf(), streak > 0);
        world.tweens().SetHintsResting(true);
        StepFor(5);  // every looping hint ends its pass
        EXPECT_FALSE(world.IsBusy(0));
        EXPECT_FALSE(world.HasAmbientMotion());
    }
}

}  // namespace
