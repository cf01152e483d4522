/*
 * Simulates and draws particles born over time, in bursts or directly through Emit. Update passes
 * the frame's seconds to Advance, which moves and ages the living particles, lets EmitOverTime
 * walk the emission clock and call Spawn, and calls Finish once emission is over and no particle
 * is left. _emitting means the clock may still produce particles, while _playing lasts until
 * Finish or OnDisable, so a system can be playing without emitting. Render turns the particle list
 * into one batch of textured quads.
 */
#include "engine/ParticleSystem.h"

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/World.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
uint32_t g_particleSeed = 0x5eed1234u;
// The index that tells the seeds of systems apart; it restarts with SetParticleSeed.
uint32_t g_systemsCreated = 0;

// Spreads (seed, index) over the whole 32-bit range so neighbouring systems get unrelated sequences.
uint32_t MixSeed(uint32_t seed, uint32_t index) {
    // For one seed, different indices give different results, because multiplying by an odd number
    // and xoring with a right shift are both reversible in 32 bits.
    uint32_t x = seed ^ (index * 0x9e3779b9u);
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

constexpr float kGravity = 9.81f;
// With a duration of 0, each pass would wrap the cycle without using up any time.
constexpr float kMinimumDuration = 0.001f;
// A looping cycle much shorter than a frame would otherwise spin; further wraps wait for the next frame.
constexpr int kMaximumCyclesPerStep = 64;

// Positive angles turn counter-clockwise with y up: (1, 0) by 90 degrees becomes (0, 1).
Vec2 Rotate(Vec2 v, float degrees) {
    float rad = degrees * kPi / 180.f;
    float c = std::cos(rad), s = std::sin(rad);
    return {c * v.x - s * v.y, s * v.x + c * v.y};
}

// A zero vector has no direction, so it yields straight up instead of a division by zero.
Vec2 Normalized(Vec2 v) {
    float len = v.Length();
    return len > 0 ? v / len : Vec2{0, 1};
}
}  // namespace

// Systems created after this in the same order get the same seeds again; existing systems keep
// theirs.
void SetParticleSeed(uint32_t seed) {
    g_particleSeed = seed;
    g_systemsCreated = 0;
}

// Colour and alpha are looked up separately, and both key lists must be in ascending time. The
// scan leaves a on the last key before the time and b on the next one: keys at 0.2 and 0.6 give t
// = 0.25 for time 0.3. Before the first key or after the last, a and b are the same key, so the
// span is 0 and that key's value holds.
Color Gradient::Evaluate(float time) const {
    Color out = Color::White();
    if (!colorKeys.empty()) {
        const ColorKey* a = &colorKeys.front();
        const ColorKey* b = a;
        for (const ColorKey& k : colorKeys) {
            b = &k;
            if (k.time >= time) break;
            a = &k;
        }
        float span = b->time - a->time;
        float t = span > 0 ? Clamp01((time - a->time) / span) : 0;
        out = Lerp(a->color, b->color, t);
    }
    // Opacity comes from the alpha keys alone, replacing any alpha in the colour keys; without
    // alpha keys the result is opaque.
    out.a = 1;
    if (!alphaKeys.empty()) {
        const AlphaKey* a = &alphaKeys.front();
        const AlphaKey* b = a;
        for (const AlphaKey& k : alphaKeys) {
            b = &k;
            if (k.time >= time) break;
            a = &k;
        }
        float span = b->time - a->time;
        float t = span > 0 ? Clamp01((time - a->time) / span) : 0;
        out.a = Lerp(a->alpha, b->alpha, t);
    }
    return out;
}

ParticleSystem::ParticleSystem() {
    SetRandomSeed(MixSeed(g_particleSeed, g_systemsCreated++));
}

void ParticleSystem::SetRandomSeed(uint32_t seed) {
    _seed = seed;
    _random.seed(seed);
}

// A 32-bit draw keeps its upper 24 bits, which a float holds exactly, so the result stays below 1.
float ParticleSystem::Random01() {
    return float(_random() >> 8) * (1.f / 16777216.f);
}

float ParticleSystem::Pick(const RandomRange& range) {
    // A fixed value takes no random draw, so widening a range shifts the values picked after it.
    if (range.min == range.max) return range.min;
    return Lerp(range.min, range.max, Random01());
}

