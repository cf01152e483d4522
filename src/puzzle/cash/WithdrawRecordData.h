#pragma once
// One tier withdrawal as the "withdrawRecord" answer lists it; shown by the withdrawal records popup.

#include "engine/store/Record.h"

#include <string>

struct WithdrawRecordData {
    /// The server's order number.
    int orderId = 0;
    /// Processing status as the server reports it.
    int status = 0;
    /// Not filled by the answer.
    std::string type;
    /// Amount in fen.
    int cash = 0;
    /// Not filled by the answer.
    int degree = 0;
    /// Time of the request, as text from the server.
    std::string insertTime;
    /// Why a reviewer rejected it (status 2); empty otherwise.
    std::string reason;

    HONEYCOMB_RECORD(WithdrawRecordData, orderId, status, type, cash, degree, insertTime, reason)
};
