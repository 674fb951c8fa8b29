/*
 * Answers time zone questions from an immutable Impl: an ICU zone plus, where the system's
 * database supplied them, its own daylight flags and abbreviations. Lookups by name go through
 * named(), which tries a shared cache, then the database, then ICU's built-in rules; system()
 * picks a name from the environment or the host and hands it to named(). Queries convert seconds
 * to ICU's milliseconds and back. One mutex guards the cache and another the installed system
 * zone, and the two are never held together.
 */
#include "platform/foundation/time_zone.h"

#include <unicode/basictz.h>
#include <unicode/smpdtfmt.h>
#include <unicode/simpletz.h>
#include <unicode/strenum.h>
#include <unicode/tzrule.h>
#include <unicode/tztrans.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <ostream>
#include <set>
#include <unordered_map>

#include "platform/foundation/locale.h"
#include "platform/foundation/locale_icu.h"
#include "platform/foundation/system_time_zone.h"

namespace kelvra {

// Shared as const, so it must be complete before it is handed out. zone must not be null, since
// the queries dereference it unchecked.
struct TimeZone::Impl {
    std::string name;
    std::unique_ptr<icu::TimeZone> zone;
    // the database's daylight saving time where it differs from the zone's (see SystemTimeZone)
    std::unique_ptr<icu::TimeZone> daylight;
    // the database's abbreviations; none for zones that only ICU knows
    std::shared_ptr<const TimeZoneAbbreviations> abbreviations;

    // Asked only for the daylight saving part; total offsets and transitions come from zone.
    const icu::TimeZone& daylightZone() const { return daylight ? *daylight : *zone; }
};

namespace {

// Takes ownership of the raw zone pointer.
std::shared_ptr<const TimeZone::Impl> makeImpl(std::string name, icu::TimeZone* zone) {
    auto impl = std::make_shared<TimeZone::Impl>();
    impl->name = std::move(name);
    impl->zone.reset(zone);
    return impl;
}

std::shared_ptr<const TimeZone::Impl> gmtImpl() {
    // getGMT returns a zone that ICU owns, while Impl deletes its own, hence the clone.
    static const auto impl = makeImpl("GMT", icu::TimeZone::getGMT()->clone());
    return impl;
}

std::mutex& systemMutex() {
    static std::mutex m;
    return m;
}
// Hold systemMutex while using the returned reference.
std::optional<TimeZone>& installedSystem() {
    static std::optional<TimeZone> zone;
    return zone;
}

UDate udate(Date d) { return d.seconds * 1000.0; }

// The database writes an offset where a zone has no abbreviation in use ("+03", "-0330"); it reads
// as "GMT+3", "GMT-3:30" (and "-00", a zone without local time, as "GMT").
std::string readableAbbreviation(std::string_view name) {
    // The length test guarantees the two hour digits that are read below.
    const bool numeric = name.size() >= 3 && (name[0] == '+' || name[0] == '-') &&
                         name.find_first_not_of("0123456789", 1) == std::string_view::npos;
    if (!numeric) return std::string(name);
    const int hours = (name[1] - '0') * 10 + (name[2] - '0');
    // "+0545" gives 5 and 45, hence "GMT+5:45"; "+03" has no minute digits and gets 0.
    const int minutes = name.size() >= 5 ? (name[3] - '0') * 10 + (name[4] - '0') : 0;
    if (hours == 0 && minutes == 0) return "GMT";
    std::string text = "GMT" + std::string(1, name[0]) + std::to_string(hours);
    if (minutes != 0) text += (minutes < 10 ? ":0" : ":") + std::to_string(minutes);
    return text;
}

std::mutex& zoneCacheMutex() {
    static std::mutex m;
    return m;
}
// Hold zoneCacheMutex while using the returned reference. Entries are never removed or replaced.
std::unordered_map<std::string, std::shared_ptr<const TimeZone::Impl>>& zoneCache() {
    static std::unordered_map<std::string, std::shared_ptr<const TimeZone::Impl>> cache;
    return cache;
}

std::shared_ptr<const TimeZone::Impl> systemImpl(std::string_view name, SystemTimeZone zones) {
    auto impl = std::make_shared<TimeZone::Impl>();
    impl->name = std::string(name);
    impl->zone = std::move(zones.zone);
    impl->daylight = std::move(zones.daylightFlags);
    impl->abbreviations = std::move(zones.abbreviations);
    return impl;
}

// A name that the system's database lacks keeps ICU's built-in rules (ICU's custom "GMT+03:00"),
// unless it is an old ICU id ("PST") of a zone that the database has, whose rules it then takes.
// None when ICU does not know the name either.
std::shared_ptr<const TimeZone::Impl> icuImpl(std::string_view name) {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(toIcu(name)));
    if (!zone) return nullptr;
    icu::UnicodeString id;
    zone->getID(id);
    // For a name it does not know, ICU returns a zone with this id rather than null.
    if (id == icu::UnicodeString(UCAL_UNKNOWN_ZONE_ID, -1, US_INV)) return nullptr;
    icu::UnicodeString canonical;
    UBool isSystemID = false;
    UErrorCode status = U_ZERO_ERROR;
    icu::TimeZone::getCanonicalID(id, canonical, isSystemID, status);
    // Custom ids are not system ids and skip this. A canonical id equal to the id itself is
    // skipped too, as it offers no other name to look up. The result keeps the requested name, not
    // the canonical one.
    if (U_SUCCESS(status) && isSystemID && canonical != id) {
        if (auto system = systemTimeZone(fromIcu(canonical), name)) return systemImpl(name, std::move(*system));
    }
    return makeImpl(std::string(name), zone.release());
}

}  // namespace

