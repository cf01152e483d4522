/*
 * Carries a game from its first points to its end. Placements feed the score and the streak; when
 * CheckOver finds the game finished, the state moves from Gameing to Revival or Over and a delayed
 * popup follows. The state also serves as the guard: CheckOver acts only in Gameing, and the popup
 * routines test it again after their wait. Inits therefore has to run before each new or resumed
 * game, or the state of the previous one would block its end.
 */
#include "puzzle/session/GameDataManager.h"

#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "engine/json/Json.h"
#include "framework/PopupManager.h"
#include "framework/RunLocal.h"
#include "platform/TrackHelper.h"
#include "puzzle/board/GameSaveDataManager.h"
#include "puzzle/board/RecordedGameManager.h"
#include "puzzle/screens/GameSettings.h"
#include "puzzle/screens/GameUIManager.h"
#include "puzzle/screens/PassBorderUI.h"
#include "puzzle/screens/RevivalBorderUI.h"
#include "puzzle/screens/SoundManager.h"
#include "puzzle/server/RqServerHelper.h"
#include "puzzle/server/UserDataKey.h"
#include "puzzle/server/UserGameDataManager.h"
#include "rules/Scoring.h"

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
    // Inits reads this copy to recognise a game that was left during the revival offer, so both
    // values must change together.
    Data().gameProcess = process;
}

Puzzle::GameSaveData& GameDataManager::Data() {
    return Puzzle::GameSaveDataManager::Instance().data;
}

void GameDataManager::Inits() {
    // This test must precede SetGameProcess below, which overwrites the same field with Gameing
    // and would hide the abandoned offer.
    if (Data().gameProcess == GameProcess::Revival) {
        engine::log::Info("GameDataManager: the game left during the revival offer is discarded");
        Puzzle::GameSaveDataManager::Instance().ResetData();
    }
    // Without the stop, a popup still waiting for the previous game could open over the new one if
    // that reached the same state in time.
    _popupDelay.Stop();
    SetGameProcess(GameProcess::Gameing);
    _combo = 0;
    _comboMax = 0;
    duration = 0;
}

void GameDataManager::AddScore(int value) {
    // Points enter the lifetime total as they are made, not when the game ends, so a game that is
    // later discarded has still raised it.
    UserGameDataManager::Instance().data.totalScore += value;
    Data().curScore += value;
}

void GameDataManager::CalcCrushCount(int crushCount) {
    Puzzle::GameSaveData& data = Data();
    // The run of non-clearing placements is saved with the game, so a resumed game scores on exactly as
    // the same game played through.
    rules::Streak streak{data.continueCrush, data.noCrushCount};
    streak.Advance(crushCount);
    data.continueCrush = streak.continueCrush;
    data.noCrushCount = streak.noCrushCount;
    if (crushCount != 0) {
        // Counts clearing placements, not lines: clearing three lines at once adds 1. It does not
        // fall back when the streak breaks, whereas _comboMax follows the streak itself.
        ++_combo;
        if (_comboMax < data.continueCrush) _comboMax = data.continueCrush;
    }
}

bool GameDataManager::QualifiesForRevival() const {
    const ReliveLimit& limit = GameSettings::Instance().reliveLimit;
    const Puzzle::GameSaveData& data = Data();
    // Both limits are inclusive: with limits of 60 s and 100 points, a game at exactly 60 s and
    // 100 points qualifies.
    return duration >= float(limit.gameTime) && data.curScore >= limit.score && !data.isRevival;
}

void GameDataManager::CheckOver(bool hasEnableGroup, bool isRevialGiveup) {
    // Repeated calls while a popup is pending or open end here, so a loss is recorded and reported
    // once.
    if (gameProcess() != GameProcess::Gameing) return;
    if (QualifiesForRevival()) {
        // The revival is used up when it is offered, not when it is accepted. After a refusal the
        // game no longer qualifies, and the next call goes on to the loss, provided the state has
        // been set back to Gameing first.
        Data().isRevival = true;
        SetGameProcess(GameProcess::Revival);
        engine::log::Info("GameDataManager: no move left at score {0} after {1} s; the revival is offered",
                          Data().curScore, int(duration));
        _popupDelay.Stop();
        _popupDelay = StartRoutine(DelayRevivalBorder());
        return;
    }
    if (hasEnableGroup) return;
    SetGameProcess(GameProcess::Over);
    engine::log::Info("GameDataManager: no move left, game over at score {0} (revival given up: {1})",
                      Data().curScore, isRevialGiveup);
    OnGameFail(isRevialGiveup);
}

