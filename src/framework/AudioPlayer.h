#pragma once
// A scene component that starts music or a sound by key through AudioManager.

#include "framework/ResSelectorBehaviour.h"

#include <string>

namespace OrvoFramework {

/// Plays `audioName` each time it becomes active with `playOnAwake` set (set the fields before the
/// object becomes active), or when Play() is called.
class AudioPlayer : public ResSelectorBehaviour {
public:
    enum class AudioType { Music = 0, Sound = 1 };

    bool playOnAwake = false;
    AudioType type = AudioType::Sound;
    /// The AudioClipSetting key to play.
    std::string audioName;

    /// Sound: AudioManager PlaySound(audioName); Music: PlayMusic(audioName).
    void Play();

protected:
    void OnEnable() override;
};

}  // namespace OrvoFramework
