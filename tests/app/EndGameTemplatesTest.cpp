/*
 * Drives the revival popup and the game-over popup, built from their templates over the real game
 * scene. The tests write scores, watched videos and withdrawal tiers straight into the shared
 * data, show the popup, and step time until its counting has finished, since the texts are
 * compared with their final values. Adverts of the simulated host can come up over the game-over
 * popup, so they are closed before the checks. The last test also follows the way from the
 * game-over popup to the withdraw panel and back.
 */
#include "app/EndGameTemplates.h"

#include <gtest/gtest.h>

#include "HeadlessSceneTest.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/CashTemplates.h"
#include "app/GameScene.h"
#include "engine/GraphicsDevice.h"
#include "engine/Renderer.h"
#include "engine/ResourceTable.h"
#include "engine/Screen.h"
#include "engine/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "framework/Framework.h"
#include "framework/PopupManager.h"
#include "framework/SaveStoreService.h"
#include "platform/HostPlugin.h"
#include "platform/sim/SimAdOverlay.h"
#include "puzzle/board/GameSaveDataManager.h"
#include "puzzle/board/HexField.h"
#include "puzzle/board/HexGroup.h"
#include "puzzle/cash/RedPackManager.h"
#include "puzzle/screens/GameUIManager.h"
#include "puzzle/screens/PassBorderUI.h"
#include "puzzle/screens/RevivalBorderUI.h"
#include "puzzle/server/UserGameDataManager.h"
#include "puzzle/session/GameDataManager.h"

