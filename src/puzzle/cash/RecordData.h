#pragma once
// One line of the withdrawal records popup: a tier withdrawal or a weekly-leaderboard reward, with the
// status the server reports and the time it sent, parsed once for sorting.

#include "puzzle/cash/WithdrawRecordData.h"
#include "puzzle/ranking/WeeklyWithdrawRecord.h"

#include <cstdint>
#include <string>
#include <vector>

struct RecordData {
    /// Sort key of a line whose time text does not parse: after every real time.
    static constexpr int64_t kUnparsedTicks = INT64_MIN;

    /// True for a weekly-reward withdrawal.
    bool isWeekly = false;
    /// Amount in fen.
    int cash = 0;
    /// Processing status (see StatusText).
    int status = 0;
    /// Time text as received.
    std::string insertTime;
    /// `insertTime` as a date in ticks of 100 ns; kUnparsedTicks when it does not parse.
    int64_t timeTicks = kUnparsedTicks;
    /// Why a reviewer rejected a tier withdrawal; empty otherwise.
    std::string reason;

    static RecordData FromTier(const WithdrawRecordData& record);
    static RecordData FromWeekly(const Puzzle::WeeklyWithdrawRecord& record);

    /// The player's words for a status: 0 "审核中", 1 "人工审核通过", 2 "人工审核失败", 3 "支付中",
    /// 4 "支付完成", 5 "支付失败", 6 "未实名"; empty for any other.
    static std::string StatusText(int status);
    /// Newest first; lines whose time did not parse keep their arrival order at the end.
    static void SortNewestFirst(std::vector<RecordData>& lines);
};
