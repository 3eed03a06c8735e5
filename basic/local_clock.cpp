/*
 * Splits one reading of the system clock into local calendar fields and the microseconds within
 * the second.
 */
#include "basic/local_clock.h"

#include <chrono>
#include <ctime>

namespace vornix {

LocalTime local_now() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t seconds = system_clock::to_time_t(now);
    auto micro = duration_cast<microseconds>(now.time_since_epoch()).count() % 1000000;
    // Before 1970 the remainder can be negative: -250000 becomes 750000, which keeps the field
    // within 0-999999.
    if (micro < 0) micro += 1000000;
    std::tm tm{};
    localtime_r(&seconds, &tm);
    LocalTime t;
    t.year = tm.tm_year + 1900;
    t.month = tm.tm_mon + 1;
    t.day = tm.tm_mday;
    t.hour = tm.tm_hour;
    t.minute = tm.tm_min;
    t.second = tm.tm_sec;
    t.microsecond = static_cast<int>(micro);
    t.weekday = (tm.tm_wday + 6) % 7;  // tm counts from Sunday
    return t;
}

}  // namespace vornix
