/*
 * Animates values over time: a tween reads its start value through a getter and writes
 * interpolated values through a setter, and a sequence moves other tweens along a timeline. A
 * handle holds a manager pointer and an id and looks its core up when used, so it does nothing
 * once the tween is killed. New cores wait in _added; TweenManager::Tick moves them to _tweens and
 * drives them through TweenCore::Tick, Goto and the virtual Advance. Killing just sets a flag and
 * Sweep frees the cores after the tick, so a callback may kill the very tween that is running.
 * From, SetRelative and changes to a sequence belong before the first Goto, which captures the
 * start values.
 */
#include "engine/Tween.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <utility>

#include "engine/Fadeable.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Transform.h"

namespace engine {

namespace {

// Shared by all managers, so an id is not used twice in the process. A stale handle therefore
// finds nothing even if a new manager sits at its old manager's address.
uint64_t g_nextTweenId = 1;
// Managers alive now; a handle checks its manager here before touching it, so a handle kept past its
// world stays inert.
std::vector<const TweenManager*> g_managers;

// The full length of an endless tween. Clamping a time to it changes nothing and no finite time
// reaches it, so Goto needs no special case to keep such a tween from completing.
constexpr double kForever = std::numeric_limits<double>::infinity();

// Calls a copy, so a callback may replace itself (OnComplete inside OnComplete) while it runs.
void Fire(const std::function<void()>& fn) {
    // Calling an empty std::function throws, and most tweens leave some callbacks unset.
    if (!fn) return;
    auto call = fn;
    call();
}

template <class T>
T Add(T a, T b) {
    return a + b;
}
// Adds channel by channel, alpha included, without clamping, so a relative colour tween may leave
// the 0..1 range.
Color Add(Color a, Color b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a};
}

}  // namespace

namespace detail {

/// One tween or sequence: its options and its state machine. Time positions are seconds from the start
/// of the first loop, delay excluded.
class TweenCore {
public:
    explicit TweenCore(uint64_t id_) : id(id_) {}
    virtual ~TweenCore() = default;

    // The key of the manager's _byId. It stays valid when the tween is nested, so handles to a
    // nested tween still find it.
    const uint64_t id;

    Ease ease = Ease::OutQuad;
    // Takes precedence over `ease` while set; see EaseAt.
    std::function<float(float)> curve;
    // Waited out by Tick for a top-level tween. SequenceCore::Insert folds it into the place on
    // the timeline and sets it to zero.
    float delay = 0;
    int loops = 1;
    LoopType loopType = LoopType::Restart;
    // Picks which of the two deltas TweenManager::Tick passes in. A nested tween follows its
    // sequence's clock instead.
    bool realTime = false;
    // Kills a top-level tween once it completes. Nested tweens ignore it, because a looping or
    // reversing sequence needs them again.
    bool autoKill = true;
    // Read by ValueTween::Startup, so changing it after the start values are captured has no
    // effect on them.
    bool relative = false;
    bool hint = false;  // see Tween::SetHint
    std::function<void()> onStart, onUpdate, onComplete, onKill;

    SequenceCore* parent = nullptr;  // the sequence that owns this tween, if any
    bool started = false;            // start values captured
    bool startFired = false;         // OnStart fired since the last rewind
    bool playing = true;
    bool complete = false;
    // Set long before the memory goes: the core stays in its list until Sweep, and code that walks
    // a list has to skip it.
    bool killed = false;
    float delayElapsed = 0;
    // Counts across loops and is a double, so long-running endless tweens keep their precision.
    double elapsed = 0;
    double restAt = -1;  // while hints rest: where this hint holds (the end of its current cycle)

    void SetTarget(Object* t) {
        // The raw pointer alone cannot tell whether the object still exists; the weak token can,
        // without touching the object.
        _target = t;
        _life = t ? t->LifeToken() : std::weak_ptr<bool>();
    }
    /// The target if it is still alive (a tween without target counts as alive).
    bool TargetAlive() const {
        if (!_target) return true;
        auto life = _life.lock();
        // Dead if the token is gone or if it still exists but holds false.
        return life && *life;
    }
    // The liveness test matters here: a new object may be allocated at a dead target's address and
    // would otherwise match its tweens.
    bool HasTarget(const Object* t) const { return _target == t && t && TargetAlive(); }
    /// False when the target is an object (or a component of one) that is not active in the hierarchy:
    /// whatever the tween changes is not drawn. A tween without target counts as shown.
    bool TargetShown() const {
        // Covers two cases at once: no target gives true, a dead target gives false. The casts
        // below need a living object.
        if (!_target || !TargetAlive()) return _target == nullptr;
        if (auto* object = dynamic_cast<const GameObject*>(_target)) return object->activeInHierarchy();
        if (auto* component = dynamic_cast<const Component*>(_target))
            return component->gameObject().activeInHierarchy();
        return true;
    }

    virtual bool IsSequence() const { return false; }
    /// Seconds of one loop.
    virtual double LoopDuration() const = 0;
    /// Loops in all, -1 for ever. A tween without length plays once.
    int LoopCount() const { return LoopDuration() <= 0 ? 1 : loops; }
    double FullDuration() const {
        int n = LoopCount();
        // Three loops of 0.5 s give 1.5 s. The delay is not part of it.
        return n < 0 ? kForever : LoopDuration() * n;
    }
    float EaseAt(float u) const { return curve ? curve(u) : easing::Evaluate(ease, u); }
    /// Loop index and position within it of time `t`; the end of the last loop stays in that loop.
    void Split(double t, int& loop, double& pos) const {
        // With loops of 2 s played three times, t = 4 gives loop 2 at position 0, while t = 6
        // gives loop 2 at position 2 rather than a fourth loop at 0. Without this the tween would
        // jump back to its start value on its last step.
        double d = LoopDuration();
        int n = LoopCount();
        if (d <= 0 || (n >= 0 && t >= d * n)) {
            // A tween without length has a LoopCount of 1, so it gets loop 0 at position 0.
            loop = std::max(n, 1) - 1;
            pos = std::max(d, 0.0);
            return;
        }
        loop = int(std::floor(t / d));
        pos = t - loop * d;
    }
    /// Linear progress 0..1 of a loop position, running backwards in the odd loops of a yoyo.
    float Progress(int loop, double pos) const {
        double d = LoopDuration();
        // A tween without length counts as finished, which puts it straight on its end value.
        float u = d > 0 ? float(pos / d) : 1.f;
        // In loop 1 of a 2 s yoyo, position 0.5 gives 0.25 and so a progress of 0.75. The ease is
        // applied afterwards, so the way back retraces the same curve.
        if (loopType == LoopType::Yoyo && loop % 2 == 1) u = 1 - u;
        return u;
    }

