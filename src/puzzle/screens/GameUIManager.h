#pragma once
// The heads-up layer of the board scene. For now it logs the board's calls and remembers the last of
// each; the score display, pop-ups and hint art come with the in-game screen's own work.

#include "engine/Math.h"
#include "framework/MonoSimpleSingleton.h"
#include "puzzle/board/BlockColorType.h"

class GameUIManager : public OrvoFramework::MonoSimpleSingleton<GameUIManager> {
public:
    /// The screen of the loaded game scene, or null.
    static GameUIManager* inst() { return Instance(); }

    /// The combo and score pop-ups of a clearing placement: `score` points, `crushCount` lines, at the
    /// piece's world position `putPos`, in its colour.
    void ShowScore(int score, int crushCount, engine::Vec3 putPos, Puzzle::BlockColorType color);
    /// The new current score `score` after a placement worth `addScore`.
    void SetCurScore(int score, int addScore);
    /// Shows the refresh hint.
    void RefreshHint();
    /// Hides the refresh hint.
    void CloseRefreshHint();

    /// The arguments of the last ShowScore (diagnostics).
    struct ShowScoreCall {
        int score = 0;
        int crushCount = 0;
        engine::Vec3 putPos;
        Puzzle::BlockColorType color = Puzzle::BlockColorType::blue;
    };
    const ShowScoreCall& lastShowScore() const { return _lastShowScore; }
    int showScoreCount() const { return _showScoreCount; }
    int curScore() const { return _curScore; }
    int lastAddScore() const { return _lastAddScore; }
    bool isRefreshHintShown() const { return _refreshHintShown; }

private:
    ShowScoreCall _lastShowScore;
    int _showScoreCount = 0;
    int _curScore = 0;
    int _lastAddScore = 0;
    bool _refreshHintShown = false;
};
