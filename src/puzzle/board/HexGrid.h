#pragma once
// One cell of the board: its number, cube coordinates, preview and mark elements, hit area, and the
// block resting on it (or the dragged block that would land on it).

#include "engine/Component.h"
#include "engine/Math.h"
#include "puzzle/board/BlockColorType.h"
#include "puzzle/board/HexCoord.h"

namespace engine {
class GameObject;
class PolygonCollider2D;
}  // namespace engine

namespace Puzzle {

class HexBlock;

/// The scene (BoardLayout) builds cells; HexField::grids lists them. `shadow`, `selected` and
/// `collider` belong to the cell's own object tree. A placed block and its cell point at each other;
/// both links are cleared together (HexBlock::ReturnToPool, or the block's destruction; the block's
/// link is checked, so the cell's destruction needs no clean-up).
class HexGrid : public engine::Component {
public:
    /// Position of the cell in HexField::grids; saved records and tutorial data name cells by it.
    int id = 0;
    /// Cube coordinates, unique per cell.
    HexCoord pos;
    /// Landing preview, shown while a dragged piece would cover this cell. May be null (no art).
    engine::GameObject* shadow = nullptr;
    /// Only-place mark, shown on the cells of a piece that fits in exactly one place. May be null.
    engine::GameObject* selected = nullptr;
    /// Outline of the cell; its world bounding rectangle is the cell's hit area.
    engine::PolygonCollider2D* collider = nullptr;
    /// The block placed on this cell, or null.
    HexBlock* block = nullptr;
    /// The dragged piece's block that would land here, or null.
    HexBlock* tempBlock = nullptr;
    /// Whether blocks may land here; only the tutorial clears it, HexField::ResetField sets it again.
    bool isValid() const { return _valid; }
    void SetValid(bool valid);

    /// Puts a new pooled block of `color` on this cell (returning a block already here to the pool
    /// first), as a child at local zero, scale 1, status Enable. Refused (logged) when the pool gives
    /// no block.
    void SpawnBlock(BlockColorType color);
    void SetShadow(bool isShow);
    void SetHighlight(bool isHighlight);
    /// True when `pos`, taken at depth 0, lies in the world bounding rectangle of the outline.
    bool ContainPos(engine::Vec2 pos) const;

    /// Tells the board that this cell's block or validity changed (its occupancy masks follow).
    void NoteChange();

private:
    bool _valid = true;
};

}  // namespace Puzzle
