/*
 * Cuts wall-clock time to whole milliseconds; it can jump if system time changes.
 */
#include "server/Clock.h"

#include <chrono>

namespace server {

std::int64_t SystemClock::NowMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace server
