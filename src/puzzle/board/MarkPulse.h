#pragma once
// Makes a mark breathe while it is shown: its sprite's opacity and its scale swing gently around their
// resting values, restarting from the brightest point each time the mark appears.

#include "engine/Component.h"
#include "engine/Object.h"

namespace engine {
class SpriteRenderer;
}

namespace Puzzle {

class MarkPulse : public engine::Component {
public:
    /// Pulses per second.
    float frequency = 1.25f;
    /// Lowest opacity of a pulse (the highest is 1).
    float minAlpha = 0.55f;
    /// Extra scale at the brightest point of a pulse.
    float swell = 0.06f;

protected:
    void OnEnable() override;
    void LateUpdate() override;

private:
    void Apply(double elapsed);

    engine::Ref<engine::SpriteRenderer> _sprite;
    double _shownAt = 0;
};

}  // namespace Puzzle
