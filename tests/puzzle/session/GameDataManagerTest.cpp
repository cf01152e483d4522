/*
 * Drives GameDataManager through the events that end or interrupt a game and checks the state,
 * popups, records and reports that follow. The streak test needs just a world and a data folder;
 * the fixture-based tests put duration and score in place by hand, call CheckOver and step the
 * clock past the popup delay. Uploads are read from the log sink and analytics from the recording
 * host, so both are emptied right before the event under test. The resume tests build the scene
 * twice over one folder to see which parts of a game outlast leaving the app.
 */
#include "puzzle/session/GameDataManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "SessionFixture.h"
#include "engine/Log.h"
#include "puzzle/screens/GameSettings.h"
#include "puzzle/screens/SoundManager.h"

namespace {

using session_test::SessionTest;
using Strings = std::vector<std::string>;

// The uploads the session sends, as logged by the transport ("{"bestScore":300}").
class UploadLog {
public:
    // The sink captures this, so the object must stay where it was built for as long as the sink
    // is installed. Lines without the prefix are dropped, and the rest keep their order with the
    // prefix cut off.
    UploadLog() {
        engine::log::SetSink([this](engine::LogLevel, const std::string& line) {
            const std::string prefix = "UploadPlayerData:";
            if (line.rfind(prefix, 0) == 0) lines.push_back(line.substr(prefix.size()));
        });
    }
    // An empty sink replaces the lambda before the lines it writes to are gone.
    ~UploadLog() { engine::log::SetSink({}); }
    Strings lines;
};

// The streak is -1 when none runs, 0 after the first clear and one more for each further clear. In
// CCNNC two misses leave it at 1, so the last clear makes 2; in CCNNNC the third miss ends it and
// the last clear starts again at 0. combo counts the clears whether or not the streak broke, hence
// 3 in both, and comboMax is the highest streak, 0 at the least.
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
        // A new folder and world per case keep a streak from carrying over. The folder is declared
        // first, so it is destroyed after the world.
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

// A qualifying game is offered the revival once: tip and sound at once, the popup 1.5 s later. Any other
// game is lost: best scores raised, tip, and the game-over popup 1.5 s later.
TEST_F(SessionTest, RevivalIsOfferedOnlyAfterEnoughTimeAndScoreAndOncePerGame) {
    StepFor(kFrame);  // the first game starts
    const ReliveLimit limit = GameSettings::Instance().reliveLimit;
    struct Case {
        const char* name;
        float duration;
        int score;
        bool revivedBefore;
        GameProcess expected;
    };
    // The first case shows that both limits are inclusive. The next two miss one limit while
    // exceeding the other, so neither limit alone is enough, and the last passes both and fails on
    // the used revival only.
    const Case cases[] = {
        {"exactly at both limits", float(limit.gameTime), limit.score, false, GameProcess::Revival},
        {"30 s too short", float(limit.gameTime) - 30, limit.score + 500, false, GameProcess::Over},
        {"50 points too few", float(limit.gameTime) + 60, limit.score - 50, false, GameProcess::Over},
        {"revival already used", float(limit.gameTime) + 60, limit.score + 500, true, GameProcess::Over},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A popup left open by the previous case would make RevivalOpen or PassOpen true too early
        // in this one.
        OrvoFramework::PopupManager::Instance().HideAllDialog();
        save() = Puzzle::GameSaveData{};
        user().bestScore = user().weeklyBest = 0;
        game->Inits();
        overTips = 0;
        // Duration and score are written after Inits, so starting the game cannot overwrite them.
        game->duration = c.duration;
        save().curScore = c.score;
        save().isRevival = c.revivedBefore;

        game->CheckOver(false, false);
        EXPECT_EQ(GameDataManager::gameProcess(), c.expected);
        EXPECT_EQ(save().gameProcess, c.expected);
        const bool offered = c.expected == GameProcess::Revival;
        // The revival counts as used from the moment it is offered, not when the player accepts
        // it.
        EXPECT_EQ(save().isRevival, offered || c.revivedBefore);
        EXPECT_EQ(overTips, 1);
        EXPECT_EQ(user().bestScore, offered ? 0 : c.score) << "best scores change only when the game is lost";
        if (offered) {
            EXPECT_EQ(SoundManager::Instance().lastSound(), "game_over");
        }

        game->CheckOver(false, false);  // a second report while the first is handled changes nothing
        EXPECT_EQ(GameDataManager::gameProcess(), c.expected);

        // With the delay of 1.5 s this stops at 1.4 s, when neither popup may be open; the next
        // 0.2 s crosses the delay and reaches 1.6 s.
        StepFor(GameDataManager::kPopupDelaySeconds - 0.1f);
        EXPECT_FALSE(RevivalOpen() || PassOpen());
        StepFor(0.2f);
        EXPECT_EQ(RevivalOpen(), offered);
        EXPECT_EQ(PassOpen(), !offered);
        EXPECT_EQ(overTips, 1);
    }
}

// Giving up and letting the countdown lapse end the same way: the game-over popup at once, no second tip.
TEST_F(SessionTest, RefusedRevivalReachesGameOverWithoutASecondTip) {
    StepFor(kFrame);
    const ReliveLimit limit = GameSettings::Instance().reliveLimit;
    // Both entries leave the popup unanswered or refused without touching the game directly. The
    // second needs the test's clock, so it captures this and runs the countdown out.
    const std::pair<const char*, std::function<void(RevivalBorderUI&)>> ways[] = {
        {"give up", [](RevivalBorderUI& popup) { popup.GiveUp(); }},
        {"countdown lapses", [this](RevivalBorderUI&) { StepFor(RevivalBorderUI::kRevivalSeconds + 0.2f); }},
    };
    for (const auto& [name, refuse] : ways) {
        SCOPED_TRACE(name);
        OrvoFramework::PopupManager::Instance().HideAllDialog();
        save() = Puzzle::GameSaveData{};
        user().bestScore = user().weeklyBest = 0;
        game->Inits();
        overTips = 0;
        game->duration = float(limit.gameTime) + 1;
        save().curScore = limit.score + 10;
        game->CheckOver(false, false);
        StepFor(GameDataManager::kPopupDelaySeconds + 0.1f);
        // Popup returns null for a dialog that is inactive or closing, and the cast passes that
        // null on, so the assertion below has to come before the popup is used.
        auto* popup = dynamic_cast<RevivalBorderUI*>(Popup(engine::SimpleTypeName<RevivalBorderUI>()));
        ASSERT_NE(popup, nullptr);

        refuse(*popup);
        // Two frames are far shorter than the popup delay, which shows that a refusal does not
        // wait the 1.5 s again.
        StepFor(2 * kFrame);
        EXPECT_FALSE(RevivalOpen());
        EXPECT_TRUE(PassOpen());
        EXPECT_EQ(GameDataManager::gameProcess(), GameProcess::Over);
        EXPECT_EQ(overTips, 1);
        // The offer left the best score alone; it is raised only now that the game is really lost.
        EXPECT_EQ(user().bestScore, limit.score + 10);
    }
}

// What a lost game reports: the uploads, then the analytics in their order with the game's values.
TEST_F(SessionTest, LostGameUploadsAndReportsInOrder) {
    StepFor(kFrame);
    user().gameCount = 1;
    user().totalScore = 900;
    user().bestScore = 100;
    user().weeklyBest = 150;
    save().curScore = 120;
    save().step = 7;
    save().totalCrush = 3;
    save().lots_crush2 = 2;
    save().lots_crush3 = 1;
    save().refreshItem = 1;
    save().isLoseOnce = true;
    // Two clears in a row give combo_count 2 and a streak of 0, then 1, hence combo_max 1. The
    // crush counters set above reach the report unchanged, so these calls do not add to them.
    game->CalcCrushCount(1);
    game->CalcCrushCount(2);
    // The fraction is cut off, not rounded: 42.7 is reported as 42.
    game->duration = 42.7f;
    phone->calls.clear();
    UploadLog uploads;

    game->CheckOver(false, false);
    // The score of 120 beats the best of 100, so the raised best is uploaded first; maxlevel
    // carries the total score of 900.
    EXPECT_EQ(uploads.lines, (Strings{R"({"bestScore":120})", R"({"maxlevel":900})"}));
    EXPECT_EQ(
        phone->Analytics(),
        (Strings{R"(userSet {"total_score":900})", R"(userSet {"top_score":120})",
                 R"(userAdd {"total_game":1})",
                 R"(track ["game_over",{"duration":42,"step":7,"crush":3,"lots_crush2":2,"lots_crush3":1,)"
                 R"("lots_crush4":0,"score":120,"refreshItem":1,"is_revival":true,"is_first":true,)"
                 R"("combo_count":2,"combo_max":1}])"}));
    // The weekly best of 150 is above 120 and stays, independently of the overall best.
    EXPECT_EQ(user().weeklyBest, 150);
}

TEST_F(SessionTest, PauseAndQuitReportLeavingTheAppButResumeDoesNot) {
    StepFor(kFrame);
    user().totalScore = 321;
    const std::pair<const char*, std::function<void()>> events[] = {
        {"resume", [this] { world.SetPaused(false); }},
        {"pause", [this] { world.SetPaused(true); }},
        {"quit", [this] { world.Quit(); }},
    };
    for (const auto& [name, event] : events) {
        SCOPED_TRACE(name);
        // Calls and uploads are emptied per event, and the log of one round is destroyed before
        // the next is built, so the quit must produce its own report even though the pause already
        // sent one.
        phone->calls.clear();
        UploadLog uploads;
        event();
        // The name is a C string; wrapping it compares the text instead of the pointers.
        const bool leaves = std::string(name) != "resume";
        EXPECT_EQ(phone->Analytics(), leaves ? Strings{R"(track ["app_end"])"} : Strings{});
        EXPECT_EQ(uploads.lines, leaves ? Strings{R"({"maxlevel":321})"} : Strings{});
    }
}

// Two runs of the game scene over one data folder, the app paused at the end of the first.
void TwoRuns(const std::function<void(BoardTesting::Scene&)>& first,
             const std::function<void(BoardTesting::Scene&)>& second) {
    // The folder sits outside the loop so that both runs share it, while table, world and scene
    // are built anew for each.
    BoardTesting::DataDir dir;
    for (const auto& run : {first, second}) {
        engine::ResourceTable table;
        engine::World world;
        BoardTesting::Scene scene = BoardTesting::BuildScene(table);
        scene.manager->SetEnabled(true);
        world.Step(0.02f);  // GameManager starts the game
        run(scene);
        world.SetPaused(true);
        OrvoFramework::SaveStoreService::Reset();
    }
}

TEST(GameDataManagerResumeTest, ARevivedGameResumedLaterIsNotOfferedASecondRevival) {
    const ReliveLimit limit = GameSettings::Instance().reliveLimit;
    TwoRuns(
        [&](BoardTesting::Scene& scene) {
            scene.game->duration = float(limit.gameTime);
            GameDataManager::Data().curScore = limit.score;
            scene.game->CheckOver(false, false);
            // A failed ASSERT returns from this lambda only; the second run still takes place.
            ASSERT_EQ(GameDataManager::gameProcess(), GameProcess::Revival);
            GameDataManager::SetGameProcess(GameProcess::Gameing);  // the video was watched
        },
        [&](BoardTesting::Scene& scene) {
            EXPECT_EQ(GameDataManager::Data().curScore, limit.score);
            EXPECT_TRUE(GameDataManager::Data().isRevival);
            EXPECT_LT(scene.game->duration, 0.1f) << "a resumed game counts its time from 0";
            // Time and score reach the limits again, so only the saved isRevival can turn the
            // offer down.
            scene.game->duration = float(limit.gameTime) + 100;
            scene.game->CheckOver(false, false);
            EXPECT_EQ(GameDataManager::gameProcess(), GameProcess::Over);
        });
}

// Here the process is still Revival when the app is paused, unlike in the test above, so the next
// run starts a new game at score 0. The abandoned score never enters the best scores, because the
// game was neither resumed nor lost.
TEST(GameDataManagerResumeTest, LeavingTheAppDuringTheRevivalOfferDiscardsThatGame) {
    const ReliveLimit limit = GameSettings::Instance().reliveLimit;
    TwoRuns(
        [&](BoardTesting::Scene& scene) {
            scene.game->duration = float(limit.gameTime);
            GameDataManager::Data().curScore = limit.score + 400;
            scene.game->CheckOver(false, false);
            ASSERT_EQ(GameDataManager::gameProcess(), GameProcess::Revival);
        },
        [&](BoardTesting::Scene&) {
            EXPECT_EQ(GameDataManager::gameProcess(), GameProcess::Gameing);
            EXPECT_EQ(GameDataManager::Data().curScore, 0);
            EXPECT_FALSE(GameDataManager::Data().isRevival);
            EXPECT_EQ(UserGameDataManager::Instance().data.bestScore, 0);
            EXPECT_EQ(UserGameDataManager::Instance().data.weeklyBest, 0);
        });
}

}  // namespace
