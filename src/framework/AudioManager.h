#pragma once
// The framework's audio service: one looping music track and one-shot sounds, looked up by key in the
// AudioClipSetting asset, with the player's switches and volumes kept in the persisted AudioDB record.

#include "engine/AudioClip.h"
#include "engine/AudioSource.h"
#include "framework/AudioDB.h"
#include "framework/DataSingleton.h"

#include <memory>
#include <string_view>

namespace OrvoFramework {

/// Switches and volumes reach the store at pause and quit; the setters do not save. A switched-off
/// source keeps playing muted, so switching back on is heard where the track has got to.
class AudioManager : public DataSingleton<AudioManager, AudioDB> {
public:
    bool IsMusicOn() const { return data.isMusicOn; }
    /// Mutes (off) or unmutes the music source and stores the switch.
    void SetMusicOn(bool on);
    bool IsSoundOn() const { return data.isSoundOn; }
    /// Mutes (off) or unmutes the sound source and stores the switch.
    void SetSoundOn(bool on);
    float MusicVolume() const { return data.musicVolume; }
    /// Sets the music source's volume (clamped to 0..1) and stores it.
    void SetMusicVolume(float volume);
    float SoundVolume() const { return data.soundVolume; }
    /// Sets the sound source's volume (clamped to 0..1) and stores it.
    void SetSoundVolume(float volume);

    /// Loops the clip of `key`; an unknown key does nothing, and the clip already held keeps playing
    /// without a restart.
    void PlayMusic(std::string_view key);
    /// Plays the clip of `key` once; an unknown key plays nothing.
    void PlaySound(std::string_view key);
    /// Plays `clip` once over whatever the sound source plays; nullptr plays nothing.
    void PlaySound(const std::shared_ptr<engine::AudioClip>& clip);

    /// The looping music source (nullptr until OnStart or the first PlayMusic).
    engine::AudioSource* musicSource() const { return _musicSource.Get(); }
    /// The one-shot sound source (nullptr until OnStart or the first PlaySound).
    engine::AudioSource* soundSource() const { return _soundSource.Get(); }

protected:
    AudioDB Default() override { return AudioDB{}; }
    void OnStart() override;

private:
    engine::AudioSource* MusicSource();
    engine::AudioSource* SoundSource();

    engine::Ref<engine::AudioSource> _musicSource;
    engine::Ref<engine::AudioSource> _soundSource;
};

}  // namespace OrvoFramework
