// The rule core against a plain 64-bit bitboard written here, measured in the same binary and run: the
// fit count of one shape and the status update of three offered pieces (reference and core), and the
// server's verification of a recorded game of 1,000 placements (parse, replay, the game-id check and
// its insert, on one core).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "MaximalRecording.h"
#include "rules/Board.h"
#include "rules/Game.h"
#include "rules/MoveLog.h"
#include "rules/assets/RuleAssets.h"
#include "server/ScoreVerification.h"
#include "server/ServerConfig.h"
#include "server/store/SqliteStore.h"

namespace {

const rules::RuleSet& Rules() {
    static const rules::RuleSet set = *rules::LoadRuleAssets(HONEYCOMB_BENCH_ASSET_DIR "/config");
    return set;
}

// A half-full board without full lines, and the shapes of three offered pieces.
struct Position {
    rules::Mask free = 0;
    int shapes[3] = {1, 12, 24};
    Position() {
        const rules::Board& board = Rules().board;
        rules::Stream random = rules::Stream::FromSeed(2024);
        rules::Mask occupied = 0;
        for (int c = 0; c < board.cellCount(); ++c)
            if (random.Below(2) == 0) occupied |= rules::Mask(1) << c;
        for (int line : board.FullLines(occupied))
            occupied &= ~(rules::Mask(1) << board.lineCells(line).front());
        free = board.all() & ~occupied;
    }
};

// The reference: the footprints of each shape that lie wholly on the board, in a flat table, each
// counted with one mask test.
struct PlainBitboard {
    std::vector<std::vector<std::uint64_t>> footprints;  // [shape][k], on-board footprints only
    PlainBitboard() {
        const rules::Board& board = Rules().board;
        footprints.resize(size_t(board.shapeCount()));
        for (int s = 0; s < board.shapeCount(); ++s)
            for (int a = 0; a < board.cellCount(); ++a)
                if (const std::uint64_t m = board.Footprint(s, a)) footprints[size_t(s)].push_back(m);
    }
    int Count(int s, std::uint64_t free) const {
        int n = 0;
        for (std::uint64_t m : footprints[size_t(s)]) n += (m & ~free) == 0;
        return n;
    }
};

void BM_ReferenceFitCount(benchmark::State& state) {
    Position p;
    PlainBitboard plain;
    for (auto _ : state) {
        benchmark::DoNotOptimize(p.free);
        benchmark::DoNotOptimize(plain.Count(12, p.free));
    }
}
BENCHMARK(BM_ReferenceFitCount);

void BM_CoreFitCount(benchmark::State& state) {
    Position p;
    const rules::Board& board = Rules().board;
    for (auto _ : state) {
        benchmark::DoNotOptimize(p.free);
        benchmark::DoNotOptimize(board.CountFits(12, p.free));
    }
}
BENCHMARK(BM_CoreFitCount);

// A status update: each offered piece's fit count, sorted into fits nowhere / once / more.
void BM_ReferenceStatusUpdate(benchmark::State& state) {
    Position p;
    PlainBitboard plain;
    for (auto _ : state) {
        benchmark::DoNotOptimize(p.free);
        int status = 0;
        for (int s : p.shapes) status = status * 3 + std::min(plain.Count(s, p.free), 2);
        benchmark::DoNotOptimize(status);
    }
}
BENCHMARK(BM_ReferenceStatusUpdate);

void BM_CoreStatusUpdate(benchmark::State& state) {
    Position p;
    const rules::Board& board = Rules().board;
    for (auto _ : state) {
        benchmark::DoNotOptimize(p.free);
        int status = 0;
        for (int s : p.shapes) status = status * 3 + std::min(board.CountFits(s, p.free), 2);
        benchmark::DoNotOptimize(status);
    }
}
BENCHMARK(BM_CoreStatusUpdate);

// The server's table for the long game: the first row of the built-in table for every score (the
// built-in table's later rows end a greedy player's games after about 300 placements).
server::Json LongTable() {
    return server::Json::parse(R"({"version": "bench-easy", "useItemLimitPerGame": 4, "diffCtrl": [
        {"score": 2147483647, "weight": "8,10,10,10,7,7,7,2,2,2,6,6,3,3,3,5,5,1,1,1,1,1,1,1,0"}]})");
}

