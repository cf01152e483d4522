#pragma once
// The game starter of the board scene. For now it keeps the in-game advertising counter and the time of
// the current game; starting and restarting games come with the session's own work.

#include "framework/MonoSimpleSingleton.h"

class GameManager : public OrvoFramework::MonoSimpleSingleton<GameManager> {
public:
    /// The starter of the loaded game scene, or null.
    static GameManager* inst() { return Instance(); }

    /// Placements since the last in-game interstitial advertisement.
    int step = 0;

    /// Seconds since the current game was started in this scene.
    float curTime() const { return _curTime; }

protected:
    void Update() override;

private:
    float _curTime = 0;
};
