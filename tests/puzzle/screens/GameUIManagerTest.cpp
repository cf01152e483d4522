/*
 * Builds the in-game screen in a simulated world and checks what a player would see: counting
 * scores, celebrations, the refresh button, pop-ups and the cash panel. The fixture wires the
 * screen's references by hand and runs one frame; a test then sets player or save data, calls the
 * screen, steps time and reads back texts, active flags and positions. Player data, save data and
 * the template table are singletons reached through Instance(), so the table-driven tests reset
 * what their next case depends on. Data has to be in place before Inits() or the action under
 * test, and frames come after it.
 */
#include "puzzle/screens/GameUIManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../cash/CashPopupTemplates.h"
#include "ScreenFixture.h"
#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/ResourceTable.h"
#include "engine/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "framework/GameTips.h"
#include "framework/PopupManager.h"
#include "framework/TipText.h"
#include "platform/HostPlugin.h"
#include "puzzle/board/GameConfigManager.h"
#include "puzzle/board/GameSaveDataManager.h"
#include "puzzle/screens/CrushCombo.h"
#include "puzzle/screens/CrushScore.h"
#include "puzzle/screens/SoundManager.h"
#include "puzzle/server/UserGameDataManager.h"
#include "puzzle/session/TutorialManager.h"

namespace {

using namespace engine;

// The clip carries just a name and a length, which is enough for tests that depend on when an
// animation ends and not on what it draws.
std::shared_ptr<AnimationClip> Clip(const char* name, float length) {
    auto clip = std::make_shared<AnimationClip>(name);
    clip->SetLength(length);
    return clip;
}

// Gives each named clip the same length, so one number sets the timing of the whole player. The
// component belongs to the object; the returned pointer is valid only as long as that object
// lives.
SkeletonAnimation* AddPlayer(GameObject& object, std::initializer_list<const char*> names, float length) {
    auto* player = object.AddComponent<SkeletonAnimation>();
    for (const char* name : names) player->AddClip(Clip(name, length));
    return player;
}

// The in-game screen on a camera canvas (so world positions are the camera's), with the texts, the badge
// and the templates it uses; no phone host, so a rewarded video rewards at once.
class GameUIManagerTest : public ScreenFixture {
protected:
    // The false selects the edition without cash, the same switch that MainUIManagerTest passes
    // from its cases. The host is cleared here, before SetUp creates the screen.
    GameUIManagerTest() : ScreenFixture(false) { HostPlugin::SetCurrent(nullptr); }

    // Works from the outside in: templates, camera, canvas, then the screen and its parts. The
    // references must be filled before the Step at the end, because that frame runs the screen's
    // Start.
    void SetUp() override {
        RegisterTemplates();
        GameObject* cameraObject = world.CreateObject("Main Camera");
        cameraObject->transform().SetLocalPosition({0, 0, -10});
        auto* camera = cameraObject->AddComponent<Camera>();
        camera->isMain = true;
        // Half the view height in world units, so the view is 12.8 units high. With a reference
        // height of 1280, one canvas unit is 0.01 world units on a screen of the reference
        // proportions.
        camera->orthographicSize = 6.4f;

        GameObject* canvasObject = world.CreateObject("Canvas");
        canvasObject->AddComponent<RectTransform>();
        auto* canvas = canvasObject->AddComponent<Canvas>();
        canvas->renderMode = CanvasRenderMode::ScreenSpaceCamera;
        canvas->worldCamera = camera;
        auto* scaler = canvasObject->AddComponent<CanvasScaler>();
        scaler->uiScaleMode = CanvasScaleMode::ScaleWithScreenSize;
        scaler->referenceResolution = {720, 1280};
        ui = canvasObject->AddComponent<GameUIManager>();
        Transform* root = &canvasObject->transform();

        RectTransform* best = RectTransform::Create("BestScore", root);
        best->SetAnchoredPosition({0, 560});
        // The text sits under its own parent, BestScore, because the badge tests take the parent
        // of topScore as the place where the badge comes to rest.
        ui->topScore =
            RectTransform::Create("topScore", &best->transform())->gameObject().AddComponent<Text>();
        ui->curScoreText = RectTransform::Create("curScore", root)->gameObject().AddComponent<Text>();
        ui->rotateItem = RectTransform::Create("rotateItem", root)->gameObject().AddComponent<Text>();
        ui->refreshImgAdd = RectTransform::Create("refreshImgAdd", root);
        ui->refreshButton = RectTransform::Create("refreshButton", root);
        RectTransform* badge = RectTransform::Create("RefreshTopNew", root);
        ui->refreshTopNew = AddPlayer(badge->gameObject(), {"start", "animation"}, 0.4f);
        // Starts hidden, so a badge seen later was switched on by the screen and not by this
        // setup.
        badge->gameObject().SetActive(false);
        RectTransform* hint = RectTransform::Create("refreshHint", root);
        ui->refreshHint = AddPlayer(hint->gameObject(), {"animation"}, 0.5f);
        world.Step(0.02f);  // Start: the first frame
    }

