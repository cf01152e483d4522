#include "rules/Supply.h"

#include <gtest/gtest.h>

#include <map>

#include "rules/RulesFixture.h"

namespace {

using rules::Board;
using rules::Mask;
using rules::Piece;
using rules::Stream;
using rules::Supply;
using rules::SupplyConfig;

SupplyConfig Table(std::vector<rules::DifficultyRow> rows) {
    SupplyConfig config;
    config.version = "t";
    config.rows = std::move(rows);
    return config;
}

// A row of four cells 0-1-2-3 with shapes 1 (one cell), 2 (two in a row) and 3 (three in a row).
Board Strip() {
    return *Board::Build(
        {{0, 0, 0}, {0, 1, -1}, {0, 2, -2}, {0, 3, -3}}, {{0, 1, 2, 3}},
        {{1, {{0, 0, 0}}}, {2, {{0, 0, 0}, {0, 1, -1}}}, {3, {{0, 0, 0}, {0, 1, -1}, {0, 2, -2}}}});
}

TEST(RulesSupplyTest, WeightsParseAsTheConfigurationWritesThem) {
    struct Case {
        const char* text;
        bool ok;
        std::vector<int> weights;
    } cases[] = {
        {"5,0,3", true, {5, 0, 3}},
        {" 1 , +2,3 ", true, {1, 2, 3}},
        {"", true, {}},
        {"  ", true, {}},
        {"1,,2", false, {}},
        {"1,-2", false, {}},
        {"a", false, {}},
        {"99999999999", false, {}},
    };
    for (const Case& c : cases) {
        std::vector<int> weights{42};
        EXPECT_EQ(rules::ParseWeights(c.text, weights), c.ok) << c.text;
        EXPECT_EQ(weights, c.weights) << c.text;
    }
}

TEST(RulesSupplyTest, RowsAreChosenByScoreAndWeightsByShapeNumber) {
    SupplyConfig config = Table({{100, {1, 2, 3, 4}}, {200, {9}}});
    EXPECT_EQ(config.WeightOf(4, 100), 4);  // a score equal to maxScore uses that row
    EXPECT_EQ(config.WeightOf(4, 101), 0);  // one point more uses the next
    EXPECT_EQ(config.WeightOf(1, 101), 9);
    EXPECT_EQ(config.WeightOf(0, 0), 0);
    EXPECT_EQ(config.WeightOf(5, 0), 0);
    EXPECT_EQ(config.WeightsFor(201), nullptr);
}

TEST(RulesSupplyTest, WeightedDrawGivesShapeOneTheZeroOutcome) {
    // Weights 5, 0, 3: T = 8, nine outcomes; shape 1 wins six, shape 3 three, shape 2 none.
    SupplyConfig config = Table({{1000, {5, 0, 3}}});
    Stream stream = Stream::FromSeed(3);
    std::map<int, int> seen;
    const int draws = 90000;
    for (int i = 0; i < draws; ++i) ++seen[Supply::DrawWeighted(config, 0, stream)];
    EXPECT_EQ(seen.count(2), 0u);
    EXPECT_NEAR(double(seen[1]) / draws, 6.0 / 9, 0.01);
    EXPECT_NEAR(double(seen[3]) / draws, 3.0 / 9, 0.01);
    EXPECT_EQ(Supply::DrawWeighted(Table({}), 0, stream), -1);
}

TEST(RulesSupplyTest, RefillFallsBackToWeightedFittingShapesBeforeAnyFittingShape) {
    const Board board = Strip();
    Stream stream = Stream::FromSeed(11);
    // Cells 1..3 taken: only shape 1 fits. Shape 3 carries nearly all the weight, so 64 draws fail.
    const Mask free = 0b0001;
    struct Case {
        std::vector<int> weights;
        int expected;
    } cases[] = {
        {{1, 0, 1000000}, 1},  // shape 1 is weighted and fits: drawn by weight among fitting shapes
        {{0, 0, 1000000}, 1},  // no weighted shape fits: any fitting shape, weight 0 included
    };
    for (const Case& c : cases) {
        for (int round = 0; round < 50; ++round) {
            std::vector<Piece> set = Supply::Refill(board, free, Table({{1000, c.weights}}), 0, 3, stream);
            int fitting = 0;
            for (const Piece& p : set) fitting += p.shapeId == c.expected;
            ASSERT_GE(fitting, 1);
        }
    }
    // With room for shapes 1 and 2, both weighted, and shape 3 (unplaceable) hogging the weight, the
    // fallback must never pick weight-0 shapes: here shape 1 has weight 0, so every fallback is shape 2.
    const Mask room = 0b0011;
    SupplyConfig config = Table({{1000, {0, 1, 100000000}}});
    for (int round = 0; round < 200; ++round) {
        std::vector<Piece> set = Supply::Refill(board, room, config, 0, 3, stream);
        for (const Piece& p : set) ASSERT_NE(p.shapeId, 1) << "round " << round;
    }
}

TEST(RulesSupplyTest, RefillGuaranteesAFittingPieceAndDistinctColours) {
    const rules::RuleSet& set = rulestest::Assets();
    Stream random = Stream::FromSeed(5);
    Stream stream = Stream::FromSeed(6);
    for (int round = 0; round < 500; ++round) {
        Mask occupied = 0;
        const std::uint64_t fill = random.Below(95);
        for (int c = 0; c < set.board.cellCount(); ++c)
            if (random.Below(100) < fill) occupied |= Mask(1) << c;
        const Mask free = set.board.all() & ~occupied;
        bool anyFits = false;
        for (int s = 0; s < set.board.shapeCount(); ++s) anyFits = anyFits || set.board.Fits(s, free);
        const int score = int(random.Below(10000));
        std::vector<Piece> pieces = Supply::Refill(set.board, free, set.defaults, score, set.slots, stream);
        ASSERT_EQ(int(pieces.size()), set.slots);
        bool fits = false;
        for (const Piece& p : pieces) {
            const int s = set.board.ShapeIndex(p.shapeId);
            fits = fits || (s >= 0 && set.board.Fits(s, free));
        }
        EXPECT_EQ(fits, anyFits) << "round " << round;
        std::vector<Piece> refreshed =
            Supply::Refresh(set.board, free, set.defaults, score, set.slots, stream);
        for (const std::vector<Piece>* group : {&pieces, &refreshed}) {
            for (size_t i = 0; i < group->size(); ++i)
                for (size_t j = i + 1; j < group->size(); ++j)
                    EXPECT_NE((*group)[i].color, (*group)[j].color);
        }
        for (const Piece& p : refreshed) {
            const int s = set.board.ShapeIndex(p.shapeId);
            ASSERT_GE(s, 0);
            if (anyFits) {
                EXPECT_TRUE(set.board.Fits(s, free));
            }
        }
    }
}

TEST(RulesSupplyTest, StreamsRepeatFromTheirSeedAndTheirSavedState) {
    Stream a = Stream::FromSeed(123), b = Stream::FromSeed(123), c = Stream::FromSeed(124);
    EXPECT_EQ(a.Next(), b.Next());
    EXPECT_NE(Stream::FromSeed(123).Next(), c.Next());
    for (int i = 0; i < 10; ++i) a.Below(1000);
    auto restored = Stream::Load(a.Save());
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->Below(1u << 20), a.Below(1u << 20));
    for (const char* bad : {"", "xyz", "00000000000000000"}) EXPECT_FALSE(Stream::Load(bad)) << bad;
    // Bounds above 32 bits stay in range.
    for (int i = 0; i < 1000; ++i) ASSERT_LT(a.Below(std::uint64_t(1) << 40 | 3), std::uint64_t(1) << 40 | 3);
}

}  // namespace
