/*
 * Fills a board cell with a block, switches its validity and marks, and tests points against its
 * outline. Filling a cell and changing its validity both end in NoteChange, which keeps the
 * board's masks in step with the cells; the shadow and highlight are display only and report
 * nothing.
 */
#include "puzzle/board/HexGrid.h"

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/PolygonCollider2D.h"
#include "framework/PoolManager.h"
#include "puzzle/board/HexBlock.h"
#include "puzzle/board/HexField.h"

namespace Puzzle {

void HexGrid::SpawnBlock(BlockColorType color) {
    if (block) block->ReturnToPool();
    auto* pool = OrvoFramework::PoolManager::TryInstance();
    HexBlock* created = pool ? pool->CreateObject<HexBlock>(true, &transform()) : nullptr;
    if (!created) {
        engine::log::Warn("HexGrid {0}: the pool gave no HexBlock; the cell stays empty", id);
        return;
    }
    engine::Transform& t = created->transform();
    t.SetParent(&transform(), false);
    t.SetLocalPosition({0, 0, 0});
    t.SetLocalRotation(0);
    t.SetLocalScale(1);
    created->SetSortingOrder(0);
    block = created;
    created->grid = this;
    created->SetColor(color);
    created->SetStatus(GroupStatus::Enable);
    // Comes after both links are set, so the board is told about a cell that already holds its new
    // block.
    NoteChange();
}

void HexGrid::SetValid(bool valid) {
    // An unchanged flag sends the board no notice.
    if (_valid == valid) return;
    _valid = valid;
    NoteChange();
}

void HexGrid::NoteChange() {
    if (HexField* field = HexField::inst()) field->OnCellChanged(*this);
}

void HexGrid::SetShadow(bool isShow) {
    if (shadow && shadow->activeSelf() != isShow) shadow->SetActive(isShow);
}

void HexGrid::SetHighlight(bool isHighlight) {
    if (selected && selected->activeSelf() != isHighlight) selected->SetActive(isHighlight);
}

bool HexGrid::ContainPos(engine::Vec2 pos) const {
    if (!collider) return false;
    return collider->bounds().Contains(pos);
}

}  // namespace Puzzle
