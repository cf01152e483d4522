/*
 * Resolves a key to a clip by scanning the entries in order; the first match decides, so a later
 * duplicate is not tried even when the first names no file.
 */
#include "framework/AudioDictionary.h"

#include "engine/Audio.h"
#include "engine/ResourceTable.h"
#include "framework/ResManager.h"

namespace OrvoFramework {

std::shared_ptr<engine::AudioClip> AudioDictionary::Find(std::string_view key) const {
    for (const AudioKeyValue& entry : dic) {
        if (entry.key != key) continue;
        if (entry.value.empty()) return nullptr;
        return engine::Audio::LoadClip(
            OrvoFramework::ResManager::Instance().table().AssetPath("sound/" + entry.value));
    }
    return nullptr;
}

bool AudioDictionary::TryGetValue(std::string_view key, std::shared_ptr<engine::AudioClip>& clip) const {
    // A miss overwrites the caller's clip with nullptr.
    clip = Find(key);
    return clip != nullptr;
}

}  // namespace OrvoFramework
