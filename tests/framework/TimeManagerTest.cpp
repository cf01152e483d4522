#include "framework/TimeManager.h"

#include <gtest/gtest.h>

#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include "support/TestFiles.h"

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "engine/World.h"
#include "engine/time/DateTime.h"

using engine::DateTime;
using engine::DateTimeKind;
using OrvoFramework::TimeManager;

namespace {

// Runs a test body in a fixed time zone and with a device clock that stands still at `kDeviceTime`, so
// that "fell back to the device" is visible as that exact value.
class ZoneAndClock {
public:
    explicit ZoneAndClock(const char* zone) {
        if (const char* old = std::getenv("TZ")) _oldZone = old;
        ::setenv("TZ", zone, 1);
        DateTime::RefreshTimeZone();
        DateTime::SetClock([] { return kDeviceTimeUtc.ticks(); });
    }
    ~ZoneAndClock() {
        DateTime::SetClock({});
        if (_oldZone)
            ::setenv("TZ", _oldZone->c_str(), 1);
        else
            ::unsetenv("TZ");
        DateTime::RefreshTimeZone();
    }
    static inline const DateTime kDeviceTimeUtc{2026, 3, 1, 4, 0, 0, 0, DateTimeKind::Utc};

private:
    std::optional<std::string> _oldZone;
};

}  // namespace

