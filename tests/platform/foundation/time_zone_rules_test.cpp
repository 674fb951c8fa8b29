/*
 * Checks time zone offsets, daylight saving flags, abbreviations and changes, and the formatters
 * and calendars that use them, against two references. Some tests run zdump in a child process,
 * parse its output into a sorted list of offsets for each zone and compare that with TimeZone. The
 * DatabaseFolder tests build small TZif files byte by byte, point TZDIR at a temporary folder and
 * look the zones up by name. TZDIR belongs to the whole process, so that fixture puts it back
 * after each test; the tests on the system's database depend on that.
 */
#include <gtest/gtest.h>

#include "dates.h"
#include "temp_dir.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/calendar.h"
#include "platform/foundation/date_format.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/time_zone.h"

namespace kelvra {
namespace {

// ---- What the C library says: `zdump -i` over the system's database ----

// A zone's offset from a UTC instant on; the first one of a zone holds from the start of the range.
struct SystemOffset {
    // Seconds since 1970 in UTC, like Date. The first entry of a zone holds -1e18, so that each
    // instant tested has an entry at or before it.
    double from = 0;
    int offset = 0;  // seconds east of UTC
    bool daylight = false;
    std::string abbreviation;  // as TimeZone writes it: "CET", or "GMT+3" where the database has "+03"
};
using SystemOffsets = std::map<std::string, std::vector<SystemOffset>>;

// Returns the third column of the table. If the file cannot be opened the result is empty rather
// than an error, so callers check the size before they rely on a loop over the names.
std::vector<std::string> zone1970Names() {
    std::ifstream in("/usr/share/zoneinfo/zone1970.tab");
    std::vector<std::string> names;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string countries, coordinates, name;
        // A fourth column with remarks is optional, so the name ends at a tab or at the end of the
        // line.
        if (std::getline(fields, countries, '\t') && std::getline(fields, coordinates, '\t') &&
            std::getline(fields, name, '\t'))
            names.push_back(name);
    }
    return names;
}

// "+03", "-0330", "+053028": seconds east of UTC
int zdumpSeconds(const std::string& text) {
    // The text must not be empty: at() throws then.
    const int sign = text.at(0) == '-' ? -1 : 1;
    // The padding lets all three lengths be read the same way. "+03" becomes 030000, giving 10800;
    // "-0330" gives -(10800 + 1800) = -12600; "+053028" gives 18000 + 1800 + 28 = 19828.
    const std::string digits = text.substr(1) + "0000";
    return sign * (std::stoi(digits.substr(0, 2)) * 3600 + std::stoi(digits.substr(2, 2)) * 60 +
                   std::stoi(digits.substr(4, 2)));
}

// "GMT", "GMT+3", "GMT-3:30"
std::string gmtOffsetName(int seconds) {
    if (seconds == 0) return "GMT";
    // Hours and minutes are taken from the magnitude, so the sign is written once: -12600 gives 3
    // and 30, "GMT-3:30". Seconds beyond a whole minute are dropped.
    const int magnitude = std::abs(seconds);
    std::string name = std::string("GMT") + (seconds < 0 ? "-" : "+") + std::to_string(magnitude / 3600);
    if (magnitude / 60 % 60 != 0) {
        char minutes[8];
        std::snprintf(minutes, sizeof minutes, ":%02d", magnitude / 60 % 60);
        name += minutes;
    }
    return name;
}

// `zdump -i -c FROM,TO` prints each zone's offset at the start of the range and each change after it in
// local time after the change: "2026-04-24<TAB>01<TAB>+03<TAB>EEST<TAB>1" (a last field of 1 flags
// daylight saving time; the abbreviation is left out where it is the offset itself, "+03"). zdump runs in a process of its own: $TZ is never touched here.
SystemOffsets systemOffsets(const std::vector<std::string>& names, int fromYear, int toYear) {
    // All zones go into one command, so a single zdump process serves the whole list. The range
    // runs from the start of fromYear up to, but not including, the start of toYear.
    std::string command = "zdump -i -c " + std::to_string(fromYear) + "," + std::to_string(toYear);
    for (const auto& name : names) {
        // popen() hands the command to a shell, so only names made of characters without a meaning
        // there are added; another name is a test failure and is left out. The cast is needed
        // because isalnum() is undefined for negative char values.
        const bool plain = std::all_of(name.begin(), name.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '_' || c == '-' || c == '+';
        });
        if (!plain) ADD_FAILURE() << "zone name with unexpected characters: " << name;
        if (plain) command += " " + name;
    }
    SystemOffsets zones;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "cannot run zdump";
        return zones;
    }
    std::string output;
    char buffer[4096];
    // The output is read to its end before pclose(), which waits for the child: zdump could
    // otherwise stay blocked on a full pipe.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    EXPECT_EQ(::pclose(pipe), 0) << command;

    std::istringstream lines(output);
    // Points at the list of the zone whose lines are being read. It stays valid while further
    // zones are added, since a std::map does not move its elements.
    std::vector<SystemOffset>* zone = nullptr;
    for (std::string line; std::getline(lines, line);) {
        // A header such as TZ="UTC" opens each zone's block. It has 8 characters; substr(4, 3)
        // drops the four before the name and the closing quote.
        if (line.rfind("TZ=\"", 0) == 0) {
            zone = &zones[line.substr(4, line.size() - 5)];
            continue;
        }
        std::vector<std::string> fields;
        std::istringstream in(line);
        for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
        // Passes over the blank lines between blocks, which have no fields, and anything ahead of
        // the first header.
        if (!zone || fields.size() < 3) continue;
        SystemOffset o;
        o.offset = zdumpSeconds(fields[2]);
        o.daylight = fields.size() >= 5 && fields[4] == "1";
        // The field can be present but empty when the daylight flag follows it, so both its
        // presence and its content are tested.
        o.abbreviation = fields.size() >= 4 && !fields[3].empty() ? fields[3] : gmtOffsetName(o.offset);
        // A dash instead of a date marks the offset already in force when the range starts.
        if (fields[0] == "-") {
            o.from = -1e18;
        } else {
            // zdump leaves out minutes and seconds that are zero. sscanf() then stops early, and
            // the zeros set here stand.
            int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
            std::sscanf(fields[0].c_str(), "%d-%d-%d", &year, &month, &day);
            std::sscanf(fields[1].c_str(), "%d:%d:%d", &hour, &minute, &second);
            // The printed time is local time after the change, so the new offset is subtracted:
            // 2026-04-24 01 at +03 is 2026-04-23 22:00 UTC.
            o.from = testing::utcDate(year, month, day, hour, minute, second).seconds - o.offset;
        }
        zone->push_back(o);
    }
    return zones;
}

