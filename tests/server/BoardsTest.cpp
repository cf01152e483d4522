// Every kind of boards against a plain model of the same rows: positions, pages, ties, revisions sent
// out of order, players who unbind or drop, and the week turning.
#include "server/boards/RankBoards.h"
#include "server/boards/RedisBoards.h"
#include "support/TestServices.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace server {
namespace {

// What any boards must answer: the newest revision of each row; higher values first, equal values by
// lower id, 0 unranked; the weekly board only bound players with a best of the current week, which
// never goes back.
struct Model {
    // The newest row taken for each player, keyed by id. Rows with value 0 on some or all boards
    // stay here, because such players must still be found by a query.
    std::map<std::int64_t, BoardRow> rows;
    std::int64_t week = 0;

    // Only a strictly newer held row blocks the write, so a row with the same revision replaces
    // the one held: revision 2 with best 20, then revision 2 with best 25, leaves 25.
    void Put(const BoardRow& row) {
        auto found = rows.find(row.id);
        if (found != rows.end() && found->second.revision > row.revision) return;
        rows[row.id] = row;
    }
    void SetWeek(std::int64_t w) { week = std::max(week, w); }
    // Gives 0 for a player who is not ranked on the board. The weekly value needs both a binding
    // and a best of exactly the model's current week, so SetWeek alone can change it without any
    // row being written.
    std::int64_t ValueOf(const BoardRow& row, Boards::Board board) const {
        if (board == Boards::kWeekly) return row.bound && row.weeklyWeek == week ? row.weeklyBest : 0;
        return board == Boards::kBest ? row.bestScore : row.totalPay;
    }
    std::vector<std::pair<std::int64_t, std::int64_t>> Sorted(Boards::Board board) const {
        std::vector<std::pair<std::int64_t, std::int64_t>> ranked;  // (value, id)
        for (const auto& [id, row] : rows) {
            if (std::int64_t value = ValueOf(row, board); value > 0) ranked.push_back({value, id});
        }
        // The default order of pairs would not do, as values must fall while ids rise. For (500,
        // 10), (501, 8) and (500, 9) the result is ids 8, 9, 10.
        std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
            return a.first != b.first ? a.first > b.first : a.second < b.second;
        });
        return ranked;
    }
};

// The parameter of the suite: a name for the test output and a function that makes the boards
// under test. The function returns null on failure, after adding the reason as a test failure.
struct Kind {
    const char* name;
    /// Fresh, empty boards of their own (for Redis, keys under a prefix no other test uses).
    std::unique_ptr<Boards> (*make)();
};

std::unique_ptr<Boards> MakeMemory() {
    auto boards = std::make_unique<RankBoards>();
    boards->Rebuild([](const auto&) {});
    return boards;
}

std::unique_ptr<Boards> MakeRedis() {
    // Counts the boards made in this process. Together with the process id it gives each test its
    // own keys, such as "test:4711:2:" for the second boards of process 4711, so neither tests nor
    // parallel runs see each other's rows.
    static int made = 0;
    std::string error;
    auto options = RedisBoards::ParseUrl(testsupport::TestServiceUrl("redis.url"), error);
    if (!options) {
        // ADD_FAILURE records the reason and lets the function go on to return null; the ASSERT_NE
        // in SetUp then ends the test before its body runs.
        ADD_FAILURE() << "no Redis from the test set-up in " << testsupport::TestServicesDir() << ": "
                      << error;
        return nullptr;
    }
    options->prefix = "test:" + std::to_string(getpid()) + ":" + std::to_string(++made) + ":";
    auto boards = std::make_unique<RedisBoards>(*options);
    // A new prefix is an empty Redis: filled from an empty store it is ready.
    if (!boards->Rebuild([](const auto&) {})) {
        ADD_FAILURE() << "cannot fill Redis: " << boards->lastError();
        return nullptr;
    }
    return boards;
}

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it the
// parameter would be shown as raw bytes.
void PrintTo(const Kind& kind, std::ostream* out) {
    *out << kind.name;
}

// Each TEST_P below runs once for every entry, so boards added here must pass all of them.
const Kind kKinds[] = {
    {"memory", &MakeMemory},
    {"redis", &MakeRedis},
};

