#pragma once
// The withdraw panel: the cash balance, the player's total score, one row (RedPacketItem) per withdrawal
// tier the server sent, and the ways to the withdrawal records and the rules. Opened from the in-game
// cash widget and again after every successful withdrawal, through
// PopupManager::ShowDialog<RedPacketBorderUI>().
//
// The rows follow RedPackManager::configs: they are built for the tier ids the list holds and rebuilt
// whenever the list changes (a panel first opened before the tiers arrived gets its rows once they do).
// While shown, the balance redraws once per second and a WeChat login reported by the host binds the
// account. A withdrawal asked for without a bound account waits for the player's WeChat consent: a refusal
// says so; a consent says so and, once the server has bound the account, sends that withdrawal. Each
// showing uploads "maxlevel"; the interstitial "UI_Withdraw" is asked for once the opening
// animation has played.

#include "engine/GameObject.h"
#include "engine/Object.h"
#include "framework/PopupBase.h"

#include <optional>
#include <string>
#include <vector>

namespace engine {
class RectTransform;
class SkeletonAnimation;
class Text;
}  // namespace engine
class RedPacketItem;

class RedPacketBorderUI : public OrvoFramework::PopupBase {
public:
    /// Interstitial placement asked for when the opening animation has ended.
    static constexpr const char* kInterSituation = "UI_Withdraw";

    /// Name of the row template (a RedPacketItem) in the resource table.
    std::string packetItem = "RedPacketItem";
    /// The rows' container (a scroll view's content): row i sits i × rowPitch below its top.
    engine::Ref<engine::RectTransform> content;
    float rowPitch = 150;
    /// Shown while there are no tiers (before the server answered).
    engine::Ref<engine::GameObject> emptyTip;
    /// The balance in yuan and the total score.
    engine::Ref<engine::Text> txtMoney;
    engine::Ref<engine::Text> txtScore;
    /// Played once after a withdrawal (clip "animation"); hidden otherwise.
    engine::Ref<engine::SkeletonAnimation> getCashRig;
    /// The rows, in tier order.
    std::vector<engine::Ref<RedPacketItem>> packetItems;

    /// Builds the row of tier `id` at the end of the list.
    void AddItem(int id);
    /// Redraws the balance.
    void RefreshCash();
    /// Rebuilds the rows when the tier list changed, then refreshes every row.
    void RefreshRows();
    /// A WeChat login from the host: keeps the open id, binds it on the server and refreshes the rows.
    void OnLogin(const std::string& id);
    /// Tier `tierId` was asked for without a bound WeChat account: the host's consent carries it on.
    void AwaitConsent(const std::string& tierId);
    /// Tips of the consent.
    static constexpr const char* kConsentRefused = "未获得微信授权，无法提现";
    static constexpr const char* kConsentGiven = "微信授权成功，正在提现…";
    /// Shows and plays the withdrawal animation.
    void ShowGetCashRig();
    /// Button handlers: the withdrawal records and the rules popups.
    void OnRedPacketRecord();
    void OnRuleBtnClick();

    /// A withdrawal of tier `tierId` (row `index` when it was sent) was paid: marks the tier withdrawn in
    /// the player record (found by id in the current list, so a list replaced meanwhile marks the right
    /// flag), brings the panel up and plays the animation. Runs even when the panel had been closed.
    static void OnWithdrawSucceeded(const std::string& tierId, int index);

    /// The tier ids the rows were built for.
    const std::vector<std::string>& builtIds() const { return _builtIds; }

protected:
    void StartProc() override;
    void OnEnableProc() override;
    void OnDisableProc() override;
    void OnPopAnimEnd() override;

private:
    void RebuildRows();
    bool RowsMatchTiers() const;
    void OnTick();
    void OnLoginCancel();
    void OnBind();

    std::vector<std::string> _builtIds;
    bool _started = false;
    int _tickId = 0;
    int _loginListener = -1;
    int _loginCancelListener = -1;
    int _bindListener = -1;
    // The tier waiting for the player's WeChat consent, and whether it was given (the bind to come).
    std::optional<std::string> _consentTier;
    bool _consentGiven = false;
};
