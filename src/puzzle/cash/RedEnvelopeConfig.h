#pragma once
// The red-envelope rules set in the configuration asset: the three amount bands, the online envelope's
// cool-down and daily cap, and the refresh-item video allowances. Amounts are in fen.

#include "engine/store/Record.h"

/// Which amount range a red-envelope draw falls in.
enum class RedEnvelopeBand { A = 0, B = 1, C = 2 };

struct RedEnvelopeConfig {
    /// Seconds between two online red envelopes (the cool-down after one is credited).
    int redPacCoolDown = 0;
    /// Band A range in fen, max excluded. Band A takes every draw that bands C and B do not take.
    int minA = 0;
    int maxA = 0;
    /// Not read by the draw; kept so the asset can state the share band A gets.
    float percentA = 0;
    int minB = 0;
    int maxB = 0;
    /// Upper bound (percent, exclusive) of the draw value for band B, cumulative with band C.
    float percentB = 0;
    int minC = 0;
    int maxC = 0;
    /// Upper bound (percent, exclusive) of the draw value for band C.
    float percentC = 0;
    /// Red envelopes credited per network day after which the online envelope closes for the day.
    int dailyMax = 10;
    /// A game must last more than this many seconds for the start-of-game envelope to be offered.
    int startRedPackGameTime = 0;
    /// Daily allowance of refresh items for videos, its upper bound, and the seconds between two such videos.
    int refreshLimitDefault = 2;
    int refreshLimitMax = 5;
    int refreshLimitInterval = 120;

    /// The band of a draw value `percent` (0.00 to 99.99) for a player holding `totalCash` fen: C below
    /// percentC; otherwise B below percentB or whenever the balance is 0; A for the rest.
    RedEnvelopeBand PickBand(float percent, int totalCash) const;
    /// A uniform amount in fen from the band's [min, max); min when max equals min. Draws from
    /// engine::Random().
    int DrawAmount(RedEnvelopeBand band) const;

    HONEYCOMB_RECORD(RedEnvelopeConfig, redPacCoolDown, minA, maxA, percentA, minB, maxB, percentB, minC,
                     maxC, percentC, dailyMax, startRedPackGameTime, refreshLimitDefault, refreshLimitMax,
                     refreshLimitInterval)
};
