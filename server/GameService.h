#pragma once
// The game server's rules over its store: one JSON request in, one JSON answer out, for every action
// the game sends. Handle() may be called from any number of threads. Requests that touch the store
// queue for the writers (one thread per connection the store allows to write at once: one for SQLite),
// each of which runs a waiting group in one transaction (every request in a savepoint of its own, so a
// refused one undoes only itself) and answers them all after the group's commit: every change is
// durable when Handle() returns, and one commit serves many requests. A request that lost a race with
// another writer is undone and run again. The leaderboards answer from the boards (in memory, or shared
// in Redis), told of every committed change. It never trusts the client for money: balances only rise
// as far as counted videos explain, and a withdrawal is checked and paid inside one transaction with
// the player's row held, so repeated requests pay at most once.
//
// The actions live by domain in server/actions/ (accounts, cash, rankings, weeks); this class keeps
// the queue, the writers, the dispatch and the week's catch-up.
//
// Result codes ("ec") common to every action:
//    0 success; -1 a member is missing or has the wrong type; -2 no such player; -3 the open id does not
//    match the bound one; -4 server error; -5 no such withdrawal tier or leaderboard; -100 the body is
//    not one JSON
//    object (or is too large); -101 unknown action; -102 the action needs the player's session (Sessions.h).
// A "login" that would make a new player answers -20 when the client's address has made as many new
// players as configured in the last hour or 24 hours (newAccountsPerAddressHour, ...Day); a known
// player's login is never refused for it.
// Leaderboards ("rankGet"): "weeklyBestScore" (this week's best, players bound to WeChat only),
// "bestScore" and "totalPay" (withdrawn total); higher values first, equal values by player id,
// positions from 1; a player with no value (0) is not ranked and gets "rankIndex" 0.
// A withdrawal that is refused for the player's values answers "ec" 0 with a negative "status"
// (-1 count limit, -2 login days, -3 videos, -4 level, -5 balance, -6 the tier's day budget, -7 the
// player is banned). A banned player's weekly claim answers -21.
// Ranked scores are verified ones ("verifyGame", ScoreVerification): -9 the move log does not replay
// ("reason" says why), -10 the game has been verified already (its seed is used), -11 it replays to
// another score, -12 too many verifications of the player or from the client's address (try later),
// -13 the server is busy replaying others (try later), -14 the score does not beat the player's
// verified best of this week (not replayed), -15 the log's seed was not issued to this player
// ("gameSeed"). "gameSeed" (session action, "playerid") answers a new game's "seed" (16 hex digits).

#include "server/Calendar.h"
#include "server/Clock.h"
#include "server/Json.h"
#include "server/PayoutWorker.h"
#include "server/ServerConfig.h"
#include "server/actions/ActionContext.h"
#include "server/boards/Boards.h"
#include "server/store/Store.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace server {

class AccountActions;
class CashActions;
class RankingActions;
class ScoreVerification;
class WeekActions;
class BoardsKeeper;

class GameService {
public:
    /// Opens (or creates) the SQLite database at `dbPath` with boards in memory; ok() tells whether it
    /// worked. `clock` must outlive the service.
    GameService(const std::string& dbPath, ServerConfig config, const Clock& clock);
    /// Serves from `store` and `boards` (OpenStore, OpenBoards). Boards that need it are filled from
    /// the store first, and again whenever they need it later (Redis lost its keys, a change could not
    /// be sent), checked once a second on a thread of their own.
    GameService(std::unique_ptr<Store> store, std::unique_ptr<Boards> boards, ServerConfig config,
                const Clock& clock);
    ~GameService();
    GameService(const GameService&) = delete;
    GameService& operator=(const GameService&) = delete;