// The list must be sorted and its first entry must start at or before `at`, or std::prev would
// step off the front. upper_bound finds the first entry that starts later and the one before it is
// in force, so an instant equal to a change already has the new offset.
const SystemOffset& systemOffsetAt(const std::vector<SystemOffset>& offsets, Date at) {
    auto it = std::upper_bound(offsets.begin(), offsets.end(), at.seconds,
                               [](double t, const SystemOffset& o) { return t < o.from; });
    return *std::prev(it);
}

std::string hourAndMinute(int secondsOfDay) {
    char text[8];
    // An offset can carry the time into the day before or after. The remainder of a negative
    // number is negative in C++, hence the second step: -3600 becomes 82800, "23:00", and 90000
    // becomes 3600, "01:00".
    const int s = (secondsOfDay % 86400 + 86400) % 86400;
    std::snprintf(text, sizeof text, "%02d:%02d", s / 3600, s / 60 % 60);
    return text;
}

TEST(SystemTimeZoneRules, EveryZoneAgreesWithTheCLibrary) {
    const std::vector<std::string> names = zone1970Names();
    // Stops here if the table is missing or cut short; the loops below would otherwise pass with
    // little or nothing compared.
    ASSERT_GE(names.size(), 300u);
    const std::vector<std::string> known = TimeZone::knownTimeZoneNames();
    int failures = 0;
    // 2045 lies past the transitions that the database's files spell out, where their rule goes on
    for (const auto& [fromYear, toYear] : {std::pair{2026, 2028}, std::pair{2045, 2046}}) {
        const SystemOffsets system = systemOffsets(names, fromYear, toYear);
        // Each name must have got a block of its own from zdump, so that the at() below finds it.
        ASSERT_EQ(system.size(), names.size());
        for (const std::string& name : names) {
            const auto zone = TimeZone::named(name);
            ASSERT_TRUE(zone) << name;
            // binary_search is only right on a sorted list, so this also depends on
            // knownTimeZoneNames() returning its names in order.
            EXPECT_TRUE(std::binary_search(known.begin(), known.end(), name)) << name << " is not listed";
            const std::vector<SystemOffset>& offsets = system.at(name);
            ASSERT_FALSE(offsets.empty()) << name;

            // the 1st and the 15th of every month, at 00:00 and 12:00 UTC
            for (int year = fromYear; year < toYear; ++year) {
                for (int month = 1; month <= 12; ++month) {
                    for (int day : {1, 15}) {
                        for (int hour : {0, 12}) {
                            const Date at = testing::utcDate(year, month, day, hour);
                            const SystemOffset& expected = systemOffsetAt(offsets, at);
                            if (zone->secondsFromGMT(at) == expected.offset &&
                                zone->isDaylightSavingTime(at) == expected.daylight &&
                                zone->abbreviation(at) == expected.abbreviation)
                                continue;
                            ADD_FAILURE() << name << " at " << formatUTCMilliseconds(at) << ": "
                                          << zone->secondsFromGMT(at) << " s, daylight saving "
                                          << zone->isDaylightSavingTime(at) << ", " << zone->abbreviation(at)
                                          << "; the C library says " << expected.offset << " s, "
                                          << expected.daylight << ", " << expected.abbreviation;
                            // Ends the test at the 20th failure. The counter is shared with the
                            // comparison of changes below and runs on across zones and both
                            // ranges, which keeps a broken database from flooding the log.
                            ASSERT_LT(++failures, 20);
                        }
                    }
                }
            }

            // the same changes at the same instants
            std::vector<std::pair<double, int>> ours, theirs;
            // The first entry is the state at the start of the range, not a change, so it is left
            // out.
            for (auto it = std::next(offsets.begin()); it != offsets.end(); ++it)
                theirs.emplace_back(it->from, it->offset);
            const Date end = testing::utcDate(toYear, 1, 1);
            // Each step asks for the change after the one just found. The size limit lets `ours`
            // grow one entry longer than `theirs`: enough to make the lists differ, while a zone
            // that kept reporting changes could not hold the loop.
            for (auto next = zone->nextDaylightSavingTimeTransition(testing::utcDate(fromYear, 1, 1));
                 next && *next < end && ours.size() <= theirs.size();
                 next = zone->nextDaylightSavingTimeTransition(*next))
                ours.emplace_back(next->seconds, zone->secondsFromGMT(*next));
            EXPECT_EQ(ours, theirs) << name;
            if (ours != theirs) {
                ASSERT_LT(++failures, 20);
            }
        }
    }
}

