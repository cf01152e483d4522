/*
 * Builds a piece from its shape and runs one hold, from pointer down to a drop or a return to the
 * slot. PickUp sets _held, without which DragTo and Release do nothing. Each drag step moves the
 * piece and raises the drag event; on release, IsEnablePut judges the cell links that the blocks
 * carry by then. A fitting piece goes through Drop, where listeners of the put event can take its
 * blocks before it is emptied and recycled. Any other piece goes home through ResetPosition, whose
 * tween shares _moveTween with the refusal shake.
 */
#include "puzzle/board/HexGroup.h"

#include <algorithm>

#include "engine/Camera.h"
#include "engine/CircleCollider2D.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/World.h"
#include "framework/CanvasExtensions.h"
#include "framework/PoolManager.h"
#include "framework/PoolMgrExternal.h"
#include "framework/PopupManager.h"
#include "framework/RunLocal.h"
#include "platform/AdManager.h"
#include "platform/AdMask.h"
#include "puzzle/board/GameConfigManager.h"
#include "puzzle/board/GameSaveDataManager.h"
#include "puzzle/board/HexBlock.h"
#include "puzzle/board/HexField.h"
#include "puzzle/board/HexGrid.h"
#include "puzzle/board/HexGroupConfig.h"
#include "puzzle/screens/SoundManager.h"
#include "puzzle/server/UserGameDataManager.h"
#include "puzzle/session/GameDataManager.h"
#include "puzzle/session/GameManager.h"
#include "puzzle/session/TutorialManager.h"

