// The store under the actions, SQLite against PostgreSQL on loopback (a private one started for the run
// with scripts/pg-local.sh): a durable withdrawal (the player's row locked, the tier counted, the
// balance taken, the order recorded, committed to disk) alone and in groups of 16 requests per
// commit, and a player's read. PostgreSQL also with 4 writers at once, as the server runs it: a request
// that loses a race (a deadlock among the writers' row locks) is undone and run again, and one that
// finds the tier's day budget held by another writer ends its transaction early, as the server's writer
// does. Run with --benchmark_repetitions for medians.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>

#include "PrivateService.h"
#include "server/store/PostgresStore.h"
#include "server/store/SqliteStore.h"

namespace {

using server::StoreConnection;

constexpr int kPlayers = 1000;
// As often as the server's writer runs a request again that lost a race (GameService::kConflictRetries).
constexpr int kConflictRetries = 3;
constexpr std::int64_t kNowMs = 1'772'589'600'000;

// One store of each kind for the whole run, with its players made once.
struct Stores {
    benchsupport::PrivateService pg{HONEYCOMB_PG_LOCAL, "honeycomb-bench-store"};
    std::string dir = pg.dir();
    std::unique_ptr<server::Store> sqlite, postgres;

    Stores() {
        sqlite = std::make_unique<server::SqliteStore>(dir + "/bench.db", false, ":memory:");
        if (pg.started()) {
            setenv("PGPASSFILE", (dir + "/pgpass").c_str(), 1);
            std::ifstream in(dir + "/pg.url");
            server::PostgresStore::Options options;
            std::getline(in, options.url);
            options.paymentLedgerPath = ":memory:";
            postgres = std::make_unique<server::PostgresStore>(options);
        }
        for (server::Store* store : {sqlite.get(), postgres.get()}) {
            if (store == nullptr || !store->error().empty()) continue;
            auto c = store->Connect();
            c->Begin();
            for (int i = 0; i < kPlayers; ++i) {
                const std::int64_t id = c->InsertPlayer(kNowMs, 1, "bench");
                server::PlayerRow p = *c->LoadPlayer(id, StoreConnection::Lock::kForUpdate);
                p.totalCash = 1'000'000'000;
                c->UpdateValues(p);
                c->SaveSession(id, "token-" + std::to_string(id), kNowMs, kNowMs + 86'400'000);
            }
            c->Commit();
        }
    }
    ~Stores() {
        sqlite.reset();
        postgres.reset();
        pg.Stop();
    }
    static Stores& Get() {
        static Stores stores;
        return stores;
    }
};

server::Store* Pick(benchmark::State& state) {
    Stores& stores = Stores::Get();
    server::Store* store = state.range(0) == 0 ? stores.sqlite.get() : stores.postgres.get();
    if (store == nullptr || !store->error().empty()) {
        state.SkipWithError(store ? store->error().c_str() : "no private PostgreSQL (postgresql missing?)");
        return nullptr;
    }
    return store;
}

// One withdrawal request as the cash actions make it, in its savepoint. A request that lost a race is
// undone and run again, at most as often as the server's writer tries. As the writer does, a request
// that finds the tier's budget held by another writer ends its transaction's part of the group when it
// is not `first` in it (kBusy), and waits for the budget when it is.
enum class Outcome { kDone, kLost, kBusy };
Outcome Withdraw(StoreConnection& c, std::int64_t playerId, bool first, std::int64_t& races) {
    for (int attempt = 0; attempt <= kConflictRetries; ++attempt) {
        c.Mark();
        try {
            c.LoadSession(playerId);
            c.LoadPlayer(playerId, StoreConnection::Lock::kForUpdate);
            c.CountTierWithdrawals(playerId, 1);
            c.LockTierDay(1, 20'000);
            c.EverPaid(playerId);
            if (c.PayOut(playerId, 1))
                c.InsertWithdrawal({playerId, 1, 1, server::OrderStatus::kInReview, 20'000, kNowMs, kNowMs});
        } catch (const server::StoreBusy&) {
            c.Undo();
            if (!first) return Outcome::kBusy;
            try {
                c.AwaitBusy();
            } catch (const server::StoreConflict&) {
            }
            continue;
        } catch (const server::StoreConflict&) {
            ++races;
            c.Undo();
            continue;
        }
        c.Release();
        return Outcome::kDone;
    }
    return Outcome::kLost;
}

// Arguments: the store (0 SQLite, 1 PostgreSQL) and the requests per commit. SQLite has one writer, so
// its threads take turns as the server's single writer thread would.
void BM_DurableWithdrawal(benchmark::State& state) {
    server::Store* store = Pick(state);
    if (store == nullptr) return;
    static std::mutex sqliteWriter;
    const bool single = store->writers() == 1;
    auto c = [&] {
        std::unique_lock lock(sqliteWriter);
        return store->Connect();
    }();
    std::mt19937 random(static_cast<unsigned>(state.thread_index() + 1));
    const auto group = static_cast<int>(state.range(1));
    std::int64_t lost = 0, parts = 0, races = 0;
    for (auto _ : state) {
        std::unique_lock lock(sqliteWriter, std::defer_lock);
        if (single) lock.lock();
        // A group's requests, each run once: a transaction ends early before a request that found the
        // budget busy, which then runs first in the next.
        std::int64_t next = 1 + static_cast<std::int64_t>(random() % kPlayers);
        for (int done = 0; done < group;) {
            c->Begin();
            for (int start = done; done < group; ++done) {
                const Outcome outcome = Withdraw(*c, next, done == start, races);
                if (outcome == Outcome::kBusy) break;
                if (outcome == Outcome::kLost) ++lost;
                next = 1 + static_cast<std::int64_t>(random() % kPlayers);
            }
            if (!c->Commit()) {
                state.SkipWithError("a commit failed");
                return;
            }
            ++parts;
        }
        c->Idle();  // between two groups, as the writer thread does
    }
    state.SetItemsProcessed(state.iterations() * group - lost);
    // Requests that lost their race more often than the server retries (the server answers them -4).
    state.counters["lost"] = benchmark::Counter(static_cast<double>(lost));
    // Races lost and run again (on PostgreSQL deadlocks, each found only after deadlock_timeout).
    state.counters["races"] = benchmark::Counter(static_cast<double>(races));
    // Transactions per group: more than one when groups ended early at a busy budget.
    state.counters["commits"] = benchmark::Counter(
        static_cast<double>(parts) / static_cast<double>(std::max<std::int64_t>(1, state.iterations())),
        benchmark::Counter::kAvgThreads);
}
BENCHMARK(BM_DurableWithdrawal)
    ->ArgsProduct({{0, 1}, {1, 16}})
    ->Threads(1)
    ->Threads(4)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// A player's read (session and row), outside a transaction, as getPlayerData's first steps.
void BM_ReadPlayer(benchmark::State& state) {
    server::Store* store = Pick(state);
    if (store == nullptr) return;
    auto c = store->Connect();
    std::mt19937 random(7);
    for (auto _ : state) {
        const std::int64_t id = 1 + static_cast<std::int64_t>(random() % kPlayers);
        benchmark::DoNotOptimize(c->LoadSession(id));
        benchmark::DoNotOptimize(c->LoadPlayer(id, StoreConnection::Lock::kNone));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadPlayer)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