TimeZone::TimeZone() : impl_(gmtImpl()) {}

std::optional<TimeZone> TimeZone::named(std::string_view name) {
    if (name.empty()) return std::nullopt;
    // GMT needs no database and shares the default zone's Impl.
    if (name == "GMT") return TimeZone();
    // The system's database first, since it is kept current. A known zone is read once for each
    // name (and database folder) and then shared.
    std::string key = systemTimeZoneDirectory();
    key.append(1, '\n').append(name);
    {
        // The lock covers only the search, so that reading a zone file below does not hold up
        // other threads.
        std::lock_guard lock(zoneCacheMutex());
        if (auto it = zoneCache().find(key); it != zoneCache().end()) return TimeZone(it->second);
    }
    std::shared_ptr<const TimeZone::Impl> impl;
    if (std::optional<SystemTimeZone> system = systemTimeZone(name, name)) {
        impl = systemImpl(name, std::move(*system));
    } else {
        impl = icuImpl(name);
    }
    // Zones only ICU knows are kept too, so that a later request opens no file for them again.
    if (!impl) return std::nullopt;
    // Another thread may have loaded the same zone in the meantime. try_emplace then keeps the
    // first entry and this Impl is dropped, so both callers share one.
    std::lock_guard lock(zoneCacheMutex());
    return TimeZone(zoneCache().try_emplace(std::move(key), std::move(impl)).first->second);
}

bool TimeZone::isKnown(std::string_view name) { return named(name).has_value(); }

TimeZone TimeZone::forSecondsFromGMT(int seconds) {
    if (seconds == 0) return TimeZone();
    const int magnitude = std::abs(seconds);
    char name[24];
    // For -12600 the magnitude splits into 3 hours and 30 minutes, giving "GMT-0330". Seconds
    // beyond a full minute appear only in the zone's offset, not in the name.
    std::snprintf(name, sizeof name, "GMT%c%02d%02d", seconds < 0 ? '-' : '+', magnitude / 3600 % 100,
                  magnitude / 60 % 60);
    return TimeZone(makeImpl(name, new icu::SimpleTimeZone(seconds * 1000, toIcu(name))));
}

