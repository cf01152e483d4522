#pragma once
// The network time: a clock that the player cannot move by setting the phone's date. The service asks a
// web host for the current time once a second and reads the HTTP Date header of each answer; the daily
// limits and cool-downs of the game count by it. Also the date helpers and duration texts of the screens.
//
// `Now()` jumps to each new answer and does not advance in between. While the host cannot be reached, or
// its answer has no readable Date header, `Now()` is the device's local time; polling goes on regardless.
// Main thread only; the exchanges run in the background and never hold up a frame.

#include "engine/Routine.h"
#include "engine/net/HttpClient.h"
#include "engine/time/DateTime.h"
#include "framework/RunLocal.h"
#include "framework/VelaSingleton.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace OrvoFramework {

class TimeManager : public VelaSingleton<TimeManager> {
public:
    /// The host asked when nothing else was set: the reference game server on loopback, which answers
    /// every GET with a Date header.
    static constexpr const char* kDefaultTimeHost = "http://127.0.0.1:8765/";
    /// Seconds of real time between the end of one exchange and the next request.
    static constexpr float kPollInterval = 1.0f;
    /// Bound on one exchange, so a host that accepts but never answers cannot freeze the clock.
    static constexpr double kRequestTimeoutSeconds = 10;

    /// The URL whose Date header is read. The launcher sets it (--time-host) before Initialize; a later
    /// change takes effect with the next request. Empty: no time host, the device clock is used.
    static void SetTimeHost(std::string url);
    static const std::string& TimeHost();

    /// Start-up entry, once before the first scene: creates the service and calls Init(). Polling starts
    /// with the service's first frame.
    static void Initialize();
    /// Now := the device's local time.
    void Init() override;

    /// The current network time, local time of the device's zone. The device's time until Init or the
    /// first answer has set it.
    static engine::DateTime Now();
    /// Midnight of Now()'s date.
    static engine::DateTime Today();
    /// The device's own date (not the network date), at midnight.
    static engine::DateTime GetToday();

    /// The Monday of the week (Monday to Sunday) holding `someDate`, at the same time of day.
    static engine::DateTime GetMondayDate();
    static engine::DateTime GetMondayDate(engine::DateTime someDate);
    /// The Sunday that ends the week holding `someDate`, at the same time of day (a Sunday gives itself).
    static engine::DateTime GetSundayDate();
    static engine::DateTime GetSundayDate(engine::DateTime someDate);

    /// Whole seconds from Now() to the date written in `timeEndStr` (general date parser), truncated toward
    /// zero, 0 when negative. The empty text means Now() and gives 0; an unreadable one is logged, 0.
    static int GetLeftTime(std::string_view timeEndStr);

    /// "mm:ss" below an hour, "HH:mm:ss" from an hour on.
    static std::string ConvertSecondsToHmsTimeString(int seconds);
    /// Always "HH:mm:ss" (hours unbounded).
    static std::string ConvertSecondsToHms(int seconds);
    /// Days, hours and minutes of `seconds` (seconds dropped), each at least two digits. `param` split at
    /// '|': three or more parts are the suffixes of the three numbers ("天|时|分" gives "02天05时30分");
    /// an empty `param` gives "dd:hh:mm"; any other text is the separator between them.
    static std::string ConvertSecondsToDHM(int seconds, std::string_view param);

    /// A time stamp in milliseconds since 1970-01-01 00:00 UTC as local time (the zone's offset at that
    /// instant).
    static engine::DateTime GetTime(int64_t timestamp);

    /// The time that a Date header value `value` stands for: a value holding "+0" has its "GMT"s removed
    /// and is read exactly as "ddd, dd MMM yyyy HH:mm:ss zzz"; otherwise one holding "GMT" (in any case)
    /// exactly as "ddd, dd MMM yyyy HH:mm:ss 'GMT'"; either is converted to local time. Any other value
    /// goes to the general date parser. A value that does not read gives `fallback`.
    static engine::DateTime ReadDateHeader(std::string_view value, engine::DateTime fallback);

    /// Answers received since the service started, whether read or not (tests wait on it).
    int answerCount() const { return _answerCount; }

protected:
    void OnAwake() override;
    void OnStart() override;

private:
    engine::Routine Poll();
    void Apply(const engine::HttpResponse& response);

    struct State {
        std::optional<engine::DateTime> now;
    };
    static inline RunLocal<State> s_state;

    std::unique_ptr<engine::HttpClient> _http;
    std::optional<engine::HttpResponse> _answer;
    int _answerCount = 0;
};

}  // namespace OrvoFramework
