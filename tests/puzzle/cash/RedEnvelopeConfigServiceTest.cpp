/*
 * Checks how an envelope's amount is chosen: a percentage draw and the player's balance pick one
 * of three bands, and the amount then comes from that band's range. PickBand is tested at its
 * exact thresholds, and GetRedValue over many draws, with BandOf mapping each amount back to its
 * band. The shipped configuration is then held to the ordering of its bands and limits.
 */
#include "puzzle/cash/RedEnvelopeConfigService.h"

#include <gtest/gtest.h>

#include "engine/World.h"
#include "engine/device/Random.h"

#include <set>

namespace {
// The ranges touch without overlapping, so each amount maps back to one band: 10 belongs to B and
// 50 to C.
RedEnvelopeConfig TwoBoundaryConfig() {
    RedEnvelopeConfig config;
    config.percentC = 5;
    config.percentB = 40;
    config.minA = 1, config.maxA = 10;
    config.minB = 10, config.maxB = 50;
    config.minC = 50, config.maxC = 100;
    return config;
}

RedEnvelopeBand BandOf(const RedEnvelopeConfig& c, int amount) {
    if (amount >= c.minC && amount < c.maxC) return RedEnvelopeBand::C;
    if (amount >= c.minB && amount < c.maxB) return RedEnvelopeBand::B;
    EXPECT_TRUE(amount >= c.minA && amount < c.maxA) << amount << " is in no band";
    return RedEnvelopeBand::A;
}
}  // namespace

TEST(RedEnvelopeConfigTest, DrawValueAndBalancePickTheBand) {
    using enum RedEnvelopeBand;
    struct Case {
        int draw;  // 0..9999, hundredths of a percent
        int totalCash;
        RedEnvelopeBand band;
    };
    // Thresholds are exclusive: 499 is 4.99 and gives C, while 500 is 5.00 and gives B. From 4000
    // on, a balance of 100 gets A but an empty one gets B.
    const Case cases[] = {
        {0, 100, C}, {499, 100, C}, {500, 100, B}, {3999, 100, B}, {4000, 100, A}, {9999, 100, A},
        {0, 0, C},   {499, 0, C},   {500, 0, B},   {3999, 0, B},   {4000, 0, B},   {9999, 0, B},
    };
    const RedEnvelopeConfig config = TwoBoundaryConfig();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "draw " << c.draw << ", balance " << c.totalCash);
        EXPECT_EQ(config.PickBand(float(c.draw) / 100.0f, c.totalCash), c.band);
    }
}

TEST(RedEnvelopeConfigTest, GetRedValueStaysInsideTheBandsAndSparesEmptyBalancesBandA) {
    engine::World world;
    engine::SetRandomSeed(20261223);
    RedEnvelopeConfigService service;
    service.redEnvelopeConfig = TwoBoundaryConfig();

    std::set<RedEnvelopeBand> seen;
    // The rarest band has a 5 percent share, about 100 of 2000 draws, so all three should turn up.
    for (int i = 0; i < 2000; ++i) seen.insert(BandOf(service.redEnvelopeConfig, service.GetRedValue(100)));
    EXPECT_EQ(seen.size(), 3u);

    for (int i = 0; i < 2000; ++i)
        EXPECT_NE(BandOf(service.redEnvelopeConfig, service.GetRedValue(0)), RedEnvelopeBand::A);
}

TEST(RedEnvelopeConfigTest, AnEmptyRangeGivesItsMin) {
    engine::World world;
    RedEnvelopeConfigService service;
    // At 100 percent every draw lands in C, whose equal ends leave only the minimum to return.
    service.redEnvelopeConfig.percentC = 100;
    service.redEnvelopeConfig.minC = service.redEnvelopeConfig.maxC = 7;
    for (int i = 0; i < 50; ++i) EXPECT_EQ(service.GetRedValue(100), 7);
}

TEST(RedEnvelopeConfigTest, ShippedAssetHasUsableBandsAndLimits) {
    engine::World world;
    const RedEnvelopeConfig& c = RedEnvelopeConfigService::Instance().redEnvelopeConfig;
    EXPECT_GT(c.percentC, 0);
    EXPECT_LT(c.percentC, c.percentB);
    EXPECT_LE(c.percentB, 100);
    // percentB already includes C's share, so it and percentA alone make up the whole.
    EXPECT_NEAR(c.percentB + c.percentA, 100, 0.01);
    for (auto [min, max] :
         {std::pair{c.minA, c.maxA}, std::pair{c.minB, c.maxB}, std::pair{c.minC, c.maxC}}) {
        EXPECT_GT(min, 0);
        EXPECT_LT(min, max);
    }
    EXPECT_LE(c.maxA, c.minB) << "the common band pays least";
    EXPECT_LE(c.maxB, c.minC) << "the rare band pays most";
    EXPECT_GT(c.redPacCoolDown, 0);
    EXPECT_GT(c.dailyMax, 0);
    EXPECT_LE(c.refreshLimitDefault, c.refreshLimitMax);
}