    // Registers stand-alone builders for the prefabs the screen creates by name. Each one builds
    // its object under the given parent and returns the root object.
    static void RegisterTemplates() {
        ResourceTable& table = ResourceTable::Instance();
        table.RegisterTemplate("CrushCombo", [](Transform* parent) {
            RectTransform* rt = RectTransform::Create("CrushCombo", parent);
            rt->gameObject().AddComponent<CrushCombo>();
            RectTransform::Create("combo", &rt->transform());
            return &rt->gameObject();
        });
        table.RegisterTemplate("CrushScore", [](Transform* parent) {
            RectTransform* rt = RectTransform::Create("CrushScore", parent);
            auto* popup = rt->gameObject().AddComponent<CrushScore>();
            popup->score = RectTransform::Create("Face", &rt->transform())->gameObject().AddComponent<Text>();
            return &rt->gameObject();
        });
        for (const char* name : {"RefreshTopAnim", "RefreshWeeklyTopAnim"})
            table.RegisterTemplate(name, [name](Transform* parent) {
                RectTransform* rt = RectTransform::Create(name, parent);
                AddPlayer(rt->gameObject(), {"animation"}, 0.5f);
                return &rt->gameObject();
            });
    }

    UserGameData& player() { return UserGameDataManager::Instance().data; }
    Puzzle::GameSaveData& save() { return Puzzle::GameSaveDataManager::Instance().data; }
    // Yields the text of the tip, or an empty string while no tip has been created. An earlier
    // message can still be there, so a test for "no new tip" must compare with the text from
    // before the action.
    std::string toast() {
        auto* tips = OrvoFramework::GameTips::Instance().tipText();
        return tips && tips->tipText ? tips->tipText->text : "";
    }
    std::vector<GameObject*> ScorePopups() {
        std::vector<GameObject*> out;
        for (CrushScore* popup : world.FindObjectsOfType<CrushScore>()) out.push_back(&popup->gameObject());
        return out;
    }
    // Runs whole frames of 0.02 s and rounds up: 1.05 s becomes 53 frames, or 1.06 s. The small
    // tolerance keeps float error in the running sum from adding a frame when the time is an exact
    // multiple, so 0.04 s gives two.
    void StepSeconds(float seconds) {
        for (float t = 0; t < seconds - 1e-4f; t += 0.02f) world.Step(0.02f);
    }
    // Each call creates another manager that is already guiding. Tests with later cases outside
    // the tutorial must destroy it and run a frame before going on.
    void StartTutorial() {
        GameObject* object = world.CreateObject("TutorialManager");
        object->AddComponent<TutorialManager>()->isGuiding = true;
    }

    World world;
    GameUIManager* ui = nullptr;
};

// Shown values are cut down to whole numbers, not rounded. In the first case the running value is
// 1, 3.08, 5.17 and so on; after seven steps it is 15.58 and the text reads 15.
TEST_F(GameUIManagerTest, CountUpStepsByAtLeastOneAndEndsOnTheTarget) {
    struct Case {
        int from, to;
        std::vector<std::string> shown;  // after the start, then after each step of 0.05 s
    };
    const Case cases[] = {
        // 25 over 0.6 s is 2.083 a step: the first pass adds exactly 1, the rest keep the proportion.
        {0, 25, {"1", "3", "5", "7", "9", "11", "13", "15", "17", "19", "21"}},
        // Steps of 0.83 are raised to 1, so a short range reaches its target early and stops there.
        {0, 10, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "10", "10"}},
        {100, 103, {"101", "102", "103", "103"}},
        {40, 40, {"40", "40"}},  // empty range: the target at once
        {50, 20, {"20", "20"}},  // negative range: the target at once
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        Text* text = ui->curScoreText.Get();
        // A placeholder that is not a number shows that the routine writes the text itself, even
        // for an empty range.
        text->text = "?";
        RoutineHandle run = ui->StartRoutine(GameUIManager::NumAdd(text, c.from, c.to, 0.6f, 0.05f));
        // Read before any Step, because the first pass of the routine runs inside StartRoutine.
        std::vector<std::string> shown{text->text};
        while (shown.size() < c.shown.size()) {
            world.Step(0.05f);
            shown.push_back(text->text);
        }
        EXPECT_EQ(shown, c.shown);
        // Longer than the 0.6 s count, so a case whose list stops early, such as 0 to 25 ending at
        // 21, also reaches its target and the routine ends.
        StepSeconds(0.7f);
        EXPECT_EQ(text->text, std::to_string(c.to));
        EXPECT_FALSE(run.IsRunning());
    }
}

