// Save and load of a record shaped like the player record (every field set), through the SQLite store
// in a temporary folder: encoding, the transaction with its sync, reading and decoding.

#include "engine/store/SaveStore.h"
#include "engine/store/TimeValue.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace {

struct BenchRankHistory {
    std::optional<std::string> rankName;
    int index = 0;
    std::int64_t recordDate = 0;
    bool isShowSettlement = true;
    HONEYCOMB_RECORD(BenchRankHistory, rankName, index, recordDate, isShowSettlement)
};

struct BenchPlayerRecord {
    int playerId = 0;
    std::optional<std::string> openId;
    std::optional<std::string> nickName;
    std::optional<std::string> avatarUrl;
    bool isMusicOn = true;
    bool isSoundOn = true;
    int bestScore = 0;
    int weeklyBest = 0;
    int totalScore = 0;
    int operationHabit = 0;
    int tutorialStep = -1;
    bool isAgreePrivacy = false;
    int totalCash = 0;
    int totalPay = 0;
    int loginDay = 0;
    int continuousLoginDay = 0;
    int videoNum = 0;
    int gameCount = 0;
    bool isOpenRank = false;
    BenchRankHistory rankHistory;
    std::array<int, 17> withdrawRecord{};
    engine::TimeValue<int> onlineRedPackCount;
    int refreshItemCount = 2;
    engine::TimeValue<int> refreshVideoLimit;
    std::int64_t onlineRedPackTimeEnd = 0;
    std::int64_t videoForRefreshTimeEnd = 0;
    bool isComment = false;
    HONEYCOMB_RECORD(BenchPlayerRecord, playerId, openId, nickName, avatarUrl, isMusicOn, isSoundOn,
                     bestScore, weeklyBest, totalScore, operationHabit, tutorialStep, isAgreePrivacy,
                     totalCash, totalPay, loginDay, continuousLoginDay, videoNum, gameCount, isOpenRank,
                     rankHistory, withdrawRecord, onlineRedPackCount, refreshItemCount, refreshVideoLimit,
                     onlineRedPackTimeEnd, videoForRefreshTimeEnd, isComment)
};

BenchPlayerRecord FullRecord() {
    BenchPlayerRecord r;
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
    r.rankHistory = {"weeklyBestScore", 8, 638500000000000000LL, false};
    r.withdrawRecord = {1, 1, 1, 0, 1, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1};
    r.onlineRedPackCount = {7, 638500864000000000LL};
    r.refreshItemCount = 5;
    r.refreshVideoLimit = {3, 638500864000000000LL};
    r.onlineRedPackTimeEnd = 638500900000000000LL;
    r.videoForRefreshTimeEnd = 638500950000000000LL;
    r.isComment = true;
    return r;
}

class TempFolder {
public:
    TempFolder() {
        char pattern[] = "/tmp/honeycomb-bench-XXXXXX";
        if (mkdtemp(pattern)) _path = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        if (!_path.empty()) std::filesystem::remove_all(_path, ec);
    }
    const std::string& path() const { return _path; }

private:
    std::string _path;
};

void BM_SaveStoreSavePlayerRecord(benchmark::State& state) {
    TempFolder folder;
    engine::SaveStore store(folder.path());
    BenchPlayerRecord record = FullRecord();
    for (auto _ : state) {
        ++record.gameCount;
        if (!store.SaveRecord("UserGameData", record)) state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_SaveStoreSavePlayerRecord)->Unit(benchmark::kMicrosecond);

void BM_SaveStoreLoadPlayerRecord(benchmark::State& state) {
    TempFolder folder;
    engine::SaveStore store(folder.path());
    store.SaveRecord("UserGameData", FullRecord());
    for (auto _ : state) {
        BenchPlayerRecord record;
        if (store.LoadRecord("UserGameData", record) != engine::LoadResult::Loaded) {
            state.SkipWithError("load failed");
        }
        benchmark::DoNotOptimize(record);
    }
}
BENCHMARK(BM_SaveStoreLoadPlayerRecord)->Unit(benchmark::kMicrosecond);

}  // namespace

// The one main of the bench executable.