TEST(SystemTimeZoneRules, FormattersAndCalendarsShowTheSystemsLocalHour) {
    // zones whose rules changed after ICU's built-in data was made: Mexico gave up daylight saving
    // time, Egypt took it up again, Paraguay stays on summer time
    const std::vector<std::string> names = {"America/Mexico_City", "Africa/Cairo", "America/Asuncion"};
    const SystemOffsets system = systemOffsets(names, 2026, 2027);
    // In July, when a zone on summer time and one that has given it up show different hours.
    const Date noon = testing::utcDate(2026, 7, 1, 12);
    for (const std::string& name : names) {
        ASSERT_EQ(system.count(name), 1u) << name;
        const int offset = systemOffsetAt(system.at(name), noon).offset;
        const TimeZone zone = testing::namedZone(name.c_str());
        // Local time is 12:00 UTC plus the offset: -21600 gives "06:00", 10800 gives "15:00".
        EXPECT_EQ(DateFormatter("HH:mm", Locale("en_US"), zone).string(noon), hourAndMinute(12 * 3600 + offset))
            << name;
        // The pattern comes from the locale here, not from the caller. The expected text has two
        // digits for the hour, so the German pattern must pad it.
        EXPECT_EQ(DateFormatter::fromTemplate("Hmm", Locale("de_DE"), zone).string(noon),
                  hourAndMinute(12 * 3600 + offset))
            << name;
        const DateComponents local = Calendar(zone).components(noon);
        EXPECT_EQ(hourAndMinute(local.hour * 3600 + local.minute * 60), hourAndMinute(12 * 3600 + offset)) << name;
        EXPECT_EQ(zone.secondsFromGMT(noon), offset) << name;
    }
}

