/*
 * Reads the board layout from its asset, checks it and turns it into live objects on a HexField.
 * Load only decodes, so a layout it returns may still be unsound; Check decides that, and Apply
 * runs it before touching the field. The central rule is that a cell's number equals its index in
 * the list, which lets lines find their cells in field.grids directly.
 */
#include "puzzle/board/BoardLayout.h"

#include <cmath>
#include <set>
#include <tuple>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/PolygonCollider2D.h"
#include "engine/ResourceTable.h"
#include "framework/ResManager.h"
#include "puzzle/board/HexField.h"
#include "puzzle/board/HexGrid.h"

namespace Puzzle {

std::optional<BoardLayout> BoardLayout::Load() {
    auto json = OrvoFramework::ResManager::Instance().table().LoadConfig("BoardLayout");
    if (!json) {
        engine::log::Error("BoardLayout: config/BoardLayout.json is missing or malformed");
        return std::nullopt;
    }
    BoardLayout layout;
    engine::record::Issues issues;
    engine::record::Decode(*json, layout, &issues);
    // A field of the wrong type is only a warning here; the layout is still returned.
    for (const auto& issue : issues) engine::log::Warn("BoardLayout: {0} has the wrong type", issue);
    return layout;
}

std::string BoardLayout::Check() const {
    if (cells.empty()) return "no cells";
    if (slots.empty()) return "no slots";
    // The rules keep a board's cells as the bits of one 64-bit mask.
    if (cells.size() > 64) return engine::Format("{0} cells, more than 64", cells.size());
    std::set<std::tuple<int, int, int>> seen;
    for (size_t i = 0; i < cells.size(); ++i) {
        const BoardCellData& cell = cells[i];
        // Rules out gaps and duplicate numbers alike: numbers 0, 1, 3 fail with "cell 2 has number
        // 3".
        if (cell.id != int(i)) return engine::Format("cell {0} has number {1}", i, cell.id);
        // insert reports false in `second` when the coordinates are already in the set.
        if (!seen.insert({cell.pos.x, cell.pos.y, cell.pos.z}).second)
            return engine::Format("cell {0} repeats coordinates ({1}, {2}, {3})", i, cell.pos.x, cell.pos.y,
                                  cell.pos.z);
    }
    // Apply uses these numbers as indices without testing them again. A layout with no lines at
    // all passes.
    for (size_t l = 0; l < lines.size(); ++l) {
        if (lines[l].empty()) return engine::Format("line {0} is empty", l);
        for (int id : lines[l])
            if (id < 0 || id >= int(cells.size())) return engine::Format("line {0} names cell {1}", l, id);
    }
    return {};
}

bool BoardLayout::Apply(HexField& field, const CellFactory& makeCell) const {
    if (std::string problem = Check(); !problem.empty()) {
        engine::log::Error("BoardLayout: {0}; the board is not built", problem);
        return false;
    }
    // New cells are appended, so they would no longer sit at the index equal to their number:
    // after 19 existing cells, cell 0 would land at index 19.
    if (!field.grids.empty()) {
        engine::log::Error("BoardLayout: the board already has cells; not built twice");
        return false;
    }
    field.transform().SetLocalPosition({fieldPosition[0], fieldPosition[1], fieldPosition[2]});
    // A root that is already set keeps its own position.
    if (!field.boardField) {
        engine::GameObject* root = engine::GameObject::Create("boardField", &field.transform());
        root->transform().SetLocalPosition(HexField::kBoardRest);
        field.boardField = &root->transform();
    }
    std::vector<engine::Vec2> outline;
    for (const auto& p : cellOutline) outline.push_back({p[0], p[1]});

    for (const BoardCellData& data : cells) {
        engine::GameObject* object = makeCell ? makeCell(field.boardField) : nullptr;
        if (object) {
            // The factory may have used another parent. Passing false keeps the object's local
            // scale and rotation instead of its world placement.
            object->transform().SetParent(field.boardField, false);
        } else {
            // Reached without a factory and also when the factory returns null.
            object = engine::GameObject::Create(engine::Format("HexGrid_{0}", data.id), field.boardField);
        }
        auto* cell = object->GetOrAddComponent<HexGrid>();
        cell->id = data.id;
        cell->pos = data.pos;
        object->transform().SetLocalPosition({data.position[0], data.position[1], data.position[2]});
        // A collider already wired to the cell comes first, then one found on the object, then a
        // new one. The shared outline fills only a collider without points, so a factory's own
        // shape survives.
        if (!cell->collider) cell->collider = object->GetComponent<engine::PolygonCollider2D>();
        if (!cell->collider) cell->collider = object->AddComponent<engine::PolygonCollider2D>();
        if (cell->collider->points.empty()) cell->collider->points = outline;
        // Appending in list order is what makes field.grids[id] the cell with that number.
        field.grids.push_back(cell);
    }
    for (const auto& line : lines) {
        CrushGroup group;
        for (int id : line) group.grids.push_back(field.grids[size_t(id)]);
        field.crushGroups.push_back(std::move(group));
    }
    for (size_t i = 0; i < slots.size(); ++i) {
        engine::GameObject* slot =
            engine::GameObject::Create(engine::Format("GroupPivot_{0}", i), &field.transform());
        slot->transform().SetLocalPosition({slots[i][0], slots[i][1], slots[i][2]});
        field.groupPivots.push_back(&slot->transform());
    }
    // Comes last, once the cells, lines and slots are all in place.
    field.RebuildFitTable();
    return true;
}

engine::Vec3 BoardLayout::CubeToLocal(HexCoord pos) const {
    // One step along a row, (0, 1, -1), gives y - z = 2 and so x = 0.72 at the default pitch. A
    // step to the next row, (1, 0, -1), gives (0.36, 0.62), which is also 0.72 long.
    return {cellPitch * float(pos.y - pos.z) * 0.5f, cellPitch * float(pos.x) * std::sqrt(3.0f) * 0.5f, 0};
}

}  // namespace Puzzle
