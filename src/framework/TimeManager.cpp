/*
 * Keeps a clock fed by the Date header of a web host and supplies week, countdown and duration
 * helpers around it. A routine started in OnStart sends one request, waits for its answer, hands
 * it to Apply and pauses before the next round. Apply and Init write the per-run state that Now
 * reads, and the week and countdown helpers go through Now, so they all follow the last poll. A
 * poll that fails puts the device time there instead.
 */
#include "framework/TimeManager.h"

#include <algorithm>

#include "engine/Log.h"
#include "engine/time/TimeSpan.h"

#include <array>
#include <cctype>
#include <cstdlib>
#include <vector>

namespace OrvoFramework {

namespace {

// A plain static rather than a RunLocal, so the configured host carries over when a new world
// starts a new run.
std::string& TimeHostSetting() {
    static std::string host = TimeManager::kDefaultTimeHost;
    return host;
}

// A strict reader for the two fixed Date header forms. Names match without regard to case, numbers must
// have exactly their digits, every other character must be there as written.
class ExactReader {
public:
    explicit ExactReader(std::string_view text) : _text(text) {}

    // A mismatch leaves the position alone, which lets ReadExactUtc try "-" before "+" and treat
    // the colon as optional.
    bool Literal(std::string_view expected) {
        if (_text.substr(_pos, expected.size()) != expected) return false;
        _pos += expected.size();
        return true;
    }
    // Exactly `count` digits.
    bool Digits(int count, int& out) {
        // A failed read may already have consumed digits and left a partial number in `out`, so
        // the caller has to give up on the text.
        out = 0;
        for (int i = 0; i < count; ++i) {
            if (_pos >= _text.size() || !std::isdigit(static_cast<unsigned char>(_text[_pos]))) return false;
            out = out * 10 + (_text[_pos++] - '0');
        }
        return true;
    }
    // One or two digits.
    bool ShortNumber(int& out) {
        if (!Digits(1, out)) return false;
        int second = 0;
        // The peek comes first so that a lone digit still succeeds: "8:00" gives 8 and stops at
        // the colon, while "0800" gives 08 and leaves "00" for the minutes.
        if (_pos < _text.size() && std::isdigit(static_cast<unsigned char>(_text[_pos]))) {
            Digits(1, second);
            out = out * 10 + second;
        }
        return true;
    }
    // The index of the three-letter name in `names`, or -1.
    template <size_t N>
    int Name(const std::array<const char*, N>& names) {
        // Guards the three character reads below against running past the end of the text.
        if (_pos + 3 > _text.size()) return -1;
        for (size_t i = 0; i < N; ++i) {
            bool same = true;
            for (size_t c = 0; c < 3; ++c)
                same = same && std::tolower(static_cast<unsigned char>(_text[_pos + c])) == names[i][c];
            if (same) {
                _pos += 3;
                return int(i);
            }
        }
        return -1;
    }
    bool AtEnd() const { return _pos == _text.size(); }

private:
    std::string_view _text;
    size_t _pos = 0;
};

// Must stay lower case, because Name lowers only the input, and must start at Sunday, because the
// index is compared with DayOfWeek().
constexpr std::array<const char*, 7> kDayNames = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};
constexpr std::array<const char*, 12> kMonthNames = {"jan", "feb", "mar", "apr", "may", "jun",
                                                     "jul", "aug", "sep", "oct", "nov", "dec"};

// "ddd, dd MMM yyyy HH:mm:ss " then either the offset ("+08:00" or "+0800") or the literal "GMT". The
// result is the universal time, or nothing when the text is not in that form or names no real date.
std::optional<engine::DateTime> ReadExactUtc(std::string_view text, bool withOffset) {
    ExactReader in(text);
    int day = 0, year = 0, hour = 0, minute = 0, second = 0;
    const int weekday = in.Name(kDayNames);
    if (weekday < 0 || !in.Literal(", ") || !in.Digits(2, day) || !in.Literal(" ")) return std::nullopt;
    // An unknown month turns -1 into 0 and is caught by the `month < 1` test; "jan" gives 1.
    const int month = in.Name(kMonthNames) + 1;
    if (month < 1 || !in.Literal(" ") || !in.Digits(4, year) || !in.Literal(" ") || !in.Digits(2, hour) ||
        !in.Literal(":") || !in.Digits(2, minute) || !in.Literal(":") || !in.Digits(2, second) ||
        !in.Literal(" "))
        return std::nullopt;
    int64_t offsetMinutes = 0;
    if (withOffset) {
        const bool negative = in.Literal("-");
        if (!negative && !in.Literal("+")) return std::nullopt;
        int offsetHours = 0, offsetMins = 0;
        if (!in.ShortNumber(offsetHours)) return std::nullopt;
        in.Literal(":");
        if (!in.Digits(2, offsetMins) || offsetHours > 14 || offsetMins >= 60) return std::nullopt;
        // The sign covers the minutes as well: "-05:30" gives -330, not -270.
        offsetMinutes = (negative ? -1 : 1) * (offsetHours * 60 + offsetMins);
    } else if (!in.Literal("GMT")) {
        return std::nullopt;
    }
    if (!in.AtEnd()) return std::nullopt;
    auto written =
        engine::DateTime::TryCreate(year, month, day, hour, minute, second, 0, engine::DateTimeKind::Utc);
    // The weekday is checked against the date as written, before the offset is removed, since the
    // UTC date may be a day earlier or later.
    if (!written || int(written->DayOfWeek()) != weekday) return std::nullopt;
    // Local time is UTC plus offset, so the offset is subtracted: 08:00 at +08:00 becomes 00:00
    // UTC.
    const int64_t utcTicks = written->ticks() - offsetMinutes * engine::TimeSpan::kTicksPerMinute;
    // Removing the offset can push a date at either end of the calendar out of range, so the ticks
    // are checked before a DateTime is built from them.
    if (utcTicks < 0 || utcTicks > engine::DateTime::kMaxTicks) return std::nullopt;
    return engine::DateTime(utcTicks, engine::DateTimeKind::Utc);
}

// At least two digits, a minus sign before negative values.
std::string D2(int value) {
    // Widened before taking the magnitude, because the smallest int has no positive counterpart in
    // int.
    const long long magnitude = std::llabs(static_cast<long long>(value));
    std::string digits = std::to_string(magnitude);
    if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
    return value < 0 ? "-" + digits : digits;
}

// The parts are views into `text`, which must outlive them. Empty parts are kept: "a||b" gives
// three, and an empty text gives one empty part.
std::vector<std::string_view> SplitAtBar(std::string_view text) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        const size_t bar = text.find('|', start);
        parts.push_back(
            text.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
        if (bar == std::string_view::npos) return parts;
        start = bar + 1;
    }
}

}  // namespace

