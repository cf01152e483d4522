/*
 * Runs the withdraw panel: it keeps one row per tier in step with RedPackManager's list, redraws
 * the balance, and carries a withdrawal across the WeChat login. Rows are first built in
 * StartProc; after that, showing the panel and the tick compare the ids the rows were built for
 * with the current list and rebuild on a difference. A withdrawal without a bound account passes
 * through AwaitConsent, OnLogin and OnBind, which presses the row's GetCash again. Once a
 * withdrawal is paid, the static OnWithdrawSucceeded records it and brings the panel up. Listeners
 * and the tick live from OnEnableProc to OnDisableProc.
 */
#include "puzzle/cash/RedPacketBorderUI.h"
#include "framework/ResManager.h"

#include "engine/Log.h"
#include "engine/ResourceTable.h"
#include "engine/SkeletonAnimation.h"
#include "engine/World.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "framework/GameTips.h"
#include "framework/PopupManager.h"
#include "framework/UpdateManager.h"
#include "platform/AdManager.h"
#include "platform/PlatformManager.h"
#include "puzzle/cash/CashFormat.h"
#include "puzzle/cash/RedPackManager.h"
#include "puzzle/cash/RedPacketItem.h"
#include "puzzle/cash/RedPacketRecord.h"
#include "puzzle/cash/RedPacketRule.h"
#include "puzzle/screens/GameUIManager.h"
#include "puzzle/screens/SoundManager.h"
#include "puzzle/server/RqServerHelper.h"
#include "puzzle/server/UserDataKey.h"
#include "puzzle/server/UserGameDataManager.h"

#include <string>

using engine::RectTransform;

void RedPacketBorderUI::StartProc() {
    // Until this is set, OnEnableProc and OnTick leave the rows alone, so the first build happens
    // here.
    _started = true;
    RebuildRows();
}

void RedPacketBorderUI::OnEnableProc() {
    // A listener id of -1 means not subscribed, and a tick id of 0 means no tick; the checks keep
    // a repeated enable from subscribing twice, which would handle one login two times.
    if (_loginListener < 0)
        _loginListener =
            PlatformManager::LoginEvent().AddListener([this](const std::string& id) { OnLogin(id); });
    if (_loginCancelListener < 0)
        _loginCancelListener = PlatformManager::LoginCancelEvent().AddListener([this] { OnLoginCancel(); });
    if (_bindListener < 0)
        _bindListener = RqServerHelper::bindWechatEvent().AddListener([this] { OnBind(); });
    const int totalScore = UserGameDataManager::Instance().data.totalScore;
    if (txtScore) txtScore->text = std::to_string(totalScore);
    RqServerHelper::UploadUserData(Puzzle::UserDataKey::kTotalScore, totalScore, false);
    // Hidden at every enable, so an animation left from an earlier withdrawal does not reappear;
    // ShowGetCashRig must therefore come after the panel is shown.
    if (getCashRig) getCashRig->gameObject().SetActive(false);
    RefreshCash();
    if (_started) RefreshRows();
    if (_tickId == 0)
        if (auto* updates = OrvoFramework::UpdateManager::TryInstance())
            _tickId = updates->AddEvent([this] { OnTick(); });
}

// The callbacks capture this, so they are removed here and their ids reset, which lets the next
// enable subscribe again.
void RedPacketBorderUI::OnDisableProc() {
    if (_loginListener >= 0) PlatformManager::LoginEvent().RemoveListener(_loginListener);
    _loginListener = -1;
    if (_loginCancelListener >= 0) PlatformManager::LoginCancelEvent().RemoveListener(_loginCancelListener);
    _loginCancelListener = -1;
    if (_bindListener >= 0) RqServerHelper::bindWechatEvent().RemoveListener(_bindListener);
    _bindListener = -1;
    // Closing the panel gives up the waiting withdrawal: a binding that arrives later sends
    // nothing.
    _consentTier.reset();
    _consentGiven = false;
    if (_tickId != 0)
        if (auto* updates = OrvoFramework::UpdateManager::TryInstance()) updates->RemoveEvent(_tickId);
    _tickId = 0;
}

void RedPacketBorderUI::OnPopAnimEnd() {
    if (AdManager* ads = AdManager::TryInstance()) ads->ShowOptimizedInter(kInterSituation);
}

