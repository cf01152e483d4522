#pragma once
// How every screen writes an amount of money: whole fen as yuan with two decimals ("12.34"). A negative
// amount (a bad record or server answer) is written as "0.00": money shown is never below zero.

#include <cstdint>
#include <string>

class CashText {
public:
    /// `fen` as yuan with two decimals, no unit: 1234 → "12.34", 5 → "0.05", -150 → "0.00".
    static std::string Yuan(int64_t fen);
    /// The same followed by "元": 200 → "2.00元".
    static std::string YuanWithUnit(int64_t fen);
};
