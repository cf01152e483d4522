/*
 * Feeds argument lists to the command line parser and checks the outcome, exit code, message and
 * options that come back. Two conversions then carry the parsed options on, one to the engine's
 * run loop and one to the simulated phone host, and some tests follow a value through them. Most
 * tests are tables, so a new flag is covered by adding a row for an accepted value and a row for a
 * refused one. Apart from the defaults test, the command lines expected to run name a data folder,
 * because the parser otherwise settles on the user's own. Scripts and folders needed on disk are
 * made under the test framework's temporary folder.
 */
#include "app/LaunchOptions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace app;
using Args = std::vector<std::string>;
using Outcome = LaunchParse::Outcome;

namespace {

// Writes in binary mode, so line ends reach the disk as given, and replaces whatever an earlier
// run left under that name. A file that cannot be opened marks the test as failed but does not
// stop it: the path is returned all the same. The caller removes the file.
std::string WriteTemp(const std::string& name, const std::string& text) {
    std::string path = ::testing::TempDir() + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr) << path;
    if (f) {
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }
    return path;
}

}  // namespace

// The expected folder is the one SDL derives from XDG_DATA_HOME, with the slash at its end being
// part of the path.
TEST(LaunchOptions, DefaultsAreAPlainDesktopRunWithTheSdlUserFolder) {
    std::string xdg = ::testing::TempDir() + "launch-xdg";
    ::setenv("XDG_DATA_HOME", xdg.c_str(), 1);  // keeps the test out of the real home folder
    // The folder is worked out during this call and kept as a finished path, so the variable has
    // to be set before it and may go right after.
    LaunchParse p = LaunchOptions::Parse({});
    ::unsetenv("XDG_DATA_HOME");

    ASSERT_EQ(p.outcome, Outcome::Run) << p.message;
    EXPECT_EQ(p.exitCode(), 0);
    const LaunchOptions& o = p.options;
    EXPECT_FALSE(o.headless);
    EXPECT_EQ(o.dataDir, xdg + "/Orvo/Honeycomb/");
    EXPECT_EQ(o.host, HostKind::Sim);
    EXPECT_EQ(o.edition, Edition::Plain);
    // No server unless one is named: a bare run never reaches whatever listens on a well-known port.
    EXPECT_EQ(o.server, "");
    EXPECT_EQ(o.timeHost, "");
    // The folder above was filled in by the parser, so a non-empty dataDir does not show that the
    // user chose one; this flag does.
    EXPECT_FALSE(o.dataDirGiven);
    // Zero is an accepted seed, so the number alone could not tell a missing --seed from --seed 0.
    EXPECT_FALSE(o.seedGiven);
    // Zero can stand for "not given" here because the parser refuses --fixed-dt 0.
    EXPECT_EQ(o.fixedDt, 0);
    EXPECT_TRUE(o.screenshots.empty());
    // An optional rather than a plain number, since --quit-after 0 is a valid request and differs
    // from having no limit.
    EXPECT_FALSE(o.quitAfter.has_value());
    EXPECT_TRUE(o.inputScript.empty());
}

