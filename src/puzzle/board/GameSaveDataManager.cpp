/*
 * Copies the live cells and the offered pieces into the record just before a save; a game that is
 * over resets the record instead.
 */
#include "puzzle/board/GameSaveDataManager.h"

#include "puzzle/board/HexBlock.h"
#include "puzzle/board/HexField.h"
#include "puzzle/board/HexGrid.h"
#include "puzzle/board/HexGroup.h"
#include "puzzle/session/GameDataManager.h"

namespace Puzzle {

void GameSaveDataManager::OnPreSave() {
    if (GameDataManager::gameProcess() == GameProcess::Over) {
        ResetData();
        return;
    }
    HexField* field = HexField::inst();
    if (!field) return;
    data.gridData.clear();
    for (const HexGrid* cell : field->grids)
        if (cell && cell->block) data.gridData.push_back({cell->id, cell->block->color});
    // A field with no slots yet keeps the pieces captured last, while a list of empty slots goes
    // on and clears them.
    if (field->hexGroups.empty()) return;
    data.groupData.clear();
    for (size_t i = 0; i < field->hexGroups.size(); ++i)
        if (const HexGroup* group = field->hexGroups[i].Get())
            data.groupData.push_back({int(i), group->id, group->color});
}

}  // namespace Puzzle
