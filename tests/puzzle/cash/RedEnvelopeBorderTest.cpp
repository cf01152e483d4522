// The red-envelope popups and the in-game icon over bare templates, on a phone host that records its ad
// calls and plays a video only when the test sends the host's events. Network time is the device clock,
// which the test holds and moves.
#include "puzzle/cash/RedEnvelopeBorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Log.h"
#include "engine/device/Random.h"
#include "engine/time/DateTime.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "framework/GameTips.h"
#include "framework/PopupAnimations.h"
#include "framework/TipText.h"
#include "platform/AdManager.h"
#include "platform/AdType.h"
#include "puzzle/cash/CashFormat.h"
#include "puzzle/cash/RedEnvelope.h"
#include "puzzle/cash/RedEnvelopeBorderForFirst.h"
#include "puzzle/cash/RedEnvelopeConfigService.h"
#include "puzzle/cash/RedPackManager.h"
#include "puzzle/screens/EndGamePopupFixture.h"
#include "puzzle/server/RqServerHelper.h"
#include "puzzle/server/UserGameDataManager.h"
#include "puzzle/session/TutorialManager.h"

using engine::DateTime;

namespace {

// In seconds. The icon test also spells this out as the text "180" and as steps of 100 and 80, so
// a new value has to be carried over there.
constexpr int kCoolDown = 180;

// Adds a held clock, a log recorder, a known envelope config and the popup templates to the
// end-game popup fixture. The config, the player record and the clock are reached through globals,
// so SetUp puts them into a known state for each test.
class RedEnvelopeBorderTest : public endgame_test::EndGamePopupTest {
protected:
    void SetUp() override {
        // The base goes first, so whatever it sets up cannot overwrite the clock, log sink and
        // config chosen below.
        EndGamePopupTest::SetUp();
        // Noon is far from midnight, so the few minutes these tests move the clock never cross
        // into another day and disturb the daily count.
        SetNow(DateTime(2026, 12, 24, 12, 0, 0));
        engine::log::SetSink([this](engine::LogLevel, const std::string& line) { logs.push_back(line); });
        RegisterTemplates();
        RedEnvelopeConfig& config = RedEnvelopeConfigService::Instance().redEnvelopeConfig;
        // Starting from a default config keeps fields that are not assigned below from carrying
        // over from an earlier test.
        config = RedEnvelopeConfig{};
        config.redPacCoolDown = kCoolDown;
        config.dailyMax = 10;
        // Amounts are in fen and the upper bounds are exclusive. Each band starts where the one
        // before it ends, so a draw lies between 5 and 199.
        config.minA = 5, config.maxA = 30;
        config.minB = 30, config.maxB = 88, config.percentB = 40;
        config.minC = 88, config.maxC = 200, config.percentC = 5;
        // The test that expects the tutorial refusal sets step 1 instead.
        UserGameDataManager::Instance().data.tutorialStep = 4;
    }
    void TearDown() override {
        // The sink holds a pointer to this fixture, so it has to be removed before the fixture is
        // destroyed. The clock is put back so that later tests do not inherit the held time.
        engine::log::SetSink({});
        DateTime::SetClock({});
        EndGamePopupTest::TearDown();
    }

