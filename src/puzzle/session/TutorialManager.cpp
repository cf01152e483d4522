/*
 * Drives the tutorial as a cycle around the step number in the player record. Init reads that
 * number, prepares cells, blocks and pieces for it and sends the finger guide from the piece to
 * the targets. A completed drop calls NextStep, whose routine CompleteStep raises the number,
 * empties the board and calls HexField::Init for what comes next. The record and isGuiding change
 * before the routine's first wait, so the board set up afterwards already sees the new state.
 */
#include "puzzle/session/TutorialManager.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/SpriteRenderer.h"
#include "engine/Transform.h"
#include "engine/Tween.h"
#include "engine/World.h"
#include "framework/ResManager.h"
#include "platform/AdManager.h"
#include "platform/PlatformManager.h"
#include "platform/TrackHelper.h"
#include "puzzle/board/GameSaveDataManager.h"
#include "puzzle/board/HexBlock.h"
#include "puzzle/board/HexField.h"
#include "puzzle/board/HexGrid.h"
#include "puzzle/board/HexGroup.h"
#include "puzzle/cash/RedEnvelopeBorderForFirst.h"
#include "puzzle/screens/GameUIManager.h"
#include "puzzle/server/UserGameDataManager.h"
#include "puzzle/session/GuideMove.h"
#include "puzzle/session/TutorialSetting.h"

namespace {

constexpr int kCopyOrder = 10;
constexpr float kCopyAlpha = 0.7f;
// Parking place for a fresh copy, so it is not seen on the board before the guide takes it.
const engine::Vec3 kOffScreen{1000, 0, 0};

}  // namespace

// Asks for an existing tutorial without creating one, so it can be called from scenes that have
// none.
bool TutorialManager::IsGuiding() {
    TutorialManager* tutorial = TryInstance();
    return tutorial && tutorial->isGuiding;
}

// Creates the guide on first need. A failed creation leaves guideRoot empty, so the next call
// tries again.
GuideMove* TutorialManager::Guide() {
    if (!guideRoot) {
        guideRoot = OrvoFramework::ResManager::Instance().CreateEntity<GuideMove>("GuideMove", &transform());
        if (!guideRoot) engine::log::Warn("TutorialManager: no finger guide (template \"GuideMove\")");
    }
    return guideRoot.Get();
}

const char* TutorialManager::StepHint(int step) {
    static constexpr const char* kHints[kStepCount] = {
        "按住下方的方块，拖到发光的格子上",
        "把一整条线填满，这条线就会消除",
        "接连消除有连击奖励，分数更高！",
    };
    return step >= 1 && step <= kStepCount ? kHints[step - 1] : "";
}

bool TutorialManager::guideVisible() const {
    return _guideVisible;
}

void TutorialManager::Init() {
    isGuiding = true;
    UserGameData& user = UserGameDataManager::Instance().data;
    // A new player's -1 becomes 1. The write-back matters because CompleteStep increments the
    // record: from 1 it reaches 2, from -1 it would reach 0.
    _step = std::clamp(user.tutorialStep, 1, kStepCount);
    user.tutorialStep = _step;

    const TutorialSetting& setting = TutorialSetting::Instance();
    const StepData* data = setting.FindStep(_step);
    Puzzle::HexField* field = Puzzle::HexField::inst();
    if (!data || !field) {
        engine::log::Warn("TutorialManager: step {0} cannot be set up (data {1}, board {2})", _step,
                          bool(data), bool(field));
        return;
    }

    for (Puzzle::HexGrid* cell : field->grids)
        cell->SetValid(std::find(data->targetGrids.begin(), data->targetGrids.end(), cell->id) !=
                       data->targetGrids.end());
    for (const Puzzle::GridSaveData& block : data->blocks) {
        auto it = std::find_if(field->grids.begin(), field->grids.end(),
                               [&](const Puzzle::HexGrid* cell) { return cell->id == block.id; });
        // A configured block whose cell number is not on this board is skipped; the others still
        // appear.
        if (it == field->grids.end()) continue;
        Puzzle::HexGrid* cell = *it;
        cell->SpawnBlock(block.colorType);
        if (Puzzle::HexBlock* spawned = cell->block) {
            // Starts from nothing so that the tween to full size shows the block growing in.
            spawned->transform().SetLocalScale(0);
            world().tweens().Scale(spawned->transform(), 1.f, kBlockGrowSeconds);
        }
    }
    // Slots before the current step stay empty: with three configured pieces, step 2 fills slots 1
    // and 2 and leaves slot 0 alone.
    for (size_t i = size_t(_step - 1); i < setting.groups.size(); ++i)
        field->SpawnGroup(int(i), setting.groups[i].id, setting.groups[i].colorType);
    // Comes after the cells, blocks and pieces, so the status is worked out from the finished
    // setup.
    field->UpdateGroupStatus();

    // The target point: the centre of the rectangle the target cells span.
    bool any = false;
    // The first cell found replaces these zeros, otherwise the rectangle would stretch to the
    // world origin. Targets at x = -1, 0 and 2 give the centre 0.5, the middle of the span and not
    // the average.
    float minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (int id : data->targetGrids)
        for (const Puzzle::HexGrid* cell : field->grids) {
            if (cell->id != id) continue;
            engine::Vec3 p = cell->transform().position();
            minX = any ? std::min(minX, p.x) : p.x;
            maxX = any ? std::max(maxX, p.x) : p.x;
            minY = any ? std::min(minY, p.y) : p.y;
            maxY = any ? std::max(maxY, p.y) : p.y;
            any = true;
            break;
        }
    _targetPoint = {(minX + maxX) * 0.5f, (minY + maxY) * 0.5f, 0};

    const size_t slot = size_t(_step - 1);
    Puzzle::HexGroup* guided = slot < field->hexGroups.size() ? field->hexGroups[slot].Get() : nullptr;
    if (!guided) {
        engine::log::Warn("TutorialManager: step {0} has no piece in slot {1}", _step, slot);
        return;
    }
    // Until AddAttachment takes the copy over, this method has to dispose of it, hence the Destroy
    // when there is no guide.
    engine::GameObject* copy = MakeCopy(*guided);
    SetGuideVisible(true);
    if (GameUIManager* screen = GameUIManager::inst()) screen->ShowTutorialHint(StepHint(_step));
    GuideMove* guide = Guide();
    if (!guide) {
        world().Destroy(copy);
        return;
    }
    // The copy rides the hold offset above the finger as the held piece would. The finger stops where
    // the centre of the copy's blocks meets the centre of the targets, so the blocks end on their cells
    // whether or not the piece's origin is the middle of its blocks.
    const engine::Vec2 offset = guided->HoldOffset();
    const engine::Vec3 centre = BlocksCentre(*guided);
    guide->AddAttachment(copy, {offset.x, offset.y, 0});
    // In numbers for y: with the target at 3, a hold offset of 1.5 and a block centre of 0.5, the
    // finger stops at 1, the copy's origin is at 2.5 and its blocks are centred on 3.
    guide->FingerMove(guided->transform().position(),
                      {_targetPoint.x - offset.x - centre.x, _targetPoint.y - offset.y - centre.y, 0},
                      kFingerMoveSeconds);
}

