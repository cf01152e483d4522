/*
 * Checks how a label binds to one named field of a record and when it refreshes. MakeLabel
 * configures the label while it is inactive; activation then binds the field and subscribes to the
 * change event that all records share. The tests count refreshes through the override and count
 * errors through a log sink.
 */
#include "framework/DataBaseGUIReceiver.h"

#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/World.h"

#include <string>
#include <vector>

using namespace OrvoFramework;

namespace {
struct LabelData : DataBase {
    int coins = 0;
    std::string title;
    HONEYCOMB_RECORD(LabelData, coins, title)
};

class CoinsLabel : public DataBaseGUIReceiver<LabelData> {
public:
    LabelData* record = nullptr;
    int refreshes = 0;
    // The test can swap or null the record after binding, because the label asks for it here
    // instead of holding its own copy.
    LabelData* GetData() override { return record; }

protected:
    void OnValueChanged() override { ++refreshes; }
};

// Fields are set while the object is inactive, as the editor would before the object awakes.
CoinsLabel* MakeLabel(engine::World& world, LabelData* record, std::string field) {
    engine::GameObject* object = world.CreateObject("label");
    object->SetActive(false);
    auto* label = object->AddComponent<CoinsLabel>();
    label->record = record;
    label->dataFieldName = std::move(field);
    // Activation comes last because binding reads the record and the field name; set later, they
    // would miss it.
    object->SetActive(true);
    return label;
}
}  // namespace

TEST(DataBaseGUIReceiver, ReadsTheBoundFieldAndRefreshesOnlyForItsOwnRecordWhileActive) {
    engine::World world;
    LabelData record, other;
    record.coins = 12;
    CoinsLabel* label = MakeLabel(world, &record, "coins");
    ASSERT_TRUE(label->isBound());
    EXPECT_EQ(label->refreshes, 1);  // once on becoming active
    EXPECT_EQ(label->GetValue<int>(), 12);

    record.coins = 13;
    record.DataChanged();
    EXPECT_EQ(label->refreshes, 2);
    EXPECT_EQ(label->GetValue<int>(), 13);
    // The event is shared, so this call reaches the label too; the label has to compare the record
    // passed along with its own.
    other.DataChanged();
    EXPECT_EQ(label->refreshes, 2);

    // Switches refreshing off while the label stays active, so the flag is tested apart from the
    // subscription.
    label->autoChange = false;
    record.DataChanged();
    EXPECT_EQ(label->refreshes, 2);
    label->autoChange = true;

    label->gameObject().SetActive(false);
    // The one listener left is the event's built-in no-op, which shows that the inactive label has
    // unsubscribed.
    EXPECT_EQ(DataBase::DataChangedEvent().listenerCount(), 1u);
    record.DataChanged();
    EXPECT_EQ(label->refreshes, 2);
    label->gameObject().SetActive(true);
    // Reactivation refreshes once, so a change missed while inactive still shows up.
    EXPECT_EQ(label->refreshes, 3);
}

TEST(DataBaseGUIReceiver, AbsentAndWrongTypedValues) {
    std::vector<std::string> errors;
    engine::log::SetSink([&errors](engine::LogLevel level, const std::string& line) {
        if (level == engine::LogLevel::Error) errors.push_back(line);
    });
    {
        engine::World world;
        LabelData record;
        record.title = "gold";
        // The misspelt name matches no field: activation leaves the label unbound, and the
        // activation and the read together log a single error.
        CoinsLabel* unknown = MakeLabel(world, &record, "cions");
        EXPECT_FALSE(unknown->isBound());
        EXPECT_EQ(unknown->GetValue(), std::nullopt);
        EXPECT_EQ(errors.size(), 1u);

        CoinsLabel* title = MakeLabel(world, &record, "title");
        EXPECT_EQ(title->GetValue<std::string>(), "gold");
        EXPECT_EQ(title->GetValue<int>(), std::nullopt);  // a cast failure, logged
        EXPECT_EQ(errors.size(), 2u);

        title->record = nullptr;
        EXPECT_EQ(title->GetValue<std::string>(), std::nullopt);
    }
    // The sink holds a reference to the local error list, so it is replaced before that list goes
    // out of scope.
    engine::log::SetSink({});
}