// Holds the boards under test next to the model. Changes made through the fixture's Put and
// SetWeek reach both, which keeps them comparable; a test that writes to the boards directly has
// to account for the model itself.
class BoardsTest : public testing::TestWithParam<Kind> {
protected:
    void SetUp() override {
        boards = GetParam().make();
        ASSERT_NE(boards, nullptr);
    }

    void Put(const BoardRow& row) {
        boards->Put(row);
        model.Put(row);
    }
    void SetWeek(std::int64_t week) {
        boards->SetWeek(week);
        model.SetWeek(week);
    }

    // Every known player's own entry on every board, and pages from several first positions.
    void ExpectAsModel() {
        // Goes through the boards by number, so the values of Boards::Board have to run from 0 to
        // kBoardCount - 1.
        for (int b = 0; b < Boards::kBoardCount; ++b) {
            auto board = static_cast<Boards::Board>(b);
            auto expected = model.Sorted(board);
            SCOPED_TRACE("board " + std::to_string(b));
            // Covers the unranked players too: they must be found, with index 0 and value 0. A
            // first position of 0, a count of 0 and a null page ask for the player's own entry
            // alone.
            for (const auto& [id, row] : model.rows) {
                Boards::Entry mine;
                ASSERT_EQ(boards->Query(board, id, 0, 0, mine, nullptr), Boards::Found::kYes)
                    << "player " << id;
                auto at = std::find_if(expected.begin(), expected.end(),
                                       [&](const auto& e) { return e.second == id; });
                EXPECT_EQ(mine.index, at == expected.end() ? 0 : (at - expected.begin()) + 1)
                    << "player " << id;
                EXPECT_EQ(mine.value, model.ValueOf(row, board)) << "player " << id;
                EXPECT_EQ(mine.nickName, row.nickName) << "player " << id;
            }
            // A page is always asked for on behalf of some player, so without one there is nobody
            // to ask as.
            if (model.rows.empty()) continue;
            const auto size = static_cast<std::int64_t>(expected.size());
            const std::int64_t far = std::numeric_limits<std::int64_t>::max();
            // The first positions cover the start, the middle, the last ranked entry, the place
            // just after it, and the largest number there is, where adding the page length to it
            // would overflow.
            for (std::int64_t begin :
                 {std::int64_t{1}, std::int64_t{2}, std::int64_t{17}, size, size + 1, far}) {
                // On an empty board size is 0, which is not a position; size + 1 is then 1 and
                // still asks for the empty first page.
                if (begin < 1) continue;
                Boards::Entry mine;
                std::vector<Boards::Entry> page;
                ASSERT_EQ(boards->Query(board, model.rows.begin()->first, begin, 10, mine, &page),
                          Boards::Found::kYes);
                // The test for begin > size comes first because the subtraction would otherwise go
                // negative and turn huge as a size_t. With 25 ranked players, a page from 17 has
                // min(10, 25 - 17 + 1) = 9 entries.
                size_t want = begin > size ? 0 : std::min<size_t>(10, static_cast<size_t>(size - begin + 1));
                // Fatal, since the loop below indexes expected by the page's length. It returns
                // from this helper only, so a caller that should stop as well has to check
                // HasFatalFailure.
                ASSERT_EQ(page.size(), want) << "begin " << begin;
                for (size_t i = 0; i < page.size(); ++i) {
                    const auto& [value, id] = expected[static_cast<size_t>(begin - 1) + i];
                    EXPECT_EQ(page[i].playerId, id);
                    EXPECT_EQ(page[i].value, value);
                    EXPECT_EQ(page[i].index, begin + static_cast<std::int64_t>(i));
                    EXPECT_EQ(page[i].nickName, model.rows.at(id).nickName);
                    EXPECT_EQ(page[i].avatarUrl, model.rows.at(id).avatarUrl);
                }
            }
        }
    }

    std::unique_ptr<Boards> boards;
    Model model;
};

