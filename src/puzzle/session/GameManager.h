#pragma once
// The game starter of the board scene: starts the first game when the scene has loaded (the unfinished
// game, a fresh one, or the tutorial step, as HexField::Init decides) and every game after it (Restart),
// and keeps the in-game advertising counter and the time of the current game. In the cash edition a
// first-game gift that was offered but never taken is offered again when the scene starts.

#include "engine/Routine.h"
#include "framework/MonoSimpleSingleton.h"

class GameManager : public OrvoFramework::MonoSimpleSingleton<GameManager> {
public:
    /// The starter of the loaded game scene, or null.
    static GameManager* inst() { return TryInstance(); }

    /// Placements since the last in-game interstitial advertisement.
    int step = 0;

    /// Seconds since the current game was started in this scene.
    float curTime() const { return _curTime; }

    /// Starts a game: "game_start", the sound "new_game", counters to 0, the player's game count + 1,
    /// HexField::Init, then the in-game screen's Inits.
    void Inits();
    /// Abandons or closes the current game and starts a new one: its score counts for the best scores,
    /// the unfinished-game record is reset, the new-best celebration stops, the start-of-game red
    /// envelope is offered (cash edition, outside the tutorial, after enough play), then Inits.
    void Restart();

protected:
    void OnAwake() override;
    void OnStart() override;
    void Update() override;

private:
    engine::Routine OfferOwedFirstRedPack();

    float _curTime = 0;
};
