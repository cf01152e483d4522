#pragma once
// One red envelope as a plain record: an id and its amount.

#include "engine/store/Record.h"

struct RedEnvelopeData {
    int id = 0;
    float amount = 0;

    HONEYCOMB_RECORD(RedEnvelopeData, id, amount)
};
