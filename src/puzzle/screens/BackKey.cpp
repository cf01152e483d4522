/*
 * Passes the key down a chain in which the first taker ends it; without a popup manager a press
 * off mobile does nothing.
 */
#include "puzzle/screens/BackKey.h"

#include "framework/PopupManager.h"
#include "platform/PlatformManager.h"
#include "puzzle/screens/QuitConfirmBorder.h"

void BackKey::Press() {
    OrvoFramework::PopupManager* popups = OrvoFramework::PopupManager::Instance();
    if (popups && popups->HandleBackKey()) return;
    if (PlatformManager::IsMobile()) {
        PlatformManager::OnBackPressed();
        return;
    }
    if (popups) popups->ShowDialog<QuitConfirmBorder>();
}
