/*
 * Records whole seeded games as move logs and checks that replaying them reproduces the board,
 * pieces, score and random stream after every event. PlayOne makes the logs, applying each event
 * to a live game and storing it in the same order. The tests then replay such logs twice side by
 * side, edit a good one to see it refused, and hold the text format to accepted and refused
 * samples.
 */
#include "rules/Game.h"

#include <gtest/gtest.h>

#include "rules/RulesFixture.h"

namespace {

using rules::Game;
using rules::MoveEvent;
using rules::MoveLog;
using Kind = rules::MoveEvent::Kind;

// Plays a whole game with a simple player (first fitting placement of a drawn slot, a refresh now and
// then, the revival once) and returns its log and final score.
MoveLog PlayOne(std::uint64_t seed, std::int64_t* score = nullptr) {
    const rules::RuleSet& set = rulestest::Assets();
    MoveLog log;
    log.seed = seed;
    log.tableVersion = set.defaults.version;
    log.slots = set.slots;
    Game game(set.board, set.defaults, set.slots, seed);
    // The player's choices come from their own stream, so making them does not advance the game's
    // stream, which a replay has to rebuild from the logged seed.
    rules::Stream player = rules::Stream::FromSeed(~seed);
    auto apply = [&](MoveEvent e) {
        EXPECT_FALSE(game.Apply(e));
        log.events.push_back(e);
    };
    for (;;) {
        if (!game.HasMove()) {
            // The first dead end spends the revival and checks for a move again; a dead end after
            // that ends the game.
            if (game.revived()) break;
            apply({Kind::Revive, 0, 0});
            continue;
        }
        // The draw comes before the limit check, so the player's stream advances whether or not a
        // refresh is still allowed.
        if (player.Below(40) == 0 && game.refreshes() < set.defaults.refreshLimit)
            apply({Kind::Refresh, 0, 0});
        if (player.Below(60) == 0) apply({Kind::Resume, 0, 0});
        std::vector<MoveEvent> options;
        for (int slot = 0; slot < set.slots; ++slot) {
            const int s = set.board.ShapeIndex(game.pieces()[size_t(slot)].shapeId);
            if (s < 0) continue;
            for (int a = 0; a < set.board.cellCount(); ++a) {
                const rules::Mask f = set.board.Footprint(s, a);
                // A zero footprint has to be rejected separately, because it would pass the
                // overlap test. For example, footprint 0b0110 with free 0b0011 leaves 0b0100, a
                // cell that is not free, so the piece does not fit.
                if (f && !(f & ~game.free())) options.push_back({Kind::Place, slot, a});
            }
        }
        // A refresh may have changed the pieces since HasMove was asked, so go round again rather
        // than draw from an empty list.
        if (options.empty()) continue;
        apply(options[size_t(player.Below(options.size()))]);
    }
    if (score) *score = game.score();
    return log;
}

TEST(RulesReplayTest, RecordedGamesReplayToTheSameStateAtEveryStep) {
    const rules::RuleSet& set = rulestest::Assets();
    for (std::uint64_t seed = 1; seed <= 300; ++seed) {
        std::int64_t score = 0;
        MoveLog log = PlayOne(seed, &score);
        auto parsed = MoveLog::Parse(log.Write());
        ASSERT_TRUE(parsed);
        ASSERT_EQ(*parsed, log);
        // Two replays side by side see the same board, pieces, score and stream after every event.
        std::vector<std::tuple<rules::Mask, std::vector<rules::Piece>, std::int64_t, std::string>> first;
        auto record = [&first](const Game& g, const MoveEvent*) {
            // The saved stream is part of the snapshot because two games can show equal boards
            // while their next draws already differ.
            first.emplace_back(g.occupied(), g.pieces(), g.score(), g.stream().Save());
        };
        rules::Verdict v = rules::Replay(set.board, set.defaults, set.slots, *parsed, true, record);
        ASSERT_TRUE(v.ok) << v.reason;
        EXPECT_EQ(v.score, score);
        size_t step = 0;
        rules::Replay(set.board, set.defaults, set.slots, log, true, [&](const Game& g, const MoveEvent*) {
            // Keeps the index below in range if the second replay runs longer; the count after the
            // replay catches one that runs shorter.
            ASSERT_LT(step, first.size());
            EXPECT_EQ(std::make_tuple(g.occupied(), g.pieces(), g.score(), g.stream().Save()), first[step]);
            ++step;
        });
        EXPECT_EQ(step, first.size());
    }
}

TEST(RulesReplayTest, TamperedLogsAreRefusedWithTheirReason) {
    const rules::RuleSet& set = rulestest::Assets();
    std::int64_t score = 0;
    const MoveLog good = PlayOne(42, &score);
    // The unedited log must replay first, so that a refusal below can be put down to the edit.
    ASSERT_TRUE(rules::Replay(set.board, set.defaults, set.slots, good, true).ok);

    size_t firstPlace = 0;
    while (good.events[firstPlace].kind != Kind::Place) ++firstPlace;
    struct Case {
        const char* what;
        std::function<void(MoveLog&)> edit;
        bool refused;  // false: replays, but to another score or not to the end
    } cases[] = {
        {"another seed", [](MoveLog& l) { l.seed ^= 1; }, true},
        {"another table", [](MoveLog& l) { l.tableVersion = "9.9.9"; }, true},
        {"another slot count", [](MoveLog& l) { l.slots = 4; }, true},
        {"a placement moved off its fit",
         [&](MoveLog& l) { l.events[firstPlace].anchor = (l.events[firstPlace].anchor + 1) % 61; }, true},
        {"an empty slot",
         [&](MoveLog& l) { l.events.insert(l.events.begin() + long(firstPlace), l.events[firstPlace]); },
         true},
        {"a second revival",
         [](MoveLog& l) {
             // PlayOne stops only after the revival has been used, so one more is always the
             // second.
             l.events.push_back({Kind::Revive, 0, 0});
         },
         true},
        {"a fifth refresh",
         [](MoveLog& l) {
             // These add to the refreshes already logged, so the total is at least five whatever
             // the seed produced.
             for (int i = 0; i < 5; ++i) l.events.insert(l.events.begin(), MoveEvent{Kind::Refresh, 0, 0});
         },
         true},
        {"the end cut off", [](MoveLog& l) { l.events.resize(l.events.size() / 2); }, true},
    };
    for (const Case& c : cases) {
        MoveLog log = good;
        c.edit(log);
        rules::Verdict v = rules::Replay(set.board, set.defaults, set.slots, log, true);
        EXPECT_FALSE(v.ok && v.score == score) << c.what;
        if (c.refused) {
            EXPECT_FALSE(v.reason.empty()) << c.what;
        }
    }
}

TEST(RulesReplayTest, LogTextIsBoundedAndStrict) {
    struct Case {
        // Cell numbers have to fit a 64-bit mask, so 60 is accepted and 64 refused. Spacing is
        // strict too: a doubled or trailing space fails.
        std::string text;
        bool ok;
    } cases[] = {
        {"hc1 00000000000000ff 0.0.0 3 0.12 R V C 2.60", true},
        {"hc1 00000000000000ff %E7%89%88 3", true},
        {"hc1 00000000000000ff % 3", true},
        {"hc2 00000000000000ff 0.0.0 3", false},
        {"hc1 ff 0.0.0 3", false},
        {"hc1 00000000000000ff 0.0.0 0", false},
        {"hc1 00000000000000ff 0.0.0 6", false},
        {"hc1 00000000000000ff 0.0.0 3 0.64", false},
        {"hc1 00000000000000ff 0.0.0 3 5.1", false},
        {"hc1 00000000000000ff 0.0.0 3  0.1", false},
        {"hc1 00000000000000ff 0.0.0 3 0.1 ", false},
        {"hc1 00000000000000ff 0.0.0 3 -1.1", false},
        {"hc1 00000000000000ff 0.0.0 3 X", false},
        {"hc1 00000000000000ff a%2 3", false},
        {"hc1 00000000000000ff a b 3", false},
        {"hc1 00000000000000ff 0.0.0 3" + std::string(60000, 'R'), false},
    };
    for (const Case& c : cases) {
        std::string error;
        auto log = MoveLog::Parse(c.text, &error);
        // Only the first 60 characters are printed, since the last sample is over 60,000 long.
        EXPECT_EQ(bool(log), c.ok) << c.text.substr(0, 60) << ": " << error;
        if (log) {
            // Compares parsed logs rather than text, so the writer may spell a field differently
            // from the sample as long as it reads back the same.
            EXPECT_EQ(MoveLog::Parse(log->Write()), log);
        }
    }
    MoveLog log;
    // A space separates fields, so this version survives only if Write escapes it; the unescaped
    // "a b" above is refused.
    log.tableVersion = "版本 1";
    EXPECT_EQ(MoveLog::Parse(log.Write())->tableVersion, "版本 1");
}

}  // namespace
