#pragma once
// Private to the foundation's sources: zone rules from the system's time zone database (the TZif
// files of tzdata under $TZDIR, else /usr/share/zoneinfo) as ICU zones, so that TimeZone's answers
// and ICU's calendars and formatters follow the same, current rules. Never include this from a
// public header.

#include <unicode/basictz.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvra {

// The folder of the system's database: $TZDIR when set, else /usr/share/zoneinfo.
std::string systemTimeZoneDirectory();

// The abbreviations that the database gives a zone's local times ("CET", "CEST", "+03").
struct TimeZoneAbbreviations {
    std::vector<int64_t> times;       // transitions in seconds since 1970, ascending
    std::vector<uint8_t> kinds;       // the local time type that each transition starts
    std::vector<std::string> names;   // of each local time type
    // after the last transition, from the file's rule: the names of standard and daylight time
    // (none when the file has no rule), and standard time's offset, seconds east of UTC
    std::string standard, daylight;
    int32_t standardOffset = 0;

    // The abbreviation at an instant whose offset from UTC is `utoff` seconds; empty when the
    // file names nothing there.
    std::string_view at(double seconds, int32_t utoff) const;
};

// A zone of the system's database as ICU zones. Their offsets are the same; they differ only where
// the database's daylight saving time is negative (Irish winter time, Moroccan Ramadan time).
struct SystemTimeZone {
    // For ICU's calendars, formatters and names: daylight saving time is never negative, as in ICU's
    // own data, where Irish summer time is daylight saving time.
    std::unique_ptr<icu::BasicTimeZone> zone;
    // The database's own daylight saving time where it is negative somewhere (Irish winter time is
    // daylight saving time with a saving of -1 hour, as the C library says); none elsewhere.
    std::unique_ptr<icu::BasicTimeZone> daylightFlags;
    std::shared_ptr<const TimeZoneAbbreviations> abbreviations;
};

// The zone of an IANA name ("Europe/Berlin", "Asia/Calcutta") in the system's database, with `id`
// as its ICU id; none when the database has no such zone, or its file is unreadable or malformed.
std::optional<SystemTimeZone> systemTimeZone(std::string_view name, std::string_view id);

// The zone of the bytes of a TZif file (RFC 8536, versions 1 to 4); none when they are malformed
// or count leap seconds.
std::optional<SystemTimeZone> timeZoneFromTZif(std::string_view bytes, std::string_view id);

}  // namespace kelvra
