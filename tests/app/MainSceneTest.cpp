/*
 * Loads the real start screen into a headless world and opens its dialogs one after another,
 * checking the bound parts of the larger ones and taking a picture of each. The test is one long
 * walk, so a step depends on those before it: the settings dialog stays open beneath the habit
 * dialog, and an advert overlay has to be closed on the way. Each dialog gets thirty steps to open
 * before its picture is taken.
 */
#include "app/MainScene.h"

#include <gtest/gtest.h>

#include "HeadlessSceneTest.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/GraphicsDevice.h"
#include "engine/Renderer.h"
#include "engine/Screen.h"
#include "engine/World.h"
#include "engine/device/Localization.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "framework/Framework.h"
#include "framework/PopupManager.h"
#include "framework/SaveStoreService.h"
#include "platform/HostPlugin.h"
#include "platform/sim/SimAdOverlay.h"
#include "puzzle/screens/CommentBorderUI.h"
#include "puzzle/screens/HabitChoose.h"
#include "puzzle/screens/LogoffBorder.h"
#include "puzzle/screens/MainUIManager.h"
#include "puzzle/screens/SettingBorderUI.h"

namespace {

// The real start screen and its dialogs.
class MainSceneTest : public HeadlessSceneTest {
protected:
    // Counts whole steps, so 30 is half a second of game time with no float sum deciding the last
    // step.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Step(1.f / 60);
    }
};

TEST_F(MainSceneTest, TheStartScreenAndEveryDialogBuildWithTheirPartsBound) {
    app::RegisterMainScene(world);
    world.LoadSceneNow(0);
    Frames(30);
    MainUIManager* screen = MainUIManager::TryInstance();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->btnWeiXinLogin && screen->btnLogout && screen->toggleAgree);
    EXPECT_TRUE(screen->btnWeiXinLogin->gameObject().activeSelf()) << "cash edition, not logged in";
    EXPECT_FALSE(screen->btnLogout->gameObject().activeSelf());
    Shot("main_screen.png");

    auto* popups = OrvoFramework::PopupManager::TryInstance();
    SettingBorderUI* settings = popups->ShowDialog<SettingBorderUI>();
    ASSERT_NE(settings, nullptr);
    Frames(30);
    ASSERT_TRUE(settings->musicOn && settings->voiceOn && settings->txtMusic && settings->txtVoice);
    ASSERT_TRUE(settings->txtId && settings->txtVersion);
    EXPECT_EQ(settings->txtId->text, "10000001");
    EXPECT_EQ(settings->txtVersion->text, "1.0.0");
    // The interstitial the dialog asks for once it is open; closed as a player would.
    auto overlays = world.FindObjectsOfType<SimAdOverlay>();
    // Checked before front() is used, which is undefined on an empty vector; a second overlay
    // would fail here too.
    ASSERT_EQ(overlays.size(), 1u);
    ASSERT_NE(overlays.front()->closeButton(), nullptr);
    overlays.front()->closeButton()->Click();
    Frames(5);
    Shot("settings_dialog.png");

    HabitChoose* habit = popups->ShowDialog<HabitChoose>();
    ASSERT_NE(habit, nullptr);
    Frames(30);
    ASSERT_TRUE(habit->imgOffsetAct && habit->btnOffset && habit->txtOffset && habit->btnClose);
    ASSERT_TRUE(habit->imgRegularAct && habit->btnRegular && habit->txtRegular);
    EXPECT_TRUE(habit->imgOffsetAct->activeSelf()) << "a new player holds the offset style";
    Shot("habit_dialog.png");
    // The upper dialog is closed first, and one wait serves both closings.
    habit->ClickClose();
    settings->ClickClose();
    Frames(30);

    ASSERT_NE(popups->ShowDialog<CommentBorderUI>(), nullptr);
    Frames(30);
    Shot("comment_dialog.png");
    // ShowDialog's pointer was only compared with null above, so the dialog is fetched again by
    // its name.
    popups->Pooled("CommentBorderUI")->Close();
    Frames(30);

    ASSERT_NE(popups->ShowDialog<LogoffBorder>(), nullptr);
    Frames(30);
    Shot("logoff_dialog.png");
}

}  // namespace
