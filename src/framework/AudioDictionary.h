#pragma once
// Sound clips by key: the entries of the AudioClipSetting asset, each a key and a file under
// assets/sound/ (as "btn.ogg").

#include "engine/AudioClip.h"
#include "engine/store/Record.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace OrvoFramework {

struct AudioKeyValue {
    std::string key;
    /// The sound file, relative to the asset folder's sound/ folder.
    std::string value;

    HONEYCOMB_RECORD(AudioKeyValue, key, value)
};

class AudioDictionary {
public:
    std::vector<AudioKeyValue> dic;

    /// The clip of the first entry whose key equals `key` exactly, loaded (and cached) through
    /// engine::Audio::LoadClip; nullptr when no entry has the key or its file cannot be loaded.
    std::shared_ptr<engine::AudioClip> Find(std::string_view key) const;
    /// Find, as a test: true with `clip` set when a clip was found.
    bool TryGetValue(std::string_view key, std::shared_ptr<engine::AudioClip>& clip) const;

    HONEYCOMB_RECORD(AudioDictionary, dic)
};

}  // namespace OrvoFramework
