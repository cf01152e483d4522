// The in-memory boards against a plain sort of the same rows, over random changes and week turns.
#include "server/RankBoards.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

namespace server {
namespace {

// Positions by sorting every row: higher values first, equal values by lower id, 0 unranked.
std::vector<std::pair<std::int64_t, std::int64_t>> Sorted(const std::map<std::int64_t, RankBoards::Row>& rows,
                                                          RankBoards::Board board, std::int64_t week) {
    std::vector<std::pair<std::int64_t, std::int64_t>> ranked;  // (value, id)
    for (const auto& [id, row] : rows) {
        // Only the weekly board looks at bound and at the week: an unbound row, or one whose
        // weeklyWeek is not the current week, gets 0 here and is dropped below. With week 100, a
        // weeklyBest of 50 stored for week 99 counts as 0.
        std::int64_t value = board == RankBoards::kWeekly
                                 ? (row.bound && row.weeklyWeek == week ? row.weeklyBest : 0)
                             : board == RankBoards::kBest ? row.bestScore
                                                          : row.totalPay;
        if (value > 0) ranked.push_back({value, id});
    }
    // Ids are unique map keys, so no two entries compare equal and only one order is possible.
    // (50, 9), (40, 1), (50, 3) sorts to ids 3, 9, 1.
    std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    return ranked;
}

TEST(RankBoardsTest, PositionsAndPagesMatchASortOfEveryRow) {
    // The fixed seed repeats the same rows on each run, so a failing step can be reproduced.
    std::mt19937 random(7);
    RankBoards boards;
    std::map<std::int64_t, RankBoards::Row> rows;
    std::int64_t week = 100;
    boards.SetWeek(week);
    for (int step = 0; step < 3000; ++step) {
        if (step % 700 == 699) {
            // Steps 699 and 2099 move the week on by 1 or 2. Steps 1399 and 2799 subtract 2 from
            // that, so the week goes back by 1 or stays.
            week += 1 + static_cast<std::int64_t>(random() % 2) - (step % 1400 == 1399 ? 2 : 0);  // also back
            boards.SetWeek(week);
        }
        RankBoards::Row row;
        // Only 200 ids over 3000 steps, so most Put calls replace an earlier row.
        row.id = 1 + static_cast<std::int64_t>(random() % 200);
        row.bound = random() % 4 != 0;
        // Few distinct values, so that ties are common; 0 leaves a board.
        row.bestScore = static_cast<std::int64_t>(random() % 12) * 10;
        row.weeklyBest = static_cast<std::int64_t>(random() % 12) * 10;
        row.weeklyWeek = week - static_cast<std::int64_t>(random() % 2);
        row.totalPay = static_cast<std::int64_t>(random() % 5) * 30;
        boards.Put(row);
        rows[row.id] = row;
        // Step 699 and the other week turns also end in 99, so each turn is followed by a
        // comparison after a single Put.
        if (step % 100 != 99) continue;

        for (int b = 0; b < RankBoards::kBoardCount; ++b) {
            auto board = static_cast<RankBoards::Board>(b);
            auto expected = Sorted(rows, board, week);
            SCOPED_TRACE("step " + std::to_string(step) + " board " + std::to_string(b));
            for (const auto& [id, unused] : rows) {
                RankBoards::Entry mine;
                ASSERT_TRUE(boards.Query(board, id, 0, 0, mine, nullptr));
                auto at = std::find_if(expected.begin(), expected.end(),
                                       [&](const auto& e) { return e.second == id; });
                std::int64_t index = at == expected.end() ? 0 : (at - expected.begin()) + 1;
                ASSERT_EQ(mine.index, index) << "player " << id;
            }
            for (std::int64_t begin :
                 {1, 2, 17, static_cast<int>(expected.size()), static_cast<int>(expected.size()) + 1}) {
                if (begin < 1) continue;  // an empty board has no last position
                RankBoards::Entry mine;
                std::vector<RankBoards::Entry> page;
                ASSERT_TRUE(boards.Query(board, rows.begin()->first, begin, 10, mine, &page));
                // With 25 ranked rows, begin 17 gives min(10, 9) = 9, begin 25 gives 1 and begin
                // 26 gives 0. The first branch keeps the unsigned subtraction from wrapping when,
                // say, begin is 17 and 5 rows are ranked.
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
    RankBoards::Entry mine;
    // Ids stop at 200, so 999 was never put and Query answers false, unlike a known but unranked
    // player, who gets index 0.
    EXPECT_FALSE(boards.Query(RankBoards::kBest, 999, 1, 10, mine, nullptr));
}

}  // namespace
}  // namespace server
