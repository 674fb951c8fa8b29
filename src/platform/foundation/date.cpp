/*
 * Prints a date as UTC text with milliseconds, or the bare number when it is not finite.
 */
#include "platform/foundation/date.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <ostream>

namespace kelvra {

std::ostream& operator<<(std::ostream& os, Date date) {
    if (!std::isfinite(date.seconds)) return os << "Date(" << date.seconds << ")";
    // Rounding down keeps the fraction non-negative before 1970: -0.25 splits into -1 and 0.75,
    // printed as 23:59:59.750.
    const double whole = std::floor(date.seconds);
    const auto t = static_cast<std::time_t>(whole);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  static_cast<int>((date.seconds - whole) * 1000));
    return os << buffer;
}

}  // namespace kelvra
