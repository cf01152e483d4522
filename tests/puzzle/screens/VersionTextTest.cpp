/*
 * Checks that a version label shows the configuration's version and redraws only when the right
 * record reports a change. The fixture builds a label bound to a private record, and the first
 * test edits that record and calls DataChanged by hand. The second test uses a plain VersionText
 * and feeds the live configuration manager a JSON document instead.
 */
#include "puzzle/screens/VersionText.h"

#include "ScreenFixture.h"
#include "engine/World.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "framework/DataBase.h"
#include "puzzle/board/GameConfigManager.h"

namespace {

// A configuration record of the test's own stands in for the game configuration.
struct FakeConfig : OrvoFramework::DataBase {
    std::string version = "0.0.0";
};
FakeConfig g_config;

class FakeConfigVersionText : public VersionText {
protected:
    std::string ConfigVersion() const override { return g_config.version; }
    // Matches by address, so a second FakeConfig with equal contents still counts as a different
    // record.
    bool IsConfigRecord(const OrvoFramework::DataBase* record) const override { return record == &g_config; }
};

class VersionTextTest : public ScreenFixture {
protected:
    VersionTextTest() {
        // The record is global and outlives each test, so a version left by an earlier one must be
        // cleared.
        g_config.version = "0.0.0";
        engine::RectTransform* rt = engine::RectTransform::Create("VersionText", nullptr);
        label = rt->gameObject().AddComponent<engine::Text>();
        version = rt->gameObject().AddComponent<FakeConfigVersionText>();
        version->label = label;
    }
    engine::World world;
    engine::Text* label = nullptr;
    VersionText* version = nullptr;
};

TEST_F(VersionTextTest, FollowsTheConfigurationVersionWhileActive) {
    world.Step(0.02f);
    EXPECT_EQ(label->text, "App v1.0.0  Res v0.0.0");

    g_config.version = "1.2.3";
    // Had the label reacted to this record, it would show 1.2.3, since ConfigVersion reads
    // g_config whichever record changed.
    FakeConfig other;
    other.DataChanged();
    EXPECT_EQ(label->text, "App v1.0.0  Res v0.0.0") << "another record changed";
    g_config.DataChanged();
    EXPECT_EQ(label->text, "App v1.0.0  Res v1.2.3");

    version->gameObject().SetActive(false);
    g_config.version = "2.0.0";
    g_config.DataChanged();
    EXPECT_EQ(label->text, "App v1.0.0  Res v1.2.3") << "an inactive label does not listen";
    version->gameObject().SetActive(true);
    // Notifying again proves that listening resumed; whether activation alone redraws is left
    // unchecked.
    g_config.DataChanged();
    EXPECT_EQ(label->text, "App v1.0.0  Res v2.0.0");
}

// The label as the game builds it reads the live game configuration and redraws when a document is applied.
TEST_F(VersionTextTest, ShowsTheAppliedGameConfiguration) {
    engine::RectTransform* rt = engine::RectTransform::Create("GameVersionText", nullptr);
    auto* gameLabel = rt->gameObject().AddComponent<engine::Text>();
    rt->gameObject().AddComponent<VersionText>()->label = gameLabel;
    world.Step(0.02f);
    EXPECT_EQ(gameLabel->text, "App v1.0.0  Res v0.0.0");

    Puzzle::GameConfigManager::Instance().OnReceiveRemoteConfig(R"({"version":"4.5.6"})");
    EXPECT_EQ(gameLabel->text, "App v1.0.0  Res v4.5.6");
    // Here g_config is the foreign record, because this label keeps the base class's own record
    // check.
    g_config.DataChanged();
    EXPECT_EQ(gameLabel->text, "App v1.0.0  Res v4.5.6") << "another record changed";
}

}  // namespace
