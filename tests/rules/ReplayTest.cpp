/*
 * Plays seeded games on rules::Game while recording each event in a MoveLog, then replays the logs
 * and compares the outcome with the game that was played. PlayOne supplies the recorded games for
 * most tests; the table change test plays its own. Logs are taken through Write and Parse, edited,
 * or given extra marks before rules::Replay runs them. The comparison works because the seed, the
 * table version, the slot count and the ordered events are enough to rebuild a game.
 */
#include "rules/Game.h"

#include <gtest/gtest.h>

#include <algorithm>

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
    // The player draws from a stream of its own, so its choices use up none of the draws that the
    // game makes for pieces.
    rules::Stream player = rules::Stream::FromSeed(~seed);
    // Apply gives a false value on success. Playing and logging happen together here, so the log
    // holds the events in the order the game took them.
    auto apply = [&](MoveEvent e) {
        EXPECT_FALSE(game.Apply(e));
        log.events.push_back(e);
    };
    for (;;) {
        // The first dead end is answered with the revival, and the loop then asks HasMove again.
        // The second one ends the game, so a finished log has its revival behind it.
        if (!game.HasMove()) {
            if (game.revived()) break;
            apply({Kind::Revive, 0, 0});
            continue;
        }
        // A chance of one in 40 per turn. The draw comes before the limit check, so the player's
        // stream advances even when no refresh is left.
        if (player.Below(40) == 0 && game.refreshes() < set.defaults.refreshLimit)
            apply({Kind::Refresh, 0, 0});
        if (player.Below(60) == 0) apply({Kind::Resume, 0, 0});
        std::vector<MoveEvent> options;
        for (int slot = 0; slot < set.slots; ++slot) {
            const int s = set.board.ShapeIndex(game.pieces()[size_t(slot)].shapeId);
            if (s < 0) continue;
            for (int a = 0; a < set.board.cellCount(); ++a) {
                const rules::Mask f = set.board.Footprint(s, a);
                // An empty footprint means the shape does not fit on the board at that anchor.
                // Otherwise no cell of it may lie outside the free ones: footprint 0b011 with free
                // 0b110 leaves 0b001, so that anchor is dropped.
                if (f && !(f & ~game.free())) options.push_back({Kind::Place, slot, a});
            }
        }
        // A refresh above may have changed the pieces after HasMove was asked, so there may be
        // nothing left to place. Going round again lets the check at the top decide.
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
        // The text form must lose nothing, since the replay below runs on the parsed log.
        auto parsed = MoveLog::Parse(log.Write());
        ASSERT_TRUE(parsed);
        ASSERT_EQ(*parsed, log);
        // Two replays side by side see the same board, pieces, score and stream after every event.
        std::vector<std::tuple<rules::Mask, std::vector<rules::Piece>, std::int64_t, std::string>> first;
        // The saved stream is part of the record, so a replay that makes a different number of
        // draws shows up even while board and score still agree.
        auto record = [&first](const Game& g, const MoveEvent*) {
            first.emplace_back(g.occupied(), g.pieces(), g.score(), g.stream().Save());
        };
        rules::Verdict v = rules::Replay(set.board, set.defaults, set.slots, *parsed, true, record);
        ASSERT_TRUE(v.ok) << v.reason;
        EXPECT_EQ(v.score, score);
        size_t step = 0;
        // This second replay takes the log as recorded, not the parsed one. The bound check comes
        // first because a failed ASSERT leaves only this callback, before the lookup.
        rules::Replay(set.board, set.defaults, set.slots, log, true, [&](const Game& g, const MoveEvent*) {
            ASSERT_LT(step, first.size());
            EXPECT_EQ(std::make_tuple(g.occupied(), g.pieces(), g.score(), g.stream().Save()), first[step]);
            ++step;
        });
        // Catches a second replay that stops early, which the checks inside the callback would not
        // notice.
        EXPECT_EQ(step, first.size());
    }
}

TEST(RulesReplayTest, TamperedLogsAreRefusedWithTheirReason) {
    const rules::RuleSet& set = rulestest::Assets();
    std::int64_t score = 0;
    const MoveLog good = PlayOne(42, &score);
    ASSERT_TRUE(rules::Replay(set.board, set.defaults, set.slots, good, true).ok);

    // Refreshes or resume marks may come before the first placement, so its index has to be
    // searched for.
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
             // PlayOne stops only after its revival, so one more at the end is the second.
             l.events.push_back({Kind::Revive, 0, 0});
         },
         true},
        {"a fifth refresh",
         [](MoveLog& l) {
             for (int i = 0; i < 5; ++i) l.events.insert(l.events.begin(), MoveEvent{Kind::Refresh, 0, 0});
         },
         true},
        {"the end cut off", [](MoveLog& l) { l.events.resize(l.events.size() / 2); }, true},
    };
    for (const Case& c : cases) {
        // Each case edits a fresh copy, so the changes do not add up.
        MoveLog log = good;
        c.edit(log);
        rules::Verdict v = rules::Replay(set.board, set.defaults, set.slots, log, true);
        // An edit counts as caught if the replay is refused or ends on another score.
        EXPECT_FALSE(v.ok && v.score == score) << c.what;
        if (c.refused) {
            EXPECT_FALSE(v.reason.empty()) << c.what;
        }
    }
}

