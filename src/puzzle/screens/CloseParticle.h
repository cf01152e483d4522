#pragma once
// Hides its object when the object's particle system has stopped: put it on a one-shot effect that is
// shown again later by activating it (activation replays a system that plays on awake).

#include "engine/Component.h"
#include "engine/ParticleSystem.h"

class CloseParticle : public engine::Component, public engine::ParticleStopListener {
public:
    void OnParticleSystemStopped(engine::ParticleSystem& system) override;

protected:
    /// Sets the object's particle system to notify this component when it stops. Done on activation, so a
    /// template built inactive may add the two components in either order.
    void OnEnable() override;
};
