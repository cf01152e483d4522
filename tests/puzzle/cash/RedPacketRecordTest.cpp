// The withdrawal records popup over a scripted source of the two lists: the order and texts of its lines,
// answers of an earlier showing, unreadable times, failures and the player's ids.
#include "puzzle/cash/RedPacketRecord.h"

#include "framework/SaveStoreService.h"

#include "../screens/ScreenFixture.h"
#include "CashPopupTemplates.h"
#include "engine/World.h"
#include "framework/GameTips.h"
#include "framework/PopupManager.h"
#include "framework/TipText.h"
#include "puzzle/cash/CashFormat.h"
#include "puzzle/server/UserGameDataManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Puzzle::WeeklyWithdrawRecord;

TEST(RecordDataRules, StatusTexts) {
    // Statuses outside 0 to 6 give an empty text rather than a number or a placeholder, so a row
    // with an unknown status still shows its amount and time.
    const std::pair<int, const char*> cases[] = {
        {0, "审核中"},   {1, "人工审核通过"}, {2, "人工审核失败"}, {3, "支付中"},
        {4, "支付完成"}, {5, "支付失败"},     {6, "未实名"},       {7, ""},
        {-1, ""}};
    for (auto [status, text] : cases) EXPECT_EQ(RecordData::StatusText(status), text) << status;
}

TEST(CashFormatRules, AmountsAreNeverNegativeOrAbsurd) {
    // Amounts are in fen, a hundredth of a yuan: 1234 gives "12.34". A negative amount becomes
    // "0.00" instead of showing a minus sign, and anything above the cap shows the cap. The cap
    // itself does not fit in 32 bits, hence int64_t.
    const std::pair<int64_t, const char*> cases[] = {{30, "0.30"},
                                                     {0, "0.00"},
                                                     {1234, "12.34"},
                                                     {200, "2.00"},
                                                     {-1, "0.00"},
                                                     {-250, "0.00"},
                                                     {CashFormat::kMaxShownFen + 1, "99999999.99"}};
    for (auto [fen, text] : cases) EXPECT_EQ(CashFormat::Yuan(fen), text) << fen;
    EXPECT_EQ(CashFormat::YuanWithUnit(30), "0.30元");
}

// Holds the answer callbacks of every request so a test answers them when and how it likes.
struct ScriptedLists {
    // Entries with the same index in tier and tierFail belong to one request, and likewise for the
    // weekly pair. Requests are appended in the order of the showings, so back() answers the
    // current showing and [0] the first one. Callbacks stay here after use, which lets a test
    // answer late or twice.
    std::vector<RedPacketRecord::TierAnswer> tier;
    std::vector<RedPacketRecord::Failure> tierFail;
    std::vector<RedPacketRecord::WeeklyAnswer> weekly;
    std::vector<RedPacketRecord::Failure> weeklyFail;

    // The first function serves the tier list and the second the weekly list. Both capture this,
    // so the object must outlive its place in the static source.
    void Install() {
        RedPacketRecord::source() = {[this](RedPacketRecord::TierAnswer a, RedPacketRecord::Failure f) {
                                         tier.push_back(std::move(a));
                                         tierFail.push_back(std::move(f));
                                     },
                                     [this](RedPacketRecord::WeeklyAnswer a, RedPacketRecord::Failure f) {
                                         weekly.push_back(std::move(a));
                                         weeklyFail.push_back(std::move(f));
                                     }};
    }
};

WithdrawRecordData Tier(int cash, int status, const char* time) {
    WithdrawRecordData r;
    r.cash = cash;
    r.status = status;
    r.insertTime = time;
    return r;
}
// Weekly withdrawals have a record type of their own. The popup merges them with the tier
// withdrawals into one list, where the weekly tag is what tells them apart.
WeeklyWithdrawRecord Weekly(int cash, int status, const char* time) {
    WeeklyWithdrawRecord r;
    r.cash = cash;
    r.status = status;
    r.insertTime = time;
    r.rankName = "weeklyBestScore";
    return r;
}

