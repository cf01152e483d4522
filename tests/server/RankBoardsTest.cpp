// The in-memory boards against a plain sort of the same rows, over random changes and week turns.
#include "server/boards/RankBoards.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

namespace server {
namespace {

// Positions by sorting every row: higher values first, equal values by lower id, 0 unranked.
std::vector<std::pair<std::int64_t, std::int64_t>> Sorted(const std::map<std::int64_t, BoardRow>& rows,
                                                          Boards::Board board, std::int64_t week) {
    std::vector<std::pair<std::int64_t, std::int64_t>> ranked;  // (value, id)
    for (const auto& [id, row] : rows) {
        std::int64_t value = board == Boards::kWeekly
                                 ? (row.bound && row.weeklyWeek == week ? row.weeklyBest : 0)
                             : board == Boards::kBest ? row.bestScore
                                                      : row.totalPay;
        if (value > 0) ranked.push_back({value, id});
    }
    std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    return ranked;
}

TEST(RankBoardsTest, PositionsAndPagesMatchASortOfEveryRow) {
    std::mt19937 random(7);
    RankBoards boards;
    std::map<std::int64_t, BoardRow> rows;
    std::int64_t week = 100;
    std::int64_t boardWeek = week;  // the boards never go back to an earlier week
    boards.SetWeek(week);
    for (int step = 0; step < 3000; ++step) {
        if (step % 700 == 699) {
            week += 1 + static_cast<std::int64_t>(random() % 2) - (step % 1400 == 1399 ? 2 : 0);  // also back
            boards.SetWeek(week);
            boardWeek = std::max(boardWeek, week);
            ASSERT_EQ(boards.week(), boardWeek);
        }
        BoardRow row;
        row.id = 1 + static_cast<std::int64_t>(random() % 200);
        row.bound = random() % 4 != 0;
        // Few distinct values, so that ties are common; 0 leaves a board.
        row.bestScore = static_cast<std::int64_t>(random() % 12) * 10;
        row.weeklyBest = static_cast<std::int64_t>(random() % 12) * 10;
        row.weeklyWeek = week - static_cast<std::int64_t>(random() % 2);
        row.totalPay = static_cast<std::int64_t>(random() % 5) * 30;
        boards.Put(row);
        rows[row.id] = row;
        if (step % 100 != 99) continue;

        for (int b = 0; b < Boards::kBoardCount; ++b) {
            auto board = static_cast<Boards::Board>(b);
            auto expected = Sorted(rows, board, boardWeek);
            SCOPED_TRACE("step " + std::to_string(step) + " board " + std::to_string(b));
            for (const auto& [id, unused] : rows) {
                Boards::Entry mine;
                ASSERT_EQ(boards.Query(board, id, 0, 0, mine, nullptr), Boards::Found::kYes);
                auto at = std::find_if(expected.begin(), expected.end(),
                                       [&](const auto& e) { return e.second == id; });
                std::int64_t index = at == expected.end() ? 0 : (at - expected.begin()) + 1;
                ASSERT_EQ(mine.index, index) << "player " << id;
            }
            for (std::int64_t begin :
                 {1, 2, 17, static_cast<int>(expected.size()), static_cast<int>(expected.size()) + 1}) {
                if (begin < 1) continue;  // an empty board has no last position
                Boards::Entry mine;
                std::vector<Boards::Entry> page;
                ASSERT_EQ(boards.Query(board, rows.begin()->first, begin, 10, mine, &page),
                          Boards::Found::kYes);
                size_t want = begin > static_cast<std::int64_t>(expected.size())
                                  ? 0
                                  : std::min<size_t>(10, expected.size() - static_cast<size_t>(begin) + 1);
                ASSERT_EQ(page.size(), want) << "begin " << begin;
                for (size_t i = 0; i < page.size(); ++i) {
                    const auto& e = expected[static_cast<size_t>(begin - 1) + i];
                    EXPECT_EQ(page[i].playerId, e.second);
                    EXPECT_EQ(page[i].value, e.first);
                    EXPECT_EQ(page[i].index, begin + static_cast<std::int64_t>(i));
                }
            }
        }
    }
    Boards::Entry mine;
    EXPECT_EQ(boards.Query(Boards::kBest, 999, 1, 10, mine, nullptr), Boards::Found::kUnknownPlayer);
}

TEST(RankBoardsTest, ARowOlderThanTheOneHeldIsIgnored) {
    // Changes committed by several writers may arrive out of order; the newest revision wins.
    struct Case {
        const char* name;
        std::int64_t firstRevision, secondRevision, expectedBest;
    };
    const Case cases[] = {
        {"newer replaces", 3, 4, 200},
        {"equal replaces", 3, 3, 200},
        {"older is ignored", 4, 3, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RankBoards boards;
        BoardRow row;
        row.id = 5;
        row.bestScore = 100;
        row.revision = c.firstRevision;
        boards.Put(row);
        row.bestScore = 200;
        row.revision = c.secondRevision;
        boards.Put(row);
        Boards::Entry mine;
        ASSERT_EQ(boards.Query(Boards::kBest, 5, 0, 0, mine, nullptr), Boards::Found::kYes);
        EXPECT_EQ(mine.value, c.expectedBest);
        EXPECT_EQ(mine.index, 1);
    }
}

TEST(RankBoardsTest, ARebuildReplacesEveryRowAndCountsAsFilled) {
    RankBoards boards;
    EXPECT_TRUE(boards.NeedsRebuild());
    BoardRow stale;
    stale.id = 1;
    stale.bestScore = 50;
    stale.revision = 9;
    boards.Put(stale);
    // The store's rows replace what was held, whatever its revision.
    ASSERT_TRUE(boards.Rebuild([](const std::function<void(const BoardRow&)>& visit) {
        BoardRow row;
        row.id = 2;
        row.bestScore = 70;
        visit(row);
    }));
    EXPECT_FALSE(boards.NeedsRebuild());
    Boards::Entry mine;
    EXPECT_EQ(boards.Query(Boards::kBest, 1, 0, 0, mine, nullptr), Boards::Found::kUnknownPlayer);
    ASSERT_EQ(boards.Query(Boards::kBest, 2, 0, 0, mine, nullptr), Boards::Found::kYes);
    EXPECT_EQ(mine.index, 1);
    EXPECT_EQ(mine.value, 70);
}

}  // namespace
}  // namespace server
