#pragma once
// Dates and zones for tests, written as people read them.

#include <gtest/gtest.h>

#include <ctime>

#include "platform/foundation/date.h"
#include "platform/foundation/time_zone.h"

namespace kelvra::testing {

// The instant of a wall-clock time in a zone `offsetHours` ahead of GMT (0: the time is UTC).
inline Date utcDate(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                    double offsetHours = 0) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    return Date(static_cast<double>(timegm(&tm)) - offsetHours * 3600);
}

// An IANA zone the test relies on; a missing one fails the test and stands in as GMT.
inline TimeZone namedZone(const char* name) {
    auto z = TimeZone::named(name);
    EXPECT_TRUE(z) << "unknown zone " << name;
    return z.value_or(TimeZone::gmt());
}

}  // namespace kelvra::testing