    // Takes a local time, while the clock reports UTC. The ticks are captured by value, so time
    // stands still until the next call.
    static void SetNow(DateTime local) {
        const int64_t utc = local.ToUniversalTime().ticks();
        DateTime::SetClock([utc] { return utc; });
    }
    // Reads the present through the held clock, so successive moves add up: 179 and then 1 land
    // exactly 180 seconds on.
    static void AdvanceClock(int seconds) {
        const DateTime now = DateTime::Now();
        SetNow(now.AddSeconds(seconds));
    }
    UserGameData& user() { return UserGameDataManager::Instance().data; }
    // The record as the save store holds it now.
    UserGameData Stored() {
        // Loads into a separate object, so a test can tell what was really saved from what is only
        // in the live record.
        UserGameData stored;
        OrvoFramework::SaveStoreService::Store().LoadRecord("UserGameData", stored);
        return stored;
    }
    // The kind is passed in after the dialog is shown, by Init. A null dialog is handed back for
    // the test to assert on.
    RedEnvelopeBorder* Show(bool isStart) {
        RedEnvelopeBorder* popup = popups().ShowDialog<RedEnvelopeBorder>();
        if (popup) popup->Init(isStart);
        return popup;
    }
    // The reward hangs on OnAdShowEnd: CloseEarly sends the other two events and nothing is
    // credited.
    static void WatchToTheEnd() {
        AdManager::Instance().OnAdShow(AdType::Video);
        AdManager::Instance().OnAdShowEnd(AdType::Video);
        AdManager::Instance().OnAdClose(AdType::Video);
    }
    static void CloseEarly() {
        AdManager::Instance().OnAdShow(AdType::Video);
        AdManager::Instance().OnAdClose(AdType::Video);
    }
    // Counts matching lines, not occurrences: the comparison adds 0 or 1 for each line, even if
    // the text is in it twice.
    int Logged(const std::string& part) const {
        int n = 0;
        for (const std::string& line : logs) n += line.find(part) != std::string::npos;
        return n;
    }
    // Gives the text the tip holds now, or an empty string when there is no tip. It does not tell
    // whether the same message was raised again.
    std::string Toast() {
        OrvoFramework::TipText* tip = OrvoFramework::GameTips::Instance().tipText();
        return tip ? tip->message() : "";
    }

    // Grows through the whole test, so a test that counts lines case by case has to clear it
    // between cases.
    std::vector<std::string> logs;

private:
    static engine::Text* AddText(engine::Transform* parent, const char* name) {
        engine::RectTransform* rt = engine::RectTransform::Create(name, parent);
        return rt->gameObject().AddComponent<engine::Text>();
    }
    static void RegisterTemplates() {
        engine::ResourceTable& table = engine::ResourceTable::Instance();
        // The key is the type name, which is also the name tests pass to Pooled; the object name
        // "root" plays no part. This template has no popup animation, so a step of 0.1 s after
        // closing is enough.
        table.RegisterTemplate(engine::SimpleTypeName<RedEnvelopeBorder>(), [](engine::Transform* parent) {
            engine::RectTransform* root = engine::RectTransform::Create("root", parent);
            auto* popup = root->gameObject().AddComponent<RedEnvelopeBorder>();
            popup->txtTitle = AddText(&root->transform(), "txtTitle");
            popup->txtMaxCash = AddText(&root->transform(), "txtMaxCash");
            popup->btnClose = &engine::RectTransform::Create("btnClose", &root->transform())->gameObject();
            return &root->gameObject();
        });
        // With the default popup animation, so that a close takes a while.
        table.RegisterTemplate(
            engine::SimpleTypeName<RedEnvelopeBorderForFirst>(), [](engine::Transform* parent) {
                engine::RectTransform* root = engine::RectTransform::Create("root", parent);
                OrvoFramework::PopupAnimations::AddDefault(root->gameObject());
                root->gameObject().AddComponent<RedEnvelopeBorderForFirst>();
                return &root->gameObject();
            });
    }
};

TEST_F(RedEnvelopeBorderTest, TheTitleAndVideoPlacementFollowTheKind) {
    struct Case {
        bool isStart;
        const char* title;
        const char* placement;
    };
    for (Case c : {Case{false, "在线红包", "RedEnvelope"}, Case{true, "开局红包", "RedEnvelope_Start"}}) {
        SCOPED_TRACE(c.title);
        RedEnvelopeBorder* popup = Show(c.isStart);
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->txtTitle->text, c.title);
        EXPECT_EQ(popup->txtMaxCash->text, "1.99");  // band C tops out at 199 fen
        // Only requests the video. No host events follow, so this test credits nothing and looks
        // at the placement alone.
        popup->GetRedEnvelope();
        EXPECT_EQ(host->Count("ShowVideo", c.placement), 1);
        popup->ClickClose();
        StepFor(0.1f);
    }
}