void GameDataManager::RecordTheTop(bool isUpload) {
    UserGameDataManager* user = UserGameDataManager::TryInstance();
    const int score = Data().curScore;
    // Both comparisons are made before the bests are raised further down. With a best of 900, a
    // weekly best of 400 and a score of 600, only `weekly` is true. An equal score beats nothing,
    // so a second call for the same finished game uploads no score again.
    const bool lifetime = isUpload && score > user->data.bestScore;
    const bool weekly = isUpload && score > user->data.weeklyBest;
    if (lifetime || weekly) {
        // A recorded game that beat a best goes to the server, which ranks only scores it can replay.
        const std::string& log = Data().moveLog;
        // A game without a move log skips the replay check, but its bests are still raised and
        // uploaded below.
        if (!log.empty()) {
            Puzzle::RecordedGameManager::Instance().Keep(score, log, lifetime, weekly);
            RqServerHelper::VerifyGame(log, score);
        }
    }
    if (isUpload && score > user->data.bestScore) {
        user->data.bestScore = score;
        RqServerHelper::UploadUserData(Puzzle::UserDataKey::kBestScore, score, true);
    }
    if (isUpload && score > user->data.weeklyBest) {
        user->data.weeklyBest = score;
        RqServerHelper::UploadUserData(Puzzle::UserDataKey::kWeeklyBestScore, score, true);
    }
    // The save after each placement skips the disk flush (milliseconds on phone storage, every drop); the
    // end-of-game save and the next pause save are flushed.
    user->Save(isUpload ? engine::Durability::Synced : engine::Durability::Deferred);
}

void GameDataManager::OnGameFail(bool isRevialGiveup) {
    // Comes first so that the bestScore reported at the end already includes this game.
    RecordTheTop(true);
    _popupDelay.Stop();
    _popupDelay = StartRoutine(DelayPassBorder(isRevialGiveup));
    const UserGameData& user = UserGameDataManager::Instance().data;
    RqServerHelper::UploadUserData(Puzzle::UserDataKey::kTotalScore, user.totalScore, false);

    const Puzzle::GameSaveData& data = Data();
    TrackHelper::GameOverStats stats;
    stats.duration = duration;
    stats.step = data.step;
    stats.crush = data.totalCrush;
    stats.lots_crush2 = data.lots_crush2;
    stats.lots_crush3 = data.lots_crush3;
    stats.lots_crush4 = data.lots_crush4;
    stats.score = data.curScore;
    stats.refreshItem = data.refreshItem;
    // Taken from isLoseOnce, not isRevival, which is already true once the revival has been
    // offered, whether or not it was taken.
    stats.is_revival = data.isLoseOnce;
    // GameManager::Inits raises gameCount at the start of a game, so it is 1, not 0, during the
    // first.
    stats.is_first = user.gameCount < 2;
    stats.comboCnt = _combo;
    stats.comboMax = _comboMax;
    TrackHelper::ReportLoss(user.totalScore, user.bestScore, stats);
}

engine::Routine GameDataManager::DelayRevivalBorder() {
    if (SoundManager* sounds = SoundManager::TryInstance()) sounds->PlaySound("game_over");
    if (GameUIManager* screen = GameUIManager::inst()) screen->SetShowTips(GameShowTipsType::Over);
    co_await engine::WaitSeconds(kPopupDelaySeconds);
    // The state can change during the wait, since SetGameProcess is open to other code; an offer
    // that no longer stands opens nothing.
    if (gameProcess() != GameProcess::Revival) co_return;
    if (!OrvoFramework::PopupManager::Instance().ShowDialog<RevivalBorderUI>())
        engine::log::Warn("session: the popup {0} could not be opened", "RevivalBorderUI");
}

engine::Routine GameDataManager::DelayPassBorder(bool isRevialGiveup) {
    if (!isRevialGiveup) {
        if (GameUIManager* screen = GameUIManager::inst()) screen->SetShowTips(GameShowTipsType::Over);
        co_await engine::WaitSeconds(kPopupDelaySeconds);
    }
    if (gameProcess() != GameProcess::Over) co_return;
    if (!OrvoFramework::PopupManager::Instance().ShowDialog<PassBorderUI>())
        engine::log::Warn("session: the popup {0} could not be opened", "PassBorderUI");
}

void GameDataManager::OnLeaveApp() {
    TrackHelper::Track(TrackHelper::kAppEnd);
    // AddScore raises the total without uploading it, so leaving in mid-game has to send it;
    // otherwise these points would wait for the next upload.
    RqServerHelper::UploadUserData(Puzzle::UserDataKey::kTotalScore,
                                   UserGameDataManager::Instance().data.totalScore, false);
}

void GameDataManager::Update() {
    // The state is not consulted, so time spent in the revival offer counts towards the duration
    // reported at a loss.
    duration += world().time().deltaTime;
}

void GameDataManager::OnApplicationPause(bool paused) {
    if (paused) OnLeaveApp();
}

void GameDataManager::OnApplicationQuit() {
    OnLeaveApp();
}