// Each row is parsed on its own and its check looks at the resulting options. The rows also fix
// the general syntax: a value may follow as the next argument or after an equals sign, and a
// repeated single-value flag keeps the last value, so "none" then "sim" gives the simulated host.
TEST(LaunchOptions, EachFlagSetsItsOption) {
    struct Case {
        Args args;
        std::function<void(const LaunchOptions&)> check;
    };
    // For the two URL flags the word "none" is stored as an empty string, the same state as when
    // the flag is absent. That lets a later "none" cancel an address given earlier on the line.
    const Case cases[] = {
        {{"--headless"}, [](const LaunchOptions& o) { EXPECT_TRUE(o.headless); }},
        {{"--greyscale-shots"}, [](const LaunchOptions& o) { EXPECT_TRUE(o.ToRunOptions().greyscaleShots); }},
        {{"--size", "1100x620"},
         [](const LaunchOptions& o) {
             EXPECT_EQ(o.width, 1100);
             EXPECT_EQ(o.height, 620);
             // Checked again after the conversion, since a size that parses but is not copied
             // would leave the loop with another one.
             EXPECT_EQ(o.ToRunOptions().width, 1100);
         }},
        {{"--data-dir", "/tmp/hc"},
         [](const LaunchOptions& o) {
             // A folder given by the user is kept exactly as typed: no slash is added, although
             // the default folder ends in one.
             EXPECT_EQ(o.dataDir, "/tmp/hc");
             EXPECT_TRUE(o.dataDirGiven);
         }},
        {{"--data-dir=/tmp/eq"}, [](const LaunchOptions& o) { EXPECT_EQ(o.dataDir, "/tmp/eq"); }},
        {{"--host", "none"}, [](const LaunchOptions& o) { EXPECT_EQ(o.host, HostKind::None); }},
        {{"--host", "none", "--host", "sim"},
         [](const LaunchOptions& o) { EXPECT_EQ(o.host, HostKind::Sim); }},
        {{"--edition", "cash"}, [](const LaunchOptions& o) { EXPECT_EQ(o.edition, Edition::Cash); }},
        {{"--scene", "game"}, [](const LaunchOptions& o) { EXPECT_EQ(o.startScene, StartScene::Game); }},
        {{"--server", "https://game.example/api"},
         [](const LaunchOptions& o) { EXPECT_EQ(o.server, "https://game.example/api"); }},
        {{"--time-host", "http://10.0.0.2:80/"},
         [](const LaunchOptions& o) { EXPECT_EQ(o.timeHost, "http://10.0.0.2:80/"); }},
        {{"--server", "http://127.0.0.1:9/api", "--server", "none"},
         [](const LaunchOptions& o) { EXPECT_EQ(o.server, ""); }},
        {{"--time-host", "none"}, [](const LaunchOptions& o) { EXPECT_EQ(o.timeHost, ""); }},
        {{"--seed", "18446744073709551615"},
         [](const LaunchOptions& o) {
             // This is 2^64 - 1, the largest seed that fits. Parsing through a signed type or a
             // double would not give it back exactly.
             EXPECT_EQ(o.seed, 18446744073709551615ull);
             EXPECT_TRUE(o.seedGiven);
         }},
        {{"--seed", "0"}, [](const LaunchOptions& o) { EXPECT_EQ(o.seed, 0u); }},
        {{"--fixed-dt", "0.0166667"}, [](const LaunchOptions& o) { EXPECT_DOUBLE_EQ(o.fixedDt, 0.0166667); }},
        {{"--quit-after", "0"}, [](const LaunchOptions& o) { EXPECT_EQ(o.quitAfter, 0.0); }},
        {{"--quit-after", "2.5"}, [](const LaunchOptions& o) { EXPECT_EQ(o.quitAfter, 2.5); }},
        {{"--debug-video-at", "0.5"}, [](const LaunchOptions& o) { EXPECT_EQ(o.debugVideoAt, 0.5); }},
        {{"--screenshot-at", "0.25:/tmp/a.png", "--screenshot-at=1:b:c.PNG"},
         [](const LaunchOptions& o) {
             // Unlike the single-value flags, this one adds an entry at each use, in command line
             // order. The second argument also shows that only the first equals sign splits name
             // from value and that the file extension may be in capitals. The size must hold
             // before the entries are indexed.
             ASSERT_EQ(o.screenshots.size(), 2u);
             EXPECT_EQ(o.screenshots[0].time, 0.25);
             EXPECT_EQ(o.screenshots[0].path, "/tmp/a.png");
             EXPECT_EQ(o.screenshots[1].time, 1);
             EXPECT_EQ(o.screenshots[1].path, "b:c.PNG") << "the time ends at the first colon";
         }},
        {{"--autoplay", "--autoplay-games", "3", "--autoplay-extra-moves=2", "--autoplay-careless-after", "9",
          "--autoplay-revival", "watch", "--shots", "out/s", "--first-frame-exit"},
         [](const LaunchOptions& o) {
             EXPECT_TRUE(o.autoplay);
             EXPECT_EQ(o.autoplayGames, 3);
             EXPECT_EQ(o.autoplayExtraMoves, 2);
             EXPECT_EQ(o.autoplayCarelessAfter, 9);
             EXPECT_TRUE(o.autoplayWatchRevival);
             EXPECT_EQ(o.shotsDir, "out/s");
             EXPECT_TRUE(o.firstFrameExit);
         }},
        {{"--autoplay-pause", "2.5", "--autoplay-close-video-early"},
         [](const LaunchOptions& o) {
             // Within the accepted range, which runs from 0 to 60 seconds.
             EXPECT_EQ(o.autoplayPause, 2.5);
             EXPECT_TRUE(o.autoplayCloseVideoEarly);
         }},
        {{"--revival-limits", "0:15"},
         [](const LaunchOptions& o) {
             // The pair is optional, so it must be present before it is read. A failed ASSERT
             // inside a check leaves only that lambda, and the loop goes on with the next row.
             ASSERT_TRUE(o.revivalLimits);
             EXPECT_EQ(o.revivalLimits->first, 0) << "score";
             EXPECT_EQ(o.revivalLimits->second, 15) << "seconds";
         }},
    };
    for (const Case& c : cases) {
        Args args = c.args;
        // rfind with position 0 matches only at the start of the text, so it works as a "starts
        // with" test and covers both "--data-dir" and "--data-dir=/tmp/eq". Those rows keep their
        // own folder. The others get one appended: "--headless" is parsed as "--headless
        // --data-dir /tmp/x".
        if (args.front().rfind("--data-dir", 0) != 0) args.insert(args.end(), {"--data-dir", "/tmp/x"});
        LaunchParse p = LaunchOptions::Parse(args);
        // Built from the row's own arguments, not the extended copy, so a failure names the flag
        // under test, such as "--host none".
        SCOPED_TRACE(c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : ""));
        ASSERT_EQ(p.outcome, Outcome::Run) << p.message;
        c.check(p.options);
    }
}

