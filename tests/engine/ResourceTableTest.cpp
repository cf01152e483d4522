/*
 * Checks how ResourceTable builds objects from registered templates and loads JSON configs and
 * sprites from files. Tests write real files first and then ask the table for them, since what has
 * been loaded may be served from memory afterwards. The captured log separates a quiet miss from a
 * reported failure: both give an empty result, but only the second leaves a line.
 */
#include "engine/ResourceTable.h"

#include "engine/GraphicsDevice.h"
#include "engine/Log.h"
#include "engine/World.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace engine;

namespace {

// A private asset folder per test and a table reading from it; log lines are captured.
class ResourceTableTest : public testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the folder name, so different tests running at the same time
        // do not share files.
        dir = std::filesystem::temp_directory_path() /
              ("honeycomb_res_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Removes what an earlier run may have left behind if it ended before TearDown.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "config");
        table.SetAssetDir(dir.string());
        log::SetSink([this](LogLevel, const std::string& line) { lines.push_back(line); });
    }
    void TearDown() override {
        // The sink captures this fixture, so it must be replaced before the fixture is destroyed;
        // a later log line would otherwise write into a dead object.
        log::SetSink({});
        std::filesystem::remove_all(dir);
    }
    void Write(const std::string& relative, const std::string& text) {
        std::filesystem::path path = dir / relative;
        // Opening an output stream does not create folders, so the parents must exist first.
        std::filesystem::create_directories(path.parent_path());
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file can be read at once.
        std::ofstream(path) << text;
    }
    bool Logged(const std::string& part) const {
        for (const auto& line : lines)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }

    std::filesystem::path dir;
    ResourceTable table;
    std::vector<std::string> lines;
};

}  // namespace

TEST_F(ResourceTableTest, InstantiatesTemplatesByName) {
    World world;
    GameObject* canvas = world.CreateObject("canvas");
    Transform* received = nullptr;
    table.RegisterTemplate("TouchSg", [&](Transform* parent) {
        received = parent;
        GameObject* root = world.CreateObject("built", parent);
        world.CreateObject("Part", &root->transform());
        return root;
    });
    // A builder may return null; Instantiate then returns null as well and logs the template's
    // name.
    table.RegisterTemplate("Broken", [](Transform*) { return nullptr; });

    EXPECT_TRUE(table.HasTemplate("TouchSg"));
    GameObject* touch = table.Instantiate("TouchSg", &canvas->transform());
    ASSERT_NE(touch, nullptr);
    EXPECT_EQ(received, &canvas->transform());
    // The builder called its object "built"; Instantiate renames it after the template.
    EXPECT_EQ(touch->name(), "TouchSg");
    EXPECT_EQ(touch->transform().parent(), &canvas->transform());
    EXPECT_NE(touch->transform().Find("Part"), nullptr);

    EXPECT_FALSE(table.HasTemplate("Nothing"));
    // An unknown name gives null and a log line too, so callers have to check the result either
    // way.
    EXPECT_EQ(table.Instantiate("Nothing"), nullptr);
    EXPECT_TRUE(Logged("Nothing"));
    EXPECT_EQ(table.Instantiate("Broken"), nullptr);
    EXPECT_TRUE(Logged("Broken"));
}

TEST_F(ResourceTableTest, ConfigIsAbsentWhenMissingOrMalformed) {
    Write("config/GameConfig.json", R"({"speed": 3, "name": "hex"})");
    // The text breaks off after the colon, so the file exists but does not parse.
    Write("config/AudioClipSetting.json", R"({"speed": )");

    auto valid = table.LoadConfig("GameConfig");
    ASSERT_TRUE(valid);
    EXPECT_EQ((*valid)["speed"], 3);
    EXPECT_EQ(valid->begin().key(), "speed");  // members keep their order

    EXPECT_FALSE(table.LoadConfig("Missing"));
    // This must come before the malformed file is loaded, because that load does write a log line.
    EXPECT_TRUE(lines.empty());  // a missing asset is normal, not an error

    EXPECT_FALSE(table.LoadConfig("AudioClipSetting"));
    EXPECT_TRUE(Logged((dir / "config" / "AudioClipSetting.json").string()));
}

TEST_F(ResourceTableTest, ConfigsAreCachedUntilCleared) {
    Write("config/GameConfig.json", R"({"speed": 3})");
    EXPECT_EQ((*table.LoadConfig("GameConfig"))["speed"], 3);
    Write("config/GameConfig.json", R"({"speed": 4})");
    // The file now says 4, but the value comes from the first load; only ClearCaches makes the
    // table read it again.
    EXPECT_EQ((*table.LoadConfig("GameConfig"))["speed"], 3);
    table.ClearCaches();
    EXPECT_EQ((*table.LoadConfig("GameConfig"))["speed"], 4);
}

