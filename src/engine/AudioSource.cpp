/*
 * Plays sounds for one component by holding voices from Audio: one for its clip and a list for the
 * one-shots. Volume and mute changes are pushed to all held voices at once, and disabling or
 * destroying the source stops them.
 */
#include "engine/AudioSource.h"

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Math.h"

namespace engine {

AudioSource::~AudioSource() {
    Stop();
}

void AudioSource::SetVolume(float volume) {
    _volume = Clamp01(volume);
    ApplyVolume();
}

void AudioSource::SetMute(bool mute) {
    _mute = mute;
    ApplyVolume();
}

void AudioSource::ApplyVolume() {
    Audio::SetVolume(_voice, Heard(1));
    // Each shot keeps its own scale, so volume 0.5 with scale 0.5 is heard at 0.25 after any
    // change.
    for (const OneShot& shot : _oneShots) Audio::SetVolume(shot.voice, Heard(shot.volumeScale));
}

void AudioSource::Play() {
    if (!isActiveAndEnabled()) {
        log::Warn("audio source on {0} is not active; Play ignored", gameObject().name());
        return;
    }
    Audio::Stop(_voice);
    // Cleared before the null check, so a source without a clip is left holding no voice.
    _voice = {};
    if (!clip) return;
    if (!Audio::isOpen()) Audio::Open();
    _voice = Audio::Play(*clip, loop ? -1 : 0, Heard(1));
}

void AudioSource::Stop() {
    Audio::Stop(_voice);
    _voice = {};
    for (const OneShot& shot : _oneShots) Audio::Stop(shot.voice);
    _oneShots.clear();
}

void AudioSource::Pause() {
    // Acts on the clip's voice alone; one-shots play on.
    Audio::Pause(_voice);
}
void AudioSource::UnPause() {
    Audio::Resume(_voice);
}

bool AudioSource::isPlaying() const {
    return Audio::IsPlaying(_voice) && !Audio::IsPaused(_voice);
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& sound, float volumeScale) {
    if (!sound) return;
    if (!isActiveAndEnabled()) {
        log::Warn("audio source on {0} is not active; PlayOneShot ignored", gameObject().name());
        return;
    }
    if (!Audio::isOpen()) Audio::Open();
    // Finished shots are dropped here, which keeps the list from growing with each sound played.
    std::erase_if(_oneShots, [](const OneShot& shot) { return !Audio::IsPlaying(shot.voice); });
    Audio::Voice voice = Audio::Play(*sound, 0, Heard(volumeScale));
    // Channel -1 means nothing started (silent, no samples or no free channel), so there is
    // nothing to track.
    if (voice.channel >= 0) _oneShots.push_back({voice, volumeScale});
}

void AudioSource::OnEnable() {
    if (playOnAwake) Play();
}

void AudioSource::OnDisable() {
    Stop();
}

}  // namespace engine