// With the defaults the player is bound but has no weekly best and no pay, so only bestScore can
// rank it. The name is built from the id, so an entry carrying another player's name is noticed.
BoardRow Row(std::int64_t id, std::int64_t revision, std::int64_t best, std::int64_t weeklyBest = 0,
             std::int64_t weeklyWeek = 0, std::int64_t totalPay = 0, bool bound = true) {
    BoardRow row;
    row.id = id;
    row.revision = revision;
    row.nickName = "玩家" + std::to_string(id);
    row.bound = bound;
    row.bestScore = best;
    row.weeklyBest = weeklyBest;
    row.weeklyWeek = weeklyWeek;
    row.totalPay = totalPay;
    return row;
}

TEST_P(BoardsTest, PositionsAndPagesMatchTheModelOverRandomChanges) {
    // A fixed seed gives the same sequence of changes in every run, so a failing step can be
    // reached again.
    std::mt19937 random(7);
    std::int64_t week = 100;
    SetWeek(week);
    std::map<std::int64_t, std::vector<BoardRow>> sent;  // every row sent, per player
    for (int step = 0; step < 3000; ++step) {
        if (step % 700 == 699) {
            // The week moves at steps 699, 1399, 2099 and 2799. At 1399 and 2799 the sum is -2 or
            // -1, a step back that boards and model must both ignore. From then on this local week
            // can lag behind model.week.
            week += 1 + static_cast<std::int64_t>(random() % 2) - (step % 1400 == 1399 ? 3 : 0);  // also back
            SetWeek(week);
        }
        const std::int64_t id = 1 + static_cast<std::int64_t>(random() % 200);
        auto& history = sent[id];
        // The pick may also be the player's newest row; it then replaces the held row with an
        // identical one and changes nothing.
        if (!history.empty() && random() % 5 == 0) {
            // A late row from another writer: an older revision, to be ignored.
            Put(history[random() % history.size()]);
        } else {
            BoardRow row;
            row.id = id;
            // Only new rows enter the history, so its size plus one is the next revision: 1, 2, 3
            // and so on per player, with no number used up by resent rows.
            row.revision = static_cast<std::int64_t>(history.size()) + 1;
            row.bound = random() % 4 != 0;
            if (random() % 3 != 0) row.nickName = "n" + std::to_string(random() % 1000);
            if (random() % 2 != 0) row.avatarUrl = "https://a.example/" + std::to_string(random() % 1000);
            // Few distinct values, so that ties are common; 0 leaves a board.
            row.bestScore = static_cast<std::int64_t>(random() % 12) * 10;
            row.weeklyBest = static_cast<std::int64_t>(random() % 12) * 10;
            // Last week, this week or the next, counted from the week the model really holds. A
            // row for the next week has weekly value 0 now and begins to rank when SetWeek reaches
            // that week, without being sent again.
            row.weeklyWeek = model.week - 1 + static_cast<std::int64_t>(random() % 3);
            row.totalPay = static_cast<std::int64_t>(random() % 5) * 30;
            history.push_back(row);
            Put(row);
        }
        // Comparing everything queries each player on each board, so it is done every 300 steps,
        // ten times in all, the last after the final step.
        if (step % 300 == 299) {
            SCOPED_TRACE("step " + std::to_string(step));
            ExpectAsModel();
            if (HasFatalFailure()) return;
        }
    }
}

TEST_P(BoardsTest, ABatchOfRowsAppliesAsItsRowsOneByOne) {
    // A group's rows as a writer sends them after its commit: several of one player, late ones among
    // them, batches of one and of many.
    std::mt19937 random(11);
    SetWeek(40);
    std::map<std::int64_t, std::int64_t> revisions;
    // The boards are kept from one batch to the next, so later batches also meet rows held from
    // earlier ones. With 120 ids, the batches of 300 and 700 must repeat players.
    for (size_t size : {size_t{1}, size_t{2}, size_t{300}, size_t{1}, size_t{57}, size_t{700}}) {
        std::vector<BoardRow> batch;
        for (size_t i = 0; i < size; ++i) {
            const std::int64_t id = 1 + static_cast<std::int64_t>(random() % 120);
            std::int64_t& revision = revisions[id];
            revision += 1;
            // The counter keeps rising even when a late number is sent. At 5 a late row goes out
            // as 3 and is ignored if 4 is held. If the row before was late too (4 sent as 2), 3 is
            // still held, and the equal revision replaces it with new values. The check for
            // revision > 2 keeps sent numbers at 1 or more.
            const std::int64_t sent = random() % 4 == 0 && revision > 2 ? revision - 2 : revision;  // late
            batch.push_back(Row(id, sent, static_cast<std::int64_t>(random() % 9) * 10,
                                static_cast<std::int64_t>(random() % 9) * 10,
                                39 + static_cast<std::int64_t>(random() % 2),
                                static_cast<std::int64_t>(random() % 3) * 5, random() % 3 != 0));
        }
        boards->PutAll(batch);
        // One by one and in batch order, which defines the expected result: where two rows of a
        // player share a revision, the later one in the batch must win.
        for (const BoardRow& row : batch) model.Put(row);
        SCOPED_TRACE("batch of " + std::to_string(size));
        ExpectAsModel();
    }
}