namespace {

// The production popups over the real game scene.
class EndGameTemplatesTest : public HeadlessSceneTest {
protected:
    // The scene is not loaded here but in each test, because two of them first remove or replace
    // the host, and the scene has to start under the host they chose.
    void SetUp() override { app::RegisterEndGameTemplates(engine::ResourceTable::Instance()); }
    // Clicks the close button of each advert on screen. An advert that has no close button at that
    // moment is left alone, so call this after enough time has passed.
    void CloseSimAds() {
        for (SimAdOverlay* overlay : world.FindObjectsOfType<SimAdOverlay>())
            if (overlay->closeButton()) overlay->closeButton()->Click();
        StepFor(0.1f);
    }
};

TEST_F(EndGameTemplatesTest, BothPopupsBuildWithEveryPartBound) {
    app::RegisterGameScene(world);
    world.LoadSceneNow(1);
    StepFor(0.5f);

    UserGameData& user = UserGameDataManager::Instance().data;
    user.bestScore = 2860;
    user.weeklyBest = 1475;
    user.videoNum = 5;
    Puzzle::GameSaveDataManager::Instance().data.curScore = 1475;
    WithdrawConfig first, second;
    first.id = "1", first.cash = 30, first.videoNumLimit = 0;
    second.id = "2", second.cash = 2000, second.videoNumLimit = 10;
    RedPackManager::Instance().SetConfigs({first, second});
    // Index 0 belongs to the first tier. With that tier marked as withdrawn, the game-over popup
    // moves on to the second, whose 2000 hundredths show as 20 yuan.
    user.withdrawRecord[0] = 1;

    auto* popups = OrvoFramework::PopupManager::TryInstance();
    RevivalBorderUI* revival = popups->ShowDialog<RevivalBorderUI>();
    ASSERT_NE(revival, nullptr);
    ASSERT_TRUE(revival->btnVideoRevial && revival->imgCountDown && revival->txtCountDown &&
                revival->btnClose && revival->tips);
    StepFor(0.6f);
    EXPECT_EQ(revival->txtCountDown->text, "5");
    EXPECT_FALSE(revival->btnClose->activeSelf());
    Shot("revival_popup.png");
    // Together with the 0.6 seconds above this makes 2 seconds since the popup was shown; the
    // close button has to appear somewhere in between.
    StepFor(1.4f);
    EXPECT_TRUE(revival->btnClose->activeSelf());
    EXPECT_TRUE(revival->tips->activeSelf()) << "cash edition";
    Shot("revival_popup_close_shown.png");
    // Ends the revival offer and gives it half a second to go, so that the game-over popup comes
    // up without it.
    revival->GiveUp();
    StepFor(0.5f);

    PassBorderUI* pass = popups->ShowDialog<PassBorderUI>();
    ASSERT_NE(pass, nullptr);
    ASSERT_TRUE(pass->txtScore && pass->txtTopScore && pass->txtWeekTopScore && pass->redEnvelope &&
                pass->redSliderPercent && pass->redSliderFull && pass->btnRedEnvelope &&
                pass->btnRedEnvelopeGray && pass->txtRedPackCash && pass->redPackGroup && pass->curScorePar &&
                pass->newRecordAnim && pass->newRecordAnim2 && pass->button && pass->panel);
    // The first picture is taken while the score is still counting up. The two waits add up to 2.7
    // seconds, the time the later tests step in one go, after which the text must read the full
    // 1475.
    StepFor(1.2f);
    Shot("game_over_counting.png");
    StepFor(1.5f);
    CloseSimAds();
    EXPECT_TRUE(pass->button->activeSelf());
    EXPECT_EQ(pass->txtScore->text, "1475");
    EXPECT_EQ(pass->txtRedPackCash->text, "20元");
    EXPECT_EQ(pass->redSliderPercent->text, "64.3%");
    Shot("game_over_popup.png");
}

// Off a phone the rewarded video counts as watched inside the call: the revival replaces the offered
// pieces with a set that fits, hides the refresh hint and lets the game go on.
TEST_F(EndGameTemplatesTest, AVideoRevivalGivesFittingPiecesAndHidesTheHint) {
    HostPlugin::SetCurrent(nullptr);
    app::RegisterGameScene(world);
    world.LoadSceneNow(1);
    StepFor(0.5f);
    Puzzle::HexField* field = Puzzle::HexField::inst();
    GameUIManager* screen = GameUIManager::inst();
    ASSERT_TRUE(field && screen);
    // Brings the hint up first; otherwise its absence at the end would prove nothing about the
    // revival.
    screen->RefreshHint();
    // The popup is shown directly here, so the test itself sets the flag and the game process that
    // go with a revival being offered.
    Puzzle::GameSaveDataManager::Instance().data.isRevival = true;
    GameDataManager::SetGameProcess(GameProcess::Revival);

    RevivalBorderUI* revival = OrvoFramework::PopupManager::Instance().ShowDialog<RevivalBorderUI>();
    ASSERT_NE(revival, nullptr);
    StepFor(0.5f);
    // With no host the video is over before this call returns, so the half second that follows is
    // there for the popup to close.
    revival->Revival();
    StepFor(0.5f);
    EXPECT_FALSE(revival->gameObject().activeSelf());
    EXPECT_TRUE(revival->isRevival);
    EXPECT_TRUE(Puzzle::GameSaveDataManager::Instance().data.isLoseOnce);
    EXPECT_EQ(GameDataManager::gameProcess(), GameProcess::Gameing);
    EXPECT_FALSE(screen->isRefreshHintShown());
    int offered = 0;
    for (const auto& group : field->hexGroups) {
        // Empty slots and groups without data are passed over here, but the count after the loop
        // must equal the number of slots, so a slot left without a piece still fails the test.
        if (!group || !group->Data()) continue;
        ++offered;
        // The count of places for a piece is taken against the board as it stands after the
        // revival; 0 would mean a piece that cannot be put down.
        EXPECT_GT(field->CalculateEnablePutCount(*group->Data()), 0) << "every new piece fits somewhere";
    }
    EXPECT_EQ(offered, int(field->hexGroups.size()));
}

TEST_F(EndGameTemplatesTest, ThePlainEditionGameOverHasNoWithdrawalBlock) {
    HostSettings plain;
    // The plain host keeps its data in the fixture's own directory.
    plain.dataDir = _dir.string();
    plain.redPackEdition = false;
    HostPlugin::Select("sim", plain);
    app::RegisterGameScene(world);
    world.LoadSceneNow(1);
    StepFor(0.5f);
    UserGameDataManager::Instance().data.bestScore = 980;
    UserGameDataManager::Instance().data.weeklyBest = 980;
    Puzzle::GameSaveDataManager::Instance().data.curScore = 980;

    PassBorderUI* pass = OrvoFramework::PopupManager::Instance().ShowDialog<PassBorderUI>();
    ASSERT_NE(pass, nullptr);
    // Checked before any time is stepped: the edition is taken into account while the popup opens,
    // not after its animation.
    EXPECT_FALSE(pass->redPackGroup->activeSelf());
    StepFor(2.7f);
    CloseSimAds();
    // Both badges up, as after a game that set a new best, to judge them in the picture.
    pass->newRecordAnim->SetActive(true);
    pass->newRecordAnim2->SetActive(true);
    StepFor(0.2f);
    Shot("game_over_plain_records.png");
}

}  // namespace

