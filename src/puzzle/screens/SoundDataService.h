#pragma once
// The configuration asset "SoundDataService": which audio clip each sound key of the game plays.

#include "engine/store/Record.h"
#include "framework/AudioDictionary.h"
#include "framework/ScriptableSingleton.h"

/// Read from assets/config/SoundDataService.json: {"sounds": {"dic": [{"key": .., "value": ..}]}}, each
/// value a file under assets/sound/. Missing or malformed: an empty map, so every key plays nothing.
class SoundDataService : public OrvoFramework::ScriptableSingleton<SoundDataService> {
public:
    OrvoFramework::AudioDictionary sounds;

    HONEYCOMB_RECORD(SoundDataService, sounds)
};
