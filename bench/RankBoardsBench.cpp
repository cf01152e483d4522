// The leaderboards of 20,000 players in this process's memory against the same boards in a private
// Redis on loopback (started for the run with scripts/redis-local.sh): a rankGet's query (own position
// and a page of 50), a player's change, and a rebuild of every row. The Redis figures include the
// round trip; run with --benchmark_repetitions for medians.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

#include "PrivateService.h"
#include "server/boards/RankBoards.h"
#include "server/boards/RedisBoards.h"

namespace {

// Ids run from 1 to this number without gaps, so 1 + random() % kPlayers always names an existing
// player.
constexpr int kPlayers = 20000;

std::vector<server::BoardRow> Rows() {
    // The fixed seed makes each call return identical rows, which is what lets the memory and
    // Redis boards be compared. Adding or reordering draws changes the data for both.
    std::mt19937 random(17);
    std::vector<server::BoardRow> rows;
    for (int id = 1; id <= kPlayers; ++id) {
        server::BoardRow row;
        row.id = id;
        row.revision = 1;
        row.nickName = "玩家" + std::to_string(id);
        row.avatarUrl = "https://a.example/" + std::to_string(id) + ".png";
        row.bound = true;
        row.bestScore = static_cast<std::int64_t>(random() % 100000);
        row.weeklyBest = static_cast<std::int64_t>(random() % 100000);
        // Matches the SetWeek(1) made on both boards before they are filled.
        row.weeklyWeek = 1;
        // At most 50 different amounts, 0 to 4900 in steps of 100 (a draw of 137 gives 37, so
        // 3700). With 20,000 players this board is full of ties.
        row.totalPay = static_cast<std::int64_t>(random() % 50) * 100;
        rows.push_back(row);
    }
    return rows;
}

// One private Redis for the whole run, filled once.
struct Redis {
    // Declared first because dir is initialised from it and because members are destroyed in
    // reverse, so the service outlives the client.
    benchsupport::PrivateService service{HONEYCOMB_REDIS_LOCAL, "honeycomb-bench-redis"};
    std::string dir = service.dir();
    std::unique_ptr<server::RedisBoards> boards;

    // Any failure on the way (service, address, rebuild) leaves boards null, and the benchmarks
    // take that as the sign to skip.
    Redis() {
        if (!service.started()) return;
        std::ifstream in(dir + "/redis.url");
        std::string url, error;
        std::getline(in, url);
        auto options = server::RedisBoards::ParseUrl(url, error);
        if (!options) return;
        boards = std::make_unique<server::RedisBoards>(*options);
        boards->SetWeek(1);
        auto rows = Rows();
        // Rebuild receives a function that feeds it rows: it passes in visit, which is called here
        // once per row.
        if (!boards->Rebuild([&](const auto& visit) {
                for (const auto& row : rows) visit(row);
            })) {
            boards.reset();
        }
    }
    ~Redis() {
        // The client goes before the server it talks to is stopped.
        boards.reset();
        service.Stop();
    }
    static Redis& Get() {
        // Started and filled on the first call, then shared. Initialisation of a local static is
        // thread-safe, so with 8 threads one does the work while the others wait, and it happens
        // before the timed loop.
        static Redis redis;
        return redis;
    }
};

server::RankBoards& Memory() {
    // Built once on first use and never deleted, so the returned reference stays valid until the
    // process ends.
    static server::RankBoards* boards = [] {
        auto* made = new server::RankBoards();
        made->SetWeek(1);
        auto rows = Rows();
        made->Rebuild([&](const auto& visit) {
            for (const auto& row : rows) visit(row);
        });
        return made;
    }();
    return *boards;
}

void BM_QueryMemory(benchmark::State& state) {
    server::RankBoards& boards = Memory();
    // Seeded by thread index, so parallel threads ask for different sequences of players, the same
    // ones in every run.
    std::mt19937 random(static_cast<unsigned>(state.thread_index()));
    for (auto _ : state) {
        // Created anew in each iteration, so the cost of allocating the page is part of the
        // measured query.
        server::Boards::Entry mine;
        std::vector<server::Boards::Entry> page;
        boards.Query(server::Boards::kBest, 1 + static_cast<std::int64_t>(random() % kPlayers), 1, 50, mine,
                     &page);
        benchmark::DoNotOptimize(page.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QueryMemory)->Threads(1)->Threads(8)->UseRealTime();

void BM_QueryRedis(benchmark::State& state) {
    server::RedisBoards* boards = Redis::Get().boards.get();
    if (boards == nullptr) {
        state.SkipWithError("no private Redis (redis-server missing?)");
        return;
    }
    std::mt19937 random(static_cast<unsigned>(state.thread_index()));
    for (auto _ : state) {
        server::Boards::Entry mine;
        std::vector<server::Boards::Entry> page;
        // Every requested id exists, so any answer but kYes means the query itself failed and its
        // timing would be meaningless.
        if (boards->Query(server::Boards::kBest, 1 + static_cast<std::int64_t>(random() % kPlayers), 1, 50,
                          mine, &page) != server::Boards::Found::kYes) {
            state.SkipWithError("a query failed");
            return;
        }
        benchmark::DoNotOptimize(page.data());
    }
    state.SetItemsProcessed(state.iterations());
}
// Wall time is used because a thread waiting for the Redis reply spends hardly any CPU time.
BENCHMARK(BM_QueryRedis)->Arg(0)->Arg(50)->Threads(1)->Threads(8)->UseRealTime();

void BM_PutRedis(benchmark::State& state) {
    server::RedisBoards* boards = Redis::Get().boards.get();
    if (boards == nullptr) {
        state.SkipWithError("no private Redis (redis-server missing?)");
        return;
    }
    std::mt19937 random(3);
    // Only id, revision and bestScore change per iteration; name, picture and the other scores
    // remain player 1's. The writes go to the shared Redis and stay there for whatever runs next.
    server::BoardRow row = Rows()[0];
    for (auto _ : state) {
        row.id = 1 + static_cast<std::int64_t>(random() % kPlayers);
        row.revision = 1000000 + static_cast<std::int64_t>(state.iterations());
        row.bestScore = static_cast<std::int64_t>(random() % 100000);
        boards->Put(row);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PutRedis)->UseRealTime();

void BM_RebuildRedis(benchmark::State& state) {
    server::RedisBoards* boards = Redis::Get().boards.get();
    if (boards == nullptr) {
        state.SkipWithError("no private Redis (redis-server missing?)");
        return;
    }
    // Generated once outside the loop, so the timing covers stamping the revisions and the
    // rebuild, not making the rows.
    auto rows = Rows();
    std::int64_t revision = 2000000;
    for (auto _ : state) {
        for (auto& row : rows) row.revision = revision;  // newer than what Redis holds: every row is written
        ++revision;
        if (!boards->Rebuild([&](const auto& visit) {
                for (const auto& row : rows) visit(row);
            })) {
            state.SkipWithError("the rebuild failed");
            return;
        }
    }
    // Counts rows rather than rebuilds, so the reported rate is rows per second.
    state.SetItemsProcessed(state.iterations() * kPlayers);
}
BENCHMARK(BM_RebuildRedis)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
