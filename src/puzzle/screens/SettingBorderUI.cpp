/*
 * Draws the player's switches, id and app version when the dialog opens, and turns button presses
 * into calls on the services behind them. Both switches share one drawing routine. A press reads
 * the current state back from the mark object's active flag, so the drawing done at opening must
 * come before the first flip. The new state then goes to the sound player, or straight into the
 * player record when there is none.
 */
#include "puzzle/screens/SettingBorderUI.h"

#include "engine/World.h"
#include "engine/ui/Text.h"
#include "framework/PopupManager.h"
#include "platform/AdManager.h"
#include "platform/PlatformManager.h"
#include "puzzle/board/GameSaveDataManager.h"
#include "puzzle/screens/GameUIManager.h"
#include "puzzle/screens/HabitChoose.h"
#include "puzzle/screens/LocalizedText.h"
#include "puzzle/screens/RestartConfirmBorder.h"
#include "puzzle/screens/SoundManager.h"
#include "puzzle/server/UserGameDataManager.h"
#include "puzzle/session/SceneIndex.h"

// Draws one switch row from `on`; a null reference skips only its own part. With `on` false the
// mark and the "on" icon go inactive, the crossed-out icon becomes active and the text takes the
// term "SwitchOff".
void SettingBorderUI::ShowSwitch(engine::GameObject* mark, LocalizedText* text, engine::GameObject* iconOn,
                                 engine::GameObject* iconOff, bool on) {
    if (mark) mark->SetActive(on);
    if (text) text->SetTerm(SwitchTerm(on));
    if (iconOn) iconOn->SetActive(on);
    if (iconOff) iconOff->SetActive(!on);
}

void SettingBorderUI::OnEnableProc() {
    // Without the sound player (a scene built without it) the switches are read from the player record,
    // where the sound player keeps them.
    SoundManager* sounds = SoundManager::TryInstance();
    ShowSwitch(musicOn.Get(), txtMusic.Get(), musicIconOn.Get(), musicIconOff.Get(),
               sounds ? sounds->IsTurnOnMusic() : UserGameDataManager::Instance().data.isMusicOn);
    ShowSwitch(voiceOn.Get(), txtVoice.Get(), voiceIconOn.Get(), voiceIconOff.Get(),
               sounds ? sounds->IsTurnOnSound() : UserGameDataManager::Instance().data.isSoundOn);
    // An id or version the host does not supply shows as "-".
    if (txtId) txtId->text = PlatformManager::GetPid().value_or("-");
    if (txtVersion) txtVersion->text = PlatformManager::GetVersionName().value_or("-");
    // Opening clears the close listener, so one meant for this opening has to be set after this
    // has run.
    SetCloseListener(nullptr);
}

void SettingBorderUI::OnPopAnimEnd() {
    // The frequency-capped interstitial: the settings are opened often, a full-screen advert each time
    // would punish the player for looking at them.
    if (AdManager* ads = AdManager::TryInstance()) ads->ShowOptimizedInter("UI_Setting");
}

void SettingBorderUI::OnMusic() {
    SoundManager* sounds = SoundManager::TryInstance();
    if (sounds) sounds->PlaySound(SoundType::btn);
    // The mark holds the state to flip, so without it the press ends after its sound and no
    // setting changes.
    if (!musicOn) return;
    bool on = !musicOn->activeSelf();
    ShowSwitch(musicOn.Get(), txtMusic.Get(), musicIconOn.Get(), musicIconOff.Get(), on);
    // SetTurnOnMusic stores the switch and sets the mute together. The fallback can only write the
    // record, from which a music channel made later takes its mute.
    if (sounds)
        sounds->SetTurnOnMusic(on);
    else
        UserGameDataManager::Instance().data.isMusicOn = on;
}

// Follows the same path as OnMusic for the effects channel. The press sound uses that channel too
// and is handed over before the mute changes.
void SettingBorderUI::OnVoice() {
    SoundManager* sounds = SoundManager::TryInstance();
    if (sounds) sounds->PlaySound(SoundType::btn);
    if (!voiceOn) return;
    bool on = !voiceOn->activeSelf();
    ShowSwitch(voiceOn.Get(), txtVoice.Get(), voiceIconOn.Get(), voiceIconOff.Get(), on);
    if (sounds)
        sounds->SetTurnOnSound(on);
    else
        UserGameDataManager::Instance().data.isSoundOn = on;
}

void SettingBorderUI::OnCursor() {
    if (auto* popups = OrvoFramework::PopupManager::TryInstance()) popups->ShowDialog<HabitChoose>();
}

void SettingBorderUI::OnRestart() {
    if (SoundManager* sounds = SoundManager::TryInstance()) sounds->PlaySound(SoundType::btn);
    // One tap must not throw a game away: the question closes the settings and restarts when confirmed.
    if (auto* popups = OrvoFramework::PopupManager::TryInstance()) popups->ShowDialog<RestartConfirmBorder>();
}

void SettingBorderUI::ClickMainMenu() {
    if (SoundManager* sounds = SoundManager::TryInstance()) sounds->PlaySound(SoundType::btn);
    // The unfinished game is written before the scene change is requested, while the board's scene
    // is still the current one.
    Puzzle::GameSaveDataManager::Instance().Save();
    world().LoadScene(int(SceneIndex::Login));
    Close();
}

void SettingBorderUI::UserInfo() {
    PlatformManager::ShowUserAgreement();
}

void SettingBorderUI::PrivateInfo() {
    PlatformManager::ShowPrivacyPolicy();
}

void SettingBorderUI::TestAddItem() {
    UserGameDataManager* user = UserGameDataManager::TryInstance();
    user->SetRefreshItemCount(user->RefreshItemCount() + 2);
    if (GameUIManager* screen = GameUIManager::inst()) screen->RefreshItem();
}
