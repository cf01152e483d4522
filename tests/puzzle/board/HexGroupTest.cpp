/*
 * Checks a single piece: how it is built and sized from its shape, how it follows the pointer, and
 * what a refused or accepted drop does to it. Pieces come from Offer, and shapes with chosen block
 * positions are added to the field first through ShapeSpanning. The radius worked out from the
 * shape feeds the collider, the resting scale and the height at which the piece is held. The
 * tutorial flag and the stored drag habit are shared state that a piece consults while it is used.
 */
#include "puzzle/board/HexGroup.h"

#include <gtest/gtest.h>

#include "BoardFixture.h"
#include "engine/Transform.h"
#include "puzzle/server/UserGameDataManager.h"

namespace {

using namespace BoardTesting;

class HexGroupTest : public BoardTest {
protected:
    // A shape of blocks along x at the given positions, with the first as pivot.
    const HexGroupConfig* ShapeSpanning(int id, std::vector<float> xs) {
        // The field keeps a bare pointer, so the config must stay at one address. Held through
        // unique_ptr, it does not move when the shapes vector grows.
        auto config = std::make_unique<HexGroupConfig>();
        config->id = id;
        for (size_t i = 0; i < xs.size(); ++i) {
            config->endPoints.push_back({xs[i], 0, 0});
            config->deltaPos.push_back({0, int(i), -int(i)});
        }
        field->groupConfigs.push_back(config.get());
        shapes.push_back(std::move(config));
        return shapes.back().get();
    }
    std::vector<std::unique_ptr<HexGroupConfig>> shapes;
};

TEST_F(HexGroupTest, RadiusSetsRestingScaleAndLift) {
    struct Case {
        std::vector<float> xs;
        float radius;
        float scale;
    };
    // The radius is the reach of the outermost block plus 0.45, but at least 1: 1.3 + 0.45 = 1.75,
    // while blocks in one spot give 1 and not 0.45. Wider pieces rest at a smaller scale, from 0.6
    // down to 0.4.
    const Case cases[] = {
        {{0, 0, 0}, 1.0f, 0.6f},  // all blocks in one spot
        {{-1.3f, 1.3f}, 1.75f, 0.4f},
        {{-1.0f, 1.0f}, 1.45f, 0.5f},
        {{-0.9f, 0.9f}, 1.35f, 0.6f},
    };
    int id = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radius);
        // Each case needs a new id, because the shapes of earlier cases stay in the field's list.
        ShapeSpanning(++id, c.xs);
        HexGroup* piece = Offer(0, id);
        ASSERT_NE(piece->Data(), nullptr);
        EXPECT_FLOAT_EQ(piece->radius(), c.radius);
        EXPECT_FLOAT_EQ(piece->collider->radius, c.radius);
        EXPECT_FLOAT_EQ(piece->transform().localScale().x, c.scale);
        EXPECT_FLOAT_EQ(piece->MoveOffset().y, c.radius + 0.5f);
        piece->Larger();
        EXPECT_FLOAT_EQ(piece->transform().localScale().x, 1.0f);
    }
}

TEST_F(HexGroupTest, DragStyleHoldsThePieceAboveOrUnderTheFinger) {
    struct Case {
        int habit;
        float lift;  // world units between the pointer and the held piece's origin
    };
    // Habit 0 lifts the piece by its radius plus 0.5, here 1 + 0.5 = 1.5, so a pointer at y = -2
    // holds it at -0.5. Habit 1 holds it at the pointer.
    for (const Case& c : {Case{0, 1.5f}, Case{1, 0.0f}}) {
        SCOPED_TRACE(c.habit);
        UserGameDataManager::Instance().data.operationHabit = c.habit;
        HexGroup* piece = Offer(0, 1);  // a single block: radius 1
        ASSERT_TRUE(piece->PickUp());
        piece->DragTo({0.3f, -2.0f});
        EXPECT_FLOAT_EQ(piece->transform().position().x, 0.3f);
        EXPECT_FLOAT_EQ(piece->transform().position().y, -2.0f + c.lift);
        piece->Release({50, 50});
    }
}

TEST_F(HexGroupTest, BuildsBlocksFromTheShape) {
    HexGroup* piece = Offer(0, 13, BlockColorType::orange);  // a four-block rhombus
    const HexGroupConfig& shape = *piece->Data();
    ASSERT_EQ(piece->blocks.size(), shape.deltaPos.size());
    int pivots = 0;
    for (size_t i = 0; i < piece->blocks.size(); ++i) {
        const HexBlock* block = piece->blocks[i];
        EXPECT_EQ(block->deltaPos, shape.deltaPos[i]);
        EXPECT_EQ(block->color, BlockColorType::orange);
        EXPECT_EQ(block->transform().localPosition(), shape.EndPoint(i));
        EXPECT_FLOAT_EQ(block->transform().localScale().x, 0.95f);
        pivots += &block->transform() == piece->pivotBlock;
        // Checked in both directions: the pivot has a zero step, and no other block has one.
        EXPECT_EQ(block->deltaPos.IsZero(), &block->transform() == piece->pivotBlock);
    }
    EXPECT_EQ(pivots, 1);
}

TEST_F(HexGroupTest, OnlyOneLooksNormalDuringTheTutorial) {
    HexGroup* piece = Offer(0, 2);
    piece->SetStatus(GroupStatus::OnlyOne);
    EXPECT_EQ(piece->blocks[0]->status(), GroupStatus::OnlyOne);
    scene.tutorial->isGuiding = true;
    // The same status is set a second time on purpose. It must be applied again rather than
    // skipped as unchanged, or the blocks would keep the OnlyOne look.
    piece->SetStatus(GroupStatus::OnlyOne);
    EXPECT_EQ(piece->Status, GroupStatus::OnlyOne);
    EXPECT_EQ(piece->blocks[0]->status(), GroupStatus::Enable);
}

TEST_F(HexGroupTest, RefusedDropGoesBackToTheSlotAndShowsTheGuideAgain) {
    scene.tutorial->isGuiding = true;
    HexGroup* piece = Offer(0, 1);
    ASSERT_TRUE(piece->PickUp());
    EXPECT_FALSE(scene.tutorial->guideVisible());
    piece->DragTo({50, 50});
    EXPECT_FALSE(piece->Release({50, 50}));
    EXPECT_TRUE(scene.tutorial->guideVisible());
    // The piece travels back over time, so the world runs for 0.6 seconds before its place in the
    // slot and its resting scale are read.
    for (int i = 0; i < 30; ++i) world.Step(0.02f);
    EXPECT_EQ(piece->transform().localPosition(), engine::Vec3(0, 0, 0));
    EXPECT_FLOAT_EQ(piece->transform().localScale().x, 0.6f);
}

TEST_F(HexGroupTest, PlacementsCountTowardsTheInGameAdvertisement) {
    auto& config = GameConfigManager::Instance().data;
    config.enableGamingAd = true;
    config.gamingAdStepLimit = 2;
    Offer(1, 1, BlockColorType::pink);  // keeps the slots from refilling
    ASSERT_TRUE(Drop(Offer(0, 1), {0, 0, 0}));
    EXPECT_EQ(scene.manager->step, 1);
    ASSERT_TRUE(Drop(Offer(0, 1), {1, 0, -1}));
    // The second placement reaches the limit of 2 and the manager's counter starts again from 0,
    // while the step count in the record keeps growing.
    EXPECT_EQ(scene.manager->step, 0);
    EXPECT_EQ(record().step, 2);
}

}  // namespace