    /// A hint of a resting manager that has reached its resting place: it shows no motion.
    bool Resting() const { return restAt >= 0 && elapsed >= restAt; }

    /// Advances a top-level tween by `dt` seconds of its clock. While `hintsRest`, a hint plays on to the
    /// end of its current cycle (a yoyo's cycle is two loops, so it rests at its start values) and holds.
    void Tick(float dt, bool hintsRest) {
        if (killed) return;
        if (!TargetAlive()) {
            Die();
            return;
        }
        // With a zero delta (game time frozen) nothing moves and no OnUpdate fires.
        if (!playing || complete || dt <= 0) return;
        double until = kForever;
        if (hintsRest && hint && LoopCount() < 0) {
            // Fixed once when the rest begins; working it out again on later ticks could push the
            // goal on by another cycle.
            if (restAt < 0) {
                double cycle = LoopDuration() * (loopType == LoopType::Yoyo ? 2 : 1);
                // A yoyo of 1 s loops has a cycle of 2 s: at 2.3 s it rests at 4, and at exactly 4
                // it rests at once. During the delay the goal is 0, so the hint does not begin at
                // all. The cycle is never zero here, because a negative LoopCount needs a positive
                // length.
                restAt = delayElapsed < delay ? 0 : std::ceil(elapsed / cycle) * cycle;
            }
            if (Resting()) return;
            until = restAt;
        }
        if (delayElapsed < delay) {
            delayElapsed += dt;
            if (delayElapsed < delay) return;
            // Only the part of the step beyond the delay moves the tween: with a delay of 0.5, 0.4
            // already waited and a step of 0.25, it advances by 0.15. Dropping the rest would make
            // the motion depend on the frame rate.
            dt = delayElapsed - delay;
        }
        // The cap stops a resting hint exactly on its goal instead of a fraction of a frame past
        // it.
        Goto(std::min(elapsed + dt, until), true, true);
    }

    /// Moves to time `to`: starts the tween if needed, sets the values, fires OnStart/OnUpdate/
    /// OnComplete when `callbacks`; `innerCallbacks` lets a sequence fire the callbacks it passes.
    void Goto(double to, bool callbacks, bool innerCallbacks) {
        // Everything that sets a position goes through here except Rewind and From. Callbacks and
        // setters may kill the tween, hence the check of `killed` after each stage.
        if (killed) return;
        if (!TargetAlive()) {
            Die();
            return;
        }
        double full = FullDuration();
        // For a tween without length this gives 0, which is also its end, so it completes on its
        // first move.
        to = std::clamp(to, 0.0, full);
        // Start values are captured at the first move, after the delay, not at creation. Chained
        // tweens on one value therefore each pick up where the previous one left it.
        if (!started) {
            started = true;
            Startup();
        }
        if (callbacks && !startFired) {
            // Set before the callback runs, so an OnStart that moves the tween again does not fire
            // itself a second time.
            startFired = true;
            Fire(onStart);
            if (killed) return;
        }
        // Stored before Advance, so setters and inner callbacks that ask for Elapsed see the new
        // position.
        elapsed = to;
        Advance(to, innerCallbacks);
        if (killed) return;
        bool atEnd = to >= full;
        // A nested tween that its sequence moves back from the end can then complete, and fire
        // OnComplete, again.
        if (!atEnd) complete = false;
        if (callbacks) {
            Fire(onUpdate);
            if (killed) return;
        }
        if (atEnd && !complete) {
            // Set before OnComplete runs: a Rewind or Restart in the callback clears it again, and
            // the test below reads that as a wish to live on.
            complete = true;
            if (!parent) playing = false;
            if (callbacks) {
                Fire(onComplete);
                if (killed) return;
            }
            // OnComplete may have restarted or rewound the tween; then it lives on.
            if (complete && autoKill && !parent) Kill(false);
        }
    }

    // Jumps to the end, skipping any delay left. An endless tween has no end and is left alone.
    // This tween's own OnStart, OnUpdate and OnComplete apply either way; `withCallbacks` decides
    // just about those inside a sequence. With autoKill the tween is killed on return.
    void CompleteNow(bool withCallbacks) {
        if (killed || LoopCount() < 0) return;
        delayElapsed = delay;
        Goto(FullDuration(), true, withCallbacks);
    }

    void Rewind() {
        if (killed) return;
        if (!TargetAlive()) {
            Die();
            return;
        }
        // A tween that has not started has no captured values to put back. `started` stays set, so
        // the next run uses the same start value instead of reading a new one.
        if (started) RenderStart();
        // These are reset after RenderStart. Playback stays stopped until Play or Restart, and
        // then the delay counts from zero and OnStart fires again.
        elapsed = 0;
        complete = false;
        playing = false;
        startFired = false;
        delayElapsed = 0;
    }

    void Kill(bool completeFirst) {
        if (killed) return;
        // With autoKill, completing already kills the tween and fires OnKill, so the second check
        // keeps OnKill from firing twice. An endless tween cannot complete and is killed where it
        // stands.
        if (completeFirst) {
            CompleteNow(false);
            if (killed) return;
        }
        // Marked before OnKill fires, so handles are already inert inside the callback and cannot
        // kill the tween again.
        MarkKilled();
        Fire(onKill);
    }

    /// The target is gone: the tween ends without touching it or calling anyone.
    void Die() { MarkKilled(); }

