// The configuration file: missing keys keep the defaults, wrong ones are refused rather than guessed.
#include "server/ServerConfig.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace server {
namespace {

// Holds the built-in tiers to a ladder a new player can start climbing: the first needs at most
// one login day and five videos, and later tiers must suit the order checked in the loop.
TEST(ServerConfigTest, DefaultsGiveAFirstTierReachableOnDayOne) {
    ServerConfig config = ServerConfig::Defaults();
    // Fatal on purpose: front() on an empty vector is undefined, so the test has to stop here when
    // there are no tiers.
    ASSERT_GE(config.tiers.size(), 3u);
    const WithdrawTier& first = config.tiers.front();
    EXPECT_LE(first.loginDayLimit, 1);
    EXPECT_LE(first.videoNumLimit, 5);
    EXPECT_GE(first.cash, 10);
    EXPECT_LT(first.cash, 100);
    // Starts at 1 so that every tier has a predecessor. Cash must rise strictly, while two
    // neighbouring tiers may ask for the same number of videos.
    for (size_t i = 1; i < config.tiers.size(); ++i) {
        EXPECT_GT(config.tiers[i].cash, config.tiers[i - 1].cash);
        EXPECT_GE(config.tiers[i].videoNumLimit, config.tiers[i - 1].videoNumLimit);
    }
}

// The expectations mix keys the document names with keys it leaves out, so both the override and
// the surviving default are seen in one load.
TEST(ServerConfigTest, DocumentOverridesOnlyWhatItNames) {
    std::string error;
    // The zeros matter: an interval, a delay or an account limit of 0 has to arrive as 0 and not
    // be taken for a missing key.
    auto document = json::Parse(R"({"maxRedEnvelope":80,"scramble":true,"encryptKey":-3,
        "tiers":[{"cash":20,"videonumlimit":2},{"id":7,"cash":500,"countlimit":2,"dailyamountlimit":1000}],
        "gameConfig":{"version":"1.2.0","diffCtrl":[]},
        "videoMinIntervalSeconds":0,"payoutFailureRate":0.25,"payoutDelayMs":0,
        "newAccountsPerAddressHour":0,
        "verification":{"threads":4,"perAddressPerMinute":500,"requireIssuedSeed":false}})");
    ASSERT_TRUE(document);
    auto config = ServerConfig::FromJson(*document, error);
    ASSERT_TRUE(config) << error;
    EXPECT_EQ(config->maxRedEnvelope, 80);
    // Neither this key nor utcOffsetMinutes is in the document; 480 minutes is UTC+8.
    EXPECT_EQ(config->firstGameGift, 200);
    EXPECT_EQ(config->utcOffsetMinutes, 480);
    EXPECT_TRUE(config->scramble);
    EXPECT_EQ(config->encryptKey, -3);
    // A tiers list replaces the default one instead of merging with it: the defaults hold at least
    // three tiers, and two remain here.
    ASSERT_EQ(config->tiers.size(), 2u);
    // The first tier gives no id and no countlimit; both come out as 1.
    EXPECT_EQ(config->tiers[0].id, 1);
    EXPECT_EQ(config->tiers[0].videoNumLimit, 2);
    EXPECT_EQ(config->tiers[0].countLimit, 1);
    // The lookup goes by id, not by position: the list has two entries, yet 7 is found. The fatal
    // check keeps the next line from dereferencing null.
    ASSERT_NE(config->FindTier(7), nullptr);
    EXPECT_EQ(config->FindTier(7)->dailyAmountLimit, 1000);
    EXPECT_EQ(config->gameConfig["version"], "1.2.0");
    EXPECT_EQ(config->videoMinIntervalSeconds, 0);
    // Exact comparison works because 0.25 has an exact binary representation.
    EXPECT_EQ(config->payoutFailureRate, 0.25);
    EXPECT_EQ(config->payoutDelayMs, 0);
    EXPECT_EQ(config->firstWithdrawalHoldSeconds, 86'400);
    EXPECT_EQ(config->newAccountsPerAddressHour, 0);
    EXPECT_EQ(config->newAccountsPerAddressDay, 200);
    EXPECT_EQ(config->verification.threads, 4);
    EXPECT_EQ(config->verification.perAddressPerMinute, 500);
    EXPECT_FALSE(config->verification.requireIssuedSeed);
    // A nested object is merged key by key: naming threads leaves queue at its default. Comparing
    // with Defaults() keeps this check valid when that default is retuned.
    EXPECT_EQ(config->verification.queue, ServerConfig::Defaults().verification.queue);
    EXPECT_EQ(config->verification.perPlayerPerMinute,
              ServerConfig::Defaults().verification.perPlayerPerMinute);
}

TEST(ServerConfigTest, WrongValuesAreRefused) {
    // Each entry carries a single fault, so a refusal can be traced to one rule. Several sit just
    // past a round bound: 2592001 is 30 days plus one second, and 1.01 is just over a certain
    // failure. In the bracket pair, 1 to 3 and a second one starting at 3 both claim rank 3.
    const char* documents[] = {
        R"([])",
        R"({"maxRedEnvelope":-1})",
        R"({"maxRedEnvelope":"50"})",
        R"({"utcOffsetMinutes":900})",
        R"({"scramble":1})",
        R"({"tiers":[]})",
        R"({"tiers":[{"videonumlimit":2}]})",
        R"({"tiers":[{"cash":0}]})",
        R"({"tiers":[{"id":2,"cash":10},{"id":2,"cash":20}]})",
        R"({"gameConfig":"{}"})",
        R"({"weekRankBrackets":[{"startIndex":1,"cash":0}]})",
        R"({"weekRankBrackets":[{"startIndex":0,"cash":10}]})",
        R"({"weekRankBrackets":[{"startIndex":5,"endIndex":4,"cash":10}]})",
        R"({"weekRankBrackets":[{"startIndex":1,"endIndex":3,"cash":10},{"startIndex":3,"cash":5}]})",
        R"({"weekRankBrackets":[{"cash":10}]})",
        R"({"weekRankValidityDays":0})",
        R"({"videoMinIntervalSeconds":-1})",
        R"({"firstWithdrawalHoldSeconds":2592001})",
        R"({"payoutDelayMs":1.5})",
        R"({"payoutFailureRate":1.01})",
        R"({"payoutFailureRate":"0"})",
        R"({"newAccountsPerAddressHour":-1})",
        R"({"newAccountsPerAddressDay":1000001})",
        R"({"verification":[]})",
        R"({"verification":{"threads":0}})",
        R"({"verification":{"queue":100000}})",
        R"({"verification":{"perPlayerPerMinute":0}})",
        R"({"verification":{"maxUnusedSeeds":-1}})",
        R"({"verification":{"requireIssuedSeed":"no"}})",
    };
    for (const char* text : documents) {
        // Declared inside the loop so that a message left by an earlier document cannot satisfy
        // the check for this one.
        std::string error;
        auto document = json::Parse(text);
        // Every text must be well-formed JSON, which leaves FromJson as the one refusing it.
        ASSERT_TRUE(document) << text;
        EXPECT_FALSE(ServerConfig::FromJson(*document, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

// A key the server does not know is a slip that would leave a default in force unseen: refused, named,
// and matched with the key it is closest to when there is one.
TEST(ServerConfigTest, UnknownKeysAreRefusedByName) {
    struct Case {
        const char* text;
        const char* named;
        const char* suggested;  // "" when no known key is close
    };
    // Names are matched with their case: firstgamegift is refused although firstGameGift is a key,
    // and the valid key beside it does not save the document.
    const Case cases[] = {
        {R"({"maxRedEnvelop":5})", "unknown key \"maxRedEnvelop\"", "\"maxRedEnvelope\""},
        {R"({"maxRedEnvelope":5,"firstgamegift":10})", "\"firstgamegift\"", ""},
        {R"({"tiers":[{"cash":30,"videonumlimt":3}]})", "\"videonumlimt\" in a tier", "\"videonumlimit\""},
        {R"({"weekRankBrackets":[{"startIndex":1,"cash":10,"titel":"x"}]})", "\"titel\" in a weekly bracket",
         "\"title\""},
        {R"({"payoutSchedule":"daily"})", "\"payoutSchedule\"", ""},
        {R"({"verification":{"thread":2}})", "\"thread\" in \"verification\"", "\"threads\""},
    };
    for (const Case& c : cases) {
        std::string error;
        auto document = json::Parse(c.text);
        ASSERT_TRUE(document) << c.text;
        EXPECT_FALSE(ServerConfig::FromJson(*document, error)) << c.text;
        EXPECT_NE(error.find(c.named), std::string::npos) << error;
        // For an empty entry, nothing is asserted about a suggestion.
        if (*c.suggested != '\0') {
            EXPECT_NE(error.find(c.suggested), std::string::npos) << error;
        }
    }
    // Every key the configuration reads is a known one.
    std::string error;
    // A key added to the configuration belongs here too. The values must also lie within their
    // ranges, since a range error would fail the same expectation.
    auto every =
        json::Parse(R"({"utcOffsetMinutes":480,"maxRedEnvelope":100,"firstGameGift":50,"encryptKey":1,
        "decryptKey":2,"late":0,"realname":0,"videoMinIntervalSeconds":15,"firstWithdrawalHoldSeconds":60,
        "payoutDelayMs":10,"payoutFailureRate":0,"sessionDays":30,"sessionRenewDays":7,"allowSessionless":false,
        "wechatProofKey":"k","scramble":false,"adid":{},"rankUnverifiedScores":false,"gameConfig":{},
        "weekRankValidityDays":7,"reviewMode":"manual","manualReviewAboveFen":1000,
        "newAccountsPerAddressHour":30,"newAccountsPerAddressDay":200,
        "verification":{"threads":2,"queue":16,"perPlayerPerMinute":6,"perAddressPerMinute":60,"maxUnusedSeeds":32,
        "requireIssuedSeed":true},"maxConnections":20000,"connectionsPerAddress":256,"requestTimeoutSeconds":60,
        "idleTimeoutSeconds":10,"eventThreads":0,"handlerThreads":64,"trustedProxies":["127.0.0.1"]})");
    ASSERT_TRUE(every);
    EXPECT_TRUE(ServerConfig::FromJson(*every, error)) << error;
    // What the game passes on to players as it is (gameConfig, adid) may hold any keys.
    auto open = json::Parse(R"({"gameConfig":{"version":"1.2.3","anything":1},"adid":{"banner":"x"}})");
    EXPECT_TRUE(ServerConfig::FromJson(*open, error)) << error;
}

TEST(ServerConfigTest, AFileWithAnUnknownKeyIsNamedWithTheKey) {
    // The process id keeps test processes running side by side from sharing a file.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("honeycomb-config-" + std::to_string(getpid()) + ".json"))
            .string();
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before Load reads it.
    std::ofstream(path) << R"({"maxRedEnvelop": 5})";
    std::string error;
    EXPECT_FALSE(ServerConfig::Load(path, error));
    // Removed before the text checks, so the file is gone whatever they find.
    std::filesystem::remove(path);
    EXPECT_NE(error.find(path), std::string::npos) << error;
    // The closing quote counts: a message that only suggested "maxRedEnvelope" would not match.
    EXPECT_NE(error.find("\"maxRedEnvelop\""), std::string::npos) << error;
}

}  // namespace
}  // namespace server