TEST(TimeManager, ReadsTheDateHeaderFormsAsTheirRulesSay) {
    ZoneAndClock zone("Asia/Shanghai");
    const DateTime fallback(2000, 1, 1);
    struct Case {
        const char* header;
        DateTime expected;  // local time in UTC+8
    } cases[] = {
        {"Thu, 17 Dec 2026 07:59:49 GMT", DateTime(2026, 12, 17, 15, 59, 49)},
        // "+0" selects the offset form; the "GMT" in front of the offset is dropped.
        {"Thu, 17 Dec 2026 07:59:49 GMT+0000", DateTime(2026, 12, 17, 15, 59, 49)},
        {"Thu, 17 Dec 2026 07:59:49 +0000", DateTime(2026, 12, 17, 15, 59, 49)},
        {"Thu, 17 Dec 2026 15:59:49 +08:00", DateTime(2026, 12, 17, 15, 59, 49)},
        {"Thu, 17 Dec 2026 09:59:49 +0200", DateTime(2026, 12, 17, 15, 59, 49)},
        // Neither "GMT" nor "+0": the general parser, which honours the zone it names...
        {"Thu, 17 Dec 2026 07:59:49 UTC", DateTime(2026, 12, 17, 15, 59, 49)},
        {"2026-12-17T02:59:49-05:00", DateTime(2026, 12, 17, 15, 59, 49)},
        // ...and keeps a time without a zone as written.
        {"2026-12-17 07:59:49", DateTime(2026, 12, 17, 7, 59, 49)},
        // The exact forms are strict: a wrong weekday, a one-digit day, a lower-case "gmt", a bare "+0",
        // an ISO text that happens to hold "+0", trailing text.
        {"Fri, 17 Dec 2026 07:59:49 GMT", fallback},
        {"Thu, 7 Dec 2026 07:59:49 GMT", fallback},
        {"Thu, 17 Dec 2026 07:59:49 gmt", fallback},
        {"Thu, 17 Dec 2026 07:59:49 GMT+0", fallback},
        {"2026-12-17T15:59:49+08:00", fallback},
        {"Thu, 17 Dec 2026 07:59:49 GMT x", fallback},
        {"not a date", fallback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        const DateTime got = TimeManager::ReadDateHeader(c.header, fallback);
        EXPECT_EQ(got.ToString("yyyy-MM-dd HH:mm:ss"), c.expected.ToString("yyyy-MM-dd HH:mm:ss"));
    }
}

TEST(TimeManager, DurationTexts) {
    const int dhm = 86400 + 2 * 3600 + 3 * 60 + 4;
    struct Case {
        std::string got, expected;
    } cases[] = {
        {TimeManager::ConvertSecondsToHmsTimeString(59), "00:59"},
        {TimeManager::ConvertSecondsToHmsTimeString(3599), "59:59"},
        {TimeManager::ConvertSecondsToHmsTimeString(3600), "01:00:00"},
        {TimeManager::ConvertSecondsToHmsTimeString(-5), "00:-05"},
        {TimeManager::ConvertSecondsToHms(59), "00:00:59"},
        {TimeManager::ConvertSecondsToHms(100 * 3600 + 61), "100:01:01"},
        {TimeManager::ConvertSecondsToDHM(dhm, "天|时|分"), "01天02时03分"},
        {TimeManager::ConvertSecondsToDHM(2 * 86400 + 5 * 3600 + 30 * 60, "天|时|分"), "02天05时30分"},
        {TimeManager::ConvertSecondsToDHM(dhm, ""), "01:02:03"},
        {TimeManager::ConvertSecondsToDHM(dhm, ":"), "01:02:03"},
        {TimeManager::ConvertSecondsToDHM(dhm, "d|h"), "01d|h02d|h03"},
        {TimeManager::ConvertSecondsToDHM(dhm, "|||"), "010203"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(TimeManager, WeekRunsMondayToSundayAtTheSameTimeOfDay) {
    struct Case {
        DateTime day, monday, sunday;
    } cases[] = {
        // Sunday 2026-12-20: its Monday is six days earlier, its Sunday itself.
        {DateTime(2026, 12, 20, 9, 30), DateTime(2026, 12, 14, 9, 30), DateTime(2026, 12, 20, 9, 30)},
        {DateTime(2026, 12, 14, 0, 0), DateTime(2026, 12, 14, 0, 0), DateTime(2026, 12, 20, 0, 0)},
        // Saturday, across a month and year end.
        {DateTime(2027, 1, 2, 23, 59), DateTime(2026, 12, 28, 23, 59), DateTime(2027, 1, 3, 23, 59)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.day.ToString());
        EXPECT_EQ(TimeManager::GetMondayDate(c.day), c.monday);
        EXPECT_EQ(TimeManager::GetSundayDate(c.day), c.sunday);
    }
}

TEST(TimeManager, LeftTimeAndTimeStamps) {
    ZoneAndClock zone("Europe/Berlin");
    engine::World world;
    TimeManager::Initialize();
    const DateTime now = TimeManager::Now();
    ASSERT_EQ(now, DateTime(2026, 3, 1, 5, 0, 0));  // device time, UTC+1 in winter

    EXPECT_EQ(TimeManager::GetLeftTime(""), 0);
    EXPECT_EQ(TimeManager::GetLeftTime("2026-03-01 05:01:30.9"), 90);
    EXPECT_EQ(TimeManager::GetLeftTime("2026-03-01 04:59:00"), 0);
    EXPECT_EQ(TimeManager::GetLeftTime("garbage"), 0);

    // Each stamp takes the offset in force at its own date: summer is UTC+2 in Berlin.
    EXPECT_EQ(TimeManager::GetTime(0), DateTime(1970, 1, 1, 1, 0, 0));
    const int64_t julyNoonUtc = DateTime(2026, 7, 1, 12, 0, 0, 0, DateTimeKind::Utc).ToUnixMilliseconds();
    EXPECT_EQ(TimeManager::GetTime(julyNoonUtc + 250), DateTime(2026, 7, 1, 14, 0, 0, 250));

    // Stamps the calendar cannot hold (a server's year 9999, absurd numbers) clamp in every build and
    // leave a year to run on.
    for (int64_t stamp : {int64_t{253'402'300'799'000}, int64_t{253'402'300'799'999}, INT64_MAX,
                          int64_t{-62'135'596'800'000}, INT64_MIN}) {
        SCOPED_TRACE(stamp);
        const DateTime t = TimeManager::GetTime(stamp);
        EXPECT_LE(t.AddSeconds(364.0 * 86'400).ticks(), DateTime::kMaxTicks);
        EXPECT_GE(t.ticks(), 0);
    }
    EXPECT_EQ(TimeManager::GetTime(253'402'300'799'000).Year(), 9999);
}

namespace {

// A real time host on 127.0.0.1 that answers every GET with the Date header the test chooses (none when
// the chosen value is absent).
class TimeHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        _server.Get("/", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(_mutex);
            if (_date) res.set_header("Date", *_date);
            res.set_content("", "text/plain");
        });
        _port = _server.bind_to_any_port("127.0.0.1");
        ASSERT_GT(_port, 0);
        _thread = std::thread([this] { _server.listen_after_bind(); });
        // A stop() that comes before the listening loop has started is lost and the join never returns.
        while (!_server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void TearDown() override {
        _server.stop();
        _thread.join();
        TimeManager::SetTimeHost(TimeManager::kDefaultTimeHost);
    }

    void Serve(std::optional<std::string> date) {
        std::lock_guard lock(_mutex);
        _date = std::move(date);
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(_port) + "/"; }

    // Steps the world, one second of real time a frame so the poll interval passes, until the service has
    // received `count` more answers. False after a few seconds of wall time.
    static bool StepUntilAnswers(engine::World& world, int count) {
        const int target = TimeManager::Instance().answerCount() + count;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(8);
        while (TimeManager::Instance().answerCount() < target) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            world.Step(1.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

private:
    httplib::Server _server;
    std::thread _thread;
    int _port = 0;
    std::mutex _mutex;
    std::optional<std::string> _date;
};

}  // namespace

TEST_F(TimeHostTest, EachAnswerSetsNowAndAMissingHeaderFallsBackToTheDevice) {
    ZoneAndClock zone("Asia/Shanghai");
    const DateTime device(2026, 3, 1, 12, 0, 0);
    engine::World world;
    TimeManager::SetTimeHost(Url());
    Serve("Thu, 17 Dec 2026 07:59:49 GMT");
    TimeManager::Initialize();
    EXPECT_EQ(TimeManager::Now(), device);

    ASSERT_TRUE(StepUntilAnswers(world, 1));
    EXPECT_EQ(TimeManager::Now(), DateTime(2026, 12, 17, 15, 59, 49));
    EXPECT_EQ(TimeManager::Today(), DateTime(2026, 12, 17));
    EXPECT_EQ(TimeManager::GetToday(), DateTime(2026, 3, 1));

    struct Step {
        std::optional<std::string> served;
        DateTime expected;
    } steps[] = {
        {"Fri, 18 Dec 2026 16:00:00 GMT", DateTime(2026, 12, 19, 0, 0, 0)},   {std::nullopt, device},
        {"Fri, 18 Dec 2026 16:00:01 +0000", DateTime(2026, 12, 19, 0, 0, 1)}, {"", device},
        {"Sat, 19 Dec 2026 00:00:02", DateTime(2026, 12, 19, 0, 0, 2)},       {"rubbish", device},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.served.value_or("(no header)"));
        Serve(step.served);
        // The answer in flight may have been served before the change: wait for two.
        ASSERT_TRUE(StepUntilAnswers(world, 2));
        EXPECT_EQ(TimeManager::Now(), step.expected);
    }
}

TEST_F(TimeHostTest, WithTheHostDownNowIsTheDeviceTimeAndPollingGoesOn) {
    ZoneAndClock zone("Asia/Shanghai");
    engine::World world;
    TimeManager::SetTimeHost("http://127.0.0.1:" + std::to_string(testsupport::ClosedLoopbackPort()) + "/");
    TimeManager::Initialize();

    ASSERT_TRUE(StepUntilAnswers(world, 3));
    EXPECT_EQ(TimeManager::Now(), DateTime(2026, 3, 1, 12, 0, 0));

    // The host comes back: the next request reaches it.
    Serve("Thu, 17 Dec 2026 07:59:49 GMT");
    TimeManager::SetTimeHost(Url());
    ASSERT_TRUE(StepUntilAnswers(world, 2));
    EXPECT_EQ(TimeManager::Now(), DateTime(2026, 12, 17, 15, 59, 49));
}