class RedPacketRecordTest : public ScreenFixture {
protected:
    // The members, world included, are constructed before this body runs. Templates and source
    // have to be in place before the first Show, since a showing instantiates the one and asks the
    // other.
    RedPacketRecordTest() {
        cash_test::RegisterBareCashTemplates();
        lists.Install();
    }
    // The destructor body runs before the members are destroyed, so the source no longer points
    // into lists when lists goes away.
    ~RedPacketRecordTest() override { RedPacketRecord::ResetSource(); }

    // When this returns, the showing has sent both its requests, so a test can answer through
    // back() straight away.
    RedPacketRecord* Show() {
        RedPacketRecord* popup = OrvoFramework::PopupManager::Instance().ShowDialog<RedPacketRecord>();
        world.Step(0.02f);
        return popup;
    }
    // The frames after the click let the closing finish before a test shows the popup again. The
    // next ShowDialog brings back the same object, which is why tests keep using the pointer from
    // their first Show.
    void Close(RedPacketRecord* popup) {
        popup->ClickClose();
        world.Step(0.5f);
        world.Step(0.5f);
    }
    // The shown rows' (cash, status, time, weekly) as their texts say, in row order.
    std::vector<std::string> RowTexts(RedPacketRecord* popup) {
        // Rows are filled during a frame, so one is stepped before their texts are read.
        world.Step(0.02f);
        std::vector<std::pair<int, std::string>> rows;
        for (engine::GameObject* row : popup->content->rowObjects()) {
            const int index = popup->content->IndexOf(*row);
            // A negative index marks a row object that stands for no line at the moment; its texts
            // would be leftovers.
            if (index < 0) continue;
            auto* item = row->GetComponent<RecoderItem>();
            rows.emplace_back(index, item->txtCash->text + "|" + item->txtStatus->text + "|" +
                                         item->txtTime->text +
                                         (item->weeklyTag->activeSelf() ? "|weekly" : ""));
        }
        // Row objects need not come in row order. The pairs sort by index first, which restores
        // the order the player sees.
        std::sort(rows.begin(), rows.end());
        std::vector<std::string> texts;
        for (auto& [index, text] : rows) texts.push_back(text);
        return texts;
    }
    // Gives an empty string while no tip has been created, so a comparison with an expected tip
    // fails cleanly instead of reading through a null pointer.
    static std::string Tip() {
        auto* tips = OrvoFramework::GameTips::TryInstance();
        if (!tips || !tips->tipText() || !tips->tipText()->tipText) return "";
        return tips->tipText()->tipText->text;
    }

    // Declared before world and therefore destroyed after it: popups in the world go first, while
    // the callbacks they handed out still exist.
    ScriptedLists lists;
    engine::World world;
};

TEST_F(RedPacketRecordTest, LinesAreNewestFirstWithTheirTextsInEitherAnswerOrder) {
    // The two answers are independent and may arrive either way round, so both orders must give
    // the same list.
    for (bool tierFirst : {true, false}) {
        SCOPED_TRACE(tierFirst ? "tier answer first" : "weekly answer first");
        RedPacketRecord* popup = Show();
        ASSERT_NE(popup, nullptr);
        // Status 7 has no text, which leaves two bars side by side in the expected row. The weekly
        // line dated the 3rd must land between the two tier lines of the 4th and the 2nd, so
        // sorting each list by itself would not be enough.
        const std::vector<WithdrawRecordData> tiers = {Tier(30, 4, "2026-03-02 09:00:00"),
                                                       Tier(100, 7, "2026-03-04 18:30:00")};
        const std::vector<WeeklyWithdrawRecord> weekly = {Weekly(500, 0, "2026-03-03 12:00:00")};
        if (tierFirst) {
            lists.tier.back()(tiers);
            world.Step(0.02f);
            // One answer of two has been counted; the list is complete at 2.
            EXPECT_EQ(popup->readyCount(), 1);
            lists.weekly.back()(weekly);
        } else {
            lists.weekly.back()(weekly);
            world.Step(0.02f);
            lists.tier.back()(tiers);
        }
        world.Step(0.02f);
        EXPECT_EQ(popup->readyCount(), 2);
        EXPECT_EQ(RowTexts(popup), (std::vector<std::string>{"1.00元||2026-03-04 18:30:00",
                                                             "5.00元|审核中|2026-03-03 12:00:00|weekly",
                                                             "0.30元|支付完成|2026-03-02 09:00:00"}));
        EXPECT_FALSE(popup->emptyTip->activeSelf());
        Close(popup);
    }
}

