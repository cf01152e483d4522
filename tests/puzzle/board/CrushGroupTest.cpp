/*
 * Checks how a line of cells is assigned to an axis and which angle its effect is turned by. Cells
 * are made directly in a bare world with just a position, as no other part of the board is needed.
 */
#include "puzzle/board/CrushGroup.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/GameObject.h"
#include "engine/World.h"
#include "puzzle/board/HexGrid.h"

namespace {

using namespace Puzzle;

TEST(CrushGroupTest, AxisOfALineFollowsTheSharedCoordinate) {
    engine::World world;
    auto cell = [](HexCoord pos) {
        auto* grid = engine::GameObject::Create("cell")->AddComponent<HexGrid>();
        grid->pos = pos;
        return grid;
    };
    struct Case {
        std::vector<HexCoord> cells;
        HexAxis axis;
    };
    // The axis is named after the coordinate that stays equal along the line: (0, 1, -1) and (0,
    // 2, -2) share x = 0, which makes an X line.
    const Case cases[] = {
        {{{0, 1, -1}, {0, 2, -2}}, HexAxis::X},
        {{{1, 0, -1}, {2, 0, -2}}, HexAxis::Y},
        {{{1, -1, 0}, {2, -2, 0}}, HexAxis::Z},
        {{{3, -1, -2}}, HexAxis::Y},  // one cell shares both y and z
    };
    for (const Case& c : cases) {
        std::vector<HexGrid*> cells;
        for (HexCoord p : c.cells) cells.push_back(cell(p));
        EXPECT_EQ(CrushGroup::AxisOf(cells), c.axis);
    }
    EXPECT_EQ(CrushGroup::AxisAngle(HexAxis::X), 0);
    EXPECT_EQ(CrushGroup::AxisAngle(HexAxis::Y), -120);
    EXPECT_EQ(CrushGroup::AxisAngle(HexAxis::Z), 120);
}

}  // namespace
