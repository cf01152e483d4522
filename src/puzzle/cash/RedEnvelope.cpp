/*
 * Polls the player record to keep the icon, hint, glow and count-down in step with the online
 * envelope. A click runs its own refusal check instead of relying on what the last update drew.
 */
#include "puzzle/cash/RedEnvelope.h"

#include <string>

#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "framework/GameTips.h"
#include "framework/PopupManager.h"
#include "puzzle/cash/RedEnvelopeBorder.h"
#include "puzzle/cash/RedPackManager.h"
#include "puzzle/screens/SoundManager.h"
#include "puzzle/server/UserGameDataManager.h"
#include "puzzle/session/TutorialManager.h"

void RedEnvelope::OnUpdate() {
    UserGameDataManager* user = UserGameDataManager::TryInstance();
    const bool valid = user->OnlineValid();
    if (sgHint) {
        sgHint->gameObject().SetActive(valid);
        // Started only on the change to available; setting it on each update would restart the
        // loop from its beginning.
        if (valid && !_hintPlaying) sgHint->SetAnimation(0, "animation", true);
    }
    // Cleared while unavailable, so the animation starts afresh next time.
    _hintPlaying = valid && bool(sgHint);
    if (effIdle) effIdle->SetActive(valid);
    if (btnRedEnvelope) btnRedEnvelope->material = valid ? nullptr : &gray;
    const int left = user->OnlineLeftTime();
    if (countDown) {
        countDown->gameObject().SetActive(left > 0);
        if (left > 0) countDown->text = std::to_string(left);
    }
    if (countDownGroup) countDownGroup->SetActive(left > 0);
}

void RedEnvelope::GetRedEnvelope() {
    if (SoundManager* sounds = SoundManager::TryInstance()) sounds->PlaySound(SoundType::btn);
    // A value here is the toast text; no value means the envelope may open.
    if (auto refusal = RedPackManager::OnlineRedPackRefusal(TutorialManager::IsGuiding())) {
        if (auto* tips = OrvoFramework::GameTips::TryInstance()) tips->PopTips(*refusal);
        return;
    }
    auto* popups = OrvoFramework::PopupManager::TryInstance();
    // Init needs the shown popup, so it is skipped when none is returned.
    if (RedEnvelopeBorder* popup = popups ? popups->ShowDialog<RedEnvelopeBorder>() : nullptr)
        popup->Init(false);
}
