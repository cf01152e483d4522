/*
 * Drives one run of the game: it starts SDL, a graphics device and the world, then turns time and
 * SDL events into frames. Begin sets everything up, Turn runs one pass and reports how long its
 * caller may wait, and End reports screenshots that were missed and tears down. Events go through
 * HandleEvent, which feeds Input and sets the quit, pause and suspend flags that Turn and the
 * world act on. Whether a run uses real time and may wait is settled in Begin, so headless and
 * fixed-step runs pass through the same Frame without the pacing.
 */
#include "engine/Application.h"

#include <SDL.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/Audio.h"
#include "engine/ColliderRouter.h"
#include "engine/GraphicsDevice.h"
#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Renderer.h"
#include "engine/Screen.h"
#include "engine/Tween.h"
#include "engine/World.h"

namespace engine {

namespace {

constexpr const char* kWindowTitle = "蜂巢消消乐";
constexpr int kHeadlessWidth = 720;
constexpr int kHeadlessHeight = 1280;
constexpr int kIdleWaitMs = 100;       // how often a suspended app looks at its events
constexpr double kTimeEpsilon = 1e-9;  // summed fixed steps may land a hair below a scheduled time

// These settings belong to the process, not to an Application, so they can be set before one
// exists. PaceNow reads the rate again after each paced frame, so a change takes effect while
// running.
int gTargetFrameRate = 0;
bool gScreenSleepAllowed = true;
bool gScreenSleepChosen = false;  // until a choice is made SDL's own default holds

// Applies the screen-sleep choice when video runs; before SDL starts, Init applies it later.
void ApplyScreenSleep() {
    if (!gScreenSleepChosen || !SDL_WasInit(SDL_INIT_VIDEO)) return;
    if (gScreenSleepAllowed)
        SDL_EnableScreenSaver();
    else
        SDL_DisableScreenSaver();
}

SDL_Window* W(void* p) {
    return static_cast<SDL_Window*>(p);
}

bool IsSet(const char* name) {
    // A variable that is set but empty counts as not set.
    const char* v = std::getenv(name);
    return v && *v;
}

// The largest 9:16 window that fits the usable desktop with a margin, at most 450 × 800.
void InitialWindowSize(int& w, int& h) {
    h = 800;
    w = 450;
    SDL_Rect usable;
    // Without usable bounds the size stays 450 × 800.
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) return;
    // A usable desktop 728 high gives a height of 655 (728 × 0.9, cut) and a width of 368.
    h = std::min(h, int(usable.h * 0.9f));
    w = int(std::lround(h * 9.0 / 16.0));
    // On a narrow desktop the width decides instead: 400 × 1000 usable first gives 450 × 800, then
    // 400 × 711.
    if (w > usable.w) {
        w = usable.w;
        h = int(std::lround(w * 16.0 / 9.0));
    }
}

}  // namespace

Application::Application(RunOptions options) : _options(std::move(options)) {
    // TakeDueScreenshots walks the list with one index and stops at the first shot not yet due, so
    // the list must be in time order. Shots with equal times keep the order they were given in.
    std::stable_sort(
        _options.screenshots.begin(), _options.screenshots.end(),
        [](const ScheduledScreenshot& a, const ScheduledScreenshot& b) { return a.time < b.time; });
    // The isfinite test also catches NaN, for which the comparison with 0 is false. Where asserts
    // are compiled out, a bad step falls back to 0, which means real time.
    if (_options.fixedDt < 0 || !std::isfinite(_options.fixedDt)) {
        assert(!"a fixed time step must be finite and not negative");
        _options.fixedDt = 0;
    }
}

Application::~Application() {
    Shutdown();
}

