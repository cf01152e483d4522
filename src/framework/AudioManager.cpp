/*
 * Plays music and sounds by key through two audio sources on its own object, one looping and one
 * not. Each source is created on first need, in OnStart or by an earlier play call, and takes its
 * mute and volume from `data`. The setters write `data` first and then update the source if it
 * exists, so settings changed before creation still apply.
 */
#include "framework/AudioManager.h"

#include "framework/AudioClipSetting.h"

#include <algorithm>

namespace OrvoFramework {

void AudioManager::SetMusicOn(bool on) {
    data.isMusicOn = on;
    if (_musicSource) _musicSource->SetMute(!on);
}

void AudioManager::SetSoundOn(bool on) {
    data.isSoundOn = on;
    if (_soundSource) _soundSource->SetMute(!on);
}

void AudioManager::SetMusicVolume(float volume) {
    // Out-of-range volumes are limited before storing: 1.5 becomes 1, -0.2 becomes 0.
    data.musicVolume = std::clamp(volume, 0.0f, 1.0f);
    if (_musicSource) _musicSource->SetVolume(data.musicVolume);
}

void AudioManager::SetSoundVolume(float volume) {
    data.soundVolume = std::clamp(volume, 0.0f, 1.0f);
    if (_soundSource) _soundSource->SetVolume(data.soundVolume);
}

void AudioManager::OnStart() {
    MusicSource();
    SoundSource();
}

engine::AudioSource* AudioManager::MusicSource() {
    if (!_musicSource) {
        _musicSource = gameObject().AddComponent<engine::AudioSource>();
        _musicSource->loop = true;
        _musicSource->SetMute(!data.isMusicOn);
        _musicSource->SetVolume(data.musicVolume);
    }
    return _musicSource.Get();
}

engine::AudioSource* AudioManager::SoundSource() {
    if (!_soundSource) {
        _soundSource = gameObject().AddComponent<engine::AudioSource>();
        _soundSource->loop = false;
        _soundSource->SetMute(!data.isSoundOn);
        _soundSource->SetVolume(data.soundVolume);
    }
    return _soundSource.Get();
}

// isMusicOn is not checked here: with music off the clip still starts, on a muted source.
void AudioManager::PlayMusic(std::string_view key) {
    engine::AudioSource* source = MusicSource();
    auto clip = AudioClipSetting::Instance().audioClips.Find(key);
    // An unknown key leaves the current music running, and asking for the clip already set does
    // not restart it. The comparison is by pointer, so it relies on LoadClip returning the cached
    // clip.
    if (!clip || clip == source->clip) return;
    source->clip = std::move(clip);
    source->Play();
}

void AudioManager::PlaySound(std::string_view key) {
    // The clip is a shared_ptr, so this calls the overload below, not itself; an unknown key is
    // silent.
    if (auto clip = AudioClipSetting::Instance().audioClips.Find(key)) PlaySound(clip);
}

void AudioManager::PlaySound(const std::shared_ptr<engine::AudioClip>& clip) {
    engine::AudioSource* source = SoundSource();
    if (clip) source->PlayOneShot(clip);
}

}  // namespace OrvoFramework
