#include "app/GameScene.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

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
    sprite->sprite = ResourceTable::Instance().LoadSprite(art);
    sprite->sortingOrder = order;
    return sprite;
}

RectTransform* UiObject(const char* name, Transform* parent, Vec2 anchor, Vec2 position, Vec2 size) {
    RectTransform* rt = RectTransform::Create(name, parent);
    rt->anchorMin = rt->anchorMax = anchor;
    rt->sizeDelta = size;
    rt->SetAnchoredPosition(position);
    return rt;
}

struct TitleText {
    Text* face = nullptr;
    Text* shadow = nullptr;
};

// A centred one-line label over a soft dark copy of itself a few units lower, so that it stands out on
// any background.
TitleText AddTitleText(Transform* parent, const char* name, Vec2 position, int size, Color color,
                       const std::string& content) {
    const Vec2 box{320, float(size) * 1.6f};
    auto make = [&](const char* objectName, Vec2 at, Color tint) {
        auto* text = UiObject(objectName, parent, {0.5f, 0.5f}, at, box)->gameObject().AddComponent<Text>();
        text->text = content;
        text->fontSize = size;
        text->color = tint;
        text->alignment = TextAnchor::MiddleCenter;
        text->horizontalOverflow = HorizontalWrapMode::Overflow;
        text->verticalOverflow = VerticalWrapMode::Overflow;
        text->raycastTarget = false;
        return text;
    };
    TitleText out;
    out.shadow = make("Shadow", {position.x, position.y - float(size) * 0.07f}, Color::Hex(0x0C0830, 0.75f));
    out.face = make(name, position, color);
    return out;
}

/// The score at the top of the screen: counts up to the current score of the unfinished-game record,
/// swells a little on each gain, and logs every change (one per placement).
class ScoreDisplay : public Component {
public:
    Text* face = nullptr;
    Text* shadow = nullptr;

protected:
    void Start() override {
        _target = _shown = GameDataManager::Data().curScore;
        Show();
    }
    void LateUpdate() override {
        int score = GameDataManager::Data().curScore;
        if (score != _target) {
            log::Info("score {0} (+{1})", score, score - _target);
            _from = _shown;
            _target = score;
            _elapsed = 0;
        }
        if (_shown == _target && _elapsed >= kCountTime) return;
        _elapsed = std::min(kCountTime, _elapsed + world().time().deltaTime);
        float t = _elapsed / kCountTime;
        float eased = 1 - (1 - t) * (1 - t);
        _shown = t >= 1 ? _target : _from + int(std::lround(float(_target - _from) * eased));
        // A swell that peaks early and settles as the count finishes.
        transform().SetLocalScale(1 + 0.16f * std::sin(std::min(1.f, t * 1.6f) * 3.14159265f));
        Show();
    }

private:
    static constexpr float kCountTime = 0.45f;

    void Show() {
        std::string text = std::to_string(_shown);
        if (face) face->text = text;
        if (shadow) shadow->text = text;
    }

    int _target = 0, _shown = 0, _from = 0;
    float _elapsed = kCountTime;
};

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
    ResourceTable& table = ResourceTable::Instance();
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
    GameObject* canvasObject = world.CreateObject("Canvas");
    canvasObject->AddComponent<RectTransform>();
    canvasObject->AddComponent<Canvas>()->sortingOrder = 1;
    canvasObject->AddComponent<CanvasScaler>()->screenMatchMode = ScreenMatchMode::Expand;
    canvasObject->AddComponent<GameUIManager>();
    Transform* root = &canvasObject->transform();

    RectTransform* scoreRoot = UiObject("Score", root, {0.5f, 1}, {0, -150}, {280, 100});
    RectTransform* plate = UiObject("Plate", &scoreRoot->transform(), {0.5f, 0.5f}, {0, 0}, {280, 100});
    auto* plateImage = plate->gameObject().AddComponent<Image>();
    plateImage->sprite = ResourceTable::Instance().LoadSprite("art/ui/score_plate");
    plateImage->raycastTarget = false;

    AddTitleText(&scoreRoot->transform(), "ScoreTitle", {0, 78}, 34, Color::Hex(0xFFD66B), "得分");
    TitleText number = AddTitleText(&plate->transform(), "Value", {0, 2}, 60, Color::White(), "0");
    auto* display = plate->gameObject().AddComponent<ScoreDisplay>();
    display->face = number.face;
    display->shadow = number.shadow;
}

// Starts play at once: the unfinished game when one was saved, else a fresh set of pieces.
void StartPlay(World& world) {
    GameObject* controller = world.CreateObject("GameManager");
    controller->AddComponent<GameManager>();
    controller->AddComponent<TutorialManager>();
    auto* game = controller->AddComponent<GameDataManager>();
    Puzzle::HexField* field = Puzzle::HexField::inst();
    if (!field) return;
    game->Inits();
    field->ClearGroups();
    field->ResetField();
    // The saved cells and pieces; with none saved (or a record that does not fit) a fresh set is drawn.
    field->LoadGameData();
    log::Info("game scene: score {0}", GameDataManager::Data().curScore);
}

void BuildGameScene(World& world) {
    BuildCamera(world);
    AddSprite(world.CreateObject("Background"), "art/ui/bg_game", kBackgroundOrder);
    if (!BuildBoard(world)) {
        log::Error("game scene: the board layout could not be used");
        return;
    }
    BuildInterface(world);
    StartPlay(world);
}

}  // namespace

void RegisterGameScene(World& world) {
    Puzzle::RegisterBoardTemplates(ResourceTable::Instance());
    world.RegisterScene(int(SceneIndex::Game), BuildGameScene);
}

}  // namespace app
