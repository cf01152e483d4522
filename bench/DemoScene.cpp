/*
 * Builds a small interactive scene in two halves: sprites in world space (board, slot, sparkles,
 * draggable piece) and a canvas with two texts and a button. RegisterDemoScene hands the world one
 * builder that runs BuildWorld and then BuildInterface. After that, control comes through
 * component callbacks: mouse events drive DraggablePiece, which uses the world's tweens and the
 * sparkle emitter, while FitDesignArea resizes the camera in each LateUpdate. The constants below
 * tie the halves of a drag together, since layout and release use the same home position and rest
 * scale.
 */
#include "DemoScene.h"

#include "app/UiBuild.h"

#include <array>
#include <cmath>

#include "engine/Camera.h"
#include "engine/CircleCollider2D.h"
#include "engine/Input.h"
#include "engine/ParticleSystem.h"
#include "engine/ResourceTable.h"
#include "engine/SpriteRenderer.h"
#include "engine/Tween.h"
#include "engine/World.h"
#include "engine/device/Random.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "framework/GameTips.h"

namespace app {

using namespace engine;

namespace {

constexpr float kCellPitch = 0.72f;  // centre to centre along a row, world units
constexpr int kBoardRadius = 4;      // a hexagon of side 5: 61 cells
constexpr Vec3 kBoardCentre{0, 0.9f, 0};
constexpr Vec3 kPieceHome{0, -3.75f, 0};
constexpr float kPieceRestScale = 0.8f;
constexpr float kPieceHeldScale = 1.1f;  // a little larger than a cell: it reads as lifted

const std::array<const char*, 5> kBlockArt = {"art/block/block_blue", "art/block/block_green",
                                              "art/block/block_orange", "art/block/block_pink",
                                              "art/block/block_purple"};

/// World position of a pointy-top cell at cube coordinates (x, z); y = -x - z.
Vec3 CellPosition(int x, int z) {
    // Each step in z moves half a pitch right and one row down, a row being the pitch times
    // sqrt(3)/2. Cell (1, 2) gives px = 0.72 * 2 = 1.44 and py = -0.6235 * 2 = -1.247, so it lands
    // at (1.44, -0.347) once the board centre is added.
    float px = kCellPitch * (float(x) + float(z) * 0.5f);
    float py = -kCellPitch * std::sqrt(3.f) * 0.5f * float(z);
    return {kBoardCentre.x + px, kBoardCentre.y + py, 0};
}

// Sorting orders used in this scene, back to front: background -100, board back -50, slot -20,
// empty cells -10, blocks 0, piece 10, sparkles 20. A new sprite has to fit into this sequence.
SpriteRenderer* AddSprite(GameObject* object, std::string_view art, int order) {
    auto* sprite = object->AddComponent<SpriteRenderer>();
    sprite->sprite = ResourceTable::Instance().LoadSprite(art);
    sprite->sortingOrder = order;
    return sprite;
}

/// A sparkle burst that plays each time it is activated.
ParticleSystem* AddSparkles(GameObject* object) {
    auto* fx = object->AddComponent<ParticleSystem>();
    fx->sprite = ResourceTable::Instance().LoadSprite("art/fx/particle_star");
    fx->blendMode = BlendMode::Additive;
    fx->sortingOrder = 20;
    fx->main.looping = false;
    fx->main.duration = 0.6f;
    fx->main.playOnAwake = false;
    fx->main.startLifetime = {0.35f, 0.7f};
    fx->main.startSpeed = {1.5f, 3.5f};
    fx->main.startSize = {0.12f, 0.3f};
    fx->main.startColor = {Color::Hex(0xfff3b0), Color::Hex(0xffb347)};
    fx->main.gravityModifier = 0.15f;
    // The one emitter is moved to each release point, so particles must live in world space; in
    // local space a second release would drag along those still in flight.
    fx->main.simulationSpace = ParticleSimulationSpace::World;
    // No continuous emission: the whole effect is a single burst of 28 at time 0.
    fx->emission.rateOverTime = 0;
    fx->emission.bursts = {{0, 28}};
    fx->shape.type = ParticleShapeType::Circle;
    fx->shape.radius = 0.3f;
    fx->colorOverLifetime.enabled = true;
    fx->colorOverLifetime.color.alphaKeys = {{0, 1}, {0.6f, 0.9f}, {1, 0}};
    fx->sizeOverLifetime.enabled = true;
    fx->sizeOverLifetime.size = AnimationCurve::Line(0, 1, 1, 0.3f);
    return fx;
}

/// The hexagon the player drags: it lifts under the finger, follows it, and flies home when let go.
class DraggablePiece : public Component {
public:
    // Not owned and may be null, in which case a release simply has no sparkles.
    ParticleSystem* sparkles = nullptr;

