#pragma once
// Day-stamped values: the stored shape is engine::TimeValue ({"value", "key"}, the key being the ticks
// of the day's midnight); the owner's accessor does the daily reset with ReadDaily.

#include "engine/store/TimeValue.h"
#include "engine/time/DateTime.h"

namespace OrvoFramework {

template <class T>
using TimeValue = engine::TimeValue<T>;

/// The owner's read of a day-stamped value: when `stamped.key` is not `today`'s date, the value is
/// restamped with that date and restarts at `start`. Returns the value, for reading or changing in
/// place. Writes leave the key alone, so a write on a new day made before any read is discarded by
/// the next read: owners read before they write.
template <class T>
T& ReadDaily(TimeValue<T>& stamped, const engine::DateTime& today, const T& start) {
    const int64_t day = today.Date().ticks();
    if (stamped.key != day) {
        stamped.key = day;
        stamped.value = start;
    }
    return stamped.value;
}

}  // namespace OrvoFramework
