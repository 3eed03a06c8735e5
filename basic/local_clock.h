// The computer's local date and time as the emulated clock, TIME$, DATE$ and the
// temperature sensor read it.
#pragma once

#include <functional>

namespace vornix {

struct LocalTime {
    int year = 2000;
    int month = 1;        // 1-12
    int day = 1;          // 1-31
    int hour = 0;         // 0-23
    int minute = 0;       // 0-59
    int second = 0;       // 0-59
    int microsecond = 0;  // 0-999999
    int weekday = 0;      // Monday 0 to Sunday 6
};

LocalTime local_now();

// Where a component reads the time from; tests install a fixed or stepping clock.
using LocalClock = std::function<LocalTime()>;

}  // namespace vornix
