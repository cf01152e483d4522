#include "puzzle/screens/LogoffBorder.h"

#include "engine/World.h"
#include "framework/SaveStoreService.h"
#include "platform/PlatformManager.h"
#include "puzzle/board/GameSaveDataManager.h"
#include "puzzle/ranking/RankManager.h"
#include "puzzle/screens/SoundManager.h"
#include "puzzle/server/RqServerHelper.h"
#include "puzzle/server/UserGameDataManager.h"
#include "puzzle/session/SceneIndex.h"

void LogoffBorder::OnClickConfirm() {
    if (SoundManager* sounds = SoundManager::TryInstance()) sounds->PlaySound(SoundType::btn);
    UserGameDataManager* user = UserGameDataManager::TryInstance();
    int tutorialStep = user->data.tutorialStep;
    OrvoFramework::SaveStoreService::Store().preferences().DeleteAll();
    Puzzle::GameSaveDataManager* unfinished = Puzzle::GameSaveDataManager::TryInstance();
    unfinished->ResetData();
    unfinished->Save();
    user->ResetData();
    user->data.tutorialStep = tutorialStep;
    // The leaderboards' own entries and a claimable weekly reward belong to the player who leaves.
    if (Puzzle::RankManager* ranks = Puzzle::RankManager::TryInstance()) ranks->ClearPlayer();
    // Stored at once: a log-off must not come back if the app is killed before its next pause.
    user->Save();
    world().LoadScene(int(SceneIndex::Login));
    Close();
    if (PlatformManager* platform = PlatformManager::TryInstance()) platform->Logout();
    RqServerHelper::Login();
}

void LogoffBorder::OnClickCancel() {
    if (SoundManager* sounds = SoundManager::TryInstance()) sounds->PlaySound(SoundType::btn);
    Close();
}