TEST_P(BoardsTest, EqualValuesRankByLowerPlayerIdAtEveryWidth) {
    // Ids and values of every digit count, and values apart by less than a double can tell.
    const std::int64_t big = (std::int64_t{1} << 53) + 1;
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    struct Case {
        std::int64_t id, best;
    } cases[] = {
        {9, 500},     {10, 500},     {100, 500},    {99, 500}, {1000000000000, 500}, {8, 501},   {7, 499},
        {11, big},    {12, big - 1}, {13, big + 1}, {14, max}, {15, max - 1},        {max, max}, {16, 1},
        {max - 1, 1}, {2, 500},
    };
    for (const Case& c : cases) Put(Row(c.id, 1, c.best));
    ExpectAsModel();
    Boards::Entry mine;
    std::vector<Boards::Entry> page;
    ASSERT_EQ(boards->Query(Boards::kBest, 9, 1, 100, mine, &page), Boards::Found::kYes);
    std::vector<std::int64_t> order;
    for (const auto& e : page) order.push_back(e.playerId);
    // Written out by hand, so a mistake in the model's own sorting would show here as well. The
    // players with 500 come as 2, 9, 10, 99, 100, 1000000000000; comparing ids as text would put
    // 10 before 9.
    EXPECT_EQ(order, (std::vector<std::int64_t>{14, max, 15, 13, 11, 12, 8, 2, 9, 10, 99, 100, 1000000000000,
                                                7, 16, max - 1}));
}

TEST_P(BoardsTest, ARowOlderThanTheOneHeldIsIgnored) {
    // Two writers' rows for one player, in the order they arrive: the newest revision wins.
    struct Case {
        const char* name;
        std::vector<std::pair<std::int64_t, std::int64_t>> sent;  // (revision, best)
        std::int64_t best;
    } cases[] = {
        {"in order", {{1, 10}, {2, 20}, {3, 30}}, 30},
        {"newest first", {{3, 30}, {1, 10}, {2, 20}}, 30},
        {"older after newer", {{1, 10}, {5, 50}, {4, 40}}, 50},
        {"the same revision again replaces", {{2, 20}, {2, 25}}, 25},
        {"an old row that would drop the player", {{6, 60}, {5, 0}}, 60},
        {"a newer row that drops the player", {{6, 60}, {7, 0}}, 0},
    };
    std::int64_t id = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets a player of its own, from 101 up, so no revision held from one case
        // affects the next.
        ++id;
        for (const auto& [revision, best] : c.sent) Put(Row(id, revision, best));
        Boards::Entry mine;
        ASSERT_EQ(boards->Query(Boards::kBest, id, 0, 0, mine, nullptr), Boards::Found::kYes);
        EXPECT_EQ(mine.value, c.best);
    }
    ExpectAsModel();
}

TEST_P(BoardsTest, PlayersWhoUnbindOrDropMoveAndOthersCloseUp) {
    SetWeek(50);
    Put(Row(1, 1, 300, 300, 50, 900));
    Put(Row(2, 1, 200, 200, 50, 800));
    Put(Row(3, 1, 100, 100, 50, 700));
    ExpectAsModel();
    Put(Row(1, 2, 300, 300, 50, 900, /*bound=*/false));  // unbinds: leaves the weekly board only
    Put(Row(2, 2, 50, 200, 50, 800));                    // best drops below player 3
    Put(Row(3, 2, 100, 100, 50, 0));                     // nothing withdrawn any more: unranked there
    ExpectAsModel();
    Boards::Entry mine;
    // Player 1 has left the weekly board, so player 2 moves from second to first there although
    // its weekly best is still 200.
    ASSERT_EQ(boards->Query(Boards::kWeekly, 2, 0, 0, mine, nullptr), Boards::Found::kYes);
    EXPECT_EQ(mine.index, 1);
    // Being unranked is not being unknown: the query still answers kYes, with position and value
    // 0.
    ASSERT_EQ(boards->Query(Boards::kPay, 3, 0, 0, mine, nullptr), Boards::Found::kYes);
    EXPECT_EQ(mine.index, 0);
    EXPECT_EQ(mine.value, 0);
}

