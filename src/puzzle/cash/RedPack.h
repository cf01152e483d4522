#pragma once
// One starter packet of the ledger kept by RedPackDataManager.

#include "engine/store/Record.h"

struct RedPack {
    /// 1-based position in the ledger.
    int id = 0;
    float balance = 0;
    int adCountLimit = 0;
    int loginDayLimit = 0;
    int scoreLimit = 0;
    bool isTake = false;

    HONEYCOMB_RECORD(RedPack, id, balance, adCountLimit, loginDayLimit, scoreLimit, isTake)
};