TEST_F(RedPacketRecordTest, ARejectedWithdrawalShowsTheReviewersReasonCutBetweenCharacters) {
    RedPacketRecord* popup = Show();
    ASSERT_NE(popup, nullptr);
    // The JSON below names only status and reason, so the time set here has to survive the parse.
    // With it this line is the newest and comes first, as the expected reasons require.
    WithdrawRecordData rejected = Tier(300, 2, "2026-03-04 18:30:00");
    // As the server's answer carries it.
    nlohmann::ordered_json::parse(R"({"status":2,"reason":"视频观看记录异常，请正常游戏后再试一次"})")
        .get_to(rejected);
    WithdrawRecordData paid = Tier(30, 4, "2026-03-02 09:00:00");
    // A reason is shown for status 2 only; this record is paid, so its text stays empty.
    paid.reason = "never shown";
    WithdrawRecordData shortReason = Tier(100, 2, "2026-03-01 09:00:00");
    shortReason.reason = "重复账号";
    lists.tier.back()({rejected, paid, shortReason});
    lists.weekly.back()({});
    world.Step(0.02f);
    std::vector<std::string> reasons;
    for (engine::GameObject* row : popup->content->rowObjects()) {
        const int index = popup->content->IndexOf(*row);
        if (index < 0) continue;
        // Reasons are stored by row index because the objects may come in another order; the
        // resize fills the gaps with empty strings.
        if (reasons.size() <= size_t(index)) reasons.resize(size_t(index) + 1);
        reasons[size_t(index)] = row->GetComponent<RecoderItem>()->txtReason->text;
    }
    // The reason has 19 characters, of which the first 14 and an ellipsis are shown. Each of them
    // takes three bytes in UTF-8, so a cut counted in bytes could split one. The short reason fits
    // and gets no ellipsis.
    EXPECT_EQ(reasons,
              (std::vector<std::string>{"原因：视频观看记录异常，请正常游戏…", "", "原因：重复账号"}));
    Close(popup);
}

TEST_F(RedPacketRecordTest, AnswersOfAnEarlierShowingDoNotJoinTheCurrentList) {
    RedPacketRecord* popup = Show();
    Close(popup);
    Show();
    // Each showing made its own request, so index 0 is the closed showing and index 1 the open
    // one.
    ASSERT_EQ(lists.tier.size(), 2u);
    // The first showing's answers arrive late, then the current one's.
    lists.tier[0]({Tier(999, 0, "2026-03-05 10:00:00")});
    lists.weekly[0]({Weekly(888, 0, "2026-03-05 10:00:00")});
    world.Step(0.02f);
    // The late answers are not even counted. Had they been, the count would have reached 2 and the
    // list would show 999 and 888 before the current answers came.
    EXPECT_EQ(popup->readyCount(), 0);
    lists.tier[1]({Tier(30, 0, "2026-03-01 10:00:00")});
    lists.weekly[1]({});
    world.Step(0.02f);
    ASSERT_EQ(popup->shownLines().size(), 1u);
    EXPECT_EQ(popup->shownLines()[0].cash, 30);
}

TEST_F(RedPacketRecordTest, TheRowsOfThePreviousShowingStayUntilBothAnswersArrived) {
    RedPacketRecord* popup = Show();
    lists.tier.back()({Tier(30, 4, "2026-03-01 10:00:00"), Tier(100, 0, "2026-03-02 10:00:00")});
    lists.weekly.back()({});
    world.Step(0.02f);
    ASSERT_EQ(popup->shownLines().size(), 2u);
    Close(popup);

    Show();
    // This answer holds one line while the previous showing left two, so the size tells which list
    // is on screen.
    lists.tier.back()({Tier(300, 0, "2026-03-03 10:00:00")});
    world.Step(0.1f);
    EXPECT_EQ(popup->shownLines().size(), 2u) << "one answer is not the whole list";
    lists.weekly.back()({});
    world.Step(0.02f);
    ASSERT_EQ(popup->shownLines().size(), 1u);
    EXPECT_EQ(popup->shownLines()[0].cash, 300);
}

