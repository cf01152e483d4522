#pragma once
// The board: its cells, lines, slots and offered pieces, and the rules played on them — drag preview,
// drop, line clearing and scoring, piece supply, piece statuses, unfinished-game restore.
//
// The scene fills `grids`, `crushGroups`, `boardField` and `groupPivots` (BoardLayout::Apply does it from
// the layout asset) before the first game starts; `hexGroups` is sized to the slots on first use.
// "First cell" in every rule means the first in `grids` order. The rules themselves are the rule core's
// (rules::Board, rules::Land, rules::Supply, rules::Streak): this component is their view and controller.
// It keeps the board's occupancy and validity as 64-bit masks, updated as blocks land and leave cells
// (HexGrid::NoteChange), and draws every piece from the game's own random stream, which the
// unfinished-game record carries. A game started here is recorded as a move log (rules::MoveLog) in the
// same record. Boards of more than 64 cells are refused by the layout. Main thread only.

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Tween.h"
#include "puzzle/board/BlockColorType.h"
#include "puzzle/board/CrushGroup.h"
#include "puzzle/board/HexCoord.h"
#include "rules/Board.h"
#include "rules/MoveLog.h"
#include "rules/Stream.h"
#include "rules/Supply.h"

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

    /// Rebuilds the rule board from grids, crushGroups and groupConfigs, and the masks from the cells
    /// (also done by itself when grids or groupConfigs change size).
    void RebuildFitTable();

    // Rule core -------------------------------------------------------------------------------------
    /// The rule board of this scene, or null when the cells cannot make one (none, or more than 64).
    const rules::Board* rulesBoard() const;
    /// Cells holding a block.
    rules::Mask occupiedMask() const;
    /// Cells that are valid and hold no block.
    rules::Mask FreeMask() const;
    /// The supply's configuration now (the difficulty table, its version, the refresh limit).
    static rules::SupplyConfig CurrentSupplyConfig();
    /// Called by a cell whose block or validity changed.
    void OnCellChanged(const HexGrid& cell);
    /// The next new game of this run draws its pieces from `seed` instead of a seed of its own (a
    /// replay of a recorded game); used once.
    static void SetNextGameSeed(std::uint64_t seed);
    /// The game's supply stream (tests and the recorder read it).
    const rules::Stream& supplyStream() const { return _stream; }

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    int GroupIndexOf(const HexGroup* group) const;
    int CurrentScore() const;
    /// Index in groupConfigs (and in the rule board's shapes) of `config`, or -1.
    int ShapeIndexOf(const HexGroupConfig* config) const;
    void EnsureFitTable() const;
    void Crush(HexGroup& group, const std::vector<int>& lines);
    void ShowCrushEffect(BlockColorType color, const std::vector<std::vector<HexGrid*>>& crushGrids);
    void CalculateCrushScore(HexGroup& group, const std::vector<std::vector<HexGrid*>>& crushGrids);
    /// Starts the supply of a new game or picks up the saved one's; `fresh`: the record holds no game.
    void StartSupply(bool fresh);
    /// Saves the stream's state into the unfinished-game record.
    void SaveStream();
    /// Appends `event` to the game's move log while the game is recorded (never during the tutorial).
    void Record(const rules::MoveEvent& event);
    /// After a restore: the recorded game must replay to the restored cells, pieces, score and stream;
    /// a record changed outside the game is no longer recorded (it could never be verified).
    void CheckRecordedGame();

    mutable std::optional<rules::Board> _board;
    mutable size_t _fitGridCount = SIZE_MAX;
    mutable size_t _fitConfigCount = SIZE_MAX;
    mutable const void* _fitGridData = nullptr;
    rules::Mask _occupied = 0;
    rules::Mask _invalid = 0;
    rules::Stream _stream = rules::Stream::FromSeed(0);
    int _dragId = 0, _putId = 0;
    bool _subscribed = false;
    engine::Tween _shake;
};

}  // namespace Puzzle
