#pragma once
// The board's layout asset, config/BoardLayout.json (written by tools/make_board_layout.py): the cells
// (number, cube coordinates, position under the board root), the outline shared by every cell, the lines
// as lists of cell numbers, and the slots. Apply builds a HexField's cells, lines and slots from it.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/store/Record.h"
#include "puzzle/board/HexCoord.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

namespace Puzzle {

class HexField;

/// One cell of the layout.
struct BoardCellData {
    int id = 0;
    HexCoord pos;
    /// Local position under the board root (boardField), world units.
    std::array<float, 3> position{};

    HONEYCOMB_RECORD(BoardCellData, id, pos, position)
};

struct BoardLayout {
    /// Local position of the HexField object (world units, the 720 x 1280 design).
    std::array<float, 3> fieldPosition{};
    /// Distance between neighbouring cell centres.
    float cellPitch = 0.72f;
    /// Outline of a cell around its centre (the hit area is its bounding rectangle).
    std::vector<std::array<float, 2>> cellOutline;
    std::vector<BoardCellData> cells;
    /// Each line as its cell numbers.
    std::vector<std::vector<int>> lines;
    /// Local positions of the slots under the HexField object.
    std::vector<std::array<float, 3>> slots;

    HONEYCOMB_RECORD(BoardLayout, fieldPosition, cellPitch, cellOutline, cells, lines, slots)

    /// Builds a cell object under `parent`; it may carry a HexGrid already (with shadow and selected).
    using CellFactory = std::function<engine::GameObject*(engine::Transform* parent)>;

    /// The asset from the resource table (ResManager's); nullopt (logged) when it is missing.
    static std::optional<BoardLayout> Load();
    /// Empty when the layout is sound; else what is wrong: a cell number that is not its list position,
    /// a repeated coordinate, a line naming a missing cell, no cells or no slots.
    std::string Check() const;

    /// Fills `field`: places its object at fieldPosition, makes the child "boardField" at
    /// HexField::kBoardRest (unless field.boardField is set), builds one cell per entry under it (by
    /// `makeCell`, or a bare object "HexGrid_<id>"; a HexGrid and a PolygonCollider2D with the outline
    /// are added when missing), the lines and the slots "GroupPivot_<i>". Refused (false, logged) for a
    /// layout that fails Check or a field that already has cells.
    bool Apply(HexField& field, const CellFactory& makeCell = {}) const;

    /// Local position of the cube coordinates `pos` under this layout's pitch: rows of one x are
    /// horizontal, x grows upwards, y to the right.
    engine::Vec3 CubeToLocal(HexCoord pos) const;
};

}  // namespace Puzzle
