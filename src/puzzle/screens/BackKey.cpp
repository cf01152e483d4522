/*
 * Hands the key to the host on mobile and otherwise opens the quit dialog, reporting it as taken
 * even without a popup manager.
 */
#include "puzzle/screens/BackKey.h"

#include "framework/PopupManager.h"
#include "platform/PlatformManager.h"
#include "puzzle/screens/QuitConfirmBorder.h"

bool BackKey::AskToQuit() {
    if (PlatformManager::IsMobile()) {
        PlatformManager::OnBackPressed();
    } else if (OrvoFramework::PopupManager* popups = OrvoFramework::PopupManager::TryInstance()) {
        popups->ShowDialog<QuitConfirmBorder>();
    }
    return true;
}