TEST(SystemTimeZoneRules, CairosDayOfTheChangeStartsAtTheFirstValidInstant) {
    const SystemOffsets system = systemOffsets({"Africa/Cairo"}, 2026, 2027);
    ASSERT_EQ(system.count("Africa/Cairo"), 1u);
    const std::vector<SystemOffset>& offsets = system.at("Africa/Cairo");
    // Finds the first pair of neighbours where the offset rises and returns the earlier one:
    // `spring` is the state before the change, and the entry after it starts at the change.
    const auto spring = std::adjacent_find(offsets.begin(), offsets.end(), [](const auto& a, const auto& b) {
        return b.offset > a.offset;
    });
    ASSERT_NE(spring, offsets.end()) << "no change to summer time in 2026";
    const Date change(std::next(spring)->from);
    // the clock jumps from the end of one day into the next: that day's midnight never happens
    const auto localDay = [](double seconds) { return static_cast<long>(std::floor(seconds / 86400)); };
    // Checks the premise of the test: one second before the change, at the old offset, it is still
    // the previous local day. floor() turns local seconds into a day number.
    ASSERT_NE(localDay(change.seconds - 1 + spring->offset), localDay(change.seconds + std::next(spring)->offset));

    const TimeZone cairo = testing::namedZone("Africa/Cairo");
    const Calendar calendar(cairo);
    // Nine hours after the change is still the same local day, whose first instant is the change
    // and not a midnight. Asking again from that instant must not slip back a day.
    EXPECT_EQ(calendar.startOfDay(change + 9 * 3600.0), change);
    EXPECT_EQ(calendar.startOfDay(change), change);
    const DateComponents first = calendar.components(change);
    EXPECT_EQ(calendar.date({first.year, first.month, first.day, 0, 0}), change);  // skipped: moved forward
    EXPECT_EQ(cairo.nextDaylightSavingTimeTransition(testing::utcDate(2026, 1, 1)), change);
}

TEST(SystemTimeZoneRules, NegativeDaylightSavingTimeKeepsICUsNames) {
    // The database counts Irish winter time as daylight saving time, an hour below summer time's
    // standard offset; ICU names summer time the daylight one. The flags follow the database, the
    // names in words ICU: summer is "Irish Standard Time", winter "Greenwich Mean Time"; the
    // abbreviations are the database's.
    const TimeZone dublin = testing::namedZone("Europe/Dublin");
    const Date winter = testing::utcDate(2026, 1, 15, 12), summer = testing::utcDate(2026, 7, 15, 12);
    EXPECT_EQ(dublin.secondsFromGMT(winter), 0);
    EXPECT_EQ(dublin.secondsFromGMT(summer), 3600);
    EXPECT_TRUE(dublin.isDaylightSavingTime(winter));
    // The winter offset minus the standard one: 0 - 3600. The value is negative although the flag
    // is set, so code must not take a daylight offset to be positive.
    EXPECT_EQ(dublin.daylightSavingTimeOffset(winter), -3600);
    EXPECT_FALSE(dublin.isDaylightSavingTime(summer));
    EXPECT_EQ(dublin.abbreviation(winter), "GMT");
    EXPECT_EQ(dublin.abbreviation(summer), "IST");
    const DateFormatter names("zzzz HH:mm", Locale("en_US"), dublin);
    EXPECT_EQ(names.string(winter), "Greenwich Mean Time 12:00");
    EXPECT_EQ(names.string(summer), "Irish Standard Time 13:00");
}

