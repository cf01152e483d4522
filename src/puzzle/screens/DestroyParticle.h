#pragma once
// Destroys its object when the object's particle system has stopped: for a one-shot effect that is
// created, played once and not kept.

#include "engine/Component.h"
#include "engine/ParticleSystem.h"

class DestroyParticle : public engine::Component, public engine::ParticleStopListener {
public:
    void OnParticleSystemStopped(engine::ParticleSystem& system) override;

protected:
    /// Sets the object's particle system to notify this component when it stops. Done on activation, so a
    /// template built inactive may add the two components in either order.
    void OnEnable() override;
};
