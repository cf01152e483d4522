/*
 * Brings an amount of fen into the displayable range and writes it as yuan. Both text methods pass
 * through Shown, so their out-of-range amounts are logged under its default label.
 */
#include "puzzle/cash/CashFormat.h"

#include "engine/Log.h"
#include "engine/device/NumberFormat.h"

int64_t CashFormat::Shown(int64_t fen, const char* what) {
    if (fen < 0) {
        engine::log::Warn("cash: negative {0} {1} fen shown as 0.00", what, fen);
        return 0;
    }
    // The cap itself passes unlogged; 10,000,000,000 fen is logged and shown as 99999999.99.
    if (fen > kMaxShownFen) {
        engine::log::Warn("cash: implausible {0} {1} fen shown capped", what, fen);
        return kMaxShownFen;
    }
    return fen;
}

std::string CashFormat::Yuan(int64_t fen) {
    return engine::NumberFormat::Hundredths(Shown(fen));
}

std::string CashFormat::YuanWithUnit(int64_t fen) {
    return Yuan(fen) + "元";
}