void TimeManager::SetTimeHost(std::string url) {
    TimeHostSetting() = std::move(url);
}

const std::string& TimeManager::TimeHost() {
    return TimeHostSetting();
}

void TimeManager::Initialize() {
    if (TimeManager* service = TryInstance()) service->Init();
}

void TimeManager::Init() {
    // Going through the RunLocal means a new world finds `now` unset, and Now() falls back to the
    // device clock until something sets it again.
    s_state->now = engine::DateTime::Now();
}

engine::DateTime TimeManager::Now() {
    const State& state = s_state.Get();
    return state.now ? *state.now : engine::DateTime::Now();
}

engine::DateTime TimeManager::Today() {
    return Now().Date();
}

engine::DateTime TimeManager::GetToday() {
    return engine::DateTime::Today();
}

engine::DateTime TimeManager::GetMondayDate() {
    return GetMondayDate(Now());
}

engine::DateTime TimeManager::GetMondayDate(engine::DateTime someDate) {
    const int weekday = int(someDate.DayOfWeek());
    // Sunday is 0 but closes the week, so it goes back six days; a Wednesday (3) goes back two.
    return someDate.AddDays(weekday == 0 ? -6 : -(weekday - 1));
}

engine::DateTime TimeManager::GetSundayDate() {
    return GetSundayDate(Now());
}

engine::DateTime TimeManager::GetSundayDate(engine::DateTime someDate) {
    const int weekday = int(someDate.DayOfWeek());
    // A Wednesday (3) moves forward four days.
    return someDate.AddDays(weekday == 0 ? 0 : 7 - weekday);
}

int TimeManager::GetLeftTime(std::string_view timeEndStr) {
    const engine::DateTime now = Now();
    // Starting from `now` makes the empty text, which skips the parser, come out as zero seconds.
    engine::DateTime end = now;
    if (!timeEndStr.empty() && !engine::DateTime::TryParse(timeEndStr, end)) {
        engine::log::Warn("TimeManager: cannot read the end time \"{0}\"", std::string(timeEndStr));
        return 0;
    }
    const int64_t seconds = (end - now).ticks() / engine::TimeSpan::kTicksPerSecond;
    return seconds < 0 ? 0 : int(seconds);
}

std::string TimeManager::ConvertSecondsToHmsTimeString(int seconds) {
    // 75 gives "01:15", while 3600 already takes the long form, "01:00:00".
    if (seconds < 3600) return D2(seconds % 3600 / 60) + ":" + D2(seconds % 60);
    return ConvertSecondsToHms(seconds);
}

