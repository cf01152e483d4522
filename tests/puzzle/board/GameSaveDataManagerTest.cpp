/*
 * Checks that a game survives being saved and started again, and what happens to records that
 * cannot be used. The round trip builds a scene in one world, saves, closes the store, then builds
 * a second world over the same folder and lets HexField::Init restore the game. The tests of bad
 * records skip the saving and put a record straight into the manager before Init, which decides
 * between resuming, repairing and starting anew. Snapshot gathers the state to compare, since the
 * objects of the first world are gone by then.
 */
#include "puzzle/board/GameSaveDataManager.h"

#include <gtest/gtest.h>

#include <optional>
#include <tuple>

#include "BoardFixture.h"

namespace {

using namespace BoardTesting;

// Holds plain values and no pointers, so it stays valid after the world it was taken from is
// destroyed.
struct Snapshot {
    std::vector<std::tuple<int, int>> cells;             // id, colour
    std::vector<std::tuple<int, int, int, int>> pieces;  // slot, shape, colour, status
    int score = 0, streak = 0, totalCrush = 0, crush2 = 0, refreshes = 0, step = 0;

    // Empty cells and empty slots are left out, but each entry carries its cell id or slot number,
    // so a block or piece restored in the wrong place still makes a difference. Entries follow the
    // order of the field's own lists, which the comparison relies on.
    static Snapshot Of(const HexField& field, const GameSaveData& data) {
        Snapshot s;
        for (const HexGrid* cell : field.grids)
            if (cell->block) s.cells.emplace_back(cell->id, int(cell->block->color));
        for (size_t i = 0; i < field.hexGroups.size(); ++i)
            if (const HexGroup* g = field.hexGroups[i].Get())
                s.pieces.emplace_back(int(i), g->id, int(g->color), int(g->Status));
        s.score = data.curScore;
        s.streak = data.continueCrush;
        s.totalCrush = data.totalCrush;
        s.crush2 = data.lots_crush2;
        s.refreshes = data.refreshItem;
        s.step = data.step;
        return s;
    }
    // Compares member by member, so a field added to the struct is covered as soon as `Of` fills
    // it.
    bool operator==(const Snapshot&) const = default;
};

// Plays part of a game in one world, saves as a pause would, then starts the game scene again in a new
// world over the same store.
class GameSaveDataManagerTest : public testing::Test {
protected:
    // One folder for the whole test, so both of its worlds work on the same stored records.
    DataDir dataDir;
};

TEST_F(GameSaveDataManagerTest, SaveThenRestoreGivesTheSameGame) {
    // Declared outside the block because it has to outlast the first world.
    Snapshot saved;
    {
        engine::World world;
        engine::ResourceTable table;
        // Makes the dealt pieces repeatable. The second world does not set the seed again, so
        // equal pieces there point to the record and not to a repeated deal.
        engine::SetRandomSeed(5);
        Scene scene = BuildScene(table);
        scene.field->Init();
        auto& data = GameSaveDataManager::Instance().data;
        for (HexCoord c : {HexCoord{0, 0, 0}, HexCoord{1, 0, -1}, HexCoord{-2, 1, 1}})
            scene.field->FindGrid(c)->SpawnBlock(BlockColorType::orange);
        scene.field->FindGrid({4, 0, -4})->SpawnBlock(BlockColorType::pink);
        // The piece is recycled first, while the slot still leads to it; the slot is cleared
        // afterwards.
        scene.field->hexGroups[1]->Recycle();  // one slot emptied by a placement
        scene.field->hexGroups[1].Reset();
        // The blocks and slots were changed by hand, and the piece status is part of the snapshot,
        // so it is brought up to date before the snapshot is taken.
        scene.field->UpdateGroupStatus();
        // None of these values is 0, so a counter that came back as 0 would be noticed.
        data.curScore = 321;
        data.continueCrush = 2;
        data.totalCrush = 7;
        data.lots_crush2 = 2;
        data.refreshItem = 1;
        data.step = 14;
        saved = Snapshot::Of(*scene.field, data);
        ASSERT_TRUE(GameSaveDataManager::Instance().Save());
        UserGameDataManager::Instance().Save();
    }
    // Closes the store after the first world has gone, so the second has to work from what was
    // written to the folder.
    OrvoFramework::SaveStoreService::Reset();
    {
        engine::World world;
        engine::ResourceTable table;
        Scene scene = BuildScene(table);
        scene.field->Init();
        EXPECT_EQ(Snapshot::Of(*scene.field, GameSaveDataManager::Instance().data), saved);
        // A slot emptied by a placement stays empty; restoring does not deal a new piece into it.
        EXPECT_EQ(scene.field->hexGroups[1].Get(), nullptr);
    }
}

TEST_F(GameSaveDataManagerTest, LostGameIsNotResumed) {
    {
        engine::World world;
        engine::ResourceTable table;
        Scene scene = BuildScene(table);
        scene.field->Init();
        scene.field->FindGrid({0, 0, 0})->SpawnBlock(BlockColorType::green);
        GameSaveDataManager::Instance().data.curScore = 90;
        // Has to come before Save, so that the game is already over when it is stored.
        GameDataManager::SetGameProcess(GameProcess::Over);
        ASSERT_TRUE(GameSaveDataManager::Instance().Save());
        UserGameDataManager::Instance().Save();
    }
    OrvoFramework::SaveStoreService::Reset();
    {
        engine::World world;
        engine::ResourceTable table;
        Scene scene = BuildScene(table);
        scene.field->Init();
        const GameSaveData& data = GameSaveDataManager::Instance().data;
        // Score 0, streak -1, an empty board and a piece in every slot are the marks of a new
        // game, as opposed to one resumed at 90 points.
        EXPECT_EQ(data.curScore, 0);
        EXPECT_EQ(data.continueCrush, -1);
        for (const HexGrid* cell : scene.field->grids) EXPECT_EQ(cell->block, nullptr);
        for (const auto& piece : scene.field->hexGroups) EXPECT_TRUE(piece);
        EXPECT_EQ(GameDataManager::gameProcess(), GameProcess::Gameing);
    }
}

TEST_F(GameSaveDataManagerTest, RecordThatDoesNotFitTheBoardIsDiscardedWhole) {
    struct Case {
        const char* name;
        GameSaveData record;
    };
    // The score of 500 is a marker: reading 0 after Init shows that the record was dropped along
    // with its bad cell.
    auto with = [](std::vector<GridSaveData> cells, std::vector<GroupSaveData> pieces) {
        GameSaveData d;
        d.gridData = std::move(cells);
        d.groupData = std::move(pieces);
        d.curScore = 500;
        return d;
    };
    // The board has 61 cells with ids 0 to 60, so 61 is the first id beyond it. That record also
    // holds a good cell 3, which must not be restored on its own.
    const Case cases[] = {
        {"cell beyond the board", with({{3, BlockColorType::blue}, {61, BlockColorType::blue}}, {})},
        {"negative cell", with({{-1, BlockColorType::blue}}, {})},
        {"colour out of range", with({{3, BlockColorType(9)}}, {})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::World world;
        engine::ResourceTable table;
        Scene scene = BuildScene(table);
        // Set after the scene is built and before Init, which is the step that examines the
        // record.
        GameSaveDataManager::Instance().data = c.record;
        scene.field->Init();
        const GameSaveData& data = GameSaveDataManager::Instance().data;
        EXPECT_EQ(data.curScore, 0);
        for (const HexGrid* cell : scene.field->grids) EXPECT_EQ(cell->block, nullptr);
        for (const auto& piece : scene.field->hexGroups) EXPECT_TRUE(piece);
    }
}

// A bad piece entry costs only that entry: the board, the score and the other pieces are restored.
TEST_F(GameSaveDataManagerTest, BadPieceEntriesAreSkippedAndTheRestIsRestored) {
    // The bad entry lists slot, shape and colour, in that order.
    struct Case {
        const char* name;
        GroupSaveData bad;
    } cases[] = {
        {"slot beyond the slots", {3, 1, BlockColorType::green}},
        {"negative slot", {-1, 1, BlockColorType::green}},
        {"slot given twice", {0, 2, BlockColorType::pink}},
        {"unknown shape", {1, 77, BlockColorType::green}},
        {"colour out of range", {1, 2, BlockColorType(9)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::World world;
        engine::ResourceTable table;
        Scene scene = BuildScene(table);
        GameSaveData record;
        record.gridData = {{3, BlockColorType::blue}};
        // The bad entry stands between two good ones, so the pieces for slots 0 and 2 come back
        // only if the restore carries on past it.
        record.groupData = {{0, 1, BlockColorType::orange}, c.bad, {2, 3, BlockColorType::purple}};
        record.curScore = 500;
        // Filled in so that the check for an empty log at the end of the case means something.
        record.moveLog = "hc1 0000000000000001 0.0.0 3 0.5";
        GameSaveDataManager::Instance().data = record;
        scene.field->Init();
        const GameSaveData& data = GameSaveDataManager::Instance().data;
        EXPECT_EQ(data.curScore, 500);
        ASSERT_NE(scene.field->grids[3]->block, nullptr);
        ASSERT_TRUE(scene.field->hexGroups[0]);
        // When slot 0 is given twice the first entry wins: shape 1 in orange stays, and shape 2 in
        // pink is dropped.
        EXPECT_EQ(scene.field->hexGroups[0]->id, 1);
        EXPECT_EQ(scene.field->hexGroups[0]->color, BlockColorType::orange);
        ASSERT_TRUE(scene.field->hexGroups[2]);
        EXPECT_EQ(scene.field->hexGroups[2]->id, 3);
        // Looks at the cases whose bad entry names slot 1: the slot is left empty and no
        // substitute piece is dealt.
        if (c.bad.index == 1) {
            EXPECT_FALSE(scene.field->hexGroups[1]);
        }
        // The pieces are no longer those the game was dealt: the game is no longer recorded.
        EXPECT_EQ(data.moveLog, "");
    }
}

// Stored records are looked up by these keys, so a changed key would leave existing ones unfound.
TEST_F(GameSaveDataManagerTest, RecordsAreStoredUnderTheirClassNames) {
    EXPECT_EQ(GameSaveDataManager::Key(), "GameSaveData");
    EXPECT_EQ(GameConfigManager::Key(), "GameConfig");
}

TEST_F(GameSaveDataManagerTest, CaptureWithoutABoardKeepsTheLastOne) {
    // No scene is built, so there is no HexField to read when Save runs. The lists already in the
    // record must then be kept, not replaced by empty ones.
    engine::World world;
    auto& data = GameSaveDataManager::Instance().data;
    data.gridData = {{5, BlockColorType::pink}};
    data.groupData = {{2, 4, BlockColorType::blue}};
    ASSERT_TRUE(GameSaveDataManager::Instance().Save());
    ASSERT_EQ(data.gridData.size(), 1u);
    EXPECT_EQ(data.groupData.size(), 1u);
}

}  // namespace
