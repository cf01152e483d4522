#pragma once
// How fast the windowed real-time loop runs: at full rate while something the player waits for moves,
// at a lower rate while only endless decoration moves, and not at all while nothing moves. Decided from
// what the frame just run left behind, so the rule can be checked without a window or a clock. Hints
// (endless tweens marked with Tween::SetHint) rest once the screen has been quiet for a while, so a board
// nobody touches comes to a full stop instead of bobbing a pointer at 30 frames a second for ever.

#include <limits>

namespace engine {

enum class Pace { Full, Ambient, Still };

/// What the loop knows after a frame.
struct PaceState {
    bool busy = false;      // a tween that ends, a routine waiting for the next frame, a posted message
    bool input = false;     // input arrived this frame or a pointer is held
    bool scripted = false;  // a screenshot or scripted input is still to come
    bool ambient = false;   // an endless tween moves something shown
    double untilRoutine = std::numeric_limits<double>::infinity();  // seconds until a timed routine is due
    bool shown = true;   // the frame was presented (and so waited for vsync where vsync works)
    double spent = 0;    // seconds the frame took
    int targetRate = 0;  // frames a second the app asks for at most, 0 for no limit
    double quiet = 0;    // seconds since the last frame with input, something busy or a script to play
};

/// What the loop does before the next frame.
struct PaceDecision {
    Pace pace = Pace::Full;
    double wait = 0;           // seconds to wait (0: none)
    bool wakeOnEvent = false;  // an event (a touch, a message from another thread) ends the wait
    float tolerance = 0;       // GraphicsDevice::SetMotionTolerance for the next frame
    bool restHints = false;    // TweenManager::SetHintsResting for the next frame
};

constexpr int kAmbientFrameRate = 30;  // while only ambient decoration moves
constexpr int kUnshownFrameRate = 60;  // the pace of frames not shown, which vsync does not hold
constexpr double kStillWaitMax = 0.5;  // longest sleep while nothing moves at all
// While only ambient decoration moves, a frame is shown once something has moved this many output
// pixels from where the screen shows it: slow bobbing shows new frames only as often as it needs.
constexpr float kAmbientTolerancePx = 0.5f;
// A hint has drawn the eye for this long (the rank button's finger: two and a half bobs) when the screen
// has been quiet: it finishes its cycle and rests until the next touch or change of the screen.
constexpr double kHintRestAfter = 3.0;

/// The pace after a frame of a windowed real-time loop. A timed routine never forces the full rate: the
/// wait ends when it is due. Waits shorter than a millisecond are not worth a sleep and come out as 0.
/// Hints rest once `quiet` reaches kHintRestAfter and wake with the first busy, touched or scripted frame;
/// resting hints no longer count as ambient motion, so the pace after that is Still.
PaceDecision DecidePace(const PaceState& state);

}  // namespace engine
