#include "puzzle/screens/LogoffBorder.h"

#include "engine/World.h"
#include "framework/SaveStoreService.h"
#include "platform/PlatformManager.h"
#include "puzzle/screens/ScreenCalls.h"
#include "puzzle/server/UserGameDataManager.h"

void LogoffBorder::OnClickConfirm() {
    ScreenCalls::PlayButtonSound();
    UserGameDataManager* user = UserGameDataManager::Instance();
    int tutorialStep = user->data.tutorialStep;
    OrvoFramework::SaveStoreService::Store().preferences().DeleteAll();
    ScreenCalls::ResetUnfinishedGame();
    user->ResetData();
    user->data.tutorialStep = tutorialStep;
    // Stored at once: a log-off must not come back if the app is killed before its next pause.
    user->Save();
    world().LoadScene(ScreenCalls::kLoginScene);
    Close();
    if (PlatformManager* platform = PlatformManager::Instance()) platform->Logout();
    ScreenCalls::ServerLogin();
}

void LogoffBorder::OnClickCancel() {
    ScreenCalls::PlayButtonSound();
    Close();
}
