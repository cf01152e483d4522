#pragma once
// The clocks of one frame. The frame loop owns them and passes them in; nothing reads a system clock.

namespace engine {

struct FrameTime {
    float deltaTime = 0;          ///< game seconds of this frame: real delta × timeScale, capped
    float unscaledDeltaTime = 0;  ///< real seconds of this frame
    float timeScale = 1;          ///< game-time scale; 0 freezes game time
    double time = 0;              ///< game seconds since start
    double realtimeSinceStartup = 0;
    long frameCount = 0;
    /// The longest real frame that counts as one step; a longer stall (a debugger, a slow disk) is cut here.
    static constexpr float kMaximumDelta = 1.f / 3.f;
};

}  // namespace engine
