#pragma once
// Tweens: values animated over time towards an end value, and sequences of them, owned by the world's
// tween manager (World::tweens()).
//
//   TweenManager& tweens = world().tweens();
//   tweens.LocalMove(transform(), {0, 0, 0}, 0.3f).SetEase(Ease::OutBack).OnComplete([this] { Land(); });
//
//   Tween toast = tweens.Sequence();
//   toast.Append(tweens.Fade(*group, 1, 0.5f))
//       .Join(tweens.LocalMove(t, {0, 50, 0}, 0.5f).SetRelative())
//       .AppendInterval(1)
//       .Append(tweens.Fade(*group, 0, 1))
//       .SetUpdate(true)
//       .SetTarget(group);
//
// Lifecycle of a tween, advanced by TweenManager::Tick:
//   created → (delay) → started: start values captured, OnStart → playing: values set, OnUpdate every tick
//   → complete: OnComplete, then killed unless SetAutoKill(false) → killed: OnKill; the handle turns inert.
// Pause and Play stop and resume it; Rewind puts the start values back and pauses it; Restart rewinds and
// plays. Tweens created during a frame begin advancing at the next Tick (the one of the same frame when
// created before the tween phase).
//
// A tween belongs to a target: the GameObject of the transform it moves, the component it fades, or the
// owner given to To (SetTarget changes it). When the target is deleted the tween dies at once without any
// callback, so no callback and no setter ever sees a dead target.
//
// Callbacks may create, kill, complete or rewind any tween, their own included: killed tweens are freed
// only at the end of a Tick and new ones join at the next, so no list changes while it is walked.
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <unordered_map>
#include <vector>

#include "engine/Easing.h"
#include "engine/Math.h"

namespace engine {

class Fadeable;
class Object;
class Transform;
class TweenManager;

namespace detail {
class TweenCore;
class SequenceCore;
}  // namespace detail

/// How a tween with several loops plays them.
enum class LoopType {
    Restart,      ///< every loop runs from the start values to the end values
    Yoyo,         ///< every second loop runs backwards, from the end values to the start values
    Incremental,  ///< every loop continues from where the last one ended (a move of 1 moves 1, 2, 3, ...)
};

/// A checked handle to a tween or a sequence: a small value, copied freely. A handle to a tween that was
/// killed, or that never existed, is inert: controls do nothing and queries answer as for a dead tween.
/// Option setters return the handle so they chain. Options are read when the tween starts (at its first
/// tick after the delay), so set them in the frame the tween is created.
///
/// A tween added to a sequence belongs to the sequence: it no longer runs by itself, and its controls
/// (Kill, Pause, Complete, ...) are refused with a warning; control the sequence instead. Its options and
/// callbacks still apply while the sequence plays it; its delay becomes an offset in the sequence and its
/// update mode is the sequence's.
class Tween {
public:
    Tween() = default;

    // Options -------------------------------------------------------------------------------------
    /// The easing curve. Default: OutQuad for tweens, Linear for sequences. A shake eases every single
    /// swing with it.
    Tween SetEase(Ease ease) const;
    /// A custom curve from linear progress 0..1 to eased progress (it should map 0 to 0 and 1 to 1).
    Tween SetEase(std::function<float(float)> curve) const;
    /// Seconds before the tween starts. Rewind and Restart wait for it again.
    Tween SetDelay(float seconds) const;
    /// Plays `count` loops in all; -1 loops forever (inside a sequence, -1 counts as 1).
    Tween SetLoops(int count, LoopType type = LoopType::Restart) const;
    /// true: advances by real time (unscaled), so it moves while the time scale is 0.
    Tween SetUpdate(bool realTime) const;
    /// Makes the end value an offset from the start value captured when the tween starts.
    Tween SetRelative(bool relative = true) const;
    /// Turns a value tween around at once: the target jumps to the given end value (an offset from its
    /// current value when `relative`) and the tween brings it back to the current value. Call it before
    /// the tween starts. Not for shakes and sequences.
    Tween From(bool relative = false) const;
    /// false keeps the tween after it completes (paused at its end) so it can be rewound or restarted;
    /// then kill it yourself. Default true.
    Tween SetAutoKill(bool autoKill) const;
    /// Marks a tween that loops for ever as a hint that draws the eye (a finger pointing at a button): while
    /// the manager rests hints (TweenManager::SetHintsResting) it plays to the end of its current cycle
    /// and holds there, showing no motion, and goes on from there when hints wake. No effect on tweens
    /// that end, nor inside a sequence.
    Tween SetHint(bool hint = true) const;
    /// The object the tween belongs to: it dies with it, and the *TweensOf calls find it by it.
    Tween SetTarget(Object* target) const;
    /// Called when the tween starts playing from its beginning: the first time, and after Rewind/Restart.
    Tween OnStart(std::function<void()> fn) const;
    /// Called every tick the tween advances, after the new values are set (also on the last one).
    Tween OnUpdate(std::function<void()> fn) const;
    /// Called when the tween reaches the end of its last loop. It may Restart or Rewind the tween, which
    /// then stays alive even with auto-kill.
    Tween OnComplete(std::function<void()> fn) const;
    /// Called once when the tween is killed, by Kill, by auto-kill or by KillTweensOf; not when its
    /// target dies, and not for tweens inside a sequence.
    Tween OnKill(std::function<void()> fn) const;

