/*
 * Draws one tier's row and handles its withdraw click. The row stores an index and looks the tier
 * up through Tier() whenever it draws or acts, so a replaced list takes effect at the next
 * refresh. Inits sets the index and opens the way for RefreshStatus, which lets RefreshButton
 * choose the buttons and marks and then fills in the bar and texts. GetCash runs its own checks
 * instead of relying on what was last drawn, and hands over to RqServerHelper or, without a bound
 * account, to the login that the parent panel follows up.
 */
#include "puzzle/cash/RedPacketItem.h"

#include "engine/Log.h"
#include "engine/device/NumberFormat.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "framework/GameTips.h"
#include "platform/PlatformManager.h"
#include "puzzle/cash/CashFormat.h"
#include "puzzle/cash/RedPackManager.h"
#include "puzzle/cash/RedPacketBorderUI.h"
#include "puzzle/screens/SoundManager.h"
#include "puzzle/server/RqServerHelper.h"
#include "puzzle/server/UserGameDataManager.h"

std::string RedPacketItem::PercentText(float percent, bool withdrawn) {
    // The two ends are fixed texts; values between them are rounded, so 41.7 reads "42%".
    if (withdrawn || percent >= 100.f) return "100%";
    if (percent <= 0.f) return "0%";
    return engine::NumberFormat::Fixed(percent, 0) + "%";
}

std::string RedPacketItem::ConditionText(const WithdrawConfig& tier) {
    return "看视频" + std::to_string(tier.videoNumLimit) + "次";
}

std::string RedPacketItem::ExtraConditionText(const WithdrawConfig& tier) {
    std::string text;
    // A limit of one login day is left out, as is a score limit of 0; a tier with neither gives an
    // empty text, and the separator appears only when both parts do.
    if (tier.loginDayLimit > 1) text = "登录" + std::to_string(tier.loginDayLimit) + "天";
    if (tier.totalScoreLimit > 0) {
        if (!text.empty()) text += " · ";
        text += "累计" + std::to_string(tier.totalScoreLimit) + "分";
    }
    return text;
}

// The pointer leads into the manager's list and goes stale when that list is replaced, so use it
// at once and do not store it.
const WithdrawConfig* RedPacketItem::Tier() const {
    const RedPackManager* cash = RedPackManager::TryInstance();
    if (!cash || _id < 0 || _id >= int(cash->configs.size())) return nullptr;
    return &cash->configs[std::size_t(_id)];
}

bool RedPacketItem::IsWithdrawn() const {
    // A row that has not been given a tier has index -1, which must not reach the record lookup.
    return _id >= 0 && UserGameDataManager::Instance().GetWithdrawRecord(_id);
}

void RedPacketItem::OnEnable() {
    if (_id >= 0) Inits(_id);  // the tier taken afresh from the current list
    UpdatableKinetic::OnEnable();
}

void RedPacketItem::Inits(int id) {
    _id = id;
    if (const WithdrawConfig* tier = Tier()) _withdrawConfig = *tier;
    // Must be set before RefreshStatus, which returns at once without it. It is set even when the
    // index has no tier yet, so the row fills itself in once the list is long enough.
    _isInit = true;
    RefreshStatus();
}

// Hides both buttons as well as the marks, so a row without a tier offers nothing to click.
void RedPacketItem::ShowEmpty() {
    _isCanTake = false;
    if (btnGet) btnGet->SetActive(false);
    if (btnGray) btnGray->SetActive(false);
    if (imgIsGet) imgIsGet->SetActive(false);
    if (imgIsGetSlider) imgIsGetSlider->SetActive(false);
}

void RedPacketItem::RefreshButton() {
    const WithdrawConfig* tier = Tier();
    if (!tier) {
        ShowEmpty();
        return;
    }
    _withdrawConfig = *tier;
    // Looks at the videos alone; login days and score are checked on the click, so that the player
    // gets a tip naming what is missing.
    const bool canTake = RedPackManager::Instance().GetCurRedPackStatus(*tier);
    _isCanTake = canTake;
    if (btnGet) btnGet->SetActive(canTake);
    if (btnGray) btnGray->SetActive(!canTake);
    if (imgIsGetSlider) imgIsGetSlider->SetActive(canTake);
    const bool withdrawn = IsWithdrawn();
    if (imgIsGet) imgIsGet->SetActive(withdrawn);
    // Withdrawn overrides the choice made above: both buttons go, and the full-bar mark shows even
    // if the video count is below the tier's limit.
    if (withdrawn) {
        if (btnGet) btnGet->SetActive(false);
        if (btnGray) btnGray->SetActive(false);
        if (imgIsGetSlider) imgIsGetSlider->SetActive(true);
    }
}

