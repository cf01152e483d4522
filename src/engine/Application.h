#pragma once
// The frame loop over SDL: window or off-screen device, events, time, the world's frame phases,
// drawing, scripted input and screenshots.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/FramePace.h"
#include "engine/InputScript.h"

namespace engine {

class ColliderRouter;
class GraphicsDevice;
class World;

/// A screenshot taken during a run.
struct ScheduledScreenshot {
    double time = 0;   ///< loop seconds; taken at the first frame whose loop time reaches it
    std::string path;  ///< PNG file
};

/// How one run of the loop goes.
struct RunOptions {
    /// Draw into an off-screen surface (720 × 1280 unless `width` and `height` say otherwise): no window,
    /// no display needed, never idle.
    bool headless = false;
    /// Pixel size of the off-screen surface, or of the window when both are above 0 (0: the defaults).
    int width = 0, height = 0;
    /// Screenshots are written in grey (to check that nothing is told apart by colour alone).
    bool greyscaleShots = false;
    /// Seconds added to the clock every frame exactly; 0 measures real time.
    double fixedDt = 0;
    std::vector<ScheduledScreenshot> screenshots;
    /// End the run once the loop time reaches this many seconds (with a fixed dt: frames × dt).
    std::optional<double> quitAfter;
    /// Played into Input as the loop time reaches each event.
    InputScript inputScript;
    /// The run's random seed, for the layers above (the loop itself draws no random numbers).
    uint64_t seed = 0;
};

/// Owns SDL, the graphics device and the world for one run; one per process. Main thread only.
///
/// Each frame: BeginFrame (world, Input) → events → scripted input → Input::DispatchHeld → the world's
/// DeliverPosted, Update, RunRoutines, RunTweens, LateUpdate → RenderFrame → screenshots due → Present →
/// EndFrame. The window loop saves power: while the world is not busy (no pointer activity, no screenshot
/// or scripted event pending) it draws 30 frames a second when only endless tweens (ambient decoration)
/// move, and when nothing moves it sleeps until an event, a posted message, the next timed routine or a
/// requested frame (World::RequestFrameIn), at most 0.5 s. A window shows a frame only when it differs
/// from the one on screen (GraphicsDevice::SetSkipUnchangedFrames), with ambient decoration only once it
/// has moved half a pixel. Hints (Tween::SetHint) rest after a few quiet seconds and wake with the next
/// touch, busy frame or return of the window (see FramePace.h).
/// Minimised or in the background it runs no frames at all and only waits for events; the world caps
/// the long frame that follows. Headless and fixed-step runs never wait, so they are reproducible.
class Application {
public:
    explicit Application(RunOptions options);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    /// Builds the world's scenes: registers them and loads the first (World::LoadSceneNow).
    using Setup = std::function<void(World&)>;
    /// Initialises SDL and the device, creates the world, calls `setup`, runs frames until SDL asks to
    /// quit, World::RequestQuit, or `quitAfter` is reached; then sends World::Quit and tears down (world,
    /// device, SDL). Returns the process exit code: 0, or 1 when start-up failed or a screenshot could not
    /// be written (both logged). Call once.
    ///
    /// In the browser (kRunReturnsAtStart) Run returns 0 once start-up is done and the page's animation
    /// frames drive the loop from then on: the Application must outlive the call (made on the heap and
    /// kept), and the exit code of a failed start-up is all it returns.
    int Run(const Setup& setup);
#ifdef __EMSCRIPTEN__
    static constexpr bool kRunReturnsAtStart = true;
#else
    static constexpr bool kRunReturnsAtStart = false;
#endif

    const RunOptions& options() const {
        return _options;
    }
    /// Loop seconds so far: the sum of frame deltas (with a fixed dt exactly frames × dt).
    double loopTime() const {
        return _loopTime;
    }
    long frames() const {
        return _frames;
    }

    /// True when a desktop display is reachable: DISPLAY or WAYLAND_DISPLAY is set and SDL's video
    /// starts with a real (not dummy or off-screen) driver.
    static bool HasDisplay();
    /// SDL's per-user writable folder for this organisation and app, created if missing, with a
    /// trailing separator; empty when it cannot be had.
    static std::string PrefPath(const std::string& organisation, const std::string& app);

    /// Frames per second the windowed real-time loop does not exceed (0: no cap beyond vsync).
    /// Headless and fixed-step runs are never slowed. May be called before Run.
    static void SetTargetFrameRate(int framesPerSecond);
    static int targetFrameRate();
    /// Whether the desktop may blank the screen or start its screen saver while the game runs.
    static void SetScreenSleepAllowed(bool allowed);
    /// In the browser: the page was hidden or shown again. The page tells it at once, since a hidden page
    /// runs no frames; it goes as the desktop window's going to the background and coming back.
    void PageVisible(bool visible);
    static bool screenSleepAllowed();

private:
    /// One pass of the loop: a frame (or, suspended, a look at the events), then how long the loop may
    /// wait before the next pass and whether an event ends that wait early.
    struct LoopTurn {
        bool quit = false;
        double wait = 0;
        bool wakeOnEvent = false;
    };
    // Run is Begin, Turn until it says quit (with its waits between), End. The desktop loop and the
    // browser's animation frames (ApplicationLoop*.cpp) both drive these.
    bool Begin(const Setup& setup);
    LoopTurn Turn();
    int End();
    bool Init();
    void Shutdown();
    /// Runs one frame; returns whether it was shown (see GraphicsDevice::Present).
    bool Frame(double dt);
    void PollEvents();
    void HandleEvent(const void* sdlEvent);
    void SetSuspended(bool suspended);
    void SetPaused(bool paused);
    void ReleasePointer();
    void RefreshScreen();
    Vec2 WindowToScreen(float x, float y) const;
    void TakeDueScreenshots();
    /// What the windowed loop's pace follows (see FramePace.h), after a frame that took `spent` seconds.
    PaceState PaceNow(bool shown, double spent) const;

    RunOptions _options;
    void* _window = nullptr;  // SDL_Window*
    bool _sdlStarted = false;
    std::unique_ptr<GraphicsDevice> _device;
    std::unique_ptr<World> _world;
    std::unique_ptr<ColliderRouter> _colliderRouter;
    size_t _nextScreenshot = 0;
    double _loopTime = 0;
    long _frames = 0;
    double _livelyAt = 0;    // loop time of the last frame with input, something busy or a script to play
    bool _returned = false;  // the window came back (shown, restored, focused): hints wake
    bool _quit = false;
    bool _realTime = true;  // the clock is real time (no fixed dt)
    bool _mayWait = false;  // the loop may wait between frames (a real-time window)
    uint64_t _last = 0;     // SDL performance counter at the previous frame
    PaceDecision _pace;
    bool _screenshotFailed = false;
    bool _paused = false;     // the world was told the app is in the background
    bool _suspended = false;  // minimised or in the background: no frames are run
    bool _mouseDown = false;
    bool _fingerDown = false;
    int64_t _finger = 0;  // the SDL finger id that drives the pointer
};

}  // namespace engine
