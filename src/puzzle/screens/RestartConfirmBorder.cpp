/*
 * Confirming closes this question and then the settings popup before the session restarts, so
 * neither is left over the new game; without a session only the popups close.
 */
#include "puzzle/screens/RestartConfirmBorder.h"

#include "framework/PopupManager.h"
#include "puzzle/screens/SoundManager.h"
#include "puzzle/session/GameManager.h"

void RestartConfirmBorder::OnClickConfirm() {
    if (SoundManager* sounds = SoundManager::TryInstance()) sounds->PlaySound(SoundType::btn);
    Close();
    if (auto* popups = OrvoFramework::PopupManager::TryInstance()) popups->CloseDialog("SettingBorderUI");
    if (GameManager* game = GameManager::inst()) game->Restart();
}

void RestartConfirmBorder::OnClickCancel() {
    if (SoundManager* sounds = SoundManager::TryInstance()) sounds->PlaySound(SoundType::btn);
    Close();
}