std::string TimeManager::ConvertSecondsToHms(int seconds) {
    return D2(seconds / 3600) + ":" + D2(seconds % 3600 / 60) + ":" + D2(seconds % 60);
}

std::string TimeManager::ConvertSecondsToDHM(int seconds, std::string_view param) {
    // 192600 seconds split into 2 days, 5 hours and 30 minutes.
    const int days = seconds / 86400;
    const int hours = seconds % 86400 / 3600;
    const int minutes = seconds % 3600 / 60;
    const std::vector<std::string_view> parts = SplitAtBar(param);
    // Parts after the third are ignored. With a single bar there are two parts, so the whole
    // `param`, bar included, becomes the separator.
    if (parts.size() >= 3)
        return D2(days) + std::string(parts[0]) + D2(hours) + std::string(parts[1]) + D2(minutes) +
               std::string(parts[2]);
    const std::string separator = param.empty() ? std::string(":") : std::string(param);
    return D2(days) + separator + D2(hours) + separator + D2(minutes);
}

engine::DateTime TimeManager::GetTime(int64_t timestamp) {
    // Outside input: a stamp the calendar cannot hold once the local offset and a year of running are
    // added (a server's year 9999) is clamped, in every build, and logged.
    constexpr int64_t kEarliestMs = -62'135'424'000'000;  // 0001-01-03 00:00 UTC
    constexpr int64_t kLatestMs = 253'370'764'800'000;    // 9999-01-01 00:00 UTC
    if (timestamp < kEarliestMs || timestamp > kLatestMs) {
        engine::log::Warn("TimeManager: time stamp {0} ms is outside the calendar; clamped", timestamp);
        timestamp = std::clamp(timestamp, kEarliestMs, kLatestMs);
    }
    return engine::DateTime::FromUnixMilliseconds(timestamp).ToLocalTime();
}

engine::DateTime TimeManager::ReadDateHeader(std::string_view value, engine::DateTime fallback) {
    std::string text(value);
    enum class Form { General, WithOffset, Gmt } form = Form::General;
    if (text.find("+0") != std::string::npos) {
        // Searching again from `at` is enough, as the erase moves the rest of the text there.
        // "Sat, 01 Jan 2022 08:00:00 GMT+08:00" ends up with just "+08:00" after the time and
        // reads as 00:00 UTC.
        for (size_t at = text.find("GMT"); at != std::string::npos; at = text.find("GMT", at))
            text.erase(at, 3);
        form = Form::WithOffset;
    }
    std::string upper = text;
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (upper.find("GMT") != std::string::npos) form = Form::Gmt;

    if (form == Form::General) {
        engine::DateTime parsed;
        // Returned as parsed, without the local conversion that the two exact forms get below.
        return engine::DateTime::TryParse(text, parsed) ? parsed : fallback;
    }
    auto utc = ReadExactUtc(text, form == Form::WithOffset);
    return utc ? utc->ToLocalTime() : fallback;
}

void TimeManager::OnAwake() {
    // Poll uses the client without a null check, so it has to exist before OnStart starts the
    // routine.
    _http = std::make_unique<engine::HttpClient>();
}

void TimeManager::OnStart() {
    StartRoutine(Poll());
}

engine::Routine TimeManager::Poll() {
    while (true) {
        // Cleared before each request; otherwise the wait below would end at once on the previous
        // answer.
        _answer.reset();
        if (TimeHost().empty()) {
            // No time host: the device clock, as after any failed poll.
            engine::HttpResponse none;
            none.error = "no time host";
            // The made-up failure takes the same path as a real one, so it also raises the answer
            // count and sets the device time.
            _answer = std::move(none);
        } else {
            _http->Get(
                TimeHost(), [this](const engine::HttpResponse& response) { _answer = response; },
                kRequestTimeoutSeconds);
        }
        co_await engine::WaitUntil([this] { return _answer.has_value(); });
        ++_answerCount;
        Apply(*_answer);
        co_await engine::WaitRealtime(kPollInterval);
    }
}

void TimeManager::Apply(const engine::HttpResponse& response) {
    // Every path below sets `now`, so a network time from an earlier poll never outlasts a failed
    // one. Only the error text and the Date header are looked at, not the status.
    State& state = s_state.Get();
    if (!response.error.empty()) {
        state.now = engine::DateTime::Now();
        return;
    }
    const std::optional<std::string> date = response.Header("DATE");
    if (!date || date->empty()) {
        engine::log::Info("DATE is null");
        state.now = engine::DateTime::Now();
        return;
    }
    state.now = ReadDateHeader(*date, engine::DateTime::Now());
}

}  // namespace OrvoFramework