// Frames of 0.013 s do not divide the 0.05 s interval, so steps fall at uneven times. At 83.3 a
// step, the first 1 plus twelve steps would come to 1001, so the last step has to be held at 1000.
// Sixty frames cover 0.78 s, past the end of the count.
TEST_F(GameUIManagerTest, CountUpNeverShowsMoreThanTheTarget) {
    Text* text = ui->curScoreText.Get();
    ui->StartRoutine(GameUIManager::NumAdd(text, 0, 1000, 0.6f, 0.05f));
    for (int frame = 0; frame < 60; ++frame) {
        world.Step(0.013f);
        ASSERT_LE(std::stoi(text->text), 1000) << "frame " << frame;
    }
    EXPECT_EQ(text->text, "1000");
}

TEST_F(GameUIManagerTest, NewBestCelebratesOncePerGameAndSuppressesTheWeeklyOne) {
    // The inputs are the two stored bests, whether the save already carries the flags, and the new
    // score. The expected flags differ from the expected animations: 60 over bests of 50 and 30
    // plays the top animation alone, yet sets the weekly flag too, which is what keeps the weekly
    // one from playing later.
    struct Case {
        const char* name;
        int best, weekly;
        bool resumedWithBadge;
        int score;
        bool topAnim, weeklyAnim, badge, topFlag, weeklyFlag;
    };
    const Case cases[] = {
        {"first scoring game: badge only", 0, 0, false, 12, false, false, true, true, true},
        {"new best over a weekly best", 50, 30, false, 60, true, false, true, true, true},
        {"weekly best only", 100, 40, false, 50, false, true, false, false, true},
        {"equal to the weekly best", 100, 50, false, 50, false, false, false, false, false},
        {"no game this week", 100, 0, false, 60, false, false, false, false, false},
        {"resumed game that had beaten the best", 50, 30, true, 60, false, false, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player().bestScore = c.best;
        player().weeklyBest = c.weekly;
        // Replaces the whole record, so flags set by the previous case cannot pass for a
        // celebration that already happened. It must come before Inits(), which takes the badge
        // state from the save.
        save() = Puzzle::GameSaveData{};
        save().isShowTopScoreAnim = save().isShowWeeklyTopScoreAnim = c.resumedWithBadge;
        ui->Inits();
        EXPECT_EQ(ui->refreshTopNew->gameObject().activeSelf(), c.resumedWithBadge);

        ui->SetCurScore(c.score, 10);
        ui->SetCurScore(c.score, 0);  // a second placement in the same game celebrates nothing more
        StepSeconds(2.5f);
        auto shown = [](const Ref<SkeletonAnimation>& anim) { return bool(anim); };
        EXPECT_EQ(shown(ui->refreshTopAnim), c.topAnim);
        EXPECT_EQ(shown(ui->refreshWeeklyTopAnim), c.weeklyAnim);
        EXPECT_EQ(ui->refreshTopNew->gameObject().activeSelf(), c.badge);
        EXPECT_EQ(ui->isShowTopScoreAnim, c.topFlag);
        EXPECT_EQ(save().isShowTopScoreAnim, c.topFlag);
        EXPECT_EQ(save().isShowWeeklyTopScoreAnim, c.weeklyFlag);
        // The celebration instances are kept for the scene; start the next case without them.
        for (auto* anim : {ui->refreshTopAnim.Get(), ui->refreshWeeklyTopAnim.Get()})
            if (anim) world.Destroy(&anim->gameObject());
        // Lets the destruction take effect before the next case. The third case expects no top
        // animation although the second one created it.
        world.Step(0.02f);
        // The next case checks the badge right after Inits() and expects it only for a resumed
        // game, so it must not stay visible from this one.
        ui->refreshTopNew->gameObject().SetActive(false);
    }
}

// The celebration clip lasts 0.5 s, so at 0.3 s the badge must still be hidden. The second wait
// brings the total to 1.9 s, by which time the 0.4 s "start" clip has also given way to
// "animation".
TEST_F(GameUIManagerTest, TheBadgeSettlesBesideTheBestScoreAfterTheCelebration) {
    player().bestScore = 50;
    ui->Inits();
    ui->SetCurScore(80, 30);
    StepSeconds(0.3f);
    EXPECT_FALSE(ui->refreshTopNew->gameObject().activeSelf()) << "the badge waits for the celebration";
    StepSeconds(0.3f + 0.8f + 0.5f);
    RectTransform* badge = ui->refreshTopNew->GetComponent<RectTransform>();
    RectTransform* home = ui->topScore->transform().parent()->gameObject().GetComponent<RectTransform>();
    EXPECT_EQ(badge->transform().parent(), &home->transform());
    // The offset is written out here, while the test for resumed games uses kBadgeOffset, so
    // moving the resting place means changing both.
    Vec3 expected = home->worldPosition() + Vec3{-0.7f, -0.2f, 0};
    EXPECT_NEAR(badge->worldPosition().x, expected.x, 1e-3);
    EXPECT_NEAR(badge->worldPosition().y, expected.y, 1e-3);
    EXPECT_EQ(ui->refreshTopNew->GetCurrent(0)->animationName, "animation");
}

// The best score shown is the larger of the stored best and the saved score: 200 and 317 give 317,
// while 500 and 317 give 500.
TEST_F(GameUIManagerTest, AResumedGameShowsItsBestAndItsBadgeWhereTheyStood) {
    struct Case {
        const char* name;
        int best, saved;
        bool beaten;
        const char* shownBest;
    };
    const Case cases[] = {
        {"first game ever, resumed after it scored", 0, 317, true, "317"},
        {"resumed game that passed an older best", 200, 317, true, "317"},
        {"resumed game still below the best", 500, 317, false, "500"},
        {"new game", 500, 0, false, "500"},
    };
    RectTransform* home = ui->topScore->transform().parent()->gameObject().GetComponent<RectTransform>();
    RectTransform* badge = ui->refreshTopNew->GetComponent<RectTransform>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An earlier case may have left the badge under the best score. Moving it back under the
        // canvas and away from its resting place makes the position check prove that Inits()
        // placed it.
        badge->transform().SetParent(&ui->transform(), false);
        badge->SetAnchoredPosition({0, 50});
        player().bestScore = c.best;
        save() = Puzzle::GameSaveData{};
        save().curScore = c.saved;
        save().isShowTopScoreAnim = save().isShowWeeklyTopScoreAnim = c.beaten;
        ui->Inits();
        EXPECT_EQ(ui->topScore->text, c.shownBest);
        ASSERT_EQ(badge->gameObject().activeSelf(), c.beaten);
        if (!c.beaten) continue;
        // Beside the best score at once, not in the middle of the board where the celebration starts.
        EXPECT_EQ(badge->transform().parent(), &home->transform());
        const Vec3 expected = home->worldPosition() + GameUIManager::kBadgeOffset;
        EXPECT_NEAR(badge->worldPosition().x, expected.x, 1e-3);
        EXPECT_NEAR(badge->worldPosition().y, expected.y, 1e-3);
        // Gives a late celebration or movement time to show itself; the badge and the best score
        // must not change.
        StepSeconds(2);
        EXPECT_NEAR(badge->worldPosition().y, expected.y, 1e-3) << "it stays there";
        EXPECT_EQ(ui->topScore->text, c.shownBest);
    }
}

