#pragma once
// Timed routines: C++20 coroutines hosted by a component and advanced once per frame.
//
//   Routine Blink(Image* img) {
//       while (true) {
//           img->SetEnabled(!img->enabled());
//           co_await WaitSeconds(0.5f);
//       }
//   }
//   component->StartRoutine(Blink(img));
//
// A routine may await another routine (`co_await Child();`), which runs inside it.
// Waits: `WaitSeconds` (game time, frozen at time scale 0), `WaitRealtime` (real time),
// `NextFrame` (the next frame's routine phase) and `WaitUntil(pred)` (checked every frame).
//
// Control passes between a routine and the routine it awaits through the scheduler, never by one
// coroutine resuming the other from its suspension (symmetric transfer): that needs guaranteed tail
// calls, which WebAssembly has only in recent browsers. An awaiter records the coroutine to run next in
// the routine's state and suspends; the scheduler's resume loop runs it.

#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "engine/Coroutine.h"

namespace engine {

class Component;

namespace detail {
/// What the innermost coroutine of a running routine waits for.
struct RoutineWait {
    enum class Kind { None, NextFrame, GameTime, RealTime, Until } kind = Kind::None;
    double until = 0;                 // GameTime / RealTime: resume when the clock reaches this
    std::function<bool()> predicate;  // Until
};
struct RoutineState {
    RoutineWait wait;
    std::coroutine_handle<> resumePoint;  // innermost suspended coroutine
    bool handOver = false;  // resumePoint was set by a routine starting or finishing another: run it now
    bool done = false;
    bool stopped = false;
    bool running = false;  // inside resume; destruction is deferred until it returns
    Component* host = nullptr;
};
}  // namespace detail

/// The return type of a timed routine. Owns its coroutine frame; move-only.
class Routine {
public:
    struct promise_type {
        std::coroutine_handle<> continuation;   // the routine that awaits this one, if any
        detail::RoutineState* state = nullptr;  // shared by a routine and the routines it awaits

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            void await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                auto& p = h.promise();
                if (!p.state) return;
                if (p.continuation) {
                    p.state->resumePoint = p.continuation;
                    p.state->handOver = true;
                } else {
                    p.state->done = true;
                }
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };

    Routine() = default;
    Routine(Routine&& o) noexcept : _handle(o._handle) { o._handle = {}; }
    Routine& operator=(Routine&& o) noexcept;
    ~Routine();

    // Awaiting a routine from another routine runs it inside the caller.
    bool await_ready() const noexcept { return !_handle || _handle.done(); }
    void await_suspend(std::coroutine_handle<promise_type> parent) noexcept;
    void await_resume() const noexcept {}

    bool valid() const { return bool(_handle); }

private:
    friend class RoutineScheduler;
    explicit Routine(std::coroutine_handle<promise_type> h) : _handle(h) {}
    std::coroutine_handle<promise_type> _handle;
};

namespace detail {
struct WaitAwaiter {
    RoutineWait wait;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) noexcept;
    void await_resume() const noexcept {}
};
}  // namespace detail

/// Resumes after `seconds` of game time (scaled by the time scale).
detail::WaitAwaiter WaitSeconds(float seconds);
/// Resumes after `seconds` of real time, whatever the time scale.
detail::WaitAwaiter WaitRealtime(float seconds);
/// Resumes at the next frame.
detail::WaitAwaiter NextFrame();
/// Resumes at the first frame (from the next one on) in which `predicate` returns true.
detail::WaitAwaiter WaitUntil(std::function<bool()> predicate);

/// Refers to a started routine. Empty when the routine was refused.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::weak_ptr<detail::RoutineState> s) : _state(std::move(s)) {}
    /// True while the routine has neither finished nor been stopped.
    bool IsRunning() const;
    /// Stops the routine; safe to call twice or after it finished.
    void Stop();

private:
    std::weak_ptr<detail::RoutineState> _state;
};

/// Runs the routines of one world. Time is passed in by the frame loop.
class RoutineScheduler {
public:
    RoutineScheduler() = default;
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    /// Starts `routine` for `host` and runs it to its first wait. `gameTime` and `realTime` are the
    /// clocks now, from which its waits are measured.
    /// `frame` is the number of the frame it starts in: it goes on no earlier than the next frame's tick.
    RoutineHandle Start(Component* host, Routine routine, double gameTime, double realTime, long frame);
    /// Advances every routine whose wait is over, given the clocks of this frame.
    void Tick(double gameTime, double realTime, long frame);
    /// Stops every routine hosted by `host`.
    void StopAll(const Component* host);
    /// Number of routines not yet finished or stopped.
    size_t RunningCount() const;
    /// True when some routine must run within `horizon` seconds: it waits for the next frame, or its
    /// timed wait ends by then (a predicate counts as due in kPredicatePoll). The frame loop slows down
    /// when none does.
    bool NeedsFrameWithin(double horizon) const;
    /// Seconds until the earliest wait should be looked at: a timed wait's end, kPredicatePoll for a
    /// predicate, 0 for the next frame; infinity when no routine waits.
    double SecondsUntilDue() const;
    /// How often a predicate wait is looked at while nothing else asks for frames: a predicate turns true
    /// because something happened (an event, a delivered message, a timer), which brings frames of its
    /// own, so a wait for data that never comes does not hold the loop at full rate.
    static constexpr double kPredicatePoll = 0.5;

private:
    struct Entry {
        Routine routine;
        std::shared_ptr<detail::RoutineState> state;
        long startFrame = 0;
    };
    void Resume(Entry& e);
    void Sweep();

    std::vector<std::unique_ptr<Entry>> _entries;
    std::vector<std::unique_ptr<Entry>> _added;  // started during a tick; join the next one
    bool _ticking = false;
    double _gameTime = 0, _realTime = 0;
};

}  // namespace engine
