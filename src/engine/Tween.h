#pragma once
// Tweens: values animated over time towards a target, owned by the world's tween manager.
// (Interface grows with the tween facility.)

namespace engine {

/// Advances every tween of one world. Time is passed in by the frame loop.
class TweenManager {
public:
    /// Advances game-time tweens by `deltaTime` and real-time tweens by `unscaledDeltaTime`.
    void Tick(float deltaTime, float unscaledDeltaTime);
    /// True while some tween is playing.
    bool HasActive() const;
};

}  // namespace engine