// Compares the host settings field by field, so a mismatch names the field that went wrong.
TEST(LaunchOptions, IdentityFlagsReachTheSimulatedHost) {
    struct Case {
        Args args;
        HostSettings expected;  // dataDir is always /tmp/x
    };
    // Starts from the values that the rows have in common and applies the row's change. Fields a
    // row does not mention keep the defaults of HostSettings itself, so these must agree with the
    // defaults of the command line: the "--edition cash" row passes only if both give version
    // 1.0.0.
    auto settings = [](auto change) {
        HostSettings h;
        h.dataDir = "/tmp/x";
        // Set by hand so that the plain edition is expected whatever HostSettings starts with.
        h.redPackEdition = false;
        change(h);
        return h;
    };
    // The last row shows that --avatar accepts an empty value and that it clears an earlier
    // address. The version and channel flags refuse an empty text instead.
    const Case cases[] = {
        {{}, settings([](HostSettings& h) {
             // The defaults are written out in this row, so a change to one of them has to be made
             // here too.
             h.versionName = "1.0.0";
             h.channel = "default";
             h.pid = "10000001";
             h.nickName = "微信用户";
             h.avatarUrl = "";
         })},
        {{"--edition", "cash"}, settings([](HostSettings& h) { h.redPackEdition = true; })},
        {{"--app-version", "2.3.1", "--channel=huawei", "--player-id", "88", "--nickname", "小蜜蜂 Bee",
          "--avatar", "https://img.example/a.png"},
         settings([](HostSettings& h) {
             h.versionName = "2.3.1";
             h.channel = "huawei";
             h.pid = "88";
             h.nickName = "小蜜蜂 Bee";
             h.avatarUrl = "https://img.example/a.png";
         })},
        {{"--avatar", "http://a/b.png", "--avatar="}, settings([](HostSettings& h) { h.avatarUrl = ""; })},
    };
    for (const Case& c : cases) {
        Args args = c.args;
        // No row names a folder of its own, so it can be appended to all of them and matches the
        // /tmp/x in the expected settings.
        args.insert(args.end(), {"--data-dir", "/tmp/x"});
        LaunchParse p = LaunchOptions::Parse(args);
        ASSERT_EQ(p.outcome, Outcome::Run) << p.message;
        HostSettings got = p.options.ToHostSettings();
        const HostSettings& want = c.expected;
        // The first row has no arguments, and front() on an empty vector is undefined, hence the
        // fixed name.
        SCOPED_TRACE(c.args.empty() ? "defaults" : c.args.front());
        EXPECT_EQ(got.dataDir, want.dataDir);
        EXPECT_EQ(got.redPackEdition, want.redPackEdition);
        EXPECT_EQ(got.versionName, want.versionName);
        EXPECT_EQ(got.channel, want.channel);
        EXPECT_EQ(got.pid, want.pid);
        EXPECT_EQ(got.nickName, want.nickName);
        EXPECT_EQ(got.avatarUrl, want.avatarUrl);
    }
}