void RedPacketBorderUI::OnTick() {
    RefreshCash();
    // Polling the list catches tiers that arrive or change while the panel is open, with no event
    // from RedPackManager.
    if (_started && !RowsMatchTiers()) RebuildRows();
}

void RedPacketBorderUI::RefreshCash() {
    if (txtMoney) txtMoney->text = CashFormat::Yuan(UserGameDataManager::Instance().data.totalCash);
}

// Compares ids and their order only. A tier whose amount or limits changed under the same id needs
// no rebuild, because its row reads the tier again at its next refresh.
bool RedPacketBorderUI::RowsMatchTiers() const {
    const std::vector<WithdrawConfig>& tiers = RedPackManager::Instance().configs;
    if (tiers.size() != _builtIds.size()) return false;
    for (std::size_t i = 0; i < tiers.size(); ++i)
        if (tiers[i].id != _builtIds[i]) return false;
    return true;
}

void RedPacketBorderUI::RefreshRows() {
    if (!RowsMatchTiers()) {
        RebuildRows();
        return;
    }
    for (const engine::Ref<RedPacketItem>& row : packetItems)
        if (RedPacketItem* item = row.Get()) item->RefreshStatus();
}

void RedPacketBorderUI::RebuildRows() {
    for (const engine::Ref<RedPacketItem>& row : packetItems)
        if (RedPacketItem* item = row.Get()) {
            // Hidden first, so the old row is out of sight whatever moment the world removes it.
            item->gameObject().SetActive(false);
            world().Destroy(&item->gameObject());
        }
    packetItems.clear();
    _builtIds.clear();
    const std::vector<WithdrawConfig>& tiers = RedPackManager::Instance().configs;
    for (std::size_t i = 0; i < tiers.size(); ++i) {
        // The id is noted even if AddItem then fails to make a row. Otherwise RowsMatchTiers would
        // stay false and every tick would rebuild the whole list.
        _builtIds.push_back(tiers[i].id);
        AddItem(int(i));
    }
    if (content) {
        engine::Vec2 size = content->sizeDelta;
        // The container's height follows the number of tiers, so the scroll range fits: 4 tiers at
        // a pitch of 150 give 600.
        size.y = float(tiers.size()) * rowPitch;
        content->sizeDelta = size;
    }
    if (emptyTip) emptyTip->SetActive(tiers.empty());
    engine::log::Info("withdraw panel: {0} tier rows", tiers.size());
}

void RedPacketBorderUI::AddItem(int id) {
    if (!content) return;
    engine::GameObject* object =
        OrvoFramework::ResManager::Instance().table().Instantiate(packetItem, &content->transform());
    auto* item = object ? object->GetComponent<RedPacketItem>() : nullptr;
    if (!item) {
        engine::log::Warn("withdraw panel: the row template \"{0}\" has no RedPacketItem", packetItem);
        // An instance without the row component is of no use and would stay in the container,
        // since packetItems does not know it.
        if (object) world().Destroy(object);
        return;
    }
    if (auto* rt = object->GetComponent<RectTransform>()) {
        rt->anchorMin = rt->anchorMax = {0.5f, 1};
        // Measured from the container's top centre, with the half pitch aiming at the middle of
        // the row's slot: at a pitch of 150, row 0 sits at -75 and row 1 at -225.
        rt->SetAnchoredPosition({0, -(float(id) + 0.5f) * rowPitch});
    }
    object->transform().SetLocalScale(1);
    packetItems.emplace_back(item);
    item->Inits(id);
}

// The login is only the first half of the consent: it stores the open id and starts the binding,
// while the waiting withdrawal goes on in OnBind.
void RedPacketBorderUI::OnLogin(const std::string& id) {
    if (id.empty()) {
        OnLoginCancel();  // an answer without an open id grants nothing
        return;
    }
    UserGameDataManager::Instance().data.openId = id;
    RqServerHelper::BindWechat();
    engine::log::Info("withdraw panel: WeChat login, binding the account");
    // Tells the player once per request; a login with no waiting tier binds the account silently.
    if (_consentTier && !_consentGiven) {
        _consentGiven = true;
        if (auto* tips = OrvoFramework::GameTips::TryInstance()) tips->PopTips(kConsentGiven);
    }
    RefreshRows();
}

