#pragma once
// A piece: a rigid group of blocks of one colour built from a shape, resting in a slot of the board,
// picked up, dragged over the board and dropped. Pieces come from the object pool under the template
// "HexGroup" (HexGroup, PoolObject, CircleCollider2D, child "blockRoot").
//
// Pointer rules (collider routing): down picks the piece up, every held frame drags it, release drops it
// when every block has a free landing cell, else sends it back. Only in GameProcess::Gameing, never while
// a popup or the advertising mask is up, never when the press starts over a UI element.

#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Tween.h"
#include "engine/ui/UiEvent.h"
#include "puzzle/board/BlockColorType.h"
#include "puzzle/board/GroupStatus.h"

namespace engine {
class CircleCollider2D;
class Transform;
}  // namespace engine

namespace Puzzle {

class HexBlock;
struct HexGroupConfig;

class HexGroup : public engine::Component {
public:
    /// Raised on pointer down, on every drag step and on a successful drop (before the piece goes back to
    /// the pool). Per run; each starts with one no-op listener.
    static engine::UiEvent<HexGroup*>& GroupTouchedEvent();
    static engine::UiEvent<HexGroup*>& GroupDragEvent();
    static engine::UiEvent<HexGroup*>& GroupPutEvent();

    /// Shape number the piece was built from.
    int id = 0;
    /// Parent of the blocks; the piece's own transform when the template has no "blockRoot" child.
    engine::Transform* blockRoot = nullptr;
    /// Touch area; its radius comes from the shape.
    engine::CircleCollider2D* collider = nullptr;
    /// Transform of the pivot block (deltaPos (0, 0, 0)), or null without a shape.
    engine::Transform* pivotBlock = nullptr;
    /// The piece's blocks in shape order. After a drop they belong to the cells.
    std::vector<HexBlock*> blocks;
    BlockColorType color = BlockColorType::blue;
    /// Display status, set by the board after every change.
    GroupStatus Status = GroupStatus::Enable;

    /// The shape, or null when Init found none.
    const HexGroupConfig* Data() const { return _config; }
    /// (0, radius + 0.5): how far above the pointer the held piece floats.
    engine::Vec2 MoveOffset() const;
    /// Where the held piece sits relative to the pointer under the player's drag style (the settings'
    /// operationHabit): MoveOffset for 0 (held above the finger, so the finger does not hide it), zero for
    /// 1 (held under the finger).
    engine::Vec2 HoldOffset() const;
    /// The collider radius computed by Init (1.0 at least).
    float radius() const;

    /// Builds the piece from the shape `groupId` of HexField::inst()'s shapes, with pooled blocks. An
    /// unknown number leaves the piece without shape and blocks (logged).
    void Init(int groupId);
    void SetColor(BlockColorType c);
    /// Sets Status; the blocks take its look (OnlyOne shows as Enable while the tutorial runs).
    void SetStatus(GroupStatus status);
    /// Returns the blocks still on the piece, then the piece, to the pool.
    void Recycle();
    /// True when every block is linked to a cell that is valid and holds no block. Links are set by drag
    /// steps, so a stale link onto a cell filled since never lets a block land on it.
    bool IsEnablePut() const;
    /// Resting scale in the slot: 0.4 when the radius is above 1.7, 0.5 above 1.4, else 0.6.
    void Smaller();
    /// Scale 1, where the piece matches the board.
    void Larger();
    /// Moves the piece back to its slot over 0.3 s, at resting scale, blocks at draw order 0, landing
    /// previews of its linked cells hidden.
    void ResetPosition();

    /// Pointer down at the current pointer: the guard, then pick up (sound, Larger, hide the tutorial
    /// guide, GroupTouchedEvent). Returns whether the piece was picked up.
    bool PickUp();
    /// One drag step with the pointer at `worldPointer`: the guard (sends the piece back), Larger, the
    /// piece's origin at the pointer plus MoveOffset at depth 0, GroupDragEvent.
    void DragTo(engine::Vec2 worldPointer);
    /// Release with the pointer at `worldPointer`. A release with no drag step in this hold is first
    /// judged at the release position (a drag step there). Then a drop when IsEnablePut, else back to
    /// the slot (and the tutorial guide shown again); a piece that was dragged and does not fit also
    /// sounds "btn_negative" and shakes once home. Returns whether the piece was dropped.
    bool Release(engine::Vec2 worldPointer);
    /// True between a successful PickUp and the release.
    bool isHeld() const { return _held; }

    void OnMouseDown() override;
    void OnMouseDrag() override;
    void OnMouseUp() override;

protected:
    void Awake() override;

    /// Largest turn of the refused piece's shake (degrees).
    static constexpr float kRefuseShakeDegrees = 12;

private:
    void RefuseDrop();
    /// The pointer's world position under the main camera (zero without one).
    static engine::Vec2 PointerWorld();
    /// Popup showing, advertising mask up, or not Gameing.
    static bool InputBlocked();
    void FindParts();
    void Drop();

    const HexGroupConfig* _config = nullptr;
    float _radius = 1.0f;
    bool _held = false;
    bool _draggedThisHold = false;
    engine::Tween _moveTween;
};

}  // namespace Puzzle
