#include "puzzle/screens/SoundManager.h"

#include "framework/AudioManager.h"

void SoundManager::PlaySound(SoundType type) {
    PlaySound(SoundTypeName(type));
}

void SoundManager::PlaySound(std::string_view key) {
    _lastSound = std::string(key);
    if (key.empty()) return;
    if (auto* audio = OrvoFramework::AudioManager::Instance()) audio->PlaySound(key);
}

void SoundManager::PlayMusic(SoundType type) {
    PlayMusic(SoundTypeName(type));
}

void SoundManager::PlayMusic(std::string_view key) {
    if (key.empty()) return;
    if (auto* audio = OrvoFramework::AudioManager::Instance()) audio->PlayMusic(key);
}
