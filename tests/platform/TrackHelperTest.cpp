/*
 * Checks analytics reports by standing in for the host and comparing the exact text each report
 * hands over. The fixture installs a fresh recording host for each of its tests; a test calls the
 * reporting functions and then reads the recorded calls back in order. Because whole compact JSON
 * strings are compared, property order and number formatting are part of the contract. The last
 * test runs with no host at all and captures log lines instead.
 */
#include "platform/TrackHelper.h"

#include <gtest/gtest.h>

#include "engine/Log.h"
#include "engine/json/Json.h"
#include "platform/ConstantSetting.h"
#include "platform/HostPlugin.h"
#include "platform/TrackingManager.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Records every call the game makes to the host, as "method text" for the analytics class.
class AnalyticsHost : public HostPlugin {
public:
    struct Sent {
        std::string className, method, text;
    };
    std::vector<Sent> sent;

    // Text is kept for calls with exactly one argument. Any other count is stored as "<bad
    // arguments>", which matches no expected entry, and a single argument that is not a string
    // leaves the text empty.
    HostValue Call(const std::string& className, const std::string& method,
                   const std::vector<HostValue>& args) override {
        std::string text;
        if (args.size() == 1) {
            if (const auto* s = std::get_if<std::string>(&args[0])) text = *s;
        }
        sent.push_back({className, method, args.size() == 1 ? text : "<bad arguments>"});
        return {};
    }
};

class TrackHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto host = std::make_unique<AnalyticsHost>();
        // The raw pointer must be taken before the move below empties the unique_ptr.
        _host = host.get();
        HostPlugin::SetCurrent(std::move(host));
    }
    // Leaves no host behind for the next test; _host must not be used after this.
    void TearDown() override { HostPlugin::SetCurrent(nullptr); }

    // The host calls as "method text", after checking each went to the analytics class.
    std::vector<std::string> Sent() const {
        std::vector<std::string> out;
        for (const auto& s : _host->sent) {
            // EXPECT, not ASSERT: the fatal form returns without a value and would not compile in
            // a function that returns a vector.
            EXPECT_EQ(s.className, ConstantSetting::Instance().ANDROID_CLASS_TRACK) << s.method;
            out.push_back(s.method + " " + s.text);
        }
        return out;
    }

    // Not owned; the recorder was handed over to HostPlugin in SetUp.
    AnalyticsHost* _host = nullptr;
};

using Strings = std::vector<std::string>;

}  // namespace

TEST_F(TrackHelperTest, EachReportSendsItsCompactTextToTheAnalyticsClass) {
    struct Case {
        const char* name;
        std::function<void()> report;
        // The full list of host calls, so an extra or missing call fails the case as well as a
        // wrong text.
        Strings expected;
    };
    // The amounts 0.5 and 12.25 are exact in binary, so widening them from float to double adds no
    // digits to the expected text.
    const Case cases[] = {
        {"event without properties",
         [] { TrackHelper::Track(TrackHelper::kGameStart); },
         {R"(track ["game_start"])"}},
        {"withdrawal",
         [] { TrackHelper::GetCash(3, TrackHelper::kCashNormal); },
         {R"(track ["getCash",{"cash_situation":"normal","cash_lv":3}])"}},
        {"weekly rank reward",
         [] { TrackHelper::GetCash(1, TrackHelper::kCashRank); },
         {R"(track ["getCash",{"cash_situation":"rank","cash_lv":1}])"}},
        {"red envelope, yuan widened from float",
         [] { TrackHelper::GetRedPacket(0.5f, "game"); },
         {R"(track ["getCash",{"red_value":0.5,"red_type":"game"}])"}},
        {"guide: one object, event then user set",
         [] { TrackHelper::Guide(1); },
         {R"(track ["guide",{"guide_step":1}])", R"(userSet {"guide_step":1})"}},
        {"balance", [] { TrackHelper::CurrentCrush(12.25f); }, {R"(userSet {"current_cash":12.25})"}},
        {"cash level", [] { TrackHelper::CurrentCrushLv(2); }, {R"(userSet {"current_cashLv":2})"}},
        {"reward videos", [] { TrackHelper::RewardVideoTimes(1); }, {R"(userAdd {"reward_video_times":1})"}},
        {"interstitials", [] { TrackHelper::InterstitialTimes(1); }, {R"(userAdd {"interstitial_times":1})"}},
        {"splashes", [] { TrackHelper::SplashTimes(1); }, {R"(userAdd {"splash_times":1})"}},
        {"user set with several members keeps their order",
         [] {
             // With z ahead of a, an object that sorted its keys would give {"a":"x","z":1} and
             // fail.
             TrackingManager::UserSet(engine::OrderedJson{{"z", 1}, {"a", "x"}});
         },
         {R"(userSet {"z":1,"a":"x"})"}},
    };
    for (const auto& c : cases) {
        // Drops the calls of the previous case, so each comparison sees one report alone.
        _host->sent.clear();
        c.report();
        EXPECT_EQ(Sent(), c.expected) << c.name;
    }
}

