#include "engine/FramePace.h"

#include <algorithm>

namespace engine {

namespace {

constexpr double kShortestWait = 0.001;

double Wait(double seconds) {
    return seconds > kShortestWait ? seconds : 0;
}

}  // namespace

PaceDecision DecidePace(const PaceState& s) {
    PaceDecision d;
    if (s.busy || s.input || s.scripted) {
        // Vsync holds a shown frame to the display's rate; without vsync, or for a frame not shown, the
        // loop holds the rate itself.
        int rate = s.targetRate > 0 ? s.targetRate : s.shown ? 0 : kUnshownFrameRate;
        if (rate > 0) d.wait = Wait(std::min(1.0 / rate - s.spent, s.untilRoutine));
        return d;
    }
    d.wakeOnEvent = true;
    d.restHints = s.quiet >= kHintRestAfter;
    if (!s.ambient) {
        d.pace = Pace::Still;
        d.wait = Wait(std::min(kStillWaitMax, s.untilRoutine));
        return d;
    }
    d.pace = Pace::Ambient;
    d.tolerance = kAmbientTolerancePx;
    int rate = s.targetRate > 0 ? std::min(s.targetRate, kAmbientFrameRate) : kAmbientFrameRate;
    d.wait = Wait(std::min(1.0 / rate - s.spent, s.untilRoutine));
    return d;
}

}  // namespace engine