TEST(SystemTimeZoneRules, AbbreviationsAreTheDatabasesAtTheInstant) {
    const Date winter = testing::utcDate(2026, 1, 15, 12), summer = testing::utcDate(2026, 7, 15, 12);
    // Each row fixes the instant as well as the zone, since one zone has different abbreviations
    // in winter and summer.
    const struct {
        const char* zone;
        Date at;
        const char* abbreviation;
    } cases[] = {
        {"Europe/Madrid", winter, "CET"},
        {"Europe/Madrid", summer, "CEST"},
        {"Europe/Madrid", testing::utcDate(2045, 7, 15), "CEST"},  // past the file's transitions
        {"Africa/Abidjan", summer, "GMT"},
        {"Atlantic/Canary", winter, "WET"},
        {"America/New_York", winter, "EST"},
        {"America/New_York", summer, "EDT"},
        {"PST", summer, "PDT"},  // an old id that stands for a zone of the database
        // the database's numeric ones
        {"Europe/Istanbul", summer, "GMT+3"},
        {"America/Sao_Paulo", winter, "GMT-3"},
        {"Asia/Kathmandu", winter, "GMT+5:45"},
        {"Etc/GMT-14", winter, "GMT+14"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(testing::namedZone(c.zone).abbreviation(c.at), c.abbreviation)
            << c.zone << " at " << formatUTCMilliseconds(c.at);
    // zones outside the database keep ICU's names
    EXPECT_EQ(TimeZone::gmt().abbreviation(summer), "GMT");
    // 10800 s is three hours, so a zone made from seconds and one made from a custom id show the
    // same name.
    EXPECT_EQ(TimeZone::forSecondsFromGMT(10800).abbreviation(summer), "GMT+3");
    EXPECT_EQ(testing::namedZone("GMT+03:00").abbreviation(summer), "GMT+3");
}

TEST(SystemTimeZoneRules, NamesThatAreNotZonesStayUnknown) {
    // Simply appended to the database's folder, several of these could reach a real file or
    // directory: "./UTC", "Europe//Berlin" and the paths with dots among them. The name itself has
    // to be checked, not just whether something opens. The last one differs from a valid name by
    // its line break alone.
    for (const char* name : {"Mars/Olympus_Mons", "Europe", "Europe/", "/usr/share/zoneinfo/Europe/Berlin",
                             "../zoneinfo/Europe/Berlin", "Europe/../Europe/Berlin", "Europe//Berlin", "./UTC",
                             "posixrules", "localtime", "right/Europe/Berlin", "posix/Europe/Berlin", "zone1970.tab",
                             "tzdata.zi", "Europe/Berlin\n"}) {
        EXPECT_FALSE(TimeZone::isKnown(name)) << name;
    }
}

TEST(SystemTimeZoneRules, NamesOnlyICUKnows) {
    // ICU's custom ids keep their fixed offsets
    const TimeZone custom = testing::namedZone("GMT+03:00");
    EXPECT_EQ(custom.secondsFromGMT(testing::utcDate(2026, 7, 1)), 10800);
    // an old id stands for a zone of the database and takes its rules, under its own name
    const TimeZone pacific = testing::namedZone("PST");
    const TimeZone losAngeles = testing::namedZone("America/Los_Angeles");
    EXPECT_EQ(pacific.name(), "PST");
    // One instant in winter, one in summer, and 1 November 08:00 UTC, which is 01:00 in Los
    // Angeles, an hour before the clocks go back.
    for (const Date at :
         {testing::utcDate(2026, 1, 15), testing::utcDate(2026, 7, 15), testing::utcDate(2026, 11, 1, 8)})
        EXPECT_EQ(pacific.secondsFromGMT(at), losAngeles.secondsFromGMT(at)) << formatUTCMilliseconds(at);
    // 19800 s is 5 hours 30 minutes.
    EXPECT_EQ(TimeZone::named("Asia/Calcutta")->secondsFromGMT(testing::utcDate(2026, 7, 1)), 19800);
    EXPECT_EQ(TimeZone::named("Europe/Berlin"), TimeZone::named("Europe/Berlin"));
}

// ---- Database files of our own, under $TZDIR ----

struct FixtureType {
    // The whole offset from UTC, daylight saving included. Transitions refer to a type by its
    // index in the list.
    int32_t utoff;
    bool isdst;
};

// A TZif file (version '\0' is 1, without the 64-bit block and footer).
std::string tzifBytes(char version, const std::vector<FixtureType>& types,
                      const std::vector<std::pair<int64_t, uint8_t>>& transitions, const std::string& footer,
                      uint32_t leaps = 0) {
    // Builds one header with its data; `width` is the size of a time in bytes, 4 in the first
    // block and 8 in the second.
    const auto block = [&](int width) {
        std::string b = "TZif";
        b += version;
        b.append(15, '\0');
        const auto put = [&b](uint64_t v, int bytes) {
            // Writes the most significant byte first, as TZif requires. A negative value passed as
            // unsigned keeps its two's complement bits, so its low bytes are right at either
            // width.
            for (int i = bytes - 1; i >= 0; --i) b += static_cast<char>(v >> (8 * i) & 0xff);
        };
        // The order is fixed by the format: UT and standard indicators, leap seconds, transitions,
        // types, and bytes of abbreviations. The last is 4 for "ZZZ" and its zero byte.
        for (uint32_t count : {0u, 0u, leaps, static_cast<uint32_t>(transitions.size()),
                               static_cast<uint32_t>(types.size()), 4u})
            put(count, 4);
        // With width 4 only the low 32 bits are written, so transition times have to lie before
        // 2038 for the first block to be right.
        for (const auto& [time, kind] : transitions) put(static_cast<uint64_t>(time), width);
        // The format keeps all times together and then all type indexes, one byte each, so the
        // list is walked twice.
        for (const auto& [time, kind] : transitions) put(kind, 1);
        // Six bytes for each type: offset, flag and the position of its abbreviation. That
        // position is 0 throughout, so all types are called "ZZZ", and any other abbreviation a
        // test sees comes from the footer.
        for (const FixtureType& t : types) put(static_cast<uint32_t>(t.utoff), 4), put(t.isdst, 1), put(0, 1);
        b.append("ZZZ\0", 4);
        // A leap second record is a time and a 4-byte correction. Zeros are enough, as the test
        // that uses them expects the file to be refused.
        b.append(leaps * (width + 4), '\0');
        return b;
    };
    std::string bytes = block(4);
    // Later versions repeat the data with 64-bit times and end with the rule between two line
    // breaks. An empty footer still writes both.
    if (version != '\0') bytes += block(8) + "\n" + footer + "\n";
    return bytes;
}

// Gives each test an empty zone database by pointing TZDIR at a temporary folder. The environment
// is shared by the process and setenv() must not run while another thread reads it, so tests on
// this fixture should start no threads.
class DatabaseFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // Copied into a string, because the pointer from getenv() may no longer be valid after
        // setenv().
        if (const char* dir = std::getenv("TZDIR")) previous_ = dir;
        ::setenv("TZDIR", folder_.path().c_str(), 1);
    }
    void TearDown() override {
        // A variable that was not set is removed again instead of being left as an empty string,
        // which is a different state.
        if (previous_) {
            ::setenv("TZDIR", previous_->c_str(), 1);
        } else {
            ::unsetenv("TZDIR");
        }
    }

    // A name may contain a folder, as in "Test/Old", so the parent is created first. The stream is
    // closed when the statement ends, so the file is complete before a lookup reads it.
    void write(const std::string& name, const std::string& bytes) {
        const std::filesystem::path path = folder_ / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }

    testing::TempDir folder_{"kelvra-zoneinfo"};
    std::optional<std::string> previous_;
};