    bool ok() const { return _ok; }
    /// Why the store could not be opened (empty when ok()).
    const std::string& error() const { return _error; }
    /// Answers one request; never throws. The answer always has "ec" first. `bearer` is the session token
    /// the request carried (empty for none); `peer` the client's address as text (empty when unknown).
    Json Handle(const Json& request, std::string_view bearer = {}, std::string_view peer = {});
    /// Handle's answer written out (as json::Write writes it), with its "ec" and "status" (when it has
    /// one) for the log. Leaderboard pages are written from the text kept of them.
    struct Written {
        std::string text;
        int ec = 0;
        std::optional<std::int64_t> status;
    };
    Written HandleWritten(const Json& request, std::string_view bearer = {}, std::string_view peer = {});
    /// Bodies larger than this are recorded games (every other request is far smaller).
    static constexpr size_t kLargeBody = 8 * 1024;
    /// Whether a body of `size` bytes from `peer` is worth reading: a large one only while the address
    /// has verifications left, so a flood over its rate is refused before its body is parsed.
    bool AdmitsBody(size_t size, std::string_view peer);
    /// The answer to a body AdmitsBody refused.
    static Json RefusedBody();
    /// Whether `action` is run by a writer (Handle() then waits for its commit); every other action is
    /// answered from the configuration, the clock or the boards.
    static bool IsStored(std::string_view action);
    /// Where notes about suspicious requests (capped balance claims) go; stderr by default.
    void SetWarningSink(std::function<void(const std::string&)> sink);

    std::int64_t DayOf(std::int64_t ms) const { return _calendar.DayOf(ms); }
    std::string FormatTime(std::int64_t ms) const { return _calendar.FormatTime(ms); }
    std::int64_t WeekOf(std::int64_t ms) const { return _calendar.WeekOf(ms); }
    std::string WeekDate(std::int64_t week) const { return _calendar.WeekDate(week); }
    std::int64_t WeekEndMs(std::int64_t week) const { return _calendar.WeekEndMs(week); }

    /// Most requests a writer runs under one commit.
    static constexpr size_t kMaxGroup = 256;
    /// How often a request that lost a race with another writer runs again before it answers -4.
    static constexpr int kConflictRetries = 3;

    // The payout pipeline's steps, run by the payout worker through a writer (each committed before
    // it returns).
    /// Moves the orders that are due from review (0) to paying (3); returns the orders that are paying
    /// and held by no other worker.
    std::optional<std::vector<PayoutOrder>> ClaimPayouts(size_t limit);
    /// Paying (3) to paid (4), or to failed (5) with the amount returned once (`why` the provider's
    /// reason of a refusal, for the log); an order that is no longer paying is left alone (true).
    bool SettlePayout(const PayoutOrder& order, bool paid, const std::string& why = {});
    /// Runs `task` on a writer in a savepoint of its own (the operators' console: its reads and changes
    /// queue with the game's requests), kept when it returns true. False when it returned false, threw
    /// (logged) or the service is stopping. A task that lost a race runs again, so it must start afresh.
    bool RunConsoleTask(const std::function<bool(WriteContext&)>& task);
    /// Tells the payout worker that an order has become due.
    void WakePayouts();
    const ServerConfig& config() const { return _config; }

    // The configuration operators change while the servers run (server/LiveConfig.h): the difficulty
    // table, the tiers and the weekly brackets. The writers and the answers that read them hold a shared
    // lock; a new version is applied under the exclusive one, between two groups of requests.
    /// The version served (0: the configuration file's) and its document.
    std::int64_t liveVersion() const;
    Json LiveDocument() const;
    std::vector<WithdrawTier> LiveTiers() const;
    /// Checks `document` as the configuration file is checked, keeps it as the next version with its
    /// difficulty table (under the table's "version", which must not name another table already), writes
    /// the audit line of `operatorName` with the documents before and after, and serves it at once.
    /// Empty on success, else why it was refused.
    std::string ChangeLive(const Json& document, const std::string& operatorName);
    /// Serves the store's newest version when it is newer than the one served. Handle calls it every
    /// live::kRefreshMs of the clock.
    void RefreshLive();
    /// The leaderboards, for a console task that changes what they show (WriteContext::Remember).
    Boards& boards() { return *_boards; }

    /// Where the payout worker's provider keeps its ledger, for a SQLite database at `dbPath`.
    static std::string PaymentLedgerPath(const std::string& dbPath);

