/*
 * Checks the guided tutorial from its content up to the normal game that follows it, and the
 * finger animation on its own. The scene tests choose a step through the player record, start a
 * game so that board, pieces and guide are set up for it, and then drag pieces the way a player
 * would. A drop moves the record on at once, but the tutorial itself advances only after a delay,
 * so the tests step the clock between drops. The GuideMove tests need no scene and feed time in by
 * hand.
 */
#include "puzzle/session/TutorialManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "SessionFixture.h"
#include "framework/SaveStoreService.h"
#include "puzzle/board/CrushGroup.h"
#include "puzzle/board/HexGrid.h"
#include "puzzle/board/HexGroupConfig.h"
#include "puzzle/session/GuideMove.h"
#include "puzzle/session/TutorialSetting.h"

namespace {

using session_test::SessionTest;

// Puts the scene in the state of a player who has not begun the tutorial and adds helpers for
// counting blocks and pieces and for dragging.
class TutorialTest : public SessionTest {
protected:
    // The base SetUp enables the manager but steps no frame, so the record can still be changed
    // here before the first game reads it.
    void SetUp() override {
        SessionTest::SetUp();
        user().tutorialStep = -1;
    }
    // Counts occupied cells; a cell's block tests false when the cell is empty.
    int BlockCount() const {
        return int(std::count_if(field->grids.begin(), field->grids.end(), [](auto* c) { return c->block; }));
    }
    int OfferedCount() const {
        return int(
            std::count_if(field->hexGroups.begin(), field->hexGroups.end(), [](auto& g) { return bool(g); }));
    }
    // Steps count from 1 and slots from 0, so step 2 guides the piece in slot 1. Call it only
    // while a step is active: a current step of 0 would turn into a huge index.
    Puzzle::HexGroup* Guided() const { return field->hexGroups[size_t(tutorial->currentStep() - 1)].Get(); }
    // Drags `piece` so that it rests over `point` and lets go there.
    bool DropAt(Puzzle::HexGroup* piece, engine::Vec3 point) {
        // A carried piece is held away from the finger by MoveOffset, so the pointer goes to the
        // point minus that offset and the piece itself lands on the point. The result is false if
        // the piece cannot be picked up or the drop is refused.
        if (!piece->PickUp()) return false;
        const engine::Vec2 pointer = engine::Vec2{point.x, point.y} - piece->MoveOffset();
        piece->DragTo(pointer);
        return piece->Release(pointer);
    }
};

// The content itself: each step's guided piece fits on the board in exactly one place, its targets, and
// completes a line there; the other pieces offered in that step fit nowhere; no block is pre-filled on a
// target.
TEST_F(TutorialTest, EachStepsGuidedPieceFitsExactlyOnItsTargetsAndCompletesALine) {
    const TutorialSetting& setting = TutorialSetting::Instance();
    for (int step = 1; step <= TutorialManager::kStepCount; ++step) {
        SCOPED_TRACE(step);
        const StepData* data = setting.FindStep(step);
        ASSERT_NE(data, nullptr);
        ASSERT_LT(size_t(step - 1), setting.groups.size());
        // The record has to name the step before Init, since the board is laid out for the
        // recorded step.
        user().tutorialStep = step;
        field->Init();

        const Puzzle::HexGroupConfig* guided = field->FindConfig(setting.groups[size_t(step - 1)].id);
        ASSERT_NE(guided, nullptr);
        EXPECT_EQ(guided->deltaPos.size(), data->targetGrids.size());
        EXPECT_EQ(field->CalculateEnablePutCount(*guided), 1);
        // Starts at the slot after the guided one: step 1 guides slot 0 and checks from slot 1 on.
        // Slots before the guided one were used up in earlier steps.
        for (size_t i = size_t(step); i < setting.groups.size(); ++i)
            EXPECT_EQ(field->CalculateEnablePutCount(*field->FindConfig(setting.groups[i].id)), 0)
                << "slot " << i;

        std::set<int> filled;
        for (const auto& block : data->blocks) {
            EXPECT_TRUE(filled.insert(block.id).second) << "cell " << block.id << " twice";
            EXPECT_EQ(std::count(data->targetGrids.begin(), data->targetGrids.end(), block.id), 0);
        }
        // Together with the pre-filled blocks this is the board right after the guided drop, and a
        // line is complete when its cells are all in the set.
        filled.insert(data->targetGrids.begin(), data->targetGrids.end());
        const bool completesALine =
            std::any_of(field->crushGroups.begin(), field->crushGroups.end(), [&](auto& line) {
                return std::all_of(line.grids.begin(), line.grids.end(),
                                   [&](auto* c) { return filled.count(c->id); });
            });
        EXPECT_TRUE(completesALine);
    }
}

TEST_F(TutorialTest, AGameStartSetsUpTheStepOfThePlayerRecord) {
    const TutorialSetting& setting = TutorialSetting::Instance();
    // A record of -1 or 0 means the tutorial has not begun; both start step 1, and the start
    // writes that 1 back to the record.
    const struct { int recorded, step; } cases[] = {{-1, 1}, {0, 1}, {1, 1}, {2, 2}, {3, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.recorded);
        user().tutorialStep = c.recorded;
        manager->Inits();
        const StepData& data = *setting.FindStep(c.step);
        EXPECT_TRUE(tutorial->isGuiding);
        EXPECT_EQ(tutorial->currentStep(), c.step);
        EXPECT_EQ(user().tutorialStep, c.step);
        // Only the target cells accept a block during a step, which is what makes a drop elsewhere
        // fail.
        for (auto* cell : field->grids)
            EXPECT_EQ(cell->isValid(),
                      std::count(data.targetGrids.begin(), data.targetGrids.end(), cell->id) == 1)
                << "cell " << cell->id;
        EXPECT_EQ(BlockCount(), int(data.blocks.size()));
        // Pieces of finished steps are not offered again: at step 3 slots 0 and 1 are empty and
        // the slots from 2 on are filled.
        for (size_t slot = 0; slot < field->hexGroups.size(); ++slot)
            EXPECT_EQ(bool(field->hexGroups[slot]), slot >= size_t(c.step - 1)) << "slot " << slot;
        ASSERT_TRUE(tutorial->guideRoot);
        EXPECT_TRUE(tutorial->guideRoot->gameObject().activeSelf());
        EXPECT_NE(tutorial->guideRoot->attachment(), nullptr);
    }
}

TEST_F(TutorialTest, AWrongDropIsRefusedAndTheGuideShowsAgain) {
    StepFor(kFrame);
    ASSERT_EQ(tutorial->currentStep(), 1);
    Puzzle::HexGroup* piece = Guided();
    // Picking the piece up hides the guide, and the refused release below brings it back.
    ASSERT_TRUE(piece->PickUp());
    EXPECT_FALSE(tutorial->guideRoot->gameObject().activeSelf());
    const engine::Vec2 pointer =
        engine::Vec2{0, -2} - piece->MoveOffset();  // onto free cells off the targets
    piece->DragTo(pointer);
    EXPECT_FALSE(piece->Release(pointer));
    EXPECT_TRUE(tutorial->guideRoot->gameObject().activeSelf());
    // Waiting shows that the refused drop has not scheduled a delayed change of step.
    StepFor(1.5f);
    EXPECT_EQ(user().tutorialStep, 1);
    EXPECT_TRUE(tutorial->isGuiding);
}

// The three steps played as the guide shows them: no score, and after the last an empty board, score 0,
// every cell valid and a normal supply of pieces.
TEST_F(TutorialTest, PlayingTheThreeStepsStartsANormalGameOnAnEmptyBoard) {
    StepFor(kFrame);
    for (int step = 1; step <= TutorialManager::kStepCount; ++step) {
        SCOPED_TRACE(step);
        ASSERT_EQ(tutorial->currentStep(), step);
        const int before = BlockCount();
        // No frame is stepped between the drop and the checks below, so the line is cleared and
        // the record raised within the drop itself.
        ASSERT_TRUE(DropAt(Guided(), tutorial->targetPoint()));
        EXPECT_LT(BlockCount(), before + 4) << "the completed line is cleared";
        EXPECT_EQ(user().tutorialStep, step + 1);
        EXPECT_EQ(save().curScore, 0);
        // currentStep follows the record only after this delay; without the wait the assertion at
        // the top of the next round would fail. After the last step the same delay leads into the
        // normal game.
        StepFor(TutorialManager::kNextStepDelay + 0.1f);
    }
    EXPECT_FALSE(tutorial->isGuiding);
    EXPECT_FALSE(TutorialManager::IsGuiding());
    EXPECT_EQ(user().tutorialStep, TutorialManager::kStepCount + 1);
    EXPECT_EQ(BlockCount(), 0);
    EXPECT_EQ(save().curScore, 0);
    EXPECT_EQ(user().totalScore, 0);
    EXPECT_TRUE(std::all_of(field->grids.begin(), field->grids.end(), [](auto* c) { return c->isValid(); }));
    EXPECT_EQ(OfferedCount(), int(field->groupPivots.size()));
    EXPECT_FALSE(tutorial->guideRoot->gameObject().activeSelf());
    EXPECT_EQ(GameDataManager::gameProcess(), GameProcess::Gameing);
}

// Half a second after the normal game has started, the cash edition offers the first-game gift; the
// plain edition offers nothing.
TEST_F(TutorialTest, TheEndOfTheTutorialOffersTheFirstGameGiftOnlyInTheCashEdition) {
    for (bool cash : {true, false}) {
        SCOPED_TRACE(cash ? "cash" : "plain");
        phone->cashEdition = cash;
        // Starting at the last step means that a single guided drop ends the tutorial.
        user().tutorialStep = TutorialManager::kStepCount;
        manager->Restart();
        StepFor(kFrame);
        ASSERT_TRUE(DropAt(Guided(), tutorial->targetPoint()));
        EXPECT_EQ(RedEnvelopeBorderForFirst::IsPending(), cash) << "owed as soon as the tutorial ends";
        // Stops 0.2 s after the normal game is due, still inside the half second before the gift.
        // The full gift delay added below then goes past it.
        StepFor(TutorialManager::kNextStepDelay + 0.2f);
        ASSERT_FALSE(TutorialManager::IsGuiding());
        const std::string gift = engine::SimpleTypeName<RedEnvelopeBorderForFirst>();
        EXPECT_EQ(Popup(gift), nullptr) << "not before the half second";
        StepFor(TutorialManager::kFirstRedPackDelay);
        EXPECT_EQ(Popup(gift) != nullptr, cash);
        EXPECT_EQ(Popup(engine::SimpleTypeName<RedEnvelopeBorder>()), nullptr);
        // The popup and the pending key of the cash round would otherwise still be there in the
        // plain round and look like an offer.
        OrvoFramework::PopupManager::Instance().HideAllDialog();
        OrvoFramework::SaveStoreService::Store().preferences().Delete(RedEnvelopeBorderForFirst::kPendingKey);
    }
}

// Where the finger's move ends, the carried copy covers the targets block for block, under both drag
// styles (piece held above the finger or under it), in every step.
TEST_F(TutorialTest, TheCarriedCopyEndsOverTheTargetCells) {
    const TutorialSetting& setting = TutorialSetting::Instance();
    for (int habit : {0, 1}) {
        for (int step = 1; step <= TutorialManager::kStepCount; ++step) {
            SCOPED_TRACE(testing::Message() << "habit " << habit << " step " << step);
            // Habit and step are written before Inits, because the guide's path and its carried
            // copy are set up when the game starts.
            user().operationHabit = habit;
            user().tutorialStep = step;
            manager->Inits();
            ASSERT_EQ(tutorial->currentStep(), step);
            GuideMove* guide = tutorial->guideRoot.Get();
            ASSERT_NE(guide, nullptr);
            // Into the rest at the end point of the first pass.
            guide->Advance(GuideMove::kPressSeconds + TutorialManager::kFingerMoveSeconds + 0.1f);
            engine::GameObject* copy = guide->attachment();
            ASSERT_NE(copy, nullptr);
            ASSERT_TRUE(copy->activeInHierarchy());

            const std::vector<int>& targets = setting.FindStep(step)->targetGrids;
            // The copy has one child per block, so the counts must match before the blocks are
            // compared with cells.
            ASSERT_EQ(copy->transform().childCount(), int(targets.size()));
            std::set<int> covered;
            for (int i = 0; i < copy->transform().childCount(); ++i) {
                const engine::Vec3 block = copy->transform().GetChild(i)->position();
                const Puzzle::HexGrid* nearest = nullptr;
                float best = 1e9f;
                // Finds the cell closest to the block in the plane of the board; depth is left
                // out, since the copy may be drawn at another z.
                for (const Puzzle::HexGrid* cell : field->grids) {
                    const engine::Vec3 d = cell->transform().position() - block;
                    const float distance = std::hypot(d.x, d.y);
                    if (distance < best) best = distance, nearest = cell;
                }
                ASSERT_NE(nearest, nullptr);
                EXPECT_LT(best, 0.02f) << "block " << i;
                EXPECT_EQ(std::count(targets.begin(), targets.end(), nearest->id), 1)
                    << "block " << i << " over cell " << nearest->id;
                // A set exposes two blocks resting over the same cell: its size would fall below
                // the number of targets.
                covered.insert(nearest->id);
            }
            EXPECT_EQ(covered.size(), targets.size());
        }
    }
}

// The finger's loop: 0.6 s pressing at the start, the move, 0.5 s at the end, again; the carried copy
// shows once more than 0.6 s have passed over all passes, and showing the guide again rewinds it.
TEST(GuideMoveTest, FingerLoopsAndTheCopyShowsAfterTheFirstPress) {
    engine::World world;
    engine::GameObject* root = engine::GameObject::Create("Guide");
    engine::GameObject* finger = engine::GameObject::Create("Finger", &root->transform());
    engine::GameObject* carried = engine::GameObject::Create("AttachmentRoot", &finger->transform());
    auto* guide = root->AddComponent<GuideMove>();
    // The carried root is a child of the finger, so it travels along without being moved itself.
    guide->finger = &finger->transform();
    guide->attachmentRoot = &carried->transform();
    // The move takes 1 s, which makes a pass 0.6 + 1 + 0.5 = 2.1 s.
    guide->FingerMove({0, 0, 0}, {2, 0, 0}, 1);
    ASSERT_FLOAT_EQ(guide->passSeconds(), 2.1f);

    // At 1.1 s the move is 0.5 s old, so the finger is halfway at x = 1. At 2.2 s the second pass
    // is 0.1 s old: the finger is back at 0, yet the copy stays visible because the press time
    // counts over the whole run. At 3.2 s the finger is halfway again.
    const struct {
        float at;
        float fingerX;
        bool copyShown;
    } cases[] = {
        {0.0f, 0, false}, {0.59f, 0, false}, {1.1f, 1, true},        {1.6f, 2, true},
        {2.05f, 2, true}, {2.2f, 0, true},   {2.1f + 1.1f, 1, true},
    };
    float now = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        // Advance takes the time since the last call, so the cases must be in ascending order.
        guide->Advance(c.at - now);
        now = c.at;
        EXPECT_NEAR(finger->transform().position().x, c.fingerX, 1e-3f);
        EXPECT_EQ(carried->activeSelf(), c.copyShown);
    }
    // Switching the object off and on again is how the guide gets shown anew; it drops the 3.2 s
    // collected so far and hides the copy.
    root->SetActive(false);
    root->SetActive(true);
    EXPECT_FLOAT_EQ(guide->elapsed(), 0);
    EXPECT_FALSE(carried->activeSelf());
    EXPECT_NEAR(finger->transform().position().x, 0, 1e-3f);
}

TEST(GuideMoveTest, AttachingACopyDestroysTheOneCarriedBefore) {
    engine::World world;
    engine::GameObject* root = engine::GameObject::Create("Guide");
    auto* guide = root->AddComponent<GuideMove>();
    guide->attachmentRoot = &engine::GameObject::Create("AttachmentRoot", &root->transform())->transform();
    // A Ref turns false once its object is destroyed, so it can be tested afterwards, which a
    // plain pointer could not.
    engine::Ref<engine::GameObject> first = engine::GameObject::Create("First");
    guide->AddAttachment(first.Get(), {0, 1.5f, 0});
    EXPECT_EQ(first->transform().parent(), guide->attachmentRoot);
    EXPECT_FLOAT_EQ(first->transform().localPosition().y, 1.5f);
    engine::GameObject* second = engine::GameObject::Create("Second");
    guide->AddAttachment(second, {0, 0, 0});
    // Gives the destruction of the first copy a frame to take effect before the Ref is checked.
    world.Step(0.02f);
    EXPECT_FALSE(first);
    EXPECT_EQ(guide->attachment(), second);
}

}  // namespace
