#pragma once
// The game's catalogue of analytics reports: each member builds one event or one set of user properties
// with its members in a fixed order and sends it through TrackingManager. Amounts in yuan are taken as
// single-precision values and widened to double before writing. Main thread only.

#include "engine/json/Json.h"

#include <string>

class TrackHelper {
public:
    // Events sent with Track(eid), without properties.
    static constexpr const char* kGameStart = "game_start";  ///< a game starts, before the board is set up
    static constexpr const char* kAppEnd = "app_end";        ///< the app quits, and each time it is paused
    static constexpr const char* kRankTrigger = "rank_trigger";  ///< the leaderboard button opens it
    static constexpr const char* kRankExplainTrigger = "rank_explain_trigger";  ///< weekly reward's rules
    static constexpr const char* kRankBundle = "rank_bundle";  ///< WeChat bound with the own rank row shown
    /// Situations of "getCash" for a withdrawal.
    static constexpr const char* kCashNormal = "normal";  ///< a withdrawal tier
    static constexpr const char* kCashRank = "rank";      ///< a weekly rank reward
    /// red_type of a red envelope credited during a game.
    static constexpr const char* kRedTypeGame = "game";

    /// What one lost game reports in "game_over".
    struct GameOverStats {
        float duration = 0;   ///< seconds played; reported cut toward zero
        int step = 0;         ///< pieces placed outside the tutorial
        int crush = 0;        ///< placements that cleared at least one line
        int lots_crush2 = 0;  ///< placements that cleared exactly 2 lines
        int lots_crush3 = 0;  ///< exactly 3 lines
        int lots_crush4 = 0;  ///< 4 or more lines
        long long score = 0;
        int refreshItem = 0;  ///< piece refreshes used
        bool is_revival = false;
        bool is_first = false;  ///< the player's first game (game counter below 2)
        int comboCnt = 0;       ///< clearing placements counted by the game controller
        int comboMax = 0;       ///< largest clearing streak value reached
    };

    /// Event `eid` without properties.
    static void Track(const std::string& eid);
    /// Event "guide" with {"guide_step"}, then the same object as user properties (set).
    static void Guide(int guide_step);
    /// Event "game_over" with its properties in the fixed order.
    static void GameOver(const GameOverStats& stats);
    /// Everything a lost game reports, in order: "total_score" and "top_score" (set), "total_game"
    /// (add 1), then the "game_over" event.
    static void ReportLoss(long long total_score, long long top_score, const GameOverStats& stats);
    /// Event "getCash" for a successful withdrawal: {"cash_situation", "cash_lv"}.
    static void GetCash(int cash_lv, const std::string& sit);
    /// Event "getCash" for a credited red envelope: {"red_value" (yuan), "red_type"}.
    static void GetRedPacket(float red_value, const std::string& red_type);
    /// User property (set) "current_cash": the balance in yuan.
    static void CurrentCrush(float current_crush);
    /// User property (set) "current_cashLv": the withdrawn tier's level plus 1.
    static void CurrentCrushLv(int current_crushLv);
    /// User property (set) "total_score".
    static void TotalScore(long long total_score);
    /// User property (set) "top_score".
    static void BestScore(long long top_score);
    /// User property (add) "total_game".
    static void TotalGame(int total_game);
    /// User property (add) "reward_video_times".
    static void RewardVideoTimes(int reward_video_times);
    /// User property (add) "interstitial_times".
    static void InterstitialTimes(int interstitial_times);
    /// User property (add) "splash_times".
    static void SplashTimes(int splash_times);

private:
    static engine::OrderedJson GameOverProperties(const GameOverStats& stats);
};
