// Save and load of the player record with every field set, through the SQLite store in a temporary
// folder: encoding, the transaction with its sync, reading and decoding; and the save of an unfinished
// game late in play (a full board, three pieces, a long move log), as made after every placement.

#include "engine/store/SaveStore.h"
#include "puzzle/board/GameSaveData.h"
#include "puzzle/server/UserGameData.h"
#include "rules/MoveLog.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace {

// Times writing and reading one fully populated player record against a store opened in a
// throwaway folder. Both benchmarks build their own folder, store and record before the timed
// loop, so they share no state. The save loop changes the record on each pass, while the load loop
// rereads a record written once beforehand.
UserGameData FullRecord() {
    UserGameData r;
    r.playerId = 1234567;
    r.openId = "oAbCdEfGhIjKlMnOpQrStUvWxYz01";
    r.nickName = "蜂巢玩家一号";
    r.avatarUrl = "https://thirdwx.qlogo.cn/mmopen/vi_32/abcdefghijklmnopqrstuvwxyz0123456789/132";
    r.isMusicOn = false;
    r.isSoundOn = false;
    r.bestScore = 98765;
    r.weeklyBest = 54321;
    r.totalScore = 12345678;
    r.operationHabit = 1;
    r.tutorialStep = 3;
    r.isAgreePrivacy = true;
    r.totalCash = 2999;
    r.totalPay = 3000;
    r.loginDay = 45;
    r.continuousLoginDay = 12;
    r.videoNum = 321;
    r.gameCount = 777;
    r.isOpenRank = true;
    r.rankHistory.rankName = "weeklyBestScore";
    r.rankHistory.index = 8;
    r.rankHistory.recordDate = 638500000000000000LL;
    r.rankHistory.isShowSettlement = false;
    r.withdrawRecord = {1, 1, 1, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1};
    r.onlineRedPackCount.value = 7;
    r.onlineRedPackCount.key = 638500864000000000LL;
    r.refreshItemCount = 5;
    r.refreshVideoLimit.value = 3;
    r.refreshVideoLimit.key = 638500864000000000LL;
    r.onlineRedPackTimeEnd = 638500900000000000LL;
    r.videoForRefreshTimeEnd = 638500950000000000LL;
    r.isComment = true;
    return r;
}

class TempFolder {
public:
    TempFolder() {
        char pattern[] = "/tmp/honeycomb-bench-XXXXXX";
        // mkdtemp overwrites the X's in place, so the pattern must be a writable array. On failure
        // the path stays empty.
        if (mkdtemp(pattern)) _path = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        // An empty path means no folder was made, so nothing is removed. The error_code overload
        // reports a failed removal without throwing from the destructor.
        if (!_path.empty()) std::filesystem::remove_all(_path, ec);
    }
    const std::string& path() const { return _path; }

private:
    std::string _path;
};

// Argument 0: a synced save (pause, quit); 1: a deferred one (the saves made during play).
void BM_SaveStoreSavePlayerRecord(benchmark::State& state) {
    // Declared before the store, so it is destroyed after it: the store goes first, then its files
    // are deleted.
    TempFolder folder;
    engine::SaveStore store(folder.path());
    UserGameData record = FullRecord();
    auto durability = state.range(0) ? engine::Durability::Deferred : engine::Durability::Synced;
    for (auto _ : state) {
        // Makes every save differ from the one before: the first writes 778, the next 779.
        ++record.gameCount;
        if (!store.SaveRecord("UserGameData", record, durability)) state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_SaveStoreSavePlayerRecord)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// An unfinished game of 400 placements: half the 61 cells taken, three pieces offered, its move log.
Puzzle::GameSaveData LateGame() {
    Puzzle::GameSaveData game;
    for (int id = 0; id < 61; id += 2) game.gridData.push_back({id, Puzzle::BlockColorType(id % 7)});
    for (int slot = 0; slot < 3; ++slot)
        game.groupData.push_back({slot, 10 + slot, Puzzle::BlockColorType(slot)});
    game.curScore = 17'250;
    game.continueCrush = 3;
    game.totalCrush = 180;
    game.step = 400;
    game.gameSeed = "0123456789abcdef";
    game.supplyState = std::string(48, '7');
    rules::MoveLog log;
    log.seed = 0x0123456789abcdefULL;
    log.slots = 3;
    game.moveLog = log.HeaderText();
    for (int i = 0; i < 400; ++i)
        game.moveLog += ' ' + rules::MoveLog::EventText({rules::MoveEvent::Kind::Place, i % 3, i % 61});
    return game;
}

// Argument 0: synced; 1: deferred, as the game saves after each placement.
void BM_SaveStoreSaveUnfinishedGame(benchmark::State& state) {
    TempFolder folder;
    engine::SaveStore store(folder.path());
    Puzzle::GameSaveData game = LateGame();
    auto durability = state.range(0) ? engine::Durability::Deferred : engine::Durability::Synced;
    for (auto _ : state) {
        ++game.curScore;
        if (!store.SaveRecord("GameSaveData", game, durability)) state.SkipWithError("save failed");
    }
    state.counters["bytes"] = double(engine::json::Write(engine::record::Encode(game)).size());
}
BENCHMARK(BM_SaveStoreSaveUnfinishedGame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_SaveStoreLoadPlayerRecord(benchmark::State& state) {
    TempFolder folder;
    engine::SaveStore store(folder.path());
    // Runs before the loop, so this write is not part of the measured time.
    store.SaveRecord("UserGameData", FullRecord());
    for (auto _ : state) {
        // A new record per pass keeps values from an earlier load out of this one; its
        // construction is timed too.
        UserGameData record;
        if (store.LoadRecord("UserGameData", record) != engine::LoadResult::Loaded) {
            state.SkipWithError("load failed");
        }
        benchmark::DoNotOptimize(record);
    }
}
BENCHMARK(BM_SaveStoreLoadPlayerRecord)->Unit(benchmark::kMicrosecond);

}  // namespace
