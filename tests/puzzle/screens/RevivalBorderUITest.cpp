#include "puzzle/screens/RevivalBorderUI.h"

#include <gtest/gtest.h>

#include "EndGamePopupFixture.h"
#include "platform/AdManager.h"
#include "platform/AdType.h"

namespace {

using endgame_test::EndGamePopupTest;

class RevivalBorderUITest : public EndGamePopupTest {
protected:
    // The state the session leaves when it offers the revival.
    RevivalBorderUI* Offer() {
        save().isRevival = true;
        GameDataManager::SetGameProcess(GameProcess::Revival);
        return popups().ShowDialog<RevivalBorderUI>();
    }
    bool IsOpen(RevivalBorderUI* popup) const { return popup->gameObject().activeSelf(); }
};

TEST_F(RevivalBorderUITest, TheCountdownShowsFiveToOneThenZeroAndCloses) {
    RevivalBorderUI* popup = Offer();
    ASSERT_NE(popup, nullptr);
    EXPECT_FLOAT_EQ(popup->revivalTime, RevivalBorderUI::kRevivalSeconds);
    const std::pair<float, const char*> samples[] = {{0.02f, "5"}, {0.9f, "5"}, {1.1f, "4"}, {2.1f, "3"},
                                                     {3.1f, "2"},  {4.1f, "1"}, {4.9f, "1"}};
    float now = 0;
    for (auto [at, text] : samples) {
        StepFor(at - now);
        now = at;
        EXPECT_EQ(popup->txtCountDown->text, text) << "at " << at;
        EXPECT_NEAR(popup->imgCountDown->fillAmount, (5 - at) / 5, 0.03f) << "at " << at;
        EXPECT_TRUE(IsOpen(popup));
    }
    StepFor(0.2f);
    EXPECT_EQ(popup->txtCountDown->text, "0");
    EXPECT_FALSE(IsOpen(popup));
    EXPECT_FALSE(popup->isRevival);
}

TEST_F(RevivalBorderUITest, TheGiveUpButtonAppearsOnlyAfterOneAndAHalfSeconds) {
    RevivalBorderUI* popup = Offer();
    StepFor(1.44f);
    EXPECT_FALSE(popup->btnClose->activeInHierarchy());
    StepFor(0.1f);
    EXPECT_TRUE(popup->btnClose->activeInHierarchy());

    // A second offer hides it again.
    popup->GiveUp();
    StepFor(0.1f);
    popup = Offer();
    EXPECT_FALSE(popup->btnClose->activeInHierarchy());
}

TEST_F(RevivalBorderUITest, TheTipLineShowsOnlyInTheCashEdition) {
    for (bool cash : {true, false}) {
        host->cashEdition = cash;
        RevivalBorderUI* popup = Offer();
        EXPECT_EQ(popup->tips->activeSelf(), cash);
        popup->GiveUp();
        StepFor(0.1f);
    }
}

// Giving up, letting the offer lapse and a video that never rewards all close the offer into the same
// end of the game: process Over, the revival spent, no revival taken.
TEST_F(RevivalBorderUITest, EveryRefusalEndsTheGameTheSameWay) {
    enum class Way { GiveUp, Lapse, VideoNeverRewards };
    for (Way way : {Way::GiveUp, Way::Lapse, Way::VideoNeverRewards}) {
        SCOPED_TRACE(int(way));
        save() = {};
        RevivalBorderUI* popup = Offer();
        if (way == Way::GiveUp) {
            StepFor(2.0f);
            popup->GiveUp();
            StepFor(0.1f);
        } else {
            if (way == Way::VideoNeverRewards) popup->Revival();
            StepFor(5.1f);
        }
        EXPECT_FALSE(IsOpen(popup));
        EXPECT_FALSE(popup->isRevival);
        EXPECT_EQ(GameDataManager::gameProcess(), GameProcess::Over);
        EXPECT_TRUE(save().isRevival);
        EXPECT_FALSE(save().isLoseOnce);
    }
}

TEST_F(RevivalBorderUITest, ARewardedVideoRevivesTheGame) {
    RevivalBorderUI* popup = Offer();
    StepFor(1.0f);
    popup->Revival();
    ASSERT_EQ(host->Count("ShowVideo", RevivalBorderUI::kVideoSituation), 1);
    AdManager::Instance().OnAdShow(AdType::Video);
    AdManager::Instance().OnAdShowEnd(AdType::Video);
    StepFor(0.1f);
    EXPECT_FALSE(IsOpen(popup));
    EXPECT_TRUE(popup->isRevival);
    EXPECT_TRUE(save().isLoseOnce);
    EXPECT_EQ(GameDataManager::gameProcess(), GameProcess::Gameing);
    EXPECT_FALSE(popup->IsCountingDown());
}

// The countdown waits while the video is on screen, so the offer cannot lapse under it; once the video
// closes without a reward it runs on and lapses.
TEST_F(RevivalBorderUITest, TheCountdownHoldsWhileTheVideoPlays) {
    RevivalBorderUI* popup = Offer();
    StepFor(2.0f);
    popup->Revival();
    AdManager::Instance().OnAdShow(AdType::Video);
    const std::string heldAt = popup->txtCountDown->text;
    StepFor(8.0f);
    EXPECT_TRUE(IsOpen(popup));
    EXPECT_EQ(popup->txtCountDown->text, heldAt);

    AdManager::Instance().OnAdClose(AdType::Video);
    StepFor(3.2f);
    EXPECT_FALSE(IsOpen(popup));
    EXPECT_EQ(GameDataManager::gameProcess(), GameProcess::Over);
}

// A video whose close the host never reports holds the offer only up to the advert bound: then the
// countdown runs on, the offer lapses and the game ends, as after a close.
TEST_F(RevivalBorderUITest, AVideoThatNeverClosesHoldsTheOfferOnlyUpToTheBound) {
    RevivalBorderUI* popup = Offer();
    StepFor(2.0f);
    popup->Revival();
    AdManager::Instance().OnAdShow(AdType::Video);
    StepFor(AdManager::kVideoTimeoutSeconds - 2);
    EXPECT_TRUE(IsOpen(popup));
    EXPECT_EQ(GameDataManager::gameProcess(), GameProcess::Revival);
    StepFor(2 + 3.5f);
    EXPECT_FALSE(IsOpen(popup));
    EXPECT_EQ(GameDataManager::gameProcess(), GameProcess::Over);
}

// A reward that arrives after the offer lapsed belongs to no offer: the lost game stays lost.
TEST_F(RevivalBorderUITest, ARewardAfterTheOfferClosedIsIgnored) {
    RevivalBorderUI* popup = Offer();
    popup->Revival();
    StepFor(5.1f);
    ASSERT_FALSE(IsOpen(popup));
    AdManager::Instance().OnAdShowEnd(AdType::Video);
    StepFor(0.1f);
    EXPECT_FALSE(save().isLoseOnce);
    EXPECT_FALSE(popup->isRevival);
    EXPECT_EQ(GameDataManager::gameProcess(), GameProcess::Over);
}

}  // namespace