TEST_P(BoardsTest, TheWeeklyBoardHoldsOnlyTheCurrentWeeksBests) {
    SetWeek(10);
    Put(Row(1, 1, 10, 500, 10));
    Put(Row(2, 1, 10, 400, 11));  // a writer whose clock turned first: ranks once week 11 begins
    Put(Row(3, 1, 10, 300, 9));   // an old week's best
    ExpectAsModel();
    SetWeek(11);
    ExpectAsModel();
    SetWeek(10);  // never back
    EXPECT_EQ(boards->week(), 11);
    // Its 900 would lead the board if only the value counted, but week 10 is over when it arrives,
    // so player 4 stays unranked.
    Put(Row(4, 1, 10, 900, 10));  // a row of the finished week sent late
    // Replaces player 1's 500 of week 10 with a 200 of week 11, which brings the player back onto
    // the weekly board.
    Put(Row(1, 2, 10, 200, 11));
    ExpectAsModel();
    Boards::Entry mine;
    std::vector<Boards::Entry> page;
    ASSERT_EQ(boards->Query(Boards::kWeekly, 4, 1, 10, mine, &page), Boards::Found::kYes);
    EXPECT_EQ(mine.index, 0);
    // Player 2 leads with 400, whose row was sent before week 11 began, then player 1 with 200.
    // Player 3's best is from week 9 and player 4's from week 10.
    ASSERT_EQ(page.size(), 2u);
    EXPECT_EQ(page[0].playerId, 2);
    EXPECT_EQ(page[1].playerId, 1);
}

TEST_P(BoardsTest, AHeldStampSkipsThePageOnlyWhileNothingItShowsChanged) {
    SetWeek(20);
    Put(Row(1, 1, 300, 300, 20));
    Put(Row(2, 1, 200, 200, 20));
    // Each step changes the boards (or not) and says whether a page held from before is still the page.
    struct Step {
        const char* name;
        std::function<void()> change;
        bool same;
    } steps[] = {
        {"nothing", [] {}, true},
        {"a new best", [&] { Put(Row(2, 2, 400, 200, 20)); }, false},
        {"a new player", [&] { Put(Row(3, 1, 100, 100, 20)); }, false},
        {"a new name only",
         [&] {
             BoardRow row = Row(3, 2, 100, 100, 20);
             row.nickName = "renamed";
             Put(row);
         },
         false},
        {"a row older than the one held", [&] { boards->Put(Row(3, 1, 900, 900, 20)); }, true},
        {"the week turning", [&] { SetWeek(21); }, false},
        {"the week not going back", [&] { SetWeek(19); }, true},
    };
    Boards::Entry mine;
    std::vector<Boards::Entry> page;
    std::string stamp;
    // The stamp goes in and comes out: empty, it claims no held page, so the page is sent and the
    // stamp that belongs to it is written back.
    ASSERT_EQ(boards->Query(Boards::kBest, 1, 1, 10, mine, &page, &stamp), Boards::Found::kYes);
    ASSERT_FALSE(stamp.empty());
    // The order of the steps matters: each starts from the stamp and rows the previous one left,
    // and the row with revision 1 for player 3 is only old because revision 2 came before it. The
    // turn of the week must change the stamp even though the page asked for is that of the best
    // scores.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        // Copied before the query, which may overwrite stamp.
        const std::string held = stamp;
        // Emptied so that a page the query skips is seen as empty below, not as the one left from
        // the step before.
        page.clear();
        ASSERT_EQ(boards->Query(Boards::kBest, 1, 1, 10, mine, &page, &stamp), Boards::Found::kYes);
        EXPECT_EQ(stamp == held, step.same);
        // A page skipped is the one held; a page sent is the boards' page now.
        EXPECT_EQ(page.empty(), step.same);
        if (!step.same) {
            std::vector<Boards::Entry> now;
            // Asked without a stamp, so the page comes in full and can be compared with the one
            // sent for the outdated stamp.
            ASSERT_EQ(boards->Query(Boards::kBest, 1, 1, 10, mine, &now), Boards::Found::kYes);
            ASSERT_EQ(page.size(), now.size());
            for (size_t i = 0; i < now.size(); ++i) {
                EXPECT_EQ(page[i].playerId, now[i].playerId);
                EXPECT_EQ(page[i].nickName, now[i].nickName);
            }
        }
        // The own entry is answered either way.
        EXPECT_EQ(mine.playerId, 1);
        EXPECT_GT(mine.index, 0);
    }
}

