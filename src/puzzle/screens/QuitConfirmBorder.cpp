/*
 * Plays the click sound for either answer; cancelling then just closes the popup, while confirming
 * logs the choice, closes and asks the world to quit.
 */
#include "puzzle/screens/QuitConfirmBorder.h"

#include "engine/Log.h"
#include "engine/World.h"
#include "puzzle/screens/SoundManager.h"

void QuitConfirmBorder::OnClickConfirm() {
    if (SoundManager* sounds = SoundManager::TryInstance()) sounds->PlaySound(SoundType::btn);
    engine::log::Info("QuitConfirmBorder: {0}", "the player quits");
    Close();
    world().RequestQuit();
}

void QuitConfirmBorder::OnClickCancel() {
    if (SoundManager* sounds = SoundManager::TryInstance()) sounds->PlaySound(SoundType::btn);
    Close();
}
