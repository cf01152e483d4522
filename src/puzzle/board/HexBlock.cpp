/*
 * Shows a block's colour and status and keeps the link between block and cell the same from both
 * sides. A drag sets `grid`, PutDown turns it into a placed block, and ReturnToPool or OnDestroy
 * undo the link. NoteChange follows each change of a cell's `block`, so the field's occupancy can
 * follow.
 */
#include "puzzle/board/HexBlock.h"

#include "engine/GameObject.h"
#include "engine/ParticleSystem.h"
#include "engine/SpriteRenderer.h"
#include "framework/PoolMgrExternal.h"
#include "puzzle/board/HexGrid.h"

namespace Puzzle {

void HexBlock::SetColor(BlockColorType type) {
    color = type;
    ShowSprite(type);
}

void HexBlock::SetTempColor(BlockColorType type) {
    ShowSprite(type);
}

void HexBlock::ResetColor() {
    ShowSprite(color);
}

void HexBlock::SetStatus(GroupStatus status) {
    _status = status;
    int index = int(status);
    if (spRenderer && index >= 0 && index < kGroupStatusCount)
        spRenderer->material = materials[size_t(index)];
}

void HexBlock::PutDown() {
    HexGrid* cell = grid.Get();
    if (!cell) return;
    engine::Transform& t = transform();
    t.SetParent(&cell->transform(), false);
    t.SetLocalPosition({0, 0, 0});
    t.SetLocalScale(1);
    SetSortingOrder(0);
    cell->block = this;
    cell->NoteChange();
    cell->SetShadow(false);
    if (putDownEffect) putDownEffect->Play();
}

void HexBlock::SetSortingOrder(int order) {
    if (spRenderer) spRenderer->sortingOrder = order;
}

void HexBlock::ReturnToPool() {
    if (HexGrid* cell = grid.Get()) {
        // The cell may hold another block by now, so only links that still name this one are
        // cleared.
        if (cell->block == this) {
            cell->block = nullptr;
            cell->NoteChange();
        }
        if (cell->tempBlock == this) cell->tempBlock = nullptr;
    }
    // Dropped before parking, so a reused block starts without a cell.
    grid.Reset();
    OrvoFramework::PoolMgrExternal::Recycle(static_cast<engine::Component*>(this));
}

// Unlinks as ReturnToPool does, for a block destroyed while still on a cell.
void HexBlock::OnDestroy() {
    if (HexGrid* cell = grid.Get()) {
        if (cell->block == this) {
            cell->block = nullptr;
            cell->NoteChange();
        }
        if (cell->tempBlock == this) cell->tempBlock = nullptr;
    }
    grid.Reset();
}

void HexBlock::ShowSprite(BlockColorType type) {
    _shownColor = type;
    int index = int(type);
    if (spRenderer && index >= 0 && index < kBlockColorCount) spRenderer->sprite = colors[size_t(index)];
}

}  // namespace Puzzle
