/*
 * Drives the sprite's opacity and the object's scale from one cosine of the time since the mark
 * was enabled, so both peak together.
 */
#include "puzzle/board/MarkPulse.h"

#include <cmath>
#include <numbers>

#include "engine/GameObject.h"
#include "engine/SpriteRenderer.h"
#include "engine/Transform.h"
#include "engine/World.h"

namespace Puzzle {

void MarkPulse::OnEnable() {
    _shownAt = world().time().time;
    // Shows the peak at once instead of waiting for the first LateUpdate.
    Apply(0);
}

void MarkPulse::LateUpdate() {
    Apply(world().time().time - _shownAt);
}

void MarkPulse::Apply(double elapsed) {
    if (!_sprite) _sprite = GetComponent<engine::SpriteRenderer>();
    // 1 at the brightest point, 0 at the dimmest.
    float wave = 0.5f + 0.5f * float(std::cos(2 * std::numbers::pi * frequency * elapsed));
    // At 1.25 pulses per second the dimmest point comes after 0.4 s: wave 0, opacity 0.55, scale
    // 1.
    if (_sprite) _sprite->color.a = minAlpha + (1 - minAlpha) * wave;
    transform().SetLocalScale(1 + swell * wave);
}

}  // namespace Puzzle
