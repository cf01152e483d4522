/*
 * Raises a negative amount to zero before formatting, without logging it or applying an upper cap.
 */
#include "puzzle/cash/CashText.h"

#include <algorithm>

#include "engine/device/NumberFormat.h"

std::string CashText::Yuan(int64_t fen) {
    return engine::NumberFormat::Hundredths(std::max<int64_t>(fen, 0));
}

std::string CashText::YuanWithUnit(int64_t fen) {
    return Yuan(fen) + "元";
}