TEST_F(GameUIManagerTest, RefreshButtonRules) {
    // An empty toast means that the press must not bring a new message. Items and uses are checked
    // apart: the video case goes from 0 to 1 item but stays at 3 uses, since earning an item does
    // not spend it.
    struct Case {
        const char* name;
        bool tutorial;
        int items, usedThisGame;
        int itemsAfter, usedAfter;
        const char* toast;
    };
    // The configuration's class defaults: 4 uses per game, 1 item per video.
    const Case cases[] = {
        {"during the tutorial", true, 2, 0, 2, 0, GameUIManager::kTutorialRefusal},
        {"an item is used", false, 2, 1, 1, 2, ""},
        {"limit reached with items left", false, 2, 4, 2, 4, GameUIManager::kItemLimitRefusal},
        {"no items: the video", false, 0, 3, 1, 3, ""},
        {"no items at the limit: no video for an item that cannot be used", false, 0, 4, 0, 4,
         GameUIManager::kItemLimitRefusal},
    };
    // The numbers in the table hold only for these settings. Stopping here makes a changed default
    // show up as such and not as a string of failed cases.
    ASSERT_EQ(Puzzle::GameConfigManager::Instance().data.useItemLimitPerGame, 4);
    ASSERT_EQ(Puzzle::GameConfigManager::Instance().data.videoForItemNum, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.tutorial) StartTutorial();
        UserGameDataManager::Instance().SetRefreshItemCount(c.items);
        save().refreshItem = c.usedThisGame;
        // Brings the hint up before the press, so the check below can tell a hint that was hidden
        // by the press from one that was never shown.
        ui->RefreshHint();
        // The message of an earlier refusal can still be in place, so a case without a toast is
        // compared with this text and not with an empty string.
        const std::string toastBefore = toast();

        ui->RefreshBlock();

        EXPECT_EQ(UserGameDataManager::Instance().RefreshItemCount(), c.itemsAfter);
        EXPECT_EQ(save().refreshItem, c.usedAfter);
        EXPECT_EQ(toast(), *c.toast ? std::string(c.toast) : toastBefore);
        if (!c.tutorial && !*c.toast) {
            EXPECT_EQ(ui->rotateItem->text, std::to_string(c.itemsAfter));
        }
        EXPECT_EQ(ui->refreshHint->gameObject().activeSelf(), c.usedAfter == c.usedThisGame)
            << "only using an item hides the hint";
        if (c.tutorial)
            for (auto* tutorial : world.FindObjectsOfType<TutorialManager>())
                world.Destroy(&tutorial->gameObject());
        world.Step(0.02f);
    }
}