TEST_F(ResourceTableTest, LoadsListsByFolderOrPrefixInNameOrder) {
    // Written as b before a, so getting a first shows that the order comes from the names and not
    // from creation.
    Write("config/HexGroupConfig/b.json", R"({"id": 2})");
    Write("config/HexGroupConfig/a.json", R"({"id": 1})");
    Write("config/HexGroupConfig/c.json", "[");
    Write("config/HexGroupConfig/notes.txt", "ignored");
    Write("config/CrushEffect_blue_5.json", R"({"n": 5})");
    Write("config/CrushEffect_blue_3.json", R"({"n": 3})");
    Write("config/GameConfig.json", "{}");

    auto shapes = table.LoadAllConfigs("HexGroupConfig");
    // Four files but two results: c.json does not parse and is logged and skipped, and notes.txt
    // is not JSON. One bad file does not spoil the rest of the list.
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(shapes[0].name, "a");
    EXPECT_EQ(shapes[1].data["id"], 2);
    EXPECT_TRUE(Logged("c.json"));

    // No folder has this name, so it acts as a prefix for files directly in config, which leaves
    // GameConfig out.
    auto effects = table.LoadAllConfigs("CrushEffect_");
    ASSERT_EQ(effects.size(), 2u);
    EXPECT_EQ(effects[0].name, "CrushEffect_blue_3");
    EXPECT_EQ(effects[1].data["n"], 5);

    // No match gives an empty list rather than an error.
    EXPECT_TRUE(table.LoadAllConfigs("Nothing").empty());
}

TEST_F(ResourceTableTest, LoadsSpritesRelativeToTheAssetFolder) {
    EXPECT_FALSE(table.LoadSprite("art/tile").valid());  // no graphics device yet
    {
        auto device = GraphicsDevice::CreateHeadless(8, 4);
        device->Clear(Color::White());
        std::filesystem::create_directories(dir / "art");
        // The test makes its own picture: an 8 × 4 device cleared to white and saved as a PNG.
        ASSERT_TRUE(device->SavePng((dir / "art" / "tile.png").string()));

        Sprite sprite = table.LoadSprite("art/tile");
        ASSERT_TRUE(sprite.valid());
        EXPECT_EQ(sprite.name, "art/tile");
        EXPECT_EQ(sprite.rect, (Rect{0, 0, 8, 4}));
        // 8 / 200 is 0.04 and 4 / 200 is 0.02.
        EXPECT_EQ(sprite.worldSize(), (Vec2{0.04f, 0.02f}));  // 200 pixels per unit
        // Asking for the same picture at 100 pixels per unit doubles the world size, so the
        // earlier load at 200 must not decide the result.
        EXPECT_EQ(table.LoadSprite("art/tile", 100).worldSize(), (Vec2{0.08f, 0.04f}));
        EXPECT_FALSE(table.LoadSprite("art/none").valid());
    }
}

TEST_F(ResourceTableTest, SpritesKeepTheirDrawnSizeWhenTheBuildStoredThemSmaller) {
    auto device = GraphicsDevice::CreateHeadless(8, 4);
    device->Clear(Color::White());
    std::filesystem::create_directories(dir / "art");
    ASSERT_TRUE(device->SavePng((dir / "art" / "tile.png").string()));
    // Each row gives the content of the scale file, the rect expected for the 8 × 4 picture and
    // whether a complaint is logged. A scale of 2 gives 16 × 8; 0, -2 and 1000 are refused with a
    // log line and the stored size is kept.
    struct Case {
        const char* scaleFile;  // nullptr: no file
        Rect rect;
        bool logged;
    } cases[] = {
        {nullptr, {0, 0, 8, 4}, false}, {"2\n", {0, 0, 16, 8}, false}, {"1", {0, 0, 8, 4}, false},
        {"0", {0, 0, 8, 4}, true},      {"-2", {0, 0, 8, 4}, true},    {"1000", {0, 0, 8, 4}, true},
        {"two", {0, 0, 8, 4}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scaleFile ? c.scaleFile : "none");
        // Each row starts without a scale file, whatever the row before it wrote.
        std::filesystem::remove(dir / "picture-scale.txt");
        if (c.scaleFile) Write("picture-scale.txt", c.scaleFile);
        // A complaint from an earlier row would otherwise still be found by Logged in this one.
        lines.clear();
        table.SetAssetDir(dir.string());  // forgets the scale read before
        Sprite sprite = table.LoadSprite("art/tile");
        ASSERT_TRUE(sprite.valid());
        EXPECT_EQ(sprite.rect, c.rect);
        EXPECT_EQ(Logged("picture-scale.txt"), c.logged);
        sprite = {};
    }
}
