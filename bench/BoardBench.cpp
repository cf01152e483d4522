// The board's rule core on the 61-cell board, half full, with stand-in templates (no art): the status
// update of three offered pieces, the fit count of one shape, one refill of the slots, and the drop of a
// piece (landing, clearing, scoring and the status update that follows). Run with
// --benchmark_repetitions for medians.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "engine/CircleCollider2D.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/ResourceTable.h"
#include "engine/World.h"
#include "engine/device/Random.h"
#include "framework/Framework.h"
#include "framework/PoolObject.h"
#include "framework/ResManager.h"
#include "framework/SaveStoreService.h"
#include "puzzle/board/BoardLayout.h"
#include "puzzle/board/HexBlock.h"
#include "puzzle/board/HexField.h"
#include "puzzle/board/HexGrid.h"
#include "puzzle/board/HexGroup.h"
#include "puzzle/board/HexGroupConfig.h"
#include "puzzle/session/GameDataManager.h"

using namespace Puzzle;

namespace {

// Shared setup for the benchmarks below: a world with one HexField and a fixed set of filled
// cells. Each benchmark builds its own scene, so no pieces or blocks carry over from one to the
// next.
struct BoardScene {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "honeycomb_board_bench";
    std::unique_ptr<engine::World> world;
    engine::ResourceTable table;
    HexField* field = nullptr;
    // Ids of the cells that Refill fills. After the constructor the list no longer changes, so
    // each refill gives the same board.
    std::vector<int> filled;

    BoardScene() {
        // The old folder and the save store's state go first, before any game component exists, so
        // that a former run can't influence this one.
        std::filesystem::remove_all(dir);
        OrvoFramework::SetDataDir(dir.string());
        OrvoFramework::SaveStoreService::Reset();
        world = std::make_unique<engine::World>();
        OrvoFramework::ResManager::Instance().SetTable(&table);
        table.RegisterTemplate("HexBlock", [](engine::Transform* parent) {
            engine::GameObject* o = engine::GameObject::Create("HexBlock", parent);
            o->AddComponent<OrvoFramework::PoolObject>();
            o->AddComponent<HexBlock>();
            return o;
        });
        table.RegisterTemplate("HexGroup", [](engine::Transform* parent) {
            engine::GameObject* o = engine::GameObject::Create("HexGroup", parent);
            o->AddComponent<OrvoFramework::PoolObject>();
            o->AddComponent<engine::CircleCollider2D>();
            engine::GameObject::Create("blockRoot", &o->transform());
            o->AddComponent<HexGroup>();
            return o;
        });
        engine::GameObject::Create("Session")->AddComponent<GameDataManager>();
        field = engine::GameObject::Create("HexField")->AddComponent<HexField>();
        BoardLayout::Load()->Apply(*field);
        // A fixed seed makes the choice of filled cells repeatable. Each cell then draws 0 or 1
        // and is filled on 0, which gives about half the board.
        engine::SetRandomSeed(2024);
        for (HexGrid* cell : field->grids)
            if (engine::RandomRange(0, 2) == 0) filled.push_back(cell->id);
        // No line may be full at rest.
        for (const CrushGroup& line : field->crushGroups) {
            // A line counts as full if every one of its cells is in the list; it then loses its
            // first cell. One pass is enough, because taking a cell out can't fill a line that was
            // checked earlier.
            bool full = true;
            for (HexGrid* cell : line.grids)
                full = full && std::find(filled.begin(), filled.end(), cell->id) != filled.end();
            if (full) std::erase(filled, line.grids.front()->id);
        }
        Refill();
    }
    ~BoardScene() {
        // The world goes first, while the table that ResManager points to and the data folder
        // still exist. Left to the implicit member order, the table would be destroyed before the
        // world.
        world.reset();
        OrvoFramework::SaveStoreService::Reset();
        std::filesystem::remove_all(dir);
    }
    // Empties the board, then puts the same blocks back. Ids serve as indexes into grids, so a
    // cell's id must equal its position there.
    void Refill() {
        field->ResetField();
        for (int id : filled) field->grids[size_t(id)]->SpawnBlock(BlockColorType::blue);
    }
};

// The missing clearing-effect templates would log on every clear.
void Quiet() {
    engine::log::SetSink([](engine::LogLevel, const std::string&) {});
}

void BM_UpdateGroupStatus(benchmark::State& state) {
    Quiet();
    BoardScene scene;
    scene.field->SpawnGroup(0, 2, BlockColorType::green);
    scene.field->SpawnGroup(1, 13, BlockColorType::pink);
    scene.field->SpawnGroup(2, 25, BlockColorType::orange);
    // One untimed call first, so the timed calls repeat the update on pieces that already have
    // their status.
    scene.field->UpdateGroupStatus();
    for (auto _ : state) scene.field->UpdateGroupStatus();
}
BENCHMARK(BM_UpdateGroupStatus)->Unit(benchmark::kNanosecond);

void BM_FitCountOfOneShape(benchmark::State& state) {
    Quiet();
    BoardScene scene;
    const HexGroupConfig& shape = *scene.field->FindConfig(13);
    int count = 0;
    // The running sum goes through DoNotOptimize, which keeps the compiler from dropping a call
    // whose result is otherwise unused.
    for (auto _ : state) benchmark::DoNotOptimize(count += scene.field->CalculateEnablePutCount(shape));
}
BENCHMARK(BM_FitCountOfOneShape)->Unit(benchmark::kNanosecond);

void BM_Refill(benchmark::State& state) {
    Quiet();
    BoardScene scene;
    for (auto _ : state) {
        scene.field->SpawnGroups();
        state.PauseTiming();
        scene.world->Step(0.2f);  // lets the pool hand out what it parked
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Refill)->Unit(benchmark::kMicrosecond);

// Times Release alone. A drop changes the board, so each pass rebuilds the board and the three
// pieces with the clock stopped.
void BM_DropWithStatusUpdate(benchmark::State& state) {
    Quiet();
    BoardScene scene;
    HexField& field = *scene.field;
    for (auto _ : state) {
        state.PauseTiming();
        scene.Refill();
        GameDataManager::SetGameProcess(GameProcess::Gameing);
        field.SpawnGroup(1, 13, BlockColorType::pink);
        field.SpawnGroup(2, 25, BlockColorType::orange);
        field.SpawnGroup(0, 1, BlockColorType::green);
        HexGroup* piece = field.hexGroups[0].Get();
        HexGrid* target = nullptr;
        // There is no early exit, so the last empty cell wins. One always exists, since the
        // constructor leaves a gap in each line.
        for (HexGrid* cell : field.grids)
            if (!cell->block) target = cell;
        piece->PickUp();
        engine::Vec2 p = target->transform().position().xy();
        // Aims the pointer below the cell by the piece's offset: for a cell at y 2 and an offset
        // of 1.5, the pointer is at y 0.5.
        p.y -= piece->MoveOffset().y;
        piece->DragTo(p);
        state.ResumeTiming();
        benchmark::DoNotOptimize(piece->Release(p));
        state.PauseTiming();
        scene.world->Step(0.2f);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DropWithStatusUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace
