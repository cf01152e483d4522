/*
 * Instantiates the board's registered templates by name and checks that the objects come out
 * wired: components found, sprites loaded, child objects linked. The fixture registers the
 * templates before each test, over a headless device, and the tests step the world by hand so that
 * particle systems and the landing preview get a frame to react. Looks are compared through
 * textures and material values, and line effects by how far their particles reach.
 */
#include "puzzle/board/BoardTemplates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/GameObject.h"
#include "engine/GraphicsDevice.h"
#include "engine/ParticleSystem.h"
#include "engine/ResourceTable.h"
#include "engine/SpriteRenderer.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "puzzle/board/GroupStatus.h"
#include "puzzle/board/HexBlock.h"
#include "puzzle/board/HexGrid.h"
#include "puzzle/board/HexGroup.h"
#include "puzzle/screens/CrushEffect.h"

namespace {

using namespace Puzzle;

// The production templates over the built art (a headless device, so sprites really load).
class BoardTemplatesTest : public testing::Test {
protected:
    void SetUp() override { RegisterBoardTemplates(table); }

    // Members are built in this order and destroyed in reverse, so the device exists before the
    // world and the table and outlives both.
    std::unique_ptr<engine::GraphicsDevice> device = engine::GraphicsDevice::CreateHeadless(72, 128);
    engine::World world;
    engine::ResourceTable table;
};

TEST_F(BoardTemplatesTest, BlockCarriesEveryColourSpriteAndStatusLook) {
    engine::GameObject* object = table.Instantiate("HexBlock");
    ASSERT_NE(object, nullptr);
    auto* block = object->GetComponent<HexBlock>();
    ASSERT_NE(block, nullptr);
    ASSERT_NE(block->spRenderer, nullptr);
    for (size_t c = 0; c < block->colors.size(); ++c) {
        EXPECT_TRUE(block->colors[c].valid()) << "colour " << c;
        // Comparing with earlier colours only covers each pair once. Two colours sharing a texture
        // would look the same to the player.
        for (size_t other = 0; other < c; ++other)
            EXPECT_NE(block->colors[c].texture, block->colors[other].texture) << c << " and " << other;
    }
    // Stops the test on a missing material, because the lines below dereference four of them by
    // status.
    for (const engine::Material* m : block->materials) ASSERT_NE(m, nullptr);
    const engine::Material& normal = *block->materials[size_t(GroupStatus::Enable)];
    const engine::Material& grey = *block->materials[size_t(GroupStatus::Disable)];
    const engine::Material& lit = *block->materials[size_t(GroupStatus::Bright)];
    EXPECT_FALSE(normal.changesPixels());
    // A piece that fits nowhere has to look faded, so its material must lose more than half its
    // saturation and also darken.
    EXPECT_LT(grey.saturation, 0.5f);
    EXPECT_LT(grey.brightness, 0.f);
    EXPECT_GT(lit.brightness, 0.f);
    EXPECT_TRUE(block->materials[size_t(GroupStatus::OnlyOne)]->changesPixels());

    // The landing puff waits for the landing.
    ASSERT_NE(block->putDownEffect, nullptr);
    // One step gives an effect that starts by itself the chance to do so; without it the check
    // below would pass too easily.
    world.Step(0.02f);
    EXPECT_FALSE(block->putDownEffect->IsAlive(true));
}

TEST_F(BoardTemplatesTest, GroupHasItsBlockRootAndTouchCircle) {
    engine::GameObject* object = table.Instantiate("HexGroup");
    ASSERT_NE(object, nullptr);
    auto* group = object->GetComponent<HexGroup>();
    ASSERT_NE(group, nullptr);
    ASSERT_NE(group->collider, nullptr);
    ASSERT_NE(group->blockRoot, nullptr);
    // The blocks hang under a transform other than the group's own, so they can be moved without
    // moving the group.
    EXPECT_NE(group->blockRoot, &group->transform());
}

// Every colour and line length has its effect; played along X it bursts over the whole line, and only
// over it, and waits for Play until then.
TEST_F(BoardTemplatesTest, EveryLineEffectSpansItsLine) {
    for (int color = 0; color < 5; ++color)
        for (int cells = kShortestLine; cells <= kLongestLine; ++cells) {
            std::string name = CrushEffectTemplateName(color, cells);
            engine::GameObject* object = table.Instantiate(name);
            ASSERT_NE(object, nullptr) << name;
            auto* effect = object->GetComponent<CrushEffect>();
            ASSERT_NE(effect, nullptr) << name;
            // A step before Play exposes any system that starts on its own.
            world.Step(0.02f);
            std::vector<engine::ParticleSystem*> systems;
            object->GetComponentsInChildren(systems);
            ASSERT_GE(systems.size(), 3u) << name;
            for (auto* s : systems) EXPECT_FALSE(s->IsAlive(false)) << name << " plays before Play";

            // The X axis has angle 0, so the effect stays unturned and its length can be read from
            // the particles' x alone.
            effect->Play(HexAxis::X);
            world.Step(0.02f);
            // Half the line's length at a pitch of 0.72: five cells give 1.8, so the reach must
            // lie between 1.3 and 2.0; nine give 3.24, so between 2.74 and 3.44.
            float halfLine = float(cells) * 0.72f * 0.5f, reach = 0;
            for (auto* s : systems)
                for (const auto& p : s->particles())
                    if (s->shape.type != engine::ParticleShapeType::Point)
                        reach = std::max(reach, std::abs(p.position.x));
            EXPECT_GT(reach, halfLine - 0.5f) << name;
            EXPECT_LT(reach, halfLine + 0.2f) << name;
            // Removes the finished effect before the next name is tried, so that effects do not
            // pile up in the shared world.
            world.Destroy(object);
        }
}

// The landing preview shows a ghost of the block about to land, in that block's colour, and follows it
// when the pending block changes while the preview stays shown.
TEST_F(BoardTemplatesTest, CellPreviewFollowsThePendingBlock) {
    engine::GameObject* cellObject = table.Instantiate("HexGrid");
    ASSERT_NE(cellObject, nullptr);
    auto* cell = cellObject->GetComponent<HexGrid>();
    ASSERT_NE(cell, nullptr);
    ASSERT_NE(cell->shadow, nullptr);
    ASSERT_NE(cell->selected, nullptr);
    EXPECT_FALSE(cell->shadow->activeSelf());
    EXPECT_FALSE(cell->selected->activeSelf());

    auto* green = table.Instantiate("HexBlock")->GetComponent<HexBlock>();
    auto* pink = table.Instantiate("HexBlock")->GetComponent<HexBlock>();
    green->color = BlockColorType::green;
    pink->color = BlockColorType::pink;
    engine::Transform* ghostObject = cell->shadow->transform().Find("ghost");
    ASSERT_NE(ghostObject, nullptr);
    auto* ghost = ghostObject->gameObject().GetComponent<engine::SpriteRenderer>();
    ASSERT_NE(ghost, nullptr);

    // The pending block is set before the shadow is switched on, so the first step already has a
    // colour to show.
    cell->tempBlock = green;
    cell->SetShadow(true);
    world.Step(0.02f);
    EXPECT_TRUE(ghost->isActiveAndEnabled());
    EXPECT_EQ(ghost->sprite.texture, green->colors[size_t(BlockColorType::green)].texture);
    // An alpha below 1 keeps the ghost distinguishable from a block that has really landed.
    EXPECT_LT(ghost->color.a, 1.f);

    // SetShadow is not called again here: a change of the pending block has to reach the ghost
    // through the step alone.
    cell->tempBlock = pink;
    world.Step(0.02f);
    EXPECT_EQ(ghost->sprite.texture, pink->colors[size_t(BlockColorType::pink)].texture);

    // With no pending block there is no colour to show, so the ghost must vanish although nobody
    // switched the shadow off.
    cell->tempBlock = nullptr;
    world.Step(0.02f);
    EXPECT_FALSE(ghost->isActiveAndEnabled());
}

}  // namespace
