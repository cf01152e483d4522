/*
 * Plays effects and music through two child audio sources whose mute follows the player record's
 * switches. Keys are resolved to clips through a cache in front of the configuration asset. Each
 * channel reads its switch when it is made, and the setters update record and mute together
 * afterwards.
 */
#include "puzzle/screens/SoundManager.h"

#include "engine/GameObject.h"
#include "puzzle/screens/SoundDataService.h"
#include "puzzle/server/UserGameDataManager.h"

namespace {

// Null while no record holder exists; the switches then read as on and setting one changes only
// the mute.
UserGameData* PlayerRecord() {
    UserGameDataManager* holder = UserGameDataManager::TryInstance();
    return holder ? &holder->data : nullptr;
}

}  // namespace

void SoundManager::OnCreate() {
    musicSource();
    soundSource();
}

engine::AudioSource* SoundManager::MakeSource(engine::GameObject& owner, const char* name, bool loop) {
    engine::GameObject* child = engine::GameObject::Create(name, &owner.transform());
    auto* source = child->AddComponent<engine::AudioSource>();
    source->loop = loop;
    source->playOnAwake = false;
    return source;
}

engine::AudioSource* SoundManager::musicSource() {
    if (!_musicSource) {
        _musicSource = MakeSource(gameObject(), "MusicSource", true);
        _musicSource->SetMute(!IsTurnOnMusic());
    }
    return _musicSource.Get();
}

engine::AudioSource* SoundManager::soundSource() {
    if (!_soundSource) {
        _soundSource = MakeSource(gameObject(), "SoundAudio", false);
        _soundSource->SetMute(!IsTurnOnSound());
    }
    return _soundSource.Get();
}

bool SoundManager::IsTurnOnMusic() const {
    const UserGameData* record = PlayerRecord();
    return record ? record->isMusicOn : true;
}

// The record is written first, so a channel made by the next line already starts from the new
// value.
void SoundManager::SetTurnOnMusic(bool on) {
    if (UserGameData* record = PlayerRecord()) record->isMusicOn = on;
    musicSource()->SetMute(!on);
}

bool SoundManager::IsTurnOnSound() const {
    const UserGameData* record = PlayerRecord();
    return record ? record->isSoundOn : true;
}

void SoundManager::SetTurnOnSound(bool on) {
    if (UserGameData* record = PlayerRecord()) record->isSoundOn = on;
    soundSource()->SetMute(!on);
}

std::shared_ptr<engine::AudioClip> SoundManager::FindClip(std::string_view key) {
    if (auto it = _sounds.find(key); it != _sounds.end()) return it->second;
    auto clip = SoundDataService::Instance().sounds.Find(key);
    // A miss is cached as well, so the asset is searched once per key.
    _sounds.emplace(std::string(key), clip);
    return clip;
}

void SoundManager::PlaySound(SoundType type) {
    PlaySound(SoundTypeName(type));
}

void SoundManager::PlaySound(std::string_view key) {
    // Noted before the checks, so an empty or unknown key shows up here too, while the play count
    // rises only for a clip handed to the channel.
    _lastSound = std::string(key);
    if (key.empty()) return;
    auto clip = FindClip(key);
    if (!clip) return;
    soundSource()->PlayOneShot(clip);
    ++_soundPlayCount;
}

void SoundManager::PlayMusic(SoundType type) {
    PlayMusic(SoundTypeName(type));
}

void SoundManager::PlayMusic(std::string_view key) {
    if (key.empty()) return;
    auto clip = FindClip(key);
    engine::AudioSource* source = musicSource();
    // An unknown key leaves the current music running, and asking for the clip already set does
    // not restart it. The mute is not consulted: music chosen while switched off still starts, so
    // switching on only has to lift the mute.
    if (!clip || source->clip == clip) return;
    source->clip = std::move(clip);
    source->Play();
    ++_musicStartCount;
}