TEST_F(GameUIManagerTest, PlusMarkerShowsExactlyWithoutRefreshItems) {
    for (int items : {0, 1, 3}) {
        UserGameDataManager::Instance().SetRefreshItemCount(items);
        // Just over a second, so the periodic refresh has run at least once after the direct
        // change to the count.
        StepSeconds(1.05f);  // the counter follows changes made elsewhere within a second
        EXPECT_EQ(ui->refreshImgAdd->gameObject().activeSelf(), items == 0) << items;
        EXPECT_EQ(ui->rotateItem->text, std::to_string(items));
    }
    // At the game's limit the plus offers no video for an item that could not be used.
    UserGameDataManager::Instance().SetRefreshItemCount(0);
    // The limit is read from the configuration, so this part holds for whatever number of uses is
    // set.
    save().refreshItem = Puzzle::GameConfigManager::Instance().data.useItemLimitPerGame;
    StepSeconds(1.05f);
    EXPECT_FALSE(ui->refreshImgAdd->gameObject().activeSelf());
    save().refreshItem = 0;
}

// The horizontal position is held between -1.8 and 1.8: 3.0 becomes 1.8 and -2.5 becomes -1.8,
// while 1.2 and the edge itself pass unchanged. The height is left as given.
TEST_F(GameUIManagerTest, PopupsStayWithinTheCentreBand) {
    const std::pair<float, float> cases[] = {{3.0f, 1.8f}, {-2.5f, -1.8f}, {1.2f, 1.2f}, {1.8f, 1.8f}};
    // Without a streak the pop-up appears inside ShowScore, so it can be measured without running
    // a frame.
    save().continueCrush = 0;
    for (auto [x, expected] : cases) {
        ui->ShowScore(12, 1, {x, -1.5f, 0}, Puzzle::BlockColorType::green);
        std::vector<GameObject*> popups = ScorePopups();
        ASSERT_EQ(popups.size(), 1u);
        Vec3 at = popups[0]->GetComponent<RectTransform>()->worldPosition();
        EXPECT_NEAR(at.x, expected, 1e-3) << x;
        EXPECT_NEAR(at.y, -1.5f, 1e-3) << x;
        // Removed before the next case, which expects to find exactly one pop-up.
        world.Destroy(popups[0]);
        world.Step(0.02f);
    }
}

