#include "puzzle/screens/GameUIManager.h"

#include "engine/Log.h"

void GameUIManager::ShowScore(int score, int crushCount, engine::Vec3 putPos, Puzzle::BlockColorType color) {
    _lastShowScore = {score, crushCount, putPos, color};
    ++_showScoreCount;
    engine::log::Info("GameUIManager: +{0} for {1} line(s) at ({2}, {3}), colour {4}", score, crushCount,
                      putPos.x, putPos.y, int(color));
}

void GameUIManager::SetCurScore(int score, int addScore) {
    _curScore = score;
    _lastAddScore = addScore;
    engine::log::Info("GameUIManager: score {0} (+{1})", score, addScore);
}

void GameUIManager::RefreshHint() {
    if (!_refreshHintShown) engine::log::Info("GameUIManager: refresh hint shown");
    _refreshHintShown = true;
}

void GameUIManager::CloseRefreshHint() {
    if (_refreshHintShown) engine::log::Info("GameUIManager: refresh hint hidden");
    _refreshHintShown = false;
}