// An installed zone wins over TZ, and TZ over the host's setting. The first two are looked up on
// every call, the host's only once.
TimeZone TimeZone::system() {
    {
        std::lock_guard lock(systemMutex());
        if (installedSystem()) return *installedSystem();
    }
    if (const char* tz = std::getenv("TZ"); tz && *tz) {
        std::string_view name(tz);
        // POSIX lets the value begin with a colon, as in ":Europe/Berlin".
        if (name.front() == ':') name.remove_prefix(1);
        // A value that names no known zone is passed over in favour of the host's.
        if (auto zone = named(name)) return *zone;
    }
    // Runs once per process, so a later change of the host's zone is not noticed.
    static const std::optional<TimeZone> host = []() -> std::optional<TimeZone> {
        // /etc/localtime links into the database, and its path names the zone
        std::error_code error;
        const std::string target = std::filesystem::read_symlink("/etc/localtime", error).string();
        // "zoneinfo/" has 9 characters, so "/usr/share/zoneinfo/Europe/Berlin" leaves
        // "Europe/Berlin". When the path is not a link, error is set and ICU's detection takes
        // over.
        if (const size_t at = target.rfind("zoneinfo/"); !error && at != std::string::npos) {
            if (auto zone = named(std::string_view(target).substr(at + 9))) return zone;
        }
        std::unique_ptr<icu::TimeZone> detected(icu::TimeZone::detectHostTimeZone());
        if (!detected) return std::nullopt;
        icu::UnicodeString id;
        detected->getID(id);
        // Only the id is taken from the detected zone; named() supplies the rules, from the
        // database if it has them.
        return named(fromIcu(id));
    }();
    return host ? *host : TimeZone();
}

void TimeZone::installSystem(std::optional<TimeZone> zone) {
    std::lock_guard lock(systemMutex());
    // An empty value removes the override, and system() goes back to TZ and the host.
    installedSystem() = std::move(zone);
}

std::vector<std::string> TimeZone::knownTimeZoneNames() {
    // The set merges names found in both sources and puts them in order.
    std::set<std::string> names;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::StringEnumeration> ids(
        icu::TimeZone::createTimeZoneIDEnumeration(UCAL_ZONE_TYPE_ANY, nullptr, nullptr, status));
    while (U_SUCCESS(status) && ids) {
        const char* id = ids->next(nullptr, status);
        if (!id || U_FAILURE(status)) break;
        // IANA names only: "Area/Place", and "UTC"
        const std::string_view name(id);
        if (name.find('/') != std::string_view::npos || name == "UTC") names.emplace(name);
    }
    // zones and links of the system's database that ICU does not know yet ("Z name ..." and
    // "L target name" lines of its text form)
    std::ifstream database(systemTimeZoneDirectory() + "/tzdata.zi");
    // If the file cannot be opened the loop does not run, and ICU's names remain.
    for (std::string line; std::getline(database, line);) {
        if (line.size() < 3 || (line[0] != 'Z' && line[0] != 'L') || line[1] != ' ') continue;
        std::string_view rest = std::string_view(line).substr(2);
        // A link line names its target first: "L Europe/Berlin Europe/Oslo" is cut to "
        // Europe/Oslo", and the next steps strip the space and take "Europe/Oslo". The min turns
        // npos into the end of the line, so a line without a second name yields nothing instead of
        // throwing.
        if (line[0] == 'L') rest = rest.substr(std::min(rest.find(' '), rest.size()));
        rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
        const std::string_view name = rest.substr(0, rest.find(' '));
        if (name.find('/') != std::string_view::npos) names.emplace(name);
    }
    return {names.begin(), names.end()};
}

const std::string& TimeZone::name() const { return impl_->name; }

int TimeZone::secondsFromGMT(Date at) const {
    // An infinite or NaN date is no instant that ICU could look up, so the standard offset stands
    // in.
    if (!std::isfinite(at.seconds)) return impl_->zone->getRawOffset() / 1000;
    int32_t raw = 0, dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    // The false says that the date is in UTC, not local time.
    impl_->zone->getOffset(udate(at), false, raw, dst, status);
    if (U_FAILURE(status)) return 0;
    // In a Berlin summer both parts are 3600000 ms, which gives 7200 seconds.
    return (raw + dst) / 1000;
}