    void OnMouseDown() override {
        // Must come before the new scale tween. A flight home still running from the last release
        // would otherwise pull the piece away from the finger, and killing tweens afterwards would
        // hit the lift as well.
        world().tweens().KillTweensOf(&gameObject());
        world().tweens().Scale(transform(), kPieceHeldScale, 0.12f).SetEase(Ease::OutQuad);
        Follow();
    }
    void OnMouseDrag() override { Follow(); }
    void OnMouseUp() override {
        if (sparkles) {
            // Places the emitter where the piece was let go, before the flight home begins to move
            // it.
            sparkles->transform().SetPosition(transform().position());
            sparkles->Play();
        }
        TweenManager& tweens = world().tweens();
        // A local move reaches the slot only because the piece has no parent, so local and world
        // positions agree. It also brings z back from the -1 of the drag to 0.
        tweens.LocalMove(transform(), kPieceHome, 0.45f).SetEase(Ease::OutBack);
        tweens.Scale(transform(), kPieceRestScale, 0.3f).SetEase(Ease::OutQuad);
    }

private:
    void Follow() {
        Camera* camera = Camera::main();
        // Without a main camera the pointer cannot be mapped to the world, so the piece stays
        // where it is.
        if (!camera) return;
        Vec3 at = camera->ScreenToWorldPoint(Input::pointerPosition());
        // Float above the finger so the piece stays visible while held.
        transform().SetPosition({at.x, at.y + 1.0f, -1});
    }
};

/// Keeps the 7.2 x 12.8 design area in view whatever the window's shape: a narrower screen shows the
/// full width, a wider one the full height.
class FitDesignArea : public Component {
protected:
    // Runs every frame, so a resized window is picked up without any event. It needs a Camera on
    // the same object, which BuildWorld adds first.
    void LateUpdate() override {
        auto* camera = GetComponent<Camera>();
        float aspect = camera->aspect();
        // The size is half the visible height. At aspect 0.5, below the design's 0.5625, it
        // becomes 3.6 / 0.5 = 7.2: a view 14.4 high and exactly 7.2 wide. At 0.5625 or wider it
        // stays at 6.4.
        camera->orthographicSize =
            aspect < kDesignAspect ? kDesignWidth * 0.5f / aspect : kDesignHeight * 0.5f;
    }

private:
    static constexpr float kDesignWidth = 7.2f, kDesignHeight = 12.8f,
                           kDesignAspect = kDesignWidth / kDesignHeight;
};

void BuildWorld(World& world) {
    GameObject* cameraObject = world.CreateObject("Main Camera");
    cameraObject->transform().SetLocalPosition({0, 0, -10});
    auto* camera = cameraObject->AddComponent<Camera>();
    camera->isMain = true;
    camera->orthographicSize = 6.4f;
    camera->backgroundColor = Color::Hex(0x1b1640);
    cameraObject->AddComponent<FitDesignArea>();

    AddSprite(world.CreateObject("Background"), "art/ui/bg_game", -100);

    GameObject* board = world.CreateObject("Board");
    board->transform().SetLocalPosition(kBoardCentre);
    AddSprite(world.CreateObject("BoardBack", &board->transform()), "art/board/board_back", -50);

    // A pleasing scatter of placed blocks, the same for every seed-1 run.
    for (int x = -kBoardRadius; x <= kBoardRadius; ++x)
        for (int z = -kBoardRadius; z <= kBoardRadius; ++z) {
            // Of the 81 (x, z) pairs only those with all three cube coordinates within the radius
            // are kept: (4, -4) has y = 0 and stays, (4, 4) has y = -8 and is a cut corner.
            int y = -x - z;
            if (std::abs(y) > kBoardRadius) continue;
            GameObject* cell = world.CreateObject("Cell", nullptr);
            // CellPosition already includes the board centre, so cells are created without a
            // parent; under the board object the centre would be added twice.
            cell->transform().SetLocalPosition(CellPosition(x, z));
            AddSprite(cell, "art/board/cell_empty", -10);
            // The art is drawn only for cells that get a block, so changing the loop order, the
            // threshold or the number of draws alters every later cell, and with it the
            // benchmark's load.
            if (RandomRange(0, 100) < 30) {
                GameObject* block = world.CreateObject("Block", &cell->transform());
                // The index must stay within 0 to 4, which relies on RandomRange excluding its
                // upper bound.
                AddSprite(block, kBlockArt[size_t(RandomRange(0, int(kBlockArt.size())))], 0);
            }
        }

    GameObject* slot = world.CreateObject("Slot");
    slot->transform().SetLocalPosition(kPieceHome);
    AddSprite(slot, "art/board/slot_back", -20);

    GameObject* sparkleObject = world.CreateObject("Sparkles");
    sparkleObject->SetActive(false);  // configured before its first activation, which would play it
    ParticleSystem* sparkles = AddSparkles(sparkleObject);
    sparkleObject->SetActive(true);

    GameObject* piece = world.CreateObject("Piece");
    piece->transform().SetLocalPosition(kPieceHome);
    piece->transform().SetLocalScale(kPieceRestScale);
    AddSprite(piece, "art/block/block_orange", 10);
    auto* collider = piece->AddComponent<CircleCollider2D>();
    collider->radius = 0.6f;
    piece->AddComponent<DraggablePiece>()->sparkles = sparkles;
}

void BuildInterface(World& world) {
    world.CreateObject("EventSystem")->AddComponent<EventSystem>();

    GameObject* canvasObject = world.CreateObject("Canvas");
    canvasObject->AddComponent<RectTransform>();
    canvasObject->AddComponent<Canvas>()->sortingOrder = 1;
    auto* scaler = canvasObject->AddComponent<CanvasScaler>();
    scaler->screenMatchMode = ScreenMatchMode::Expand;
    Transform* root = &canvasObject->transform();

    UiBuild::AddText(UiBuild::Rect("Title", root, {0.5f, 1}, {0, -110}, {640, 100}), "蜂巢消消乐", 72,
                     Color::Hex(0xffe28a));
    UiBuild::AddText(UiBuild::Rect("Subtitle", root, {0.5f, 1}, {0, -185}, {640, 50}),
                     "拖动下方的六边形，松手后它会飞回原位", 28, Color::Hex(0xc9c3ff));

    RectTransform* buttonRect = UiBuild::Rect("ToastButton", root, {0.5f, 0}, {0, 110}, {300, 104});
    auto* buttonImage = buttonRect->gameObject().AddComponent<Image>();
    buttonImage->sprite = UiBuild::LoadSprite("art/ui/button_yellow", 56);
    buttonImage->type = ImageType::Sliced;
    auto* button = buttonRect->gameObject().AddComponent<Button>();
    button->transition = SelectionTransition::Scale;
    UiBuild::AddText(UiBuild::Rect("Label", &buttonRect->transform(), {0.5f, 0.5f}, {0, 4}, {280, 80}),
                     "显示提示", 40, Color::Hex(0x6b3a00));

    // The lambda captures nothing and looks up GameTips at each click, so it depends on no object
    // from this function.
    button->onClick.AddListener([] { OrvoFramework::GameTips::Instance().PopTips("你好，蜂巢！提示来了"); });
}

}  // namespace

void RegisterDemoScene(World& world) {
    // The builder works on the world passed to it and captures none, so it holds no reference to
    // the caller's.
    world.RegisterScene(0, [](World& w) {
        BuildWorld(w);
        BuildInterface(w);
    });
}

}  // namespace app