    // Controls (safe on inert handles and twice in a row) -----------------------------------------
    /// Kills the tween; with `complete` it first jumps to the end and fires OnComplete.
    void Kill(bool complete = false) const;
    /// Jumps to the end of the last loop, fires OnComplete (and then auto-kills). No effect on a tween
    /// that loops forever. For a sequence, `withCallbacks` also fires the callbacks it jumps over.
    void Complete(bool withCallbacks = false) const;
    /// Puts the start values back, pauses the tween and resets its delay and loops. A sequence rewinds its
    /// tweens in reverse order, so several tweens of one value restore the earliest start. A tween that
    /// has not started yet only pauses.
    void Rewind() const;
    /// Rewind, then Play.
    void Restart() const;
    void Pause() const;
    /// Resumes a paused tween; no effect on a complete one (Restart it).
    void Play() const;

    // Queries -------------------------------------------------------------------------------------
    /// True until the tween is killed or dies with its target.
    bool IsActive() const;
    /// Active, not paused and not complete.
    bool IsPlaying() const;
    bool IsComplete() const;
    bool IsSequence() const;
    /// Seconds played since the start, not counting the delay; over all loops so far, or within the
    /// current loop.
    float Elapsed(bool includeLoops = true) const;
    /// Seconds of one loop, or of all loops (infinity when it loops forever). 0 for an inert handle.
    float Duration(bool includeLoops = true) const;
    int CompletedLoops() const;
    explicit operator bool() const { return IsActive(); }
    bool operator==(const Tween&) const = default;

    // Building a sequence (only on a handle from TweenManager::Sequence, before it starts) ------------
    // The tweens added must not have started; they are taken out of the manager's list.
    /// Adds `tween` at the current end of the sequence.
    Tween Append(Tween tween) const;
    /// Adds `tween` at the start time of the last tween, interval or callback appended or inserted.
    Tween Join(Tween tween) const;
    /// Adds `tween` at `atTime` seconds from the sequence's start.
    Tween Insert(float atTime, Tween tween) const;
    /// Lengthens the sequence by a pause of `seconds`.
    Tween AppendInterval(float seconds) const;
    /// Shifts everything in the sequence later by `seconds`.
    Tween PrependInterval(float seconds) const;
    /// Calls `fn` when playback reaches the current end of the sequence.
    Tween AppendCallback(std::function<void()> fn) const;
    /// Calls `fn` when playback passes `atTime` (forward, or backward in a Yoyo loop).
    Tween InsertCallback(float atTime, std::function<void()> fn) const;

private:
    friend class TweenManager;
    Tween(TweenManager* manager, uint64_t id) : _manager(manager), _id(id) {}
    /// The live tween, or nullptr.
    detail::TweenCore* Core() const;
    /// The live tween if it is not nested in a sequence; warns about nested ones.
    detail::TweenCore* ControllableCore(const char* what) const;
    detail::SequenceCore* BuildableSequence() const;

    TweenManager* _manager = nullptr;
    uint64_t _id = 0;  // unique in the process, never reused
};

/// Creates and advances every tween of one world. The manager owns its tweens (a sequence owns those
/// added to it); everyone else holds `Tween` handles. Time is passed in by the frame loop.
class TweenManager {
public:
    TweenManager();
    ~TweenManager();
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    // Transform tweens (target: the transform's GameObject; rotation in degrees, no wrapping) ---------
    Tween LocalMove(Transform& transform, Vec3 end, float duration);
    /// Moves the world position.
    Tween Move(Transform& transform, Vec3 end, float duration);
    Tween Scale(Transform& transform, Vec3 end, float duration);
    Tween Scale(Transform& transform, float end, float duration);
    Tween Rotate(Transform& transform, float endDegrees, float duration);