    virtual void MarkKilled() {
        killed = true;
        playing = false;
    }
    /// A From tween sets its start now; only value tweens can.
    virtual bool ApplyFrom(bool /*relative*/) { return false; }
    /// Ids of this tween and of every tween inside it.
    virtual void CollectIds(std::vector<uint64_t>& out) const { out.push_back(id); }

protected:
    /// Captures the start values.
    virtual void Startup() = 0;
    /// Sets the values for time `to`.
    virtual void Advance(double to, bool innerCallbacks) = 0;
    /// Sets the start values again (rewind).
    virtual void RenderStart() { Advance(0, false); }

private:
    // Compared freely, but followed only after TargetAlive.
    Object* _target = nullptr;
    std::weak_ptr<bool> _life;
};

namespace {

/// A value of type T driven from a start to an end value through a getter and a setter.
template <class T>
class ValueTween final : public TweenCore {
public:
    ValueTween(uint64_t id_, std::function<T()> get, std::function<void(T)> set, T end, float duration)
        : TweenCore(id_), _get(std::move(get)), _set(std::move(set)), _given(end), _duration(duration) {}

    double LoopDuration() const override { return _duration; }

    // Turns the tween round: with a current value of 5 and a given value of 2 it runs from 2 to 5,
    // or from 7 to 5 when relative. The end is therefore the value at this call, not the one found
    // when the tween starts.
    bool ApplyFrom(bool fromRelative) override {
        if (started) return false;
        T current = _get();
        _end = current;
        _start = fromRelative ? Add(current, _given) : _given;
        _fromApplied = true;
        // Written at once, so the target does not show its old value until the first tick or
        // through a delay.
        _set(_start);
        return true;
    }

protected:
    void Startup() override {
        // After a From both ends are fixed already; reading them again would take the start value
        // for the end.
        if (!_fromApplied) {
            _start = _get();
            _end = relative ? Add(_start, _given) : _given;
        }
    }

    void Advance(double to, bool) override {
        int loop;
        double pos;
        Split(to, loop, pos);
        float e = EaseAt(Progress(loop, pos));
        // Each loop continues where the last one ended. From 0 to 10 with a linear ease, halfway
        // through loop 2, e is 2.5 and the value 25; the end of one loop and the start of the next
        // both give the same e, so there is no jump.
        if (loopType == LoopType::Incremental) e += float(loop);
        _set(Lerp(_start, _end, e));
    }

private:
    std::function<T()> _get;
    std::function<void(T)> _set;
    T _given;  // the end value as passed in (the start value of a From tween)
    T _start{}, _end{};
    float _duration;
    bool _fromApplied = false;
};

Vec3 ShakeOffset(Vec3 strength, float radians) {
    return {std::cos(radians) * strength.x, std::sin(radians) * strength.y, 0};
}
// The one-dimensional case: the cosine gives both the sign and the size of the swing.
float ShakeOffset(float strength, float radians) {
    return std::cos(radians) * strength;
}

/// A shake: the value swings around its start through random offsets and comes back to it.
template <class T>
class ShakeTween final : public TweenCore {
public:
    ShakeTween(uint64_t id_, std::function<T()> get, std::function<void(T)> set, float duration, T strength,
               int vibrato, float randomness, bool fadeOut)
        : TweenCore(id_),
          _get(std::move(get)),
          _set(std::move(set)),
          _duration(duration),
          _strength(strength),
          _vibrato(vibrato),
          _randomness(std::clamp(randomness, 0.f, 180.f)),
          _fadeOut(fadeOut) {}

    double LoopDuration() const override { return _duration; }

protected:
    // The number of swings is vibrato times seconds: 10 over 0.5 s gives 5. The minimum of 2
    // leaves one real offset before the closing zero and keeps the divisor of the fade, swings -
    // 1, above zero.
    void Startup() override {
        _start = _get();
        // One offset per swing; the last is zero so the shake ends at the start value.
        int swings = std::max(2, int(float(_vibrato) * _duration));
        std::uniform_real_distribution<float> first(0.f, 360.f);
        // The constructor's clamp to 0..180 keeps the lower bound from exceeding the upper one, as
        // the distribution requires.
        std::uniform_real_distribution<float> turn(-_randomness, _randomness);
        float angle = first(TweenRandom());
        // Startup may run more than once, since an Incremental sequence makes its tweens capture
        // their starts again.
        _offsets.clear();
        for (int i = 0; i < swings - 1; ++i) {
            // With 5 swings the sizes are 1, 0.75, 0.5 and 0.25, followed by the closing zero.
            float size = _fadeOut ? 1.f - float(i) / float(swings - 1) : 1.f;
            _offsets.push_back(ShakeOffset(_strength, angle * kPi / 180.f) * size);
            // Half a turn plus a random part sends each swing roughly back across the start. A
            // randomness of 0 keeps the shake on one line; 180 allows any direction.
            angle += 180.f + turn(TweenRandom());
        }
        _offsets.push_back(T{});
    }

    void Advance(double to, bool) override {
        int loop;
        double pos;
        Split(to, loop, pos);
        // Progress measured in swings: halfway through 5 swings u is 2.5, which is the middle of
        // the swing towards _offsets[2].
        float u = Progress(loop, pos) * float(_offsets.size());
        // At the very end u equals the number of offsets. Holding the index to the last one leaves
        // `within` at 1, which lands on the closing zero offset.
        size_t swing = std::min(size_t(std::max(u, 0.f)), _offsets.size() - 1);
        // The ease shapes each single swing, not the shake as a whole.
        float within = EaseAt(std::clamp(u - float(swing), 0.f, 1.f));
        T from = swing == 0 ? T{} : _offsets[swing - 1];
        // Written as start plus offset, not added to the current value, so errors cannot pile up.
        // It also means anything else that sets the value meanwhile is overwritten.
        _set(Add(_start, Lerp(from, _offsets[swing], within)));
    }

private:
    std::function<T()> _get;
    std::function<void(T)> _set;
    float _duration;
    T _strength;
    int _vibrato;
    float _randomness;
    bool _fadeOut;
    T _start{};
    std::vector<T> _offsets;
};

}  // namespace

/// A timeline of tweens and callbacks played as one tween. Its own position maps, through its ease, to
/// the position on the timeline ("inner" position); each nested tween is moved to its local time there.
class SequenceCore final : public TweenCore {
public:
    // Holds either a tween or a callback; an empty `tween` marks a callback.
    struct Item {
        double at = 0;
        std::unique_ptr<TweenCore> tween;  // or a callback
        std::function<void()> callback;
    };