// Sets the loop's options to values other than their defaults, so a field that the conversion
// forgets to copy shows up.
TEST(LaunchOptions, RunOptionsCarryTheLoopsPart) {
    LaunchParse p = LaunchOptions::Parse({"--headless", "--data-dir", "/tmp/x", "--seed", "7", "--fixed-dt",
                                          "0.02", "--quit-after", "3", "--screenshot-at", "1:/tmp/s.png"});
    ASSERT_EQ(p.outcome, Outcome::Run) << p.message;
    engine::RunOptions run = p.options.ToRunOptions();
    EXPECT_TRUE(run.headless);
    EXPECT_EQ(run.seed, 7u);
    // Exact comparison works because the value stays a double from the text to the run options. A
    // float on the way would turn 0.02 into a slightly different number.
    EXPECT_EQ(run.fixedDt, 0.02);
    EXPECT_EQ(run.quitAfter, 3.0);
    ASSERT_EQ(run.screenshots.size(), 1u);
    EXPECT_EQ(run.screenshots[0].path, "/tmp/s.png");
}

// The whole message is compared, so its wording is part of what is tested: it names the flag and,
// where a value was given, mostly quotes that too. Changing a message or a limit in the parser
// means changing the row here.
TEST(LaunchOptions, BadCommandLinesAreRefusedWithTheProblemNamed) {
    struct Case {
        Args args;
        const char* message;
    };
    // Some rows sit close to accepted input. The long seed is above 2^64 - 1 and must be refused,
    // not wrapped or cut to the maximum. "inf" is a number to the C library's parser but not a
    // usable step. An empty argument after --time-host counts as a given value, unlike --seed with
    // nothing after it. "10x10" has the right form but lies below the minimum of 200.
    const Case cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--bogus=1"}, "unknown option '--bogus'"},
        {{"stray"}, "unexpected argument 'stray'"},
        {{"--headless=yes"}, "--headless takes no value"},
        {{"--seed"}, "--seed expects a value"},
        {{"--seed", "-3"}, "--seed expects a whole number from 0 up, got '-3'"},
        {{"--seed", "12x"}, "--seed expects a whole number from 0 up, got '12x'"},
        {{"--seed", "99999999999999999999"},
         "--seed expects a whole number from 0 up, got '99999999999999999999'"},
        {{"--fixed-dt", "0"}, "--fixed-dt must be above 0, got '0'"},
        {{"--fixed-dt", "fast"}, "--fixed-dt expects a number of seconds, got 'fast'"},
        {{"--fixed-dt", "inf"}, "--fixed-dt expects a number of seconds, got 'inf'"},
        {{"--quit-after", "-1"}, "--quit-after must not be negative, got '-1'"},
        {{"--host", "phone"}, "--host expects 'sim' or 'none', got 'phone'"},
        {{"--edition", "gold"}, "--edition expects 'cash' or 'plain', got 'gold'"},
        {{"--scene", "1"}, "--scene expects 'main' or 'game', got '1'"},
        {{"--server", "127.0.0.1:8765"},
         "--server expects an http:// or https:// URL or 'none', got '127.0.0.1:8765'"},
        {{"--time-host", ""}, "--time-host expects an http:// or https:// URL or 'none', got ''"},
        {{"--data-dir="}, "--data-dir expects a folder"},
        {{"--size", "720"}, "--size expects WIDTHxHEIGHT in pixels, each from 200 to 4096, got '720'"},
        {{"--size", "10x10"}, "--size expects WIDTHxHEIGHT in pixels, each from 200 to 4096, got '10x10'"},
        {{"--screenshot-at", "a.png"},
         "--screenshot-at expects T:FILE.png (T seconds from 0 up), got 'a.png'"},
        {{"--screenshot-at", "1:a.jpg"},
         "--screenshot-at expects T:FILE.png (T seconds from 0 up), got '1:a.jpg'"},
        {{"--screenshot-at", "-1:a.png"},
         "--screenshot-at expects T:FILE.png (T seconds from 0 up), got '-1:a.png'"},
        {{"--screenshot-at", "x:a.png"},
         "--screenshot-at expects T:FILE.png (T seconds from 0 up), got 'x:a.png'"},
        {{"--app-version="}, "--app-version expects a text"},
        {{"--channel", ""}, "--channel expects a text"},
        {{"--nickname", "a\nb"}, "--nickname must not hold control characters"},
        {{"--player-id", "7\t"}, "--player-id must not hold control characters"},
        {{"--avatar", "avatar.png"}, "--avatar expects an http:// or https:// URL, got 'avatar.png'"},
        {{"--debug-video-at", "-0.5"}, "--debug-video-at must not be negative, got '-0.5'"},
        {{"--autoplay=1"}, "--autoplay takes no value"},
        {{"--autoplay-games", "-1"}, "--autoplay-games expects a whole number from 0 to 1000000, got '-1'"},
        {{"--autoplay-revival", "maybe"}, "--autoplay-revival expects 'giveup' or 'watch', got 'maybe'"},
        {{"--autoplay-pause", "-1"}, "--autoplay-pause must not be negative, got '-1'"},
        {{"--autoplay-pause", "61"}, "--autoplay-pause expects at most 60 seconds, got '61'"},
        {{"--autoplay-close-video-early=yes"}, "--autoplay-close-video-early takes no value"},
        {{"--revival-limits", "250"},
         "--revival-limits expects SCORE:SECONDS (whole numbers from 0 up), got '250'"},
        {{"--revival-limits", "250:x"},
         "--revival-limits expects SCORE:SECONDS (whole numbers from 0 up), got '250:x'"},
        {{"--input-script", "/nonexistent/script.txt"},
         "input script /nonexistent/script.txt: cannot be read"},
    };
    for (const Case& c : cases) {
        LaunchParse p = LaunchOptions::Parse(c.args);
        // EXPECT rather than ASSERT, so one wrong row does not hide the ones after it.
        EXPECT_EQ(p.outcome, Outcome::Error) << c.message;
        EXPECT_EQ(p.exitCode(), 2) << c.message;
        EXPECT_EQ(p.message, c.message);
    }
}

