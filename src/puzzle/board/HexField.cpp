/*
 * Runs the board during play: it previews a dragged piece, lands a dropped one, clears completed
 * lines, scores them, deals new pieces and restores an unfinished game. The cells and blocks are
 * what the player sees, while the rules work on bit masks with one bit per index in grids;
 * OnCellChanged keeps the two in step. A drop goes from OnGroupPut through Crush to the score,
 * then to SpawnGroups once all slots are empty, and to UpdateGroupStatus, which may end the game.
 * The random stream and the move log are kept in the save record, so events must be recorded and
 * pieces drawn in the order a replay would repeat.
 */
#include "puzzle/board/HexField.h"

#include <algorithm>
#include <cassert>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "engine/device/Random.h"
#include "framework/PoolManager.h"
#include "framework/ResManager.h"
#include "framework/RunLocal.h"
#include "framework/Utils.h"
#include "puzzle/board/GameConfigManager.h"
#include "puzzle/board/GameSaveDataManager.h"
#include "puzzle/board/HexBlock.h"
#include "puzzle/board/HexGrid.h"
#include "puzzle/board/HexGroup.h"
#include "puzzle/board/HexGroupConfig.h"
#include "puzzle/screens/CrushEffect.h"
#include "puzzle/screens/GameUIManager.h"
#include "puzzle/screens/SoundManager.h"
#include "puzzle/server/RqServerHelper.h"
#include "puzzle/server/UserGameDataManager.h"
#include "puzzle/session/GameDataManager.h"
#include "puzzle/session/TutorialManager.h"
#include "rules/Game.h"
#include "rules/Scoring.h"