    // Linear, unlike single tweens, so that time on the timeline runs evenly and InnerAt can take
    // its exact path.
    explicit SequenceCore(uint64_t id_) : TweenCore(id_) { ease = Ease::Linear; }

    bool IsSequence() const override { return true; }
    double LoopDuration() const override {
        // Worked out from the items on each call, so it follows a nested tween whose loops are
        // changed later. _length is needed because an interval at the end has no item of its own.
        double d = _length;
        for (const Item& item : _items)
            if (item.tween)
                d = std::max(d, item.at + ChildDuration(*item.tween));
            else
                d = std::max(d, item.at);
        return d;
    }

    /// Adds a tween (already taken from the manager) at `at`; its delay becomes part of its place.
    void Insert(double at, std::unique_ptr<TweenCore> tween) {
        // From here on the sequence drives the tween, and ControllableCore refuses Kill, Pause and
        // the like on its handle.
        tween->parent = this;
        Item item;
        item.at = at + std::max(0.f, tween->delay);
        tween->delay = 0;
        item.tween = std::move(tween);
        Place(std::move(item));
        // The place without the delay. A tween added at 2 with a delay of 0.5 sits at 2.5, but a
        // following Join starts at 2.
        _lastAt = at;
    }
    void InsertCallback(double at, std::function<void()> fn) {
        Item item;
        item.at = at;
        item.callback = std::move(fn);
        Place(std::move(item));
    }
    // Also becomes the place for a following Join, which InsertCallback leaves unchanged.
    void AppendCallback(std::function<void()> fn) {
        double at = LoopDuration();
        InsertCallback(at, std::move(fn));
        _lastAt = at;
    }
    void AppendInterval(double seconds) {
        // After tweens ending at 2, an interval of 1 makes the length 3: a following Append starts
        // at 3, while a Join starts together with the interval at 2.
        _lastAt = LoopDuration();
        _length = _lastAt + std::max(0.0, seconds);
    }
    void PrependInterval(double seconds) {
        seconds = std::max(0.0, seconds);
        // All places shift by the same amount, so the items stay sorted.
        for (Item& item : _items) item.at += seconds;
        _length += seconds;
        _lastAt = 0;
    }
    double lastAt() const { return _lastAt; }

    // Reaches the nested tweens too, so their handles go inert with the sequence. Their OnKill
    // does not fire, because only Kill fires it.
    void MarkKilled() override {
        TweenCore::MarkKilled();
        for (Item& item : _items)
            if (item.tween) item.tween->MarkKilled();
    }
    // Nested tweens keep their entries in the manager's _byId. Those must go with the sequence, or
    // lookups would return pointers to freed cores.
    void CollectIds(std::vector<uint64_t>& out) const override {
        out.push_back(id);
        for (const Item& item : _items)
            if (item.tween) item.tween->CollectIds(out);
    }

protected:
    void Startup() override {
        // An endless child would have an infinite FullDuration and never finish. ChildDuration
        // already counted it as one loop, so the length of the sequence does not change here.
        for (Item& item : _items)
            if (item.tween && item.tween->loops < 0) {
                log::Warn("a tween looping forever inside a sequence plays once");
                item.tween->loops = 1;
            }
    }

    void Advance(double to, bool inner) override {
        // Without length every item sits at 0, and one move there fires the callbacks and finishes
        // the tweens.
        double d = LoopDuration();
        if (d <= 0) {
            MoveInner(0, inner);
            return;
        }
        int loop;
        double pos;
        Split(to, loop, pos);
        // Loops passed in one step are each played to their end so that none of their callbacks
        // are skipped. With 1 s loops, a jump from loop 0 to 2.5 finishes loops 0 and 1 and then
        // moves to 0.5 in loop 2.
        while (_loop < loop) {
            MoveInner(InnerAt(_loop, d), inner);
            if (killed) return;
            ++_loop;
            // A yoyo turns round where it stands, so the next loop carries on from the present
            // inner position.
            if (loopType == LoopType::Yoyo) continue;
            if (loopType == LoopType::Restart)
                RewindChildren();
            else
                ForgetStarts();  // Incremental: every tween starts again from where it is
            // Otherwise the next move would start from the end of the timeline and count as going
            // backwards.
            _inner = kBeforeStart;
        }
        // Happens when an outer sequence runs this one backwards: the present loop goes back to
        // its beginning, then the loop before it is entered from its end.
        while (_loop > loop) {
            MoveInner(InnerAt(_loop, 0), inner);
            if (killed) return;
            --_loop;
            // Putting the timeline at the end of the earlier loop is a jump, not playback, so no
            // callbacks fire.
            if (loopType != LoopType::Yoyo) MoveInner(d, false);
        }
        MoveInner(InnerAt(loop, pos), inner);
    }

    // The inherited version would leave _inner at 0, and a callback placed at 0 would not fire in
    // the next run.
    void RenderStart() override {
        RewindChildren();
        _inner = kBeforeStart;
        _loop = 0;
    }

private:
    // Below every valid place, so an item at 0 still satisfies `item.at > from` on the first move.
    static constexpr double kBeforeStart = -1;

    static double ChildDuration(const TweenCore& t) {
        return t.LoopCount() < 0 ? t.LoopDuration() : t.FullDuration();
    }

    void Place(Item item) {
        // upper_bound puts a new item behind those with the same time, which keeps the order in
        // which they were added.
        auto at = std::upper_bound(_items.begin(), _items.end(), item.at,
                                   [](double t, const Item& other) { return t < other.at; });
        _items.insert(at, std::move(item));
    }

