/*
 * Opens the leaderboard rules and tips dialogs inside the game scene and checks what they show and
 * change. Load selects the edition through the host's settings and brings up the scene; CheckRules
 * then runs the same checks for either edition. The tips test follows a gift of refresh items from
 * the close button to the stored count and the counter on screen.
 */
#include "app/RankTemplates.h"

#include <gtest/gtest.h>

#include "HeadlessSceneTest.h"

#include "app/GameScene.h"
#include "engine/ResourceTable.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "framework/PopupManager.h"
#include "platform/HostPlugin.h"
#include "puzzle/ranking/RankExplainBorder.h"
#include "puzzle/ranking/RankTipsBorder.h"
#include "puzzle/screens/GameUIManager.h"
#include "puzzle/server/UserGameDataManager.h"

namespace {

using Puzzle::RankExplainBorder;
using Puzzle::RankTipsBorder;

// The leaderboards' rules and tips dialogs as built for the game scene.
class RankDialogTemplatesTest : public HeadlessSceneTest {
protected:
    void Load(bool cash) {
        HostSettings settings;
        settings.dataDir = _dir.string();
        settings.redPackEdition = cash;
        // The host is selected before the scene loads, so a scene that reads the edition while
        // starting already finds the wanted one.
        HostPlugin::Select("sim", settings);
        app::RegisterRankTemplates(engine::ResourceTable::Instance());
        app::RegisterGameScene(world);
        world.LoadSceneNow(1);
        StepFor(0.5f);
        UserGameDataManager::Instance().data.tutorialStep = 4;
    }

    // The rules dialog: the rewards tab only in the cash edition, and the edition's own text.
    void CheckRules(bool cash) {
        Load(cash);
        auto* rules = OrvoFramework::PopupManager::Instance().ShowDialog<RankExplainBorder>();
        // A failed ASSERT leaves only this helper, so callers must not go on to use the dialog
        // afterwards.
        ASSERT_TRUE(rules && rules->ruleToggle && rules->rewardToggle && rules->rulePage);
        StepFor(0.8f);
        EXPECT_EQ(rules->rewardToggle->gameObject().activeSelf(), cash);
        auto* text = rules->rulePage->GetComponent<engine::Text>();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text, RankExplainBorder::RulesText(cash));
        Shot(cash ? "rank_rules_cash.png" : "rank_rules_plain.png");
    }
};

TEST_F(RankDialogTemplatesTest, TheCashEditionRulesHaveTheRewardsTab) {
    CheckRules(true);
}

TEST_F(RankDialogTemplatesTest, ThePlainEditionRulesSpeakOfNoCash) {
    CheckRules(false);
}

TEST_F(RankDialogTemplatesTest, TheTipsDialogGivesItsItemsAndRedrawsTheCounter) {
    Load(true);
    // Starting at 2 makes the 5 expected below proof of a change.
    UserGameDataManager::Instance().SetRefreshItemCount(2);
    auto* tips = OrvoFramework::PopupManager::Instance().ShowDialog<RankTipsBorder>();
    ASSERT_TRUE(tips && tips->closeButton);
    StepFor(0.8f);
    Shot("rank_tips.png");
    tips->closeButton->Click();
    StepFor(0.8f);
    // The pointer is still used after closing: a closed dialog is switched off, not destroyed.
    EXPECT_FALSE(tips->gameObject().activeSelf());
    EXPECT_EQ(UserGameDataManager::Instance().RefreshItemCount(), 5);
    ASSERT_TRUE(GameUIManager::inst() && GameUIManager::inst()->rotateItem);
    EXPECT_EQ(GameUIManager::inst()->rotateItem->text, "5");
}

}  // namespace
