/*
 * Checks how a device identity is created, kept and repaired in a data folder, and how locale text
 * becomes a culture name and a language. The identity tests share a fixture that gives each test
 * its own folder and collects log lines; a new `Device` on the same folder plays the part of a
 * later run. The locale tests use static functions and need no folder, but the last one edits the
 * process environment and puts it back at its end.
 */
#include "engine/device/Device.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Log.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// A fresh data folder per test, and the log lines written meanwhile.
class DeviceIdTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id separates test binaries running at the same time, and the test name
        // separates tests within one run.
        _dir = fs::temp_directory_path() / ("honeycomb-device-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A folder left over from an aborted run with the same process id would bring an old id
        // into the test. Removing a folder that does not exist is no error.
        fs::remove_all(_dir);
        log::SetSink([this](LogLevel, const std::string& line) { _lines.push_back(line); });
    }
    void TearDown() override {
        // The sink captured `this`, so it has to go before the fixture does; a later log line
        // would otherwise be pushed into a destroyed vector.
        log::SetSink(nullptr);
        fs::remove_all(_dir);
    }
    std::string Dir() const { return _dir.string(); }
    std::string IdFile() const { return (_dir / "device-id").string(); }
    void WriteIdFile(const std::string& text) {
        // An ofstream does not create parent folders; without this step the write would fail
        // silently and the test would run without its file.
        fs::create_directories(_dir);
        std::ofstream(IdFile(), std::ios::binary) << text;
    }
    std::string ReadIdFile() const {
        std::ifstream in(IdFile(), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Searches the lines since SetUp. They are not cleared in between, so a match may stem from an
    // earlier step of the same test.
    bool Logged(const std::string& part) const {
        for (auto& l : _lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }

private:
    fs::path _dir;
    std::vector<std::string> _lines;
};

// Accepts exactly 32 lower-case hex digits; upper case is refused, in line with the broken samples
// below.
bool LooksLikeId(const std::string& id) {
    if (id.size() != 32) return false;
    for (char c : id)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

}  // namespace

TEST_F(DeviceIdTest, IdIsCreatedOnceAndReadBackOnLaterRuns) {
    std::string first = Device(Dir()).deviceId();
    EXPECT_TRUE(LooksLikeId(first)) << first;
    // The second object must read the stored id instead of drawing a new one.
    EXPECT_EQ(Device(Dir()).deviceId(), first);

    // The preference store lives elsewhere in the folder; removing it leaves the identity alone.
    std::ofstream(Dir() + "/prefs.db") << "x";
    fs::remove(Dir() + "/prefs.db");
    EXPECT_EQ(Device(Dir()).deviceId(), first);

    // The identity belongs to the folder: even a folder nested in the first gets its own.
    fs::path other = fs::path(Dir()) / "other";
    EXPECT_NE(Device(other.string()).deviceId(), first);
}

TEST_F(DeviceIdTest, BrokenIdFileIsReplacedAndLogged) {
    // In order: empty, a bare line break, wrong characters, 31 digits, upper-case digits and 34
    // digits.
    const char* broken[] = {"",
                            "\n",
                            "not-an-id",
                            "0123456789abcdef0123456789abcde",
                            "0123456789ABCDEF0123456789ABCDEF",
                            "0123456789abcdef0123456789abcdef00"};
    for (const char* content : broken) {
        WriteIdFile(content);
        std::string id = Device(Dir()).deviceId();
        EXPECT_TRUE(LooksLikeId(id)) << content;
        EXPECT_TRUE(Logged("replaced")) << content;
        // The new id is stored with one line feed, and the next `Device` reads it back, so the
        // repair lasts beyond the run that made it.
        EXPECT_EQ(ReadIdFile(), id + "\n") << content;
        EXPECT_EQ(Device(Dir()).deviceId(), id) << content;
    }
    // A valid id followed by a Windows line ending counts as intact and is kept.
    WriteIdFile("0123456789abcdef0123456789abcdef\r\n");
    EXPECT_EQ(Device(Dir()).deviceId(), "0123456789abcdef0123456789abcdef");
}

TEST_F(DeviceIdTest, UnwritableFolderStillGivesAnIdForThisRun) {
    // Called for its side effect of creating the folder; the file itself is removed again to free
    // its name.
    WriteIdFile("");
    fs::remove(IdFile());
    fs::create_directory(IdFile());  // a folder where the file should be: the id cannot be written
    std::string id = Device(Dir()).deviceId();
    EXPECT_TRUE(LooksLikeId(id));
    EXPECT_TRUE(Logged("serves this run only"));
}

TEST(Device, ParsesLocaleNames) {
    struct Case {
        const char* text;
        const char* name;
        SystemLanguage language;
    } cases[] = {
        {"zh_CN.UTF-8", "zh-CN", SystemLanguage::ChineseSimplified},
        {"zh-Hans-CN", "zh-Hans-CN", SystemLanguage::ChineseSimplified},
        {"zh_SG", "zh-SG", SystemLanguage::ChineseSimplified},
        {"zh", "zh", SystemLanguage::ChineseSimplified},
        {"zh_TW.Big5", "zh-TW", SystemLanguage::ChineseTraditional},
        {"zh-Hant", "zh-Hant", SystemLanguage::ChineseTraditional},
        {"en_US.UTF-8", "en-US", SystemLanguage::English},
        {"EN-gb", "en-GB", SystemLanguage::English},
        {"pt_BR@euro", "pt-BR", SystemLanguage::Portuguese},
        {"es-419", "es-419", SystemLanguage::Spanish},
        {"fy_NL", "fy-NL", SystemLanguage::Other},
        {"C.UTF-8", "", SystemLanguage::Unknown},
        {"POSIX", "", SystemLanguage::Unknown},
        {"", "", SystemLanguage::Unknown},
    };
    // The expected names show the rules: an encoding after "." or a modifier after "@" is dropped,
    // "_" becomes "-", and case is normalised, so "EN-gb" gives "en-GB". For Chinese, TW or Hant
    // means traditional, and a bare "zh" means simplified.
    for (const Case& c : cases) {
        LocaleName locale = Device::ParseLocale(c.text);
        EXPECT_EQ(locale.ToString(), c.name) << c.text;
        EXPECT_EQ(Device::LanguageOf(locale), c.language) << c.text;
    }
}

TEST(Device, LanguageComesFromTheSystemLocale) {
    // By convention the first three outrank LANG, so all are cleared to let LANG alone decide.
    const char* names[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    std::vector<std::pair<std::string, std::string>> saved;
    for (const char* n : names) {
        // The value is copied into a string before unsetenv, which may invalidate the pointer from
        // getenv.
        if (const char* v = std::getenv(n)) saved.emplace_back(n, v);
        unsetenv(n);
    }
    setenv("LANG", "zh_CN.UTF-8", 1);
    EXPECT_EQ(Device::Language(), SystemLanguage::ChineseSimplified);
    EXPECT_EQ(Device::CultureName(), "zh-CN");
    setenv("LANG", "en_US.UTF-8", 1);
    EXPECT_EQ(Device::Language(), SystemLanguage::English);
    // "C" names no culture, so the fallback "en-US" is expected.
    setenv("LANG", "C", 1);
    EXPECT_EQ(Device::CultureName(), "en-US");
    // Cleared first because the loop restores just the variables that were set before; LANG would
    // otherwise stay "C" where it had been absent.
    unsetenv("LANG");
    for (auto& [n, v] : saved) setenv(n.c_str(), v.c_str(), 1);
}
