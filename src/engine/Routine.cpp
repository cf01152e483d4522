#include "engine/Routine.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace engine {

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (_handle) _handle.destroy();
        _handle = std::exchange(o._handle, {});
    }
    return *this;
}

Routine::~Routine() {
    if (_handle) _handle.destroy();
}

void Routine::await_suspend(std::coroutine_handle<promise_type> parent) noexcept {
    auto& child = _handle.promise();
    child.continuation = parent;
    child.state = parent.promise().state;
    if (!child.state) return;
    child.state->resumePoint = _handle;
    child.state->handOver = true;
}

namespace detail {
void WaitAwaiter::await_suspend(std::coroutine_handle<Routine::promise_type> h) noexcept {
    RoutineState* state = h.promise().state;
    if (!state) return;
    state->wait = std::move(wait);
    state->resumePoint = h;
}
}  // namespace detail

// The deadline of a timed wait is relative; the scheduler turns it into a clock reading when it
// records the suspension (see Resume), so the awaiters need no access to the clocks.
detail::WaitAwaiter WaitSeconds(float seconds) {
    return {{detail::RoutineWait::Kind::GameTime, double(seconds), {}}};
}
detail::WaitAwaiter WaitRealtime(float seconds) {
    return {{detail::RoutineWait::Kind::RealTime, double(seconds), {}}};
}
detail::WaitAwaiter NextFrame() {
    return {{detail::RoutineWait::Kind::NextFrame, 0, {}}};
}
detail::WaitAwaiter WaitUntil(std::function<bool()> predicate) {
    return {{detail::RoutineWait::Kind::Until, 0, std::move(predicate)}};
}

bool RoutineHandle::IsRunning() const {
    auto s = _state.lock();
    return s && !s->done && !s->stopped;
}

void RoutineHandle::Stop() {
    if (auto s = _state.lock()) s->stopped = true;
}

namespace {
// Deadlines come from float seconds and the clocks add up float frame times, so a wait of 0.3 s at
// 0.1 s frames falls a few nanoseconds short after three frames; this slack keeps it at three.
constexpr double kWaitSlack = 1e-4;
}  // namespace

RoutineScheduler::~RoutineScheduler() = default;

RoutineHandle RoutineScheduler::Start(Component* host, Routine routine, double gameTime, double realTime,
                                      long frame) {
    if (!routine.valid()) return {};
    auto owned = std::make_unique<Entry>();
    Entry& entry = *owned;
    entry.state = std::make_shared<detail::RoutineState>();
    entry.state->host = host;
    entry.startFrame = frame;
    entry.routine = std::move(routine);
    entry.routine._handle.promise().state = entry.state.get();
    entry.state->resumePoint = entry.routine._handle;
    RoutineHandle handle(entry.state);
    // Listed before its first run, so a host deactivated by that run stops it.
    (_ticking ? _added : _entries).push_back(std::move(owned));
    // Waits are anchored on the clocks of the start.
    _gameTime = gameTime;
    _realTime = realTime;
    Resume(entry);
    if (!_ticking) Sweep();
    return handle;
}

void RoutineScheduler::Resume(Entry& e) {
    auto& s = *e.state;
    s.wait = {};
    s.running = true;
    // Runs on through routines started or finished inside, up to the innermost one's next wait.
    do {
        s.handOver = false;
        s.resumePoint.resume();
    } while (s.handOver);
    s.running = false;
    // A timed wait carries a duration; anchor it on the clock it measures.
    if (s.wait.kind == detail::RoutineWait::Kind::GameTime) s.wait.until += _gameTime;
    if (s.wait.kind == detail::RoutineWait::Kind::RealTime) s.wait.until += _realTime;
}

void RoutineScheduler::Tick(double gameTime, double realTime, long frame) {
    _gameTime = gameTime;
    _realTime = realTime;
    _ticking = true;
    for (size_t i = 0; i < _entries.size(); ++i) {
        Entry& e = *_entries[i];
        auto& s = *e.state;
        // A routine first runs up to its first wait when started; the earliest it goes on is the next frame.
        if (s.done || s.stopped || e.startFrame == frame) continue;
        bool ready = false;
        switch (s.wait.kind) {
            case detail::RoutineWait::Kind::None:
            case detail::RoutineWait::Kind::NextFrame:
                ready = true;
                break;
            case detail::RoutineWait::Kind::GameTime:
                ready = gameTime >= s.wait.until - kWaitSlack;
                break;
            case detail::RoutineWait::Kind::RealTime:
                ready = realTime >= s.wait.until - kWaitSlack;
                break;
            case detail::RoutineWait::Kind::Until:
                ready = !s.wait.predicate || s.wait.predicate();
                break;
        }
        if (ready && !s.stopped) Resume(e);
    }
    _ticking = false;
    for (auto& e : _added) _entries.push_back(std::move(e));
    _added.clear();
    Sweep();
}

void RoutineScheduler::StopAll(const Component* host) {
    for (auto* list : {&_entries, &_added})
        for (auto& e : *list)
            if (e->state->host == host) e->state->stopped = true;
    if (!_ticking) Sweep();
}

void RoutineScheduler::Sweep() {
    auto finished = [](const std::unique_ptr<Entry>& e) {
        return (e->state->done || e->state->stopped) && !e->state->running;
    };
    // Both lists: a routine waiting to join may be stopped by its host's destruction, and its frame
    // (with its locals) must go while the host still exists.
    std::erase_if(_entries, finished);
    std::erase_if(_added, finished);
}

size_t RoutineScheduler::RunningCount() const {
    size_t n = 0;
    for (auto* list : {&_entries, &_added})
        for (auto& e : *list)
            if (!e->state->done && !e->state->stopped) ++n;
    return n;
}

double RoutineScheduler::SecondsUntilDue() const {
    double soonest = std::numeric_limits<double>::infinity();
    for (auto* list : {&_entries, &_added})
        for (auto& e : *list) {
            const auto& s = *e->state;
            if (s.done || s.stopped) continue;
            switch (s.wait.kind) {
                case detail::RoutineWait::Kind::GameTime:
                    soonest = std::min(soonest, std::max(0.0, s.wait.until - _gameTime));
                    break;
                case detail::RoutineWait::Kind::RealTime:
                    soonest = std::min(soonest, std::max(0.0, s.wait.until - _realTime));
                    break;
                case detail::RoutineWait::Kind::Until:
                    soonest = std::min(soonest, kPredicatePoll);
                    break;
                default:
                    return 0;
            }
        }
    return soonest;
}

bool RoutineScheduler::NeedsFrameWithin(double horizon) const {
    for (auto* list : {&_entries, &_added})
        for (auto& e : *list) {
            const auto& s = *e->state;
            if (s.done || s.stopped) continue;
            switch (s.wait.kind) {
                case detail::RoutineWait::Kind::GameTime:
                    if (s.wait.until - _gameTime <= horizon) return true;
                    break;
                case detail::RoutineWait::Kind::RealTime:
                    if (s.wait.until - _realTime <= horizon) return true;
                    break;
                case detail::RoutineWait::Kind::Until:
                    if (kPredicatePoll <= horizon) return true;
                    break;
                default:
                    return true;
            }
        }
    return false;
}

}  // namespace engine