// Reading the script belongs to parsing, so a faulty script is refused with exit code 2 like any
// other bad argument, before a run begins.
TEST(LaunchOptions, InputScriptIsReadAndCheckedWhileParsing) {
    // Three lines but two events, as the line starting with # is skipped.
    std::string good = WriteTemp("launch-good.txt", "# tap\n0.5 down 360 640\n0.6 up 360 640\n");
    LaunchParse ok = LaunchOptions::Parse({"--input-script", good, "--data-dir", "/tmp/x"});
    ASSERT_EQ(ok.outcome, Outcome::Run) << ok.message;
    EXPECT_EQ(ok.options.inputScriptPath, good);
    EXPECT_EQ(ok.options.inputScript.events().size(), 2u);
    // The events themselves are handed to the loop, not just the path.
    EXPECT_EQ(ok.options.ToRunOptions().inputScript.events().size(), 2u);

    // The blank line yields no event but still counts, so the message points at the third line,
    // where an editor would show it.
    std::string bad = WriteTemp("launch-bad.txt", "0.5 down 360 640\n\n0.6 lift 360 640\n");
    LaunchParse refused = LaunchOptions::Parse({"--input-script", bad});
    EXPECT_EQ(refused.exitCode(), 2);
    EXPECT_EQ(refused.message,
              "input script line 3: expected 'down', 'move', 'up', 'key' or 'drag', got 'lift'");
    std::remove(good.c_str());
    std::remove(bad.c_str());
}

