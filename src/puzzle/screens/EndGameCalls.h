#pragma once
// The calls the game-over and revival popups make into the in-game screen, the game session, the board and
// the sound player, gathered in one place so that the popups read as their rules do. Each forwards to its
// service; a service that is absent (no game scene) makes its call do nothing.

#include "engine/Routine.h"

namespace engine {
class Component;
class RectTransform;
class Text;
}  // namespace engine

class EndGameCalls {
public:
    /// SoundManager.PlaySound with the key of that name ("btn", "score_add", "btn_negative").
    static void PlaySound(const char* key);

    /// GameUIManager.inst: the in-game screen, host of routines that must outlive a popup; nullptr
    /// outside the game scene.
    static engine::Component* GameScreen();
    /// The in-game screen's count-up (NumAdd) on `txt`; without the screen, a routine that shows the
    /// target at once.
    static engine::Routine CountUp(engine::Text* txt, int startValue, int targetValue, float maxDuration,
                                   float interval);
    /// The in-game screen's celebration flags of this game (false without the screen).
    static bool IsShowTopScoreAnim();
    static bool IsShowWeeklyTopScoreAnim();
    /// The cash-balance widget and the top bar it normally sits in (nullptr without the screen).
    static engine::RectTransform* CashWidget();
    static engine::RectTransform* TopInfo();
    /// GameUIManager.CloseRefreshHint.
    static void CloseRefreshHint();

    /// The unfinished-game record's current score.
    static int CurScore();
    /// The unfinished-game record's isLoseOnce := true (the game has been revived).
    static void MarkRevived();
    /// HexField.RefreshBlock: the offered pieces are replaced by a set that fits.
    static void RefreshBlock();
    /// GameManager.inst->Restart().
    static void RestartGame();
    /// GameDataManager.gameProcess := Gameing.
    static void SetGameing();
    /// GameDataManager.inst->CheckOver(false, true): the end of moves after a refused revival.
    static void CheckOverAfterRefusedRevival();
};
