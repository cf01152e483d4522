#include "puzzle/cash/RedEnvelopeConfigService.h"

#include "engine/device/Random.h"
#include "puzzle/server/UserGameDataManager.h"

int RedEnvelopeConfigService::GetRedValue() const {
    return GetRedValue(UserGameDataManager::Instance().data.totalCash);
}

int RedEnvelopeConfigService::GetRedValue(int totalCash) const {
    // Hundredths of a percent, so the bands can be set to two decimals.
    const float percent = float(engine::RandomRange(0, 10000)) / 100.0f;
    return redEnvelopeConfig.DrawAmount(redEnvelopeConfig.PickBand(percent, totalCash));
}
