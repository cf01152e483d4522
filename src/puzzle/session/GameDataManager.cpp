#include "puzzle/session/GameDataManager.h"

#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "framework/RunLocal.h"
#include "puzzle/board/GameSaveDataManager.h"
#include "puzzle/server/UserGameDataManager.h"

namespace {
struct ProcessState {
    GameProcess process = GameProcess::Gameing;
};
OrvoFramework::RunLocal<ProcessState> g_process;
}  // namespace

GameProcess GameDataManager::gameProcess() {
    return g_process->process;
}

void GameDataManager::SetGameProcess(GameProcess process) {
    g_process->process = process;
    Data().gameProcess = process;
}

Puzzle::GameSaveData& GameDataManager::Data() {
    return Puzzle::GameSaveDataManager::Instance()->data;
}

void GameDataManager::Inits() {
    if (Data().gameProcess == GameProcess::Revival) {
        engine::log::Info("GameDataManager: the game left during the revival offer is discarded");
        Puzzle::GameSaveDataManager::Instance()->ResetData();
    }
    SetGameProcess(GameProcess::Gameing);
    _combo = 0;
    _comboMax = 0;
    duration = 0;
}

void GameDataManager::AddScore(int value) {
    UserGameDataManager::Instance()->data.totalScore += value;
    Data().curScore += value;
}

void GameDataManager::CalcCrushCount(int crushCount) {
    Puzzle::GameSaveData& data = Data();
    if (crushCount != 0) {
        ++_combo;
        ++data.continueCrush;
        noCrushCount = 0;
        if (_comboMax < data.continueCrush) _comboMax = data.continueCrush;
    } else {
        ++noCrushCount;
        if (noCrushCount > 2) data.continueCrush = -1;
    }
}

void GameDataManager::CheckOver(bool hasEnableGroup, bool isRevialGiveup) {
    if (gameProcess() != GameProcess::Gameing) return;
    if (hasEnableGroup) return;
    SetGameProcess(GameProcess::Over);
    engine::log::Info("GameDataManager: no move left, game over at score {0} (revival given up: {1})",
                      Data().curScore, isRevialGiveup);
}

void GameDataManager::RecordTheTop(bool isUpload) {
    UserGameDataManager* user = UserGameDataManager::Instance();
    const int score = Data().curScore;
    if (isUpload && score > user->data.bestScore) user->data.bestScore = score;
    if (isUpload && score > user->data.weeklyBest) user->data.weeklyBest = score;
    user->Save();
}

void GameDataManager::Update() {
    duration += world().time().deltaTime;
}
