#pragma once
// The one persisted record of the player: server and WeChat identity, settings, scores, cash balance and
// withdrawn total, the server's counters, the withdrawal-tier flags, the last weekly ranking, and the day
// counters and cool-down ends of the online red envelope. Stored under "UserGameData"; its holder is
// UserGameDataManager, which also offers the values derived from it.
//
// Date-time fields hold DateTime ticks (100 ns since 0001-01-01 00:00) of a local time; 0 is 0001-01-01.

#include "engine/store/Record.h"
#include "framework/DataBase.h"
#include "framework/TimeValue.h"
#include "puzzle/server/RankHistory.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

class UserGameData : public OrvoFramework::DataBase {
public:
    /// Tier flags kept; tiers beyond this many are not offered.
    static constexpr int kWithdrawTierCount = 17;

    /// The game server's id of this player; 0 until the first login answer.
    int playerId = 0;
    /// WeChat open id, set when the host reports a WeChat login; absent until then.
    std::optional<std::string> openId;
    std::optional<std::string> nickName;
    /// Address of the WeChat avatar picture.
    std::optional<std::string> avatarUrl;
    bool isMusicOn = true;
    bool isSoundOn = true;
    int bestScore = 0;
    /// Best score of the current week.
    int weeklyBest = 0;
    /// Sum of all scores; the server's "maxlevel", the withdrawal tiers' game level.
    int totalScore = 0;
    /// Drag style: 0 = the dragged piece is held offset from the finger, 1 = regular.
    int operationHabit = 0;
    /// Progress of the first-game tutorial; -1 before it started.
    int tutorialStep = -1;
    bool isAgreePrivacy = false;
    /// Cash balance in fen.
    int totalCash = 0;
    /// Total withdrawn, in fen.
    int totalPay = 0;
    /// Login days and consecutive login days, counted by the server only.
    int loginDay = 0;
    int continuousLoginDay = 0;
    /// Rewarded red-envelope videos watched (server count, raised locally per credited envelope).
    int videoNum = 0;
    /// Games started.
    int gameCount = 0;
    /// The leaderboard has been opened once.
    bool isOpenRank = false;
    Puzzle::RankHistory rankHistory;
    /// Per withdrawal tier in tier order: 1 = withdrawn.
    std::array<int, kWithdrawTierCount> withdrawRecord{};
    /// Online red envelopes credited on the stamped network day; read through the holder (daily reset).
    OrvoFramework::TimeValue<int> onlineRedPackCount;
    /// Piece-refresh items held.
    int refreshItemCount = 2;
    /// Refresh items still to be had for videos on the stamped day; read through the holder.
    OrvoFramework::TimeValue<int> refreshVideoLimit;
    /// End of the online red envelope's cool-down (ticks, local time).
    int64_t onlineRedPackTimeEnd = 0;
    /// End of the cool-down of a refresh-item video (ticks, local time).
    int64_t videoForRefreshTimeEnd = 0;
    /// The player has gone to the store's comment page.
    bool isComment = false;
    /// Fen credited on this device that the server has not confirmed yet (part of totalCash).
    int unsentCash = 0;
    /// Rewarded videos counted on this device whose event the server has not confirmed yet (part of
    /// videoNum).
    int unsentVideos = 0;

    HONEYCOMB_RECORD(UserGameData, playerId, openId, nickName, avatarUrl, isMusicOn, isSoundOn, bestScore,
                     weeklyBest, totalScore, operationHabit, tutorialStep, isAgreePrivacy, totalCash,
                     totalPay, loginDay, continuousLoginDay, videoNum, gameCount, isOpenRank, rankHistory,
                     withdrawRecord, onlineRedPackCount, refreshItemCount, refreshVideoLimit,
                     onlineRedPackTimeEnd, videoForRefreshTimeEnd, isComment, unsentCash, unsentVideos)
};