// The red envelope at the end of the game-over screen's withdrawal progress opens the withdraw panel.
TEST_F(EndGameTemplatesTest, TheGameOverEnvelopeOpensTheWithdrawPanel) {
    // The envelope opens the withdraw panel, whose template belongs to the cash set and is not
    // registered by SetUp.
    app::RegisterCashTemplates(engine::ResourceTable::Instance());
    app::RegisterGameScene(world);
    world.LoadSceneNow(1);
    StepFor(0.5f);
    WithdrawConfig first, second;
    first.id = "1", first.cash = 30, first.videoNumLimit = 3;
    second.id = "2", second.cash = 2000, second.videoNumLimit = 10;
    RedPackManager::Instance().SetConfigs({first, second});
    UserGameData& user = UserGameDataManager::Instance().data;
    user.videoNum = 5;
    // Clears the withdrawal marks, so the first tier is the one on offer.
    user.withdrawRecord = {};
    auto* popups = OrvoFramework::PopupManager::TryInstance();
    PassBorderUI* pass = popups->ShowDialog<PassBorderUI>();
    ASSERT_NE(pass, nullptr);
    StepFor(2.7f);
    CloseSimAds();
    EXPECT_EQ(pass->txtRedPackCash->text, "0.3元");
    // With 5 videos watched against a limit of 3 the first tier is complete, and the progress
    // stops at 100%. The amount drops its trailing zero here: 30 hundredths read 0.3, not 0.30.
    EXPECT_EQ(pass->redSliderPercent->text, "100%");
    auto* button = pass->btnRedEnvelope ? pass->btnRedEnvelope->GetComponent<engine::Button>() : nullptr;
    ASSERT_NE(button, nullptr);
    button->Click();
    StepFor(0.6f);
    OrvoFramework::PopupBase* panel = popups->Pooled("RedPacketBorderUI");
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->gameObject().activeSelf());
    EXPECT_TRUE(pass->gameObject().activeSelf()) << "the game-over popup stays beneath";
    Shot("game_over_withdraw_panel.png");

    // The first tier is withdrawn there; back on the game-over popup the next tier shows.
    user.withdrawRecord[0] = 1;
    // The withdrawal is written straight into the user data and the game-over popup is not shown
    // anew. It must pick up the next tier by itself once the panel above it has closed.
    panel->ClickClose();
    StepFor(1.2f);
    // Adverts are closed once more, as one may have come up during the wait after the panel
    // closed.
    CloseSimAds();
    EXPECT_EQ(pass->txtRedPackCash->text, "20元");
    EXPECT_EQ(pass->redSliderPercent->text, "50.0%");
    Shot("game_over_after_withdrawal.png");
}
