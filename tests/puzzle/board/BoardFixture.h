#pragma once
// A board scene for the board's tests: the real layout asset and shapes, stand-in pooled templates
// (blocks and pieces without art), cells with plain shadow and mark children, and the session and screen
// controllers the board talks to. Records live in a data folder of the test's own.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/CircleCollider2D.h"
#include "engine/GameObject.h"
#include "engine/ResourceTable.h"
#include "engine/World.h"
#include "engine/device/Random.h"
#include "framework/Framework.h"
#include "framework/PoolObject.h"
#include "framework/ResManager.h"
#include "framework/SaveStoreService.h"
#include "puzzle/board/BoardLayout.h"
#include "puzzle/board/GameConfigManager.h"
#include "puzzle/board/GameSaveDataManager.h"
#include "puzzle/board/HexBlock.h"
#include "puzzle/board/HexField.h"
#include "puzzle/board/HexGrid.h"
#include "puzzle/board/HexGroup.h"
#include "puzzle/board/HexGroupConfig.h"
#include "puzzle/screens/GameUIManager.h"
#include "puzzle/server/UserGameDataManager.h"
#include "puzzle/session/GameDataManager.h"
#include "puzzle/session/GameManager.h"
#include "puzzle/session/TutorialManager.h"

namespace BoardTesting {

using namespace Puzzle;

// Compass steps on screen (rows of one x are horizontal).
constexpr HexCoord kE{0, 1, -1}, kW{0, -1, 1}, kNE{1, 0, -1}, kNW{1, -1, 0}, kSE{-1, 1, 0}, kSW{-1, 0, 1};

inline void RegisterStandIns(engine::ResourceTable& table) {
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
}

// A cell with inactive "shadow" and "selected" children, as the art's cells have.
inline engine::GameObject* MakeCell(engine::Transform* parent) {
    engine::GameObject* o = engine::GameObject::Create("HexGrid", parent);
    auto* cell = o->AddComponent<HexGrid>();
    cell->shadow = engine::GameObject::Create("shadow", &o->transform());
    cell->selected = engine::GameObject::Create("selected", &o->transform());
    cell->shadow->SetActive(false);
    cell->selected->SetActive(false);
    return o;
}

struct Scene {
    HexField* field = nullptr;
    GameDataManager* game = nullptr;
    GameUIManager* ui = nullptr;
    TutorialManager* tutorial = nullptr;
    GameManager* manager = nullptr;
};

// Builds the board scene into the current world, over `table`.
inline Scene BuildScene(engine::ResourceTable& table) {
    OrvoFramework::ResManager::Instance().SetTable(&table);
    RegisterStandIns(table);
    Scene s;
    engine::GameObject* session = engine::GameObject::Create("Session");
    s.game = session->AddComponent<GameDataManager>();
    s.manager = session->AddComponent<GameManager>();
    s.manager->SetEnabled(false);  // it would start a game at the first frame; these tests arrange the board
    s.ui = session->AddComponent<GameUIManager>();
    s.tutorial = session->AddComponent<TutorialManager>();
    s.field = engine::GameObject::Create("HexField")->AddComponent<HexField>();
    auto layout = BoardLayout::Load();
    EXPECT_TRUE(layout && layout->Apply(*s.field, MakeCell));
    UserGameDataManager::Instance().data.tutorialStep = 4;
    return s;
}

// A data folder per test, closed and removed afterwards.
class DataDir {
public:
    DataDir() {
        _dir =
            std::filesystem::temp_directory_path() /
            ("honeycomb_board_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(_dir);
        OrvoFramework::SetDataDir(_dir.string());
        OrvoFramework::SaveStoreService::Reset();
    }
    ~DataDir() {
        OrvoFramework::SaveStoreService::Reset();
        OrvoFramework::SetDataDir(".");
        std::filesystem::remove_all(_dir);
    }

private:
    std::filesystem::path _dir;
};

class BoardTest : public testing::Test {
protected:
    void SetUp() override {
        engine::SetRandomSeed(12345);
        scene = BuildScene(table);
        field = scene.field;
    }

    HexGrid* Cell(HexCoord c) const { return field->FindGrid(c); }
    GameSaveData& record() const { return GameSaveDataManager::Instance().data; }
    void Fill(const std::vector<HexCoord>& cells, BlockColorType color = BlockColorType::blue) {
        for (HexCoord c : cells) {
            HexGrid* cell = Cell(c);
            ASSERT_NE(cell, nullptr) << c.x << "," << c.y << "," << c.z;
            cell->SpawnBlock(color);
        }
    }
    // Every cell of the row x, except `except`.
    static std::vector<HexCoord> Row(int x, const std::vector<HexCoord>& except = {}) {
        std::vector<HexCoord> out;
        for (int y = -4; y <= 4; ++y) {
            HexCoord c{x, y, -x - y};
            if (c.z < -4 || c.z > 4) continue;
            bool skip = false;
            for (HexCoord e : except) skip = skip || e == c;
            if (!skip) out.push_back(c);
        }
        return out;
    }
    // Leaves only `cells` valid for landing.
    void OnlyValid(const std::vector<HexCoord>& cells) {
        for (HexGrid* cell : field->grids) cell->SetValid(false);
        for (HexCoord c : cells) Cell(c)->SetValid(true);
    }
    HexGroup* Offer(int slot, int shape, BlockColorType color = BlockColorType::green) {
        field->SpawnGroup(slot, shape, color);
        return field->hexGroups[size_t(slot)].Get();
    }
    // The pointer position that puts the piece's pivot block on `anchor` once it is held.
    static engine::Vec2 PointerOver(const HexGroup& group, const HexGrid& anchor) {
        engine::Vec2 target = anchor.transform().position().xy();
        engine::Vec2 pivot = group.pivotBlock ? group.pivotBlock->localPosition().xy() : engine::Vec2{};
        engine::Vec2 offset = group.MoveOffset();
        return {target.x - offset.x - pivot.x, target.y - offset.y - pivot.y};
    }
    // Picks the piece up, drags its pivot over `anchor` and releases it there.
    bool Drop(HexGroup* group, HexCoord anchor) {
        EXPECT_TRUE(group->PickUp());
        engine::Vec2 p = PointerOver(*group, *Cell(anchor));
        group->DragTo(p);
        return group->Release(p);
    }
    int BlockCount() const {
        int n = 0;
        for (const HexGrid* cell : field->grids) n += cell->block != nullptr;
        return n;
    }

    DataDir dataDir;
    engine::World world;
    engine::ResourceTable table;
    Scene scene;
    HexField* field = nullptr;
};

}  // namespace BoardTesting
