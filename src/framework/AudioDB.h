#pragma once
// The player's audio settings, persisted by AudioManager under "AudioDB".

#include "engine/store/Record.h"
#include "framework/DataBase.h"

namespace OrvoFramework {

struct AudioDB : DataBase {
    bool isMusicOn = true;
    bool isSoundOn = true;
    /// 0..1.
    float musicVolume = 1.0f;
    /// 0..1.
    float soundVolume = 1.0f;

    HONEYCOMB_RECORD(AudioDB, isMusicOn, isSoundOn, musicVolume, soundVolume)
};

}  // namespace OrvoFramework
