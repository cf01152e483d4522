#pragma once
// One coloured hexagon, part of a piece or placed on a cell. Blocks come from the object pool under the
// template "HexBlock" and go back to it through ReturnToPool.

#include <array>

#include "engine/Component.h"
#include "engine/Material.h"
#include "engine/Object.h"
#include "engine/Texture.h"
#include "puzzle/board/BlockColorType.h"
#include "puzzle/board/GroupStatus.h"
#include "puzzle/board/HexCoord.h"

namespace engine {
class ParticleSystem;
class SpriteRenderer;
}  // namespace engine

namespace Puzzle {

class HexGrid;

/// The template fills `spRenderer`, `colors`, `materials` and `putDownEffect`; a block without them
/// (tests) still keeps its colour, status and links. Materials are owned by whoever made them (the
/// template's shared set) and must outlive the block.
class HexBlock : public engine::Component {
public:
    /// The block's sprite display; may be null.
    engine::SpriteRenderer* spRenderer = nullptr;
    /// Sprite per BlockColorType.
    std::array<engine::Sprite, kBlockColorCount> colors{};
    /// Material per GroupStatus; null entries draw with no material.
    std::array<const engine::Material*, kGroupStatusCount> materials{};
    /// Played when the block lands on a cell; may be null.
    engine::ParticleSystem* putDownEffect = nullptr;
    /// Cube offset from the pivot block of its piece.
    HexCoord deltaPos;
    /// The stored colour.
    BlockColorType color = BlockColorType::blue;
    /// The cell the block sits on; while its piece is dragged, the cell it would land on, or none.
    /// Checked, so a block never reaches a cell that is gone.
    engine::Ref<HexGrid> grid;

    /// Stores `type` and shows its sprite.
    void SetColor(BlockColorType type);
    /// Shows the sprite of `type` without changing `color`.
    void SetTempColor(BlockColorType type);
    /// Shows the sprite of `color` again.
    void ResetColor();
    /// Applies the material of `status`.
    void SetStatus(GroupStatus status);
    /// The status last applied (Enable for a new block).
    GroupStatus status() const { return _status; }
    /// The colour shown now (differs from `color` while lit by SetTempColor).
    BlockColorType shownColor() const { return _shownColor; }
    /// Lands the block on `grid`: child of the cell at local zero, scale 1, draw order 0, links the cell
    /// to it, hides the cell's shadow and plays the put-down effect. Nothing without a `grid`.
    void PutDown();
    /// Sets the draw order of the sprite (10 while dragged above the board, 0 at rest).
    void SetSortingOrder(int order);
    /// Clears the links with its cell (both sides) and parks the block in the pool.
    void ReturnToPool();

protected:
    void OnDestroy() override;

private:
    void ShowSprite(BlockColorType type);

    GroupStatus _status = GroupStatus::Enable;
    BlockColorType _shownColor = BlockColorType::blue;
};

}  // namespace Puzzle
