#pragma once
// The rules of the cash economy's way out: the withdrawal tiers the game server sent, which of them the
// player may withdraw and the tip when not, plus the gate of the online red envelope. The player's
// counters are read from the live player record unless a caller passes a snapshot.
//
// Tier index = position in `configs`; the player record keeps one withdrawn flag per index, 17 in all,
// so at most kMaxTiers tiers are kept. The list is empty until the server answers; every rule answers
// sensibly with no tiers (nothing to withdraw, index 0).

#include "engine/Routine.h"
#include "framework/VelaSingleton.h"
#include "puzzle/cash/WithdrawConfig.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

class RedPackManager : public OrvoFramework::VelaSingleton<RedPackManager> {
public:
    /// Tiers the player record can track (its withdrawRecord flags).
    static constexpr int kMaxTiers = 17;

    /// The counters the tier rules read. `withdrawRecord[i]` is 1 when tier i has been withdrawn.
    struct Player {
        int videoNum = 0;
        int loginDay = 0;
        int totalScore = 0;
        std::array<int, kMaxTiers> withdrawRecord{};
    };

    /// The tiers in the server's order. Fill through SetConfigs so the tier cap holds.
    std::vector<WithdrawConfig> configs;
    /// The number of the tier withdrawn last in this run, counted from 1 (0 for none); set by the
    /// withdraw panel.
    static int& curGetLv() { return s_curGetLv.Get(); }

    /// Replaces the tiers with `tiers`; beyond kMaxTiers the rest are dropped and their ids logged.
    void SetConfigs(std::vector<WithdrawConfig> tiers);

    /// The first tier, in list order, not yet withdrawn; nullptr when all are, or there are none.
    const WithdrawConfig* GetCurConfig() const;
    const WithdrawConfig* GetCurConfig(const Player& player) const;
    /// The index of that very tier object in `configs` (identity, not equal values); 0 when not there.
    int GetWithDrawId(const WithdrawConfig& config) const;
    /// videoNumLimit of the tier at `id`; 0 when `id` is negative or past the end.
    int GetWithdrawConfigVideoLimit(int id) const;
    /// The video progress of a tier in per cent, 0..100: with p the previous tier's video limit,
    /// S = tierLimit − p the videos this tier adds, k = ⌊0.3 S⌋ and v = videoNum − p, the first k videos
    /// fill the first half (v / k × 50) and the rest the second (50 + (v − k) / (S − k) × 50). A zero
    /// denominator never divides: with k = 0 the first half is empty, and a tier that adds no videos is
    /// full once v ≥ S. The withdraw panel's rows and the game-over screen draw their bars with it.
    static float TierProgressPercent(int previousLimit, int tierLimit, int videoNum);
    /// Enough videos watched for this tier: videoNum >= videoNumLimit.
    bool GetCurRedPackStatus(const WithdrawConfig& config) const;
    bool GetCurRedPackStatus(const WithdrawConfig& config, const Player& player) const;
    /// Enough login days and game level for this tier.
    bool CheckExtraLimit(const WithdrawConfig& config) const;
    bool CheckExtraLimit(const WithdrawConfig& config, const Player& player) const;
    /// The tip for a tier that cannot be withdrawn yet: "登录天数不足N天" or "累计得分需要N分" once the
    /// videos suffice, "观看红包视频次数不够" in every other case (also when nothing is missing, since it
    /// is asked only for a tier that failed a check).
    std::string GetLimitString(const WithdrawConfig& config) const;
    std::string GetLimitString(const WithdrawConfig& config, const Player& player) const;
    /// Some tier not yet withdrawn meets all three limits now. The balance is the server's check.
    bool CheckGetCash() const;
    bool CheckGetCash(const Player& player) const;
    /// The index of the first tier not yet withdrawn; 0 when there is none.
    int GetCurConfigId() const;
    int GetCurConfigId(const Player& player) const;

    /// Why the online red envelope cannot be opened now, as the player's tip, in this order: the
    /// tutorial runs ("请先完成引导！"), today's cap is reached ("今日已领取完毕，请明天再来"), the cool-down
    /// runs ("冷却中，先玩会游戏吧~"). Absent when it can be opened.
    static std::optional<std::string> OnlineRedPackRefusal(bool inTutorial, bool onlineMax, bool onlineValid);
    /// The same for the live player record's daily count and cool-down (UserGameDataManager).
    static std::optional<std::string> OnlineRedPackRefusal(bool inTutorial);
    /// Counts one credited red envelope towards today's cap. Every envelope of the red-envelope popup
    /// counts, the start-of-game one too; the first-game gift does not.
    static void CountCreditedToday();
    /// Starts the online envelope's cool-down: it ends the configured redPacCoolDown seconds after the
    /// network time. Only the online envelope starts it.
    static void StartOnlineCoolDown();

    /// The live player record's counters.
    static Player LivePlayer();

private:
    int FirstOpenIndex(const Player& player) const;  // -1 when every tier is withdrawn

    static inline OrvoFramework::RunLocal<int> s_curGetLv;
};
