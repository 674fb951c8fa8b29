#pragma once
// Time zones by IANA name ("Europe/Berlin"), or fixed offsets from GMT. Offsets, daylight saving
// time and transitions come from the system's time zone database (tzdata's files under $TZDIR, else
// /usr/share/zoneinfo), which is kept current, rather than from ICU's built-in rules, which age with
// the library; calendars and date formatters use the same rules. Names of zones in words come from
// ICU. A TimeZone is an immutable value; copies share one ICU object and may be used from any thread.

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/date.h"

namespace kelvra {

class Locale;

class TimeZone {
public:
    enum class NameStyle {
        Standard,             // "Central European Standard Time"
        ShortStandard,        // "GMT+1"
        DaylightSaving,       // "Central European Summer Time"
        ShortDaylightSaving,  // "GMT+2"
        Generic,              // "Central European Time"
        ShortGeneric,         // "Germany Time"
    };

    // GMT.
    TimeZone();

    // The zone of an IANA name (or an alias ICU knows, such as "UTC" or "GMT+03:00"); none when
    // the name is unknown. A name that only ICU knows keeps ICU's rules, unless it stands for a
    // zone of the system's database ("PST" for "America/Los_Angeles"), whose rules it then takes.
    static std::optional<TimeZone> named(std::string_view name);
    static bool isKnown(std::string_view name);
    static TimeZone gmt() { return TimeZone(); }
    // A fixed offset; its name is "GMT" for 0 and otherwise of the form "GMT+0300" / "GMT-0530".
    static TimeZone forSecondsFromGMT(int seconds);
    // The zone of the system: the one a test installed, else $TZ when it names a known zone, else
    // the host's zone (/etc/localtime), else GMT.
    static TimeZone system();
    static void installSystem(std::optional<TimeZone> zone);
    // Every IANA name ICU or the system's database knows, old aliases included ("Asia/Calcutta"
    // and "Asia/Kolkata"), sorted.
    static std::vector<std::string> knownTimeZoneNames();

    const std::string& name() const;
    int secondsFromGMT(Date at) const;
    // The offset now (by the foundation's clock).
    int secondsFromGMT() const;
    bool isDaylightSavingTime(Date at) const;
    // Seconds added by daylight saving at the date (0 outside it).
    double daylightSavingTimeOffset(Date at) const;
    // The first change of offset after the date; none for a zone without changes ahead.
    std::optional<Date> nextDaylightSavingTimeTransition(Date after) const;
    // The zone's abbreviation at the date as the time zone database gives it ("CET", "CEST",
    // "EST", "GMT"); where the database writes an offset ("+03") it reads "GMT+3" ("GMT-3:30").
    // Zones the database lacks (fixed offsets, ICU's own ids) give ICU's short name ("GMT+3").
    std::string abbreviation(Date at) const;
    std::string localizedName(NameStyle style, const Locale& locale) const;

    friend bool operator==(const TimeZone& a, const TimeZone& b);

    struct Impl;
    const Impl& impl() const { return *impl_; }

private:
    explicit TimeZone(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}
    std::shared_ptr<const Impl> impl_;
};

std::ostream& operator<<(std::ostream& os, const TimeZone& zone);

}  // namespace kelvra
