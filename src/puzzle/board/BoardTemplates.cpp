#include "puzzle/board/BoardTemplates.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "engine/CircleCollider2D.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Material.h"
#include "engine/ParticleSystem.h"
#include "engine/ResourceTable.h"
#include "engine/SpriteRenderer.h"
#include "engine/Transform.h"
#include "framework/PoolObject.h"
#include "puzzle/board/BlockColorType.h"
#include "puzzle/board/GroupStatus.h"
#include "puzzle/board/HexBlock.h"
#include "puzzle/board/HexGrid.h"
#include "puzzle/board/HexGroup.h"
#include "puzzle/board/LandingPreview.h"
#include "puzzle/board/MarkPulse.h"
#include "puzzle/screens/CrushEffect.h"

namespace Puzzle {

using namespace engine;

namespace {

// Face colours of the five block sprites, in BlockColorType order (see assets/art/README.md).
constexpr std::array<unsigned, kBlockColorCount> kFaceColors = {0x349CF5, 0x3EEE80, 0xF28C20, 0xF33C8D,
                                                                0x8A2BEE};

constexpr float kCellPitch = 0.72f;  // world units between neighbouring cell centres

constexpr int kCellOrder = -10, kGhostOrder = -9, kShadowOrder = -8, kMarkOrder = -7;
// Draw orders: cells at -10..-7, blocks 0 (10 while dragged), effects above everything on the board.
constexpr int kPutDownOrder = 30;
constexpr int kCrushOrder = 40;

Color Lighter(Color c, float towardsWhite) {
    Color out = Lerp(c, Color::White(), towardsWhite);
    out.a = c.a;
    return out;
}

// Factories build their tree under an inactive root and activate it last: a particle system that becomes
// active before it is configured would play with the defaults.
GameObject* CreateInactive(const char* name, Transform* parent) {
    GameObject* object = GameObject::Create(name, parent);
    object->SetActive(false);
    return object;
}

GameObject* Activated(GameObject* object) {
    object->SetActive(true);
    return object;
}

// A one-shot particle system that waits for Play: no emission over time, local simulation.
ParticleSystem* AddBurst(GameObject& object, ResourceTable& table, std::string_view art, int order) {
    auto* fx = object.AddComponent<ParticleSystem>();
    fx->sprite = table.LoadSprite(art);
    fx->sortingOrder = order;
    fx->main.looping = false;
    fx->main.playOnAwake = false;
    fx->main.duration = 0.1f;
    fx->main.simulationSpace = ParticleSimulationSpace::Local;
    fx->emission.rateOverTime = 0;
    return fx;
}

constexpr std::array<const char*, kBlockColorCount> kBlockArt = {
    "art/block/block_blue", "art/block/block_green", "art/block/block_orange", "art/block/block_pink",
    "art/block/block_purple"};

Gradient FadeOut(float holdUntil) {
    Gradient g;
    g.alphaKeys = {{0, 1}, {holdUntil, 1}, {1, 0}};
    return g;
}

// The line burst: a streak in the colour with a white core, hexagon shards thrown off both sides and
// a few sparkles along the line. Everything is laid along the local x axis.
GameObject* BuildCrushEffect(ResourceTable& table, Transform* parent, int color, int cells) {
    const Color face = BlockFaceColor(color);
    const float length = float(cells) * kCellPitch;

    GameObject* root = CreateInactive("CrushEffect", parent);
    root->AddComponent<OrvoFramework::PoolObject>()->poolName = "CrushEffect";

    // The streak's picture is 6.5 x 0.8 units and its height follows the particle's width: on the root
    // it is a wide bloom that grows with the line; the band below scales the height back to a constant.
    const float streakWidth = length + 0.6f;
    const float bandScale = 6.5f / streakWidth;
    ParticleSystem* streak = AddBurst(*root, table, "art/fx/line_flash", kCrushOrder);
    streak->blendMode = BlendMode::Additive;
    streak->main.startLifetime = 0.55f;
    streak->main.startSpeed = 0;
    streak->main.startSize = streakWidth;
    streak->main.startColor = {Lighter(face, 0.25f), Lighter(face, 0.25f)};
    streak->emission.bursts = {{0, 1}};
    streak->shape.type = ParticleShapeType::Point;
    streak->sizeOverLifetime.enabled = true;
    streak->sizeOverLifetime.size = AnimationCurve({{0, 0.55f}, {0.25f, 1.05f}, {1, 1.12f}});
    streak->colorOverLifetime.enabled = true;
    streak->colorOverLifetime.color.alphaKeys = {{0, 0}, {0.08f, 0.6f}, {0.45f, 0.5f}, {1, 0}};

    GameObject* band = GameObject::Create("Band", &root->transform());
    band->transform().SetLocalScale({1, bandScale, 1});
    // The coloured glow and the white core share the band's constant height.
    ParticleSystem* glow = AddBurst(*band, table, "art/fx/line_flash", kCrushOrder);
    glow->blendMode = BlendMode::Additive;
    glow->main.startLifetime = 0.5f;
    glow->main.startSpeed = 0;
    glow->main.startSize = streakWidth;
    glow->main.startColor = {face, face};
    glow->emission.bursts = {{0, 1}};
    glow->shape.type = ParticleShapeType::Point;
    glow->sizeOverLifetime.enabled = true;
    glow->sizeOverLifetime.size = AnimationCurve({{0, 0.6f}, {0.3f, 1.0f}, {1, 1.05f}});
    glow->colorOverLifetime.enabled = true;
    glow->colorOverLifetime.color.alphaKeys = {{0, 0}, {0.1f, 1}, {1, 0}};

    GameObject* core = GameObject::Create("Core", &band->transform());
    core->transform().SetLocalScale({1, 0.45f, 1});
    ParticleSystem* white = AddBurst(*core, table, "art/fx/line_flash", kCrushOrder + 1);
    white->blendMode = BlendMode::Additive;
    white->main.startLifetime = 0.32f;
    white->main.startSpeed = 0;
    white->main.startSize = streakWidth * 0.96f;
    white->emission.bursts = {{0, 1}};
    white->shape.type = ParticleShapeType::Point;
    white->colorOverLifetime.enabled = true;
    white->colorOverLifetime.color.alphaKeys = {{0, 0.2f}, {0.12f, 1}, {1, 0}};

    // Shards of the cleared blocks, thrown off both sides of the line and falling a little.
    for (int side = 0; side < 2; ++side) {
        GameObject* shardsObject =
            GameObject::Create(side == 0 ? "ShardsUp" : "ShardsDown", &root->transform());
        shardsObject->transform().SetLocalRotation(side == 0 ? 0.f : 180.f);
        ParticleSystem* shards = AddBurst(*shardsObject, table, "art/fx/particle_hex", kCrushOrder - 1);
        shards->main.startLifetime = {0.45f, 0.85f};
        shards->main.startSpeed = {1.2f, 3.4f};
        shards->main.startSize = {0.16f, 0.3f};
        shards->main.startRotation = {0, 360};
        shards->main.startColor = {face, Lighter(face, 0.45f)};
        shards->main.gravityModifier = 0.35f;
        shards->emission.bursts = {{0, cells * 3}};
        shards->shape.type = ParticleShapeType::Cone;
        shards->shape.radius = length * 0.5f;
        shards->shape.angle = 55;
        shards->rotationOverLifetime.enabled = true;
        shards->rotationOverLifetime.angularVelocity = {-420, 420};
        shards->sizeOverLifetime.enabled = true;
        shards->sizeOverLifetime.size = AnimationCurve::Line(0, 1, 1, 0.35f);
        shards->colorOverLifetime.enabled = true;
        shards->colorOverLifetime.color = FadeOut(0.55f);
    }

    GameObject* sparkleObject = GameObject::Create("Sparkles", &root->transform());
    ParticleSystem* sparkles = AddBurst(*sparkleObject, table, "art/fx/particle_star", kCrushOrder + 2);
    sparkles->blendMode = BlendMode::Additive;
    sparkles->main.startLifetime = {0.35f, 0.7f};
    sparkles->main.startSpeed = {0.2f, 1.3f};
    sparkles->main.startSize = {0.14f, 0.34f};
    sparkles->main.startRotation = {0, 90};
    sparkles->main.startColor = {Color::White(), Lighter(face, 0.6f)};
    sparkles->emission.bursts = {{0, cells * 2}, {0.08f, cells}};
    sparkles->shape.type = ParticleShapeType::Cone;
    sparkles->shape.radius = length * 0.5f;
    sparkles->shape.angle = 180;
    sparkles->sizeOverLifetime.enabled = true;
    sparkles->sizeOverLifetime.size = AnimationCurve({{0, 0.4f}, {0.2f, 1}, {1, 0}});
    sparkles->colorOverLifetime.enabled = true;
    sparkles->colorOverLifetime.color = FadeOut(0.5f);

    root->AddComponent<CrushEffect>()->SetParticle(streak);
    return Activated(root);
}

// The landing puff of a block: a ring that widens and fades, and a few sparkles thrown outwards.
ParticleSystem* BuildPutDownEffect(ResourceTable& table, GameObject& block) {
    GameObject* object = GameObject::Create("PutDown", &block.transform());
    ParticleSystem* ring = AddBurst(*object, table, "art/fx/ring", kPutDownOrder);
    ring->blendMode = BlendMode::Additive;
    ring->main.startLifetime = 0.38f;
    ring->main.startSpeed = 0;
    ring->main.startSize = 1.1f;
    ring->main.startColor = {Color::Hex(0xFFF4D0, 0.9f), Color::Hex(0xFFF4D0, 0.9f)};
    ring->emission.bursts = {{0, 1}};
    ring->shape.type = ParticleShapeType::Point;
    ring->sizeOverLifetime.enabled = true;
    ring->sizeOverLifetime.size = AnimationCurve({{0, 0.55f}, {1, 1.25f}});
    ring->colorOverLifetime.enabled = true;
    ring->colorOverLifetime.color.alphaKeys = {{0, 0.9f}, {1, 0}};

    GameObject* sparkObject = GameObject::Create("Sparks", &object->transform());
    ParticleSystem* sparks = AddBurst(*sparkObject, table, "art/fx/particle_star", kPutDownOrder + 1);
    sparks->blendMode = BlendMode::Additive;
    sparks->main.startLifetime = {0.25f, 0.45f};
    sparks->main.startSpeed = {0.8f, 1.8f};
    sparks->main.startSize = {0.1f, 0.2f};
    sparks->main.startRotation = {0, 90};
    sparks->main.startColor = {Color::White(), Color::Hex(0xFFE08A)};
    sparks->emission.bursts = {{0, 7}};
    sparks->shape.type = ParticleShapeType::Circle;
    sparks->shape.radius = 0.28f;
    sparks->sizeOverLifetime.enabled = true;
    sparks->sizeOverLifetime.size = AnimationCurve::Line(0, 1, 1, 0.2f);
    sparks->colorOverLifetime.enabled = true;
    sparks->colorOverLifetime.color = FadeOut(0.4f);
    return ring;
}

GameObject* BuildBlock(ResourceTable& table, Transform* parent) {
    GameObject* object = CreateInactive("HexBlock", parent);
    object->AddComponent<OrvoFramework::PoolObject>()->poolName = "HexBlock";
    auto* sprite = object->AddComponent<SpriteRenderer>();
    auto* block = object->AddComponent<HexBlock>();
    block->spRenderer = sprite;
    for (int c = 0; c < kBlockColorCount; ++c)
        block->colors[size_t(c)] = table.LoadSprite(kBlockArt[size_t(c)]);
    for (int s = 0; s < kGroupStatusCount; ++s) block->materials[size_t(s)] = &BlockMaterial(s);
    block->putDownEffect = BuildPutDownEffect(table, *object);
    // The pool's users colour the block and set its status; until then it shows as a normal blue one.
    sprite->sprite = block->colors[0];
    sprite->material = block->materials[0];
    return Activated(object);
}

// A piece: the blocks go under "blockRoot"; HexGroup::Init sizes the touch circle from the shape.
GameObject* BuildGroup(Transform* parent) {
    GameObject* object = CreateInactive("HexGroup", parent);
    object->AddComponent<OrvoFramework::PoolObject>()->poolName = "HexGroup";
    GameObject* blockRoot = GameObject::Create("blockRoot", &object->transform());
    auto* collider = object->AddComponent<CircleCollider2D>();
    collider->radius = 1;
    auto* group = object->AddComponent<HexGroup>();
    group->blockRoot = &blockRoot->transform();
    group->collider = collider;
    return Activated(object);
}

// A cell: the recessed hexagon, and above it the landing preview and the only-place mark, both hidden.
GameObject* BuildCell(ResourceTable& table, Transform* parent) {
    GameObject* object = CreateInactive("HexGrid", parent);
    auto* well = object->AddComponent<SpriteRenderer>();
    well->sprite = table.LoadSprite("art/board/cell_empty");
    well->sortingOrder = kCellOrder;

    GameObject* shadow = GameObject::Create("shadow", &object->transform());
    shadow->SetActive(false);
    auto* preview = shadow->AddComponent<SpriteRenderer>();
    preview->sprite = table.LoadSprite("art/board/cell_shadow");
    preview->sortingOrder = kShadowOrder;
    GameObject* ghostObject = GameObject::Create("ghost", &shadow->transform());
    ghostObject->transform().SetLocalScale(0.95f);  // the size of a block in a piece
    auto* ghost = ghostObject->AddComponent<SpriteRenderer>();
    ghost->sortingOrder = kGhostOrder;
    shadow->AddComponent<LandingPreview>()->ghost = ghost;

    GameObject* selected = GameObject::Create("selected", &object->transform());
    selected->SetActive(false);
    auto* mark = selected->AddComponent<SpriteRenderer>();
    mark->sprite = table.LoadSprite("art/board/cell_selected");
    mark->sortingOrder = kMarkOrder;
    selected->AddComponent<MarkPulse>();

    auto* grid = object->AddComponent<HexGrid>();
    grid->shadow = shadow;
    grid->selected = selected;
    return Activated(object);
}

}  // namespace

std::string CrushEffectTemplateName(int color, int cells) {
    return Format("CrushEffect_{0}_{1}", color, cells);
}

Color BlockFaceColor(int color) {
    return Color::Hex(kFaceColors[size_t(std::clamp(color, 0, kBlockColorCount - 1))]);
}

const Material& BlockMaterial(int status) {
    static const std::array<Material, kGroupStatusCount> materials = [] {
        std::array<Material, kGroupStatusCount> m;
        m[int(GroupStatus::Enable)].name = "BlockNormal";
        // Greyed: the colour drained to a cool grey and faded a little, so the piece reads as out of play
        // without turning into a dark hole on the slot pad.
        Material& disable = m[int(GroupStatus::Disable)];
        disable.name = "BlockDisable";
        disable.saturation = 0.08f;
        disable.brightness = -0.06f;
        disable.tint = {0.78f, 0.8f, 0.9f, 0.8f};
        // Marked: a warm lift that echoes the golden only-place rings on the board, keeping the hue.
        Material& onlyOne = m[int(GroupStatus::OnlyOne)];
        onlyOne.name = "BlockOnlyOne";
        onlyOne.brightness = 0.1f;
        onlyOne.tint = {1, 0.97f, 0.86f, 1};
        // Lit: brighter and a touch more saturated, in the dragged piece's colour.
        Material& bright = m[int(GroupStatus::Bright)];
        bright.name = "BlockBright";
        bright.brightness = 0.18f;
        bright.saturation = 1.15f;
        return m;
    }();
    return materials[size_t(std::clamp(status, 0, kGroupStatusCount - 1))];
}

void RegisterBoardTemplates(ResourceTable& table) {
    table.RegisterTemplate("HexBlock", [&table](Transform* parent) { return BuildBlock(table, parent); });
    table.RegisterTemplate("HexGrid", [&table](Transform* parent) { return BuildCell(table, parent); });
    table.RegisterTemplate("HexGroup", [](Transform* parent) { return BuildGroup(parent); });
    for (int color = 0; color < kBlockColorCount; ++color)
        for (int cells = kShortestLine; cells <= kLongestLine; ++cells)
            table.RegisterTemplate(CrushEffectTemplateName(color, cells),
                                   [&table, color, cells](Transform* parent) {
                                       return BuildCrushEffect(table, parent, color, cells);
                                   });
}

}  // namespace Puzzle