// Gathers the systems below this object before calling fn. Callers pass false for withChildren
// inside fn, since the list already reaches the deeper levels.
template <class Fn>
void ParticleSystem::ForChildren(Fn fn) {
    std::vector<ParticleSystem*> below;
    for (auto& child : gameObject().children()) child->GetComponentsInChildren(below);
    for (ParticleSystem* p : below) fn(*p);
}

// Control -----------------------------------------------------------------------------------------

void ParticleSystem::Play(bool withChildren) {
    if (withChildren) ForChildren([](ParticleSystem& p) { p.Play(false); });
    // An emitting system keeps its clock. One that has stopped emitting starts a new run, and its
    // remaining particles live on.
    if (_emitting) return;
    _playing = true;
    _emitting = true;
    _clock = 0;
    _sincePlay = 0;
    _emitDebt = 0;
    _burstFired.assign(emission.bursts.size(), false);
    world().RequestFrames();
}

void ParticleSystem::Stop(bool withChildren, ParticleStopBehavior behavior) {
    if (withChildren) ForChildren([behavior](ParticleSystem& p) { p.Stop(false, behavior); });
    _emitting = false;
    if (behavior == ParticleStopBehavior::StopEmittingAndClear) _particles.clear();
    // If particles remain, Advance calls Finish after the last one dies.
    if (_playing && _particles.empty()) Finish();
}

void ParticleSystem::Clear(bool withChildren) {
    if (withChildren) ForChildren([](ParticleSystem& p) { p.Clear(false); });
    _particles.clear();
    // While emission goes on, clearing only removes the current particles and the run continues.
    if (_playing && !_emitting) Finish();
}

// Works without Play and leaves _playing alone, so particles emitted on an idle system die without
// triggering Finish.
void ParticleSystem::Emit(int count) {
    for (int i = 0; i < count; ++i) Spawn(0);
    if (!_particles.empty()) world().RequestFrames();
}

bool ParticleSystem::IsAlive(bool withChildren) const {
    if (_emitting || !_particles.empty()) return true;
    if (!withChildren) return false;
    std::vector<ParticleSystem*> below;
    for (auto& child : gameObject().children()) child->GetComponentsInChildren(below);
    for (ParticleSystem* p : below)
        if (p->IsAlive(false)) return true;
    return false;
}

void ParticleSystem::Finish() {
    // Both flags drop before any listener runs, so a listener that calls Stop or Clear does not
    // enter Finish again.
    _playing = false;
    _emitting = false;
    // Listeners may add listeners; the ones present at the stop are called.
    auto listeners = onStopped;
    for (auto& listener : listeners)
        if (listener) listener(*this);
    switch (stopAction) {
        case ParticleStopAction::None:
            break;
        case ParticleStopAction::Disable:
            gameObject().SetActive(false);
            break;
        case ParticleStopAction::Destroy:
            world().Destroy(&gameObject());
            break;
        case ParticleStopAction::Callback: {
            // Targets are collected first, because a callback may change the component list. Each
            // Ref is checked again before its call, as an earlier callback may have deleted that
            // component.
            std::vector<Ref<Component>> targets;
            for (auto& c : gameObject().components())
                if (dynamic_cast<ParticleStopListener*>(c.get())) targets.emplace_back(c.get());
            for (auto& ref : targets)
                if (Component* c = ref.Get())
                    dynamic_cast<ParticleStopListener*>(c)->OnParticleSystemStopped(*this);
            break;
        }
    }
}

// Lifecycle ---------------------------------------------------------------------------------------

void ParticleSystem::OnEnable() {
    if (main.playOnAwake) Play(false);
}

// Ends the run without Finish, so neither the listeners nor the stop action run.
void ParticleSystem::OnDisable() {
    _playing = false;
    _emitting = false;
    _particles.clear();
}

void ParticleSystem::Update() {
    const FrameTime& t = world().time();
    Advance(main.useUnscaledTime ? t.unscaledDeltaTime : t.deltaTime);
    if (IsAlive(false)) world().RequestFrames();
}

// Simulation --------------------------------------------------------------------------------------

void ParticleSystem::Advance(float seconds) {
    if (seconds < 0) seconds = 0;
    Vec2 gravity{0, -kGravity * main.gravityModifier};
    if (main.simulationSpace == ParticleSimulationSpace::Local)
        gravity = transform().LocalToWorld().Inverse().ApplyVector(gravity);
    // Existing particles move before new ones are born; Spawn already ages newborns, which would
    // otherwise advance twice.
    for (Particle& p : _particles) {
        p.age += seconds;
        p.velocity += gravity * seconds;
        p.position += p.velocity * seconds;
        p.rotation += p.angularVelocity * seconds;
    }
    std::erase_if(_particles, [](const Particle& p) { return p.age >= p.lifetime; });

    if (_emitting) EmitOverTime(seconds);
    if (_playing && !_emitting && _particles.empty()) Finish();
}