// A line is the tag, a seed of 16 hex digits, the table version, the slot count and then the
// events, with exactly one space between fields. A placement is slot.cell, so 0.12 puts the piece
// of slot 0 at cell 12, while 0.64 and 5.1 are out of range. T carries the version of the table to
// change to; eight such changes are accepted and a ninth is not. A bare T is refused, but a lone
// percent sign is accepted as a version.
TEST(RulesReplayTest, LogTextIsBoundedAndStrict) {
    struct Case {
        std::string text;
        bool ok;
    } cases[] = {
        {"hc1 00000000000000ff 0.0.0 3 0.12 R V C 2.60", true},
        {"hc1 00000000000000ff 0.0.0 3 0.12 T1.0.1 2.60 T%E7%89%88 T1.0.1", true},
        {"hc1 00000000000000ff 0.0.0 3 T% 0.12", true},
        {"hc1 00000000000000ff 0.0.0 3 T", false},
        {"hc1 00000000000000ff 0.0.0 3 Ta%2", false},
        {"hc1 00000000000000ff 0.0.0 3 T1 T2 T3 T4 T5 T6 T7 T8", true},
        {"hc1 00000000000000ff 0.0.0 3 T1 T2 T3 T4 T5 T6 T7 T8 T9", false},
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
        EXPECT_EQ(bool(log), c.ok) << c.text.substr(0, 60) << ": " << error;
        if (log) {
            // Compares logs, not texts, so an accepted line need not be written back letter for
            // letter.
            EXPECT_EQ(MoveLog::Parse(log->Write()), log);
        }
    }
    MoveLog log;
    // Holds a space and letters outside ASCII. Spaces separate the fields, so Write has to escape
    // this one for Parse to read the version back whole.
    log.tableVersion = "版本 1";
    EXPECT_EQ(MoveLog::Parse(log.Write())->tableVersion, "版本 1");
}

// A resume mark is only a mark: the game goes on as it stood, streak and all. A log with a mark before
// every placement, or marks anywhere, replays to the very score of the same moves played straight.
TEST(RulesReplayTest, ResumeMarksChangeNothing) {
    const rules::RuleSet& set = rulestest::Assets();
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        MoveLog straight = PlayOne(seed);
        // PlayOne adds marks of its own. They are removed first, so the two logs differ only in
        // the marks put in below.
        std::erase_if(straight.events, [](const MoveEvent& e) { return e.kind == Kind::Resume; });
        MoveLog marked = straight;
        marked.events.clear();
        for (const MoveEvent& e : straight.events) {
            if (e.kind == Kind::Place) marked.events.push_back({Kind::Resume, 0, 0});
            marked.events.push_back(e);
        }
        std::vector<std::tuple<rules::Mask, std::vector<rules::Piece>, std::int64_t, rules::Streak>> seen;
        rules::Verdict a = rules::Replay(
            set.board, set.defaults, set.slots, straight, true, [&](const Game& g, const MoveEvent*) {
                seen.emplace_back(g.occupied(), g.pieces(), g.score(), g.streak());
            });
        size_t step = 0;
        rules::Verdict b = rules::Replay(
            set.board, set.defaults, set.slots, marked, true, [&](const Game& g, const MoveEvent* e) {
                // A mark has no entry in seen, so it is compared with the state before it, at step
                // - 1, and does not advance step. This needs one callback before the first mark,
                // as step 0 would wrap the index. Step may equal seen.size() here, hence the + 1
                // in the bound.
                if (e && e->kind == Kind::Resume) {
                    ASSERT_LT(step, seen.size() + 1);
                    EXPECT_EQ(g.streak().noCrushCount, std::get<3>(seen[step - 1]).noCrushCount);
                    return;
                }
                ASSERT_LT(step, seen.size());
                EXPECT_EQ(std::get<2>(seen[step]), g.score());
                EXPECT_EQ(std::get<3>(seen[step]).continueCrush, g.streak().continueCrush);
                ++step;
            });
        ASSERT_TRUE(a.ok) << a.reason;
        ASSERT_TRUE(b.ok) << b.reason;
        EXPECT_EQ(a.score, b.score) << "seed " << seed;
    }
}

