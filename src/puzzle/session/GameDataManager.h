#pragma once
// The game controller of the board scene: the process state, the scoring entry points, the clearing
// streak, the end-of-moves decision and the recording of best scores. The per-game values live in the
// unfinished-game record (GameSaveDataManager), the lasting ones in the player record.
//
// For now the end of moves only ends the game (the revival offer and the game-over screens come with the
// session's own work).

#include "framework/MonoSimpleSingleton.h"
#include "puzzle/board/GameSaveData.h"
#include "puzzle/session/GameProcess.h"

class GameDataManager : public OrvoFramework::MonoSimpleSingleton<GameDataManager> {
public:
    /// The controller of the loaded game scene, or null.
    static GameDataManager* inst() { return Instance(); }

    /// The process state of this run (starts as Gameing, outlives scene changes).
    static GameProcess gameProcess();
    /// Sets the state and copies it into the unfinished-game record.
    static void SetGameProcess(GameProcess process);

    /// Seconds played since the game was started or resumed in this scene.
    float duration = 0;
    /// Placements in a row that cleared nothing; reset only by a clearing placement.
    int noCrushCount = 0;

    /// The unfinished-game record.
    static Puzzle::GameSaveData& Data();

    /// Prepares a new or resumed game: a record left in Revival is discarded, the state becomes Gameing,
    /// the game's combo counters and duration restart.
    void Inits();
    /// Adds `value` to the current score and to the player's lifetime total.
    void AddScore(int value);
    /// Streak after a placement that cleared `crushCount` lines: a clear extends it; a third placement in a
    /// row without one ends it (continueCrush -1).
    void CalcCrushCount(int crushCount);
    /// End of moves. Only in Gameing; with no fitting piece left the game is over (logged).
    void CheckOver(bool hasEnableGroup, bool isRevialGiveup);
    /// Raises the best and weekly best scores to the current score when `isUpload`, then saves the
    /// player record in every case.
    void RecordTheTop(bool isUpload);

    /// Clearing placements in this game.
    int combo() const { return _combo; }
    /// Largest streak reached in this game.
    int comboMax() const { return _comboMax; }

protected:
    void Update() override;

private:
    int _combo = 0;
    int _comboMax = 0;
};
