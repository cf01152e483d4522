/*
 * Checks the helper functions one by one: number formatting, powers, random choice and shuffling,
 * searching, lookups up the object tree and delayed calls. Most tests need no world; the last two
 * build one for its objects and its clock. Tests that draw random numbers set the seed first so
 * that a run can be repeated.
 */
#include "framework/Utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engine/World.h"
#include "engine/ui/Canvas.h"

using namespace OrvoFramework;

TEST(Utils, SymbolsRunFromNothingThroughKMBTToTwoLetterCodes) {
    const auto& symbols = Utils::GetCombineSymbols();
    // One empty entry, four single letters and 26 * 26 = 676 pairs make 681. Pairs start at index
    // 5, so BA is at 5 + 26 = 31 and ZZ at 5 + 675 = 680.
    ASSERT_EQ(symbols.size(), 681u);
    EXPECT_EQ(symbols[0], "");
    EXPECT_EQ(symbols[4], "T");
    EXPECT_EQ(symbols[5], "AA");
    EXPECT_EQ(symbols[6], "AB");
    EXPECT_EQ(symbols[31], "BA");
    EXPECT_EQ(symbols[680], "ZZ");
}

TEST(Utils, ConvertToSymbol) {
    struct Case {
        double data;
        int decimals;
        const char* text;
    };
    // The symbol index is the power of 1000: 1e15 is 1000^5, so index 5, AA. Rounding follows the
    // division: 2500 becomes 2.5 and goes to the even 2, while 1500 becomes 1.5 and also goes to
    // 2. A negative number still gets its symbol but loses its decimals, so -1500 becomes -1.5 and
    // then -2K.
    const Case cases[] = {
        {999.6, 2, "1000"},                                      // below 1000: no decimals
        {999, 2, "999"},    {0, 2, "0"},         {0.5, 0, "0"},  // halves go to the even digit
        {1.5, 0, "2"},      {1500, 1, "1.5K"},   {1500, 0, "2K"},  {2500, 0, "2K"}, {1234567, 2, "1.23M"},
        {1000, 2, "1K"},                                                             // no trailing zeros
        {2000000, 0, "2M"}, {2.5e12, 1, "2.5T"}, {1e15, 0, "1AA"}, {-5.5, 2, "-6"},  // negatives are below
                                                                                     // 1000: whole numbers
        {-0.4, 2, "0"},     {-1500, 1, "-2K"},
    };
    for (const Case& c : cases) EXPECT_EQ(Utils::ConvertToSymbol(c.data, c.decimals), c.text) << c.data;
}

TEST(Utils, Pow) {
    EXPECT_FLOAT_EQ(Utils::Pow(2, 3), 8);
    EXPECT_FLOAT_EQ(Utils::Pow(2, 0), 1);
    // Any caller passing a negative exponent gets 1, the same as for exponent 0, and not the
    // reciprocal 0.25.
    EXPECT_FLOAT_EQ(Utils::Pow(2, -2), 1);
    EXPECT_FLOAT_EQ(Utils::Pow(0.5f, 2), 0.25f);
}

TEST(Utils, GetRandomOfOneElementIsThatElementAndOfNoneTheEmptyValue) {
    engine::SetRandomSeed(7);
    const std::vector<int> one{42};
    const std::set<std::string> oneName{"red"};
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(Utils::GetRandom(one), 42);
        EXPECT_EQ(Utils::GetRandom(oneName), "red");
    }
    // With nothing to choose from, the result is the default value of the element type. A null
    // pointer is accepted and treated like an empty list.
    EXPECT_EQ(Utils::GetRandom(std::vector<int>{}), 0);
    EXPECT_EQ(Utils::GetRandom(static_cast<const std::vector<std::string>*>(nullptr)), "");

    std::set<int> seen;
    const std::vector<int> three{1, 2, 3};
    // 200 draws make it practically certain that each of the three values turns up, which shows
    // that both ends of the list can be chosen.
    for (int i = 0; i < 200; ++i) seen.insert(Utils::GetRandom(three));
    EXPECT_EQ(seen, (std::set<int>{1, 2, 3}));
}

TEST(Utils, ListRandomShufflesACopyAndLeavesTheInputUnchanged) {
    engine::SetRandomSeed(3);
    const std::vector<int> input{1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<int> before = input;
    bool reordered = false;
    for (int i = 0; i < 10; ++i) {
        std::vector<int> out = Utils::ListRandom(input);
        EXPECT_TRUE(std::is_permutation(out.begin(), out.end(), input.begin(), input.end()));
        // One shuffle may by chance return the original order, so it is enough that one of the ten
        // differs.
        reordered = reordered || out != input;
    }
    EXPECT_EQ(input, before);
    EXPECT_TRUE(reordered);
    // The pointer form returns an optional, so a null list can be told from an empty one.
    EXPECT_FALSE(Utils::ListRandom(static_cast<const std::vector<int>*>(nullptr)).has_value());
}

TEST(Utils, GFindReturnsTheFirstMatchOrTheEmptyValue) {
    const std::vector<int> list{3, 8, 10, 12};
    EXPECT_EQ(Utils::GFind(list, [](int v) { return v % 2 == 0; }), 8);
    // No match gives 0, which a caller cannot tell from a 0 found in the list.
    EXPECT_EQ(Utils::GFind(list, [](int v) { return v > 100; }), 0);
}

TEST(Utils, FindInParentsAndRootCanvasLookUpwards) {
    engine::World world;
    engine::GameObject* root = world.CreateObject("Root");
    auto* outer = root->AddComponent<engine::Canvas>();
    engine::GameObject* nested = world.CreateObject("Nested", &root->transform());
    auto* inner = nested->AddComponent<engine::Canvas>();
    engine::GameObject* leaf = world.CreateObject("Leaf", &nested->transform());

    EXPECT_EQ(Utils::FindInParents<engine::Canvas>(leaf), inner);  // nearest first
    EXPECT_EQ(Utils::FindInParents<engine::Canvas>(nullptr), nullptr);
    // Goes past the nearest canvas to the topmost one, so the same leaf gives `outer` here and
    // `inner` above.
    EXPECT_EQ(Utils::GetRootCanvas(leaf), outer);
    EXPECT_EQ(Utils::GetRootCanvas(world.CreateObject("Loose")), nullptr);
}

TEST(Utils, DelayInvokeInRealTimeGoesOnAtTimeScaleZero) {
    int unscaled = 0, scaled = 0;
    engine::World world;
    engine::GameObject* host = world.CreateObject("Host");
    auto* component = host->AddComponent<engine::Component>();
    world.SetTimeScale(0);
    // The last argument chooses the clock: true counts real time, false counts game time.
    Utils::DelayInvoke(
        component, 1, [&] { ++unscaled; }, true);
    Utils::DelayInvoke(
        component, 1, [&] { ++scaled; }, false);
    // Six frames make 1.5 s, enough for the delay of 1 s, but only on the clock that is running.
    for (int i = 0; i < 6; ++i) world.Step(0.25f);
    EXPECT_EQ(unscaled, 1);
    EXPECT_EQ(scaled, 0);
    world.SetTimeScale(1);
    for (int i = 0; i < 6; ++i) world.Step(0.25f);
    EXPECT_EQ(scaled, 1);
    // Still 1 after another 1.5 s: a delayed call runs once and does not repeat.
    EXPECT_EQ(unscaled, 1);
}
