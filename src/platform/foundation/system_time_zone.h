#pragma once
// Private to the foundation's sources: zone rules from the system's time zone database (the TZif
// files of tzdata under $TZDIR, else /usr/share/zoneinfo) as ICU zones, so that TimeZone's answers
// and ICU's calendars and formatters follow the same, current rules. Never include this from a
// public header.

#include <unicode/basictz.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kelvra {

// The folder of the system's database: $TZDIR when set, else /usr/share/zoneinfo.
std::string systemTimeZoneDirectory();

// A zone of the system's database as ICU zones. Their offsets are the same; they differ only where
// the database's daylight saving time is negative (Irish winter time, Moroccan Ramadan time).
struct SystemTimeZone {
    // For ICU's calendars, formatters and names: daylight saving time is never negative, as in ICU's
    // own data, where Irish summer time is daylight saving time.
    std::unique_ptr<icu::BasicTimeZone> zone;
    // The database's own daylight saving time where it is negative somewhere (Irish winter time is
    // daylight saving time with a saving of -1 hour, as the C library says); none elsewhere.
    std::unique_ptr<icu::BasicTimeZone> daylightFlags;
};

// The zone of an IANA name ("Europe/Berlin", "Asia/Calcutta") in the system's database, with `id`
// as its ICU id; none when the database has no such zone, or its file is unreadable or malformed.
std::optional<SystemTimeZone> systemTimeZone(std::string_view name, std::string_view id);

// The zone of the bytes of a TZif file (RFC 8536, versions 1 to 4); none when they are malformed
// or count leap seconds.
std::optional<SystemTimeZone> timeZoneFromTZif(std::string_view bytes, std::string_view id);

}  // namespace kelvra