TEST_F(GameUIManagerTest, AStreakDelaysTheScorePopupBehindTheComboPopup) {
    struct Case {
        const char* name;
        int streak;
        bool tutorial;
        float firstSeen;  // seconds after ShowScore; negative: never
    };
    const Case cases[] = {
        {"no streak: at once", 0, false, 0},
        {"streak: after the combo pop-up", 2, false, 1.4f},
        {"during the tutorial: none", 0, true, -1},
        {"streak during the tutorial: none", 3, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.tutorial) StartTutorial();
        world.Step(0.02f);
        save().continueCrush = c.streak;
        // The count is compared with its value before the call, so pop-ups from earlier cases do
        // not matter.
        const int before = ui->scorePopupCount();
        ui->ShowScore(30, 2, {0, 0, 0}, Puzzle::BlockColorType::pink);
        // The tutorial holds back the score pop-up but not the combo one: the last case has a
        // streak of 3 and still expects a combo.
        EXPECT_EQ(world.FindObjectsOfType<CrushCombo>().size(), c.streak > 0 ? 1u : 0u);
        if (c.firstSeen == 0) {
            EXPECT_EQ(ui->scorePopupCount(), before + 1);
        }
        if (c.firstSeen > 0) {
            // Looks on both sides of the expected moment: for 1.4 s it checks at 1.3 s that
            // nothing has appeared and at 1.5 s that it has.
            StepSeconds(c.firstSeen - 0.1f);
            EXPECT_EQ(ui->scorePopupCount(), before) << "too early";
            StepSeconds(0.2f);
            EXPECT_EQ(ui->scorePopupCount(), before + 1);
            EXPECT_TRUE(world.FindObjectsOfType<CrushCombo>().empty()) << "the combo pop-up is gone";
        }
        StepSeconds(3);
        if (c.firstSeen < 0) {
            EXPECT_EQ(ui->scorePopupCount(), before);
        }
        EXPECT_TRUE(ScorePopups().empty()) << "the score pop-up fades and goes";
        for (auto* tutorial : world.FindObjectsOfType<TutorialManager>())
            world.Destroy(&tutorial->gameObject());
        world.Step(0.02f);
    }
}

TEST_F(GameUIManagerTest, TutorialLeavesTheScoreAlone) {
    StartTutorial();
    world.Step(0.02f);
    // Sets a known text by hand, then leaves a second for any count-up to overwrite it.
    ui->curScoreText->text = "0";
    ui->SetCurScore(30, 30);
    StepSeconds(1);
    EXPECT_EQ(ui->curScoreText->text, "0");
}

}  // namespace

// The cash widget opens the withdraw panel, except during the tutorial; a negative balance from a faulty
// server answer shows as 0.00.
TEST_F(GameUIManagerTest, TheCashWidgetOpensTheWithdrawPanelAndNeverShowsANegativeBalance) {
    // Must come before GetCash(), which needs a template to build the panel from.
    cash_test::RegisterBareCashTemplates();
    StartTutorial();
    ui->GetCash();
    EXPECT_EQ(toast(), GameUIManager::kTutorialRefusal);
    EXPECT_EQ(OrvoFramework::PopupManager::Instance().Pooled("RedPacketBorderUI"), nullptr);
    // Ends the tutorial by clearing the flag on the live manager, so the second GetCash() differs
    // from the first in nothing else.
    TutorialManager::Instance().isGuiding = false;
    ui->GetCash();
    world.Step(0.02f);
    OrvoFramework::PopupBase* panel = OrvoFramework::PopupManager::Instance().Pooled("RedPacketBorderUI");
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->gameObject().activeSelf());

    // SetUp leaves this reference unset, so the text is created just for the balance check.
    ui->txtCash = RectTransform::Create("txtCash", &ui->transform())->gameObject().AddComponent<Text>();
    // Balances are whole hundredths: 1234 is shown as 12.34.
    for (auto [fen, text] : {std::pair{1234, "12.34"}, {-500, "0.00"}}) {
        player().totalCash = fen;
        ui->RefreshCash();
        EXPECT_EQ(ui->txtCash->text, text);
    }
}
