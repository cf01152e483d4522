/*
 * Runs a repeating check that shows or hides the withdrawal hint, and gives feedback when cash is
 * added. The check is registered while the component is enabled, with a tick id of 0 standing for
 * "not registered". Award feedback is independent of it and is called from outside.
 */
#include "puzzle/screens/SgHint.h"

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/ui/UiTweens.h"
#include "framework/UpdateManager.h"
#include "puzzle/cash/CashFormat.h"
#include "puzzle/cash/RedPackManager.h"
#include "puzzle/server/UserGameDataManager.h"

void SgHint::OnEnable() {
    if (_tickId != 0) return;
    // The checked reference makes a tick that outlives this component do nothing.
    engine::Ref<SgHint> self(this);
    if (auto* ticks = OrvoFramework::UpdateManager::TryInstance())
        _tickId = ticks->AddEvent([self] {
            if (self) self->Tick();
        });
}

void SgHint::OnDisable() {
    if (_tickId == 0) return;
    if (auto* ticks = OrvoFramework::UpdateManager::TryInstance()) ticks->RemoveEvent(_tickId);
    _tickId = 0;
}

void SgHint::Tick() {
    if (!sgGetCashHint) return;
    // Without the rules object the hint counts as not withdrawable and is hidden.
    RedPackManager* rules = RedPackManager::TryInstance();
    const bool canWithdraw = rules && rules->CheckGetCash();
    sgGetCashHint->gameObject().SetActive(canWithdraw);
    // Set again every tick so the attention loop starts over once a second.
    if (canWithdraw) sgGetCashHint->SetAnimation(0, "animation", true);
}

void SgHint::ShowAddCash(int cash) {
    if (txtAddCash) {
        txtAddCash->text = "+" + CashFormat::Yuan(cash);
        // An earlier fade is stopped first; otherwise it would keep pulling down the alpha that is
        // reset here for the new amount.
        world().tweens().KillTweensOf(txtAddCash.Get());
        txtAddCash->color.a = 1;
        engine::UiTweens::Fade(*txtAddCash, 0, 2).SetEase(engine::Ease::InOutCirc);
    }
    // The balance is read from the player record, not summed here, so the award must be credited
    // before this call.
    if (txtCash) txtCash->text = CashFormat::Yuan(UserGameDataManager::Instance().data.totalCash);
}
