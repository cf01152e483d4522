/*
 * Plays named clips on indexed tracks, each holding one current entry and a queue. Setting or
 * queueing an animation builds an entry that shares ownership of its clip, then asks the world for
 * frames. Each Update moves the entries' clocks on, poses the rig, reports finished passes and
 * promotes a queued entry once its delay is reached. Listeners run in the midst of this and may
 * change the tracks, so state is updated before an event fires and looked up again afterwards.
 */
#include "engine/SkeletonAnimation.h"

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Tween.h"
#include "engine/World.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <utility>

namespace engine {

void SkeletonAnimation::AddClip(std::shared_ptr<const AnimationClip> clip) {
    assert(clip && "adding a null clip");
    if (!clip) return;
    for (auto& existing : _clips)
        if (existing->name == clip->name) {
            // Entries already playing the old clip hold their own reference to it and keep playing
            // it; later plays get the new one.
            existing = std::move(clip);
            return;
        }
    _clips.push_back(std::move(clip));
}

void SkeletonAnimation::AddClip(AnimationClip clip) {
    AddClip(std::make_shared<const AnimationClip>(std::move(clip)));
}

bool SkeletonAnimation::HasAnimation(std::string_view name) const {
    return FindClip(name) != nullptr;
}

std::shared_ptr<const AnimationClip> SkeletonAnimation::FindClip(std::string_view name) const {
    for (auto& clip : _clips)
        if (clip->name == name) return clip;
    return nullptr;
}

// Growing the vector moves the tracks, so a Track reference held across a call that may land here,
// such as firing a listener, can dangle. The index must not be negative; callers go through
// MakeEntry first, which rejects that.
SkeletonAnimation::Track& SkeletonAnimation::TrackAt(int track) {
    if (int(_tracks.size()) <= track) _tracks.resize(size_t(track) + 1);
    return _tracks[size_t(track)];
}

// Touches no track, so a refused play leaves what is current and queued as it was.
std::shared_ptr<TrackEntry> SkeletonAnimation::MakeEntry(int track, std::string_view name, bool loop) {
    assert(track >= 0 && "track indices start at 0");
    if (track < 0) return nullptr;
    auto clip = FindClip(name);
    if (!clip) {
        log::Error("skeleton animation on {0}: no animation \"{1}\"", gameObject().name(), name);
        return nullptr;
    }
    auto entry = std::make_shared<TrackEntry>();
    entry->animationName = std::string(name);
    entry->clip = std::move(clip);
    entry->trackIndex = track;
    entry->loop = loop;
    return entry;
}

std::shared_ptr<TrackEntry> SkeletonAnimation::SetAnimation(int track, std::string_view name, bool loop) {
    auto entry = MakeEntry(track, name, loop);
    if (!entry) return nullptr;
    Track& t = TrackAt(track);
    t.queue.clear();
    // The new entry is in place and posed before onEnd fires, so a listener asking for the current
    // entry gets the new one.
    std::shared_ptr<TrackEntry> ended = std::exchange(t.current, entry);
    ApplyPose(*entry);
    if (ended) Fire(onEnd, *ended);
    world().RequestFrames();
    return entry;
}

std::shared_ptr<TrackEntry> SkeletonAnimation::AddAnimation(int track, std::string_view name, bool loop,
                                                            float delay) {
    auto entry = MakeEntry(track, name, loop);
    if (!entry) return nullptr;
    Track& t = TrackAt(track);
    if (!t.current) {
        // The delay becomes negative track time: with 0.5 the entry starts at -0.5, and ApplyPose
        // leaves the parts alone until the clock reaches 0.
        entry->trackTime = delay > 0 ? -delay : 0;
        t.current = entry;
        ApplyPose(*entry);
    } else {
        const TrackEntry& previous = t.queue.empty() ? *t.current : *t.queue.back();
        // Behind a 2 second clip, a delay of -0.5 gives 1.5, so the entry takes over half a second
        // before the first pass ends.
        entry->delay = delay > 0 ? delay : previous.animationEnd() + delay;
        t.queue.push_back(entry);
    }
    world().RequestFrames();
    return entry;
}

void SkeletonAnimation::ClearTrack(int track) {
    if (track < 0 || track >= int(_tracks.size())) return;
    Track& t = _tracks[size_t(track)];
    t.queue.clear();
    if (std::shared_ptr<TrackEntry> ended = std::exchange(t.current, nullptr)) Fire(onEnd, *ended);
}

void SkeletonAnimation::ClearTracks() {
    // The size is read anew on each turn, since an onEnd listener may add tracks.
    for (int i = 0; i < int(_tracks.size()); ++i) ClearTrack(i);
}

std::shared_ptr<TrackEntry> SkeletonAnimation::GetCurrent(int track) const {
    if (track < 0 || track >= int(_tracks.size())) return nullptr;
    return _tracks[size_t(track)].current;
}

void SkeletonAnimation::ApplyPose(const TrackEntry& entry) {
    if (!entry.clip || entry.trackTime < 0) return;
    entry.clip->Sample(gameObject(), entry.clip->PassTime(entry.trackTime, entry.loop));
}

// `entry` is only borrowed: callers hold a shared_ptr to it during the call, as a listener may
// drop the track's own reference.
void SkeletonAnimation::Fire(const std::vector<Listener>& listeners, TrackEntry& entry) {
    // A listener may add listeners; the ones present when the event happened are called.
    std::vector<Listener> snapshot = listeners;
    for (auto& listener : snapshot)
        if (listener) listener(entry);
}

void SkeletonAnimation::Update() {
    const FrameTime& t = world().time();
    Advance(useUnscaledTime ? t.unscaledDeltaTime : t.deltaTime);
}

void SkeletonAnimation::Advance(float seconds) {
    const float step = seconds * timeScale;
    if (!hint || !world().tweens().hintsResting()) {
        for (int i = 0; i < int(_tracks.size()); ++i) {
            // Forgets the old hold point, so that the next rest works out a new one from the pass
            // then under way.
            _tracks[size_t(i)].restAt = -1;
            AdvanceTrack(i, step);
        }
        if (!IsPlaying()) return;
        // Only endless motion is decoration: a hint's entry played once (a pop before its loop) is
        // something the player watches, at full rate.
        const bool endless = std::all_of(_tracks.begin(), _tracks.end(), [](const Track& t) {
            return !t.Plays() || (t.queue.empty() && t.current && t.current->loop);
        });
        if (hint && endless)
            world().RequestAmbientFrames();
        else
            world().RequestFrames();
        return;
    }
    // A resting hint: each looping track plays on to the end of the pass under way, then holds there.
    bool moving = false;
    for (int i = 0; i < int(_tracks.size()); ++i) {
        Track& t = _tracks[size_t(i)];
        const TrackEntry* entry = t.current.get();
        const float end = entry ? entry->animationEnd() : 0;
        // Entries without a loop end to hold at, or still waiting out a delay, advance as usual.
        if (!entry || !entry->loop || end <= 0 || entry->timeScale <= 0 || entry->trackTime < 0) {
            AdvanceTrack(i, step);
            moving = moving || _tracks[size_t(i)].Plays();
            continue;
        }
        // With a pass of 1 second and a track time of 2.4, the hold point is 3.
        if (t.restAt < 0) t.restAt = (std::floor(entry->trackTime / end) + 1) * end;
        // Converted to step time, because AdvanceTrack multiplies by the entry's time scale: 0.6
        // left at scale 2 takes 0.3.
        const float left = (t.restAt - entry->trackTime) / entry->timeScale;
        if (left <= 0) continue;
        AdvanceTrack(i, std::min(step, left));
        moving = true;
    }
    if (moving) world().RequestAmbientFrames();
}

void SkeletonAnimation::AdvanceTrack(int track, float seconds) {
    std::shared_ptr<TrackEntry> entry = _tracks[size_t(track)].current;
    if (!entry) return;
    float before = entry->trackTime;
    entry->trackTime += seconds * entry->timeScale;
    float after = entry->trackTime;
    ApplyPose(*entry);

    // Passes completed during this step: every loop end crossed, or the single end of a one-shot play.
    int completed = 0;
    float end = entry->animationEnd();
    if (after >= 0 && after > before) {
        if (end <= 0) {
            completed = before <= 0 ? 1 : 0;
        } else if (entry->loop) {
            // Counts loop ends crossed: from 0.5 to 2.3 with a 1 second pass gives 2, so a long
            // frame reports both. Time before 0 belongs to no pass, hence the clamp.
            completed = int(std::floor(after / end)) - int(std::floor(std::max(before, 0.f) / end));
        } else {
            completed = before < end && after >= end ? 1 : 0;
        }
    }
    for (int i = 0; i < completed; ++i) {
        if (_tracks[size_t(track)].current != entry) return;  // a listener replaced or cleared it
        Fire(onComplete, *entry);
    }

    // Looked up only now, because the onComplete listeners may have resized the track vector.
    Track& t = _tracks[size_t(track)];
    if (t.current != entry || t.queue.empty()) return;
    std::shared_ptr<TrackEntry> next = t.queue.front();
    if (entry->trackTime < next->delay) return;
    t.queue.pop_front();
    // The overshoot carries over: at track time 1.6 with a delay of 1.5, the next entry starts at
    // 0.1. At most one entry is promoted per call.
    next->trackTime = entry->trackTime - next->delay;
    t.current = next;
    ApplyPose(*next);
    Fire(onEnd, *entry);
}

// A one-shot entry that has completed with nothing queued stays current but no longer counts as
// playing, which lets Advance stop asking for frames.
bool SkeletonAnimation::Track::Plays() const {
    return !queue.empty() || (current && (current->loop || !current->IsComplete()));
}

bool SkeletonAnimation::IsPlaying() const {
    return std::any_of(_tracks.begin(), _tracks.end(), [](const Track& t) { return t.Plays(); });
}

}  // namespace engine
