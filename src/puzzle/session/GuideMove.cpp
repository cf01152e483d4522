/*
 * Poses a finger, a tap ring and a carried object from one running clock, `_elapsed`. FingerMove
 * stores the path and sets `_moving`; after that Update passes frame time to Advance, which adds
 * it to the clock and calls Pose. Before the first FingerMove, Advance and Pose return at once, so
 * enabling the component early moves nothing.
 */
#include "puzzle/session/GuideMove.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/SpriteRenderer.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/World.h"

namespace {

float InOutCubic(float t) {
    return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.f) / 2;
}

}  // namespace

void GuideMove::AddAttachment(engine::GameObject* obj, engine::Vec3 pos) {
    // Passing the object already carried keeps it and only places it again; passing null just
    // drops the old one.
    if (engine::GameObject* old = _attachment.Get(); old && old != obj) world().Destroy(old);
    _attachment = obj;
    if (!obj || !attachmentRoot) return;
    obj->transform().SetParent(attachmentRoot, false);
    obj->transform().SetLocalPosition(pos);
}

void GuideMove::FingerMove(engine::Vec3 start, engine::Vec3 end, float dt) {
    _start = start;
    _end = end;
    _moveSeconds = std::max(0.f, dt);
    _elapsed = 0;
    _moving = true;
    if (clickEffect) {
        clickEffect->transform().SetPosition(start);
        clickEffect->SetActive(true);
    }
    if (finger) finger->gameObject().SetActive(true);
    Pose();
}

void GuideMove::Advance(float seconds) {
    if (!_moving) return;
    _elapsed += std::max(0.f, seconds);
    Pose();
}

void GuideMove::OnEnable() {
    _elapsed = 0;
    Pose();
}

void GuideMove::Update() {
    Advance(float(world().time().deltaTime));
}

void GuideMove::Pose() {
    if (!_moving) return;
    const float pass = passSeconds();
    // With a move of 1 s a pass lasts 2.1 s, so 5.0 s elapsed gives t = 0.8, move = 0.2 and eased
    // = 0.032. From t = 1.6 on, move is capped at 1, which makes the rest.
    const float t = pass > 0 ? std::fmod(_elapsed, pass) : 0;
    float move = 0;
    // A move time of 0 jumps to the end point after the press instead of dividing by zero.
    if (t > kPressSeconds) move = _moveSeconds > 0 ? std::min(1.f, (t - kPressSeconds) / _moveSeconds) : 1;
    const float eased = InOutCubic(move);
    if (finger) {
        finger->SetPosition(_start + (_end - _start) * eased);
        // A short press: the finger dips while it holds the piece at the start point.
        const float press = t < kPressSeconds ? std::sin(t / kPressSeconds * 3.14159265f) : 0;
        finger->SetLocalScale(1 - 0.1f * press);
    }
    if (clickEffect) {
        // The tap ring swells and fades during the press, then waits unseen for the next pass.
        const float k = std::min(1.f, t / kPressSeconds);
        clickEffect->transform().SetLocalScale(0.6f + 0.9f * k);
        if (auto* sprite = clickEffect->GetComponent<engine::SpriteRenderer>())
            sprite->color.a = t < kPressSeconds ? 0.9f * (1 - k) : 0;
    }
    if (attachmentRoot) attachmentRoot->gameObject().SetActive(_elapsed > kPressSeconds);
}
