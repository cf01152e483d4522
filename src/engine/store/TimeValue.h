#pragma once
// A value stamped with the day it belongs to, as it is stored: {"value": ..., "key": ...}.
// This is only the stored shape. The daily reset (a read on another day restarts the value) belongs to
// the value's owner in the framework, which compares `key` with today's network date.

#include "engine/store/Record.h"

#include <cstdint>

namespace engine {

template <class T>
struct TimeValue {
    T value{};
    /// The day the value belongs to: DateTime ticks (100 ns since 0001-01-01 00:00) of that day's
    /// midnight. 0 is 0001-01-01, the stamp of a value that was never reset.
    std::int64_t key = 0;

    bool operator==(const TimeValue&) const = default;

    HONEYCOMB_RECORD(TimeValue, value, key)
};

}  // namespace engine
