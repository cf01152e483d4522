#include "puzzle/screens/SettingBorderUI.h"

#include "engine/World.h"
#include "engine/ui/Text.h"
#include "framework/PopupManager.h"
#include "platform/AdManager.h"
#include "platform/PlatformManager.h"
#include "puzzle/screens/HabitChoose.h"
#include "puzzle/screens/LocalizedText.h"
#include "puzzle/screens/ScreenCalls.h"
#include "puzzle/server/UserGameDataManager.h"

void SettingBorderUI::ShowSwitch(engine::GameObject* mark, LocalizedText* text, bool on) {
    if (mark) mark->SetActive(on);
    if (text) text->SetTerm(SwitchTerm(on));
}

void SettingBorderUI::OnEnableProc() {
    ShowSwitch(musicOn.Get(), txtMusic.Get(), ScreenCalls::IsMusicOn());
    ShowSwitch(voiceOn.Get(), txtVoice.Get(), ScreenCalls::IsSoundOn());
    if (txtId) txtId->text = PlatformManager::GetPid().value_or("-");
    if (txtVersion) txtVersion->text = PlatformManager::GetVersionName().value_or("-");
    SetCloseListener(nullptr);
}

void SettingBorderUI::OnPopAnimEnd() {
    if (AdManager* ads = AdManager::Instance()) ads->ShowInterstitial("UI_Setting");
}

void SettingBorderUI::OnMusic() {
    ScreenCalls::PlayButtonSound();
    if (!musicOn) return;
    bool on = !musicOn->activeSelf();
    ShowSwitch(musicOn.Get(), txtMusic.Get(), on);
    ScreenCalls::SetMusicOn(on);
}

void SettingBorderUI::OnVoice() {
    ScreenCalls::PlayButtonSound();
    if (!voiceOn) return;
    bool on = !voiceOn->activeSelf();
    ShowSwitch(voiceOn.Get(), txtVoice.Get(), on);
    ScreenCalls::SetSoundOn(on);
}

void SettingBorderUI::OnCursor() {
    if (auto* popups = OrvoFramework::PopupManager::Instance()) popups->ShowDialog<HabitChoose>();
}

void SettingBorderUI::OnRestart() {
    ScreenCalls::PlayButtonSound();
    ScreenCalls::RestartGame();
    Close();
}

void SettingBorderUI::ClickMainMenu() {
    ScreenCalls::PlayButtonSound();
    ScreenCalls::SaveUnfinishedGame();
    world().LoadScene(ScreenCalls::kLoginScene);
    Close();
}

void SettingBorderUI::UserInfo() {
    PlatformManager::ShowUserAgreement();
}

void SettingBorderUI::PrivateInfo() {
    PlatformManager::ShowPrivacyPolicy();
}

void SettingBorderUI::TestAddItem() {
    UserGameDataManager* user = UserGameDataManager::Instance();
    user->SetRefreshItemCount(user->RefreshItemCount() + 2);
    ScreenCalls::RedrawRefreshCount();
}