namespace Puzzle {

namespace {
// Held as a checked reference because OnDestroy does not clear it.
OrvoFramework::RunLocal<engine::Ref<HexField>> g_inst;
// Used up by the next fresh StartSupply, where it goes before a seed issued by the server.
OrvoFramework::RunLocal<std::optional<std::uint64_t>> g_nextGameSeed;

using Lines = std::vector<std::vector<HexGrid*>>;

// Needs the combo sounds to be ten consecutive enum values: streak 0 plays combo0, and streak 9 or
// 12 both play the value nine above it.
SoundType StreakSound(int streak) {
    return SoundType(int(SoundType::combo0) + std::clamp(streak, 0, 9));
}
}  // namespace

HexField* HexField::inst() {
    return g_inst->Get();
}

// The field that woke last is the one inst() returns. The load order of the shapes becomes their
// index on the rule board, which is what ShapeIndexOf returns.
void HexField::Awake() {
    g_inst.Get() = this;
    groupConfigs.clear();
    for (HexGroupConfig* config : OrvoFramework::ResManager::Instance().LoadAll<HexGroupConfig>())
        groupConfigs.push_back(config);
}

// The flag keeps a second enable from adding the listeners again, which would handle one drop
// twice.
void HexField::OnEnable() {
    if (_subscribed) return;
    _dragId = HexGroup::GroupDragEvent().AddListener([this](HexGroup* g) { OnGroupDrag(g); });
    _putId = HexGroup::GroupPutEvent().AddListener([this](HexGroup* g) { OnGroupPut(g); });
    _subscribed = true;
}

void HexField::OnDisable() {
    if (!_subscribed) return;
    HexGroup::GroupDragEvent().RemoveListener(_dragId);
    HexGroup::GroupPutEvent().RemoveListener(_putId);
    _subscribed = false;
}

// The listeners capture this, so they must not outlive the field; after an earlier OnDisable the
// call does nothing.
void HexField::OnDestroy() {
    OnDisable();
}

// Game start and cells ------------------------------------------------------------------------------

void HexField::Init() {
    if (GameDataManager* game = GameDataManager::inst()) game->Inits();
    // Also sizes hexGroups to the number of slots, before any piece is loaded or dealt.
    ClearGroups();
    ResetField();
    // Only a player past step 3 goes straight to the saved or new game; the others get the
    // tutorial when the scene has one.
    if (UserGameDataManager::Instance().data.tutorialStep > 3) {
        LoadGameData();
    } else if (TutorialManager* tutorial = TutorialManager::TryInstance()) {
        tutorial->Init();
    } else {
        engine::log::Warn("HexField: the scene has no tutorial; the game starts without it");
        LoadGameData();
    }
}

void HexField::ResetField() {
    for (HexGrid* cell : grids) {
        cell->SetValid(true);
        cell->SetHighlight(false);
        cell->SetShadow(false);
        cell->tempBlock = nullptr;
        // ReturnToPool unlinks through the block's own grid; the assignment after it also covers a
        // block that had no link back to this cell.
        if (cell->block) cell->block->ReturnToPool();
        cell->block = nullptr;
    }
    // Matches what the loop leaves behind: no blocks and only valid cells.
    _occupied = 0;
    _invalid = 0;
}

// Linear search by cube position; null when no cell lies there.
HexGrid* HexField::FindGrid(HexCoord pos) const {
    for (HexGrid* cell : grids)
        if (cell->pos == pos) return cell;
    return nullptr;
}

// Null for an unknown shape number; LoadGameData uses that to reject saved pieces.
const HexGroupConfig* HexField::FindConfig(int id) const {
    for (const HexGroupConfig* config : groupConfigs)
        if (config->id == id) return config;
    return nullptr;
}

// Piece events --------------------------------------------------------------------------------------

void HexField::OnGroupDrag(HexGroup* group) {
    if (!group) return;
    // Each drag event starts from a clean board: the landing links, lit colours and shadows of the
    // previous one are undone before new ones are set.
    for (HexGrid* cell : grids) {
        cell->tempBlock = nullptr;
        if (cell->block) {
            cell->block->ResetColor();
            cell->block->SetStatus(GroupStatus::Enable);
        }
        cell->SetShadow(false);
    }
    // A piece without a pivot block is located by its own position.
    engine::Vec3 pivot = group->pivotBlock ? group->pivotBlock->position() : group->transform().position();
    HexGrid* anchor = nullptr;
    // Only a valid, empty cell can be the anchor. With the pivot over an occupied cell or off the
    // board, anchor stays null and the piece gets no landing.
    for (HexGrid* cell : grids)
        if (cell->isValid() && !cell->block && cell->ContainPos(pivot.xy())) {
            anchor = cell;
            break;
        }
    // Must run before _board is read below, since the board is built on first use.
    EnsureFitTable();
    // Goes through the blocks even without an anchor, so that links from the previous drag event
    // are dropped.
    for (HexBlock* block : group->blocks) {
        block->grid.Reset();
        block->SetSortingOrder(10);
        if (!anchor || !_board) continue;
        // With the anchor at (1,-1,0), a block at offset (0,1,-1) aims for (1,0,-1).
        const HexCoord target = anchor->pos + block->deltaPos;
        // The board numbers its cells in the order of grids, so the result indexes grids directly;
        // a negative one means the target is off the board.
        const int id = _board->FindCell({target.x, target.y, target.z});
        if (id < 0) continue;
        HexGrid* cell = grids[size_t(id)];
        if (cell->isValid() && !cell->block) {
            block->grid = cell;
            cell->tempBlock = block;
        }
    }
    // The loop below uses each block's cell without a null check, so it relies on this test
    // letting through only pieces whose blocks all have a landing.
    if (!group->IsEnablePut()) return;
    for (HexBlock* block : group->blocks) {
        HexGrid* landing = block->grid.Get();
        landing->SetShadow(true);
        for (const CrushGroup& line : crushGroups) {
            if (std::find(line.grids.begin(), line.grids.end(), landing) == line.grids.end()) continue;
            // A cell counts as filled by a placed block or by one of the dragged piece. A line of
            // five with three placed blocks and two cells under the piece is therefore full.
            bool full = std::all_of(line.grids.begin(), line.grids.end(),
                                    [](const HexGrid* c) { return c->block || c->tempBlock; });
            if (!full) continue;
            // Only placed blocks are lit. A line met through several blocks of the piece is lit
            // again with the same result.
            for (HexGrid* cell : line.grids)
                if (cell->block) {
                    // Changes only the shown sprite; ResetColor brings the stored colour back at
                    // the next drag event or after the drop.
                    cell->block->SetTempColor(group->color);
                    cell->block->SetStatus(GroupStatus::Bright);
                }
        }
    }
}

// Works out the drop twice: the rules compute the resulting mask and the full lines, then the real
// blocks land and are cleared, and the assert compares both. The rule side must be computed first,
// because it needs the board as it was before the landing.
void HexField::OnGroupPut(HexGroup* group) {
    if (!group) return;
    EnsureFitTable();
    // The landing as the rules see it: the piece's shape with its pivot on the pivot block's cell.
    const int shape = ShapeIndexOf(group->Data());
    // The pivot block is the one at offset zero; its cell is the anchor under which the rules know
    // the drop.
    const HexGrid* pivotCell = nullptr;
    for (const HexBlock* block : group->blocks)
        if (block->deltaPos.IsZero()) pivotCell = block->grid.Get();
    const int anchor = pivotCell ? pivotCell->id : -1;
    // Looked up before the slot is emptied; -1 for a piece that is in no slot, which is then
    // neither recorded nor removed from one.
    const int slot = GroupIndexOf(group);
    // Starts as a copy of the mask before the landing, so the prediction leaves the live mask
    // alone.
    rules::Mask predicted = _occupied;
    std::vector<int> lines;
    bool modelled = false;
    if (_board && shape >= 0 && anchor >= 0 && anchor < _board->cellCount() &&
        int(group->blocks.size()) == int(_board->shape(shape).offsets.size())) {
        const rules::Mask footprint = _board->Footprint(shape, anchor);
        // The footprint must be non-empty and lie wholly on free cells. Footprint 0110 with free
        // cells 0111 passes; with free cells 0101 one bit is left over and the drop is not
        // modelled.
        modelled = footprint != 0 && (footprint & ~FreeMask()) == 0;
        if (modelled) lines = rules::Land(*_board, predicted, shape, anchor).lines;
    }
    // Landing the blocks changes the cells and so _occupied; the masks used for the prediction had
    // to be read before this.
    for (HexBlock* block : group->blocks) block->PutDown();
    if (!modelled) {
        // A piece the rules do not know (no shape, a block missing): the lines its blocks completed.
        engine::log::Warn("HexField: a drop the rules cannot follow (shape {0}, anchor {1})", group->id,
                          anchor);
        if (_board) lines = _board->FullLines(_occupied);
    }
    // Read once, before NextStep can move the tutorial on, so the whole drop is treated the same
    // way.
    const bool guiding = TutorialManager::IsGuiding();
    // Written before SpawnGroups draws the next pieces, so the log names the placement under the
    // table its refill comes from.
    if (modelled && !guiding && slot >= 0) Record({rules::MoveEvent::Kind::Place, slot, anchor});
    Crush(*group, lines);
    assert((!modelled || _occupied == predicted) && "the cells and the rules disagree after a drop");
    // During the tutorial the next pieces are its own affair: the slot is not emptied, nothing is
    // dealt and nothing is saved here.
    if (guiding) {
        TutorialManager::Instance().NextStep();
        return;
    }
    // Removes the drag preview from the blocks that stay, along with the old landing marks.
    for (HexGrid* cell : grids) {
        cell->SetHighlight(false);
        cell->tempBlock = nullptr;
        if (cell->block) {
            cell->block->ResetColor();
            cell->block->SetStatus(GroupStatus::Enable);
        }
    }
    // The slot must be emptied before the check below, or the last piece of a set would still
    // count as offered and no refill would come.
    if (slot >= 0) hexGroups[size_t(slot)].Reset();
    bool allEmpty = std::none_of(hexGroups.begin(), hexGroups.end(), [](const auto& g) { return bool(g); });
    if (allEmpty) SpawnGroups();
    // The drop changed the free cells, so the remaining pieces must be counted again. This can end
    // the game, which is why the game state is read only afterwards.
    UpdateGroupStatus();
    // A phone may kill the app at any moment: the unfinished game is written after every placement
    // (deferred: it survives a crash of the app at once, and costs well under a millisecond). A placement
    // that ended the game leaves the record to the game-over flow, which still reads it.
    if (GameDataManager::gameProcess() != GameProcess::Over)
        if (GameSaveDataManager* holder = GameSaveDataManager::TryInstance())
            holder->Save(engine::Durability::Deferred);
}

// Turns line numbers into cells, empties them, then shows the effects and scores. With no lines
// the first steps do nothing, but the placement is still scored.
void HexField::Crush(HexGroup& group, const std::vector<int>& lines) {
    Lines full;
    if (_board)
        for (int line : lines) {
            std::vector<HexGrid*> cells;
            for (int id : _board->lineCells(line)) cells.push_back(grids[size_t(id)]);
            full.push_back(std::move(cells));
        }
    // A cell shared by two crossing lines is visited twice; the second visit finds no block, since
    // ReturnToPool has already cleared the link.
    for (const auto& line : full)
        for (HexGrid* cell : line)
            if (cell->block) cell->block->ReturnToPool();
    ShowCrushEffect(group.color, full);
    CalculateCrushScore(group, full);
}

// Places one pooled effect per line, using the cells' positions, so it works although the blocks
// are already gone. Without a pool the lines are cleared with no effect.
void HexField::ShowCrushEffect(BlockColorType color, const Lines& crushGrids) {
    auto* pool = OrvoFramework::PoolManager::TryInstance();
    if (!pool) return;
    for (const auto& line : crushGrids) {
        engine::Vec3 first = line.front()->transform().position();
        // The effect goes to the centre of the line's bounding box: cells from x = -2 to x = 1
        // give x = -0.5.
        float minX = first.x, maxX = first.x, minY = first.y, maxY = first.y;
        for (const HexGrid* cell : line) {
            engine::Vec3 p = cell->transform().position();
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
        const HexAxis axis = CrushGroup::AxisOf(line);
        // The pool name holds the colour number and the line length, so colour 2 and five cells
        // ask for "CrushEffect_2_5". A name the pool cannot serve only skips that line's effect.
        std::string name = engine::Format("CrushEffect_{0}_{1}", int(color), line.size());
        engine::GameObject* effect = pool->CreateObject(name);
        if (!effect) continue;
        effect->transform().SetPosition({(minX + maxX) * 0.5f, (minY + maxY) * 0.5f, 0});
        effect->transform().SetLocalScale(1);
        // An effect with a CrushEffect component handles the axis itself; any other is simply
        // turned to the line's angle.
        if (auto* crush = effect->GetComponent<CrushEffect>())
            crush->Play(axis);
        else
            effect->transform().SetLocalRotation(CrushGroup::AxisAngle(axis));
    }
}

// Updates the line counters and the streak, works out the points from them, then passes the points
// to the sound, the display and the score. The order matters, as the points depend on the streak.
void HexField::CalculateCrushScore(HexGroup& group, const Lines& crushGrids) {
    GameSaveData& data = GameSaveDataManager::Instance().data;
    GameDataManager* game = GameDataManager::inst();
    GameUIManager* ui = GameUIManager::inst();
    const int lines = int(crushGrids.size());
    // A cell on two cleared lines counts once for each: two crossing lines of five give 10, though
    // only nine cells were emptied.
    int lineCells = 0;
    for (const auto& line : crushGrids) lineCells += int(line.size());
    // The counters are copied into the rules' type, counted there and written back, so the rule
    // for multiple lines stays in one place.
    rules::CrushStats stats{data.totalCrush, data.lots_crush2, data.lots_crush3, data.lots_crush4};
    stats.Count(lines);
    data.totalCrush = stats.totalCrush;
    data.lots_crush2 = stats.lots2;
    data.lots_crush3 = stats.lots3;
    data.lots_crush4 = stats.lots4;
    if (game)
        game->CalcCrushCount(lines);
    else
        engine::log::Warn("HexField: no GameDataManager in the scene; the streak is not updated");
    // Reads continueCrush after CalcCrushCount, so the streak already includes this placement.
    const int points = rules::PlacementPoints(lines, lineCells, int(group.blocks.size()), data.continueCrush);
    if (lines >= 1) {
        const int streak = std::max(0, data.continueCrush);
        if (SoundManager* sound = SoundManager::TryInstance()) sound->PlaySound(StreakSound(streak));
        if (ui) ui->ShowScore(points, lines, group.transform().position(), group.color);
    }
    // In the tutorial the points are shown but not added to the score.
    if (!TutorialManager::IsGuiding() && game) game->AddScore(points);
    if (ui) ui->SetCurScore(data.curScore, points);
    if (game) game->RecordTheTop(false);
}

// Fitting -------------------------------------------------------------------------------------------

void HexField::RebuildFitTable() {
    // Remembers what the table was built from, even if the build fails below; a bad board is thus
    // reported once and not rebuilt on every query.
    _fitGridCount = grids.size();
    _fitConfigCount = groupConfigs.size();
    _fitGridData = grids.data();
    std::vector<rules::Cube> cells;
    // Cells go in by their order in grids, which makes a rule cell number, a bit position and a
    // grids index the same number.
    for (const HexGrid* cell : grids) cells.push_back({cell->pos.x, cell->pos.y, cell->pos.z});
    std::vector<std::vector<int>> lines;
    for (const CrushGroup& line : crushGroups) {
        std::vector<int> ids;
        for (const HexGrid* cell : line.grids) {
            auto it = std::find(grids.begin(), grids.end(), cell);
            // A line cell that is not in grids is passed on as -1 and not dropped, so the line
            // keeps its length.
            ids.push_back(it == grids.end() ? -1 : int(it - grids.begin()));
        }
        lines.push_back(std::move(ids));
    }
    // Shapes go in by their order in groupConfigs, so the result of ShapeIndexOf is valid on the
    // board.
    std::vector<rules::Shape> shapes;
    for (const HexGroupConfig* config : groupConfigs) {
        rules::Shape shape{config->id, {}};
        for (const HexCoord& d : config->deltaPos) shape.offsets.push_back({d.x, d.y, d.z});
        shapes.push_back(std::move(shape));
    }
    std::string error;
    _board = rules::Board::Build(std::move(cells), std::move(lines), std::move(shapes), &error);
    if (!_board && !grids.empty())
        engine::log::Error("HexField: the board breaks the rules ({0}); nothing fits", error);
    // Both masks are read afresh from the cells, so a rebuild in mid-game keeps the placed blocks.
    // Without a board they stay zero.
    _occupied = 0;
    _invalid = 0;
    if (!_board) return;
    for (size_t i = 0; i < grids.size(); ++i) {
        // The cell at index 3 sets bit 3, the value 8.
        if (grids[i]->block) _occupied |= rules::Mask(1) << i;
        if (!grids[i]->isValid()) _invalid |= rules::Mask(1) << i;
    }
}

// Builds the table on first use and again when the number of cells or shapes, or the storage of
// grids, changes. A change to crushGroups alone is not noticed, so the lines must be filled in
// before the first query. The cast lets const queries build this cache.
void HexField::EnsureFitTable() const {
    if (grids.size() != _fitGridCount || groupConfigs.size() != _fitConfigCount ||
        grids.data() != _fitGridData)
        const_cast<HexField*>(this)->RebuildFitTable();
}

// Null when the cells, lines and shapes could not be built into a board; callers that deal pieces
// check this first.
const rules::Board* HexField::rulesBoard() const {
    EnsureFitTable();
    return _board ? &*_board : nullptr;
}

rules::Mask HexField::occupiedMask() const {
    EnsureFitTable();
    return _occupied;
}

// With four cells, occupied 0010 and invalid 1000 leave 0101 free. Without a board nothing is
// free, so nothing fits.
rules::Mask HexField::FreeMask() const {
    EnsureFitTable();
    return _board ? _board->all() & ~_occupied & ~_invalid : 0;
}

// Copies one cell's state into the masks. It sets or clears both bits from the cell as it is now,
// so calling it twice, or just after a rebuild that already read the cell, changes nothing.
void HexField::OnCellChanged(const HexGrid& cell) {
    EnsureFitTable();
    if (!_board) return;
    int index = cell.id;
    // The cell's id is used only if it really is its index in grids; otherwise the index is
    // searched for.
    if (index < 0 || index >= int(grids.size()) || grids[size_t(index)] != &cell) {
        auto it = std::find(grids.begin(), grids.end(), &cell);
        if (it == grids.end()) return;  // a cell of another board
        index = int(it - grids.begin());
    }
    const rules::Mask bit = rules::Mask(1) << index;
    // For index 2 the bit is 0100: a block turns occupied 0001 into 0101, and its removal turns it
    // back.
    _occupied = cell.block ? _occupied | bit : _occupied & ~bit;
    _invalid = cell.isValid() ? _invalid & ~bit : _invalid | bit;
}

// Compares addresses, not shape numbers, so a config built elsewhere gives -1 even if its number
// is known.
int HexField::ShapeIndexOf(const HexGroupConfig* config) const {
    if (!config) return -1;
    for (size_t i = 0; i < groupConfigs.size(); ++i)
        if (groupConfigs[i] == config) return int(i);
    return -1;
}

// Counts the anchor cells at which the whole shape lies on free cells.
int HexField::CalculateEnablePutCount(const HexGroupConfig& data) const {
    EnsureFitTable();
    if (!_board) return 0;
    if (int shape = ShapeIndexOf(&data); shape >= 0) return _board->CountFits(shape, FreeMask());
    // A shape that is not among the board's (built by hand): the same rule over the core's lookup.
    int count = 0;
    // An empty shape ends the loop at once and counts as fitting nowhere, instead of everywhere.
    for (int anchor = 0; anchor < _board->cellCount() && !data.deltaPos.empty(); ++anchor) {
        bool fits = true;
        for (const HexCoord& d : data.deltaPos) {
            const rules::Cube at = _board->cell(anchor) + rules::Cube{d.x, d.y, d.z};
            const int id = _board->FindCell(at);
            // The id is tested before the shift, since shifting by a negative number is undefined.
            fits = fits && id >= 0 && ((FreeMask() >> id) & 1);
        }
        count += fits;
    }
    return count;
}

// An unknown shape number counts as not fitting.
bool HexField::IsEnablePut(int groupId) const {
    const HexGroupConfig* config = FindConfig(groupId);
    return config && CalculateEnablePutCount(*config) > 0;
}

// Gives the cells of the first landing only, in the order of the blocks, or an empty list if there
// is none. UpdateGroupStatus asks for it just for pieces with a single landing, where the first is
// the only one.
std::vector<HexGrid*> HexField::GetGroupEnablePutGrids(const HexGroup& group) const {
    EnsureFitTable();
    const int shape = ShapeIndexOf(group.Data());
    // Blocks follow their shape's order; a piece that lacks some of its shape's blocks has no landing.
    if (!_board || shape < 0 || group.blocks.size() != _board->shape(shape).offsets.size()) return {};
    const int anchor = _board->FirstFit(shape, FreeMask());
    if (anchor < 0) return {};
    std::vector<HexGrid*> cells;
    for (size_t k = 0; k < group.blocks.size(); ++k)
        cells.push_back(grids[size_t(_board->Target(shape, anchor, int(k)))]);
    return cells;
}

// Counts the landings of each offered piece and derives everything else from that: its look, the
// marked cells, the refresh hint and the end of the game. Call it after any change to the cells or
// the slots.
void HexField::UpdateGroupStatus() {
    const rules::Mask free = FreeMask();
    int pieces = 0, disabled = 0;
    bool anyOnlyOne = false;
    for (const auto& ref : hexGroups) {
        HexGroup* group = ref.Get();
        if (!group) continue;
        ++pieces;
        // A piece without shape data keeps 0 and is shown as fitting nowhere.
        int n = 0;
        if (const int shape = ShapeIndexOf(group->Data()); shape >= 0 && _board)
            n = _board->CountFits(shape, free);
        else if (const HexGroupConfig* config = group->Data())
            n = CalculateEnablePutCount(*config);
        GroupStatus status = n == 0   ? GroupStatus::Disable
                             : n == 1 ? GroupStatus::OnlyOne
                                      : GroupStatus::Enable;
        group->SetStatus(status);
        if (status == GroupStatus::Disable) ++disabled;
        if (status == GroupStatus::OnlyOne) anyOnlyOne = true;
    }
    // Old marks go first, then the landings of all single-fit pieces are added. With one piece
    // fitting once and another three times, only the first one's cells are marked.
    for (HexGrid* cell : grids) cell->SetHighlight(false);
    if (anyOnlyOne)
        for (const auto& ref : hexGroups)
            if (HexGroup* group = ref.Get(); group && group->Status == GroupStatus::OnlyOne)
                for (HexGrid* cell : GetGroupEnablePutGrids(*group)) cell->SetHighlight(true);
    // The tutorial gets the looks and marks, but neither the refresh hint nor a game over.
    if (TutorialManager::IsGuiding()) return;

    if (GameUIManager* ui = GameUIManager::inst()) {
        // The hint is for the moment when exactly one piece still fits: three pieces with two
        // disabled trigger it if refreshes are left, while one disabled of three closes it.
        if (disabled == 0) {
            ui->CloseRefreshHint();
        } else if (pieces - disabled == 1) {
            const int used = GameSaveDataManager::Instance().data.refreshItem;
            if (used < GameConfigManager::Instance().data.useItemLimitPerGame) ui->RefreshHint();
        } else {
            ui->CloseRefreshHint();
        }
    }
    // No offered piece fits, so the game state is asked to check for the end.
    if (pieces == disabled) {
        if (GameDataManager* game = GameDataManager::inst())
            game->CheckOver(false, false);
        else
            engine::log::Info("HexField: no offered piece fits");
    }
}

void HexField::Shake() {
    if (!boardField) return;
    // A shake still running is rewound and ended first, so its offset does not carry over into the
    // new one.
    _shake.Rewind();
    _shake.Kill();
    boardField->SetLocalPosition(kBoardRest);
    engine::Transform* root = boardField;
    _shake = world().tweens().ShakePosition(*root, 0.4f, 0.1f, 70, 360, true);
    // The callback holds its own copy of the handle and of the transform, so it does not depend on
    // _shake, which a later call replaces.
    engine::Tween shake = _shake;
    _shake.OnComplete([root, shake] {
        shake.Rewind();
        root->SetLocalPosition(kBoardRest);
    });
}

// Supply --------------------------------------------------------------------------------------------

int HexField::GroupIndexOf(const HexGroup* group) const {
    // A null piece would match the first empty slot, so callers must pass a real one.
    for (size_t i = 0; i < hexGroups.size(); ++i)
        if (hexGroups[i].Get() == group) return int(i);
    return -1;
}

int HexField::CurrentScore() const {
    return GameSaveDataManager::Instance().data.curScore;
}

void HexField::ClearGroups() {
    if (hexGroups.size() < groupPivots.size()) hexGroups.assign(groupPivots.size(), {});
    // The pieces are recycled and the slots emptied together, so no slot refers to a piece already
    // handed back.
    for (auto& ref : hexGroups) {
        if (HexGroup* group = ref.Get()) group->Recycle();
        ref.Reset();
    }
}

// Deals a full new set. The pieces depend on the free cells, the score, the supply table and the
// stream, so the board must be up to date before the call.
void HexField::SpawnGroups() {
    ClearGroups();
    // The call to rulesBoard() also builds the board, which the dereference below needs.
    if (groupConfigs.empty() || !rulesBoard()) {
        engine::log::Error("HexField: no piece shapes or no rule board; the slots stay empty");
        return;
    }
    const std::vector<rules::Piece> set = rules::Supply::Refill(
        *_board, FreeMask(), CurrentSupplyConfig(), CurrentScore(), int(groupPivots.size()), _stream);
    // Drawing has moved the stream on; it is stored at once so that the record matches the pieces
    // dealt.
    SaveStream();
    for (size_t slot = 0; slot < set.size(); ++slot)
        SpawnGroup(int(slot), set[slot].shapeId, BlockColorType(set[slot].color));
    UpdateGroupStatus();
}

// Puts one piece into a slot, replacing what was there. A slot number out of range is ignored.
void HexField::SpawnGroup(int index, int id, BlockColorType color) {
    if (index < 0 || index >= int(groupPivots.size())) return;
    if (hexGroups.size() < groupPivots.size()) hexGroups.resize(groupPivots.size());
    if (HexGroup* old = hexGroups[size_t(index)].Get()) old->Recycle();
    engine::Transform* pivot = groupPivots[size_t(index)];
    auto* pool = OrvoFramework::PoolManager::TryInstance();
    HexGroup* group = pool ? pool->CreateObject<HexGroup>(true, pivot) : nullptr;
    if (!group) {
        engine::log::Warn("HexField: the pool gave no HexGroup for slot {0}", index);
        // The old piece is already recycled, so the slot is emptied when no new one can be had.
        hexGroups[size_t(index)].Reset();
        return;
    }
    engine::Transform& t = group->transform();
    // A pooled piece may bring its placement from earlier use, so its position and rotation are
    // set back to those of the slot.
    t.SetParent(pivot, false);
    t.SetLocalPosition({0, 0, 0});
    t.SetLocalRotation(0);
    group->Init(id);
    group->SetColor(color);
    hexGroups[size_t(index)] = group;
}

BlockColorType HexField::GetRandomColor() const {
    // Shape number 0 stands for an empty slot in RefreshBlock, so a piece with that number is
    // passed as -1 to still count as offered.
    std::vector<rules::Piece> offered;
    for (const auto& ref : hexGroups)
        if (const HexGroup* group = ref.Get())
            offered.push_back({group->id == 0 ? -1 : group->id, int(group->color)});
    // The draw moves the stream on even though the method is const, so every call changes what is
    // dealt later and has to be saved.
    auto* self = const_cast<HexField*>(this);
    const BlockColorType color = BlockColorType(rules::Supply::PickColor(offered, self->_stream));
    self->SaveStream();
    return color;
}

// Replaces all offered pieces, for a refresh as well as for a revival; the two differ only in the
// event recorded.
void HexField::RefreshBlock() {
    ClearGroups();
    if (!rulesBoard()) return;
    const bool revival = GameDataManager::gameProcess() == GameProcess::Revival;
    // Recorded before the draw, so that a changed table is named in the log ahead of the pieces it
    // supplies.
    Record({revival ? rules::MoveEvent::Kind::Revive : rules::MoveEvent::Kind::Refresh, 0, 0});
    const std::vector<rules::Piece> set = rules::Supply::Refresh(
        *_board, FreeMask(), CurrentSupplyConfig(), CurrentScore(), int(groupPivots.size()), _stream);
    SaveStream();
    // Shape number 0 leaves the slot empty.
    for (size_t slot = 0; slot < set.size(); ++slot)
        if (set[slot].shapeId != 0) SpawnGroup(int(slot), set[slot].shapeId, BlockColorType(set[slot].color));
    UpdateGroupStatus();
}

rules::SupplyConfig HexField::CurrentSupplyConfig() {
    return GameConfigManager::Instance().SupplyConfig();
}

void HexField::SetNextGameSeed(std::uint64_t seed) {
    g_nextGameSeed.Get() = seed;
}

// Must follow every draw from the stream; otherwise a resumed game would deal the same pieces
// again.
void HexField::SaveStream() {
    GameSaveDataManager::Instance().data.supplyState = _stream.Save();
}

namespace {
// The table event in force at the end of `log`: its last "T" event, else its header's table as one.
std::string TableInForce(const std::string& log) {
    // The leading space makes the search match only the start of an event. From "hc1 7 v1 3 Tv2"
    // the result is "Tv2".
    size_t at = log.rfind(" T");
    if (at == std::string::npos) {
        // "hc1 <seed> <table> ...": the third token.
        const size_t first = log.find(' ');
        at = first == std::string::npos ? std::string::npos : log.find(' ', first + 1);
        if (at == std::string::npos) return {};
        const size_t end = log.find(' ', at + 1);
        // The header's table is given the form of an event, so both cases compare alike: "hc1 7 v1
        // 3" yields "Tv1".
        return "T" + log.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
    }
    const size_t end = log.find(' ', at + 1);
    return log.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
}
}  // namespace

// Appends one event to the move log, preceded by a table event if the supply table has changed
// since the last one named.
void HexField::Record(const rules::MoveEvent& event) {
    if (TutorialManager::IsGuiding()) return;
    std::string& log = GameSaveDataManager::Instance().data.moveLog;
    // An empty log marks a game that is not recorded, and it stays so until StartSupply writes a
    // new header.
    if (log.empty()) return;
    std::string text = rules::MoveLog::EventText(event);
    if (event.kind != rules::MoveEvent::Kind::Resume) {
        // The pieces this event may deal (a placement's refill, a refresh) come from the table in force
        // now; a table that changed since the last one the log names is named first.
        const std::string table = rules::MoveLog::TableText(CurrentSupplyConfig().version);
        if (table != TableInForce(log)) text = table + " " + text;
    }
    // The extra 1 is the space between events: a log of 90 bytes and an event of 9 need 100.
    if (log.size() + 1 + text.size() > rules::MoveLog::kMaxBytes) {
        engine::log::Warn("HexField: the move log is full; this game is no longer recorded");
        // The whole log is dropped, since one that lacks later moves would no longer lead to the
        // current board.
        log.clear();
        return;
    }
    log += ' ';
    log += text;
}

// Replays the move log and compares the outcome with the restored game. On a mismatch only the log
// is dropped; the game itself goes on.
void HexField::CheckRecordedGame() {
    GameSaveData& data = GameSaveDataManager::Instance().data;
    if (data.moveLog.empty() || !_board) return;
    std::optional<rules::MoveLog> log = rules::MoveLog::Parse(data.moveLog);
    bool same = false;
    const rules::SupplyConfig current = CurrentSupplyConfig();
    if (log && (log->tableVersion != current.version ||
                std::any_of(log->tables.begin(), log->tables.end(),
                            [&](const std::string& v) { return v != current.version; }))) {
        // Played in part with a table this run no longer holds: the game cannot replay it here, the
        // server (which keeps every table it served) can.
        engine::log::Info("HexField: the saved game used difficulty table {0}; the server checks its log",
                          log->tableVersion);
        return;
    }
    if (log) {
        // Empty slots are included as default pieces, so that the comparison also covers which
        // slot holds what.
        std::vector<rules::Piece> offered;
        for (const auto& ref : hexGroups)
            offered.push_back(ref ? rules::Piece{ref->id, int(ref->color)} : rules::Piece{});
        rules::Mask occupied = 0;
        std::vector<rules::Piece> pieces;
        std::int64_t score = -1;
        std::string stream;
        // The callback overwrites these values at each call, so after the replay they hold the
        // last state reached.
        const rules::Verdict verdict = rules::Replay(*_board, current, int(groupPivots.size()), *log, false,
                                                     [&](const rules::Game& game, const rules::MoveEvent*) {
                                                         occupied = game.occupied();
                                                         pieces = game.pieces();
                                                         score = game.score();
                                                         stream = game.stream().Save();
                                                     });
        // The stream is compared too: equal boards and scores are not enough if the next pieces
        // would differ. A log that cannot be parsed leaves same at false.
        same = verdict.ok && occupied == _occupied && pieces == offered && score == data.curScore &&
               stream == _stream.Save();
    }
    if (same) return;
    engine::log::Warn(
        "HexField: the saved game is not the one its move log records; it is no longer recorded");
    data.moveLog.clear();
}

// Sets up the random stream before any piece is dealt: a new seed and log for a fresh game, or the
// saved stream for a resumed one.
void HexField::StartSupply(bool fresh) {
    GameSaveData& data = GameSaveDataManager::Instance().data;
    if (fresh) {
        // A new game: its own seed, from the run's random source (so a seeded run repeats).
        std::uint64_t seed =
            (std::uint64_t(engine::Random().NextUInt()) << 32) | std::uint64_t(engine::Random().NextUInt());
        // A seed set through SetNextGameSeed goes first and is used once; the server's seed is
        // then not taken at all.
        if (std::optional<std::uint64_t>& next = g_nextGameSeed.Get()) {
            seed = *next;
            next.reset();
        } else if (std::optional<std::uint64_t> issued = RqServerHelper::TakeGameSeed()) {
            // A seed the server issued for this player's next game: its score can be ranked. The next
            // one is asked for now, so it is there before that game starts; a game never waits for one
            // (offline, it plays with its own and is not ranked).
            seed = *issued;
        }
        _stream = rules::Stream::FromSeed(seed);
        rules::MoveLog log;
        log.seed = seed;
        log.tableVersion = CurrentSupplyConfig().version;
        log.slots = int(groupPivots.size());
        data.gameSeed = rules::Hex64(seed);
        // With a slot count the log cannot hold, the log stays empty and Record skips the whole
        // game.
        data.moveLog =
            log.slots >= 1 && log.slots <= rules::MoveLog::kMaxSlots ? log.HeaderText() : std::string();
        SaveStream();
        return;
    }
    if (auto saved = rules::Stream::Load(data.supplyState)) {
        _stream = *saved;
        // The resume is noted in the log before CheckRecordedGame replays it.
        Record({rules::MoveEvent::Kind::Resume, 0, 0});
        return;
    }
    // A game saved before games had their own stream: it goes on with a new one and is not recorded.
    const std::uint64_t seed =
        (std::uint64_t(engine::Random().NextUInt()) << 32) | std::uint64_t(engine::Random().NextUInt());
    _stream = rules::Stream::FromSeed(seed);
    // Without a seed and a log the game can still be played and saved, but Record adds nothing to
    // it.
    data.gameSeed.clear();
    data.moveLog.clear();
    SaveStream();
}

// Unfinished game -----------------------------------------------------------------------------------

void HexField::LoadGameData() {
    GameSaveDataManager* holder = GameSaveDataManager::TryInstance();
    GameSaveData& data = holder->data;
    auto colorOk = [](BlockColorType c) { return int(c) >= 0 && int(c) < kBlockColorCount; };
    std::string problem;
    // All cells are checked before any block is placed, so a record that does not fit leaves no
    // half-filled board.
    for (const GridSaveData& cell : data.gridData)
        if (cell.id < 0 || cell.id >= int(grids.size()) || !colorOk(cell.colorType)) {
            problem = engine::Format("cell {0} with colour {1}", cell.id, int(cell.colorType));
            break;
        }
    if (!problem.empty()) {
        // Cells of another board: the record belongs to another layout and is discarded.
        engine::log::Warn("HexField: the saved game does not fit this board ({0}); a new game starts",
                          problem);
        // The reset comes before StartSupply, which writes the new seed, stream and log into the
        // same record.
        holder->ResetData();
        ResetField();
        StartSupply(true);
        SpawnGroups();
        return;
    }
    // Worked out before StartSupply, which fills in the seed that this test looks at.
    const bool fresh = data.groupData.empty() && data.gridData.empty() && data.gameSeed.empty();
    // The blocks must be on the board before pieces are dealt or counted, as both depend on the
    // free cells.
    for (const GridSaveData& cell : data.gridData) grids[size_t(cell.id)]->SpawnBlock(cell.colorType);
    if (data.groupData.empty()) {
        // A board with blocks and a seed but no pieces continues its saved stream; one without a
        // seed starts a new one.
        StartSupply(fresh || data.gameSeed.empty());
        if (!fresh) data.moveLog.clear();  // a board without pieces is no state a recorded game leaves
        SpawnGroups();
        return;
    }
    StartSupply(false);
    ClearGroups();
    // If two saved pieces name the same slot, the first keeps it and the second is skipped.
    std::vector<bool> slotTaken(groupPivots.size(), false);
    int spawned = 0;
    for (const GroupSaveData& piece : data.groupData) {
        if (piece.index < 0 || piece.index >= int(groupPivots.size()) || slotTaken[size_t(piece.index)] ||
            !FindConfig(piece.id) || !colorOk(piece.colorType)) {
            engine::log::Warn("HexField: saved piece {0} in slot {1} with colour {2} skipped", piece.id,
                              piece.index, int(piece.colorType));
            data.moveLog.clear();  // the pieces are no longer those the game was dealt
            continue;
        }
        slotTaken[size_t(piece.index)] = true;
        SpawnGroup(piece.index, piece.id, piece.colorType);
        ++spawned;
    }
    // None of the saved pieces could be used, so a full set is dealt onto the restored board.
    if (spawned == 0) {
        SpawnGroups();
        return;
    }
    // Runs once all saved pieces are in their slots, because it compares them with the replay, and
    // before UpdateGroupStatus, which may end the game.
    CheckRecordedGame();
    UpdateGroupStatus();
}

}  // namespace Puzzle
