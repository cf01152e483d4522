#pragma once
// The configuration asset "AudioClipSetting": the sounds the audio service plays by key.

#include "engine/store/Record.h"
#include "framework/AudioDictionary.h"
#include "framework/ScriptableSingleton.h"

namespace OrvoFramework {

/// Read from assets/config/AudioClipSetting.json: {"audioClips": {"dic": [{"key": .., "value": ..}]}}.
/// Missing: an empty dictionary, so every key plays nothing.
class AudioClipSetting : public ScriptableSingleton<AudioClipSetting> {
public:
    AudioDictionary audioClips;

    HONEYCOMB_RECORD(AudioClipSetting, audioClips)
};

}  // namespace OrvoFramework
