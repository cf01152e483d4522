#pragma once
// The game's own sound player: one looping music channel and one channel of overlapping one-shot effects,
// muted by the player's switches (the player record's isMusicOn / isSoundOn), playing the clips the
// SoundDataService asset names by key. A key without a clip plays nothing and raises no error.

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/AudioClip.h"
#include "engine/AudioSource.h"
#include "framework/VelaSingleton.h"
#include "puzzle/screens/SoundType.h"

class SoundManager : public OrvoFramework::VelaSingleton<SoundManager> {
public:
    /// Plays the sound whose key is the member's name.
    void PlaySound(SoundType type);
    /// Plays the clip of `key` once over whatever else is sounding.
    void PlaySound(std::string_view key);
    /// Loops the clip of `key` on the music channel; the music already set is not restarted.
    void PlayMusic(SoundType type);
    void PlayMusic(std::string_view key);

    /// The player's music switch; setting it mutes the music channel exactly when off and stores it in
    /// the player record (saved with the record).
    bool IsTurnOnMusic() const;
    void SetTurnOnMusic(bool on);
    /// The same for the effects channel.
    bool IsTurnOnSound() const;
    void SetTurnOnSound(bool on);

    /// The music channel ("MusicSource" child), made on first use.
    engine::AudioSource* musicSource();
    /// The effects channel ("SoundAudio" child), made on first use.
    engine::AudioSource* soundSource();

    /// The key last asked for by PlaySound, played or not (diagnostics).
    const std::string& lastSound() const { return _lastSound; }
    /// Effects handed to the effects channel so far (diagnostics).
    int soundPlayCount() const { return _soundPlayCount; }
    /// Times the music channel was (re)started (diagnostics).
    int musicStartCount() const { return _musicStartCount; }

protected:
    void OnCreate() override;

private:
    /// The clip of `key`, loaded on first ask and kept; nullptr when the asset has none.
    std::shared_ptr<engine::AudioClip> FindClip(std::string_view key);
    static engine::AudioSource* MakeSource(engine::GameObject& owner, const char* name, bool loop);

    engine::Ref<engine::AudioSource> _musicSource;
    engine::Ref<engine::AudioSource> _soundSource;
    /// Clips by key, filled from SoundDataService as keys are asked for (misses are kept as nullptr).
    std::map<std::string, std::shared_ptr<engine::AudioClip>, std::less<>> _sounds;
    std::string _lastSound;
    int _soundPlayCount = 0;
    int _musicStartCount = 0;
};