void ParticleSystem::EmitOverTime(float seconds) {
    // The delay is read here rather than at Play, so a system set up right after it was added (and so
    // already playing on awake) still honours it.
    float delayLeft = std::max(main.startDelay - _sincePlay, 0.f);
    _sincePlay += seconds;
    // Only the part of the frame after the delay emits: with 0.1 s of delay left and a 0.25 s
    // frame, 0.15 s remain.
    float remaining = seconds - std::min(delayLeft, seconds);
    // The second test lets a zero-length frame without delay go on, so bursts at time 0 can still
    // fire.
    if (delayLeft >= seconds && delayLeft > 0) return;
    float duration = std::max(main.duration, kMinimumDuration);
    for (int cycles = 0; cycles < kMaximumCyclesPerStep;) {
        // Bursts come before the wrap test, so one timed exactly at the end of the cycle fires
        // before the flags are reset.
        FireDueBursts(remaining);
        if (_clock >= duration) {
            if (!main.looping) {
                _emitting = false;
                return;
            }
            _clock = 0;
            _burstFired.assign(emission.bursts.size(), false);
            ++cycles;
            continue;
        }
        if (remaining <= 0) return;
        // Stops at the end of the cycle, so one frame can finish a cycle and begin the next.
        float step = std::min(remaining, duration - _clock);
        if (emission.enabled && emission.rateOverTime > 0) {
            // Each owed particle is born at its moment within the step and has aged since.
            float rate = emission.rateOverTime;
            // Fractions of a particle carry over between steps. At rate 10 a step of 0.25 s owes
            // 2.5: two are born, 0.15 s and 0.05 s before the step's end, and 0.5 stays owed.
            _emitDebt += rate * step;
            while (_emitDebt >= 1) {
                _emitDebt -= 1;
                Spawn(remaining - step + _emitDebt / rate);
            }
        }
        remaining -= step;
        // Set to duration exactly when the step fills the cycle, since a rounded sum could fall
        // just short of it.
        _clock = step == duration - _clock ? duration : _clock + step;
    }
}

void ParticleSystem::FireDueBursts(float remaining) {
    if (!emission.enabled) return;
    // Bursts may be added after Play; the new entries start as not fired.
    if (_burstFired.size() != emission.bursts.size()) _burstFired.resize(emission.bursts.size(), false);
    for (size_t i = 0; i < emission.bursts.size(); ++i) {
        const ParticleBurst& b = emission.bursts[i];
        if (_burstFired[i] || b.time > _clock) continue;
        _burstFired[i] = true;
        // The age is the frame time still to come plus how far the clock has passed the burst. A
        // burst at 0.05 found with the clock at 0.1 and nothing remaining spawns particles aged
        // 0.05.
        for (int n = 0; n < b.count; ++n) Spawn(remaining + (_clock - b.time));
    }
}