TEST_F(TrackHelperTest, GetCashCarriesEitherWithdrawalOrRedEnvelopePropertiesNeverBoth) {
    TrackHelper::GetCash(4, TrackHelper::kCashNormal);
    TrackHelper::GetRedPacket(0.3f, TrackHelper::kRedTypeGame);
    // Fatal, because the loop below indexes both entries.
    ASSERT_EQ(_host->sent.size(), 2u);

    const Strings withdrawal = {"cash_situation", "cash_lv"};
    const Strings envelope = {"red_value", "red_type"};
    // Indexed like the recorded calls: the withdrawal was sent first, the red envelope second.
    const Strings* expected[] = {&withdrawal, &envelope};
    for (size_t i = 0; i < 2; ++i) {
        auto array = engine::json::Parse(_host->sent[i].text);
        ASSERT_TRUE(array && array->is_array() && array->size() == 2) << _host->sent[i].text;
        EXPECT_EQ((*array)[0], "getCash");
        // Keys are collected in iteration order and compared as a list, so the order counts too:
        // cash_situation comes before cash_lv, although sorting would swap them.
        Strings keys;
        for (const auto& [key, value] : (*array)[1].items()) keys.push_back(key);
        EXPECT_EQ(keys, *expected[i]) << _host->sent[i].text;
    }
    // The float amount is widened, not rounded to a decimal first.
    auto envelopeJson = engine::json::Parse(_host->sent[1].text);
    // 0.3f widened to double is about 0.3000000119, not 0.3, so exact equality holds only if the
    // float's own value survives the trip through text.
    EXPECT_EQ((*envelopeJson)[1]["red_value"].get<double>(), static_cast<double>(0.3f));
}

TEST_F(TrackHelperTest, ALossSendsTotalsThenGameOverWithItsPropertiesInOrder) {
    TrackHelper::GameOverStats stats;
    // Reported as 95: the fraction is dropped, not rounded up to 96.
    stats.duration = 95.9f;
    stats.step = 31;
    stats.crush = 12;
    stats.lots_crush2 = 4;
    stats.lots_crush3 = 2;
    stats.lots_crush4 = 1;
    stats.score = 4820;
    stats.refreshItem = 2;
    stats.is_revival = true;
    stats.is_first = false;
    stats.comboCnt = 11;
    stats.comboMax = 5;
    TrackHelper::ReportLoss(123456, 4820, stats);

    // The three literals of the track entry have no commas between them and join into one string,
    // so the list holds four calls: two user sets, one user add, then the event.
    EXPECT_EQ(Sent(), (Strings{
                          R"(userSet {"total_score":123456})",
                          R"(userSet {"top_score":4820})",
                          R"(userAdd {"total_game":1})",
                          R"(track ["game_over",{"duration":95,"step":31,"crush":12,"lots_crush2":4,)"
                          R"("lots_crush3":2,"lots_crush4":1,"score":4820,"refreshItem":2,"is_revival":true,)"
                          R"("is_first":false,"combo_count":11,"combo_max":5}])",
                      }));
}

TEST_F(TrackHelperTest, GameOverDurationIsCutToWholeSecondsTowardZero) {
    // The comma after each number pins the whole value: "duration":0, does not match 0.99.
    // Rounding would turn 59.999 into 60, and cutting alone would leave -3, so the last case also
    // needs a floor at zero.
    const std::pair<float, const char*> cases[] = {
        {0.99f, R"("duration":0,)"},  // lost within the first second
        {1.0f, R"("duration":1,)"},
        {59.999f, R"("duration":59,)"},
        {-3.0f, R"("duration":0,)"},  // a clock fault never reports a negative time
    };
    for (const auto& [seconds, expected] : cases) {
        _host->sent.clear();
        TrackHelper::GameOverStats stats;
        stats.duration = seconds;
        TrackHelper::GameOver(stats);
        // One report must make one call, and sent[0] is read next.
        ASSERT_EQ(_host->sent.size(), 1u);
        EXPECT_NE(_host->sent[0].text.find(expected), std::string::npos)
            << seconds << " " << _host->sent[0].text;
    }
}

TEST(TrackingManagerWithoutHostTest, ReportsBecomeDevelopmentLogLines) {
    HostPlugin::SetCurrent(nullptr);
    std::vector<std::string> lines;
    // The sink holds a reference to the local vector, so it has to be removed before this test
    // returns.
    engine::log::SetSink([&](engine::LogLevel, const std::string& line) { lines.push_back(line); });
    TrackHelper::Track(TrackHelper::kAppEnd);
    TrackHelper::Guide(2);
    TrackHelper::TotalGame(1);
    engine::log::SetSink({});

    // Each line is a label, a colon and the same compact JSON a host would get. Guide logs two
    // lines, its event and then its user set.
    EXPECT_EQ(lines, (Strings{
                         R"(Track:["app_end"])",
                         R"(Track:["guide",{"guide_step":2}])",
                         R"(UserSet:{"guide_step":2})",
                         R"(UserAdd:{"total_game":1})",
                     }));
}
