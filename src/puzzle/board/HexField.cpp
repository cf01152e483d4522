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
#include "puzzle/server/UserGameDataManager.h"
#include "puzzle/session/GameDataManager.h"
#include "puzzle/session/TutorialManager.h"

namespace Puzzle {

namespace {
OrvoFramework::RunLocal<engine::Ref<HexField>> g_inst;

using Lines = std::vector<std::vector<HexGrid*>>;

SoundType StreakSound(int streak) {
    return SoundType(int(SoundType::combo0) + std::clamp(streak, 0, 9));
}
}  // namespace

HexField* HexField::inst() {
    return g_inst->Get();
}

void HexField::Awake() {
    g_inst.Get() = this;
    groupConfigs.clear();
    for (HexGroupConfig* config : OrvoFramework::ResManager::Instance().LoadAll<HexGroupConfig>())
        groupConfigs.push_back(config);
}

void HexField::OnEnable() {
    if (_subscribed) return;
    _touchedId = HexGroup::GroupTouchedEvent().AddListener([this](HexGroup* g) { OnGroupTouched(g); });
    _dragId = HexGroup::GroupDragEvent().AddListener([this](HexGroup* g) { OnGroupDrag(g); });
    _putId = HexGroup::GroupPutEvent().AddListener([this](HexGroup* g) { OnGroupPut(g); });
    _subscribed = true;
}

void HexField::OnDisable() {
    if (!_subscribed) return;
    HexGroup::GroupTouchedEvent().RemoveListener(_touchedId);
    HexGroup::GroupDragEvent().RemoveListener(_dragId);
    HexGroup::GroupPutEvent().RemoveListener(_putId);
    _subscribed = false;
}

void HexField::OnDestroy() {
    OnDisable();
}

// Game start and cells ------------------------------------------------------------------------------

void HexField::Init() {
    if (GameDataManager* game = GameDataManager::inst()) game->Inits();
    ClearGroups();
    ResetField();
    if (UserGameDataManager::Instance()->data.tutorialStep > 3) {
        LoadGameData();
    } else if (TutorialManager* tutorial = TutorialManager::Instance()) {
        tutorial->Init();
    } else {
        engine::log::Warn("HexField: the scene has no tutorial; the game starts without it");
        LoadGameData();
    }
}

void HexField::ResetField() {
    for (HexGrid* cell : grids) {
        cell->isValid = true;
        cell->SetHighlight(false);
        cell->SetShadow(false);
        cell->tempBlock = nullptr;
        if (cell->block) cell->block->ReturnToPool();
        cell->block = nullptr;
    }
}

HexGrid* HexField::FindGrid(HexCoord pos) const {
    for (HexGrid* cell : grids)
        if (cell->pos == pos) return cell;
    return nullptr;
}

const HexGroupConfig* HexField::FindConfig(int id) const {
    for (const HexGroupConfig* config : groupConfigs)
        if (config->id == id) return config;
    return nullptr;
}

// Piece events --------------------------------------------------------------------------------------

void HexField::OnGroupTouched(HexGroup*) {}

void HexField::OnGroupDrag(HexGroup* group) {
    if (!group) return;
    for (HexGrid* cell : grids) {
        cell->tempBlock = nullptr;
        if (cell->block) {
            cell->block->ResetColor();
            cell->block->SetStatus(GroupStatus::Enable);
        }
        cell->SetShadow(false);
    }
    engine::Vec3 pivot = group->pivotBlock ? group->pivotBlock->position() : group->transform().position();
    HexGrid* anchor = nullptr;
    for (HexGrid* cell : grids)
        if (cell->isValid && !cell->block && cell->ContainPos(pivot.xy())) {
            anchor = cell;
            break;
        }
    for (HexBlock* block : group->blocks) {
        block->grid.Reset();
        block->SetSortingOrder(10);
        if (!anchor) continue;
        const HexCoord target = anchor->pos + block->deltaPos;
        for (HexGrid* cell : grids)
            if (cell->isValid && !cell->block && cell->pos == target) {
                block->grid = cell;
                cell->tempBlock = block;
                break;
            }
    }
    if (!group->IsEnablePut()) return;
    for (HexBlock* block : group->blocks) {
        HexGrid* landing = block->grid.Get();
        landing->SetShadow(true);
        for (const CrushGroup& line : crushGroups) {
            if (std::find(line.grids.begin(), line.grids.end(), landing) == line.grids.end()) continue;
            bool full = std::all_of(line.grids.begin(), line.grids.end(),
                                    [](const HexGrid* c) { return c->block || c->tempBlock; });
            if (!full) continue;
            for (HexGrid* cell : line.grids)
                if (cell->block) {
                    cell->block->SetTempColor(group->color);
                    cell->block->SetStatus(GroupStatus::Bright);
                }
        }
    }
}

void HexField::OnGroupPut(HexGroup* group) {
    if (!group) return;
    for (HexBlock* block : group->blocks) block->PutDown();
    Crush(*group);
    if (TutorialManager::IsGuiding()) {
        TutorialManager::Instance()->NextStep();
        return;
    }
    for (HexGrid* cell : grids) {
        cell->SetHighlight(false);
        cell->tempBlock = nullptr;
        if (cell->block) {
            cell->block->ResetColor();
            cell->block->SetStatus(GroupStatus::Enable);
        }
    }
    if (int slot = GroupIndexOf(group); slot >= 0) hexGroups[size_t(slot)].Reset();
    bool allEmpty = std::none_of(hexGroups.begin(), hexGroups.end(), [](const auto& g) { return bool(g); });
    if (allEmpty) SpawnGroups();
    UpdateGroupStatus();
}

void HexField::Crush(HexGroup& group) {
    Lines full;
    for (const CrushGroup& line : crushGroups) {
        if (line.grids.empty()) continue;
        if (std::all_of(line.grids.begin(), line.grids.end(), [](const HexGrid* c) { return c->block; }))
            full.push_back(line.grids);
    }
    for (const auto& line : full)
        for (HexGrid* cell : line)
            if (cell->block) cell->block->ReturnToPool();
    ShowCrushEffect(group.color, full);
    CalculateCrushScore(group, full);
}

void HexField::ShowCrushEffect(BlockColorType color, const Lines& crushGrids) {
    auto* pool = OrvoFramework::PoolManager::Instance();
    if (!pool) return;
    for (const auto& line : crushGrids) {
        engine::Vec3 first = line.front()->transform().position();
        float minX = first.x, maxX = first.x, minY = first.y, maxY = first.y;
        for (const HexGrid* cell : line) {
            engine::Vec3 p = cell->transform().position();
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
        const HexAxis axis = CrushGroup::AxisOf(line);
        std::string name = engine::Format("CrushEffect_{0}_{1}", int(color), line.size());
        engine::GameObject* effect = pool->CreateObject(name);
        if (!effect) continue;
        effect->transform().SetPosition({(minX + maxX) * 0.5f, (minY + maxY) * 0.5f, 0});
        effect->transform().SetLocalScale(1);
        if (auto* crush = effect->GetComponent<CrushEffect>())
            crush->Play(axis);
        else
            effect->transform().SetLocalRotation(CrushGroup::AxisAngle(axis));
    }
}

void HexField::CalculateCrushScore(HexGroup& group, const Lines& crushGrids) {
    GameSaveData& data = GameSaveDataManager::Instance()->data;
    GameDataManager* game = GameDataManager::inst();
    GameUIManager* ui = GameUIManager::inst();
    const int lines = int(crushGrids.size());
    int points = 0;
    for (const auto& line : crushGrids) points += int(line.size());
    if (lines >= 1) ++data.totalCrush;
    if (lines == 2) ++data.lots_crush2;
    if (lines == 3) ++data.lots_crush3;
    if (lines >= 4) ++data.lots_crush4;
    if (game)
        game->CalcCrushCount(lines);
    else
        engine::log::Warn("HexField: no GameDataManager in the scene; the streak is not updated");
    points += int(group.blocks.size());
    if (lines >= 1) {
        const int streak = std::max(0, data.continueCrush);
        if (SoundManager* sound = SoundManager::Instance()) sound->PlaySound(StreakSound(streak));
        points += lines * streak * 10;
        if (ui) ui->ShowScore(points, lines, group.transform().position(), group.color);
    }
    if (!TutorialManager::IsGuiding() && game) game->AddScore(points);
    if (ui) ui->SetCurScore(data.curScore, points);
    if (game) game->RecordTheTop(false);
}

// Fitting -------------------------------------------------------------------------------------------

void HexField::RebuildFitTable() {
    _fits.clear();
    _fitGridCount = grids.size();
    _fitConfigCount = groupConfigs.size();
    _fitGridData = grids.data();
    _fitUsable = grids.size() <= 64;
    if (!_fitUsable) return;
    auto indexOf = [this](HexCoord pos) -> int {
        for (size_t i = 0; i < grids.size(); ++i)
            if (grids[i]->pos == pos) return int(i);
        return -1;
    };
    const size_t cells = grids.size();
    for (const HexGroupConfig* config : groupConfigs) {
        ShapeFit fit;
        fit.config = config;
        fit.offsets = int(config->deltaPos.size());
        fit.targets.assign(cells * size_t(fit.offsets), -1);
        fit.masks.assign(cells, 0);
        for (size_t a = 0; a < cells; ++a) {
            uint64_t mask = 0;
            bool complete = fit.offsets > 0;
            for (int k = 0; k < fit.offsets; ++k) {
                int target = indexOf(grids[a]->pos + config->deltaPos[size_t(k)]);
                fit.targets[a * size_t(fit.offsets) + size_t(k)] = int16_t(target);
                if (target < 0)
                    complete = false;
                else
                    mask |= uint64_t(1) << target;
            }
            fit.masks[a] = complete ? mask : 0;
        }
        _fits.push_back(std::move(fit));
    }
}

void HexField::EnsureFitTable() const {
    if (grids.size() != _fitGridCount || groupConfigs.size() != _fitConfigCount ||
        grids.data() != _fitGridData)
        const_cast<HexField*>(this)->RebuildFitTable();
}

const HexField::ShapeFit* HexField::FitOf(const HexGroupConfig* config) const {
    EnsureFitTable();
    if (!_fitUsable || !config) return nullptr;
    for (const ShapeFit& fit : _fits)
        if (fit.config == config) return &fit;
    return nullptr;
}

uint64_t HexField::FreeMask() const {
    uint64_t free = 0;
    const size_t n = std::min<size_t>(grids.size(), 64);
    for (size_t i = 0; i < n; ++i)
        if (grids[i]->isValid && !grids[i]->block) free |= uint64_t(1) << i;
    return free;
}

namespace {
int CountFits(const std::vector<uint64_t>& masks, uint64_t free) {
    int count = 0;
    for (uint64_t m : masks) count += (m != 0) & ((m & ~free) == 0);
    return count;
}
}  // namespace

int HexField::CountFitsLinear(const HexGroupConfig& data) const {
    int count = 0;
    for (const HexGrid* anchor : grids) {
        bool fits = true;
        for (const HexCoord& d : data.deltaPos) {
            const HexGrid* cell = FindGrid(anchor->pos + d);
            if (!cell || !cell->isValid || cell->block) {
                fits = false;
                break;
            }
        }
        if (fits && !data.deltaPos.empty()) ++count;
    }
    return count;
}

int HexField::CalculateEnablePutCount(const HexGroupConfig& data) const {
    if (const ShapeFit* fit = FitOf(&data)) return CountFits(fit->masks, FreeMask());
    return CountFitsLinear(data);
}

bool HexField::IsEnablePut(int groupId) const {
    const HexGroupConfig* config = FindConfig(groupId);
    return config && CalculateEnablePutCount(*config) > 0;
}

std::vector<HexGrid*> HexField::FitGridsLinear(const HexGroup& group) const {
    for (const HexGrid* anchor : grids) {
        std::vector<HexGrid*> cells;
        bool fits = !group.blocks.empty();
        for (const HexBlock* block : group.blocks) {
            HexGrid* cell = FindGrid(anchor->pos + block->deltaPos);
            if (!cell || !cell->isValid || cell->block) {
                fits = false;
                break;
            }
            cells.push_back(cell);
        }
        if (fits) return cells;
    }
    return {};
}

std::vector<HexGrid*> HexField::GetGroupEnablePutGrids(const HexGroup& group) const {
    const ShapeFit* fit = FitOf(group.Data());
    // The table follows the shape's order; a piece that lacks some of its shape's blocks uses the scans.
    if (!fit || int(group.blocks.size()) != fit->offsets) return FitGridsLinear(group);
    const uint64_t free = FreeMask();
    for (size_t a = 0; a < fit->masks.size(); ++a) {
        uint64_t m = fit->masks[a];
        if (m == 0 || (m & ~free) != 0) continue;
        std::vector<HexGrid*> cells;
        cells.reserve(size_t(fit->offsets));
        for (int k = 0; k < fit->offsets; ++k)
            cells.push_back(grids[size_t(fit->targets[a * size_t(fit->offsets) + size_t(k)])]);
        return cells;
    }
    return {};
}

void HexField::UpdateGroupStatus() {
    EnsureFitTable();
    const uint64_t free = FreeMask();
    int pieces = 0, disabled = 0;
    bool anyOnlyOne = false;
    for (const auto& ref : hexGroups) {
        HexGroup* group = ref.Get();
        if (!group) continue;
        ++pieces;
        int n = 0;
        if (const HexGroupConfig* config = group->Data()) {
            const ShapeFit* fit = _fitUsable ? FitOf(config) : nullptr;
            n = fit ? CountFits(fit->masks, free) : CountFitsLinear(*config);
        }
        GroupStatus status = n == 0   ? GroupStatus::Disable
                             : n == 1 ? GroupStatus::OnlyOne
                                      : GroupStatus::Enable;
        group->SetStatus(status);
        if (status == GroupStatus::Disable) ++disabled;
        if (status == GroupStatus::OnlyOne) anyOnlyOne = true;
    }
    for (HexGrid* cell : grids) cell->SetHighlight(false);
    if (anyOnlyOne)
        for (const auto& ref : hexGroups)
            if (HexGroup* group = ref.Get(); group && group->Status == GroupStatus::OnlyOne)
                for (HexGrid* cell : GetGroupEnablePutGrids(*group)) cell->SetHighlight(true);
    if (TutorialManager::IsGuiding()) return;

    if (GameUIManager* ui = GameUIManager::inst()) {
        if (disabled == 0) {
            ui->CloseRefreshHint();
        } else if (pieces - disabled == 1) {
            const int used = GameSaveDataManager::Instance()->data.refreshItem;
            if (used < GameConfigManager::Instance()->data.useItemLimitPerGame) ui->RefreshHint();
        } else {
            ui->CloseRefreshHint();
        }
    }
    if (pieces == disabled) {
        if (GameDataManager* game = GameDataManager::inst())
            game->CheckOver(false, false);
        else
            engine::log::Info("HexField: no offered piece fits");
    }
}

void HexField::Shake() {
    if (!boardField) return;
    _shake.Rewind();
    _shake.Kill();
    boardField->SetLocalPosition(kBoardRest);
    engine::Transform* root = boardField;
    _shake = world().tweens().ShakePosition(*root, 0.4f, 0.1f, 70, 360, true);
    engine::Tween shake = _shake;
    _shake.OnComplete([root, shake] {
        shake.Rewind();
        root->SetLocalPosition(kBoardRest);
    });
}

// Supply --------------------------------------------------------------------------------------------

int HexField::GroupIndexOf(const HexGroup* group) const {
    for (size_t i = 0; i < hexGroups.size(); ++i)
        if (hexGroups[i].Get() == group) return int(i);
    return -1;
}

int HexField::CurrentScore() const {
    return GameSaveDataManager::Instance()->data.curScore;
}

std::vector<int> HexField::FittingShapeIds() const {
    std::vector<int> ids;
    for (const HexGroupConfig* config : groupConfigs)
        if (CalculateEnablePutCount(*config) > 0) ids.push_back(config->id);
    return ids;
}

void HexField::ClearGroups() {
    if (hexGroups.size() < groupPivots.size()) hexGroups.assign(groupPivots.size(), {});
    for (auto& ref : hexGroups) {
        if (HexGroup* group = ref.Get()) group->Recycle();
        ref.Reset();
    }
}

void HexField::SpawnGroups() {
    ClearGroups();
    if (groupConfigs.empty()) {
        engine::log::Error("HexField: no piece shapes are loaded; the slots stay empty");
        return;
    }
    GameConfigManager& config = *GameConfigManager::Instance();
    const int score = CurrentScore();
    auto draw = [&] {
        int n = config.GetRandomGroupId(score);
        if (n == -1) n = OrvoFramework::Utils::GetRandom(groupConfigs)->id;
        return n;
    };
    std::vector<int> ids;
    bool accepted = false;
    for (size_t slot = 0; slot < groupPivots.size(); ++slot) {
        int n = draw();
        if (!accepted) {
            for (int tries = 1; tries < kMaxWeightedDraws && !IsEnablePut(n); ++tries) n = draw();
            if (IsEnablePut(n)) {
                accepted = true;
            } else if (std::vector<int> fitting = FittingShapeIds(); !fitting.empty()) {
                n = OrvoFramework::Utils::GetRandom(fitting);
                accepted = true;
            }
            // Else no shape fits at all: the set is offered as drawn and the game can end.
        }
        ids.push_back(n);
    }
    ids = OrvoFramework::Utils::ListRandom(ids);
    for (size_t slot = 0; slot < ids.size(); ++slot) SpawnGroup(int(slot), ids[slot], GetRandomColor());
    UpdateGroupStatus();
}

void HexField::SpawnGroup(int index, int id, BlockColorType color) {
    if (index < 0 || index >= int(groupPivots.size())) return;
    if (hexGroups.size() < groupPivots.size()) hexGroups.resize(groupPivots.size());
    if (HexGroup* old = hexGroups[size_t(index)].Get()) old->Recycle();
    engine::Transform* pivot = groupPivots[size_t(index)];
    auto* pool = OrvoFramework::PoolManager::Instance();
    HexGroup* group = pool ? pool->CreateObject<HexGroup>(true, pivot) : nullptr;
    if (!group) {
        engine::log::Warn("HexField: the pool gave no HexGroup for slot {0}", index);
        hexGroups[size_t(index)].Reset();
        return;
    }
    engine::Transform& t = group->transform();
    t.SetParent(pivot, false);
    t.SetLocalPosition({0, 0, 0});
    t.SetLocalRotation(0);
    group->Init(id);
    group->SetColor(color);
    hexGroups[size_t(index)] = group;
}

BlockColorType HexField::GetRandomColor() const {
    std::vector<BlockColorType> colors;
    for (int c = 0; c < kBlockColorCount; ++c) {
        bool used = false;
        for (const auto& ref : hexGroups)
            if (const HexGroup* group = ref.Get(); group && group->color == BlockColorType(c)) used = true;
        if (!used) colors.push_back(BlockColorType(c));
    }
    if (colors.empty()) return BlockColorType::blue;
    return colors[size_t(engine::Random().Range(0, int(colors.size())))];
}

void HexField::RefreshBlock() {
    ClearGroups();
    GameConfigManager& config = *GameConfigManager::Instance();
    const int score = CurrentScore();
    std::vector<int> weighted;
    for (const HexGroupConfig* shape : groupConfigs)
        if (config.GetGroupWeight(shape->id, score) > 0) weighted.push_back(shape->id);
    for (size_t slot = 0; slot < groupPivots.size(); ++slot) {
        std::vector<int> candidates = weighted;
        int chosen = -1;
        while (!candidates.empty()) {
            int pick = engine::Random().Range(0, int(candidates.size()));
            if (IsEnablePut(candidates[size_t(pick)])) {
                chosen = candidates[size_t(pick)];
                break;
            }
            candidates.erase(candidates.begin() + pick);
        }
        if (chosen == -1) {
            // No weighted shape fits: any fitting shape, else one as drawn so that the game can end.
            std::vector<int> fitting = FittingShapeIds();
            if (!fitting.empty()) {
                chosen = OrvoFramework::Utils::GetRandom(fitting);
            } else if (!groupConfigs.empty()) {
                chosen = weighted.empty() ? OrvoFramework::Utils::GetRandom(groupConfigs)->id
                                          : OrvoFramework::Utils::GetRandom(weighted);
            }
        }
        if (chosen != -1) SpawnGroup(int(slot), chosen, GetRandomColor());
    }
    UpdateGroupStatus();
}

// Unfinished game -----------------------------------------------------------------------------------

void HexField::LoadGameData() {
    GameSaveDataManager* holder = GameSaveDataManager::Instance();
    GameSaveData& data = holder->data;
    auto colorOk = [](BlockColorType c) { return int(c) >= 0 && int(c) < kBlockColorCount; };
    std::string problem;
    for (const GridSaveData& cell : data.gridData)
        if (cell.id < 0 || cell.id >= int(grids.size()) || !colorOk(cell.colorType)) {
            problem = engine::Format("cell {0} with colour {1}", cell.id, int(cell.colorType));
            break;
        }
    std::vector<bool> slotTaken(groupPivots.size(), false);
    for (const GroupSaveData& piece : data.groupData) {
        if (!problem.empty()) break;
        if (piece.index < 0 || piece.index >= int(groupPivots.size()) || slotTaken[size_t(piece.index)] ||
            !FindConfig(piece.id) || !colorOk(piece.colorType)) {
            problem = engine::Format("piece {0} in slot {1} with colour {2}", piece.id, piece.index,
                                     int(piece.colorType));
            break;
        }
        slotTaken[size_t(piece.index)] = true;
    }
    if (!problem.empty()) {
        engine::log::Warn("HexField: the saved game does not fit this board ({0}); a new game starts",
                          problem);
        holder->ResetData();
        ResetField();
        SpawnGroups();
        return;
    }
    for (const GridSaveData& cell : data.gridData) grids[size_t(cell.id)]->SpawnBlock(cell.colorType);
    if (data.groupData.empty()) {
        SpawnGroups();
        return;
    }
    ClearGroups();
    for (const GroupSaveData& piece : data.groupData) SpawnGroup(piece.index, piece.id, piece.colorType);
    UpdateGroupStatus();
}

}  // namespace Puzzle