TEST_F(DatabaseFolder, AFileWithOnlyARuleFollowsIt) {
    struct Case {
        const char* footer;
        int standard;
        const char* springChange;
        const char* autumnChange;
        const char* standardName;
        const char* daylightName;
    };
    // The sign in such a rule is reversed: CET-1 is one hour east of UTC, 3600 s. M3.5.0 is the
    // last Sunday of March, at 02:00 when no time is given: 29 March 2026, 02:00 CET, which is
    // 01:00 UTC. M10.5.0/3 is 25 October, 03:00 in summer time, again 01:00 UTC.
    const Case cases[] = {
        {"CET-1CEST,M3.5.0,M10.5.0/3", 3600, "2026-03-29T01:00:00.000Z", "2026-10-25T01:00:00.000Z", "CET", "CEST"},
        // the changes at -1:00 (the evening before) and at midnight
        {"<-02>2<-01>,M3.5.0/-1,M10.5.0/0", -7200, "2026-03-29T01:00:00.000Z", "2026-10-25T01:00:00.000Z", "GMT-2",
         "GMT-1"},
        // the change at 24:00, the end of the last Thursday
        {"EET-2EEST,M4.5.5/0,M10.5.4/24", 7200, "2026-04-23T22:00:00.000Z", "2026-10-29T21:00:00.000Z", "EET",
         "EEST"},
        // southern: summer time over the new year, changes at 02:00 and 03:00 by the wall clock
        {"AEST-10AEDT,M10.1.0,M4.1.0/3", 36000, "2026-10-03T16:00:00.000Z", "2026-04-04T16:00:00.000Z", "AEST",
         "AEDT"},
    };
    for (const Case& c : cases) {
        // The row's index makes the name, "Test/0" and so on, so no row looks up a zone that an
        // earlier one wrote.
        const std::string name = std::string("Test/") + std::to_string(&c - cases);
        // One type and no transitions: what happens at the two changes can come only from the
        // footer.
        write(name, tzifBytes('2', {{c.standard, false}}, {}, c.footer));
        const auto zone = TimeZone::named(name);
        ASSERT_TRUE(zone) << c.footer;
        const Date spring = *parseUTCMilliseconds(c.springChange), autumn = *parseUTCMilliseconds(c.autumnChange);
        // The second before a change still has the old offset, and the instant itself has the new
        // one. Each rule moves the clock by one hour.
        EXPECT_EQ(zone->secondsFromGMT(spring - 1), c.standard) << c.footer;
        EXPECT_EQ(zone->secondsFromGMT(spring), c.standard + 3600) << c.footer;
        EXPECT_TRUE(zone->isDaylightSavingTime(spring)) << c.footer;
        EXPECT_EQ(zone->secondsFromGMT(autumn - 1), c.standard + 3600) << c.footer;
        EXPECT_EQ(zone->secondsFromGMT(autumn), c.standard) << c.footer;
        EXPECT_EQ(zone->abbreviation(spring - 1), c.standardName) << c.footer;
        EXPECT_EQ(zone->abbreviation(spring), c.daylightName) << c.footer;
        EXPECT_EQ(zone->abbreviation(autumn), c.standardName) << c.footer;
        // In the southern row the autumn change, in April, comes before the spring one in October,
        // so the earlier of the two is picked.
        const Date first = std::min(spring, autumn);
        EXPECT_EQ(zone->nextDaylightSavingTimeTransition(first - 86400), first) << c.footer;
    }
}

