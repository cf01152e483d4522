/*
 * Asks for the stop callback at each activation and deactivates the object when that callback
 * comes.
 */
#include "puzzle/screens/CloseParticle.h"

#include "engine/GameObject.h"

void CloseParticle::OnEnable() {
    if (auto* system = GetComponent<engine::ParticleSystem>())
        system->stopAction = engine::ParticleStopAction::Callback;
}

void CloseParticle::OnParticleSystemStopped(engine::ParticleSystem&) {
    gameObject().SetActive(false);
}
