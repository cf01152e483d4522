#pragma once
// The starter-packet ledger, persisted under "RedPackData" by RedPackDataManager.

#include "engine/store/Record.h"
#include "framework/DataBase.h"
#include "puzzle/cash/RedPack.h"

#include <vector>

struct RedPackData : OrvoFramework::DataBase {
    std::vector<RedPack> redPacks;
    int adCount = 0;
    int loginDay = 0;
    int score = 0;

    HONEYCOMB_RECORD(RedPackData, redPacks, adCount, loginDay, score)
};
