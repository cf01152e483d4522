#pragma once
// One row of the withdraw panel: a withdrawal tier with its amount, the video progress towards it and
// its withdraw button. Row states: locked (grey button, bar filling) → ready (active button, full-bar
// mark) once the videos suffice → withdrawn (no button, withdrawn mark) once the server confirmed.
// A ready row whose login-day or level condition fails keeps the active button; a click gives the tip.
//
// The row keeps its tier index and re-reads the tier from RedPackManager::configs at every refresh, so a
// list replaced by a server answer never leaves it holding a stale tier; an index past the end of a
// shorter list shows nothing and withdraws nothing. While active it refreshes once per second.

#include "engine/GameObject.h"
#include "engine/Object.h"
#include "framework/UpdatableKinetic.h"
#include "puzzle/cash/WithdrawConfig.h"

#include <string>

namespace engine {
class Slider;
class Text;
}  // namespace engine

class RedPacketItem : public OrvoFramework::UpdatableKinetic {
public:
    /// Withdraw button, active and grey look; both withdraw when clicked (the grey one gives the tip).
    engine::Ref<engine::GameObject> btnGet;
    engine::Ref<engine::GameObject> btnGray;
    /// Video progress 0..1 and its per cent text.
    engine::Ref<engine::Slider> adSlider;
    engine::Ref<engine::Text> txtPercent;
    /// The tier's amount, "0.30".
    engine::Ref<engine::Text> txtCount;
    /// The tier's video condition ("看视频3次") and its other conditions ("登录2天 · 累计2000分"), optional.
    engine::Ref<engine::Text> txtCondition;
    engine::Ref<engine::Text> txtExtraCondition;
    /// Withdrawn mark and full-bar mark.
    engine::Ref<engine::GameObject> imgIsGet;
    engine::Ref<engine::GameObject> imgIsGetSlider;

    /// "100%" for a full bar or a withdrawn tier, "0%" for an empty one, else the rounded whole per cent.
    static std::string PercentText(float percent, bool withdrawn);
    /// The tier's conditions as the row shows them: the videos, then login days and score when asked for.
    static std::string ConditionText(const WithdrawConfig& tier);
    static std::string ExtraConditionText(const WithdrawConfig& tier);

    /// Gives the row tier `id` (an index into RedPackManager::configs) and refreshes it.
    void Inits(int id);
    /// Buttons and marks from the live player record.
    void RefreshButton();
    /// RefreshButton, then the bar, per cent and amount.
    void RefreshStatus();
    /// The withdraw action: sends nothing for a withdrawn tier, while a withdrawal is in flight, or for
    /// a tier id that is not a decimal number; asks for the WeChat login when none is bound; otherwise
    /// withdraws, or shows why it cannot.
    void GetCash();

    int id() const { return _id; }
    bool isCanTake() const { return _isCanTake; }
    /// The row's tier in the current list, or nullptr when the index is past its end.
    const WithdrawConfig* Tier() const;
    /// The tier withdrawn (flag 1 in the player record).
    bool IsWithdrawn() const;

    void OnUpdate() override { RefreshStatus(); }

protected:
    void OnEnable() override;

private:
    void ShowEmpty();

    int _id = -1;
    WithdrawConfig _withdrawConfig;
    bool _isCanTake = false;
    bool _isInit = false;
};