// The second round is the point: the first one leaves the button visible, so it must be hidden
// again and the second counted afresh. The checks fall at 0.9 s and 1.1 s, either side of the
// limit.
TEST_F(RedEnvelopeBorderTest, TheCloseButtonShowsAfterOneSecondOfEachShowing) {
    for (int showing = 0; showing < 2; ++showing) {
        RedEnvelopeBorder* popup = Show(false);
        StepFor(0.9f);
        EXPECT_FALSE(popup->btnClose->activeSelf());
        StepFor(0.2f);
        EXPECT_TRUE(popup->btnClose->activeSelf());
        popup->ClickClose();
        StepFor(0.1f);
    }
}

// The online envelope watched to the end: the drawn amount credited and saved at once, one more video and
// one more envelope today, the popup closed and a 180 s cool-down that the icon counts down.
TEST_F(RedEnvelopeBorderTest, AWatchedOnlineEnvelopeCreditsSavesAndStartsTheCoolDown) {
    // Starting above zero shows that the credit is added and does not replace the total: a draw of
    // 40 would give 190.
    user().totalCash = 150;
    user().videoNum = 3;
    RedEnvelopeBorder* popup = Show(false);
    StepFor(0.5f);
    popup->GetRedEnvelope();
    // The amount is drawn at the press, before the video plays, so it can be read here and
    // compared with the later credit.
    const int drawn = popup->cashCount();
    ASSERT_GE(drawn, 5);
    ASSERT_LT(drawn, 200);
    WatchToTheEnd();
    StepFor(0.1f);

    EXPECT_FALSE(popup->gameObject().activeSelf());
    EXPECT_EQ(user().totalCash, 150 + drawn);
    EXPECT_EQ(user().videoNum, 4);
    EXPECT_EQ(UserGameDataManager::Instance().OnlineRedPackCount(), 1);
    const UserGameData stored = Stored();
    EXPECT_EQ(stored.totalCash, 150 + drawn) << "saved at once, not at the next pause";
    EXPECT_EQ(stored.videoNum, 4);
    EXPECT_EQ(Logged("red envelope: credited " + std::to_string(drawn) + " fen (online)"), 1);

    UserGameDataManager* holder = UserGameDataManager::TryInstance();
    // The cool-down ends at 12:03:00. After 179 seconds one is left and the envelope is still
    // refused; it opens when the rest reaches exactly zero.
    EXPECT_EQ(holder->OnlineLeftTime(), kCoolDown);
    EXPECT_FALSE(holder->OnlineValid());
    AdvanceClock(kCoolDown - 1);  // 12:02:59
    EXPECT_EQ(holder->OnlineLeftTime(), 1);
    EXPECT_FALSE(holder->OnlineValid());
    AdvanceClock(1);  // 12:03:00
    EXPECT_EQ(holder->OnlineLeftTime(), 0);
    EXPECT_TRUE(holder->OnlineValid());
}

// Both kinds raise the video count and the daily count. Here the time left stays 0, so an online
// envelope is available straight afterwards.
TEST_F(RedEnvelopeBorderTest, AStartOfGameEnvelopeCountsTodayButStartsNoCoolDown) {
    RedEnvelopeBorder* popup = Show(true);
    popup->GetRedEnvelope();
    const int drawn = popup->cashCount();
    WatchToTheEnd();
    StepFor(0.1f);
    EXPECT_EQ(user().totalCash, drawn);
    EXPECT_EQ(user().videoNum, 1);
    EXPECT_EQ(UserGameDataManager::Instance().OnlineRedPackCount(), 1);
    EXPECT_EQ(UserGameDataManager::Instance().OnlineLeftTime(), 0);
    EXPECT_TRUE(UserGameDataManager::Instance().OnlineValid());
    EXPECT_EQ(Logged("fen (start)"), 1);
}

TEST_F(RedEnvelopeBorderTest, TwoPressesDrawTwiceAndTheLastAmountIsCredited) {
    engine::SetRandomSeed(7);
    RedEnvelopeBorder* popup = Show(false);
    popup->GetRedEnvelope();
    const int first = popup->cashCount();
    int last = first;
    // Starts at 1 for the press above, because the total is compared with the number of videos
    // requested.
    int presses = 1;
    // Draws repeat now and then; press until one differs (a fixed seed makes this quick and stable).
    while (last == first && presses < 50) {
        popup->GetRedEnvelope();
        last = popup->cashCount();
        ++presses;
    }
    // Without two different amounts the credit check below could not tell the first draw from the
    // last. The limit of 50 presses ends the loop if no draw ever differs.
    ASSERT_NE(last, first);
    // Each press requests a video of its own, but only one is then played to the end, so one
    // credit and one counted video follow.
    EXPECT_EQ(host->Count("ShowVideo", "RedEnvelope"), presses);
    WatchToTheEnd();
    StepFor(0.1f);
    EXPECT_EQ(user().totalCash, last);
    EXPECT_EQ(user().videoNum, 1);
}