TEST_F(RedPacketRecordTest, AnUnreadableTimeKeepsItsLineLast) {
    RedPacketRecord* popup = Show();
    // A time that cannot be parsed sorts after all readable ones, and the row prints it as
    // received. Dropping the line would hide a withdrawal from the player.
    lists.tier.back()({Tier(30, 0, "not a date"), Tier(100, 4, "2026-03-02 10:00:00")});
    lists.weekly.back()({Weekly(500, 3, "2026-03-01 10:00:00")});
    world.Step(0.02f);
    EXPECT_EQ(RowTexts(popup), (std::vector<std::string>{"1.00元|支付完成|2026-03-02 10:00:00",
                                                         "5.00元|支付中|2026-03-01 10:00:00|weekly",
                                                         "0.30元|审核中|not a date"}));
}

TEST_F(RedPacketRecordTest, AFailedListShowsTheNetworkTipAndWhatTheOtherBrought) {
    struct Case {
        bool tierFails, weeklyFails;
        size_t lines;
    };
    // The tier list brings two lines and the weekly list one, so the line count shows which of
    // them got through.
    for (const Case c : {Case{true, false, 1}, Case{false, true, 2}, Case{true, true, 0}}) {
        SCOPED_TRACE(std::to_string(c.tierFails) + std::to_string(c.weeklyFails));
        // Lists received in one pass are remembered and would stand in for a failed one in the
        // next, which would change both the line count and the tip.
        OrvoFramework::SaveStoreService::Store().Delete(KnownRecords::kKey);  // nothing known before
        auto* tips = OrvoFramework::GameTips::TryInstance();
        // All passes expect the same tip, so a text left from the pass before would satisfy the
        // check by itself.
        if (tips && tips->tipText() && tips->tipText()->tipText) tips->tipText()->tipText->text.clear();
        RedPacketRecord* popup = Show();
        if (c.tierFails)
            lists.tierFail.back()();
        else
            lists.tier.back()({Tier(30, 0, "2026-03-01 10:00:00"), Tier(100, 0, "2026-03-02 10:00:00")});
        if (c.weeklyFails)
            lists.weeklyFail.back()();
        else
            lists.weekly.back()({Weekly(500, 0, "2026-03-03 10:00:00")});
        world.Step(0.02f);
        // A failure counts as an answer too; otherwise the popup would wait forever for a list
        // that is not coming.
        EXPECT_EQ(popup->readyCount(), 2);
        EXPECT_EQ(popup->shownLines().size(), c.lines);
        EXPECT_EQ(Tip(), RedPacketRecord::kNetworkTip);
        Close(popup);
    }
}

