/*
 * Checks the loading of a text table, the lookup of texts in a chosen language, and the mapping
 * from system language to table language. The fixture collects log lines, because a missing text
 * shows up there and in the returned fallback, not as an error. The first test reads the built
 * asset and needs its folder in the environment; the others work on constants.
 */
#include "engine/device/Localization.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/Log.h"

using namespace engine;

namespace {
class LocalizationTest : public ::testing::Test {
protected:
    void SetUp() override {
        log::SetSink([this](LogLevel, const std::string& line) { lines.push_back(line); });
    }
    // The sink writes into `lines`, so it is detached before the fixture is destroyed.
    void TearDown() override { log::SetSink(nullptr); }
    std::vector<std::string> lines;
};
}  // namespace

TEST_F(LocalizationTest, ShippedTermsInBothLanguages) {
    const char* assets = std::getenv("HONEYCOMB_ASSET_DIR");
    // Has to stop the test here: building a std::string from a null pointer is undefined.
    ASSERT_TRUE(assets) << "HONEYCOMB_ASSET_DIR names the built asset folder";
    Localization table;
    ASSERT_TRUE(table.LoadFile(std::string(assets) + "/config/Localization.json"));
    struct Case {
        const char* language;
        const char* on;
        const char* off;
    } cases[] = {{"zh", "开", "关"}, {"en", "On", "Off"}};
    for (const Case& c : cases) {
        table.SetLanguage(c.language);
        EXPECT_EQ(table.Get("SwitchOn"), c.on) << c.language;
        EXPECT_EQ(table.Get("SwitchOff"), c.off) << c.language;
    }
    // A missing text leaves a log line, so silence shows that these lookups needed no fallback.
    EXPECT_TRUE(lines.empty());
}

TEST_F(LocalizationTest, LanguageChoice) {
    EXPECT_EQ(Localization::LanguageFor(SystemLanguage::ChineseSimplified), "zh");
    EXPECT_EQ(Localization::LanguageFor(SystemLanguage::ChineseTraditional), "zh");
    EXPECT_EQ(Localization::LanguageFor(SystemLanguage::English), "en");
    // A language without texts of its own gets English.
    EXPECT_EQ(Localization::LanguageFor(SystemLanguage::Japanese), "en");
    EXPECT_EQ(Localization::LanguageFor(SystemLanguage::Unknown), "en");
}

TEST_F(LocalizationTest, MissingTextsFallBackAndAreLoggedOnce) {
    Localization table("zh");
    // The load succeeds although "Bad" is no object and the "zh" text of "Mixed" is a number; that
    // lookup falls back to English.
    ASSERT_TRUE(
        table.LoadJson(R"({"OnlyEnglish": {"en": "Hello"}, "Bad": 3, "Mixed": {"zh": 1, "en": "x"}})"));
    // An unknown key comes back as its own text.
    EXPECT_EQ(table.Get("Unknown"), "Unknown");
    EXPECT_EQ(table.Get("Unknown"), "Unknown");
    EXPECT_EQ(table.Get("OnlyEnglish"), "Hello");
    EXPECT_EQ(table.Get("Mixed"), "x");
    size_t unknownLines = 0;
    // The comparison adds 0 or 1 per line, so two lookups must yield one report.
    for (auto& l : lines) unknownLines += l.find("\"Unknown\"") != std::string::npos;
    EXPECT_EQ(unknownLines, 1u);

    size_t before = lines.size();
    EXPECT_FALSE(table.LoadJson("[1, 2]"));
    EXPECT_FALSE(table.LoadJson("{broken"));
    EXPECT_FALSE(table.LoadFile("/nonexistent/Localization.json"));
    // One line for each refused load: wrong top-level type, broken JSON, absent file.
    EXPECT_EQ(lines.size(), before + 3);
    EXPECT_EQ(table.Get("OnlyEnglish"), "Hello");  // a failed load keeps what was there
}