// Asking for help is a success, not an error, and ends the parsing at once: in the third command
// line the unknown --bogus comes after --help and is not reported.
TEST(LaunchOptions, HelpStopsParsingAndExitsZero) {
    for (const Args& args : {Args{"--help"}, Args{"-h"}, Args{"--headless", "--help", "--bogus"}}) {
        LaunchParse p = LaunchOptions::Parse(args);
        EXPECT_EQ(p.outcome, Outcome::Help);
        EXPECT_EQ(p.exitCode(), 0);
    }
    // Only the presence of each name is checked, leaving the wording and order free. The list is
    // kept by hand, so a new flag is covered only once it is added here.
    std::string usage = LaunchOptions::Usage();
    for (const char* flag :
         {"--headless", "--data-dir", "--host", "--edition", "--scene", "--server", "--time-host", "--seed",
          "--fixed-dt", "--input-script", "--screenshot-at", "--quit-after", "--app-version", "--channel",
          "--player-id", "--nickname", "--avatar", "--debug-video-at", "--help"})
        EXPECT_NE(usage.find(flag), std::string::npos) << flag;
}

TEST(LaunchOptions, ADataFolderThatCannotBeWrittenIsNamedWithTheReason) {
    namespace fs = std::filesystem;
    const fs::path base = fs::path(::testing::TempDir()) / "launch-datadir";
    // Clears what an interrupted run may have left. Otherwise the "missing" folder could already
    // exist and its row would prove nothing.
    fs::remove_all(base);
    fs::create_directories(base);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // cases use its path as a folder.
    std::ofstream(base / "a-file") << "x";
    struct Case {
        const char* name;
        fs::path dir;
        const char* problem;  // a part of the answer; empty: usable
    };
    const Case cases[] = {
        {"existing folder", base, ""},
        {"missing folder is made", base / "new" / "deeper", ""},
        {"a file, not a folder", base / "a-file", "cannot use"},
        {"under a file", base / "a-file" / "saves", "cannot use"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty answer means the folder is usable. The check is more than a query: it creates
        // missing folders, parents included, as the "new/deeper" row requires.
        const std::string problem = LaunchOptions::CheckDataDir(c.dir.string());
        if (*c.problem == 0) {
            EXPECT_EQ(problem, "");
            EXPECT_TRUE(fs::is_directory(c.dir));
            EXPECT_FALSE(fs::exists(c.dir / ".write-test")) << "the probe file is removed";
        } else {
            // Only a fixed part and the folder's path are looked for, so the rest of the reason
            // may vary.
            EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
            EXPECT_NE(problem.find(c.dir.string()), std::string::npos) << "names the folder: " << problem;
        }
    }
    fs::remove_all(base);
}