// One tier can wait at a time, so a later request replaces an earlier one and needs its own
// consent.
void RedPacketBorderUI::AwaitConsent(const std::string& tierId) {
    _consentTier = tierId;
    _consentGiven = false;
}

void RedPacketBorderUI::OnLoginCancel() {
    // A cancelled login that no withdrawal asked for gets no tip.
    if (!_consentTier) return;
    engine::log::Info("withdraw: WeChat authorisation refused, tier {0} not sent", *_consentTier);
    _consentTier.reset();
    _consentGiven = false;
    if (auto* tips = OrvoFramework::GameTips::TryInstance()) tips->PopTips(kConsentRefused);
}

void RedPacketBorderUI::OnBind() {
    // A binding that does not follow a consent given for a waiting tier must not send money.
    if (!_consentTier || !_consentGiven) return;
    const std::string tierId = *_consentTier;
    // Cleared before GetCash runs, because GetCash may call AwaitConsent again, and clearing
    // afterwards would wipe that new request.
    _consentTier.reset();
    _consentGiven = false;
    // The account is bound now: the withdrawal the player asked for goes on.
    for (const engine::Ref<RedPacketItem>& row : packetItems)
        if (RedPacketItem* item = row.Get(); item && item->Tier() && item->Tier()->id == tierId) {
            engine::log::Info("withdraw: WeChat bound, carrying on with tier {0}", tierId);
            // Goes through the full click path, so the withdrawn flag, a withdrawal in flight and
            // the limits are all checked again after the wait.
            item->GetCash();
            return;
        }
    engine::log::Info("withdraw: tier {0} is no longer listed after the WeChat binding", tierId);
}

void RedPacketBorderUI::ShowGetCashRig() {
    if (!getCashRig) return;
    getCashRig->gameObject().SetActive(true);
    getCashRig->SetAnimation(0, "animation", false);
}

void RedPacketBorderUI::OnRedPacketRecord() {
    if (SoundManager* sounds = SoundManager::TryInstance()) sounds->PlaySound(SoundType::btn);
    if (auto* popups = OrvoFramework::PopupManager::TryInstance()) popups->ShowDialog<RedPacketRecord>();
}

void RedPacketBorderUI::OnRuleBtnClick() {
    if (SoundManager* sounds = SoundManager::TryInstance()) sounds->PlaySound(SoundType::btn);
    if (auto* popups = OrvoFramework::PopupManager::TryInstance()) popups->ShowDialog<RedPacketRule>();
}

// Static because the answer can arrive when no panel is open; it gets the panel from ShowDialog
// instead of relying on the one that sent the request.
void RedPacketBorderUI::OnWithdrawSucceeded(const std::string& tierId, int index) {
    const std::vector<WithdrawConfig>& tiers = RedPackManager::Instance().configs;
    int found = -1;
    for (std::size_t i = 0; i < tiers.size(); ++i)
        if (tiers[i].id == tierId) found = int(i);
    // The old row number is only logged here: in a replaced list it may belong to another tier,
    // and marking that one would block a withdrawal not yet made.
    if (found < 0) {
        engine::log::Warn(
            "withdraw: paid tier {0} (row {1}) is no longer listed; its flag waits for the "
            "server's record",
            tierId, index);
    } else if (found < RedPackManager::kMaxTiers) {
        // Counted from 1, so the tier at index 2 is stored as 3 and 0 stays free for none.
        RedPackManager::curGetLv() = found + 1;
        UserGameDataManager* player = UserGameDataManager::TryInstance();
        player->data.withdrawRecord[std::size_t(found)] = 1;
        player->Save();
    }
    engine::log::Info("withdraw: tier {0} paid", tierId);
    // The in-game cash widget shows the balance the server answered at once, not at its next redraw.
    if (GameUIManager* screen = GameUIManager::inst()) screen->RefreshCash();
    auto* popups = OrvoFramework::PopupManager::TryInstance();
    RedPacketBorderUI* panel = popups ? popups->ShowDialog<RedPacketBorderUI>() : nullptr;
    if (!panel) return;
    panel->RefreshCash();  // the balance the server answered, not the one of the panel's last tick
    // Runs after the flag is set, so the paid row shows its withdrawn mark at once.
    panel->RefreshRows();
    panel->ShowGetCashRig();
}
