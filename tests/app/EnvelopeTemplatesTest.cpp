/*
 * Checks the start-of-game envelope, the gift of the first game and the envelope icon on the game
 * screen. The popups are worked through their own buttons, found by name, and the outcome is read
 * from the balance in the shared user data. The simulated host plays a rewarded video as an
 * overlay in the world, so a test can find it and close it early. The icon is updated by hand, so
 * its state can be checked right after the cooldown is set.
 */
#include "app/EnvelopeTemplates.h"

#include <gtest/gtest.h>

#include "HeadlessSceneTest.h"

#include "app/GameScene.h"
#include "engine/ResourceTable.h"
#include "engine/time/DateTime.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "framework/PopupManager.h"
#include "platform/sim/SimAdOverlay.h"
#include "puzzle/cash/RedEnvelope.h"
#include "puzzle/cash/RedEnvelopeBorder.h"
#include "puzzle/cash/RedEnvelopeBorderForFirst.h"
#include "puzzle/screens/GameUIManager.h"
#include "puzzle/server/UserGameDataManager.h"

namespace {

// The production red-envelope popups and icon over the real game scene (cash edition, simulated host).
class EnvelopeTemplatesTest : public HeadlessSceneTest {
protected:
    void SetUp() override {
        app::RegisterEnvelopeTemplates(engine::ResourceTable::Instance());
        app::RegisterGameScene(world);
        world.LoadSceneNow(1);
        StepFor(0.5f);
        UserGameDataManager::Instance().data.tutorialStep = 4;
    }
    // Button names need not be unique in the world, so the button must also lie beneath the given
    // popup. Null when there is no such button.
    engine::Button* ButtonIn(engine::Component& popup, const char* name) {
        for (engine::Button* b : world.FindObjectsOfType<engine::Button>())
            if (b->gameObject().name() == name && b->transform().IsChildOf(popup.transform())) return b;
        return nullptr;
    }
    // Passes over other kinds of advert, and also videos already closed, whose overlay may still
    // be in the world.
    SimAdOverlay* Video() {
        for (SimAdOverlay* o : world.FindObjectsOfType<SimAdOverlay>())
            if (o->options().kind == SimAdOverlay::Kind::RewardedVideo && !o->closed()) return o;
        return nullptr;
    }
};

TEST_F(EnvelopeTemplatesTest, TheStartOfGamePopupIsBoundAndItsVideoClosedEarlyPaysNothing) {
    auto* popup = OrvoFramework::PopupManager::Instance().ShowDialog<RedEnvelopeBorder>();
    ASSERT_NE(popup, nullptr);
    popup->Init(true);
    ASSERT_TRUE(popup->btnClose && popup->txtTitle && popup->txtMaxCash && popup->txtTitleShadow &&
                popup->txtMaxCashShadow);
    // The title and its shadow are two separate texts, so both must change when Init picks the
    // start-of-game wording.
    EXPECT_EQ(popup->txtTitle->text, "开局红包");
    EXPECT_EQ(popup->txtTitleShadow->text, "开局红包");
    EXPECT_EQ(popup->txtMaxCash->text, "1.99");
    // The close button is still hidden at 0.6 seconds and must show by 1.2, so its delay has to
    // lie between the two.
    StepFor(0.6f);
    EXPECT_FALSE(popup->btnClose->activeSelf());
    StepFor(0.6f);
    EXPECT_TRUE(popup->btnClose->activeSelf());
    Shot("start_envelope_popup.png");

    engine::Button* open = ButtonIn(*popup, "btnOpen");
    ASSERT_NE(open, nullptr);
    open->Click();
    StepFor(0.3f);
    SimAdOverlay* video = Video();
    ASSERT_NE(video, nullptr) << "the simulated host plays the rewarded video";
    ASSERT_NE(video->closeButton(), nullptr);
    // Closing the video before its reward leaves things as they were: the popup stays open,
    // nothing is credited and the envelope is not counted as taken.
    video->closeButton()->Click();
    StepFor(0.3f);
    EXPECT_TRUE(popup->gameObject().activeSelf());
    EXPECT_EQ(UserGameDataManager::Instance().data.totalCash, 0);
    EXPECT_EQ(UserGameDataManager::Instance().OnlineRedPackCount(), 0);
}

TEST_F(EnvelopeTemplatesTest, TheFirstGameGiftShowsTwoYuanAndItsButtonCreditsThem) {
    auto* popup = OrvoFramework::PopupManager::Instance().ShowDialog<RedEnvelopeBorderForFirst>();
    ASSERT_NE(popup, nullptr);
    StepFor(0.6f);
    engine::Button* take = ButtonIn(*popup, "btnGet");
    ASSERT_NE(take, nullptr);
    take->Click();
    // The second click is deliberate: the gift must be credited once, giving 200 and not 400. The
    // balance is read before any time passes, so the credit happens inside the click.
    take->Click();
    EXPECT_EQ(UserGameDataManager::Instance().data.totalCash, 200);
    StepFor(0.5f);
    EXPECT_FALSE(popup->gameObject().activeSelf());
    Shot("first_envelope_award.png");  // the award overlay counting up
    // The amount on the game screen is read only after the award overlay has had time to finish;
    // 200 hundredths then read 2.00.
    StepFor(2.5f);
    GameUIManager* screen = GameUIManager::inst();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->txtCash->text, "2.00");
}

TEST_F(EnvelopeTemplatesTest, TheIconTurnsGreyAndCountsDownWhileCoolingDown) {
    GameUIManager* screen = GameUIManager::inst();
    ASSERT_TRUE(screen && screen->redEnvelope);
    auto* icon = screen->redEnvelope->GetComponent<RedEnvelope>();
    ASSERT_NE(icon, nullptr);
    ASSERT_TRUE(icon->sgHint && icon->btnRedEnvelope && icon->effIdle && icon->countDown &&
                icon->countDownGroup);
    // No cooldown has been set yet, so this update must give the idle look. The second update
    // below must turn each part of it round.
    icon->OnUpdate();
    EXPECT_TRUE(icon->effIdle->activeSelf());
    EXPECT_FALSE(icon->countDownGroup->activeSelf());

    UserGameDataManager::Instance().SetOnlineRedPackTimeEnd(engine::DateTime::Now().AddSeconds(95));
    icon->OnUpdate();
    EXPECT_FALSE(icon->effIdle->activeSelf());
    EXPECT_FALSE(icon->sgHint->gameObject().activeSelf());
    // Compared by address: the button has to use the icon's own grey material, not a copy of it.
    EXPECT_EQ(icon->btnRedEnvelope->material, &icon->gray);
    EXPECT_TRUE(icon->countDownGroup->activeSelf());
    // The countdown shows whole seconds. A little time passes between setting the end and reading
    // the clock, so 94 is as right as 95.
    EXPECT_TRUE(icon->countDown->text == "95" || icon->countDown->text == "94") << icon->countDown->text;
    StepFor(0.1f);
    Shot("hud_envelope_cooling.png");
}

}  // namespace
