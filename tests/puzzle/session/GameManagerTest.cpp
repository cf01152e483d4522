#include "puzzle/session/GameManager.h"

#include <gtest/gtest.h>

#include <utility>
#include "SessionFixture.h"

#include "framework/SaveStoreService.h"
#include "puzzle/cash/RedEnvelopeConfigService.h"

namespace {

using session_test::SessionTest;

// A restart (settings dialog mid-game, or the game-over screen) counts the current score for the best
// and weekly best scores, then starts a clean game.
TEST_F(SessionTest, RestartRecordsTheCurrentScoreAsBestThenStartsACleanGame) {
    StepFor(kFrame);
    struct Case {
        const char* name;
        int score, best, weekly;
        int expectedBest, expectedWeekly;
    };
    const Case cases[] = {
        {"beats both", 300, 200, 250, 300, 300},
        {"beats only the weekly best", 220, 400, 100, 400, 220},
        {"beats neither", 50, 400, 100, 400, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        user().bestScore = c.best;
        user().weeklyBest = c.weekly;
        save().curScore = c.score;
        save().continueCrush = 3;
        manager->step = 4;
        StepFor(0.5f);
        const int games = user().gameCount;

        manager->Restart();
        EXPECT_EQ(user().bestScore, c.expectedBest);
        EXPECT_EQ(user().weeklyBest, c.expectedWeekly);
        EXPECT_EQ(save().curScore, 0);
        EXPECT_EQ(save().continueCrush, -1);
        EXPECT_EQ(manager->step, 0);
        EXPECT_EQ(manager->curTime(), 0);
        EXPECT_EQ(user().gameCount, games + 1);
        EXPECT_EQ(GameDataManager::gameProcess(), GameProcess::Gameing);
        int offered = 0;
        for (const auto& piece : field->hexGroups) offered += bool(piece);
        EXPECT_EQ(offered, int(field->groupPivots.size()));
    }
}

// A restart while the game-over popup is still waiting for its delay starts the new game, and the popup
// of the game that was left does not open over it.
TEST_F(SessionTest, RestartDuringTheGameOverDelayKeepsThePopupClosed) {
    StepFor(kFrame);
    save().curScore = 40;
    game->CheckOver(false, false);
    ASSERT_EQ(GameDataManager::gameProcess(), GameProcess::Over);
    StepFor(0.5f);

    manager->Restart();
    StepFor(GameDataManager::kPopupDelaySeconds + 0.5f);
    EXPECT_FALSE(PassOpen());
    EXPECT_EQ(GameDataManager::gameProcess(), GameProcess::Gameing);
    EXPECT_EQ(save().curScore, 0);
    EXPECT_EQ(user().bestScore, 40);
}

// A restart offers the start-of-game red envelope only in the cash edition, outside the tutorial, after a
// game that lasted longer than the configured time; it does not touch the online envelope's cool-down.
TEST_F(SessionTest, RestartOffersTheStartOfGameEnvelopeAfterALongEnoughGameInTheCashEdition) {
    RedEnvelopeConfigService::Instance().redEnvelopeConfig.startRedPackGameTime = 2;
    struct Case {
        const char* name;
        bool cash;
        float played;
        bool offered;
    };
    const Case cases[] = {
        {"cash edition, long game", true, 2.5f, true},
        {"cash edition, short game", true, 1.5f, false},
        {"plain edition, long game", false, 2.5f, false},
    };
    StepFor(kFrame);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        phone->cashEdition = c.cash;
        manager->Restart();  // the clock of the game starts at 0
        StepFor(c.played);
        manager->Restart();
        OrvoFramework::PopupBase* popup = Popup(engine::SimpleTypeName<RedEnvelopeBorder>());
        EXPECT_EQ(popup != nullptr, c.offered);
        if (auto* envelope = dynamic_cast<RedEnvelopeBorder*>(popup)) {
            EXPECT_TRUE(envelope->IsStart);
            EXPECT_FALSE(RedEnvelopeBorder::isGet());
        }
        OrvoFramework::PopupManager::Instance().HideAllDialog();
    }
}

// A first-game gift offered but never taken (the app was closed over its popup) is offered again half a
// second after the next game scene starts, in the cash edition only.
class OwedGiftTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        user().tutorialStep = TutorialManager::kStepCount + 1;
    }
    void Owe(bool owed) {
        auto& preferences = OrvoFramework::SaveStoreService::Store().preferences();
        if (owed)
            preferences.Set(RedEnvelopeBorderForFirst::kPendingKey, "1");
        else
            preferences.Delete(RedEnvelopeBorderForFirst::kPendingKey);
    }
    bool Offered() const { return Popup(engine::SimpleTypeName<RedEnvelopeBorderForFirst>()) != nullptr; }
};

TEST_F(OwedGiftTest, AnOwedGiftIsOfferedAgainWhenTheSceneStarts) {
    phone->cashEdition = true;
    Owe(true);
    StepFor(kFrame);
    EXPECT_FALSE(Offered()) << "not before the half second";
    StepFor(TutorialManager::kFirstRedPackDelay + 0.1f);
    EXPECT_TRUE(Offered());
}

TEST_F(OwedGiftTest, ThePlainEditionOffersNoGift) {
    Owe(true);
    StepFor(1.0f);
    EXPECT_FALSE(Offered());
}

// Only a scene start looks at the owed gift: a restart does not, and nothing owed offers nothing.
TEST_F(OwedGiftTest, NothingOwedAtTheSceneStartOffersNothing) {
    phone->cashEdition = true;
    Owe(false);
    StepFor(1.0f);
    EXPECT_FALSE(Offered());
    Owe(true);
    manager->Restart();
    StepFor(1.0f);
    EXPECT_FALSE(Offered());
}

}  // namespace
