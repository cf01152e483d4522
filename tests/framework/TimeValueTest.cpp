#include "framework/TimeValue.h"

#include <gtest/gtest.h>

#include <vector>

using namespace OrvoFramework;

namespace {
engine::DateTime Day(int day, int hour = 0) {
    return *engine::DateTime::TryCreate(2026, 3, day, hour);
}
}  // namespace

// The counter was stamped on March 10 with value 5; the owner's daily start value is 0. Each step is a
// read (returns the value) or a write of a new value, on a given day.
TEST(TimeValue, ReadDailyRestartsOnANewDayAndDiscardsWritesMadeBeforeTheRead) {
    struct Step {
        bool write;
        int day;
        int value;  // written, or expected from the read
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"same day keeps the value, whatever the hour", {{false, 10, 5}, {false, 10, 5}}},
        {"a read on a new day restarts", {{false, 11, 0}}},
        {"a write on a new day before a read is discarded", {{true, 11, 8}, {false, 11, 0}}},
        {"a read then a write on a new day keeps the write", {{false, 11, 0}, {true, 11, 8}, {false, 11, 8}}},
        {"an earlier day counts as another day", {{false, 9, 0}}},
        {"the restamped day holds until the next", {{false, 11, 0}, {true, 11, 3}, {false, 12, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TimeValue<int> counter{5, Day(10).ticks()};
        int hour = 0;
        for (const Step& step : c.steps) {
            if (step.write) {
                counter.value = step.value;
            } else {
                EXPECT_EQ(ReadDaily(counter, Day(step.day, hour), 0), step.value);
                EXPECT_EQ(counter.key, Day(step.day).ticks());
            }
            hour = 23;
        }
    }
}

TEST(TimeValue, ReadDailyGivesTheStoredValueToChangeInPlace) {
    TimeValue<int> counter{};
    ReadDaily(counter, Day(1, 15), 3) += 1;
    EXPECT_EQ(counter, (TimeValue<int>{4, Day(1).ticks()}));
}
