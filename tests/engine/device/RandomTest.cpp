/*
 * Checks that seeded random draws repeat exactly, stay within their ends and are evenly spread.
 * Sources are separate objects with their own state, while the free functions share one global
 * source; both are tested by seeding, drawing and seeding again.
 */
#include "engine/device/Random.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <vector>

using namespace engine;

namespace {
// Takes the source by reference, so its state moves on by `count` draws and a second call
// continues the sequence.
std::vector<int> Draws(RandomSource& source, int count, int min, int max) {
    std::vector<int> out;
    for (int i = 0; i < count; ++i) out.push_back(source.Range(min, max));
    return out;
}
}  // namespace

TEST(Random, SameSeedSameDrawsOnEveryPlatform) {
    RandomSource a(42), b(42), c(43);
    std::vector<int> first = Draws(a, 50, 0, 1000);
    EXPECT_EQ(first, Draws(b, 50, 0, 1000));
    EXPECT_NE(first, Draws(c, 50, 0, 1000));
    // Seeding must discard the 50 draws already made and start the sequence anew.
    a.Seed(42);
    EXPECT_EQ(first, Draws(a, 50, 0, 1000));

    // Our arithmetic on the standard generator's output, not a library distribution: mt19937's first
    // output for seed 5489 is 3499211612, and 3499211612 mod 10 is 2.
    RandomSource standard;
    // This also expects a default-built source to start from seed 5489.
    EXPECT_EQ(standard.Range(0, 10), 2);

    SetRandomSeed(7);
    int x = RandomRange(0, 100);
    float y = RandomValue();
    // Integer and float draws are repeated in the same order after the same seed.
    SetRandomSeed(7);
    EXPECT_EQ(RandomRange(0, 100), x);
    EXPECT_EQ(RandomValue(), y);
}

TEST(Random, RangesKeepTheirEnds) {
    RandomSource source(1);
    struct Case {
        int min, max, low, high;  // every draw lies in [low, high]
    } cases[] = {
        {0, 1, 0, 0}, {5, 5, 5, 5}, {-3, 3, -3, 2}, {5, 2, 3, 5}, {INT_MIN, INT_MAX, INT_MIN, INT_MAX - 1},
    };
    // The first end is included and the second is not, even when reversed: {5, 2} gives 3 to 5.
    // Equal ends return that value. The widest case spans more than an int can count, so computing
    // the width in int would overflow.
    for (const Case& c : cases) {
        for (int i = 0; i < 2000; ++i) {
            int v = source.Range(c.min, c.max);
            ASSERT_GE(v, c.low) << c.min << ".." << c.max;
            ASSERT_LE(v, c.high) << c.min << ".." << c.max;
        }
    }
    for (int i = 0; i < 2000; ++i) {
        // For floats both ends are allowed.
        float v = source.Range(-1.f, 1.f);
        ASSERT_GE(v, -1.f);
        ASSERT_LE(v, 1.f);
        float u = source.Value();
        ASSERT_GE(u, 0.f);
        ASSERT_LE(u, 1.f);
    }
}

TEST(Random, IntegerDrawsAreUniform) {
    RandomSource source(2024);
    std::map<int, int> counts;
    const int draws = 60000;
    for (int i = 0; i < draws; ++i) ++counts[source.Range(0, 6)];
    // A draw outside 0 to 5 would add a seventh key.
    ASSERT_EQ(counts.size(), 6u);
    for (auto& [value, count] : counts) {
        // With 10000 expected per value, counts must lie strictly between 9500 and 10500. The seed
        // is fixed, so the outcome does not vary from run to run.
        EXPECT_GT(count, draws / 6 * 0.95) << value;
        EXPECT_LT(count, draws / 6 * 1.05) << value;
    }
}
