#pragma once
// CPU particles drawn in the world: emitted over time and in bursts from a simple shape, moved by their
// speed and gravity, coloured, sized and turned over their life, with a notification when the effect
// has finished. Random values come from a generator per system seeded from one engine-wide seed, so a
// headless run with the same seed draws the same particles.

#include "engine/AnimationClip.h"
#include "engine/GraphicsDevice.h"
#include "engine/Material.h"
#include "engine/Math.h"
#include "engine/Renderer.h"
#include "engine/Texture.h"

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace engine {

class ParticleSystem;

/// Sets the engine-wide seed and restarts the creation count; the n-th particle system created after
/// this call gets a seed derived from (seed, n). The frame loop calls it with the run's seed.
void SetParticleSeed(uint32_t seed);

/// A value picked uniformly between `min` and `max` for each particle (equal bounds: a constant).
struct RandomRange {
    float min = 0, max = 0;
    constexpr RandomRange() = default;
    constexpr RandomRange(float value) : min(value), max(value) {}
    constexpr RandomRange(float low, float high) : min(low), max(high) {}
};

/// A colour picked between two colours for each particle (one random fraction for all channels).
struct RandomColor {
    Color min = Color::White(), max = Color::White();
};

/// Colour and alpha over a particle's life, 0 at birth to 1 at death: colour keys (the alpha of their
/// colour is ignored) and alpha keys, each in ascending time and interpolated linearly. No colour keys
/// is white; no alpha keys is opaque.
struct Gradient {
    struct ColorKey {
        float time = 0;
        Color color;
    };
    struct AlphaKey {
        float time = 0;
        float alpha = 1;
    };
    std::vector<ColorKey> colorKeys;
    std::vector<AlphaKey> alphaKeys;

    Color Evaluate(float time) const;
};

enum class ParticleSimulationSpace {
    Local,  ///< particles move with the system's object
    World,  ///< particles stay where they were emitted when the object moves
};

enum class ParticleStopBehavior {
    StopEmitting,          ///< living particles finish their lives
    StopEmittingAndClear,  ///< living particles vanish at once
};

/// What a system does with its object when it has stopped (see ParticleSystem::onStopped).
enum class ParticleStopAction {
    None,
    Disable,   ///< deactivates the object
    Destroy,   ///< destroys the object
    Callback,  ///< calls OnParticleSystemStopped on the object's ParticleStopListener components
};

/// A component on a particle system's object that wants to hear, with stop action Callback, that the
/// system has stopped.
class ParticleStopListener {
public:
    virtual ~ParticleStopListener() = default;
    virtual void OnParticleSystemStopped(ParticleSystem& system) = 0;
};

struct ParticleMainModule {
    float duration = 5;  ///< seconds of one emission cycle
    bool looping = true;
    float startDelay = 0;  ///< seconds between Play and the start of emission
    RandomRange startLifetime{5};
    RandomRange startSpeed{5};     ///< world units per second along the shape's direction
    RandomRange startSize{1};      ///< world units
    RandomRange startRotation{0};  ///< degrees, counter-clockwise
    RandomColor startColor;
    float gravityModifier = 0;  ///< multiple of 9.81 units per second² pulling down the world's y
    ParticleSimulationSpace simulationSpace = ParticleSimulationSpace::Local;
    int maxParticles = 1000;       ///< emission pauses while this many live
    bool playOnAwake = true;       ///< Play each time the object becomes active
    bool useUnscaledTime = false;  ///< simulate in real time, ignoring the game-time scale
};

struct ParticleBurst {
    float time = 0;  ///< seconds into the emission cycle
    int count = 1;
};

struct ParticleEmissionModule {
    bool enabled = true;
    float rateOverTime = 10;  ///< particles per second
    std::vector<ParticleBurst> bursts;
};

enum class ParticleShapeType {
    Point,   ///< from the origin, in directions spread over `arc` degrees from the x axis
    Circle,  ///< from a point of the disc of `radius` within the `arc` sector, outwards from the centre
    Cone,    ///< from the segment of half-width `radius` on the x axis, along y within ±`angle` degrees
    Edge,    ///< from the segment of half-width `radius` on the x axis, along y
};

/// Where particles start and which way they go, in the system's local space.
struct ParticleShapeModule {
    ParticleShapeType type = ParticleShapeType::Cone;
    float radius = 1;
    float arc = 360;   ///< degrees, counter-clockwise from the x axis (Point and Circle)
    float angle = 25;  ///< degrees either side of the y axis (Cone)
};

struct ColorOverLifetimeModule {
    bool enabled = false;
    Gradient color;  ///< multiplies the start colour
};

struct SizeOverLifetimeModule {
    bool enabled = false;
    AnimationCurve size;  ///< multiplies the start size; key times are fractions 0..1 of the life
};

struct RotationOverLifetimeModule {
    bool enabled = false;
    RandomRange angularVelocity;  ///< degrees per second, counter-clockwise
};

/// Lifecycle: stopped → Play → emitting (after `startDelay`) → not emitting once a non-looping cycle
/// ends or Stop is called, while particles still live → stopped when the last one dies. Entering
/// stopped from there fires `onStopped` once, then applies `stopAction`. Deactivating the object clears
/// the system silently (stopped, no notification); with `playOnAwake` it plays again on reactivation.
/// Play, Stop and Clear are safe to call in any state and twice.
///
/// Simulation runs in Update; while anything lives the system keeps the frame loop at full rate. Drawing
/// makes one DrawTriangles call per system, oldest particles first.
class ParticleSystem : public Renderer {
public:
    struct Particle {
        Vec2 position;  ///< in the simulation space
        Vec2 velocity;
        float rotation = 0;
        float angularVelocity = 0;
        float startSize = 1;
        Color startColor;
        float lifetime = 1;
        float age = 0;
    };

    ParticleMainModule main;
    ParticleEmissionModule emission;
    ParticleShapeModule shape;
    ColorOverLifetimeModule colorOverLifetime;
    SizeOverLifetimeModule sizeOverLifetime;
    RotationOverLifetimeModule rotationOverLifetime;
    /// The particle picture; an empty sprite draws white squares.
    Sprite sprite;
    BlendMode blendMode = BlendMode::Alpha;
    ParticleStopAction stopAction = ParticleStopAction::None;
    /// Called once each time the system stops (see the lifecycle above), before the stop action.
    std::vector<std::function<void(ParticleSystem&)>> onStopped;

    ParticleSystem();

    /// Starts an emission cycle (no-op while emitting); living particles are kept. With children, the
    /// particle systems of active objects below do the same.
    void Play(bool withChildren = true);
    void Stop(bool withChildren = true, ParticleStopBehavior behavior = ParticleStopBehavior::StopEmitting);
    /// Removes every living particle (emission goes on).
    void Clear(bool withChildren = true);
    /// Emits `count` particles at once, playing or not (no notification follows for a stopped system).
    void Emit(int count);

    /// Emitting, or particles still living (with children: here or in a system below).
    bool IsAlive(bool withChildren = true) const;
    bool isEmitting() const { return _emitting; }
    int particleCount() const { return int(_particles.size()); }
    const std::vector<Particle>& particles() const { return _particles; }

    /// Re-seeds this system's random generator.
    void SetRandomSeed(uint32_t seed);
    uint32_t randomSeed() const { return _seed; }

    /// Simulates `seconds` of this system alone, as one Update would. Tests and previews use it.
    void Advance(float seconds);

    void Render(RenderContext& context) override;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    template <class Fn>
    void ForChildren(Fn fn);
    float Random01();
    float Pick(const RandomRange& range);
    void EmitOverTime(float seconds);
    void FireDueBursts(float remaining);
    void Spawn(float age);
    void Finish();

    std::mt19937 _random;
    uint32_t _seed = 0;
    std::vector<Particle> _particles;
    bool _playing = false;  // between Play and the stop notification
    bool _emitting = false;
    float _sincePlay = 0;  // seconds simulated since Play, for the start delay
    float _clock = 0;      // seconds into the emission cycle
    float _emitDebt = 0;   // fraction of a particle owed by the emission rate
    std::vector<char> _burstFired;
    std::vector<Vertex> _vertices;
    std::vector<int> _indices;
};

}  // namespace engine