void RedPacketItem::RefreshStatus() {
    if (!_isInit) return;
    RefreshButton();
    const WithdrawConfig* tier = Tier();
    if (!tier) return;
    const RedPackManager* cash = RedPackManager::TryInstance();
    // The bar starts at the previous tier's limit. Row 0 asks for index -1 and gets 0. With limits
    // 3 and 13, row 1 at 5 videos has 2 of 10 done and a knee of 3, which gives 33.3: the slider
    // stands at 0.333 and the text reads "33%".
    const float percent =
        RedPackManager::TierProgressPercent(cash->GetWithdrawConfigVideoLimit(_id - 1), tier->videoNumLimit,
                                            UserGameDataManager::Instance().data.videoNum);
    // Set without notifying, so the regular redraw does not look like a player moving the slider.
    if (adSlider) adSlider->SetValueWithoutNotify(percent / 100.f);
    if (txtPercent) txtPercent->text = PercentText(percent, percent > 0 && IsWithdrawn());
    if (txtCount) txtCount->text = CashFormat::Yuan(tier->cash);
    if (txtCondition) txtCondition->text = ConditionText(*tier);
    if (txtExtraCondition) txtExtraCondition->text = ExtraConditionText(*tier);
}

// The order of the checks matters: states in which nothing may be sent come first, then the limits
// with their tip, then the account. A player is thus sent to the login only for a tier that could
// be withdrawn now.
void RedPacketItem::GetCash() {
    if (SoundManager* sounds = SoundManager::TryInstance()) sounds->PlaySound(SoundType::btn);
    const WithdrawConfig* tier = Tier();
    if (!tier) {
        engine::log::Info("withdraw: row {0} has no tier in the current list", _id);
        return;
    }
    if (IsWithdrawn()) {
        engine::log::Info("withdraw: tier {0} is already withdrawn", tier->id);
        return;
    }
    // One withdrawal runs at a time, which also stops a double click from sending the same tier
    // twice.
    if (RqServerHelper::IsWithdrawing()) {
        engine::log::Info("withdraw: tier {0} not sent, a withdrawal is in flight", tier->id);
        return;
    }
    RedPackManager* cash = RedPackManager::TryInstance();
    // Worked out afresh, since the counters may have changed after the last refresh.
    _isCanTake = cash->GetCurRedPackStatus(*tier);
    if (!_isCanTake || !cash->CheckExtraLimit(*tier)) {
        if (auto* tips = OrvoFramework::GameTips::TryInstance()) tips->PopTips(cash->GetLimitString(*tier));
        return;
    }
    const UserGameData& record = UserGameDataManager::Instance().data;
    if (!record.openId || record.openId->empty()) {
        engine::log::Info("withdraw: WeChat not bound, asking the host to log in");
        // The panel carries the withdrawal on once the player consents (set first: off a phone the
        // login is answered inside Login()).
        if (auto* panel = gameObject().GetComponentInParent<RedPacketBorderUI>())
            panel->AwaitConsent(tier->id);
        if (PlatformManager* platform = PlatformManager::TryInstance()) platform->Login();
        return;
    }
    // The server call takes the tier's id as a number, not the row index; an id that does not
    // parse ends here.
    const std::optional<int> degree = tier->Degree();
    if (!degree) {
        engine::log::Warn("withdraw: tier id \"{0}\" is not a number, nothing sent", tier->id);
        return;
    }
    // The callback holds copies of the id and index rather than this, because the row may be
    // destroyed by a rebuild before the server answers.
    RqServerHelper::WithdrawCash(
        *degree, [tierId = tier->id, index = _id] { RedPacketBorderUI::OnWithdrawSucceeded(tierId, index); });
}
