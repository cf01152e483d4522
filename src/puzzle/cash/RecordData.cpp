/*
 * Turns tier and weekly withdrawal records into one common line type, so both can be sorted in a
 * single list. The time is parsed once here, and sorting then compares only the resulting ticks.
 */
#include "puzzle/cash/RecordData.h"

#include "engine/Log.h"
#include "engine/time/DateTime.h"

#include <algorithm>

namespace {

int64_t ParseTicks(const std::string& text) {
    engine::DateTime time;
    if (engine::DateTime::TryParse(text, time)) return time.ticks();
    engine::log::Warn("records: unreadable time \"{0}\", listed last", text);
    return RecordData::kUnparsedTicks;
}

}  // namespace

RecordData RecordData::FromTier(const WithdrawRecordData& record) {
    // The values are positional and must follow the field order of RecordData. The reason is
    // copied only for status 2, so text sent with another status is dropped.
    return {false,
            record.cash,
            record.status,
            record.insertTime,
            ParseTicks(record.insertTime),
            record.status == 2 ? record.reason : std::string()};
}

RecordData RecordData::FromWeekly(const Puzzle::WeeklyWithdrawRecord& record) {
    return {true, record.cash, record.status, record.insertTime, ParseTicks(record.insertTime), {}};
}

std::string RecordData::StatusText(int status) {
    switch (status) {
        case 0:
            return "审核中";
        case 1:
            return "人工审核通过";
        case 2:
            return "人工审核失败";
        case 3:
            return "支付中";
        case 4:
            return "支付完成";
        case 5:
            return "支付失败";
        case 6:
            return "未实名";
        default:
            return "";
    }
}

void RecordData::SortNewestFirst(std::vector<RecordData>& lines) {
    // Unparsed times hold INT64_MIN, so descending order puts them last. The stable sort keeps
    // lines with equal ticks in their incoming order.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const RecordData& a, const RecordData& b) { return a.timeTicks > b.timeTicks; });
}
