/*
 * Checks how a withdraw tier turns its text id into a number and how it is decoded from JSON. An
 * id counts only if the whole of it is a decimal number that fits an int.
 */
#include "puzzle/cash/WithdrawConfig.h"

#include <gtest/gtest.h>

TEST(WithdrawConfigTest, DegreeReadsOnlyWholeDecimalIds) {
    struct Case {
        const char* id;
        std::optional<int> degree;
    };
    const Case cases[] = {
        {"7", 7},
        {"12", 12},
        {"0", 0},
        {"", std::nullopt},
        {"3a", std::nullopt},
        {"a3", std::nullopt},
        {"1.5", std::nullopt},
        {"99999999999", std::nullopt},
    };
    for (const Case& c : cases) {
        WithdrawConfig tier;
        tier.id = c.id;
        EXPECT_EQ(tier.Degree(), c.degree) << "id \"" << c.id << "\"";
    }
}

// Members absent from the JSON stay at 0, so this tier asks for 60 videos but no login days or
// score.
TEST(WithdrawConfigTest, ReadsAServerTierAndToleratesMissingMembers) {
    WithdrawConfig tier;
    engine::record::Decode(engine::OrderedJson::parse(R"({"id": "3", "cash": 500, "videoNumLimit": 60})"),
                           tier);
    EXPECT_EQ(tier.id, "3");
    EXPECT_EQ(tier.cash, 500);
    EXPECT_EQ(tier.videoNumLimit, 60);
    EXPECT_EQ(tier.loginDayLimit, 0);
    EXPECT_EQ(tier.totalScoreLimit, 0);
}
