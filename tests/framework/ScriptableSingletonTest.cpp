/*
 * Checks how config singletons load from JSON files and what they hold when a file is missing or
 * unusable. Each test works in its own temporary asset folder: it writes a file named after the
 * singleton class, starts a World and then asks for the instance. When a file changes within a
 * test, the resource caches are cleared before the next World starts, so that an earlier result
 * can't stand in for the new one.
 */
#include "framework/ScriptableSingleton.h"

#include <gtest/gtest.h>

#include "engine/World.h"
#include "framework/DataBase.h"
#include "framework/DataDefault.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace OrvoFramework;

namespace {
class TuneSetting : public ScriptableSingleton<TuneSetting> {
public:
    // The cases expect this 4, and an empty list below, wherever the file gives no usable value.
    int speed = 4;
    std::vector<std::string> names;
    HONEYCOMB_RECORD(TuneSetting, speed, names)
};

struct TuneConfig : DataBase {
    int level = 1;
    std::vector<int> weights{1};
    HONEYCOMB_RECORD(TuneConfig, level, weights)
};
// Adds no members of its own: the record sits in the inherited `data`, so the JSON nests its
// fields under "data".
class TuneConfigDefault : public DataDefault<TuneConfigDefault, TuneConfig> {};

// A private asset folder per test; the engine-wide table points back at the old folder afterwards.
class ConfigAssetTest : public testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("honeycomb_fwconfig_" +
               std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an aborted run may have left under the same test name.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "config");
        oldAssetDir = engine::ResourceTable::Instance().assetDir();
        engine::ResourceTable::Instance().SetAssetDir(dir.string());
    }
    void TearDown() override {
        engine::ResourceTable::Instance().SetAssetDir(oldAssetDir);
        std::filesystem::remove_all(dir);
    }
    void WriteConfig(const std::string& name, const std::string& text) {
        // The temporary stream closes at the end of this statement, so the text is written out
        // before a caller loads it.
        std::ofstream(dir / "config" / (name + ".json")) << text;
    }

    std::filesystem::path dir;
    std::string oldAssetDir;
};
}  // namespace

TEST_F(ConfigAssetTest, ScriptableSingletonReadsItsAssetOrStandsInBlank) {
    struct Case {
        const char* name;
        const char* file;  // nullptr: no file
        int speed;
        std::vector<std::string> names;
    };
    // The malformed text names speed 9 before it breaks off, yet 4 is expected: a file that fails
    // to parse contributes nothing.
    const Case cases[] = {
        {"read", R"({"speed": 9, "names": ["a", "b"]})", 9, {"a", "b"}},
        {"missing fields keep defaults, unknown ones ignored", R"({"names": ["c"], "color": 3})", 4, {"c"}},
        {"a wrong-typed field keeps its default", R"({"speed": "fast"})", 4, {}},
        {"missing file", nullptr, 4, {}},
        {"malformed file", R"({"speed": 9,)", 4, {}},
        {"not an object", "[1, 2]", 4, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(dir / "config" / "TuneSetting.json");
        if (c.file) WriteConfig("TuneSetting", c.file);
        engine::ResourceTable::Instance().ClearCaches();
        engine::World world;  // a new run loads again
        TuneSetting& setting = TuneSetting::Instance();
        EXPECT_EQ(setting.speed, c.speed);
        EXPECT_EQ(setting.names, c.names);
        EXPECT_EQ(&TuneSetting::Instance(), &setting);
    }
}

TEST_F(ConfigAssetTest, DataDefaultCarriesTheAuthoredRecordOrADefaultOne) {
    WriteConfig("TuneConfigDefault", R"({"data": {"level": 5, "weights": [3, 4]}})");
    {
        // The inner block ends this World, and the reference into its data, before the file is
        // removed and a second World starts.
        engine::World world;
        const TuneConfig& data = TuneConfigDefault::Instance().data;
        EXPECT_EQ(data.level, 5);
        // The authored list replaces the default {1} rather than extending it. The extra
        // parentheses keep the comma from splitting the macro's arguments.
        EXPECT_EQ(data.weights, (std::vector<int>{3, 4}));
        TuneConfig clone = data.Clone<TuneConfig>();
        EXPECT_EQ(clone.weights, data.weights);
    }
    std::filesystem::remove(dir / "config" / "TuneConfigDefault.json");
    engine::ResourceTable::Instance().ClearCaches();
    engine::World world;
    EXPECT_EQ(TuneConfigDefault::Instance().data.level, 1);
    EXPECT_EQ(TuneConfigDefault::Instance().data.weights, std::vector<int>{1});
}
