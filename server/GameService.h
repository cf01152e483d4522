#pragma once
// The game server's rules over its SQLite database: one JSON request in, one JSON answer out, for every
// action the game sends. It owns one connection, guarded by a mutex, so Handle() may be called from any
// number of threads; every change is one transaction and is on disk when Handle() returns (WAL with
// full sync). It never trusts the client for money: balances only rise as far as counted videos explain,
// and a withdrawal is checked and paid inside one transaction, so repeated requests pay at most once.
//
// Result codes ("ec") common to every action:
//    0 success; -1 a member is missing or has the wrong type; -2 no such player; -3 the open id does not
//    match the bound one; -4 server error; -5 no such withdrawal tier or leaderboard; -100 the body is
//    not one JSON
//    object (or is too large); -101 unknown action.
// Leaderboards ("rankGet"): "weeklyBestScore" (this week's best, players bound to WeChat only),
// "bestScore" and "totalPay" (withdrawn total); higher values first, equal values by player id,
// positions from 1; a player with no value (0) is not ranked and gets "rankIndex" 0.
// A withdrawal that is refused for the player's values answers "ec" 0 with a negative "status"
// (-1 count limit, -2 login days, -3 videos, -4 level, -5 balance, -6 the tier's day budget).

#include "server/Clock.h"
#include "server/Json.h"
#include "server/ServerConfig.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

struct sqlite3;

namespace server {

class Statement;

namespace ec {
inline constexpr int kOk = 0;
inline constexpr int kMissing = -1;
inline constexpr int kNoPlayer = -2;
inline constexpr int kOpenIdMismatch = -3;
inline constexpr int kServerError = -4;
inline constexpr int kNoTier = -5;
inline constexpr int kBadBody = -100;
inline constexpr int kUnknownAction = -101;
}  // namespace ec

class GameService {
public:
    /// Opens (or creates) the database at `dbPath`; ok() tells whether it worked. `clock` must outlive
    /// the service.
    GameService(const std::string& dbPath, ServerConfig config, const Clock& clock);
    ~GameService();
    GameService(const GameService&) = delete;
    GameService& operator=(const GameService&) = delete;

    bool ok() const { return _db != nullptr; }
    /// Answers one request; never throws. The answer always has "ec" first.
    Json Handle(const Json& request);
    /// Where notes about suspicious requests (capped balance claims) go; stderr by default.
    void SetWarningSink(std::function<void(const std::string&)> sink);

    /// The server day (days since 1970-01-01 in the server's time zone) of a moment.
    std::int64_t DayOf(std::int64_t ms) const;
    /// "yyyy-MM-dd HH:mm:ss" of a moment in the server's time zone.
    std::string FormatTime(std::int64_t ms) const;

private:
    struct Player;
    struct Statements;

    Json Login(const Json& request);
    Json ServerTimeStamp();
    Json GetPlayerData(const Json& request);
    Json UpdatePlayerData(const Json& request);
    Json BindWxOpenid(const Json& request);
    Json GetGameConfig();
    Json GetWithdrawConfig();
    Json Withdraw(const Json& request);
    Json WithdrawRecord(const Json& request);
    Json GetLate();
    Json GetAdId();
    Json RankGet(const Json& request);

    bool LoadPlayer(std::int64_t id, Player& player);
    bool Exec(const char* sql);
    void Warn(const std::string& text);

    ServerConfig _config;
    const Clock& _clock;
    sqlite3* _db = nullptr;
    std::unique_ptr<Statements> _sql;
    std::mutex _mutex;
    std::function<void(const std::string&)> _warningSink;
};

}  // namespace server
