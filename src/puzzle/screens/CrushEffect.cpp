/*
 * Runs one pooled burst from Play to its return to the pool. Play turns the object and starts the
 * particles, LateUpdate polls until none is alive and then recycles, and OnDisable drops the
 * playing flag so that the poll does not recycle an object already switched off.
 */
#include "puzzle/screens/CrushEffect.h"

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/ParticleSystem.h"
#include "engine/Transform.h"
#include "framework/PoolMgrExternal.h"

std::optional<float> CrushEffect::AxisAngle(Puzzle::HexAxis axis) {
    switch (axis) {
        case Puzzle::HexAxis::X:
            return 0.f;
        case Puzzle::HexAxis::Y:
            return -120.f;
        case Puzzle::HexAxis::Z:
            return 120.f;
    }
    return std::nullopt;
}

void CrushEffect::Play(Puzzle::HexAxis axis) {
    std::optional<float> angle = AxisAngle(axis);
    if (!angle) {
        engine::log::Error("CrushEffect.Play: invalid axis {0}", int(axis));
        _playing = false;
        OrvoFramework::PoolMgrExternal::Recycle(this);
        return;
    }
    // The rotation is set rather than added, so the angle of an earlier use does not carry over.
    transform().SetLocalRotation(*angle);
    engine::ParticleSystem* particle = Particle();
    if (!particle) {
        engine::log::Warn("CrushEffect.Play: {0} has no particle system", gameObject().name());
        OrvoFramework::PoolMgrExternal::Recycle(this);
        return;
    }
    // A reused effect may still hold particles of its last run.
    particle->Clear(true);
    particle->Play(true);
    _playing = true;
}

void CrushEffect::SetParticle(engine::ParticleSystem* particle) {
    _particle = particle;
}

engine::ParticleSystem* CrushEffect::Particle() {
    // The lookup is kept once it succeeds and tried again on the next call while it finds nothing.
    if (!_particle) _particle = GetComponent<engine::ParticleSystem>();
    return _particle.Get();
}

void CrushEffect::LateUpdate() {
    // Polled rather than left to one system's stop notice: the systems below may outlive this one.
    if (!_playing) return;
    engine::ParticleSystem* particle = Particle();
    if (particle && particle->IsAlive(true)) return;
    // Cleared before recycling, so a later LateUpdate does not return the same object twice.
    _playing = false;
    OrvoFramework::PoolMgrExternal::Recycle(this);
}

void CrushEffect::OnDisable() {
    _playing = false;
}