    // Shakes: `vibrato` swings per second, each turning from the last by 180° ± `randomness` degrees
    // (0..180), their size shrinking to zero over the shake when `fadeOut`. The value ends where it
    // started. Positions and scales shake in the x-y plane. Random draws come from TweenRandom() when
    // the shake starts.
    /// Shakes the local position; `strength` is the largest offset per axis.
    Tween ShakePosition(Transform& transform, float duration, Vec3 strength, int vibrato = 10,
                        float randomness = 90, bool fadeOut = true);
    Tween ShakePosition(Transform& transform, float duration, float strength = 1, int vibrato = 10,
                        float randomness = 90, bool fadeOut = true);
    /// Shakes the local rotation by up to `strength` degrees.
    Tween ShakeRotation(Transform& transform, float duration, float strength = 90, int vibrato = 10,
                        float randomness = 90, bool fadeOut = true);
    Tween ShakeScale(Transform& transform, float duration, Vec3 strength, int vibrato = 10,
                     float randomness = 90, bool fadeOut = true);
    Tween ShakeScale(Transform& transform, float duration, float strength = 1, int vibrato = 10,
                     float randomness = 90, bool fadeOut = true);

    /// Fades `target`'s alpha. Its target is the Object that `target` is (sprites, graphics, groups),
    /// or `owner` when given.
    Tween Fade(Fadeable& target, float endAlpha, float duration, Object* owner = nullptr);

    // Any value through a getter and a setter. `owner` is the tween's target (nullptr: none, and then
    // the setter must stay valid as long as the tween lives). The getter is read when the tween starts.
    Tween To(Object* owner, std::function<float()> getter, std::function<void(float)> setter, float end,
             float duration);
    Tween To(Object* owner, std::function<Vec2()> getter, std::function<void(Vec2)> setter, Vec2 end,
             float duration);
    Tween To(Object* owner, std::function<Vec3()> getter, std::function<void(Vec3)> setter, Vec3 end,
             float duration);
    Tween To(Object* owner, std::function<Color()> getter, std::function<void(Color)> setter, Color end,
             float duration);

    /// An empty sequence; build it with Append, Join, Insert and the rest in the frame it is created.
    Tween Sequence();

    // By target: tweens (and sequences) whose target is `target`; tweens inside sequences are not
    // looked at. Each returns how many tweens it acted on.
    int KillTweensOf(const Object* target, bool complete = false);
    int RewindTweensOf(const Object* target);
    int CompleteTweensOf(const Object* target);
    /// True when a tween of `target` is playing (not paused, not complete).
    bool IsTweening(const Object* target) const;
    /// Kills every tween of the manager, whatever its target.
    int KillAll(bool complete = false);

    /// Advances game-time tweens by `deltaTime` and real-time tweens by `unscaledDeltaTime`. A tween does
    /// nothing in a tick that gives it no time. Killed tweens are freed at the end.
    void Tick(float deltaTime, float unscaledDeltaTime);
    /// True while some tween is playing (waiting for its delay counts; paused and complete ones do not).
    /// With `countEndless` false, tweens that loop for ever (ambient decoration) are left out; with it
    /// true they count only while their target is active in the hierarchy (a hidden pointer bobbing on
    /// changes nothing on screen) and are not hints at rest.
    bool HasActive(bool countEndless = true) const;
    /// Rests hints (see Tween::SetHint) from the next Tick on, or wakes them. The frame loop decides this
    /// (DecidePace); off by default, so scripted and headless runs never rest them.
    void SetHintsResting(bool resting);
    bool hintsResting() const { return _hintsResting; }
    /// Tweens and sequences alive (not killed), not counting those inside sequences.
    int ActiveCount() const;

private:
    friend class Tween;

    Tween Add(std::unique_ptr<detail::TweenCore> core);
    detail::TweenCore* Find(uint64_t id) const;
    /// Takes a not yet started top-level tween out of the manager's lists, for a sequence to own.
    std::unique_ptr<detail::TweenCore> TakeForNesting(detail::TweenCore* core);
    void Nest(detail::SequenceCore& sequence, Tween child, double atTime);
    template <class Fn>
    int ForEachOf(const Object* target, Fn fn);
    void Forget(detail::TweenCore& core);
    void Sweep();

    std::vector<std::unique_ptr<detail::TweenCore>> _tweens;  // ticked, in creation order
    std::vector<std::unique_ptr<detail::TweenCore>> _added;   // created since the last Tick began
    std::unordered_map<uint64_t, detail::TweenCore*> _byId;   // every live tween, nested ones too
    bool _ticking = false;
    bool _hintsResting = false;
};

/// The random source of the shakes, one for the process so a seeded headless run is reproducible.
std::mt19937& TweenRandom();
/// Reseeds TweenRandom().
void SetTweenSeed(uint32_t seed);

}  // namespace engine
