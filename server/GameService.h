#pragma once
// The game server's rules over its SQLite database: one JSON request in, one JSON answer out, for every
// action the game sends. It owns one connection, guarded by a mutex, so Handle() may be called from any
// number of threads. Requests that touch the database queue for one writer thread, which runs each
// waiting group in one transaction (every request in a savepoint of its own, so a refused one undoes
// only itself) and answers them all after the group's commit: every change is on disk when Handle()
// returns (WAL with full sync), and one sync serves many requests. The leaderboards answer from
// memory (RankBoards), told of every committed change. It never trusts the client for money: balances only
// rise as far as counted videos explain, and a withdrawal is checked and paid inside one transaction, so
// repeated requests pay at most once.
//
// Result codes ("ec") common to every action:
//    0 success; -1 a member is missing or has the wrong type; -2 no such player; -3 the open id does not
//    match the bound one; -4 server error; -5 no such withdrawal tier or leaderboard; -100 the body is
//    not one JSON
//    object (or is too large); -101 unknown action; -102 the action needs the player's session (Sessions.h).
// Leaderboards ("rankGet"): "weeklyBestScore" (this week's best, players bound to WeChat only),
// "bestScore" and "totalPay" (withdrawn total); higher values first, equal values by player id,
// positions from 1; a player with no value (0) is not ranked and gets "rankIndex" 0.
// A withdrawal that is refused for the player's values answers "ec" 0 with a negative "status"
// (-1 count limit, -2 login days, -3 videos, -4 level, -5 balance, -6 the tier's day budget).
// Ranked scores are verified ones ("verifyGame", ScoreVerification): -9 the move log does not replay
// ("reason" says why), -10 the game has been verified already, -11 it replays to another score.

#include "server/Clock.h"
#include "server/Json.h"
#include "server/PayoutWorker.h"
#include "server/RankBoards.h"
#include "server/ServerConfig.h"
#include "server/Sessions.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct sqlite3;

namespace server {

class ScoreVerification;
class Statement;

namespace ec {
inline constexpr int kOk = 0;
inline constexpr int kMissing = -1;
inline constexpr int kNoPlayer = -2;
inline constexpr int kOpenIdMismatch = -3;
inline constexpr int kServerError = -4;
inline constexpr int kNoTier = -5;
inline constexpr int kRewardTaken = -6;
inline constexpr int kRewardExpired = -7;
inline constexpr int kNoReward = -8;
inline constexpr int kBadBody = -100;
inline constexpr int kUnknownAction = -101;
/// The action needs the named player's session and the request did not carry it (or it expired): the
/// game logs in again.
inline constexpr int kNoSession = -102;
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
    /// Why the database could not be opened (empty when ok()).
    const std::string& error() const { return _error; }
    /// Answers one request; never throws. The answer always has "ec" first. `bearer` is the session token
    /// the request carried (empty for none).
    Json Handle(const Json& request, std::string_view bearer = {});
    /// Where notes about suspicious requests (capped balance claims) go; stderr by default.
    void SetWarningSink(std::function<void(const std::string&)> sink);

    /// The server day (days since 1970-01-01 in the server's time zone) of a moment.
    std::int64_t DayOf(std::int64_t ms) const;
    /// "yyyy-MM-dd HH:mm:ss" of a moment in the server's time zone.
    std::string FormatTime(std::int64_t ms) const;
    /// The week (Monday to Sunday, server time) of a moment; weeks are numbered from the one holding
    /// 1970-01-01.
    std::int64_t WeekOf(std::int64_t ms) const;
    /// "yyyy-MM-dd" of a week's Monday: the "recordDate" of its rewards and the "date" of its
    /// "historyRankIndex".
    std::string WeekDate(std::int64_t week) const;
    /// The moment a week ends (the next Monday 00:00 server time).
    std::int64_t WeekEndMs(std::int64_t week) const;

