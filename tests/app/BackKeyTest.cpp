// The back key and the restart question on the real game scene: what closes, what asks first, and what
// reaches the host.
#include "puzzle/screens/BackKey.h"

#include <gtest/gtest.h>

#include "HeadlessSceneTest.h"
#include "app/DialogTemplates.h"
#include "app/EnvelopeTemplates.h"
#include "app/GameScene.h"
#include "engine/Input.h"
#include "engine/ResourceTable.h"
#include "engine/ui/Button.h"
#include "framework/PopupManager.h"
#include "platform/HostPlugin.h"
#include "platform/sim/SimHost.h"
#include "platform/sim/SimQuestion.h"
#include "puzzle/board/GameSaveDataManager.h"
#include "puzzle/cash/RedEnvelopeBorder.h"
#include "puzzle/screens/QuitConfirmBorder.h"
#include "puzzle/screens/RestartConfirmBorder.h"
#include "puzzle/screens/SettingBorderUI.h"
#include "puzzle/server/UserGameDataManager.h"

namespace {

using OrvoFramework::PopupManager;

// Sends the back key through the engine's input to the loaded game scene and looks at which popups
// are open afterwards. The first test keeps the simulated host, which gets the key before the game
// does; the next two remove the host so that the game's own dialogs answer.
class BackKeyTest : public HeadlessSceneTest {
protected:
    void SetUp() override {
        UserGameDataManager::Instance().data.tutorialStep = 4;  // past the tutorial: a plain game
        app::RegisterDialogTemplates(engine::ResourceTable::Instance());
        app::RegisterEnvelopeTemplates(engine::ResourceTable::Instance());
        app::RegisterGameScene(world);
        world.LoadSceneNow(1);
        StepFor(1);
    }
    // Input is static state, so a key still down at the end of one test would carry over into the
    // next.
    void TearDown() override { engine::Input::Reset(); }
    // One frame in which the back key went down, as the frame loop delivers it.
    void PressBack() {
        // The order matters: a fresh frame is opened, the key goes down in it, and the step lets
        // the scene see it. The second BeginFrame ends that frame, so the StepFor calls that
        // follow do not take the same press for a new one.
        engine::Input::BeginFrame();
        engine::Input::KeyDown(engine::Key::Back);
        world.Step(1.f / 60);
        engine::Input::BeginFrame();
    }
    // A closed popup can stay in the pool, so finding it there is not enough; the active flag
    // decides. A popup that is not in the pool counts as closed.
    bool Open(const char* popup) {
        PopupBase* p = PopupManager::Instance().Pooled(popup);
        return p && p->gameObject().activeSelf();
    }
    // Null when no host is current or the host is of another kind, so use it only while the
    // simulated host is in place.
    SimHost* sim() { return dynamic_cast<SimHost*>(HostPlugin::Current()); }
    using PopupBase = OrvoFramework::PopupBase;
};

TEST_F(BackKeyTest, ClosesTheTopmostDialogThenAsksThePhoneToQuit) {
    PopupManager* popups = PopupManager::TryInstance();
    popups->ShowDialog<SettingBorderUI>();
    StepFor(0.6f);
    // The settings' advert (a screen of the host) takes the key first, as on a phone.
    if (SimAdOverlay* ad = sim()->adOverlay()) world.Destroy(&ad->gameObject());
    StepFor(0.1f);
    ASSERT_TRUE(Open("SettingBorderUI"));

    PressBack();
    StepFor(0.6f);
    EXPECT_FALSE(Open("SettingBorderUI")) << "back closes the dialog through its close button";
    EXPECT_EQ(sim()->quitQuestion(), nullptr) << "and goes no further";

    PressBack();
    ASSERT_NE(sim()->quitQuestion(), nullptr) << "nothing open: the host asks whether to quit";
    EXPECT_FALSE(popups->IsShowing()) << "the game asks nothing itself when a host runs";

    PressBack();
    StepFor(0.1f);
    EXPECT_EQ(sim()->quitQuestion(), nullptr) << "back on the question dismisses it";
    EXPECT_EQ(sim()->quitQuestion(), nullptr);
    EXPECT_FALSE(popups->IsShowing()) << "the key the host took never reached the game";
    EXPECT_FALSE(world.quitRequested());

    // The last question was dismissed, so another press has to raise a new one before its yes
    // button can be clicked. The quit request was still false after the dismissal, which shows
    // that the click is what sets it.
    PressBack();
    ASSERT_NE(sim()->quitQuestion(), nullptr);
    sim()->quitQuestion()->yesButton()->Click();
    EXPECT_TRUE(world.quitRequested());
}

TEST_F(BackKeyTest, WithoutAHostTheGameAsksItself) {
    // With no host to take the key, the press reaches the game, which shows its own question.
    HostPlugin::SetCurrent(nullptr);
    PressBack();
    StepFor(0.6f);
    ASSERT_TRUE(Open("QuitConfirmBorder"));
    PressBack();
    StepFor(0.6f);
    EXPECT_FALSE(Open("QuitConfirmBorder")) << "back on the question is no";
    EXPECT_FALSE(world.quitRequested());

    // Answering no must leave the question usable: the next press brings it up again, and this
    // time it is confirmed.
    PressBack();
    StepFor(0.6f);
    auto* question = dynamic_cast<QuitConfirmBorder*>(PopupManager::Instance().Pooled("QuitConfirmBorder"));
    ASSERT_NE(question, nullptr);
    question->OnClickConfirm();
    EXPECT_TRUE(world.quitRequested());
}

TEST_F(BackKeyTest, RestartAsksFirstAndKeepsTheGameOnNo) {
    HostPlugin::SetCurrent(nullptr);  // no advert over the dialogs
    // A reference to the live save data, so the checks below see what the restart does to it.
    Puzzle::GameSaveData& save = Puzzle::GameSaveDataManager::Instance().data;
    PopupManager* popups = PopupManager::TryInstance();
    auto* settings = popups->ShowDialog<SettingBorderUI>();
    StepFor(0.6f);
    // Any score other than 0 would do, as the new game at the end is recognised by its 0.
    save.curScore = 317;

    settings->OnRestart();
    StepFor(0.6f);
    ASSERT_TRUE(Open("RestartConfirmBorder"));
    Shot("restart_question.png");
    EXPECT_EQ(save.curScore, 317) << "nothing happens before the answer";
    // Two dialogs are open at this point and one press closes just the upper one, the question.
    // The settings stay, which is why the same settings pointer can ask again below.
    PressBack();  // back is no
    StepFor(0.6f);
    EXPECT_FALSE(Open("RestartConfirmBorder"));
    EXPECT_TRUE(Open("SettingBorderUI"));
    EXPECT_EQ(save.curScore, 317);

    settings->OnRestart();
    StepFor(0.6f);
    dynamic_cast<RestartConfirmBorder*>(popups->Pooled("RestartConfirmBorder"))->OnClickConfirm();
    StepFor(0.6f);
    EXPECT_FALSE(Open("RestartConfirmBorder"));
    EXPECT_FALSE(Open("SettingBorderUI")) << "yes closes the settings too";
    EXPECT_EQ(save.curScore, 0) << "and starts a new game";
}

// The online and the start-of-game envelope: the back key does nothing while the close button is still
// hidden, and closes the popup once it shows, as the button does.
TEST_F(BackKeyTest, TheEnvelopePopupsCloseOnBackOnceTheirCloseButtonShows) {
    // Both rounds show the same popup type and differ only in the argument of Init. The first
    // round has to end with the popup closed for the second to start afresh.
    for (bool start : {false, true}) {
        SCOPED_TRACE(start ? "start of game" : "online");
        auto* popup = PopupManager::Instance().ShowDialog<RedEnvelopeBorder>();
        ASSERT_NE(popup, nullptr);
        popup->Init(start);
        StepFor(0.5f);
        PressBack();
        StepFor(0.1f);
        EXPECT_TRUE(Open("RedEnvelopeBorder")) << "no close button yet";
        // About 0.6 seconds have passed already, so waiting the full delay on top takes the popup
        // safely beyond it, whatever the constant is.
        StepFor(RedEnvelopeBorder::kCloseButtonDelay);
        PressBack();
        StepFor(0.6f);
        EXPECT_FALSE(Open("RedEnvelopeBorder"));
        // Closing with the back key pays nothing. The balance is not reset between the rounds, so
        // the second check covers both.
        EXPECT_EQ(UserGameDataManager::Instance().data.totalCash, 0);
    }
}

}  // namespace
