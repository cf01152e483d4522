/*
 * Draws an envelope amount in two steps: a percentage picks the band, then the band gives the
 * amount.
 */
#include "puzzle/cash/RedEnvelopeConfig.h"

#include "engine/device/Random.h"

RedEnvelopeBand RedEnvelopeConfig::PickBand(float percent, int totalCash) const {
    if (percent < percentC) return RedEnvelopeBand::C;
    // With percentC 10 and percentB 40, 25 gives B; 70 gives A, or B at balance 0.
    if (totalCash == 0 || percent < percentB) return RedEnvelopeBand::B;
    return RedEnvelopeBand::A;
}

int RedEnvelopeConfig::DrawAmount(RedEnvelopeBand band) const {
    switch (band) {
        case RedEnvelopeBand::C:
            return engine::RandomRange(minC, maxC);
        case RedEnvelopeBand::B:
            return engine::RandomRange(minB, maxB);
        case RedEnvelopeBand::A:
            break;
    }
    return engine::RandomRange(minA, maxA);
}
