#pragma once
// The burst shown along a cleared line: a pooled object whose particle systems are drawn for a
// horizontal line and turned to the line's direction when played. When every particle of the effect
// (its own system and the systems below it) has died, the object goes back to the pool by itself.

#include <optional>

#include "engine/Component.h"
#include "engine/Object.h"
#include "puzzle/board/HexAxis.h"

namespace engine {
class ParticleSystem;
}

class CrushEffect : public engine::Component {
public:
    /// Degrees about the screen normal that turn a horizontal effect onto a line of `axis`: X 0,
    /// Y -120, Z 120; nullopt for a value outside the enumeration.
    static std::optional<float> AxisAngle(Puzzle::HexAxis axis);

    /// Turns the object by the axis angle and plays its particles (with the systems below it). An axis
    /// outside the enumeration is a caller's fault: it is logged, nothing plays and the object goes back
    /// to the pool at once so that it does not linger.
    void Play(Puzzle::HexAxis axis);

    /// The particle system Play starts; when unset, the one on this object is taken on first use.
    void SetParticle(engine::ParticleSystem* particle);
    /// True from Play until the effect's particles have all died.
    bool isPlaying() const { return _playing; }

protected:
    void LateUpdate() override;
    void OnDisable() override;

private:
    engine::ParticleSystem* Particle();

    engine::Ref<engine::ParticleSystem> _particle;
    bool _playing = false;
};