    double InnerAt(int loop, double pos) const {
        double d = LoopDuration();
        bool backwards = loopType == LoopType::Yoyo && loop % 2 == 1;
        // Linear time stays exact, so timeline positions meet tick boundaries without rounding.
        if (!curve && ease == Ease::Linear) return backwards ? d - pos : pos;
        // With a curve or another ease the whole timeline is warped, so nested tweens and
        // callbacks speed up and slow down with it.
        return d * double(EaseAt(Progress(loop, pos)));
    }

    // Reverse order: when several tweens drive one value, the earliest one's start value is set last.
    void RewindChildren() {
        for (size_t i = _items.size(); i-- > 0;)
            if (TweenCore* t = _items[i].tween.get()) t->Rewind();
    }
    // Unlike RewindChildren this leaves the values alone and makes the next Goto capture new
    // starts. A relative tween of +10 that went from 0 to 10 goes on from 10 to 20; one with a
    // fixed end of 10 has nowhere left to go.
    void ForgetStarts() {
        for (Item& item : _items)
            if (item.tween) {
                item.tween->started = false;
                item.tween->startFired = false;
                item.tween->elapsed = 0;
                item.tween->complete = false;
            }
    }

    /// Moves the timeline from where it is to `target`, setting every tween it reaches (in timeline order
    /// going forward, in reverse going backward) and firing the callbacks it passes when `inner`.
    void MoveInner(double target, bool inner) {
        double from = _inner;
        // Updated before any callback runs, so one that moves the sequence again starts from the
        // new position.
        _inner = target;
        if (target >= from) {
            for (size_t i = 0; i < _items.size(); ++i) {
                Item& item = _items[i];
                if (!item.tween) {
                    // `from` is excluded and `target` included, so a callback exactly on a step
                    // boundary fires once: a callback at 1 fires in the step from 0 to 1 and not
                    // in the one from 1 to 2.
                    if (inner && item.at > from && item.at <= target) {
                        Fire(item.callback);
                        if (killed) return;
                    }
                    continue;
                }
                TweenCore& t = *item.tween;
                if (t.killed || target < item.at) continue;
                // A tween that the step jumps over completely is still taken to its end, so its
                // final value is set.
                double local = std::min(target - item.at, t.FullDuration());
                // Already there, unless it sits at its end without having completed (rewound).
                if (t.started && local == t.elapsed && (t.complete || local < t.FullDuration())) continue;
                t.Goto(local, inner, inner);
                if (killed) return;
            }
        } else {
            // Reverse order mirrors the forward pass: where several tweens drive one value, the
            // earlier one writes last.
            for (size_t i = _items.size(); i-- > 0;) {
                Item& item = _items[i];
                if (!item.tween) {
                    // The end left behind is excluded here as well, so a callback at the turning
                    // point of a yoyo fires on arrival and not again on departure.
                    if (inner && item.at >= target && item.at < from) {
                        Fire(item.callback);
                        if (killed) return;
                    }
                    continue;
                }
                TweenCore& t = *item.tween;
                // A tween that has not started was not reached on the way forward and has nothing
                // to undo.
                if (t.killed || !t.started) continue;
                // Moving to before the tween's place gives 0, which puts its start value back.
                double local = std::clamp(target - item.at, 0.0, t.FullDuration());
                if (local == t.elapsed) continue;
                t.Goto(local, inner, inner);
                if (killed) return;
            }
        }
    }

    std::vector<Item> _items;  // by start time; equal times in the order added
    double _length = 0;        // the end of the last interval
    double _lastAt = 0;        // where Join inserts
    // The last position reached on the timeline; Advance and MoveInner work out from it what the
    // next move passes.
    double _inner = kBeforeStart;
    int _loop = 0;
};

}  // namespace detail

using detail::SequenceCore;
using detail::TweenCore;

// Random source ------------------------------------------------------------------------------------

std::mt19937& TweenRandom() {
    // The fixed seed makes shakes draw the same numbers in each run until SetTweenSeed is called.
    // All managers share this generator, so the order in which shakes start affects their offsets.
    static std::mt19937 random(5489u);
    return random;
}

// Shakes draw their offsets when they start, so those already running are not changed.
void SetTweenSeed(uint32_t seed) {
    TweenRandom().seed(seed);
}

// Handle -------------------------------------------------------------------------------------------

TweenCore* Tween::Core() const {
    // Compares the pointer without following it, since the manager may be gone.
    if (!_manager || std::find(g_managers.begin(), g_managers.end(), _manager) == g_managers.end())
        return nullptr;
    TweenCore* core = _manager->Find(_id);
    // Killed cores stay findable until Sweep; hiding them here makes a handle go inert at the
    // moment of the kill.
    return core && !core->killed ? core : nullptr;
}

// A nested tween's time is set by its sequence, so playback control from outside is refused with a
// warning. The option setters use Core and still reach nested tweens.
TweenCore* Tween::ControllableCore(const char* what) const {
    TweenCore* core = Core();
    if (core && core->parent) {
        log::Warn("Tween::{0} refused: the tween belongs to a sequence", what);
        return nullptr;
    }
    return core;
}

// Gives the sequence only while it can still change: places added after the start could lie behind
// the current position. With asserts compiled out, a refused call returns nullptr and the caller
// does nothing.
SequenceCore* Tween::BuildableSequence() const {
    TweenCore* core = Core();
    if (!core) return nullptr;
    assert(core->IsSequence() && "only a sequence takes tweens, intervals and callbacks");
    if (!core->IsSequence()) return nullptr;
    assert(!core->started && !core->parent && "a sequence is built before it starts and before nesting");
    if (core->started || core->parent) {
        log::Warn("a sequence that started or is nested cannot change");
        return nullptr;
    }
    return static_cast<SequenceCore*>(core);
}

Tween Tween::SetEase(Ease ease) const {
    if (TweenCore* c = Core()) {
        c->ease = ease;
        // EaseAt prefers the curve, so an earlier one has to go for the named ease to count.
        c->curve = nullptr;
    }
    return *this;
}

Tween Tween::SetEase(std::function<float(float)> curve) const {
    if (TweenCore* c = Core()) c->curve = std::move(curve);
    return *this;
}

