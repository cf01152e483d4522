#pragma once
// The configuration asset "GameSettings" (assets/config/GameSettings.json): the limits that decide whether
// a game that has run out of moves is offered a revival.

#include "engine/store/Record.h"
#include "framework/ScriptableSingleton.h"

/// The least a game must have reached for the revival offer.
struct ReliveLimit {
    /// Least current score that qualifies.
    int score = 250;
    /// Least seconds played in this game (since it was started or resumed) that qualify.
    int gameTime = 90;

    HONEYCOMB_RECORD(ReliveLimit, score, gameTime)
};

/// Seconds of play before an in-game native advert. Kept in the asset; nothing reads it.
struct GameNativeShowLimit {
    int gameTime = 60;

    HONEYCOMB_RECORD(GameNativeShowLimit, gameTime)
};

/// Loaded once per run by ScriptableSingleton; a missing asset or field keeps the defaults above.
class GameSettings : public OrvoFramework::ScriptableSingleton<GameSettings> {
public:
    ReliveLimit reliveLimit;
    GameNativeShowLimit gameAdLimit;

    HONEYCOMB_RECORD(GameSettings, reliveLimit, gameAdLimit)
};