// The revival is allowed once, only when no piece fits, and only from the revival's least score.
TEST(RulesReplayTest, TheRevivalNeedsItsConditions) {
    const rules::RuleSet& set = rulestest::Assets();
    ASSERT_GT(set.revivalScore, 0);
    int belowSeen = 0;
    int aboveSeen = 0;
    // Stops as soon as one revival on each side of the least score has been found.
    for (std::uint64_t seed = 1; seed <= 200 && (belowSeen == 0 || aboveSeen == 0); ++seed) {
        MoveLog log = PlayOne(seed);
        auto revival = std::find_if(log.events.begin(), log.events.end(),
                                    [](const MoveEvent& e) { return e.kind == Kind::Revive; });
        if (revival == log.events.end()) continue;
        MoveLog upToRevival = log;
        // The iterator belongs to log, so it is turned into an offset before it is used on the
        // copy. The revival itself is cut off too.
        upToRevival.events.erase(upToRevival.events.begin() + (revival - log.events.begin()),
                                 upToRevival.events.end());
        // The score the game stood at just before its revival. The last argument is false because
        // this log ends there, before the game is over.
        const std::int64_t at = rules::Replay(set.board, set.defaults, set.slots, upToRevival, false).score;
        // These rules look a table up by its version, with null for an unknown one, and add the
        // least score for a revival.
        rules::ReplayRules strict{
            set.board, set.slots,
            [&](const std::string& v) { return v == set.defaults.version ? &set.defaults : nullptr; },
            set.revivalScore};
        rules::Verdict v = rules::Replay(strict, log, false);
        // A score equal to the least one is enough; only a lower one is refused.
        if (at < set.revivalScore) {
            ++belowSeen;
            EXPECT_FALSE(v.ok) << "seed " << seed << ": a revival at " << at;
            EXPECT_NE(v.reason.find("below"), std::string::npos) << v.reason;
        } else {
            ++aboveSeen;
            EXPECT_TRUE(v.ok) << "seed " << seed << ": " << v.reason;
        }
    }
    // Without these counts the test would pass even if the seeds had never reached one of the two
    // sides.
    EXPECT_GT(belowSeen, 0);
    EXPECT_GT(aboveSeen, 0);
}

// A log may change its difficulty table on the way; the replay draws from each table from its event on,
// and refuses a table it does not know.
TEST(RulesReplayTest, ATableChangeOnTheWayReplaysWithEachTable) {
    const rules::RuleSet& set = rulestest::Assets();
    rules::SupplyConfig other = set.defaults;
    other.version = "later";
    // Reversed weights, such as 1, 2, 3 becoming 3, 2, 1, make the two tables draw differently
    // while everything but the version stays the same.
    for (rules::DifficultyRow& row : other.rows) std::reverse(row.weights.begin(), row.weights.end());
    auto both = [&](const std::string& v) -> const rules::SupplyConfig* {
        return v == set.defaults.version ? &set.defaults : v == "later" ? &other : nullptr;
    };
    // A game that switches to the other table after its tenth placement, played by the core.
    MoveLog log;
    log.seed = 7;
    log.tableVersion = set.defaults.version;
    log.slots = set.slots;
    // The event itself carries only its kind and two zeros, so the version to change to is listed
    // here.
    log.tables = {"later"};
    Game game(set.board, set.defaults, set.slots, 7);
    while (game.HasMove()) {
        // The placement count is still 10 right after the switch, but the log then holds 11
        // events, so the second condition keeps the switch from happening twice.
        if (game.placements() == 10 && log.events.size() == 10) {
            game.SwitchTable(other);
            log.events.push_back({Kind::Table, 0, 0});
            continue;
        }
        bool placed = false;
        for (int slot = 0; slot < set.slots && !placed; ++slot) {
            const int s = set.board.ShapeIndex(game.pieces()[size_t(slot)].shapeId);
            // FirstFit gives -1 when nothing fits, and a slot without a known shape gets -1 as
            // well, so one test skips both.
            const int a = s < 0 ? -1 : set.board.FirstFit(s, game.free());
            if (a < 0) continue;
            ASSERT_FALSE(game.Apply({Kind::Place, slot, a}));
            log.events.push_back({Kind::Place, slot, a});
            placed = true;
        }
    }
    // Play must go on after the switch, or the second table would never be put to use.
    ASSERT_GT(game.placements(), 10);
    auto parsed = MoveLog::Parse(log.Write());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, log);
    rules::Verdict v = rules::Replay(rules::ReplayRules{set.board, set.slots, both}, *parsed, true);
    EXPECT_TRUE(v.ok) << v.reason;
    EXPECT_EQ(v.score, game.score());
    // Without the other table, or with the change left out, it does not come to the same game.
    EXPECT_FALSE(rules::Replay(set.board, set.defaults, set.slots, *parsed, true).ok);
    MoveLog unmarked = *parsed;
    // The event and its entry in tables go together. The draws after the tenth placement then come
    // from the default table, so the recorded placements either stop fitting or lead to another
    // score.
    std::erase_if(unmarked.events, [](const MoveEvent& e) { return e.kind == Kind::Table; });
    unmarked.tables.clear();
    rules::Verdict u = rules::Replay(set.board, set.defaults, set.slots, unmarked, true);
    EXPECT_FALSE(u.ok && u.score == game.score());
}

}  // namespace
