/*
 * Reads the settings file that ships with the game and checks that it decodes without issues and
 * agrees with the constants in the code.
 */
#include "platform/ConstantSetting.h"

#include <gtest/gtest.h>

#include "engine/ResourceTable.h"
#include "engine/World.h"

TEST(ConstantSetting, TheShippedAssetReadsCleanlyAndNamesTheHostClassesAndTheLocalServer) {
    engine::World world;
    auto json = engine::ResourceTable::Instance().LoadConfig("ConstantSetting");
    ASSERT_TRUE(json.has_value()) << "assets/config/ConstantSetting.json is missing";
    ConstantSetting decoded;
    engine::record::Issues issues;
    // Success alone is not enough: the list of issues must be empty too.
    ASSERT_TRUE(engine::record::Decode(*json, decoded, &issues));
    EXPECT_TRUE(issues.empty());

    const ConstantSetting& setting = ConstantSetting::Instance();
    EXPECT_EQ(setting.ANDROID_CLASS_PLUGIN, Constants::ANDROID_CLASS_PLUGIN);
    EXPECT_EQ(setting.ANDROID_CLASS_ADMANAGER, Constants::ANDROID_CLASS_ADMANAGER);
    EXPECT_EQ(setting.ANDROID_CLASS_TRACK, Constants::ANDROID_CLASS_TRACK);
    // Stops the test on an empty list, since front() would then be undefined.
    ASSERT_FALSE(setting.servers.empty());
    EXPECT_EQ(setting.servers.front().url, "http://127.0.0.1:8765/api");
    EXPECT_EQ(setting.GetConstant("no such key"), std::nullopt);
}