// The age is the number of seconds since birth at the end of this frame. Nothing is added when the
// system is full or the particle would already have outlived its lifetime.
void ParticleSystem::Spawn(float age) {
    if (int(_particles.size()) >= main.maxParticles) return;
    Particle p;
    p.lifetime = Pick(main.startLifetime);
    if (age >= p.lifetime) return;

    Vec2 position, direction{0, 1};
    switch (shape.type) {
        case ParticleShapeType::Point:
            direction = Rotate({1, 0}, shape.arc * Random01());
            break;
        case ParticleShapeType::Circle: {
            direction = Rotate({1, 0}, shape.arc * Random01());
            // Without the square root, particles would crowd towards the centre, as the area grows
            // with the square of the radius.
            position = direction * (shape.radius * std::sqrt(Random01()));  // even over the disc's area
            break;
        }
        case ParticleShapeType::Cone: {
            // The base is a line from -radius to radius, and the direction leans up to shape.angle
            // degrees to either side of up.
            position = {shape.radius * (Random01() * 2 - 1), 0};
            direction = Rotate({0, 1}, shape.angle * (Random01() * 2 - 1));
            break;
        }
        case ParticleShapeType::Edge:
            position = {shape.radius * (Random01() * 2 - 1), 0};
            break;
    }
    float speed = Pick(main.startSpeed);
    if (main.simulationSpace == ParticleSimulationSpace::World) {
        Affine2 toWorld = transform().LocalToWorld();
        position = toWorld.Apply(position);
        // Normalizing again keeps the object's scale out of the speed.
        direction = Normalized(toWorld.ApplyVector(direction));
    }
    p.position = position;
    p.velocity = direction * speed;
    p.rotation = Pick(main.startRotation);
    p.angularVelocity = rotationOverLifetime.enabled ? Pick(rotationOverLifetime.angularVelocity) : 0;
    p.startSize = Pick(main.startSize);
    // One draw blends all four channels together, so the colour lies on the straight line between
    // min and max.
    p.startColor = Lerp(main.startColor.min, main.startColor.max, Random01());

    // Catch up on the time since its birth within this frame.
    Vec2 gravity{0, -kGravity * main.gravityModifier};
    if (main.simulationSpace == ParticleSimulationSpace::Local)
        gravity = transform().LocalToWorld().Inverse().ApplyVector(gravity);
    p.age = age;
    // Needs the velocity at birth, so it must run before gravity is added to the velocity below.
    p.position += p.velocity * age + gravity * (0.5f * age * age);
    p.velocity += gravity * age;
    p.rotation += p.angularVelocity * age;
    _particles.push_back(p);
}

// Drawing -----------------------------------------------------------------------------------------

void ParticleSystem::Render(RenderContext& ctx) {
    if (_particles.empty()) return;
    const Texture* texture = sprite.valid() ? sprite.texture.get() : ctx.device.whiteTexture().get();
    Rect uv{0, 0, 1, 1};
    float aspect = 1;
    if (sprite.valid() && texture->width() > 0 && texture->height() > 0) {
        float tw = float(texture->width()), th = float(texture->height());
        uv = {sprite.rect.x / tw, sprite.rect.y / th, sprite.rect.w / tw, sprite.rect.h / th};
        // Height over width, so startSize sets the quad's width and the sprite keeps its
        // proportions.
        if (sprite.rect.w > 0) aspect = sprite.rect.h / sprite.rect.w;
    }
    bool local = main.simulationSpace == ParticleSimulationSpace::Local;
    Affine2 toPixels = local ? ctx.worldToPixels * transform().LocalToWorld() : ctx.worldToPixels;
    // In local space toPixels already contains the object's scale. World-space particles bypass
    // that matrix, so their size takes the x scale here.
    float sizeScale = local ? 1 : std::abs(transform().lossyScale().x);

    _vertices.clear();
    _indices.clear();
    for (const Particle& p : _particles) {
        // Runs from 0 at birth towards 1 at death and is the time fed to the colour and size
        // curves.
        float life = p.lifetime > 0 ? p.age / p.lifetime : 1;
        Color color = p.startColor;
        if (colorOverLifetime.enabled) color = color * colorOverLifetime.color.Evaluate(life);
        if (color.a <= 0) continue;
        float size = p.startSize * sizeScale;
        if (sizeOverLifetime.enabled) size *= sizeOverLifetime.size.Evaluate(life);
        if (size <= 0) continue;
        Vec2 halfW = Rotate({size * 0.5f, 0}, p.rotation);
        Vec2 halfH = Rotate({0, size * aspect * 0.5f}, p.rotation);
        // Taken from the vertex count, not the particle's index, because skipped particles add no
        // vertices.
        int base = int(_vertices.size());
        _vertices.push_back({toPixels.Apply(p.position - halfW + halfH), color, {uv.x, uv.y}});
        _vertices.push_back({toPixels.Apply(p.position + halfW + halfH), color, {uv.x + uv.w, uv.y}});
        _vertices.push_back({toPixels.Apply(p.position + halfW - halfH), color, {uv.x + uv.w, uv.y + uv.h}});
        _vertices.push_back({toPixels.Apply(p.position - halfW - halfH), color, {uv.x, uv.y + uv.h}});
        // Two triangles share the diagonal from corner 0 to corner 2.
        for (int k : {0, 1, 2, 0, 2, 3}) _indices.push_back(base + k);
    }
    if (_vertices.empty()) return;
    ctx.device.DrawTriangles(texture, _vertices.data(), int(_vertices.size()), _indices.data(),
                             int(_indices.size()), blendMode);
}

}  // namespace engine
