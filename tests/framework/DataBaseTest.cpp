/*
 * Checks the record base type: its shared change event and its cloning. The event is static but
 * belongs to a run, so the event tests create a world first and expect a listener count of one,
 * the built-in no-op, whenever nobody else listens.
 */
#include "framework/DataBase.h"

#include <gtest/gtest.h>

#include "engine/World.h"
#include "engine/store/Record.h"

#include <map>
#include <string>
#include <vector>

using namespace OrvoFramework;

namespace {
struct Inner {
    int level = 0;
    HONEYCOMB_RECORD(Inner, level)
};
struct ConfigData : DataBase {
    std::string name;
    std::vector<int> weights;
    std::map<std::string, Inner> inner;
    HONEYCOMB_RECORD(ConfigData, name, weights, inner)
};
}  // namespace

TEST(DataBase, DataChangedEventStartsWithANoOpAndReachesSubscribersUntilTheyLeave) {
    engine::World world;
    auto& event = DataBase::DataChangedEvent();
    EXPECT_EQ(event.listenerCount(), 1u);
    ConfigData record;
    record.DataChanged();  // nobody subscribed: safe

    std::vector<DataBase*> seen;
    int id = event.AddListener([&seen](DataBase* changed) { seen.push_back(changed); });
    record.DataChanged();
    event.RemoveListener(id);
    record.DataChanged();
    // Only the middle of the three DataChanged calls falls between adding and removing the
    // listener, so the record appears exactly once.
    EXPECT_EQ(seen, std::vector<DataBase*>{&record});
    EXPECT_EQ(event.listenerCount(), 1u);
}

TEST(DataBase, EachRunStartsTheEventAfresh) {
    {
        engine::World first;
        // Left subscribed on purpose: the count under the second world shows that it did not carry
        // over.
        DataBase::DataChangedEvent().AddListener([](DataBase*) {});
    }
    engine::World second;
    EXPECT_EQ(DataBase::DataChangedEvent().listenerCount(), 1u);
}

TEST(DataBase, CloneCopiesEveryFieldIntoARecordOfItsOwn) {
    ConfigData source;
    source.name = "a";
    source.weights = {1, 2};
    source.inner["x"].level = 3;
    ConfigData copy = source.Clone<ConfigData>();
    // Comparing encodings covers the string, the vector and the nested map in one check.
    EXPECT_EQ(engine::record::Encode(copy), engine::record::Encode(source));

    // Changing the containers of the copy must leave the source alone, which a shared vector or
    // map would not.
    copy.weights.clear();
    copy.inner["x"].level = 9;
    EXPECT_EQ(source.weights, (std::vector<int>{1, 2}));
    EXPECT_EQ(source.inner["x"].level, 3);
}