bool Application::HasDisplay() {
    if (!IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY")) return false;
    // Video that was already running is left running; the probe shuts down just what it started
    // itself.
    bool wasUp = SDL_WasInit(SDL_INIT_VIDEO) != 0;
    if (!wasUp && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    // A successful start is not enough, since these two drivers run without showing anything.
    bool real = driver && std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "offscreen") != 0;
    if (!wasUp) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return real;
}

std::string Application::PrefPath(const std::string& organisation, const std::string& app) {
    // SDL allocates this string and hands it over, so it is copied and then released with
    // SDL_free.
    char* path = SDL_GetPrefPath(organisation.c_str(), app.c_str());
    if (!path) return {};
    std::string out = path;
    SDL_free(path);
    return out;
}

void Application::SetTargetFrameRate(int framesPerSecond) {
    gTargetFrameRate = std::max(0, framesPerSecond);
}

int Application::targetFrameRate() {
    return gTargetFrameRate;
}

void Application::SetScreenSleepAllowed(bool allowed) {
    // The choice is stored first because ApplyScreenSleep reads it from the globals, and Init
    // applies it again once video is up.
    gScreenSleepAllowed = allowed;
    gScreenSleepChosen = true;
    ApplyScreenSleep();
}

bool Application::screenSleepAllowed() {
    return gScreenSleepAllowed;
}

bool Application::Init() {
    SDL_SetMainReady();
    // Hints are set before SDL_Init and before the device exists, because SDL reads some of them
    // just once, at creation.
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    // Makes Android's back button arrive as a key event, which HandleEvent turns into Key::Back,
    // instead of leaving the app.
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    // Touch and mouse each arrive once: no mouse events made from touches, no touches made from the mouse.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");

    Uint32 systems = SDL_INIT_EVENTS | SDL_INIT_TIMER | (_options.headless ? 0 : SDL_INIT_VIDEO);
    if (SDL_Init(systems) != 0) {
        log::Error("SDL start-up failed: {0}", SDL_GetError());
        return false;
    }
    // Set as soon as SDL runs, so that a failure further down still reaches SDL_Quit through
    // Shutdown.
    _sdlStarted = true;
    ApplyScreenSleep();
    if (!Audio::DeviceMayExist())
        log::Info("no sound card or sound server: audio is not started");
    else if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        log::Warn("no audio: {0}", SDL_GetError());

    if (_options.headless) {
        // The size counts only when both sides are given: width 500 with height 0 still yields 720
        // × 1280.
        const bool sized = _options.width > 0 && _options.height > 0;
        _device = GraphicsDevice::CreateHeadless(sized ? _options.width : kHeadlessWidth,
                                                 sized ? _options.height : kHeadlessHeight);
    } else {
        int w = 0, h = 0;
        InitialWindowSize(w, h);
        if (_options.width > 0 && _options.height > 0) {
            w = _options.width;
            h = _options.height;
        }
        _window = SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                   SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!_window) {
            log::Error("window: {0}", SDL_GetError());
            return false;
        }
        _device = GraphicsDevice::CreateForWindow(_window, true);
        // The window keeps its contents between presents, so a frame that would look the same is not
        // drawn at all.
        if (_device && _options.fixedDt <= 0) _device->SetSkipUnchangedFrames(true);
    }
    if (!_device) return false;  // the device logged why
    // Setup code runs before the first frame, so the screen size has to be known by now.
    RefreshScreen();
    log::Info("renderer {0}, {1}x{2}{3}", _device->rendererName(), _device->width(), _device->height(),
              _options.headless ? " (headless)" : "");
    return true;
}

// Runs after a failed start, from End and again from the destructor, so each step must tolerate
// having been done already. The order matters: users of the device go before the device, the
// device before its window, and SDL last.
void Application::Shutdown() {
    // Input holds a plain pointer to the router, so it is taken out before the router is
    // destroyed.
    if (_colliderRouter) Input::RemoveRouter(_colliderRouter.get());
    _world.reset();  // components may still use the device while they are destroyed
    Input::Reset();
    _colliderRouter.reset();
    _device.reset();
    if (_window) SDL_DestroyWindow(W(_window));
    _window = nullptr;
    if (_sdlStarted) SDL_Quit();
    _sdlStarted = false;
}

bool Application::Begin(const Setup& setup) {
    assert(!_world && "Application::Run is called once");
    if (_world) return false;
    if (!Init()) {
        Shutdown();
        return false;
    }
    _world = std::make_unique<World>();
    _colliderRouter = std::make_unique<ColliderRouter>();
    Input::AddRouter(_colliderRouter.get());
    _realTime = _options.fixedDt <= 0;
    _mayWait = !_options.headless && _realTime;  // scripted and headless runs never wait
    if (_mayWait) {
        // A message or completion posted from another thread ends a sleep on a still screen.
        _world->SetWakeHandler([] {
            // The event carries no data, and HandleEvent ignores its type; its arrival alone ends
            // the wait. SDL_PushEvent may be called from any thread.
            SDL_Event wake{};
            wake.type = SDL_USEREVENT;
            SDL_PushEvent(&wake);
        });
    }
    if (setup) setup(*_world);
    // The clock starts after setup, so the time spent loading scenes does not count in the first
    // frame's delta.
    _last = SDL_GetPerformanceCounter();
    return true;
}

