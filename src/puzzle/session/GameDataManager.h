#pragma once
// The game controller of the board scene: the process state, the scoring entry points, the clearing
// streak, the end-of-moves decision (revival offer or game over), the recording of best scores, and what
// is reported when a game is lost or the app is left. The per-game values live in the unfinished-game
// record (GameSaveDataManager), the lasting ones in the player record (UserGameDataManager).
//
// End of moves: a game that has run long enough (GameSettings reliveLimit.gameTime seconds since it was
// started or resumed here) and scored enough (reliveLimit.score), and has not used its revival, is offered
// one: state Revival, the game-over tip, the revival popup 1.5 s later. Otherwise the game is lost: state
// Over, best scores raised and uploaded, the game-over tip and 1.5 s later the game-over popup (at once
// and without a second tip after a refused revival). The delays run on this component and end with the
// scene; a delay whose game has been restarted in the meantime opens nothing.

#include "engine/Routine.h"
#include "framework/MonoSimpleSingleton.h"
#include "puzzle/board/GameSaveData.h"
#include "puzzle/session/GameProcess.h"

class GameDataManager : public OrvoFramework::MonoSimpleSingleton<GameDataManager> {
public:
    /// Seconds between the game-over tip and the revival or game-over popup.
    static constexpr float kPopupDelaySeconds = 1.5f;

    /// The controller of the loaded game scene, or null.
    static GameDataManager* inst() { return TryInstance(); }

    /// The process state of this run (starts as Gameing, outlives scene changes).
    static GameProcess gameProcess();
    /// Sets the state and copies it into the unfinished-game record.
    static void SetGameProcess(GameProcess process);

    /// Seconds played since the game was started or resumed in this scene.
    float duration = 0;

    /// The unfinished-game record.
    static Puzzle::GameSaveData& Data();

    /// Prepares a new or resumed game: a record left in Revival is discarded (that game is lost and never
    /// reaches the best scores), pending popup delays stop, the state becomes Gameing, the game's combo
    /// counters and duration restart.
    void Inits();
    /// Adds `value` to the current score and to the player's lifetime total.
    void AddScore(int value);
    /// Streak after a placement that cleared `crushCount` lines: a clear extends it; a third placement in a
    /// row without one ends it (continueCrush -1).
    void CalcCrushCount(int crushCount);
    /// End of moves; only in Gameing. Offers the revival when the game qualifies (marking it used), else,
    /// when `hasEnableGroup` is false, loses the game (OnGameFail). `isRevialGiveup`: the revival was
    /// just refused.
    void CheckOver(bool hasEnableGroup, bool isRevialGiveup);
    /// Whether the current game may be offered the revival now: played long enough, scored enough and
    /// not revived yet.
    bool QualifiesForRevival() const;
    /// Raises the best and weekly best scores to the current score and uploads them as rank values when
    /// `isUpload`, then saves the player record in every case.
    void RecordTheTop(bool isUpload);
    /// Losing the game: best scores, the delayed game-over popup, the lifetime total upload ("maxlevel")
    /// and the loss analytics (TotalScore, BestScore, TotalGame, GameOver, in that order).
    void OnGameFail(bool isRevialGiveup);
    /// Sound, game-over tip, 1.5 s, then the revival popup (while the offer still stands).
    engine::Routine DelayRevivalBorder();
    /// Unless the revival was refused: game-over tip and 1.5 s. Then the game-over popup (while the game
    /// is still lost).
    engine::Routine DelayPassBorder(bool isRevialGiveup);
    /// Leaving the app (pause or quit): the "app_end" event and the lifetime total upload.
    void OnLeaveApp();

    /// Clearing placements in this game.
    int combo() const { return _combo; }
    /// Largest streak reached in this game.
    int comboMax() const { return _comboMax; }

protected:
    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

private:
    int _combo = 0;
    int _comboMax = 0;
    engine::RoutineHandle _popupDelay;
};
