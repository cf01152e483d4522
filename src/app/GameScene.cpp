#include "app/GameScene.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "app/GameHud.h"
#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/ResourceTable.h"
#include "engine/SpriteRenderer.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "framework/AdaptationCamera2D.h"
#include "framework/AdaptationCanvas.h"
#include "framework/ResManager.h"
#include "framework/SpriteAdapter.h"
#include "puzzle/board/BoardLayout.h"
#include "puzzle/board/BoardTemplates.h"
#include "puzzle/board/HexField.h"
#include "puzzle/board/HexGrid.h"
#include "puzzle/screens/GameUIManager.h"
#include "puzzle/session/GameDataManager.h"
#include "puzzle/session/GameManager.h"
#include "puzzle/session/SceneIndex.h"
#include "puzzle/session/TutorialManager.h"

namespace app {

using namespace engine;

namespace {

constexpr int kBackgroundOrder = -100, kPlateOrder = -50, kSlotOrder = -20;

SpriteRenderer* AddSprite(GameObject* object, std::string_view art, int order) {
    auto* sprite = object->AddComponent<SpriteRenderer>();
    sprite->sprite = OrvoFramework::ResManager::Instance().table().LoadSprite(art);
    sprite->sortingOrder = order;
    return sprite;
}

void BuildCamera(World& world) {
    GameObject* cameraObject = world.CreateObject("Main Camera");
    cameraObject->transform().SetLocalPosition({0, 0, -10});
    auto* camera = cameraObject->AddComponent<Camera>();
    camera->isMain = true;
    camera->orthographicSize = 6.4f;
    camera->backgroundColor = Color::Hex(0x1b1640);
    cameraObject->AddComponent<OrvoFramework::AdaptationCamera2D>();
}

// The board and its slots from the layout asset; false when the layout cannot be used.
bool BuildBoard(World& world) {
    std::optional<Puzzle::BoardLayout> layout = Puzzle::BoardLayout::Load();
    if (!layout) return false;
    GameObject* fieldObject = world.CreateObject("HexField");
    auto* field = fieldObject->AddComponent<Puzzle::HexField>();
    ResourceTable& table = OrvoFramework::ResManager::Instance().table();
    if (!layout->Apply(*field, [&table](Transform* parent) { return table.Instantiate("HexGrid", parent); }))
        return false;

    // The plate sits under the cells, centred on them, and shakes with them.
    Vec3 centre{0, 0, 0};
    for (const auto& cell : layout->cells) centre = centre + Vec3{cell.position[0], cell.position[1], 0};
    float n = float(std::max<size_t>(1, layout->cells.size()));
    GameObject* plate = world.CreateObject("BoardBack", field->boardField);
    plate->transform().SetLocalPosition({centre.x / n, centre.y / n, 0});
    AddSprite(plate, "art/board/board_back", kPlateOrder);

    for (Transform* pivot : field->groupPivots) {
        GameObject* back = world.CreateObject("SlotBack", pivot);
        back->transform().SetLocalScale(0.9f);  // a finger-wide gap between the pads and to the screen edges
        AddSprite(back, "art/board/slot_back", kSlotOrder);
    }
    return true;
}

void BuildInterface(World& world) {
    world.CreateObject("EventSystem")->AddComponent<EventSystem>();
    BuildGameHud(world);
}

// The game session: GameManager starts the first game at the scene's first frame (the unfinished game,
// a fresh one, or the tutorial step for a new player), GameDataManager runs it, TutorialManager guides.
void BuildSession(World& world) {
    GameObject* controller = world.CreateObject("GameManager");
    controller->AddComponent<GameDataManager>();
    controller->AddComponent<TutorialManager>();
    controller->AddComponent<GameManager>();
}

void BuildGameScene(World& world) {
    BuildCamera(world);
    SpriteRenderer* background =
        AddSprite(world.CreateObject("Background"), "art/ui/bg_game", kBackgroundOrder);
    // The background covers the whole view on tall and wide screens alike.
    if (Camera* camera = Camera::main()) {
        auto* adapter = camera->gameObject().AddComponent<OrvoFramework::SpriteAdapter>();
        adapter->Members.push_back({background, OrvoFramework::SpriteAdapter::EFillModel::Full});
        adapter->Adapt();
    }
    if (!BuildBoard(world)) {
        log::Error("game scene: the board layout could not be used");
        return;
    }
    BuildInterface(world);
    BuildSession(world);
}

}  // namespace

void RegisterGameScene(World& world) {
    Puzzle::RegisterBoardTemplates(OrvoFramework::ResManager::Instance().table());
    world.RegisterScene(int(SceneIndex::Game), BuildGameScene);
}

}  // namespace app
