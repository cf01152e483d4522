#pragma once
// The board: its cells, lines, slots and offered pieces, and the rules played on them — drag preview,
// drop, line clearing and scoring, piece supply, piece statuses, unfinished-game restore.
//
// The scene fills `grids`, `crushGroups`, `boardField` and `groupPivots` (BoardLayout::Apply does it from
// the layout asset) before the first game starts; `hexGroups` is sized to the slots on first use.
// "First cell" in every rule means the first in `grids` order. Fit questions are answered from a table
// built once per board and shape set (target cells per shape and anchor, as 64-bit masks), which gives
// exactly the answers of the plain board-order scans; boards of more than 64 cells use the scans.
// Main thread only.

#include <cstdint>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Tween.h"
#include "puzzle/board/BlockColorType.h"
#include "puzzle/board/CrushGroup.h"
#include "puzzle/board/HexCoord.h"

namespace engine {
class Transform;
}

namespace Puzzle {

class HexGrid;
class HexGroup;
struct HexGroupConfig;

class HexField : public engine::Component {
public:
    /// Local position at which `boardField` rests.
    static constexpr engine::Vec3 kBoardRest{0, -0.5f, 0};

    /// The board of the current run, or null.
    static HexField* inst();

    /// Every cell in board order; the cell at position i has id i.
    std::vector<HexGrid*> grids;
    /// Every clearable line, in the order full lines are cleared and reported.
    std::vector<CrushGroup> crushGroups;
    /// Visual root of the board, shaken on combos; may be null.
    engine::Transform* boardField = nullptr;
    /// The slots in which offered pieces rest.
    std::vector<engine::Transform*> groupPivots;
    /// The piece in each slot, index for index with groupPivots; empty entries for empty slots.
    std::vector<engine::Ref<HexGroup>> hexGroups;
    /// Every piece shape of the resource table, loaded when the board is created.
    std::vector<const HexGroupConfig*> groupConfigs;

    // Game start and cells ------------------------------------------------------------------------
    /// Starts a game on this board: GameDataManager::Inits, ClearGroups, ResetField, then the restore of
    /// the unfinished game once the tutorial is done, else the tutorial's step.
    void Init();
    /// Every cell valid, unmarked, no preview, no block (blocks back to the pool).
    void ResetField();
    /// The first cell whose pos is `pos`, or null.
    HexGrid* FindGrid(HexCoord pos) const;
    /// The shape numbered `id` (first in groupConfigs), or null.
    const HexGroupConfig* FindConfig(int id) const;

    // Piece events ----------------------------------------------------------------------------------
    void OnGroupTouched(HexGroup* group);
    /// Drag preview: landing cells linked, shadows shown, lines the drop would complete lit.
    void OnGroupDrag(HexGroup* group);
    /// Drop: land, clear full lines, score, empty the slot, refill when all are empty, statuses.
    void OnGroupPut(HexGroup* group);

    // Fitting ---------------------------------------------------------------------------------------
    /// Number of anchor cells at which `data` fits (every offset lands on a valid empty cell).
    int CalculateEnablePutCount(const HexGroupConfig& data) const;
    /// False for an unknown shape number; else whether the shape fits somewhere.
    bool IsEnablePut(int groupId) const;
    /// The cells `group` would occupy at the first anchor where it fits, one per block in piece order;
    /// empty when it fits nowhere.
    std::vector<HexGrid*> GetGroupEnablePutGrids(const HexGroup& group) const;
    /// Statuses of the offered pieces, only-place marks, then (outside the tutorial) the refresh hint and
    /// the end-of-moves report.
    void UpdateGroupStatus();
    /// Shakes `boardField` for 0.4 s and brings it back to kBoardRest.
    void Shake();

    // Supply ----------------------------------------------------------------------------------------
    /// Sizes hexGroups to the slots, recycles every offered piece and empties the slots.
    void ClearGroups();
    /// Refills every slot by the weighted draw so that at least one new piece fits (when any shape can),
    /// in distinct colours, then UpdateGroupStatus.
    void SpawnGroups();
    /// Puts a new piece of shape `id` and `color` into slot `index`; an index outside the slots is ignored.
    void SpawnGroup(int index, int id, BlockColorType color);
    /// A colour no offered piece has, uniformly; blue when all are taken.
    BlockColorType GetRandomColor() const;
    /// Replaces the offered pieces by pieces that each fit, drawn from the shapes weighted at the
    /// current score, then UpdateGroupStatus. A slot for which no candidate fits gets a fitting shape of
    /// any weight, or stays empty when no shape fits at all.
    void RefreshBlock();

    // Unfinished game -------------------------------------------------------------------------------
    /// Rebuilds cells and pieces from the unfinished-game record. A record that does not fit this board
    /// (cell number, slot index, shape number or colour out of range) is discarded whole (logged), and a
    /// fresh game starts.
    void LoadGameData();

    /// Rebuilds the fit table now (it is also rebuilt by itself when grids or groupConfigs change size).
    void RebuildFitTable();

    /// Upper bound on draws per slot before a refill falls back to the uniform pick of a fitting shape.
    static constexpr int kMaxWeightedDraws = 64;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    struct ShapeFit {
        const HexGroupConfig* config = nullptr;
        /// Per anchor cell: the target cell of every offset (first in board order), or -1 when one is
        /// missing; flattened [anchor * offsets + k].
        std::vector<int16_t> targets;
        /// Per anchor: bits of the target cells; 0 when an offset has no cell.
        std::vector<uint64_t> masks;
        int offsets = 0;
    };

    /// Bits of the cells that are valid and hold no block.
    uint64_t FreeMask() const;
    /// The fit entry of `config`, or null when the table cannot serve it.
    const ShapeFit* FitOf(const HexGroupConfig* config) const;
    void EnsureFitTable() const;
    int CountFitsLinear(const HexGroupConfig& data) const;
    /// Target cells of `group` at the first fitting anchor, by linear scans.
    std::vector<HexGrid*> FitGridsLinear(const HexGroup& group) const;
    int GroupIndexOf(const HexGroup* group) const;
    int CurrentScore() const;
    void Crush(HexGroup& group);
    void ShowCrushEffect(BlockColorType color, const std::vector<std::vector<HexGrid*>>& crushGrids);
    void CalculateCrushScore(HexGroup& group, const std::vector<std::vector<HexGrid*>>& crushGrids);
    /// Shape numbers of every shape that fits now, in groupConfigs order.
    std::vector<int> FittingShapeIds() const;

    mutable std::vector<ShapeFit> _fits;
    mutable size_t _fitGridCount = SIZE_MAX;
    mutable size_t _fitConfigCount = SIZE_MAX;
    mutable const void* _fitGridData = nullptr;
    mutable bool _fitUsable = false;
    int _touchedId = 0, _dragId = 0, _putId = 0;
    bool _subscribed = false;
    engine::Tween _shake;
};

}  // namespace Puzzle