int TimeZone::secondsFromGMT() const { return secondsFromGMT(Date::now()); }

// Tests for nonzero, not for positive, because the database's saving can be negative.
bool TimeZone::isDaylightSavingTime(Date at) const { return daylightSavingTimeOffset(at) != 0; }

double TimeZone::daylightSavingTimeOffset(Date at) const {
    if (!std::isfinite(at.seconds)) return 0;
    int32_t raw = 0, dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    impl_->daylightZone().getOffset(udate(at), false, raw, dst, status);
    return U_FAILURE(status) ? 0 : dst / 1000.0;
}

std::optional<Date> TimeZone::nextDaylightSavingTimeTransition(Date after) const {
    // Only BasicTimeZone can list transitions.
    const auto* basic = dynamic_cast<const icu::BasicTimeZone*>(impl_->zone.get());
    if (!basic || !std::isfinite(after.seconds)) return std::nullopt;
    icu::TimeZoneTransition transition;
    // The false makes the search strict: a transition exactly at the given date is not returned.
    if (!basic->getNextTransition(udate(after), false, transition)) return std::nullopt;
    return Date(transition.getTime() / 1000.0);
}

std::string TimeZone::abbreviation(Date at) const {
    if (impl_->abbreviations && std::isfinite(at.seconds)) {
        // The offset goes along with the instant, for the lookup to match names against; an empty
        // result falls through to ICU.
        const std::string_view name = impl_->abbreviations->at(at.seconds, secondsFromGMT(at));
        if (!name.empty()) return readableAbbreviation(name);
    }
    // ICU's short specific name by the offset at the date (not by the offsets of today)
    UErrorCode status = U_ZERO_ERROR;
    // The locale is fixed, so the abbreviation does not change with the user's language.
    icu::SimpleDateFormat format(u"z", icu::Locale("en_US"), status);
    if (U_FAILURE(status)) return {};
    format.setTimeZone(*impl_->zone);
    icu::UnicodeString name;
    format.format(std::isfinite(at.seconds) ? udate(at) : 0.0, name);
    return fromIcu(name);
}

std::string TimeZone::localizedName(NameStyle style, const Locale& locale) const {
    icu::TimeZone::EDisplayType type = icu::TimeZone::LONG;
    bool daylight = false;
    switch (style) {
        case NameStyle::Standard: type = icu::TimeZone::LONG; break;
        case NameStyle::ShortStandard: type = icu::TimeZone::SHORT; break;
        case NameStyle::DaylightSaving: type = icu::TimeZone::LONG, daylight = true; break;
        case NameStyle::ShortDaylightSaving: type = icu::TimeZone::SHORT, daylight = true; break;
        case NameStyle::Generic: type = icu::TimeZone::LONG_GENERIC; break;
        // Names the zone by place ("Los Angeles Time"), where LONG_GENERIC gives "Pacific Time".
        case NameStyle::ShortGeneric: type = icu::TimeZone::GENERIC_LOCATION; break;
    }
    icu::UnicodeString name;
    impl_->zone->getDisplayName(daylight, type, icuLocale(locale), name);
    return fromIcu(name);
}

bool operator==(const TimeZone& a, const TimeZone& b) {
    // Zones made by forSecondsFromGMT are not cached, so two equal ones have separate Impls and
    // need the comparison by name and rules. Differently named zones are unequal even when their
    // rules agree.
    return a.impl_ == b.impl_ || (a.name() == b.name() && *a.impl_->zone == *b.impl_->zone);
}

// The reference is valid only while some TimeZone or the cache still holds the Impl.
const icu::TimeZone& icuTimeZone(const TimeZone& zone) { return *zone.impl().zone; }

std::ostream& operator<<(std::ostream& os, const TimeZone& zone) { return os << "TimeZone(" << zone.name() << ")"; }

}  // namespace kelvra
