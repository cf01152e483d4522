#pragma once
// The game's sound player: plays sounds by key through the framework's audio service, whose clip table
// and switches it shares. A key without a clip plays nothing.

#include <string>
#include <string_view>

#include "framework/VelaSingleton.h"
#include "puzzle/screens/SoundType.h"

class SoundManager : public OrvoFramework::VelaSingleton<SoundManager> {
public:
    /// Plays the sound whose key is the member's name.
    void PlaySound(SoundType type);
    /// Plays the sound of `key` once.
    void PlaySound(std::string_view key);
    /// Loops the music of `key`; the music already playing is not restarted.
    void PlayMusic(SoundType type);
    void PlayMusic(std::string_view key);

    /// The key last asked for by PlaySound (diagnostics).
    const std::string& lastSound() const { return _lastSound; }

private:
    std::string _lastSound;
};