// A showing that cannot reach the server shows the last lists it received, says so, and asks again at the
// next showing; with nothing known for this player it never says that there are no records.
TEST_F(RedPacketRecordTest, AFailedShowingShowsTheLastKnownListsMarkedAsSuch) {
    // The remembered lists belong to a player id, so it is set before the first showing stores
    // them.
    UserGameDataManager::Instance().data.playerId = 12;
    RedPacketRecord* popup = Show();
    lists.tier.back()({Tier(30, 4, "2026-03-02 09:00:00"), Tier(100, 4, "2026-03-04 18:30:00")});
    lists.weekly.back()({Weekly(500, 4, "2026-03-03 12:00:00")});
    world.Step(0.02f);
    ASSERT_EQ(popup->shownLines().size(), 3u);
    const std::vector<std::string> rows = RowTexts(popup);
    Close(popup);

    // In the second case the weekly list arrives fresh and the two tier lines come from memory: 2
    // + 1 = 3 lines, still marked as stale because one half is old. Player 13 has nothing
    // remembered, so both failures leave the list empty with the plain network tip.
    struct Case {
        int playerId;
        bool tierFails, weeklyFails;
        size_t lines;
        const char* tip;
        bool empty;
    } cases[] = {
        {12, true, true, 3, RedPacketRecord::kStaleTip, false},
        {12, true, false, 3, RedPacketRecord::kStaleTip, false},
        {13, true, true, 0, RedPacketRecord::kNetworkTip, true},  // another player's lists are not shown
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.playerId) + std::to_string(c.tierFails) +
                     std::to_string(c.weeklyFails));
        UserGameDataManager::Instance().data.playerId = c.playerId;
        // Taken before Show, so the check below proves that remembered lists do not replace a new
        // request.
        const size_t asked = lists.tier.size();
        popup = Show();
        ASSERT_EQ(lists.tier.size(), asked + 1) << "every showing asks again";
        if (c.tierFails) lists.tierFail.back()();
        if (c.weeklyFails)
            lists.weeklyFail.back()();
        else
            lists.weekly.back()({Weekly(500, 4, "2026-03-03 12:00:00")});
        world.Step(0.02f);
        EXPECT_EQ(popup->shownLines().size(), c.lines);
        EXPECT_EQ(Tip(), c.tip);
        EXPECT_EQ(popup->emptyTip->activeSelf(), c.empty);
        if (c.empty) {
            ASSERT_NE(popup->emptyTip->GetComponent<engine::Text>(), nullptr);
            // Nothing is known about this player's records, so the text must differ from the one
            // for a list that is really empty.
            EXPECT_EQ(popup->emptyTip->GetComponent<engine::Text>()->text, RedPacketRecord::kUnknownText);
        } else {
            // Remembered lines must look as they did when received: same order, same status texts
            // and the weekly tag on the same row.
            EXPECT_EQ(RowTexts(popup), rows);
        }
        Close(popup);
    }
    // Reached again: the list is the server's, and an empty one says so plainly.
    UserGameDataManager::Instance().data.playerId = 13;
    popup = Show();
    lists.tier.back()({});
    lists.weekly.back()({});
    world.Step(0.02f);
    EXPECT_TRUE(popup->emptyTip->activeSelf());
    EXPECT_EQ(popup->emptyTip->GetComponent<engine::Text>()->text, "暂无提现记录");
}

TEST_F(RedPacketRecordTest, AnAnswerWithDataAndAFailureCodeCountsOnceAndKeepsItsLines) {
    RedPacketRecord* popup = Show();
    // One list may report both a failure and data. The failure raises the count to 1, the data
    // that follows keeps it at 1 but supplies its line, and the repeated data is ignored. Counting
    // each call would complete the list before the weekly answer came.
    lists.tierFail.back()();
    lists.tier.back()({Tier(30, 0, "2026-03-01 10:00:00")});
    lists.tier.back()({Tier(70, 0, "2026-03-01 11:00:00")});  // a repeated answer adds nothing
    EXPECT_EQ(popup->readyCount(), 1);
    lists.weekly.back()({});
    world.Step(0.02f);
    ASSERT_EQ(popup->shownLines().size(), 1u);
    EXPECT_EQ(popup->shownLines()[0].cash, 30);
}

TEST_F(RedPacketRecordTest, NoWithdrawalGivesAnEmptyListAndItsTip) {
    RedPacketRecord* popup = Show();
    lists.tier.back()({});
    lists.weekly.back()({});
    world.Step(0.02f);
    // An empty answer is counted like a full one, which is what lets the popup settle on its empty
    // tip.
    EXPECT_EQ(popup->readyCount(), 2);
    EXPECT_TRUE(popup->shownLines().empty());
    EXPECT_TRUE(popup->emptyTip->activeSelf());
}

TEST_F(RedPacketRecordTest, TheNicknameAndIdsAreTakenAtEveryShowing) {
    // A reference to the live data, so the changes further down are what the second showing reads.
    UserGameData& record = UserGameDataManager::Instance().data;
    record.nickName = "小蜜蜂";
    record.playerId = 41;
    RedPacketRecord* popup = Show();
    EXPECT_EQ(popup->nickName->text, "小蜜蜂");
    EXPECT_EQ(popup->playerId->text, "41");
    EXPECT_FALSE(popup->pid->text.empty());
    Close(popup);

    record.nickName = "蜂王";
    record.playerId = 42;  // a WeChat binding may hand over an earlier player
    // The same popup object is shown again, so texts set only when it was created would still name
    // the earlier player.
    Show();
    EXPECT_EQ(popup->nickName->text, "蜂王");
    EXPECT_EQ(popup->playerId->text, "42");
}

}  // namespace
