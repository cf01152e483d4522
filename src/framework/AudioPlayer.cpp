/*
 * Sends one key to AudioManager, on activation or on request: Music goes to PlayMusic, any other
 * type to PlaySound.
 */
#include "framework/AudioPlayer.h"

#include "framework/AudioManager.h"

namespace OrvoFramework {

void AudioPlayer::Play() {
    AudioManager* manager = AudioManager::TryInstance();
    if (type == AudioType::Music)
        manager->PlayMusic(audioName);
    else
        manager->PlaySound(audioName);
}

void AudioPlayer::OnEnable() {
    if (playOnAwake) Play();
}

}  // namespace OrvoFramework