    /// Where an action runs.
    enum class ActionStore {
        kNone,         ///< on the caller's thread, from the configuration, the clock and the boards
        kWriter,       ///< on a writer, in the request's savepoint, past the session gate
        kWriterSteps,  ///< in steps of its own on writers and elsewhere; its first step passes the gate
    };
    struct Action;
    /// One request on its way to its action's handler.
    struct ActionCall {
        const Action& action;
        const Json& request;
        std::string_view bearer;
        std::string_view peer;
        /// The writer's context of a kWriter action; null otherwise.
        WriteContext* w = nullptr;
    };
    /// One action of the game's protocol. The one list of them (Actions()) is what Handle() routes by
    /// and what the session gate reads.
    struct Action {
        std::string_view name;
        ActionStore store;
        /// It reads or changes the stored values of the player it names ("playerid"), so it needs that
        /// player's live session (Sessions.h).
        bool needsSession;
        Json (*handler)(GameService& service, const ActionCall& call);
    };
    static std::span<const Action> Actions();
    /// The action called `name`; null for none.
    static const Action* FindAction(std::string_view name);

private:
    struct Job {
        const Json* request = nullptr;            // nullptr (and no task): only bring the week up to date
        const Action* action = nullptr;           // the request's action
        std::string bearer;                       // the session token the request carried
        std::string peer;                         // the client's address, empty when unknown
        std::function<Json(WriteContext&)> task;  // the server's own work, run on a writer
        std::promise<Json> answer;
    };

    void Start();
    /// Takes the store's WeChat proof key (made at its first start) when none is configured.
    bool KeepWechatProofKey(StoreConnection& connection);
    Json Submit(const Json* request, std::string_view bearer = {},
                std::function<Json(WriteContext&)> task = {}, std::string_view peer = {},
                const Action* action = nullptr);
    void StartPayouts();
    void WriterLoop(StoreConnection& connection);
    void RunGroup(StoreConnection& connection, std::vector<Job*>& group);
    /// Runs the group from `start` in one transaction and answers what it ran; where it stopped.
    size_t RunPart(StoreConnection& connection, std::vector<Job*>& group, size_t start);
    /// One request in its savepoint, run again after a lost race. Nullopt when a lock it needs is busy
    /// and it is not `first` in its transaction: it then runs first in the next.
    std::optional<Json> RunJob(WriteContext& w, Job& job, std::optional<std::int64_t>& settledWeek,
                               bool first);
    /// A kWriter action's request, on its writer.
    Json Dispatch(WriteContext& w, const Job& job);
    /// The session gate; nullopt when the action may run.
    std::optional<Json> RefusedSession(WriteContext& w, const Action& action, const Json& request,
                                       std::string_view bearer);
    /// "verifyGame": checked on a writer, replayed on the verification pool, written on a writer.
    Json VerifyGame(const ActionCall& call);

    static const Action kActions[];
    /// Settles every week before the current one that has not been settled, in a savepoint of its own;
    /// `settledWeek` is the week up to which this writer's group has done so.
    void CatchUpWeek(WriteContext& w, std::optional<std::int64_t>& settledWeek);
    void Warn(const std::string& text);

    ServerConfig _config;
    const Clock& _clock;
    Calendar _calendar;
    std::unique_ptr<Store> _store;
    std::unique_ptr<Boards> _boards;
    std::unique_ptr<BoardsKeeper> _boardsKeeper;
    std::unique_ptr<ScoreVerification> _verification;
    std::unique_ptr<ServiceContext> _context;
    std::unique_ptr<AccountActions> _accounts;
    std::unique_ptr<CashActions> _cash;
    std::unique_ptr<RankingActions> _rankings;
    std::unique_ptr<WeekActions> _weeks;
    bool _ok = false;
    std::string _error;
    std::unique_ptr<PaymentProvider> _provider;
    std::unique_ptr<PayoutWorker> _payouts;
    std::function<void(const std::string&)> _warningSink;
    std::mutex _sinkMutex;

    // The writers' queue.
    std::mutex _queueMutex;
    std::condition_variable _queueSignal;
    std::vector<Job*> _queue;
    bool _stopping = false;
    std::vector<std::unique_ptr<StoreConnection>> _connections;
    std::vector<std::thread> _writers;

    // The configuration's live part (see RefreshLive).
    mutable std::shared_mutex _liveMutex;
    /// Held by a version waiting to be applied: readers that come meanwhile wait behind it, so that a
    /// stream of overlapping readers never keeps it out.
    mutable std::mutex _liveGate;
    /// A reader's hold on the live part.
    std::shared_lock<std::shared_mutex> ReadLive() const;
    std::int64_t _liveVersion = 0;
    std::mutex _liveCheckMutex;
    std::int64_t _liveCheckedMs = 0;
    /// Serves `config`'s live part as version `version` (holding the exclusive lock).
    void ServeLive(const ServerConfig& config, std::int64_t version);

    // The week up to which settlement has run, shared by the writers.
    std::mutex _weekMutex;
    std::optional<std::int64_t> _settledWeek;
};

}  // namespace server