// Measures local positions, so the scale at which the piece waits in its slot does not enter the
// result. That matches the copy, which is carried at scale 1. The rectangle spans block centres,
// not their outer edges.
engine::Vec3 TutorialManager::BlocksCentre(const Puzzle::HexGroup& group) {
    if (group.blocks.empty()) return {0, 0, 0};
    const engine::Vec3 first = group.blocks.front()->transform().localPosition();
    float minX = first.x, maxX = first.x, minY = first.y, maxY = first.y;
    for (const Puzzle::HexBlock* block : group.blocks) {
        const engine::Vec3 p = block->transform().localPosition();
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return {(minX + maxX) * 0.5f, (minY + maxY) * 0.5f, 0};
}

// Rebuilds the look of the piece from plain sprites, without HexBlock or HexGroup components, so
// the copy is not a piece the board could use. The caller takes charge of the returned object.
engine::GameObject* TutorialManager::MakeCopy(const Puzzle::HexGroup& group) {
    engine::GameObject* copy = world().CreateObject("GuideCopy", &transform());
    copy->transform().SetPosition(kOffScreen);
    copy->transform().SetLocalScale(1);  // the size it has on the board
    for (const Puzzle::HexBlock* block : group.blocks) {
        engine::GameObject* part = world().CreateObject("Block", &copy->transform());
        part->transform().SetLocalPosition(block->transform().localPosition());
        part->transform().SetLocalScale(block->transform().localScale());  // the gap between blocks
        auto* sprite = part->AddComponent<engine::SpriteRenderer>();
        if (block->spRenderer) sprite->sprite = block->spRenderer->sprite;
        // White leaves the sprite's own colours as they are; the alpha alone makes the copy
        // translucent.
        sprite->color = engine::Color{1, 1, 1, kCopyAlpha};
        sprite->sortingOrder = kCopyOrder;
    }
    return copy;
}

// The completion runs as a routine because it spans several frames and waits between its stages.
void TutorialManager::NextStep() {
    ++_nextStepCount;
    StartRoutine(CompleteStep());
}

void TutorialManager::SetGuideVisible(bool visible) {
    _guideVisible = visible;
    // Hiding uses the guide that exists, if there is one, so a request to hide never builds it.
    if (GuideMove* guide = visible ? Guide() : guideRoot.Get()) guide->gameObject().SetActive(visible);
}

engine::Routine TutorialManager::CompleteStep() {
    UserGameData& user = UserGameDataManager::Instance().data;
    // Reported before the increment, so analytics gets the number of the step just completed.
    TrackHelper::Guide(user.tutorialStep);
    ++user.tutorialStep;
    // Completing step 3 raises the record to 4, which is past kStepCount and ends the tutorial.
    const bool finished = user.tutorialStep > kStepCount;
    if (finished) {
        isGuiding = false;
        Puzzle::GameSaveDataManager::Instance().ResetData();
        if (AdManager* ads = AdManager::TryInstance()) ads->ShowBanner(false);
        // Owed from now on, so that leaving the app before the popup shows does not lose the gift.
        if (PlatformManager::IsRedPackVersion()) RedEnvelopeBorderForFirst::MarkOwed();
    }
    SetGuideVisible(false);
    if (GameUIManager* screen = GameUIManager::inst()) {
        screen->ShowTutorialHint("");
        if (finished) screen->ShowTutorialDone();
    }
    // The drop that completed the step is still being handled: the board is emptied once it is over.
    co_await engine::NextFrame();
    // The board is looked up anew after a wait, since it may have gone in the meantime; a pointer
    // kept across the wait could dangle.
    if (Puzzle::HexField* field = Puzzle::HexField::inst()) field->ResetField();
    co_await engine::WaitSeconds(kNextStepDelay);
    if (Puzzle::HexField* field = Puzzle::HexField::inst()) field->Init();
    // After steps 1 and 2 isGuiding is still true and the routine ends here. The gift is offered
    // after the last step, in the cash edition.
    if (isGuiding || !PlatformManager::IsRedPackVersion()) co_return;
    co_await engine::WaitSeconds(kFirstRedPackDelay);
    RedEnvelopeBorderForFirst::Offer();
}
