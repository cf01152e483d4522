/*
 * Answers the game's JSON requests from a store and ranking boards. Handle() finds the action's
 * row in kActions and either answers on the calling thread or queues a Job through Submit(), whose
 * caller waits on a future. Writer threads, one per store connection, run jobs in groups: one
 * transaction, a savepoint per job, then commit, board changes and answers, in that order.
 * Payouts, console tasks and configuration checks share that queue. Writers hold the served
 * configuration's lock shared while they work, and ServeLive() takes it exclusively. A failed
 * Start() leaves _ok false, and well-formed requests then get kServerError.
 */
#include "server/GameService.h"

#include "server/LiveConfig.h"
#include "server/ScoreVerification.h"
#include "server/Sessions.h"
#include "server/actions/AccountActions.h"
#include "server/actions/CashActions.h"
#include "server/actions/RankingActions.h"
#include "server/actions/WeekActions.h"
#include "server/boards/BoardsKeeper.h"
#include "server/boards/RankBoards.h"
#include "server/store/SqliteStore.h"

#include <algorithm>
#include <cstdio>

namespace server {

// The calendar reads the member _config, since the parameter has been moved from by then. Members
// are initialised in declaration order, so _config has to stay declared before _calendar.
GameService::GameService(const std::string& dbPath, ServerConfig config, const Clock& clock)
    : _config(std::move(config)), _clock(clock), _calendar(_config.utcOffsetMinutes) {
    _store = std::make_unique<SqliteStore>(dbPath, _config.rankUnverifiedScores);
    _boards = std::make_unique<RankBoards>();
    Start();
}

// A null store or null boards is accepted here and turned into an error text by Start(), so the
// constructor itself does not fail on them.
GameService::GameService(std::unique_ptr<Store> store, std::unique_ptr<Boards> boards, ServerConfig config,
                         const Clock& clock)
    : _config(std::move(config)),
      _clock(clock),
      _calendar(_config.utcOffsetMinutes),
      _store(std::move(store)),
      _boards(std::move(boards)) {
    Start();
}

// Brings the service up on the constructing thread. Each early return leaves _ok false and the
// reason in _error, with no writer running, so the destructor has no thread to join. The action
// objects may then be null, which is why the entry points test _ok before they use them.
void GameService::Start() {
    if (!_store || !_boards) {
        _error = "no store or no boards";
        return;
    }
    if (!_store->error().empty()) {
        _error = _store->error();
        return;
    }
    // Set before the first Connect(), so that whatever the store has to say while connecting
    // already reaches Warn().
    _store->SetWarningSink([this](const std::string& text) { Warn(text); });
    // At least one connection is made even when the store reports 0 writers; the code below relies
    // on _connections.front(), and the queue needs a thread to empty it.
    for (int i = 0; i < std::max(1, _store->writers()); ++i) {
        std::unique_ptr<StoreConnection> connection = _store->Connect();
        if (!connection) {
            _error = _store->error().empty() ? "the store gave no connection" : _store->error();
            _connections.clear();
            return;
        }
        _connections.push_back(std::move(connection));
    }
    if (_config.sessions.wechatProofKey.empty() && !KeepWechatProofKey(*_connections.front())) {
        _connections.clear();
        return;
    }
    // The newest version operators kept in the console wins over the file's: every instance of a
    // cluster serves the same.
    try {
        // A kept version that does not parse or pass the check costs a warning: the configuration
        // given at construction stays in force and _liveVersion is left alone, so RefreshLive()
        // will find that version newer and try it again.
        if (std::optional<ConfigVersion> kept = _connections.front()->LatestConfigVersion()) {
            std::string why;
            std::optional<Json> document = json::Parse(kept->document);
            std::optional<ServerConfig> checked = document ? live::Check(*document, why) : std::nullopt;
            if (checked) {
                live::Apply(*checked, _config);
                _liveVersion = kept->version;
            } else {
                Warn("configuration version " + std::to_string(kept->version) + " is not served: " + why);
            }
        }
    } catch (const StoreError& error) {
        Warn(std::string("the console's configuration could not be read: ") + error.what());
    }
    // Built after the kept configuration was applied, so the verifier and the actions start from
    // the configuration that will be served and not from the one it replaced.
    _verification = std::make_unique<ScoreVerification>(_config, [this](const std::string& t) { Warn(t); });
    // The wake callback tests _payouts on each call because the worker is made later, in
    // StartPayouts(), and does not exist at all when the provider's ledger fails to open.
    _context = std::make_unique<ServiceContext>(ServiceContext{
        _config, _calendar, _clock, *_boards, *_verification, [this](const std::string& t) { Warn(t); },
        [this] {
            if (_payouts) _payouts->Wake();
        }});
    _accounts = std::make_unique<AccountActions>(*_context);
    _cash = std::make_unique<CashActions>(*_context);
    _weeks = std::make_unique<WeekActions>(*_context);
    // The callback queues a job with neither task nor request. RunJob() answers it kOk, but runs
    // CatchUpWeek() first, so the call returns once a writer has settled any finished week. The
    // caller blocks meanwhile and must not hold ReadLive().
    _rankings = std::make_unique<RankingActions>(*_context, [this] { return Submit(nullptr); });
    // Borrows the first writer's connection, which no other thread uses before the writers start.
    // Boards that decline to fill cost a warning, while a store that fails during the reading
    // stops the start.
    if (_boards->NeedsRebuild()) {
        StoreConnection& connection = *_connections.front();
        try {
            const bool rebuilt = _boards->Rebuild([&](const std::function<void(const BoardRow&)>& visit) {
                connection.ForEachBoardRow(visit);
            });
            if (!rebuilt) Warn("the boards could not be filled from the store");
        } catch (const StoreError& error) {
            _error = std::string("the boards could not be filled: ") + error.what();
            _connections.clear();
            return;
        }
    }
    // The table served from now on is kept with every one served before, for the games played with it.
    if (_verification->rulesReady()) {
        try {
            const std::string document = json::Write(_config.gameConfig);
            StoreConnection& first = *_connections.front();
            first.KeepTable(_verification->servedVersion(), document, _clock.NowMs());
            // Another document under the same version: games draw from the first one the version was
            // served with (a game keeps the table of a version it holds), so this one should be renamed.
            if (first.FindTable(_verification->servedVersion()) != document)
                Warn("the difficulty table \"" + _verification->servedVersion() +
                     "\" was served before with another document; give the new one a version of its own");
        } catch (const StoreError& error) {
            Warn(std::string("the served difficulty table could not be kept: ") + error.what());
        }
    }
    _ok = true;
    // The keeper has to exist before the writers do: RunPart() reports delivered rows to it after
    // a commit.
    _boardsKeeper =
        std::make_unique<BoardsKeeper>(*_boards, *_store, [this](const std::string& t) { Warn(t); });
    // Changes an earlier run committed but could not put reach the boards before anything is served.
    _boardsKeeper->ReplayNow();
    _boardsKeeper->Start();
    // The payout worker's first look waits in the queue until a writer runs.
    StartPayouts();
    for (auto& connection : _connections) {
        _writers.emplace_back([this, c = connection.get()] { WriterLoop(*c); });
    }
}

// Sets the key from what the store returns, not from the fresh token, which is merely an offer:
// when a key is kept already, that one is used. Returns false with _error set when there is no
// randomness or the store fails.
bool GameService::KeepWechatProofKey(StoreConnection& connection) {
    // Without a configured key a binding would need no proof, and anyone could take an open id nobody
    // has bound yet; the store keeps a key of its own instead, made at its first start and the same for
    // every instance sharing the store. It is never logged.
    const std::optional<std::string> fresh = sessions::NewToken();
    if (!fresh) {
        _error = "no randomness for the WeChat proof key";
        return false;
    }
    try {
        connection.Begin();
        std::string key = connection.KeepSecret("wechatProofKey", *fresh);
        // A failed commit is thrown so that it shares the rollback below. The key enters _config
        // after the commit, so the service does not run with a key that the store has not kept.
        if (!connection.Commit()) throw StoreError("the commit failed");
        _config.sessions.wechatProofKey = std::move(key);
    } catch (const StoreError& error) {
        connection.Rollback();
        _error = std::string("the WeChat proof key could not be kept: ") + error.what();
        return false;
    }
    return true;
}

// Works after a failed Start() too, when some members are null and _writers is empty. Jobs queued
// before _stopping was set are still answered, as WriterLoop() returns only on an empty queue.
GameService::~GameService() {
    if (_boardsKeeper) _boardsKeeper->Stop();
    // The worker asks the writers for its steps, so it stops first.
    if (_payouts) _payouts->Stop();
    {
        // The flag changes under the queue's mutex, so a writer between testing its condition and
        // falling asleep cannot miss the wake-up.
        std::lock_guard lock(_queueMutex);
        _stopping = true;
    }
    _queueSignal.notify_all();
    for (std::thread& writer : _writers) writer.join();
    // Each WriterLoop() uses its connection by reference, so the connections go only after the
    // joins.
    _connections.clear();
    // The keeper's own connection goes before the store (the writers told it of their rows until now).
    _boardsKeeper.reset();
    // The store's own threads may still warn until it closes.
    _store.reset();
}

// Replaces the sink for later warnings; an empty function brings stderr back.
void GameService::SetWarningSink(std::function<void(const std::string&)> sink) {
    std::lock_guard lock(_sinkMutex);
    _warningSink = std::move(sink);
}

// May be called from any thread. The sink runs with _sinkMutex held, so calls to it do not
// overlap, and a sink must not call Warn() or SetWarningSink() itself: the mutex is not recursive.
void GameService::Warn(const std::string& text) {
    std::lock_guard lock(_sinkMutex);
    if (_warningSink) {
        _warningSink(text);
    } else {
        std::fprintf(stderr, "honeycomb-server: %s\n", text.c_str());
    }
}

std::string GameService::PaymentLedgerPath(const std::string& dbPath) {
    return SqliteStore::LedgerPathFor(dbPath);
}

// Without an open ledger there is no provider and no worker, yet the service goes on: _payouts
// stays null, and the places that use it test for that.
void GameService::StartPayouts() {
    auto provider = std::make_unique<SimulatedPaymentProvider>(
        _store->PaymentLedgerPath(), _config.payoutDelayMs, _config.payoutFailureRate);
    if (!provider->ok()) {
        Warn("the payment provider's ledger did not open; withdrawals stay in review");
        return;
    }
    _provider = std::move(provider);
    _payouts = std::make_unique<PayoutWorker>(
        *_provider, [this](size_t limit) { return ClaimPayouts(limit); },
        [this](const PayoutOrder& order, bool paid, const std::string& why) {
            return SettlePayout(order, paid, why);
        });
    _payouts->Start();
}

// Tells a failure from an idle moment: nullopt when the writer's step failed, an empty list when
// it succeeded with nothing to pay. The task fills `orders` before the commit, so the list is
// handed out only once the answer says kOk.
std::optional<std::vector<PayoutOrder>> GameService::ClaimPayouts(size_t limit) {
    std::vector<PayoutOrder> orders;
    Json answer = Submit(nullptr, {}, [&](WriteContext& w) { return _cash->ClaimPayouts(w, limit, orders); });
    if (answer.value("ec", ec::kServerError) != ec::kOk) return std::nullopt;
    return orders;
}

// True means that the outcome is committed, since a writer answers kOk only after its transaction
// went through.
bool GameService::SettlePayout(const PayoutOrder& order, bool paid, const std::string& why) {
    Json answer =
        Submit(nullptr, {}, [&](WriteContext& w) { return _cash->SettlePayout(w, order, paid, why); });
    return answer.value("ec", ec::kServerError) == ec::kOk;
}

// Runs `task` on a writer thread and waits for the commit. A task that returns false is answered
// with an error, which makes RunJob() undo its writes. After a conflict the task runs again from
// the start, so it must reset any result it leaves in captured variables. It must not call
// Submit() or ReadLive(): its own writer thread would wait for itself or for a ServeLive() that
// waits for it.
bool GameService::RunConsoleTask(const std::function<bool(WriteContext&)>& task) {
    if (!_ok) return false;
    Json answer = Submit(
        nullptr, {}, [&](WriteContext& w) { return task(w) ? Answer(ec::kOk) : Answer(ec::kServerError); });
    return answer.value("ec", ec::kServerError) == ec::kOk;
}

std::int64_t GameService::liveVersion() const {
    const auto live = ReadLive();
    return _liveVersion;
}

// Builds a copy under the lock, so the caller can keep the document while another version is put
// in place.
Json GameService::LiveDocument() const {
    const auto live = ReadLive();
    return live::Document(_config);
}

std::vector<WithdrawTier> GameService::LiveTiers() const {
    const auto live = ReadLive();
    return _config.tiers;
}

// Passes through the gate before taking the shared lock. ServeLive() keeps the gate while it
// waits, so new readers queue behind it and a steady stream of them cannot hold a new version off.
// For the same reason a thread must not call this twice at once, nor wait for a writer while
// holding the result: with ServeLive() waiting in between, neither side would move.
std::shared_lock<std::shared_mutex> GameService::ReadLive() const {
    { std::lock_guard gate(_liveGate); }
    return std::shared_lock(_liveMutex);
}

// Puts a checked configuration in place once the current readers are done. Versions only go up:
// with 7 served, a late 6 or a second 7 returns without effect, so ChangeLive() and RefreshLive()
// may race with the same version.
void GameService::ServeLive(const ServerConfig& config, std::int64_t version) {
    std::lock_guard gate(_liveGate);
    std::unique_lock live(_liveMutex);
    if (version <= _liveVersion) return;  // a newer one came first
    live::Apply(config, _config);
    _liveVersion = version;
    // Games played with the new table verify here at once; those of older ones stay verifiable.
    if (_verification) {
        const std::string* name = config.gameConfig["version"].get_ptr<const std::string*>();
        if (name != nullptr) _verification->AddTable(*name, json::Write(config.gameConfig));
    }
}

// Checks, stores and then serves a configuration; returns an empty string on success and otherwise
// the reason. Here, not in the task, is the place to read the old document: the writer already
// holds ReadLive() while the task runs.
std::string GameService::ChangeLive(const Json& document, const std::string& operatorName) {
    if (!_ok) return "the service is not running";
    std::string error;
    std::optional<ServerConfig> checked = live::Check(document, error);
    if (!checked) return error;
    const Json normalised = live::Document(*checked);
    const std::string table = json::Write(checked->gameConfig);
    const std::string tableVersion = checked->gameConfig["version"].get<std::string>();
    const Json before = LiveDocument();
    std::int64_t saved = 0;
    const bool ran = RunConsoleTask([&](WriteContext& w) {
        // A conflict may run the task again, and a refusal from the earlier run must not survive
        // into the result.
        error.clear();
        // A version name stands for one table. With "a" kept, saving the same table under "a" with
        // other settings changed passes, while a different table under "a" is refused, because
        // games already played look their table up by that name.
        if (std::optional<std::string> kept = w.store.FindTable(tableVersion); kept && *kept != table) {
            error = "the table version \"" + tableVersion +
                    "\" names another table already: a changed table needs a new \"version\"";
            return false;
        }
        // Table, configuration and audit entry share one transaction, so a version is not stored
        // without its table or its audit entry.
        w.store.KeepTable(tableVersion, table, w.now);
        saved = w.store.SaveConfigVersion(json::Write(normalised), operatorName, w.now);
        w.store.AppendAudit({0, w.now, operatorName, "config",
                             "configuration version " + std::to_string(saved), json::Write(before),
                             json::Write(normalised)});
        return true;
    });
    // An empty text here means that the task did not refuse but the store or its commit failed.
    if (!ran) return error.empty() ? "the store failed" : error;
    // Served after the commit, so this instance does not run a version that the store lost. The
    // call waits until the writers' parts in progress are over.
    ServeLive(*checked, saved);
    return {};
}

// Picks up a version saved through another instance. A version that fails the check is warned
// about at each refresh, because _liveVersion does not move past it.
void GameService::RefreshLive() {
    if (!_ok) return;
    const std::int64_t served = liveVersion();
    std::optional<ConfigVersion> kept;
    const bool ran = RunConsoleTask([&](WriteContext& w) {
        // Compares numbers first, so the document is loaded only when there is something new:
        // serving 4 with 4 kept yields nullopt, with 5 kept it loads version 5.
        kept = w.store.LatestConfigNumber() > served ? w.store.LatestConfigVersion() : std::nullopt;
        return true;
    });
    if (!ran || !kept) return;
    std::string why;
    std::optional<Json> document = json::Parse(kept->document);
    std::optional<ServerConfig> checked = document ? live::Check(*document, why) : std::nullopt;
    if (!checked) {
        Warn("configuration version " + std::to_string(kept->version) + " is not served: " + why);
        return;
    }
    ServeLive(*checked, kept->version);
}

void GameService::WakePayouts() {
    if (_context && _context->wakePayouts) _context->wakePayouts();
}

// The game's protocol. Each row says where its action runs and whether it needs the named player's
// session; Handle() routes by it and RefusedSession() gates by it.
const GameService::Action GameService::kActions[] = {
    // Answers from the configuration, the clock and the boards: no store.
    {"serverTimeStamp", ActionStore::kNone, false,
     [](GameService& s, const ActionCall&) {
         Json answer = Answer(ec::kOk);
         answer["timestamp"] = s._clock.NowMs();
         return answer;
     }},
    {"getGameConfig", ActionStore::kNone, false,
     [](GameService& s, const ActionCall&) {
         // Held while the table is copied into the answer, so ServeLive() cannot replace it
         // halfway through.
         const auto live = s.ReadLive();
         Json answer = Answer(ec::kOk);
         answer["gameConfig"] = s._config.gameConfig;
         return answer;
     }},
    {"getLate", ActionStore::kNone, false,
     [](GameService& s, const ActionCall&) {
         Json answer = Answer(ec::kOk);
         answer["late"] = s._config.late;
         answer["realname"] = s._config.realName;
         return answer;
     }},
    {"getAdId", ActionStore::kNone, false,
     [](GameService& s, const ActionCall&) {
         Json answer = Answer(ec::kOk);
         answer["adid"] = s._config.adId;
         return answer;
     }},
    {"getWithdrawConfig", ActionStore::kNone, false,
     [](GameService& s, const ActionCall&) {
         const auto live = s.ReadLive();
         return s._cash->GetWithdrawConfig();
     }},
    {"getWeekRankWithdrawConfig", ActionStore::kNone, false,
     [](GameService& s, const ActionCall& c) {
         const auto live = s.ReadLive();
         return s._weeks->GetWeekRankWithdrawConfig(c.request);
     }},
    {"rankGet", ActionStore::kNone, false,
     [](GameService& s, const ActionCall& c) { return s._rankings->RankGet(c.request); }},
    // Logins issue sessions.
    {"login", ActionStore::kWriter, false,
     [](GameService& s, const ActionCall& c) {
         // The writer context `w` is filled in by Dispatch(), so only rows marked kWriter may
         // dereference it; Handle() calls the handlers of the other rows without one. This row
         // asks for no session because a player logging in may not have one yet.
         return s._accounts->Login(*c.w, c.request, std::string(c.bearer));
     }},
    // Actions on one player's stored values.
    {"getPlayerData", ActionStore::kWriter, true,
     [](GameService& s, const ActionCall& c) { return s._accounts->GetPlayerData(*c.w, c.request); }},
    {"updatePlayerData", ActionStore::kWriter, true,
     [](GameService& s, const ActionCall& c) { return s._accounts->UpdatePlayerData(*c.w, c.request); }},
    {"bindWxOpenid", ActionStore::kWriter, true,
     [](GameService& s, const ActionCall& c) { return s._accounts->BindWxOpenid(*c.w, c.request); }},
    {"gameSeed", ActionStore::kWriter, true,
     [](GameService& s, const ActionCall& c) { return s._accounts->GameSeed(*c.w, c.request); }},
    {"withdraw", ActionStore::kWriter, true,
     [](GameService& s, const ActionCall& c) { return s._cash->Withdraw(*c.w, c.request); }},
    {"withdrawRecord", ActionStore::kWriter, true,
     [](GameService& s, const ActionCall& c) { return s._cash->WithdrawRecord(*c.w, c.request); }},
    {"getWeekRankCanWithdrawData", ActionStore::kWriter, true,
     [](GameService& s, const ActionCall& c) {
         return s._weeks->GetWeekRankCanWithdrawData(*c.w, c.request);
     }},
    {"weekRankWithdraw", ActionStore::kWriter, true,
     [](GameService& s, const ActionCall& c) { return s._weeks->WeekRankWithdraw(*c.w, c.request); }},
    {"weekRankWithdrawRecord", ActionStore::kWriter, true,
     [](GameService& s, const ActionCall& c) { return s._weeks->WeekRankWithdrawRecord(*c.w, c.request); }},
    {"verifyGame", ActionStore::kWriterSteps, true,
     [](GameService& s, const ActionCall& c) { return s.VerifyGame(c); }},
};

std::span<const GameService::Action> GameService::Actions() {
    return kActions;
}

// Exact, case-sensitive match; null for an unknown name.
const GameService::Action* GameService::FindAction(std::string_view name) {
    for (const Action& action : kActions) {
        if (action.name == name) return &action;
    }
    return nullptr;
}

// False for an unknown name as well as for a kNone action. rankGet counts as not stored although
// its callback can wait for a writer.
bool GameService::IsStored(std::string_view name) {
    const Action* action = FindAction(name);
    return action != nullptr && action->store != ActionStore::kNone;
}

// Checks the request's form before the service's state, so a malformed body gets its own code even
// when the start failed. Blocks until the answer is there, for stored actions until their
// transaction has ended.
Json GameService::Handle(const Json& request, std::string_view bearer, std::string_view peer) {
    if (!request.is_object()) return Answer(ec::kBadBody);
    auto name = json::String(request, "action");
    if (!name) return Answer(ec::kMissing);
    if (!_ok) return Answer(ec::kServerError);
    {
        // One request per live::kRefreshMs looks for a newer configuration. Those that find the
        // mutex taken skip the check instead of waiting. The time is noted and the mutex released
        // before the slow part, so requests arriving meanwhile see a recent check. A clock that
        // was set back (now < _liveCheckedMs) also triggers one; otherwise checks would stop until
        // it caught up.
        std::unique_lock check(_liveCheckMutex, std::try_to_lock);
        const std::int64_t now = _clock.NowMs();
        if (check.owns_lock() && (now - _liveCheckedMs >= live::kRefreshMs || now < _liveCheckedMs)) {
            _liveCheckedMs = now;
            check.unlock();
            RefreshLive();
        }
    }
    const Action* action = FindAction(*name);
    if (action == nullptr) return Answer(ec::kUnknownAction);
    switch (action->store) {
        case ActionStore::kNone:
            try {
                return action->handler(*this, {*action, request, bearer, peer});
            } catch (const std::exception& error) {
                Warn(std::string("action failed: ") + error.what());
                return Answer(ec::kServerError);
            }
        case ActionStore::kWriter:
            return Submit(&request, bearer, {}, peer, action);
        case ActionStore::kWriterSteps:
            // Runs on the calling thread, because the handler queues its own steps with Submit();
            // on a writer thread it would wait for its own queue.
            return action->handler(*this, {*action, request, bearer, peer});
    }
    return Answer(ec::kUnknownAction);
}

// Takes a short cut for rankGet, whose answer RankingActions delivers as finished text, so no Json
// is built and written here. That path skips the configuration check in Handle(). Everything else,
// a service that did not start included, goes through Handle().
GameService::Written GameService::HandleWritten(const Json& request, std::string_view bearer,
                                                std::string_view peer) {
    if (_ok && request.is_object()) {
        if (const Json* action = json::Find(request, "action");
            action != nullptr && action->is_string() && action->get_ref<const std::string&>() == "rankGet") {
            try {
                RankingActions::Written written = _rankings->RankGetWritten(request);
                return {std::move(written.text), written.ec, std::nullopt};
            } catch (const std::exception& error) {
                Warn(std::string("action failed: ") + error.what());
                return {json::Write(Answer(ec::kServerError)), ec::kServerError, std::nullopt};
            }
        }
    }
    Json answer = Handle(request, bearer, peer);
    return {json::Write(answer), answer.value("ec", 0), json::Int(answer, "status")};
}

// The queue holds a pointer to this stack object. That works because the function does not return
// before answer.get() does, which also keeps `request` and whatever `task` captured by reference
// alive for the writer. Must not be called from a writer's task. Once _stopping is set a job is
// refused at once, as no writer may be left to take it.
Json GameService::Submit(const Json* request, std::string_view bearer,
                         std::function<Json(WriteContext&)> task, std::string_view peer,
                         const Action* action) {
    Job job;
    job.request = request;
    job.action = action;
    job.bearer = std::string(bearer);
    job.peer = std::string(peer);
    job.task = std::move(task);
    std::future<Json> answer = job.answer.get_future();
    {
        std::lock_guard lock(_queueMutex);
        if (_stopping) return Answer(ec::kServerError);
        _queue.push_back(&job);
    }
    _queueSignal.notify_one();
    return answer.get();
}

void GameService::WriterLoop(StoreConnection& connection) {
    std::vector<Job*> group;
    for (;;) {
        {
            std::unique_lock lock(_queueMutex);
            _queueSignal.wait(lock, [&] { return _stopping || !_queue.empty(); });
            // Tested instead of _stopping, so jobs that were queued before the stop are still run
            // and their callers released.
            if (_queue.empty()) return;  // stopping with nothing left to answer
            // Takes what is waiting, up to kMaxGroup, without delaying for more: a lone job
            // commits alone, and jobs that pile up during a commit share the next one.
            size_t count = std::min(_queue.size(), kMaxGroup);
            group.assign(_queue.begin(), _queue.begin() + static_cast<std::ptrdiff_t>(count));
            _queue.erase(_queue.begin(), _queue.begin() + static_cast<std::ptrdiff_t>(count));
        }
        RunGroup(connection, group);
    }
}

void GameService::RunGroup(StoreConnection& connection, std::vector<Job*>& group) {
    // A request that finds a lock busy ends its transaction's part of the group (the writer holding
    // the lock may be waiting for a row this part holds); the rest runs in the next transaction.
    for (size_t start = 0; start < group.size();) start = RunPart(connection, group, start);
}

// Runs jobs from `start` in one transaction and returns the index of the first one not answered.
// It moves forward by at least one job, because RunJob() gives nullopt only to a job that is not
// first. With five jobs and job 2 finding a lock busy, this part answers 0 and 1 and returns 2;
// the next part starts with job 2 as its first.
size_t GameService::RunPart(StoreConnection& connection, std::vector<Job*>& group, size_t start) {
    // The served configuration stays as it is while the part runs (a new version waits for it).
    const auto live = ReadLive();
    std::vector<Json> answers(group.size());
    size_t end = start;
    // A working copy of the settled week. It reaches _settledWeek only after the commit, so a
    // rolled-back settlement is done again by a later part.
    std::optional<std::int64_t> settledWeek;
    {
        std::lock_guard lock(_weekMutex);
        settledWeek = _settledWeek;
    }
    WriteContext w(connection);
    bool committed = false;
    try {
        connection.Begin();
        for (; end < group.size(); ++end) {
            std::optional<Json> answer = RunJob(w, *group[end], settledWeek, end == start);
            if (!answer) break;
            answers[end] = std::move(*answer);
        }
        // A false result is treated like an exception: the jobs of this part are answered with an
        // error below.
        committed = connection.Commit();
    } catch (const std::exception& error) {
        // The connection failed under the group (a savepoint could not be undone, the transaction not
        // begun): nothing of it is kept, and the rest of the group is answered with it.
        Warn(std::string("the group's transaction failed: ") + error.what());
        end = group.size();
        try {
            connection.Rollback();
        } catch (const std::exception&) {
        }
    }
    if (committed) {
        {
            std::lock_guard lock(_weekMutex);
            // Another writer may have recorded a later week meanwhile, so the value only moves
            // forward.
            if (settledWeek && (!_settledWeek || *_settledWeek < *settledWeek)) _settledWeek = settledWeek;
        }
        // Queued actions, such as the boards' change of week, run before the rows are applied, so
        // rows of a new week meet boards already switched to it. Both wait for the commit, so the
        // boards do not show what the store did not keep.
        for (auto& apply : w.afterCommit) apply();
        std::vector<BoardRow> handed;
        if (w.ApplyBoardRows(*_boards, _boards->shared() ? &handed : nullptr) && _boardsKeeper) {
            _boardsKeeper->Delivered(handed);
        }
    } else {
        // Nothing of the group is stored, so none of it is answered as done.
        for (size_t i = start; i < end; ++i) answers[i] = Answer(ec::kServerError);
    }
    // Comes after the boards were given the rows. Once its value is set, a waiting caller may
    // return and its Job is gone, so group[i] must not be touched from here on.
    for (size_t i = start; i < end; ++i) group[i]->answer.set_value(std::move(answers[i]));
    try {
        // Housekeeping follows the answers, so these callers do not wait for it, and its failure
        // changes nothing already answered.
        connection.Idle();
    } catch (const std::exception& error) {
        Warn(std::string("the store's housekeeping failed: ") + error.what());
    }
    return end;
}

// Runs one job inside the part's open transaction, under a savepoint of its own, so a failure
// undoes this job and not its neighbours. Returns nullopt when the job must move to the next
// transaction; otherwise the answer, which the caller holds back until the commit.
std::optional<Json> GameService::RunJob(WriteContext& w, Job& job, std::optional<std::int64_t>& settledWeek,
                                        bool first) {
    for (int attempt = 0;; ++attempt) {
        w.now = _clock.NowMs();
        w.peer = job.peer;
        // Set twice on purpose. Until the week's catch-up is done, an undo drops what that
        // catch-up queued; afterwards the mark moves behind it, so a refused request does not take
        // the boards' change of week with it.
        size_t kept = w.afterCommit.size();
        bool marked = false;
        // Drops what the request queued and undoes what it wrote (the week's catch-up has a savepoint of
        // its own and stays). A savepoint that cannot be undone throws out of here: the whole group is
        // then rolled back.
        auto undo = [&] {
            w.afterCommit.erase(w.afterCommit.begin() + static_cast<std::ptrdiff_t>(kept),
                                w.afterCommit.end());
            if (marked) {
                marked = false;
                w.store.Undo();
            }
        };
        Json answer;
        try {
            CatchUpWeek(w, settledWeek);
            kept = w.afterCommit.size();
            w.store.Mark();
            marked = true;
            // A task takes precedence over a request, and a job with neither is only there for the
            // catch-up above. A request needs its `action` set as well, since Dispatch()
            // dereferences it.
            answer = job.task ? job.task(w) : job.request != nullptr ? Dispatch(w, job) : Answer(ec::kOk);
        } catch (const StoreBusy& conflict) {
            undo();
            if (!first) return std::nullopt;
            // First in its transaction, the request holds nothing another writer could wait for: it
            // waits its turn for the lock, then runs again.
            if (attempt < kConflictRetries) {
                // Counting starts at 0, so a job runs kConflictRetries + 1 times at most: were the
                // constant 3, the warning would say 4.
                try {
                    w.store.AwaitBusy();
                } catch (const StoreConflict&) {
                }
                continue;
            }
            Warn(std::string("a request lost its race ") + std::to_string(attempt + 1) +
                 " times: " + conflict.what());
            return Answer(ec::kServerError);
        } catch (const StoreConflict& conflict) {
            undo();
            // This kind of conflict is retried in the same transaction at once, whether or not the
            // job is first.
            if (attempt < kConflictRetries) continue;
            Warn(std::string("a request lost its race ") + std::to_string(attempt + 1) +
                 " times: " + conflict.what());
            return Answer(ec::kServerError);
        } catch (const std::exception& error) {
            undo();
            Warn(std::string("action failed: ") + error.what());
            return Answer(ec::kServerError);
        }
        // A refused request keeps nothing it may have written.
        if (answer.value("ec", ec::kServerError) == ec::kOk) {
            w.store.Release();
        } else {
            undo();
        }
        return answer;
    }
}

// Returns the refusal, or nullopt when the action may go on. allowSessionless excuses only a
// request that brings no token: one with a token that is not live gets kNoSession even then.
std::optional<Json> GameService::RefusedSession(WriteContext& w, const Action& action, const Json& request,
                                                std::string_view bearer) {
    // The one gate of every action on a player's stored values: the player's own live session.
    if (action.needsSession && !(bearer.empty() && _config.sessions.allowSessionless)) {
        auto playerId = json::Int(request, "playerid");
        if (!playerId) return Answer(ec::kMissing);
        if (SessionStore(w.store).Check(*playerId, bearer, w.now) != SessionStore::Match::kLive) {
            return Answer(ec::kNoSession);
        }
    }
    return std::nullopt;
}

// Lets a body be refused before it is parsed. Small bodies, an unknown peer and a service without
// a verifier pass; for the rest the address is asked about here, and VerifyGame() makes its own
// check later.
bool GameService::AdmitsBody(size_t size, std::string_view peer) {
    if (size <= kLargeBody || peer.empty() || !_verification) return true;
    return _verification->AddressHasRoom(std::string(peer), _clock.NowMs());
}

// Carries the same code and reason as the address refusal in VerifyGame(), so a client sees one
// kind of answer whether or not its body was read.
Json GameService::RefusedBody() {
    Json answer = Answer(ScoreVerification::kTooMany);
    answer["reason"] = "too many verifications from this address; try later";
    return answer;
}

// Verifies a recorded game in steps on the calling thread: a writer checks session and request,
// the pool replays the game, a writer records the outcome. The replay lies between two
// transactions, so it holds no writer and no lock in the store. The cheap refusals come first.
Json GameService::VerifyGame(const ActionCall& call) {
    const Json& request = call.request;
    const std::string_view peer = call.peer;
    auto playerId = json::Int(request, "playerid");
    auto log = json::String(request, "log");
    auto score = json::Int(request, "score");
    if (!playerId || !log || !score || *score < 0) return Answer(ec::kMissing);
    if (!_verification->rulesReady()) {
        Warn("player " + std::to_string(*playerId) + ": a game not verified: the server cannot replay games");
        return Refused(ec::kServerError, "the server cannot replay games");
    }
    if (!peer.empty() && !_verification->AllowAddress(std::string(peer), _clock.NowMs()))
        return Refused(ScoreVerification::kTooMany, "too many verifications from this address; try later");
    Json checked = Submit(
        nullptr, {},
        [&](WriteContext& w) {
            if (auto refused = RefusedSession(w, call.action, request, call.bearer)) return *refused;
            return _accounts->CheckVerification(w, request);
        },
        peer);
    // Refused recordings are counted for the fraud page once the session has been checked, so that
    // nobody counts against another player.
    auto countFailure = [&] {
        // A transaction of its own is needed: the refused step's writes are undone by RunJob(),
        // and a count made inside it would vanish with them.
        Submit(nullptr, {}, [&](WriteContext& w) {
            w.store.NoteVerifyFailure(*playerId);
            return Answer(ec::kOk);
        });
    };
    // Only these two refusals count against the player. A missing field, a dead session or a
    // failing store says nothing about the recording.
    const int checkedEc = checked.value("ec", ec::kServerError);
    if (checkedEc == ScoreVerification::kLogRefused || checkedEc == ScoreVerification::kSeedNotIssued)
        countFailure();
    if (checkedEc != ec::kOk) return checked;

    ScoreVerification::Outcome outcome;
    // At most two replays. If the first names tables that are not loaded, a writer fetches those
    // the store has and the game is replayed once more; the second outcome stands even if a table
    // is still missing.
    for (int round = 0;; ++round) {
        // No result means the pool took no more work. The player is told to try later, and no
        // failure is counted.
        auto pending = _verification->ReplayOnPool(*log, *score);
        if (!pending)
            return Refused(ScoreVerification::kBusy, "the server is busy verifying games; try later");
        outcome = pending->get();
        if (outcome.missingTables.empty() || round > 0) break;
        // Tables this instance has not loaded (served before its start, or by another instance).
        Submit(nullptr, {}, [&](WriteContext& w) {
            for (const std::string& version : outcome.missingTables)
                if (auto document = w.store.FindTable(version)) _verification->AddTable(version, *document);
            return Answer(ec::kOk);
        });
    }
    if (outcome.ec != ec::kOk) {
        Warn("player " + std::to_string(*playerId) + ": game " + outcome.gameId +
             " not verified: " + outcome.reason);
        countFailure();
        return Refused(outcome.ec, outcome.reason);
    }
    return Submit(
        nullptr, {}, [&](WriteContext& w) { return _accounts->RecordVerification(w, *playerId, outcome); },
        peer);
}

// Runs on a writer thread. The session is checked in the same transaction as the action, so the
// action's writes rest on the session state read there.
Json GameService::Dispatch(WriteContext& w, const Job& job) {
    if (auto refused = RefusedSession(w, *job.action, *job.request, job.bearer)) return *refused;
    return job.action->handler(*this, {*job.action, *job.request, job.bearer, job.peer, &w});
}

// Settles finished weeks before the first job of a new week touches the store. RunJob() refreshes
// w.now for each job, so a group that crosses the boundary settles between two of its jobs. After
// a start `settledWeek` is empty, which equals no week, so the first job looks for unsettled
// weeks.
void GameService::CatchUpWeek(WriteContext& w, std::optional<std::int64_t>& settledWeek) {
    const std::int64_t week = _calendar.WeekOf(w.now);
    if (settledWeek == week) return;
    // A savepoint apart from the job's, released before the job sets its own, so a refused job
    // leaves the settlement in place. A failure undoes it as a whole and leaves `settledWeek`
    // unchanged, so the next attempt settles again.
    w.store.Mark();
    try {
        // One settler at a time across instances; a week another one settled meanwhile is skipped.
        w.store.LockSettlement();
        for (std::int64_t unsettled : w.store.UnsettledWeeks(week)) _weeks->Settle(w, unsettled);
        w.store.Release();
    } catch (...) {
        w.store.Undo();
        throw;
    }
    settledWeek = week;
    w.afterCommit.push_back([this, week] { _boards->SetWeek(week); });
}

}  // namespace server
