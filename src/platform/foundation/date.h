#pragma once
// A point in time: seconds since 1970-01-01 00:00 UTC, as a double.

#include <cmath>
#include <compare>
#include <iosfwd>

namespace kelvra {

struct Date {
    double seconds = 0;  // since 1970 (the "reference" of the Unix epoch)

    constexpr Date() = default;
    constexpr explicit Date(double secondsSince1970) : seconds(secondsSince1970) {}

    static constexpr Date fromTimeIntervalSince1970(double s) { return Date(s); }
    constexpr double timeIntervalSince1970() const { return seconds; }
    constexpr double timeIntervalSince(Date other) const { return seconds - other.seconds; }
    constexpr Date byAdding(double interval) const { return Date(seconds + interval); }

    // The current time, read from the foundation's clock (a virtual clock in tests).
    static Date now();

    constexpr auto operator<=>(const Date&) const = default;
};

constexpr Date operator+(Date d, double interval) { return Date(d.seconds + interval); }
constexpr Date operator-(Date d, double interval) { return Date(d.seconds - interval); }

// "2026-12-14T05:39:33.250Z"
std::ostream& operator<<(std::ostream& os, Date date);

}  // namespace kelvra