Application::LoopTurn Application::Turn() {
    // No frame runs and _last stays as it is, so the first frame after the return measures the
    // whole absence.
    if (_mayWait && _suspended) {
        PollEvents();
        return {false, kIdleWaitMs / 1000.0, true};
    }
    const double frequency = double(SDL_GetPerformanceFrequency());
    Uint64 now = SDL_GetPerformanceCounter();
    double dt = _realTime ? double(now - _last) / frequency : _options.fixedDt;
    _last = now;
    // Uses the pace decided after the previous frame; Frame drops the tolerance to 0 if input
    // arrives.
    _device->SetMotionTolerance(_pace.tolerance);
    bool shown = Frame(dt);
    if (_world->quitRequested()) _quit = true;
    // Tested after the frame, so the frame that reaches the limit is complete, screenshots
    // included. With a step of 0.5 and a limit of 2, the run ends after frame 4.
    if (_options.quitAfter && _loopTime + kTimeEpsilon >= *_options.quitAfter) _quit = true;
    if (_quit) return {true, 0, false};
    if (!_mayWait) return {};  // scripted and headless runs go as fast as they can
    PaceState state = PaceNow(shown, double(SDL_GetPerformanceCounter() - now) / frequency);
    // The loop time of the last lively frame is kept, and the quiet time is counted from it:
    // lively at 12.0 and now at 15.5 gives 3.5 quiet seconds. _returned counts for one frame and
    // is then cleared.
    if (state.busy || state.input || state.scripted || _returned) _livelyAt = _loopTime;
    _returned = false;
    state.quiet = _loopTime - _livelyAt;
    _pace = DecidePace(state);
    _world->tweens().SetHintsResting(_pace.restHints);
    return {false, std::max(0.0, _pace.wait), _pace.wakeOnEvent};
}

int Application::End() {
    // _nextScreenshot is the first shot not taken. Missed shots are logged but leave the exit code
    // at 0; a failed save makes it 1.
    for (size_t i = _nextScreenshot; i < _options.screenshots.size(); ++i)
        log::Warn("screenshot {0} at {1} s not taken: the run ended at {2} s", _options.screenshots[i].path,
                  _options.screenshots[i].time, _loopTime);
    // The world must hear of the quit before Shutdown destroys it.
    _world->Quit();
    Shutdown();
    return _screenshotFailed ? 1 : 0;
}

bool Application::Frame(double dt) {
    ++_frames;
    // A fixed step is multiplied, not summed, so rounding errors do not build up over a long run.
    // The count is raised first, so the first frame's time is one step, not 0.
    _loopTime = _options.fixedDt > 0 ? double(_frames) * _options.fixedDt : _loopTime + dt;
    World& world = *_world;
    world.BeginFrame(float(dt));
    // Must come before PollEvents, whose events belong to this frame.
    Input::BeginFrame();
    RefreshScreen();
    PollEvents();
    // The first touch after a slower pace is shown in full, not within the ambient tolerance.
    if (Input::hadActivity()) _device->SetMotionTolerance(0);
    _options.inputScript.Play(_loopTime, Screen::width(), Screen::height());
    Input::DispatchHeld();
    world.DeliverPosted();
    world.Update();
    world.RunRoutines();
    world.RunTweens();
    world.LateUpdate();
    RenderFrame(*_device);
    // Taken after drawing and before presenting, so a shot holds the frame of the current loop
    // time.
    TakeDueScreenshots();
    bool shown = _device->Present();
    // Start-up ends with the first frame that loads no further scene: the first screen is up.
    if (!world.sceneLoadPending()) _device->EndStartup();
    world.EndFrame();
    return shown;
}

PaceState Application::PaceNow(bool shown, double spent) const {
    PaceState s;
    s.busy = _world->IsBusy(0);
    // Activity covers a tap that began and ended within the frame; the held test covers a pointer
    // resting still.
    s.input = Input::hadActivity() || Input::pointerHeld();
    s.scripted = _nextScreenshot < _options.screenshots.size() || !_options.inputScript.finished();
    s.ambient = _world->HasAmbientMotion();
    s.untilRoutine = _world->SecondsUntilRoutineDue();
    s.shown = shown;
    s.spent = spent;
    s.targetRate = gTargetFrameRate;
    return s;
}

void Application::TakeDueScreenshots() {
    // One frame can take several shots: with a step of 0.5, shots at 1.2 and 1.4 are both taken at
    // 1.5 and show the same picture.
    while (_nextScreenshot < _options.screenshots.size() &&
           _options.screenshots[_nextScreenshot].time <= _loopTime + kTimeEpsilon) {
        // The index moves on before the save, so a failed shot is not tried again.
        const ScheduledScreenshot& shot = _options.screenshots[_nextScreenshot++];
        if (_device->SavePng(shot.path, _options.greyscaleShots)) {
            std::printf("screenshot: %s\n", shot.path.c_str());
            std::fflush(stdout);
        } else {
            _screenshotFailed = true;
        }
    }
}

void Application::RefreshScreen() {
    _device->RefreshOutputSize();
    Screen::SetSize(_device->width(), _device->height());
}