// Slim files (zic -b slim) stop at the transition from which their rule says everything.
TEST_F(DatabaseFolder, TheRuleTakesOverAtTheLastTransition) {
    const auto at = [](int year, int month, int day, int hour = 12) {
        return static_cast<int64_t>(testing::utcDate(year, month, day, hour).seconds);
    };
    // Greenland 2023: -03 to -02 in March, summer time only from 2024; the last transition changes
    // nothing and marks where the rule begins
    const std::vector<std::pair<int64_t, uint8_t>> greenland = {{at(2023, 3, 26, 1), 1}, {at(2023, 10, 29, 1), 1}};
    // Type 0 is -10800 and type 1 is -7200. Both transitions lead to type 1, so the second leaves
    // the offset alone, and only the footer can give the -3600 expected in July 2024.
    write("Test/Nuuk", tzifBytes('2', {{-10800, false}, {-7200, false}}, greenland, "<-02>2<-01>,M3.5.0/-1,M10.5.0/0"));
    // the last transition leads into standard time where the rule says summer time: the rule wins
    write("Test/Ojinaga", tzifBytes('2', {{-21600, true}, {-21600, false}}, {{at(2022, 10, 30, 8), 1}},
                                    "CST6CDT,M3.2.0,M11.1.0"));
    // For Ojinaga, 07:00 on 30 October 2022 is an hour before the only transition and has type 0,
    // -21600. On 1 November the footer's summer time still runs, until the first Sunday, the 6th,
    // hence -18000 although the transition's own type says -21600. On the 7th the rule is back at
    // -21600.
    const struct {
        const char* zone;
        int64_t at;
        int offset;
    } cases[] = {
        {"Test/Nuuk", at(2023, 3, 1), -10800},  {"Test/Nuuk", at(2023, 7, 1), -7200},
        {"Test/Nuuk", at(2023, 11, 1), -7200},  {"Test/Nuuk", at(2024, 7, 1), -3600},
        {"Test/Nuuk", at(2024, 11, 1), -7200},  {"Test/Ojinaga", at(2022, 10, 30, 7), -21600},
        {"Test/Ojinaga", at(2022, 11, 1), -18000}, {"Test/Ojinaga", at(2022, 11, 7), -21600},
        {"Test/Ojinaga", at(2023, 7, 1), -18000},
    };
    for (const auto& c : cases) {
        const auto zone = TimeZone::named(c.zone);
        ASSERT_TRUE(zone) << c.zone;
        EXPECT_EQ(zone->secondsFromGMT(Date(static_cast<double>(c.at))), c.offset)
            << c.zone << " at " << formatUTCMilliseconds(Date(static_cast<double>(c.at)));
    }
}