Tween Tween::SetDelay(float seconds) const {
    if (TweenCore* c = Core()) c->delay = std::max(0.f, seconds);
    return *this;
}

Tween Tween::SetLoops(int count, LoopType type) const {
    if (TweenCore* c = Core()) {
        // Any negative count is stored as -1, meaning endless, and 0 becomes 1.
        c->loops = count < 0 ? -1 : std::max(1, count);
        c->loopType = type;
    }
    return *this;
}

Tween Tween::SetUpdate(bool realTime) const {
    if (TweenCore* c = Core()) c->realTime = realTime;
    return *this;
}

Tween Tween::SetRelative(bool relative) const {
    if (TweenCore* c = Core()) c->relative = relative;
    return *this;
}

Tween Tween::From(bool relative) const {
    if (TweenCore* c = Core())
        if (!c->ApplyFrom(relative)) log::Warn("Tween::From refused: not a value tween, or already started");
    return *this;
}

Tween Tween::SetHint(bool hint) const {
    if (TweenCore* c = Core()) c->hint = hint;
    return *this;
}

Tween Tween::SetAutoKill(bool autoKill) const {
    if (TweenCore* c = Core()) c->autoKill = autoKill;
    return *this;
}

Tween Tween::SetTarget(Object* target) const {
    if (TweenCore* c = Core()) c->SetTarget(target);
    return *this;
}

Tween Tween::OnStart(std::function<void()> fn) const {
    if (TweenCore* c = Core()) c->onStart = std::move(fn);
    return *this;
}

Tween Tween::OnUpdate(std::function<void()> fn) const {
    if (TweenCore* c = Core()) c->onUpdate = std::move(fn);
    return *this;
}

Tween Tween::OnComplete(std::function<void()> fn) const {
    if (TweenCore* c = Core()) c->onComplete = std::move(fn);
    return *this;
}

Tween Tween::OnKill(std::function<void()> fn) const {
    if (TweenCore* c = Core()) c->onKill = std::move(fn);
    return *this;
}

void Tween::Kill(bool complete) const {
    if (TweenCore* c = ControllableCore("Kill")) c->Kill(complete);
}

void Tween::Complete(bool withCallbacks) const {
    if (TweenCore* c = ControllableCore("Complete")) c->CompleteNow(withCallbacks);
}

void Tween::Rewind() const {
    if (TweenCore* c = ControllableCore("Rewind")) c->Rewind();
}

void Tween::Restart() const {
    if (TweenCore* c = ControllableCore("Restart")) {
        c->Rewind();
        // Rewind may find the target dead and kill the tween. Playing has to be set here because
        // Rewind stops it.
        if (!c->killed) c->playing = true;
    }
}

void Tween::Pause() const {
    if (TweenCore* c = ControllableCore("Pause")) c->playing = false;
}

void Tween::Play() const {
    if (TweenCore* c = ControllableCore("Play"))
        if (!c->complete) c->playing = true;
}

bool Tween::IsActive() const {
    TweenCore* c = Core();
    // Checks the target as well, because a dead target marks the tween killed only when it is next
    // moved or rewound.
    return c && c->TargetAlive();
}

bool Tween::IsPlaying() const {
    TweenCore* c = Core();
    return c && c->TargetAlive() && c->playing && !c->complete;
}

// A top-level tween with autoKill is killed right after completing, so its handle gives false from
// then on. Turn autoKill off to ask about it later.
bool Tween::IsComplete() const {
    TweenCore* c = Core();
    return c && c->complete;
}

bool Tween::IsSequence() const {
    TweenCore* c = Core();
    return c && c->IsSequence();
}

float Tween::Elapsed(bool includeLoops) const {
    TweenCore* c = Core();
    if (!c) return 0;
    // Five seconds into loops of 2 s this gives 5; without loops, Split gives 1. The delay is not
    // counted in either.
    if (includeLoops) return float(c->elapsed);
    int loop;
    double pos;
    c->Split(c->elapsed, loop, pos);
    return float(pos);
}

float Tween::Duration(bool includeLoops) const {
    TweenCore* c = Core();
    if (!c) return 0;
    // Infinity for an endless tween when loops are included.
    return float(includeLoops ? c->FullDuration() : c->LoopDuration());
}

int Tween::CompletedLoops() const {
    TweenCore* c = Core();
    if (!c) return 0;
    double d = c->LoopDuration();
    // A tween without length cannot be divided into loops, so completion stands for its one loop.
    if (d <= 0) return c->complete ? 1 : 0;
    int done = int(std::floor(c->elapsed / d));
    return c->LoopCount() < 0 ? done : std::min(done, c->LoopCount());
}

Tween Tween::Append(Tween tween) const {
    if (SequenceCore* s = BuildableSequence()) _manager->Nest(*s, tween, s->LoopDuration());
    return *this;
}

Tween Tween::Join(Tween tween) const {
    if (SequenceCore* s = BuildableSequence()) _manager->Nest(*s, tween, s->lastAt());
    return *this;
}

Tween Tween::Insert(float atTime, Tween tween) const {
    if (SequenceCore* s = BuildableSequence()) _manager->Nest(*s, tween, std::max(0.f, atTime));
    return *this;
}

Tween Tween::AppendInterval(float seconds) const {
    if (SequenceCore* s = BuildableSequence()) s->AppendInterval(seconds);
    return *this;
}

Tween Tween::PrependInterval(float seconds) const {
    if (SequenceCore* s = BuildableSequence()) s->PrependInterval(seconds);
    return *this;
}

Tween Tween::AppendCallback(std::function<void()> fn) const {
    if (SequenceCore* s = BuildableSequence()) s->AppendCallback(std::move(fn));
    return *this;
}

Tween Tween::InsertCallback(float atTime, std::function<void()> fn) const {
    if (SequenceCore* s = BuildableSequence()) s->InsertCallback(std::max(0.f, atTime), std::move(fn));
    return *this;
}

// Manager ------------------------------------------------------------------------------------------

TweenManager::TweenManager() {
    g_managers.push_back(this);
}

