#pragma once
// Stand-in for a skeletal-animation player: a character is a rig of child objects (sprites or UI
// images), and its named animations are clips over those parts. Played through tracks like a skeletal
// runtime's animation state: set or queue an animation per track, get told when a pass completes.

#include "engine/AnimationClip.h"
#include "engine/Component.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// One play of an animation on a track. Shared between the player and whoever keeps the entry returned
/// by SetAnimation/AddAnimation (to change its time scale or recognise it in an event); a kept entry
/// that has ended is harmless.
struct TrackEntry {
    std::string animationName;
    std::shared_ptr<const AnimationClip> clip;
    int trackIndex = 0;
    bool loop = false;
    float timeScale = 1;
    /// For a queued entry: seconds after the start of the entry before it at which it replaces that one.
    float delay = 0;
    /// Seconds played; negative while an entry on an empty track still waits out its delay.
    float trackTime = 0;

    /// Seconds of one pass of the animation.
    float animationEnd() const { return clip ? clip->length() : 0; }
    /// True once the first pass has been played to its end.
    bool IsComplete() const { return trackTime >= animationEnd(); }
};

/// Animates the object it sits on and the objects below it. Tracks are applied in ascending index, so
/// a higher track wins where two drive the same part. Time advances in Update (game time unless
/// `useUnscaledTime`), scaled by `timeScale` and each entry's own time scale. An animation that does
/// not loop holds its last pose after it completes, until replaced or cleared (clearing leaves the
/// parts as they are).
///
/// Listeners may set, queue or clear animations, deactivate or destroy the object.
class SkeletonAnimation : public Component {
public:
    using Listener = std::function<void(TrackEntry&)>;

    float timeScale = 1;
    bool useUnscaledTime = false;
    /// A looping animation that only draws the eye (a finger tapping a button): it is ambient
    /// decoration for the frame loop, and while hints rest (TweenManager::SetHintsResting) each looping
    /// track plays to the end of its current pass and holds there, until hints wake. An entry played
    /// once (or one queued) keeps the loop at full rate as any other animation does.
    bool hint = false;
    /// Called at the end of every pass of an entry: once for an animation played once, at each loop
    /// end for a looping one.
    std::vector<Listener> onComplete;
    /// Called when an entry stops being the current one of its track: replaced by SetAnimation, by the
    /// next queued entry, or cleared.
    std::vector<Listener> onEnd;

    /// Makes an animation available by its clip's name (replacing one of the same name).
    void AddClip(std::shared_ptr<const AnimationClip> clip);
    void AddClip(AnimationClip clip);
    bool HasAnimation(std::string_view name) const;

    /// Plays `name` on `track` from its start at once, ending the current entry and dropping queued ones.
    /// An unknown name is logged and changes nothing; the result is then nullptr.
    std::shared_ptr<TrackEntry> SetAnimation(int track, std::string_view name, bool loop);
    /// Queues `name` after the last entry of `track`. `delay` counts from the start of that entry; 0 or
    /// less counts from the end of its first pass instead (plus `delay`). On an empty track the entry
    /// starts after `delay` seconds. Unknown names: logged, nullptr.
    std::shared_ptr<TrackEntry> AddAnimation(int track, std::string_view name, bool loop, float delay);
    /// Ends the current entry of `track` (onEnd) and drops the queued ones.
    void ClearTrack(int track);
    void ClearTracks();
    /// The current entry of `track`, or nullptr.
    std::shared_ptr<TrackEntry> GetCurrent(int track) const;

    /// Advances every track by `seconds` (before `timeScale`), applies the poses and fires the events.
    /// Update calls it; tests may too.
    void Advance(float seconds);
    /// True while some track's animation is still moving or has entries queued.
    bool IsPlaying() const;

protected:
    void Update() override;

private:
    struct Track {
        std::shared_ptr<TrackEntry> current;
        std::deque<std::shared_ptr<TrackEntry>> queue;
        float restAt = -1;  // while a hint rests: the track time its looping entry holds at
        /// True while an entry loops, has not completed its pass, or waits in the queue.
        bool Plays() const;
    };
    std::shared_ptr<const AnimationClip> FindClip(std::string_view name) const;
    std::shared_ptr<TrackEntry> MakeEntry(int track, std::string_view name, bool loop);
    Track& TrackAt(int track);
    void ApplyPose(const TrackEntry& entry);
    void Fire(const std::vector<Listener>& listeners, TrackEntry& entry);
    void AdvanceTrack(int track, float seconds);

    std::vector<std::shared_ptr<const AnimationClip>> _clips;
    std::vector<Track> _tracks;
};

}  // namespace engine