// Window coordinates start at the top left and may be coarser than pixels on high-density
// displays; screen coordinates are pixels from the bottom left. With a 450 × 800 window on a 900 ×
// 1600 screen, (100, 200) becomes (200, 1200).
Vec2 Application::WindowToScreen(float x, float y) const {
    int ww = 0, wh = 0;
    if (_window) SDL_GetWindowSize(W(_window), &ww, &wh);
    float sx = ww > 0 ? float(Screen::width()) / float(ww) : 1;
    float sy = wh > 0 ? float(Screen::height()) / float(wh) : 1;
    return {x * sx, float(Screen::height()) - y * sy};
}

void Application::PollEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) HandleEvent(&e);
}

void Application::SetPaused(bool paused) {
    // One change can bring several events, such as focus lost and minimised; the world is told
    // once.
    if (_paused == paused) return;
    _paused = paused;
    _world->SetPaused(paused);
}

void Application::SetSuspended(bool suspended) {
    if (_suspended && !suspended) _returned = true;
    _suspended = suspended;
}

void Application::ReleasePointer() {
    // The real release may never arrive once the window loses the pointer, so the press is ended
    // at its last known position. With the flags cleared, a late release is ignored.
    if (_mouseDown || _fingerDown) Input::PointerUp(Input::pointerPosition());
    _mouseDown = _fingerDown = false;
}

void Application::HandleEvent(const void* sdlEvent) {
    const SDL_Event& e = *static_cast<const SDL_Event*>(sdlEvent);
    switch (e.type) {
        case SDL_QUIT:
        case SDL_APP_TERMINATING:
            _quit = true;
            break;
        case SDL_APP_WILLENTERBACKGROUND:
        case SDL_APP_DIDENTERBACKGROUND:
            ReleasePointer();
            SetPaused(true);
            SetSuspended(true);
            break;
        case SDL_APP_WILLENTERFOREGROUND:
        case SDL_APP_DIDENTERFOREGROUND:
            SetSuspended(false);
            SetPaused(false);
            // The surface may have lost its contents, and a frame equal to the last one would
            // otherwise be skipped.
            _device->Invalidate();
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            _device->Invalidate();  // the surface was recreated (Android after the background)
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED:
                    RefreshScreen();
                    _device->Invalidate();
                    break;
                case SDL_WINDOWEVENT_EXPOSED:
                    _device->Invalidate();  // the window's contents were lost: the next frame is shown
                    break;
                // Losing focus pauses the world but does not suspend the loop: the window may
                // still be visible, so frames go on.
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    ReleasePointer();
                    SetPaused(true);
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    // Set directly, because SetSuspended notes a return only when the app was
                    // suspended.
                    _returned = true;
                    SetPaused(false);
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN:
                    ReleasePointer();
                    SetPaused(true);
                    SetSuspended(true);
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                    SetSuspended(false);
                    SetPaused(false);
                    _device->Invalidate();
                    break;
                case SDL_WINDOWEVENT_MAXIMIZED:
                case SDL_WINDOWEVENT_SHOWN:
                    SetSuspended(false);
                    _device->Invalidate();
                    break;
                default:
                    break;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            // Mouse events made from touches are dropped here too, and the mouse is ignored while
            // a finger drives the pointer.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || _fingerDown)
                break;
            _mouseDown = true;
            Input::PointerDown(WindowToScreen(float(e.button.x), float(e.button.y)));
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID || _fingerDown) break;
            Input::PointerMove(WindowToScreen(float(e.motion.x), float(e.motion.y)));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !_mouseDown)
                break;
            _mouseDown = false;
            Input::PointerUp(WindowToScreen(float(e.button.x), float(e.button.y)));
            break;
        case SDL_FINGERDOWN:
            if (_fingerDown || _mouseDown) break;  // only the first finger drives the pointer
            _fingerDown = true;
            _finger = e.tfinger.fingerId;
            // SDL gives touches as fractions of the window with y downwards: (0.25, 0.1) on 720 ×
            // 1280 becomes (180, 1152).
            Input::PointerDown({e.tfinger.x * Screen::width(), (1 - e.tfinger.y) * Screen::height()});
            break;
        case SDL_FINGERMOTION:
            if (!_fingerDown || e.tfinger.fingerId != _finger) break;
            Input::PointerMove({e.tfinger.x * Screen::width(), (1 - e.tfinger.y) * Screen::height()});
            break;
        case SDL_FINGERUP:
            if (!_fingerDown || e.tfinger.fingerId != _finger) break;
            _fingerDown = false;
            Input::PointerUp({e.tfinger.x * Screen::width(), (1 - e.tfinger.y) * Screen::height()});
            break;
        case SDL_KEYDOWN:
            // Holding the key down counts as one press.
            if (e.key.repeat) break;
            if (e.key.keysym.scancode == SDL_SCANCODE_ESCAPE ||
                e.key.keysym.scancode == SDL_SCANCODE_AC_BACK || e.key.keysym.sym == SDLK_AC_BACK)
                Input::KeyDown(Key::Back);
            break;
        default:
            break;
    }
}

}  // namespace engine
