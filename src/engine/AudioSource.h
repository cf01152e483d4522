#pragma once
// A component that plays sounds: its own clip (once or looping, e.g. the music) and any number of
// overlapping one-shot sounds, with a volume and a mute that concern this source alone.

#include "engine/Audio.h"
#include "engine/AudioClip.h"
#include "engine/Component.h"

#include <memory>
#include <vector>

namespace engine {

/// Plays through the engine-wide `Audio` device (opened on first use). Sounds stop when the source is
/// disabled, deactivated or destroyed. When the app runs silent every call still works and nothing
/// is heard; `isPlaying` is then false.
class AudioSource : public Component {
public:
    /// Shared with the clip cache and every other source playing the same sound.
    std::shared_ptr<AudioClip> clip;
    /// Play repeats `clip` until stopped; takes effect at the next Play.
    bool loop = false;
    /// Play each time the source becomes active and enabled.
    bool playOnAwake = false;

    ~AudioSource() override;

    /// 0..1 (clamped), applied at once to everything this source is playing.
    float volume() const { return _volume; }
    void SetVolume(float volume);
    /// A muted source keeps playing unheard; unmuting makes it heard again where it has got to.
    bool mute() const { return _mute; }
    void SetMute(bool mute);

    /// Plays `clip` from its start, replacing what Play started before (one-shots go on). No clip: nothing.
    /// Refused (logged) while the source is not active and enabled.
    void Play();
    /// Stops the clip and every one-shot of this source.
    void Stop();
    void Pause();
    void UnPause();
    /// The clip started by Play is sounding (not paused, not finished).
    bool isPlaying() const;

    /// Plays `sound` once on a free channel, over whatever this source plays, at volume() × `volumeScale`.
    /// A null clip does nothing; refused (logged) while the source is not active and enabled.
    void PlayOneShot(const std::shared_ptr<AudioClip>& sound, float volumeScale = 1);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    struct OneShot {
        Audio::Voice voice;
        float volumeScale = 1;
    };
    void ApplyVolume();
    float Heard(float scale) const { return _mute ? 0 : _volume * scale; }

    float _volume = 1;
    bool _mute = false;
    Audio::Voice _voice;
    std::vector<OneShot> _oneShots;
};

}  // namespace engine
