// Games played on the real board are recorded, and their move logs replayed by the rule core give the
// same board, pieces and score at every step, across refreshes and a save and resume.
#include <gtest/gtest.h>

#include <functional>

#include "puzzle/board/BoardFixture.h"
#include "puzzle/board/RecordedGameManager.h"
#include "rules/Game.h"
#include "rules/MoveLog.h"

namespace BoardTesting {
namespace {

// What the board and the replay must agree on after each event. The defaulted comparison also
// covers the order of pieces, so the same pieces in other slots count as a difference.
struct State {
    rules::Mask occupied = 0;
    std::vector<rules::Piece> pieces;
    std::int64_t score = 0;
    bool operator==(const State&) const = default;
};

// Lets a failed comparison print both states. The mask is written in hex, and the stream goes back
// to decimal so that score and ids stay readable.
std::ostream& operator<<(std::ostream& out, const State& s) {
    out << "cells " << std::hex << s.occupied << std::dec << " score " << s.score << " pieces";
    for (const rules::Piece& p : s.pieces) out << " " << p.shapeId << ":" << p.color;
    return out;
}

class RecordedGameTest : public BoardTest {
protected:
    State Now() const {
        State s;
        s.occupied = field->occupiedMask();
        // An empty slot is kept as a default Piece instead of being skipped, so that index i stays
        // slot i when compared with the pieces of the replayed game.
        for (const auto& ref : field->hexGroups)
            s.pieces.push_back(ref ? rules::Piece{ref->id, int(ref->color)} : rules::Piece{});
        s.score = record().curScore;
        return s;
    }
};

TEST_F(RecordedGameTest, BoardGamesReplayStepForStepAcrossRefreshesAndAResume) {
    int events = 0;
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        GameSaveDataManager::Instance().ResetData();
        engine::SetRandomSeed(seed);
        field->Init();
        ASSERT_FALSE(record().moveLog.empty());
        const rules::Board& board = *field->rulesBoard();
        std::vector<State> seen{Now()};
        rules::Stream player = rules::Stream::FromSeed(seed);
        bool resumed = false;
        while (GameDataManager::gameProcess() == GameProcess::Gameing) {
            if (player.Below(25) == 0 &&
                record().refreshItem < GameConfigManager::Instance().data.useItemLimitPerGame) {
                ++record().refreshItem;  // as the refresh button counts it
                field->RefreshBlock();
                seen.push_back(Now());
                continue;
            }
            if (!resumed && record().step >= 10) {
                // Leave the game and come back: the scene is built anew from the save.
                resumed = true;
                GameSaveDataManager::Instance().Save();
                field->ClearGroups();
                field->ResetField();
                field->Init();
                seen.push_back(Now());
                ASSERT_EQ(seen.back(), seen[seen.size() - 2]);
                continue;
            }
            std::vector<std::pair<int, int>> options;
            for (int slot = 0; slot < int(field->hexGroups.size()); ++slot) {
                HexGroup* piece = field->hexGroups[size_t(slot)].Get();
                const int s = piece ? board.ShapeIndex(piece->id) : -1;
                for (int a = 0; s >= 0 && a < board.cellCount(); ++a) {
                    const rules::Mask f = board.Footprint(s, a);
                    if (f && !(f & ~field->FreeMask())) options.push_back({slot, a});
                }
            }
            ASSERT_FALSE(options.empty()) << "the game goes on without a move";
            const auto [slot, anchor] = options[size_t(player.Below(options.size()))];
            ASSERT_TRUE(Drop(field->hexGroups[size_t(slot)].Get(), field->grids[size_t(anchor)]->pos));
            seen.push_back(Now());
        }
        ASSERT_TRUE(resumed);
        auto log = rules::MoveLog::Parse(record().moveLog);
        ASSERT_TRUE(log);
        EXPECT_EQ(rules::Hex64(log->seed), record().gameSeed);
        size_t step = 0;
        rules::Verdict verdict =
            rules::Replay(board, HexField::CurrentSupplyConfig(), int(field->groupPivots.size()), *log, true,
                          [&](const rules::Game& game, const rules::MoveEvent*) {
                              ASSERT_LT(step, seen.size());
                              State s{game.occupied(), game.pieces(), game.score()};
                              EXPECT_EQ(s, seen[step]) << "step " << step;
                              ++step;
                          });
        EXPECT_TRUE(verdict.ok) << verdict.reason;
        EXPECT_EQ(step, seen.size());
        EXPECT_EQ(verdict.score, record().curScore);
        // The lost game beat the player's best: it is kept as the best recorded game.
        EXPECT_EQ(RecordedGameManager::Instance().data.bestLog, record().moveLog);
        events += int(log->events.size());
        UserGameDataManager::Instance().data.bestScore = 0;
        UserGameDataManager::Instance().data.weeklyBest = 0;
    }
    EXPECT_GT(events, 300);
}

// A saved game changed outside the game (a score, a piece, a block) resumes as it was saved, but its move
// log no longer stands for it, so it is not sent to be verified.
TEST_F(RecordedGameTest, ASavedGameChangedOutsideTheGameIsNoLongerRecorded) {
    struct Case {
        const char* what;
        std::function<void(GameSaveData&)> edit;
    } cases[] = {
        {"untouched", [](GameSaveData&) {}},
        {"a higher score", [](GameSaveData& d) { d.curScore += 1000; }},
        {"another piece", [](GameSaveData& d) { d.groupData[0].id = d.groupData[0].id % 25 + 1; }},
        {"a block removed", [](GameSaveData& d) { d.gridData.pop_back(); }},
        {"another stream", [](GameSaveData& d) { d.supplyState = "0123456789abcdef"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameSaveDataManager::Instance().ResetData();
        engine::SetRandomSeed(77);
        field->Init();
        const rules::Board& board = *field->rulesBoard();
        for (int placed = 0; placed < 6;) {
            bool dropped = false;
            for (int slot = 0; slot < 3 && !dropped; ++slot) {
                HexGroup* piece = field->hexGroups[size_t(slot)].Get();
                const int s = piece ? board.ShapeIndex(piece->id) : -1;
                const int anchor = s < 0 ? -1 : board.FirstFit(s, field->FreeMask());
                if (anchor >= 0) dropped = Drop(piece, field->grids[size_t(anchor)]->pos);
            }
            ASSERT_TRUE(dropped);
            ++placed;
        }
        GameSaveDataManager::Instance().Save();
        GameSaveData saved = record();
        ASSERT_FALSE(saved.gridData.empty());
        c.edit(saved);
        field->ClearGroups();
        field->ResetField();
        record() = saved;
        field->Init();
        EXPECT_EQ(record().curScore, saved.curScore);
        EXPECT_EQ(record().moveLog.empty(), std::string(c.what) != "untouched");
    }
}

// A difficulty table that arrives mid-game is named in the log before the first event that draws from
// it, and the log replays with each table to the very game played.
TEST_F(RecordedGameTest, ATableArrivingMidGameIsNamedAndReplays) {
    GameSaveDataManager::Instance().ResetData();
    engine::SetRandomSeed(21);
    field->Init();
    const rules::Board& board = *field->rulesBoard();
    const rules::SupplyConfig before = HexField::CurrentSupplyConfig();
    // The same rows, weights reversed: other pieces from here on.
    std::string rows;
    for (const rules::DifficultyRow& row : before.rows) {
        std::string weights;
        for (auto w = row.weights.rbegin(); w != row.weights.rend(); ++w)
            weights += (weights.empty() ? "" : ",") + std::to_string(*w);
        rows += (rows.empty() ? "" : ",") + std::string("{\"score\":") + std::to_string(row.maxScore) +
                ",\"weight\":\"" + weights + "\"}";
    }
    bool changed = false;
    while (GameDataManager::gameProcess() == GameProcess::Gameing && record().step < 40) {
        if (!changed && record().step == 8) {
            GameConfigManager::Instance().OnReceiveRemoteConfig(
                "{\"version\":\"later\",\"useItemLimitPerGame\":4,\"diffCtrl\":[" + rows + "]}");
            ASSERT_EQ(HexField::CurrentSupplyConfig().version, "later");
            changed = true;
        }
        bool dropped = false;
        for (int slot = 0; slot < 3 && !dropped; ++slot) {
            HexGroup* piece = field->hexGroups[size_t(slot)].Get();
            const int s = piece ? board.ShapeIndex(piece->id) : -1;
            const int anchor = s < 0 ? -1 : board.FirstFit(s, field->FreeMask());
            if (anchor >= 0) dropped = Drop(piece, field->grids[size_t(anchor)]->pos);
        }
        ASSERT_TRUE(dropped);
    }
    ASSERT_TRUE(changed);
    auto log = rules::MoveLog::Parse(record().moveLog);
    ASSERT_TRUE(log);
    EXPECT_EQ(log->tableVersion, before.version);
    EXPECT_EQ(log->tables, std::vector<std::string>{"later"});
    const rules::SupplyConfig later = HexField::CurrentSupplyConfig();
    rules::ReplayRules both{board, int(field->groupPivots.size()), [&](const std::string& v) {
                                return v == before.version ? &before : v == "later" ? &later : nullptr;
                            }};
    State end;
    rules::Verdict verdict =
        rules::Replay(both, *log, false, [&](const rules::Game& game, const rules::MoveEvent*) {
            end = State{game.occupied(), game.pieces(), game.score()};
        });
    ASSERT_TRUE(verdict.ok) << verdict.reason;
    EXPECT_EQ(end, Now());
    // The same log over the first table alone does not come to this game.
    EXPECT_FALSE(rules::Replay(board, before, int(field->groupPivots.size()), *log, false).ok);
}

// A game saved before games had their own stream still loads and goes on; it is simply not recorded.
TEST_F(RecordedGameTest, AGameSavedInTheOlderFormatResumesUnrecorded) {
    // The log and stream fields are left at their defaults, which is how a save of the older
    // format looks to Init.
    GameSaveData old;
    old.gridData = {{0, BlockColorType::pink}, {7, BlockColorType::blue}};
    // The first number is the slot. Slot 1 has no entry and must come back empty, not be filled
    // with a new piece.
    old.groupData = {{0, 5, BlockColorType::green}, {2, 9, BlockColorType::orange}};
    old.curScore = 340;
    old.continueCrush = 1;
    record() = old;
    field->Init();
    EXPECT_EQ(record().curScore, 340);
    EXPECT_NE(field->grids[7]->block, nullptr);
    ASSERT_TRUE(field->hexGroups[0]);
    EXPECT_EQ(field->hexGroups[0]->id, 5);
    EXPECT_FALSE(field->hexGroups[1]);
    EXPECT_EQ(record().moveLog, "");
    // Even without a log the resumed game is given a stream state, so later pieces have a stream
    // to come from.
    EXPECT_FALSE(record().supplyState.empty());
}

}  // namespace
}  // namespace BoardTesting