TEST_F(DatabaseFolder, TransitionsOfAVersion1File) {
    const Date change = testing::utcDate(2026, 3, 1);
    const auto changeTime = static_cast<int64_t>(change.seconds);
    // With no footer nothing is said about the time after the last transition, so its type goes
    // on. Before the first transition type 0 holds.
    write("Test/Old", tzifBytes('\0', {{3600, false}, {10800, false}}, {{changeTime, 1}}, ""));
    const auto zone = TimeZone::named("Test/Old");
    ASSERT_TRUE(zone);
    EXPECT_EQ(zone->secondsFromGMT(change - 1), 3600);
    EXPECT_EQ(zone->secondsFromGMT(change), 10800);
    // The change is at 00:00 UTC, and the new offset of three hours applies at that very instant.
    EXPECT_EQ(DateFormatter("HH:mm", Locale::posix(), *zone).string(change), "03:00");
    // The search is for a later change; the one at the given instant does not count.
    EXPECT_EQ(zone->nextDaylightSavingTimeTransition(change), std::nullopt);
}

TEST_F(DatabaseFolder, MalformedFilesAreNotZones) {
    const int64_t march = static_cast<int64_t>(testing::utcDate(2026, 3, 29, 1).seconds);
    const int64_t october = static_cast<int64_t>(testing::utcDate(2026, 10, 25, 1).seconds);
    const std::vector<FixtureType> types = {{3600, false}, {7200, true}};
    const std::string rule = "CET-1CEST,M3.5.0,M10.5.0/3";
    // The base for the damaged files: most rows alter this one or build it again with a single
    // thing wrong.
    const std::string valid = tzifBytes('2', types, {{march, 1}, {october, 0}}, rule);
    std::string badMagic = valid;
    badMagic[2] = 'j';
    std::string hugeCount = valid;
    // Magic, version, 15 reserved bytes and three counts take 4 + 1 + 15 + 12 = 32 bytes, so this
    // is the highest byte of the transition count. It now claims more than two billion entries in
    // a short file, so the count has to be checked against the file's length.
    hugeCount[32] = '\x7f';  // the count of transitions of the first block
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"not TZif", badMagic},
        {"cut short", valid.substr(0, valid.size() / 2)},
        {"no end to the footer", valid.substr(0, valid.size() - 1)},
        {"a count past the end", hugeCount},
        {"a type that does not exist", tzifBytes('2', types, {{march, 2}}, rule)},
        {"times out of order", tzifBytes('2', types, {{october, 1}, {march, 0}}, rule)},
        {"leap seconds counted", tzifBytes('2', types, {{march, 1}}, rule, 1)},
        {"an offset of days", tzifBytes('2', {{3600, false}, {7 * 86400, false}}, {{march, 1}}, "")},
    };
    // Shows that the undamaged file is accepted, so the refusals below are due to the damage and
    // not to the builder.
    write("Test/Valid", valid);
    EXPECT_TRUE(TimeZone::isKnown("Test/Valid"));
    for (const auto& c : cases) {
        const std::string name = std::string("Test/Broken") + std::to_string(&c - cases);
        write(name, c.bytes);
        EXPECT_FALSE(TimeZone::isKnown(name)) << c.what;
    }
    // a zone that ICU knows falls back to ICU's rules
    write("Europe/Berlin", badMagic);
    // The damaged file is found first under this name, but here it must not make the zone unknown
    // as it does for the Test names.
    const auto berlin = TimeZone::named("Europe/Berlin");
    ASSERT_TRUE(berlin);
    EXPECT_EQ(berlin->secondsFromGMT(testing::utcDate(2026, 1, 15)), 3600);
}

TEST(SystemTimeZoneRules, ZonesAreSharedBetweenThreads) {
    const std::vector<std::string> names = zone1970Names();
    ASSERT_FALSE(names.empty());
    const Date at = testing::utcDate(2026, 7, 1, 12);
    // Threads only count mismatches; the total is read after all of them have been joined.
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (size_t t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (size_t i = 0; i < names.size(); ++i) {
                // Threads start 31 names apart and step by 7: thread 0 takes 0, 7, 14 and thread 1
                // takes 31, 38, 45. They ask for different zones at one moment and for the same
                // ones at others.
                const std::string& name = names[(i * 7 + t * 31) % names.size()];
                const auto zone = TimeZone::named(name);
                if (!zone) {
                    ++mismatches;
                    continue;
                }
                // the calendar's wall clock is the instant moved by the zone's offset
                const DateComponents local = Calendar(*zone).components(at);
                const DateComponents moved = Calendar::gmt().components(at + zone->secondsFromGMT(at));
                if (local != moved) ++mismatches;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
}  // namespace kelvra