    /// Most requests the writer runs under one commit.
    static constexpr size_t kMaxGroup = 256;

    // The payout pipeline's steps, run by the payout worker through the writer (each committed
    // before it returns).
    /// Moves the orders that are due from review (0) to paying (3); returns every order that is paying.
    std::optional<std::vector<PayoutOrder>> ClaimPayouts(size_t limit);
    /// Paying (3) to paid (4), or to failed (5) with the amount returned once; an order that is no
    /// longer paying is left alone (true).
    bool SettlePayout(const PayoutOrder& order, bool paid);
    /// Where the payout worker's provider keeps its ledger, for a database at `dbPath`.
    static std::string PaymentLedgerPath(const std::string& dbPath);

private:
    struct Player;
    struct Statements;
    struct PayoutStatements;
    struct PayoutStatementsDeleter {
        void operator()(PayoutStatements* statements) const;  // in Payouts.cpp, where they are complete
    };
    struct Job {
        const Json* request = nullptr;  // nullptr (and no task): only bring the week up to date
        std::string bearer;             // the session token the request carried
        std::function<Json()> task;     // the server's own work, run on the writer
        std::promise<Json> answer;
    };

    Json Submit(const Json* request, std::string_view bearer = {}, std::function<Json()> task = {});
    bool Fail(const std::string& error);
    void StartPayouts(const std::string& dbPath);
    Json ClaimPayoutsNow(size_t limit, std::vector<PayoutOrder>& orders);
    Json SettlePayoutNow(const PayoutOrder& order, bool paid);
    void WriterLoop();
    void CheckpointLoop(const std::string& dbPath);
    void RunGroup(std::vector<Job*>& group);
    Json Dispatch(const Json& request, const std::string& bearer);
    void LoadBoards();
    /// Settles every week before the current one that has not been settled; in the open transaction.
    bool CatchUpWeek();
    bool SettleWeek(std::int64_t week);
    /// Queues the player's ranked values and profile for the boards, applied after the commit.
    void Remember(const Player& player);

    Json Login(const Json& request, const std::string& bearer);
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
    Json GetWeekRankWithdrawConfig(const Json& request);
    Json GetWeekRankCanWithdrawData(const Json& request);
    Json WeekRankWithdraw(const Json& request);
    Json WeekRankWithdrawRecord(const Json& request);
    Json VerifyGame(const Json& request);

    bool LoadPlayer(std::int64_t id, Player& player);
    /// Loads the player and queues their values for the boards (Remember).
    bool RememberPlayer(std::int64_t id);
    bool Exec(const char* sql);
    void Warn(const std::string& text);

    ServerConfig _config;
    const Clock& _clock;
    sqlite3* _db = nullptr;
    std::string _error;
    std::unique_ptr<Statements> _sql;
    std::unique_ptr<PayoutStatements, PayoutStatementsDeleter> _payoutSql;
    std::unique_ptr<PaymentProvider> _provider;
    std::unique_ptr<PayoutWorker> _payouts;
    std::unique_ptr<SessionStore> _sessions;
    RankBoards _boards;
    std::unique_ptr<ScoreVerification> _verification;
    std::function<void(const std::string&)> _warningSink;
    std::mutex _sinkMutex;

    // The writer's queue.
    std::mutex _queueMutex;
    std::condition_variable _queueSignal;
    std::vector<Job*> _queue;
    bool _stopping = false;
    std::thread _writer;
    std::condition_variable _checkpointSignal;
    std::thread _checkpointer;
    std::atomic<int> _walPages{0};  // pages in the log at the last checkpoint

    // Writer-thread state.
    std::int64_t _now = 0;                     // the clock when the current request started
    std::optional<std::int64_t> _settledWeek;  // the week up to which settlement has run
    std::vector<std::function<void()>> _afterCommit;
    int _checkpointError = 0;  // the last failure of the writer's own checkpoint, logged once
};

}  // namespace server