// Taking the manager off the list is what turns remaining handles inert instead of dangling.
TweenManager::~TweenManager() {
    std::erase(g_managers, this);
}

Tween TweenManager::Add(std::unique_ptr<TweenCore> core) {
    uint64_t id = core->id;
    _byId[id] = core.get();
    // Waits in _added until the next Tick begins, so a tween made in a callback does not grow the
    // list being walked and first moves one tick later. _byId may keep the raw pointer, since
    // moving the unique_ptr between lists does not move the core.
    _added.push_back(std::move(core));
    return Tween(this, id);
}

TweenCore* TweenManager::Find(uint64_t id) const {
    auto it = _byId.find(id);
    return it == _byId.end() ? nullptr : it->second;
}

std::unique_ptr<TweenCore> TweenManager::TakeForNesting(TweenCore* core) {
    for (auto* list : {&_added, &_tweens})
        for (auto& owned : *list)
            if (owned.get() == core) return std::move(owned);  // leaves an empty place, erased by Sweep
    return nullptr;
}

// Transfers ownership of the child from the manager's lists to the sequence. A child held by
// another manager is not found in these lists, so nothing is inserted.
void TweenManager::Nest(SequenceCore& sequence, Tween child, double atTime) {
    TweenCore* core = child.Core();
    if (!core) {
        log::Warn("a sequence was given a tween that is no longer alive");
        return;
    }
    bool usable = core != &sequence && !core->parent && !core->started;
    assert(usable && "a sequence takes only tweens that have not started and belong to no sequence");
    if (!usable) return;
    if (std::unique_ptr<TweenCore> owned = TakeForNesting(core)) sequence.Insert(atTime, std::move(owned));
}

namespace {

template <class T>
std::unique_ptr<TweenCore> NewValue(Object* owner, std::function<T()> get, std::function<void(T)> set, T end,
                                    float duration) {
    // A negative duration becomes 0, and such a tween reaches its end on its first move.
    auto core = std::make_unique<detail::ValueTween<T>>(g_nextTweenId++, std::move(get), std::move(set), end,
                                                        std::max(0.f, duration));
    core->SetTarget(owner);
    return core;
}

template <class T>
std::unique_ptr<TweenCore> NewShake(Transform& transform, std::function<T()> get, std::function<void(T)> set,
                                    float duration, T strength, int vibrato, float randomness, bool fadeOut) {
    auto core = std::make_unique<detail::ShakeTween<T>>(g_nextTweenId++, std::move(get), std::move(set),
                                                        std::max(0.f, duration), strength,
                                                        std::max(0, vibrato), randomness, fadeOut);
    core->SetTarget(&transform.gameObject());
    return core;
}

}  // namespace

// The lambdas hold a bare Transform pointer. That works because the game object is the tween's
// target, and Goto and Rewind check that it lives before either lambda runs.
Tween TweenManager::LocalMove(Transform& transform, Vec3 end, float duration) {
    Transform* t = &transform;
    return Add(NewValue<Vec3>(
        &t->gameObject(), [t] { return t->localPosition(); }, [t](Vec3 v) { t->SetLocalPosition(v); }, end,
        duration));
}

Tween TweenManager::Move(Transform& transform, Vec3 end, float duration) {
    Transform* t = &transform;
    return Add(NewValue<Vec3>(
        &t->gameObject(), [t] { return t->position(); }, [t](Vec3 v) { t->SetPosition(v); }, end, duration));
}

Tween TweenManager::Scale(Transform& transform, Vec3 end, float duration) {
    Transform* t = &transform;
    return Add(NewValue<Vec3>(
        &t->gameObject(), [t] { return t->localScale(); }, [t](Vec3 v) { t->SetLocalScale(v); }, end,
        duration));
}

Tween TweenManager::Scale(Transform& transform, float end, float duration) {
    return Scale(transform, Vec3{end, end, end}, duration);
}

// Interpolates the plain number of degrees and does not look for the shorter way: from 350 to 10
// it turns back through 340 degrees.
Tween TweenManager::Rotate(Transform& transform, float endDegrees, float duration) {
    Transform* t = &transform;
    return Add(NewValue<float>(
        &t->gameObject(), [t] { return t->localRotation(); }, [t](float v) { t->SetLocalRotation(v); },
        endDegrees, duration));
}

Tween TweenManager::ShakePosition(Transform& transform, float duration, Vec3 strength, int vibrato,
                                  float randomness, bool fadeOut) {
    Transform* t = &transform;
    return Add(NewShake<Vec3>(
        transform, [t] { return t->localPosition(); }, [t](Vec3 v) { t->SetLocalPosition(v); }, duration,
        strength, vibrato, randomness, fadeOut));
}

Tween TweenManager::ShakePosition(Transform& transform, float duration, float strength, int vibrato,
                                  float randomness, bool fadeOut) {
    return ShakePosition(transform, duration, Vec3{strength, strength, strength}, vibrato, randomness,
                         fadeOut);
}

Tween TweenManager::ShakeRotation(Transform& transform, float duration, float strength, int vibrato,
                                  float randomness, bool fadeOut) {
    Transform* t = &transform;
    return Add(NewShake<float>(
        transform, [t] { return t->localRotation(); }, [t](float v) { t->SetLocalRotation(v); }, duration,
        strength, vibrato, randomness, fadeOut));
}

Tween TweenManager::ShakeScale(Transform& transform, float duration, Vec3 strength, int vibrato,
                               float randomness, bool fadeOut) {
    Transform* t = &transform;
    return Add(NewShake<Vec3>(
        transform, [t] { return t->localScale(); }, [t](Vec3 v) { t->SetLocalScale(v); }, duration, strength,
        vibrato, randomness, fadeOut));
}

Tween TweenManager::ShakeScale(Transform& transform, float duration, float strength, int vibrato,
                               float randomness, bool fadeOut) {
    return ShakeScale(transform, duration, Vec3{strength, strength, strength}, vibrato, randomness, fadeOut);
}

