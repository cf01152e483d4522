/*
 * Checks the geometry of the hexagonal board and the data it is built from. Four of the tests read
 * the finished field that the fixture provides: cell coordinates, screen positions, the lines that
 * can be cleared, the piece shapes and the default weights. The shape test compares against a
 * layout loaded afresh, and the last test damages copies of such a layout and expects Check to
 * object. Apply then meets a field that is already built and must leave it alone.
 */
#include "puzzle/board/BoardLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "BoardFixture.h"
#include "puzzle/board/CrushGroup.h"
#include "puzzle/board/GameConfigDefault.h"

namespace {

using namespace BoardTesting;

class BoardLayoutTest : public BoardTest {};

TEST_F(BoardLayoutTest, BoardIsTheHexagonOfSideFiveWithNineLinesPerAxis) {
    ASSERT_EQ(field->grids.size(), 61u);
    for (size_t i = 0; i < field->grids.size(); ++i) {
        const HexCoord p = field->grids[i]->pos;
        EXPECT_EQ(field->grids[i]->id, int(i));
        // Cube coordinates carry a redundant third axis, so x + y + z has to stay 0; together with
        // the limit of 4 this admits 61 cells.
        EXPECT_EQ(p.x + p.y + p.z, 0);
        EXPECT_LE(std::max({std::abs(p.x), std::abs(p.y), std::abs(p.z)}), 4);
    }
    ASSERT_EQ(field->crushGroups.size(), 27u);
    std::multiset<int> lengths[3];
    for (const CrushGroup& line : field->crushGroups)
        lengths[int(CrushGroup::AxisOf(line.grids))].insert(int(line.grids.size()));
    // The nine lengths of one axis add up to 61, the number of cells, as they must when each cell
    // lies on one line per axis.
    const std::multiset<int> expected{5, 5, 6, 6, 7, 7, 8, 8, 9};
    for (const auto& axis : lengths) EXPECT_EQ(axis, expected);
    EXPECT_EQ(field->groupPivots.size(), 3u);
}

TEST_F(BoardLayoutTest, CellsLieWhereTheirCoordinatesAndLinesSay) {
    // Neighbours in cube steps are one pitch apart on screen, and every line runs at its effect angle.
    for (const HexGrid* a : field->grids)
        for (const HexGrid* b : field->grids) {
            HexCoord d = b->pos - a->pos;
            // One step changes two coordinates by 1, such as (1, -1, 0), so the absolute values
            // add up to 2. Any other pair of distinct cells adds up to more.
            bool neighbour = std::abs(d.x) + std::abs(d.y) + std::abs(d.z) == 2;
            engine::Vec3 pa = a->transform().position(), pb = b->transform().position();
            float dist = std::hypot(pb.x - pa.x, pb.y - pa.y);
            if (neighbour) {
                EXPECT_NEAR(dist, 0.72f, 1e-3f);
            } else if (a != b) {
                // The next nearest centres are 0.72 times the root of 3 apart, about 1.25, so 0.8
                // separates the two groups with room for rounding.
                EXPECT_GT(dist, 0.8f);
            }
        }
    for (const CrushGroup& line : field->crushGroups) {
        const float angle = CrushGroup::AxisAngle(CrushGroup::AxisOf(line.grids)) * float(M_PI) / 180;
        engine::Vec3 first = line.grids.front()->transform().position();
        for (const HexGrid* cell : line.grids) {
            engine::Vec3 p = cell->transform().position();
            // Cross product with the effect direction: zero when the cell lies on the effect's line.
            EXPECT_NEAR((p.x - first.x) * std::sin(angle) - (p.y - first.y) * std::cos(angle), 0, 1e-3f);
        }
    }
    // Upper middle of the 12.8-unit screen, slots in a row below it.
    float lowest = 10, highest = -10;
    for (const HexGrid* cell : field->grids) {
        lowest = std::min(lowest, cell->transform().position().y);
        highest = std::max(highest, cell->transform().position().y);
    }
    EXPECT_LT(highest, 6.4f - 2.0f);
    for (const engine::Transform* slot : field->groupPivots) EXPECT_LT(slot->position().y, lowest - 1.2f);
}

TEST_F(BoardLayoutTest, ShapesAgreeWithTheBoardsPositionMapping) {
    auto layout = BoardLayout::Load();
    ASSERT_TRUE(layout);
    ASSERT_GE(field->groupConfigs.size(), 20u);
    ASSERT_LE(field->groupConfigs.size(), 30u);
    for (size_t i = 0; i < field->groupConfigs.size(); ++i) {
        const HexGroupConfig& shape = *field->groupConfigs[i];
        SCOPED_TRACE(shape.id);
        // Shape numbers start at 1 and follow the list order, so the shape at index 0 is number 1.
        EXPECT_EQ(shape.id, int(i) + 1);
        ASSERT_EQ(shape.endPoints.size(), shape.deltaPos.size());
        ASSERT_GE(shape.deltaPos.size(), 1u);
        ASSERT_LE(shape.deltaPos.size(), 5u);
        int pivots = 0;
        size_t pivot = 0;
        for (size_t k = 0; k < shape.deltaPos.size(); ++k)
            if (shape.deltaPos[k].IsZero()) ++pivots, pivot = k;
        // The pivot is the block with a zero offset. With none or two, the positions computed
        // below would have no single origin.
        EXPECT_EQ(pivots, 1);
        float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
        for (size_t k = 0; k < shape.deltaPos.size(); ++k) {
            const HexCoord d = shape.deltaPos[k];
            EXPECT_EQ(d.x + d.y + d.z, 0);
            // The offset is mapped as the board maps cells and then moved by the pivot's own end
            // point, since end points are measured from the piece's centre and not from its pivot.
            engine::Vec3 expected = layout->CubeToLocal(d) + shape.EndPoint(pivot);
            EXPECT_NEAR(shape.EndPoint(k).x, expected.x, 1e-3f);
            EXPECT_NEAR(shape.EndPoint(k).y, expected.y, 1e-3f);
            minX = std::min(minX, expected.x), maxX = std::max(maxX, expected.x);
            minY = std::min(minY, expected.y), maxY = std::max(maxY, expected.y);
        }
        EXPECT_NEAR(minX + maxX, 0, 1e-3f);  // centred on the piece
        EXPECT_NEAR(minY + maxY, 0, 1e-3f);
    }
}

TEST_F(BoardLayoutTest, DefaultDifficultyWeighsOnlyShapesThatExist) {
    const GameConfig& d = GameConfigDefault::Instance().data;
    ASSERT_GE(d.diffCtrl.size(), 4u);
    for (const BlockTypeData& row : d.diffCtrl) {
        auto weights = BlockTypeData::ParseRatio(row.ratio);
        ASSERT_TRUE(weights) << row.ratio;
        // The position in the weight list picks the shape: index 0 weighs shape 1. A zero weight
        // may stand for a missing shape, a positive one may not.
        for (size_t k = 0; k < weights->size(); ++k)
            if ((*weights)[k] > 0) {
                EXPECT_NE(field->FindConfig(int(k) + 1), nullptr) << "shape " << k + 1;
            }
    }
}

TEST_F(BoardLayoutTest, RefusesALayoutThatDoesNotHoldTogether) {
    BoardLayout layout = *BoardLayout::Load();
    EXPECT_EQ(layout.Check(), "");
    // Each fault goes into its own copy of the good layout, so a complaint from Check can come
    // from that one change alone.
    BoardLayout repeated = layout;
    repeated.cells[3].pos = repeated.cells[2].pos;
    EXPECT_NE(repeated.Check(), "");
    BoardLayout renumbered = layout;
    renumbered.cells[5].id = 9;
    EXPECT_NE(renumbered.Check(), "");
    BoardLayout badLine = layout;
    // Ids run from 0 to 60, so 61 is the first one that names no cell.
    badLine.lines[0].push_back(61);
    EXPECT_NE(badLine.Check(), "");
    // A board that already has cells is not built twice.
    EXPECT_FALSE(layout.Apply(*field));
    EXPECT_EQ(field->grids.size(), 61u);
}

}  // namespace