namespace Puzzle {

namespace {
struct GroupEvents {
    engine::UiEvent<HexGroup*> touched, drag, put;
    GroupEvents() {
        touched.AddListener([](HexGroup*) {});
        drag.AddListener([](HexGroup*) {});
        put.AddListener([](HexGroup*) {});
    }
};
OrvoFramework::RunLocal<GroupEvents> g_events;

void PlaySound(SoundType type) {
    if (SoundManager* sound = SoundManager::TryInstance()) sound->PlaySound(type);
}
}  // namespace

engine::UiEvent<HexGroup*>& HexGroup::GroupTouchedEvent() {
    return g_events->touched;
}
engine::UiEvent<HexGroup*>& HexGroup::GroupDragEvent() {
    return g_events->drag;
}
engine::UiEvent<HexGroup*>& HexGroup::GroupPutEvent() {
    return g_events->put;
}

engine::Vec2 HexGroup::MoveOffset() const {
    return {0, radius() + 0.5f};
}

// Only the value 1 puts the piece at the pointer; every other setting falls back to the raised
// position.
engine::Vec2 HexGroup::HoldOffset() const {
    constexpr int kUnderFinger = 1;
    return UserGameDataManager::Instance().data.operationHabit == kUnderFinger ? engine::Vec2{0, 0}
                                                                               : MoveOffset();
}

float HexGroup::radius() const {
    return _radius;
}

void HexGroup::Awake() {
    FindParts();
}

// Runs from both Awake and Init, so a piece can be built whichever comes first. Parts already set
// are kept.
void HexGroup::FindParts() {
    if (!blockRoot) {
        engine::Transform* root = transform().Find("blockRoot");
        blockRoot = root ? root : &transform();
    }
    if (!collider) collider = GetComponent<engine::CircleCollider2D>();
}

// Empties the block list without returning anything to the pool, so the piece must arrive with no
// blocks of its own, as Recycle and Drop leave it.
void HexGroup::Init(int groupId) {
    FindParts();
    id = groupId;
    blocks.clear();
    pivotBlock = nullptr;
    HexField* field = HexField::inst();
    _config = field ? field->FindConfig(groupId) : nullptr;
    if (!_config) {
        engine::log::Warn("HexGroup: no shape has number {0}; the piece stays empty", groupId);
        return;
    }
    const HexGroupConfig& shape = *_config;
    if (!shape.endPoints.empty()) {
        // The radius is half the longer side of the box around the block centres, plus 0.45 as a
        // margin. Two blocks at x -0.36 and 0.36 give 0.36 + 0.45 = 0.81, which the floor below
        // raises to 1.
        float minX = shape.endPoints[0][0], maxX = minX, minY = shape.endPoints[0][1], maxY = minY;
        for (const auto& p : shape.endPoints) {
            minX = std::min(minX, p[0]);
            maxX = std::max(maxX, p[0]);
            minY = std::min(minY, p[1]);
            maxY = std::max(maxY, p[1]);
        }
        _radius = std::max(maxX - minX, maxY - minY) * 0.5f + 0.45f;
    } else {
        _radius = 0;
    }
    if (_radius < 1.0f) _radius = 1.0f;
    if (collider) collider->radius = _radius;

    auto* pool = OrvoFramework::PoolManager::TryInstance();
    // An entry present in only one of the two lists has no partner and is left out.
    const size_t count = std::min(shape.endPoints.size(), shape.deltaPos.size());
    for (size_t i = 0; i < count; ++i) {
        HexBlock* block = pool ? pool->CreateObject<HexBlock>(true, blockRoot) : nullptr;
        if (!block) {
            engine::log::Warn("HexGroup: the pool gave no HexBlock for shape {0}", groupId);
            // The remaining blocks are still built, so the piece can hold fewer blocks than its
            // shape.
            continue;
        }
        engine::Transform& t = block->transform();
        t.SetParent(blockRoot, false);
        t.SetLocalPosition(shape.EndPoint(i));
        t.SetLocalRotation(0);
        t.SetLocalScale(0.95f);
        // A reused block must not bring a cell link from earlier use, because IsEnablePut would
        // read it as a landing cell.
        block->grid.Reset();
        block->SetSortingOrder(0);
        block->SetStatus(GroupStatus::Enable);
        block->deltaPos = shape.deltaPos[i];
        if (block->deltaPos.IsZero()) pivotBlock = &t;
        blocks.push_back(block);
    }
    Smaller();
}

void HexGroup::SetColor(BlockColorType c) {
    color = c;
    for (HexBlock* block : blocks) block->SetColor(c);
}

void HexGroup::SetStatus(GroupStatus status) {
    Status = status;
    // Only the look is softened; Status keeps OnlyOne for code that reads it.
    GroupStatus look = status;
    if (status == GroupStatus::OnlyOne && TutorialManager::IsGuiding()) look = GroupStatus::Enable;
    for (HexBlock* block : blocks) block->SetStatus(look);
}

void HexGroup::Recycle() {
    // Stopped first, so the tween cannot go on moving an object the pool already holds.
    _moveTween.Kill();
    for (HexBlock* block : blocks) block->ReturnToPool();
    blocks.clear();
    pivotBlock = nullptr;
    _held = false;
    OrvoFramework::PoolMgrExternal::Recycle(static_cast<engine::Component*>(this));
}

bool HexGroup::IsEnablePut() const {
    // Without this test an empty piece would pass the loop unchecked and count as fitting.
    if (blocks.empty()) return false;
    for (const HexBlock* block : blocks) {
        const HexGrid* cell = block->grid.Get();
        if (!cell || !cell->isValid() || cell->block) return false;
    }
    return true;
}

void HexGroup::Smaller() {
    // Both limits are strict: a radius of 1.5 gives 0.5, while exactly 1.4 still gives 0.6.
    float scale = _radius > 1.7f ? 0.4f : _radius > 1.4f ? 0.5f : 0.6f;
    transform().SetLocalScale(scale);
}

void HexGroup::Larger() {
    transform().SetLocalScale(1);
}

void HexGroup::ResetPosition() {
    _moveTween.Kill();
    // The slide takes time, but the resting scale, draw order and shadows below change at once.
    _moveTween = world().tweens().LocalMove(transform(), {0, 0, 0}, 0.3f);
    Smaller();
    for (HexBlock* block : blocks) {
        block->SetSortingOrder(0);
        if (HexGrid* cell = block->grid.Get()) cell->SetShadow(false);
    }
}

bool HexGroup::InputBlocked() {
    if (OrvoFramework::PopupManager::Exists() && OrvoFramework::PopupManager::Instance().IsShowing())
        return true;
    if (AdMask::isMasking()) return true;
    return GameDataManager::gameProcess() != GameProcess::Gameing;
}

engine::Vec2 HexGroup::PointerWorld() {
    engine::Camera* camera = engine::Camera::main();
    if (!camera) return {};
    return camera->ScreenToWorldPoint(engine::Input::pointerPosition()).xy();
}

bool HexGroup::PickUp() {
    if (OrvoFramework::CanvasExtensions::IsPointerOverUIObject()) return false;
    if (GameDataManager::gameProcess() != GameProcess::Gameing) return false;
    // Rewinding undoes what the running tween has done so far, such as a half-made shake turn;
    // killing alone would leave the piece as it stood.
    _moveTween.Rewind();
    _moveTween.Kill();
    world().tweens().KillTweensOf(&gameObject(), false);  // a pop-in of a fresh set still running
    PlaySound(SoundType::game_puzzlesCatch);
    Larger();
    if (TutorialManager::IsGuiding()) TutorialManager::Instance().SetGuideVisible(false);
    // Both flags are set before the event, so listeners already see the piece as held.
    _held = true;
    _draggedThisHold = false;
    GroupTouchedEvent().Invoke(this);
    return true;
}

void HexGroup::DragTo(engine::Vec2 worldPointer) {
    if (!_held) return;
    if (InputBlocked()) {
        // The hold is kept, so dragging resumes on a later step once input is free again.
        ResetPosition();
        return;
    }
    // Needed on each step, since a blocked step may have shrunk the piece during the same hold.
    Larger();
    engine::Vec2 offset = HoldOffset();
    transform().SetPosition({worldPointer.x + offset.x, worldPointer.y + offset.y, 0});
    _draggedThisHold = true;
    GroupDragEvent().Invoke(this);
}

bool HexGroup::Release(engine::Vec2 worldPointer) {
    if (!_held) return false;
    if (InputBlocked()) {
        _held = false;
        ResetPosition();
        return false;
    }
    // Links left by an earlier hold say nothing about this one: judge the cells under the release point.
    if (!_draggedThisHold) DragTo(worldPointer);
    // Cleared only after the step above, because DragTo ignores a piece that is not held.
    _held = false;
    if (IsEnablePut()) {
        Drop();
        return true;
    }
    ResetPosition();
    if (_draggedThisHold) RefuseDrop();
    if (TutorialManager::IsGuiding()) TutorialManager::Instance().SetGuideVisible(true);
    return false;
}

void HexGroup::RefuseDrop() {
    // A dropped piece that does not fit says so: a low "no" and a shake of the head once it is home.
    PlaySound(SoundType::btn_negative);
    engine::TweenManager& tweens = world().tweens();
    // Replaces the slide ResetPosition has just started; its scale, draw order and shadow changes
    // stay. The new sequence slides for 0.25 s and then shakes for 0.3 s, 0.55 s in all.
    _moveTween.Kill();
    // A shake cut short could leave a tilt, so the new one starts from upright.
    transform().SetLocalRotation(0);
    _moveTween = tweens.Sequence()
                     .Append(tweens.LocalMove(transform(), {0, 0, 0}, 0.25f))
                     .Append(tweens.ShakeRotation(transform(), 0.3f, kRefuseShakeDegrees, 14))
                     .SetTarget(&gameObject());
}

void HexGroup::Drop() {
    PlaySound(SoundType::game_puzzlesPut);
    // Tutorial drops count neither as saved steps nor towards the next advertisement.
    if (!TutorialManager::IsGuiding()) {
        ++GameSaveDataManager::Instance().data.step;
        const GameConfig& config = GameConfigManager::Instance().data;
        GameManager* manager = GameManager::inst();
        if (config.enableGamingAd && manager) {
            ++manager->step;
            // With a limit of 3, the third counted drop sets the counter back to 0 and asks for an
            // advertisement. The counter restarts even when there is no AdManager.
            if (manager->step >= config.gamingAdStepLimit) {
                manager->step = 0;
                if (AdManager* ads = AdManager::TryInstance()) ads->ShowOptimizedInter("Gaming");
            }
        }
    }
    // Must run while blocks is still filled, since listeners receive the piece itself. A block
    // they land has to leave blockRoot during this call, as its parent decides below whether it is
    // returned to the pool.
    GroupPutEvent().Invoke(this);
    // Landed blocks now belong to their cells; any the board did not land go back to the pool.
    for (HexBlock* block : blocks)
        if (block->transform().parent() == blockRoot) block->ReturnToPool();
    // The list must be empty before the piece is pooled; otherwise a later Recycle would also
    // return blocks that now rest on cells.
    blocks.clear();
    pivotBlock = nullptr;
    _moveTween.Kill();
    OrvoFramework::PoolMgrExternal::Recycle(static_cast<engine::Component*>(this));
}

void HexGroup::OnMouseDown() {
    PickUp();
}

void HexGroup::OnMouseDrag() {
    // A press that PickUp refused can still send drag and release calls; the held flag filters
    // them out.
    if (_held) DragTo(PointerWorld());
}

void HexGroup::OnMouseUp() {
    if (_held) Release(PointerWorld());
}

}  // namespace Puzzle
