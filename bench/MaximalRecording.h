#pragma once
// The largest recording a client can send (48 KB), for the benchmarks of score verification.

#include <cstdint>
#include <string>
#include <utility>

#include "rules/Game.h"
#include "rules/MoveLog.h"
#include "rules/assets/RuleAssets.h"

// A first-fit game of `seed`, then resume marks up to the log's size limit (each of which the replay
// plays): the log's text and the game's score.
inline std::pair<std::string, std::int64_t> MaximalRecording(const rules::RuleSet& set, std::uint64_t seed) {
    rules::MoveLog log;
    log.seed = seed;
    log.tableVersion = set.defaults.version;
    log.slots = set.slots;
    rules::Game game(set.board, set.defaults, set.slots, seed);
    while (game.HasMove()) {
        for (int slot = 0; slot < set.slots; ++slot) {
            const int s = set.board.ShapeIndex(game.pieces()[size_t(slot)].shapeId);
            const int a = s < 0 ? -1 : set.board.FirstFit(s, game.free());
            if (a < 0) continue;
            game.Apply({rules::MoveEvent::Kind::Place, slot, a});
            log.events.push_back({rules::MoveEvent::Kind::Place, slot, a});
            break;
        }
    }
    std::string text = log.Write();
    while (text.size() + 2 <= rules::MoveLog::kMaxBytes) text += " C";
    return {text, game.score()};
}
