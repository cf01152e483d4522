#include "rules/Board.h"

#include <gtest/gtest.h>

#include "rules/Game.h"
#include "rules/RulesFixture.h"
#include "rules/Scoring.h"
#include "rules/Stream.h"

namespace {

using rules::Board;
using rules::Cube;
using rules::Mask;
using rulestest::Assets;
using rulestest::Reference;

TEST(RulesBoardTest, BuildRefusesBoardsItCannotHold) {
    std::string error;
    EXPECT_FALSE(Board::Build({}, {}, {}, &error));
    EXPECT_EQ(error, "no cells");
    EXPECT_FALSE(Board::Build(std::vector<Cube>(65), {}, {}, &error));
    EXPECT_FALSE(Board::Build({{0, 0, 0}}, {{1}}, {}, &error));
    EXPECT_EQ(error, "line 0 names cell 1");
    EXPECT_FALSE(Board::Build({{0, 0, 0}}, {{}}, {}, &error));
    // 64 cells is the most a mask holds; all() must not shift by 64.
    std::vector<Cube> row;
    for (int i = 0; i < 64; ++i) row.push_back({0, i, -i});
    auto wide = Board::Build(row, {}, {{1, {{0, 0, 0}, {0, 1, -1}}}});
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->all(), ~Mask(0));
    EXPECT_EQ(wide->CountFits(0, wide->all()), 63);
}

TEST(RulesBoardTest, RepeatedCoordinatesResolveToTheFirstCellAndEmptyShapesNeverFit) {
    auto board = Board::Build({{0, 0, 0}, {0, 1, -1}, {0, 1, -1}}, {{0, 1, 2}},
                              {{1, {}}, {2, {{0, 0, 0}, {0, 1, -1}}}});
    ASSERT_TRUE(board);
    EXPECT_EQ(board->FindCell({0, 1, -1}), 1);
    EXPECT_EQ(board->CountFits(0, board->all()), 0);
    EXPECT_EQ(board->Footprint(1, 0), Mask(0b011));
    EXPECT_EQ(board->FirstFit(1, board->all()), 0);
    EXPECT_EQ(board->FirstFit(1, board->all() & ~Mask(0b010)), -1);
}

// Random boards of the real layout: every fit count, first fit and full-line answer equals the scans.
TEST(RulesBoardTest, FitAnswersEqualPlainScansOnRandomBoards) {
    const Board& board = Assets().board;
    rules::Stream random = rules::Stream::FromSeed(7);
    Reference ref(board);
    for (int round = 0; round < 2000; ++round) {
        const std::uint64_t fill = random.Below(101);
        for (char& t : ref.taken) t = random.Below(100) < fill;
        const Mask occupied = ref.Occupied();
        const Mask free = board.all() & ~occupied;
        for (int s = 0; s < board.shapeCount(); ++s) {
            ASSERT_EQ(board.CountFits(s, free), ref.CountFits(s)) << "round " << round << " shape " << s;
            int first = -1;
            for (int a = 0; a < board.cellCount() && first < 0; ++a)
                if (!ref.Cells(s, a).empty()) first = a;
            ASSERT_EQ(board.FirstFit(s, free), first);
            if (first >= 0) {
                for (size_t k = 0; k < board.shape(s).offsets.size(); ++k)
                    ASSERT_EQ(board.Target(s, first, int(k)), ref.Cells(s, first)[k]);
            }
        }
        ASSERT_EQ(board.FullLines(occupied), ref.FullLines());
    }
}

// Thousands of seeded games by a simple player that picks a random fitting placement: each landing,
// clear and score equals the reference's own landing, clear and score written from the rules' words.
TEST(RulesBoardTest, PlayedGamesEqualTheReferenceAtEveryPlacement) {
    const rules::RuleSet& set = Assets();
    const Board& board = set.board;
    int placements = 0;
    for (std::uint64_t seed = 1; seed <= 2000; ++seed) {
        rules::Game game(board, set.defaults, set.slots, seed);
        Reference ref(board);
        int streak = -1, dry = 0;
        std::int64_t score = 0;
        rules::Stream player = rules::Stream::FromSeed(seed * 977);
        while (game.HasMove()) {
            struct Option {
                int slot, anchor, shape;
            };
            std::vector<Option> options;
            for (int slot = 0; slot < set.slots; ++slot) {
                const int id = game.pieces()[size_t(slot)].shapeId;
                const int s = id ? board.ShapeIndex(id) : -1;
                if (s < 0) continue;
                ASSERT_EQ(board.CountFits(s, game.free()), ref.CountFits(s));
                for (int a = 0; a < board.cellCount(); ++a)
                    if (!ref.Cells(s, a).empty()) options.push_back({slot, a, s});
            }
            ASSERT_FALSE(options.empty());
            const Option o = options[size_t(player.Below(options.size()))];
            for (int c : ref.Cells(o.shape, o.anchor)) ref.taken[size_t(c)] = 1;
            const std::vector<int> full = ref.FullLines();
            int points = int(board.shape(o.shape).offsets.size());
            for (int l : full) points += int(board.lineCells(l).size());
            for (int l : full)
                for (int c : board.lineCells(l)) ref.taken[size_t(c)] = 0;
            if (!full.empty()) {
                ++streak;
                dry = 0;
                points += int(full.size()) * streak * 10;
            } else if (++dry > 2) {
                streak = -1;
            }
            score += points;
            ASSERT_FALSE(game.Apply({rules::MoveEvent::Kind::Place, o.slot, o.anchor}));
            ASSERT_EQ(game.lastLanding().lines, full);
            ASSERT_EQ(game.lastPoints(), points);
            ASSERT_EQ(game.score(), score);
            ASSERT_EQ(game.streak().continueCrush, streak);
            ASSERT_EQ(game.occupied(), ref.Occupied());
            ++placements;
        }
    }
    EXPECT_GT(placements, 20000);
}

TEST(RulesScoringTest, WorkedExamples) {
    // Lines, cells in them, blocks, streak after the placement -> points.
    struct Case {
        int lines, lineCells, blocks, streak, points;
    } cases[] = {
        {0, 0, 4, -1, 4},   // nothing completed
        {1, 7, 3, 0, 10},   // the first clear of a streak
        {2, 11, 2, 1, 33},  // the next one, two lines
        {3, 18, 3, 2, 81},  // three lines at streak 2
        {0, 0, 2, 5, 2},    // a running streak adds nothing to a placement that clears nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(rules::PlacementPoints(c.lines, c.lineCells, c.blocks, c.streak), c.points);

    // Clear, clear, no, no, clear: 0, 1, 1, 1, 2; a third dry placement ends the streak.
    rules::Streak streak;
    std::vector<int> seen;
    for (int lines : {1, 1, 0, 0, 1, 0, 0, 0, 1}) {
        streak.Advance(lines);
        seen.push_back(streak.continueCrush);
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 1, 1, 2, 2, 2, -1, 0}));
}

}  // namespace
