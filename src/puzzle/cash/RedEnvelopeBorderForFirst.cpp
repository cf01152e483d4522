/*
 * Gives the one-time first-game gift and remembers in a preference whether it is still owed. Offer
 * sets the mark and shows the popup; Get clears the mark, credits the gift and closes.
 */
#include "puzzle/cash/RedEnvelopeBorderForFirst.h"

#include "engine/Log.h"
#include "engine/store/PreferenceStore.h"
#include "framework/PopupManager.h"
#include "framework/SaveStoreService.h"
#include "puzzle/screens/SoundManager.h"
#include "puzzle/screens/UIPublicManager.h"
#include "puzzle/server/RqServerHelper.h"
#include "puzzle/server/UserDataKey.h"
#include "puzzle/server/UserGameDataManager.h"

namespace {
engine::PreferenceStore& Preferences() {
    return OrvoFramework::SaveStoreService::Store().preferences();
}
}  // namespace

void RedEnvelopeBorderForFirst::MarkOwed() {
    Preferences().Set(kPendingKey, "1");
}

void RedEnvelopeBorderForFirst::Offer() {
    // Marked before the popup is tried, so the gift stays pending even when there is no popup
    // manager or the dialog does not open.
    MarkOwed();
    auto* popups = OrvoFramework::PopupManager::TryInstance();
    if (popups && popups->ShowDialog<RedEnvelopeBorderForFirst>())
        engine::log::Info("session: first red envelope offered");
}

bool RedEnvelopeBorderForFirst::IsPending() {
    return Preferences().Get(kPendingKey) == "1";
}

void RedEnvelopeBorderForFirst::OnEnableProc() {
    // Reset per showing, as the same popup object may be enabled again.
    _claimed = false;
}

void RedEnvelopeBorderForFirst::Get() {
    // Covers a second press, a press during closing and a call on an inactive popup; in each case
    // neither the mark nor the balance changes.
    if (_claimed || isClosing() || !gameObject().activeInHierarchy()) return;
    _claimed = true;
    if (SoundManager* sounds = SoundManager::TryInstance()) sounds->PlaySound(SoundType::getRed);
    // No longer owed, before the credit is written: a crash between the two writes must not pay twice.
    Preferences().Delete(kPendingKey);
    RqServerHelper::Credit(kFirstCash, 0);
    engine::log::Info("red envelope: credited {0} fen (first game), balance {1} fen", kFirstCash,
                      UserGameDataManager::Instance().data.totalCash);
    if (UIPublicManager* overlay = UIPublicManager::TryInstance())
        overlay->ShowRedPackEffect(transform().parent(), kFirstCash);
    Close();
}
