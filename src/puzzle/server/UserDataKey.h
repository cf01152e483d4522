#pragma once
// The names under which the game server stores the player's values, and the "info" lists of the
// player-data and leaderboard requests built from them.

#include <array>
#include <string>

namespace Puzzle {

class UserDataKey {
public:
    static constexpr const char* kNickName = "nickname";
    static constexpr const char* kAvatarUrl = "avatarurl";
    /// The record's totalScore.
    static constexpr const char* kTotalScore = "maxlevel";
    static constexpr const char* kTotalCash = "totalcash";
    /// The stored withdrawn total; not the same key as kRankTotalPay, which differs only in case.
    static constexpr const char* kTotalPay = "totalpay";
    static constexpr const char* kVideoNum = "videonum";
    static constexpr const char* kLoginDay = "loginday";
    static constexpr const char* kContinuousLoginDay = "continuousloginday";
    /// The record's withdrawRecord.
    static constexpr const char* kWithdrawRecord = "withdrawalrecord";
    /// Also a leaderboard name.
    static constexpr const char* kBestScore = "bestScore";
    /// The record's weeklyBest; also a leaderboard name.
    static constexpr const char* kWeeklyBestScore = "weeklyBestScore";
    /// The withdrawn total as a leaderboard value; also a leaderboard name.
    static constexpr const char* kRankTotalPay = "totalPay";
    /// The record's rankHistory.
    static constexpr const char* kHistoryRankIndex = "historyRankIndex";

    /// Every key above, in the order listed.
    static constexpr std::array<const char*, 13> kAllKeys = {
        kNickName,        kAvatarUrl,    kTotalScore,         kTotalCash,      kTotalPay,
        kVideoNum,        kLoginDay,     kContinuousLoginDay, kWithdrawRecord, kBestScore,
        kWeeklyBestScore, kRankTotalPay, kHistoryRankIndex};

    /// Compact JSON array of all keys in the order listed: the "info" of the player-data request.
    static std::string GetKeysJsonArray();
    /// Compact JSON array ["nickname","avatarurl"]: the "info" of the leaderboard requests.
    static std::string GetRankParam();
};

}  // namespace Puzzle
