/*
 * Requests the stop callback on activation and, when it arrives, destroys the whole game object
 * rather than this component alone.
 */
#include "puzzle/screens/DestroyParticle.h"

#include "engine/GameObject.h"
#include "engine/World.h"

void DestroyParticle::OnEnable() {
    if (auto* system = GetComponent<engine::ParticleSystem>())
        system->stopAction = engine::ParticleStopAction::Callback;
}

void DestroyParticle::OnParticleSystemStopped(engine::ParticleSystem&) {
    world().Destroy(&gameObject());
}
