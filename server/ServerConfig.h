#pragma once
// Everything the server reads from its one JSON configuration file: the withdrawal tiers, the money
// guard's amounts, the server's time zone, the answer scrambling, the custom values and the remote game
// configuration document, and the weekly board's reward brackets. Every key is optional; a missing key keeps
// the default documented in server/README.md, so an empty object (or no file at all) gives a server a player
// can use locally.

#include "server/Connections.h"
#include "server/Json.h"
#include "server/Sessions.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace server {

/// One withdrawal tier; `id` is the "degree" the game sends.
struct WithdrawTier {
    int id = 0;
    std::int64_t cash = 0;              ///< fen paid out
    std::int64_t loginDayLimit = 0;     ///< login days the player must have
    std::int64_t videoNumLimit = 0;     ///< counted videos the player must have (cumulative)
    std::int64_t levelLimit = 0;        ///< "maxlevel" (total score) the player must have
    std::int64_t countLimit = 1;        ///< withdrawals of this tier per player
    std::int64_t dailyAmountLimit = 0;  ///< fen this tier pays out per server day to all players; 0 = none
};

/// One reward bracket of the weekly board: the final positions `startIndex`..`endIndex` (inclusive,
/// from 1) each receive `cash` fen.
struct WeekRankBracket {
    int degree = 0;  ///< the bracket's tier, which picks its icon in the game
    std::int64_t startIndex = 0;
    std::int64_t endIndex = 0;
    std::int64_t cash = 0;
    std::string title;
};

/// How recorded games are verified ("verification" in the configuration file).
struct VerificationSettings {
    /// Threads that replay recorded games, outside the writers.
    int threads = 2;
    /// Games that may wait for a replay thread; one more is refused as busy. Each waiting game holds an
    /// event thread of the HTTP server (GameServer::kWorkers), so this stays well below their count.
    int queue = 16;
    /// Verifications a player may ask for per minute (a burst of as many, then one per 60/n s).
    int perPlayerPerMinute = 6;
    /// Verifications one client address may ask for per minute.
    int perAddressPerMinute = 60;
    /// Unused game seeds a player may hold; issuing one more forgets the oldest. The game asks for one at
    /// every start and every new game, so this is also how many app starts a saved game may span and
    /// still be ranked.
    int maxUnusedSeeds = 32;
    /// Accept only games whose seed this server issued to the player (off: also games of a seed of the
    /// client's own, for a peer that cannot ask for seeds).
    bool requireIssuedSeed = true;
};

struct ServerConfig {
    /// Offset of the server's time zone from UTC; login days and record times use it.
    int utcOffsetMinutes = 480;
    /// The largest amount one red envelope can credit, in fen; each counted video explains this much.
    std::int64_t maxRedEnvelope = 200;
    /// The one first-game gift, in fen, explained without a video.
    std::int64_t firstGameGift = 200;
    /// Answer scrambling: when on, request bodies arrive scrambled with `encryptKey` and answers leave
    /// as a JSON array of bytes scrambled with `decryptKey`.
    bool scramble = false;
    std::int32_t encryptKey = 0;
    std::int32_t decryptKey = 0;
    std::vector<WithdrawTier> tiers;
    /// The weekly board's reward brackets, in ascending positions, never overlapping.
    std::vector<WeekRankBracket> weekRankBrackets;
    /// How long a weekly reward can be claimed, counted from the week's end.
    std::int64_t weekRankValidityDays = 7;
    std::int64_t late = 0;             ///< "late" of "getLate"
    std::int64_t realName = 0;         ///< "realname" of "getLate"
    Json adId = Json::object();        ///< "adid" of "getAdId"
    Json gameConfig = Json::object();  ///< "gameConfig" of "getGameConfig"
    /// Folder of the game's rule assets (BoardLayout.json, HexGroupConfig/, GameConfigDefault.json), with
    /// which recorded games are replayed; the built game's assets by default.
    std::string rulesDir;
    /// Rank the "bestScore" and "weeklyBestScore" values a client uploads, unverified, as well as the
    /// verified ones: only for a peer that cannot send recorded games. Off by default.
    bool rankUnverifiedScores = false;

    /// Shortest time between two counted video events of one player; events sent sooner are not
    /// counted. The shortest rewarded video lasts this long.
    std::int64_t videoMinIntervalSeconds = 15;
    /// How long a player's withdrawals wait in review (status 0) until one of them has been paid.
    std::int64_t firstWithdrawalHoldSeconds = 86'400;
    /// How withdrawals are reviewed: kHold waits out firstWithdrawalHoldSeconds; kManual keeps first
    /// withdrawals (and those above manualReviewAboveFen, when set) in review until an operator approves
    /// or rejects them in the console; kOff pays every withdrawal at once.
    enum class ReviewMode { kHold, kManual, kOff };
    ReviewMode reviewMode = ReviewMode::kHold;
    /// With kManual, withdrawals of more than this many fen wait for a reviewer too; 0 for none.
    std::int64_t manualReviewAboveFen = 0;
    /// The simulated payment provider: how long its answer takes, and the share of payments it refuses.
    std::int64_t payoutDelayMs = 1'000;
    double payoutFailureRate = 0;
    SessionSettings sessions;  ///< player sessions (Sessions.h)
    VerificationSettings verification;
    /// New players one client address may make by logging in, in an hour and in 24 hours, counted in
    /// the store (so across every instance sharing it); 0 for no limit. A login past either is refused
    /// (ec::kTooManyAccounts). Players the server makes itself (demo players) are not counted.
    std::int64_t newAccountsPerAddressHour = 30;
    std::int64_t newAccountsPerAddressDay = 200;
    ConnectionSettings connections;  ///< bounds on connections, trusted proxies (Connections.h)

    /// The configuration with every default.
    static ServerConfig Defaults();
    /// Defaults overridden by the members of `document`; nullopt with `error` set when a member has the
    /// wrong type or a value out of range.
    static std::optional<ServerConfig> FromJson(const Json& document, std::string& error);
    /// Reads and applies the file at `path`.
    static std::optional<ServerConfig> Load(const std::string& path, std::string& error);

    /// The tier with this id, or nullptr.
    const WithdrawTier* FindTier(std::int64_t id) const;
};

}  // namespace server