TEST_P(BoardsTest, QueriesFromManyThreadsAtOnceEachGetTheirOwnAnswer) {
    // Redis boards send the queries that wait together as one pipeline: every thread must still get
    // the answer to its own query, position and page alike.
    for (std::int64_t id = 1; id <= 60; ++id) Put(Row(id, 1, 1000 - id * 7 % 400, 0, 0, id % 5 * 10));
    // Filled before the threads start and only read by them, so it needs no lock.
    std::map<std::pair<int, std::int64_t>, std::int64_t> positions;  // (board, id) -> position
    for (Boards::Board board : {Boards::kBest, Boards::kPay}) {
        auto sorted = model.Sorted(board);
        for (size_t i = 0; i < sorted.size(); ++i)
            positions[{board, sorted[i].second}] = static_cast<std::int64_t>(i) + 1;
    }
    constexpr int kThreads = 16, kQueries = 150;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            std::mt19937 random(static_cast<unsigned>(t));
            for (int q = 0; q < kQueries; ++q) {
                const std::int64_t id = 1 + static_cast<std::int64_t>(random() % 60);
                const auto board = random() % 2 == 0 ? Boards::kBest : Boards::kPay;
                // Only 48 players rank by pay, so a pay page from 49 or 50 is empty, and one from
                // 45 to 48 is shorter than 5.
                const std::int64_t begin = 1 + static_cast<std::int64_t>(random() % 50);
                Boards::Entry mine;
                std::vector<Boards::Entry> page;
                if (boards->Query(board, id, begin, 5, mine, &page) != Boards::Found::kYes) {
                    ++wrong;
                    continue;
                }
                auto at = positions.find({board, id});
                const std::int64_t position = at == positions.end() ? 0 : at->second;
                bool right = mine.playerId == id && mine.index == position;
                for (size_t i = 0; i < page.size(); ++i) {
                    auto entry = positions.find({board, page[i].playerId});
                    // Each entry must be the very player the model puts at that place, so a page
                    // meant for another thread's query fails here. The test against end() has to
                    // come first, as the following ones read through the iterator.
                    right = right && entry != positions.end() &&
                            entry->second == begin + static_cast<std::int64_t>(i) &&
                            page[i].index == entry->second;
                }
                if (!right) ++wrong;
            }
        });
    }
    // All threads must have ended before wrong is judged, and before the locals they hold by
    // reference go away.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_P(BoardsTest, AnUnknownPlayerIsNotFound) {
    Put(Row(1, 1, 10));
    Boards::Entry mine;
    // An id that was never put, zero, a negative one and the largest possible must all be answered
    // as unknown, unlike a known player with value 0, who is found.
    for (std::int64_t id :
         {std::int64_t{2}, std::int64_t{0}, std::int64_t{-1}, std::numeric_limits<std::int64_t>::max()}) {
        EXPECT_EQ(boards->Query(Boards::kBest, id, 1, 10, mine, nullptr), Boards::Found::kUnknownPlayer)
            << id;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, BoardsTest, testing::ValuesIn(kKinds),
                         [](const testing::TestParamInfo<Kind>& info) {
                             // The name becomes part of the test's name, where GoogleTest accepts
                             // only letters, digits and underscores, and it must differ for each
                             // kind.
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace server