Tween TweenManager::Fade(Fadeable& target, float endAlpha, float duration, Object* owner) {
    Fadeable* f = &target;
    // Looks for an Object behind the Fadeable by a cast across the class hierarchy. If there is
    // none, the tween has no target, always counts as alive, and the Fadeable must outlive it.
    if (!owner) owner = dynamic_cast<Object*>(f);
    return Add(NewValue<float>(
        owner, [f] { return f->alpha(); }, [f](float a) { f->SetAlpha(a); }, endAlpha, duration));
}

// Without an owner there is no check on lifetime, so whatever the getter and setter capture must
// live as long as the tween.
Tween TweenManager::To(Object* owner, std::function<float()> getter, std::function<void(float)> setter,
                       float end, float duration) {
    return Add(NewValue<float>(owner, std::move(getter), std::move(setter), end, duration));
}

Tween TweenManager::To(Object* owner, std::function<Vec2()> getter, std::function<void(Vec2)> setter,
                       Vec2 end, float duration) {
    return Add(NewValue<Vec2>(owner, std::move(getter), std::move(setter), end, duration));
}

Tween TweenManager::To(Object* owner, std::function<Vec3()> getter, std::function<void(Vec3)> setter,
                       Vec3 end, float duration) {
    return Add(NewValue<Vec3>(owner, std::move(getter), std::move(setter), end, duration));
}

Tween TweenManager::To(Object* owner, std::function<Color()> getter, std::function<void(Color)> setter,
                       Color end, float duration) {
    return Add(NewValue<Color>(owner, std::move(getter), std::move(setter), end, duration));
}

// Has no target until SetTarget is called, so the calls by target do not find it through the
// targets of its nested tweens.
Tween TweenManager::Sequence() {
    return Add(std::make_unique<SequenceCore>(g_nextTweenId++));
}

// By target ----------------------------------------------------------------------------------------

// Walks the places present when the call began: tweens made by a callback on the way are not included.
template <class Fn>
int TweenManager::ForEachOf(const Object* target, Fn fn) {
    int count = 0;
    for (auto* list : {&_tweens, &_added}) {
        // Indices and a fixed count are used because a callback may add to _added and reallocate
        // it. The cores themselves stay put, since only Sweep erases places.
        size_t n = list->size();
        for (size_t i = 0; i < n; ++i) {
            TweenCore* c = (*list)[i].get();
            // A null target matches every tween, which KillAll relies on; the public calls by
            // target turn null away first.
            if (!c || c->killed || (target && !c->HasTarget(target))) continue;
            fn(*c);
            ++count;
        }
    }
    return count;
}

int TweenManager::KillTweensOf(const Object* target, bool complete) {
    if (!target) return 0;
    return ForEachOf(target, [complete](TweenCore& c) { c.Kill(complete); });
}

int TweenManager::RewindTweensOf(const Object* target) {
    if (!target) return 0;
    return ForEachOf(target, [](TweenCore& c) { c.Rewind(); });
}

int TweenManager::CompleteTweensOf(const Object* target) {
    if (!target) return 0;
    return ForEachOf(target, [](TweenCore& c) { c.CompleteNow(false); });
}

// A tween waiting out its delay counts; a paused or completed one does not. Nested tweens are not
// in these lists and are not seen.
bool TweenManager::IsTweening(const Object* target) const {
    if (!target) return false;
    for (auto* list : {&_tweens, &_added})
        for (auto& c : *list)
            if (c && !c->killed && c->HasTarget(target) && c->playing && !c->complete) return true;
    return false;
}

int TweenManager::KillAll(bool complete) {
    return ForEachOf(nullptr, [complete](TweenCore& c) { c.Kill(complete); });
}

// Ticking ------------------------------------------------------------------------------------------

void TweenManager::Tick(float deltaTime, float unscaledDeltaTime) {
    assert(!_ticking && "TweenManager::Tick must not be called from a tween callback");
    // Places emptied by nesting are dropped on the way.
    for (auto& c : _added)
        if (c) _tweens.push_back(std::move(c));
    _added.clear();
    _ticking = true;
    // Index loop: new tweens go to _added and nesting only empties a place, so the list keeps its size.
    for (size_t i = 0; i < _tweens.size(); ++i)
        if (TweenCore* c = _tweens[i].get())
            c->Tick(c->realTime ? unscaledDeltaTime : deltaTime, _hintsResting);
    _ticking = false;
    // Runs after the walk, when no tween is in the middle of a step and nothing still uses the
    // killed cores.
    Sweep();
}

void TweenManager::Forget(TweenCore& core) {
    std::vector<uint64_t> ids;
    core.CollectIds(ids);
    for (uint64_t id : ids) _byId.erase(id);
}

void TweenManager::Sweep() {
    for (auto* list : {&_tweens, &_added}) {
        // The ids are collected while the cores still exist; erasing first would leave their
        // entries behind in _byId.
        for (auto& c : *list)
            if (c && c->killed) Forget(*c);
        std::erase_if(*list, [](const std::unique_ptr<TweenCore>& c) { return !c || c->killed; });
    }
}

// Finite tweens that are playing always count. Endless ones count only on request, and then only
// while their target is shown and they are not holding as a resting hint.
bool TweenManager::HasActive(bool countEndless) const {
    for (auto* list : {&_tweens, &_added})
        for (auto& c : *list)
            if (c && !c->killed && c->playing && !c->complete &&
                (c->loops >= 0 || (countEndless && c->TargetShown() && !c->Resting())))
                return true;
    return false;
}

void TweenManager::SetHintsResting(bool resting) {
    if (resting == _hintsResting) return;
    _hintsResting = resting;
    if (resting) return;
    // Clears the old goals so that the next rest works out new ones. The elapsed time is kept, so
    // a hint held at 4 s goes on from there.
    for (auto* list : {&_tweens, &_added})
        for (auto& c : *list)
            if (c) c->restAt = -1;
}

// Includes paused tweens and completed ones kept by SetAutoKill(false). A sequence counts as one,
// whatever it contains.
int TweenManager::ActiveCount() const {
    int n = 0;
    for (auto* list : {&_tweens, &_added})
        for (auto& c : *list)
            if (c && !c->killed) ++n;
    return n;
}

}  // namespace engine
