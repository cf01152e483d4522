#pragma once
// The one way the cash screens write an amount of fen as yuan. Amounts come from the game server and
// the player record; a negative one (a faulty answer) is logged and written as 0.00, and one beyond
// kMaxShownFen is logged and written as that cap, so a screen never shows a negative or absurd sum.

#include <cstdint>
#include <string>

class CashFormat {
public:
    /// The largest amount a screen writes: 99,999,999.99 yuan.
    static constexpr int64_t kMaxShownFen = 9'999'999'999;

    /// `fen` / 100 with two decimals: 1234 → "12.34", 30 → "0.30"; negative → "0.00".
    static std::string Yuan(int64_t fen);
    /// Yuan followed by "元": 30 → "0.30元".
    static std::string YuanWithUnit(int64_t fen);
    /// `fen` brought into 0..kMaxShownFen; an amount outside is logged with `what` (e.g. "balance").
    static int64_t Shown(int64_t fen, const char* what = "amount");
};