// Whatever happens to the video, one showing credits at most once, and only while it is open.
TEST_F(RedEnvelopeBorderTest, AVideoRewardCreditsOnceAtMostAndOnlyWhileItsPopupIsOpen) {
    enum class Way { ClosedEarly, ClosedBeforeTheReward, RewardedTwice, RewardedInALaterShowing };
    struct Case {
        Way way;
        const char* name;
        // The expected number of log lines, of counted videos and of envelopes today alike; the
        // cash and cool-down checks only ask whether it is above zero.
        int credits;
    };
    const Case cases[] = {
        {Way::ClosedEarly, "video closed early", 0},
        {Way::ClosedBeforeTheReward, "popup closed before the reward", 0},
        {Way::RewardedTwice, "reward delivered twice", 1},
        {Way::RewardedInALaterShowing, "reward of an earlier showing", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so the record and the log start over each time, with the
        // tutorial step put back to the value from SetUp.
        user() = UserGameData{};
        user().tutorialStep = 4;
        logs.clear();
        RedEnvelopeBorder* popup = Show(false);
        // Past the one second after which the close button shows, so the closes below come when a
        // player could make them.
        StepFor(1.2f);
        popup->GetRedEnvelope();
        switch (c.way) {
            case Way::ClosedEarly:
                CloseEarly();
                StepFor(0.1f);
                EXPECT_TRUE(popup->gameObject().activeSelf()) << "the player may press again";
                popup->ClickClose();
                break;
            case Way::ClosedBeforeTheReward:
                // The video was requested while the popup was open, but its reward arrives after
                // the close and must be dropped.
                popup->ClickClose();
                StepFor(0.1f);
                WatchToTheEnd();
                break;
            case Way::RewardedTwice:
                WatchToTheEnd();
                StepFor(0.1f);
                // The first reward has already credited and closed the popup, so the repeated
                // events must change nothing.
                WatchToTheEnd();
                break;
            case Way::RewardedInALaterShowing:
                popup->ClickClose();
                StepFor(0.1f);
                // A popup is open again when the reward arrives, but this showing has requested no
                // video. An open popup alone must not be enough for a credit.
                Show(false);
                WatchToTheEnd();
                break;
        }
        StepFor(0.1f);
        EXPECT_EQ(Logged("red envelope: credited"), c.credits);
        EXPECT_EQ(user().videoNum, c.credits);
        EXPECT_EQ(UserGameDataManager::Instance().OnlineRedPackCount(), c.credits);
        EXPECT_EQ(user().totalCash > 0, c.credits > 0);
        EXPECT_EQ(UserGameDataManager::Instance().OnlineLeftTime() > 0, c.credits > 0)
            << "only a credited online envelope starts the cool-down";
        // Leaves nothing behind for the next case: the last one ends with a popup still open, and
        // a credited one with a running cool-down. Setting the end to the held present leaves zero
        // seconds.
        popups().HideAllDialog();
        RedPackManager::Instance().StopAllRoutines();
        UserGameDataManager::Instance().SetOnlineRedPackTimeEnd(DateTime::Now());
    }
}

// A credit is written down as unconfirmed at once, with its video; with no server answering it stays so
// (in the stored record too), ready to be sent by a later run.
TEST_F(RedEnvelopeBorderTest, ACreditStaysUnconfirmedInTheStoredRecordUntilTheServerHasIt) {
    // An empty scene 0, so that the load further down has something to go to.
    world.RegisterScene(0, [](engine::World&) {});
    RedEnvelopeBorder* popup = Show(false);
    popup->GetRedEnvelope();
    WatchToTheEnd();
    const int credited = user().totalCash;
    ASSERT_GT(credited, 0);
    // The scene change and 1.5 s of frames give the sending code its chance. Afterwards the whole
    // credit must still be marked unsent: a draw of 30 leaves both totalCash and unsentCash at 30.
    world.LoadSceneNow(0);
    StepFor(1.5f);
    EXPECT_EQ(Stored().totalCash, credited);
    EXPECT_EQ(Stored().unsentCash, credited);
    EXPECT_EQ(Stored().videoNum, 1);
    EXPECT_EQ(Stored().unsentVideos, 1);
    EXPECT_TRUE(RqServerHelper::HasUnsentCredits());
}

TEST_F(RedEnvelopeBorderTest, TheFirstGameGiftCreditsTwoYuanOnceAndKeepsItUntilConfirmed) {
    // Set directly, not credited, so these 35 fen show up in the total of 235 but not in the
    // unsent 200.
    user().totalCash = 35;
    // Offering marks the gift as owed and also shows the popup, which is why it can be fetched
    // from the pool right after.
    RedEnvelopeBorderForFirst::Offer();
    EXPECT_TRUE(RedEnvelopeBorderForFirst::IsPending());
    auto* popup = dynamic_cast<RedEnvelopeBorderForFirst*>(popups().Pooled("RedEnvelopeBorderForFirst"));
    ASSERT_NE(popup, nullptr);
    StepFor(0.6f);
    popup->Get();
    EXPECT_FALSE(RedEnvelopeBorderForFirst::IsPending()) << "taken, no longer owed";
    EXPECT_EQ(user().totalCash, 235);
    EXPECT_EQ(Stored().totalCash, 235) << "saved at once";
    EXPECT_EQ(Stored().unsentCash, 200) << "kept until the server has it";
    // Relies on the default animation added in the template: it keeps the popup closing for a
    // while, which is when the repeated taps below arrive.
    ASSERT_TRUE(popup->isClosing()) << "the close animation runs";
    popup->Get();  // the double tap lands during the closing animation
    StepFor(0.05f);
    popup->Get();
    StepFor(1.0f);
    EXPECT_FALSE(popup->gameObject().activeSelf());
    popup->Get();  // and after it
    EXPECT_EQ(user().totalCash, 235);
    EXPECT_EQ(Logged("red envelope: credited 200 fen (first game)"), 1);
    // The gift involves no video, so the video count, the daily count and the cool-down all stay
    // untouched.
    EXPECT_EQ(user().videoNum, 0);
    EXPECT_EQ(UserGameDataManager::Instance().OnlineRedPackCount(), 0) << "the gift is not counted";
    EXPECT_EQ(UserGameDataManager::Instance().OnlineLeftTime(), 0);
}

// The icon: refusals as toasts in their order, otherwise the popup as the online envelope; once a second
// the grey look, the glow, the attention animation and the count-down follow the cool-down.
class RedEnvelopeIconTest : public RedEnvelopeBorderTest {
protected:
    void SetUp() override {
        // The base has to run first, because the icon is attached to the screen that it provides.
        RedEnvelopeBorderTest::SetUp();
        engine::RectTransform* rt = engine::RectTransform::Create("btnRedEnvelope", &screen->transform());
        icon = rt->gameObject().AddComponent<RedEnvelope>();
        engine::RectTransform* image = engine::RectTransform::Create("Icon", &rt->transform());
        icon->btnRedEnvelope = image->gameObject().AddComponent<engine::Image>();
        icon->effIdle = &engine::RectTransform::Create("effIdle", &rt->transform())->gameObject();
        engine::RectTransform* hint = engine::RectTransform::Create("sgHint", &rt->transform());
        icon->sgHint = hint->gameObject().AddComponent<engine::SkeletonAnimation>();
        engine::RectTransform* count = engine::RectTransform::Create("countDown", &rt->transform());
        icon->countDown = count->gameObject().AddComponent<engine::Text>();
        // Lets the icon run its first frames once all its elements are wired, before a test calls
        // it.
        StepFor(0.05f);
    }
    // Calls OnUpdate directly, so the look is checked at once without waiting for the next
    // periodic refresh. An openable icon has no material on its image; the grey look is a
    // material.
    void ExpectOpenable(bool openable) {
        icon->OnUpdate();
        EXPECT_EQ(icon->effIdle->activeSelf(), openable);
        EXPECT_EQ(icon->sgHint->gameObject().activeSelf(), openable);
        EXPECT_EQ(icon->btnRedEnvelope->material == nullptr, openable);
    }

    RedEnvelope* icon = nullptr;
};

TEST_F(RedEnvelopeIconTest, TheIconCountsTheCoolDownDownAndOpensAgainWhenItEnds) {
    ExpectOpenable(true);
    EXPECT_FALSE(icon->countDown->gameObject().activeSelf());

    icon->GetRedEnvelope();
    auto* popup = dynamic_cast<RedEnvelopeBorder*>(popups().Pooled("RedEnvelopeBorder"));
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(popup->gameObject().activeSelf());
    EXPECT_FALSE(popup->IsStart);
    popup->GetRedEnvelope();
    WatchToTheEnd();
    StepFor(0.1f);

    ExpectOpenable(false);
    EXPECT_TRUE(icon->countDown->gameObject().activeSelf());
    // Plain seconds without a unit. The clock is moved by 100 next, so 80 must remain.
    EXPECT_EQ(icon->countDown->text, "180");
    AdvanceClock(100);
    icon->OnUpdate();
    EXPECT_EQ(icon->countDown->text, "80");
    // Refused while cooling down: only the toast appears and the pooled popup stays hidden.
    icon->GetRedEnvelope();
    EXPECT_EQ(Toast(), "冷却中，先玩会游戏吧~");
    EXPECT_FALSE(popup->gameObject().activeSelf());

    // 100 and 80 make up the full 180 seconds, so this is the first moment the icon may open
    // again.
    AdvanceClock(80);
    ExpectOpenable(true);
    EXPECT_FALSE(icon->countDown->gameObject().activeSelf());
    icon->GetRedEnvelope();
    // The icon shows the same pooled popup once more, so the pointer from the first opening is
    // still the one to check.
    EXPECT_TRUE(popup->gameObject().activeSelf());
}

TEST_F(RedEnvelopeIconTest, TheTutorialAndTheDailyCapRefuseBeforeTheCoolDown) {
    user().tutorialStep = 1;
    TutorialManager* tutorial = world.CreateObject("Tutorial")->AddComponent<TutorialManager>();
    // Set together with step 1 to get the tutorial refusal. Clearing this flag alone lifts it,
    // although the step stays at 1.
    tutorial->isGuiding = true;
    icon->GetRedEnvelope();
    EXPECT_EQ(Toast(), "请先完成引导！");
    tutorial->isGuiding = false;

    UserGameDataManager::Instance().SetOnlineRedPackCount(10);
    // The cap of 10 is reached and a cool-down of 60 seconds runs as well. Both would refuse, so
    // the toast shows which is asked first.
    UserGameDataManager::Instance().SetOnlineRedPackTimeEnd(DateTime::Now().AddSeconds(60));
    icon->GetRedEnvelope();
    EXPECT_EQ(Toast(), "今日已领取完毕，请明天再来");
    EXPECT_EQ(popups().Pooled("RedEnvelopeBorder"), nullptr) << "no popup was ever made";
    ExpectOpenable(false);
}

// Input is in fen: 5 is padded to 0.05 and 1234 becomes 12.34. Negative amounts are shown as zero,
// with or without the unit.
TEST(CashFormatTest, AmountsAreYuanWithTwoDecimalsAndNeverNegative) {
    const std::pair<int64_t, const char*> cases[] = {
        {0, "0.00"}, {5, "0.05"}, {30, "0.30"}, {200, "2.00"}, {1234, "12.34"}, {-1, "0.00"}, {-150, "0.00"},
    };
    for (auto [fen, text] : cases) EXPECT_EQ(CashFormat::Yuan(fen), text) << fen;
    EXPECT_EQ(CashFormat::YuanWithUnit(200), "2.00元");
    EXPECT_EQ(CashFormat::YuanWithUnit(-30), "0.00元");
}

}  // namespace
