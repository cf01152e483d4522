#pragma once
// The tutorial's finger guide: a tap ring at the piece to use and a finger that carries a translucent
// copy of that piece to the target cells, over and over. One pass: 0.6 s pressing at the start point,
// the move to the end point in `dt` seconds (in-out cubic), 0.5 s resting there; then the pass starts
// again. The carried copy shows only once more than 0.6 s have passed since the animation began, counted
// over every pass so far (so from the second pass on it stays shown). Becoming visible rewinds the
// animation to its start.

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Object.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

class GuideMove : public engine::Component {
public:
    /// Draw order of the finger; the tap ring sits just below it, the carried copy (10) below both.
    static constexpr int kFingerOrder = 60;
    /// Seconds pressing at the start point and resting at the end point of every pass.
    static constexpr float kPressSeconds = 0.6f;
    static constexpr float kRestSeconds = 0.5f;

    /// Tap effect shown at the finger's start point.
    engine::GameObject* clickEffect = nullptr;
    /// The finger image's node.
    engine::Transform* finger = nullptr;
    /// Child of the finger that carries the piece copy.
    engine::Transform* attachmentRoot = nullptr;

    /// Destroys the copy carried so far, if any, then carries `obj` under attachmentRoot at local `pos`.
    void AddAttachment(engine::GameObject* obj, engine::Vec3 pos);
    /// Starts the endless animation from `start` to `end` (world points), `dt` seconds per move.
    void FingerMove(engine::Vec3 start, engine::Vec3 end, float dt);

    /// The copy carried now, or null.
    engine::GameObject* attachment() const { return _attachment.Get(); }
    /// Seconds the animation has run over all its passes.
    float elapsed() const { return _elapsed; }
    /// Length of one pass.
    float passSeconds() const { return kPressSeconds + _moveSeconds + kRestSeconds; }

    /// Advances the animation by `seconds` and poses finger, ring and copy. Update calls it.
    void Advance(float seconds);

protected:
    void OnEnable() override;
    void Update() override;

private:
    void Pose();

    engine::Ref<engine::GameObject> _attachment;
    engine::Vec3 _start{0, 0, 0};
    engine::Vec3 _end{0, 0, 0};
    float _moveSeconds = 1;
    float _elapsed = 0;
    bool _moving = false;
};