// A long game: a greedy player (most lines, most shapes still placeable, no stranded piece) with
// refreshes and the revival, over seeds until one reaches 1,000 placements; the log is cut there.
rules::MoveLog LongGame(int placements, const rules::SupplyConfig& supply) {
    const rules::RuleSet& set = Rules();
    for (std::uint64_t seed = 1;; ++seed) {
        rules::MoveLog log;
        log.seed = seed;
        log.tableVersion = supply.version;
        log.slots = set.slots;
        rules::Game game(set.board, supply, set.slots, seed);
        while (game.placements() < placements) {
            if (!game.HasMove()) {
                rules::MoveEvent e{game.refreshes() < supply.refreshLimit ? rules::MoveEvent::Kind::Refresh
                                                                          : rules::MoveEvent::Kind::Revive,
                                   0, 0};
                if (e.kind == rules::MoveEvent::Kind::Revive && game.revived()) break;
                game.Apply(e);
                log.events.push_back(e);
                continue;
            }
            rules::MoveEvent best{};
            int bestValue = -1'000'000;
            for (int slot = 0; slot < set.slots; ++slot) {
                const int s = set.board.ShapeIndex(game.pieces()[size_t(slot)].shapeId);
                for (int a = 0; s >= 0 && a < set.board.cellCount(); ++a) {
                    const rules::Mask f = set.board.Footprint(s, a);
                    if (!f || (f & ~game.free())) continue;
                    rules::Mask after = game.occupied();
                    const int lines = int(rules::Land(set.board, after, s, a).lines.size());
                    // Room left for the shapes to come: how many of them still fit somewhere.
                    const rules::Mask room = set.board.all() & ~after;
                    int value = lines * 40;
                    for (int o = 0; o < set.board.shapeCount(); ++o)
                        value += set.board.Fits(o, room) ? 10 : 0;
                    for (int other = 0; other < set.slots; ++other) {
                        const int o = set.board.ShapeIndex(game.pieces()[size_t(other)].shapeId);
                        if (other != slot && o >= 0 && !set.board.Fits(o, room)) value -= 200;
                    }
                    if (value > bestValue) {
                        bestValue = value;
                        best = {rules::MoveEvent::Kind::Place, slot, a};
                    }
                }
            }
            game.Apply(best);
            log.events.push_back(best);
        }
        if (game.placements() >= placements) return log;
    }
}

void BM_ServerVerifiesA1000PlacementGame(benchmark::State& state) {
    const rules::SupplyConfig supply =
        rules::SupplyFromDocument(nlohmann::json(LongTable()), Rules().defaults);
    static const rules::MoveLog log = LongGame(1000, supply);
    const std::string text = log.Write();
    const std::int64_t score = rules::Replay(Rules().board, supply, Rules().slots, log, false).score;
    server::ServerConfig config = server::ServerConfig::Defaults();
    config.rulesDir = HONEYCOMB_BENCH_ASSET_DIR "/config";
    config.gameConfig = LongTable();
    server::ScoreVerification verification(config, {});
    for (auto _ : state) {
        // The replay alone: the checks and the write before and after it run on a writer.
        auto outcome = verification.Replay(text, score);
        if (outcome.ec != 0) {
            state.SkipWithError(outcome.reason.c_str());
            break;
        }
    }
    state.counters["events"] = double(log.events.size());
    state.counters["log_bytes"] = double(text.size());
}
BENCHMARK(BM_ServerVerifiesA1000PlacementGame)->Unit(benchmark::kMillisecond);

// The largest recording a client can send (48 KB): a first-fit game of the built-in table, then resume
// marks up to the size limit, each of which the replay plays. The cost of one verification of a flood.
void BM_ReplayOfAMaximalRecording(benchmark::State& state) {
    const rules::RuleSet& set = Rules();
    const std::string text = MaximalRecording(set, 99).first;
    const auto parsed = rules::MoveLog::Parse(text);
    for (auto _ : state) {
        rules::Verdict v = rules::Replay(set.board, set.defaults, set.slots, *parsed, false);
        benchmark::DoNotOptimize(v.score);
    }
    state.counters["events"] = double(parsed->events.size());
    state.counters["placements"] =
        double(std::count_if(parsed->events.begin(), parsed->events.end(), [](const rules::MoveEvent& e) {
            return e.kind == rules::MoveEvent::Kind::Place;
        }));
}
BENCHMARK(BM_ReplayOfAMaximalRecording)->Unit(benchmark::kMicrosecond);

}  // namespace
