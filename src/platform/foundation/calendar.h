#pragma once
// The Gregorian calendar in a time zone: wall-clock components of an instant and back, and days.
// A Calendar may be shared between threads (its methods lock).

#include <cstdint>
#include <iosfwd>
#include <memory>

#include "platform/foundation/date.h"
#include "platform/foundation/time_zone.h"

namespace kelvra {

struct DateComponents {
    int year = 1970;
    int month = 1;  // 1 ... 12
    int day = 1;    // 1 ... 31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    int weekday = 5;  // 1 Sunday ... 7 Saturday (read only: ignored when making a date)

    friend bool operator==(const DateComponents&, const DateComponents&) = default;
};

std::ostream& operator<<(std::ostream& os, const DateComponents& c);

class Calendar {
public:
    explicit Calendar(TimeZone zone = TimeZone::system());
    static Calendar gmt() { return Calendar(TimeZone::gmt()); }

    // How many calendars this process has made (copies share one and are not counted). Making one
    // costs far more than asking it: builders that need a zone's calendar share one.
    static std::uint64_t instancesMade();

    const TimeZone& timeZone() const { return zone_; }

    DateComponents components(Date date) const;
    // The instant of wall-clock components in the zone. Fields out of range carry over (month 13
    // is January of the next year, hour 24 the next day). A time that the zone skips (in a change
    // to daylight saving) is moved forward by the length of the gap; a time that occurs twice is
    // taken at its first occurrence.
    Date date(const DateComponents& components) const;

    // The first instant of the date's day in the zone: midnight, or the first valid time after it
    // when the zone skips midnight that day.
    Date startOfDay(Date date) const;
    // The date's day at the wall-clock time given.
    Date dateBySettingTime(Date date, int hour, int minute, int second) const;
    // The same wall-clock time `days` days later (earlier when negative).
    Date dateByAddingDays(Date date, int days) const;
    bool isDateInSameDay(Date a, Date b) const;

private:
    struct Impl;
    TimeZone zone_;
    std::shared_ptr<Impl> impl_;
};

}  // namespace kelvra
