/*
 * Checks how instants become text and back: pattern formatting and parsing, fixed UTC texts,
 * calendar days, time zones, and the locale data behind them. Most tests are tables of cases run
 * in a loop, with each row named in the failure message. Expected instants are written as UTC text
 * and read through the same parser that has its own tests here, so a fault in that parser shows up
 * in many tests at once. The tests on system defaults change environment variables and installed
 * overrides, which belong to the whole process, so they set what they depend on and take the
 * overrides away at the end.
 */
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "dates.h"
#include "platform/foundation/calendar.h"
#include "platform/foundation/date_format.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/time_zone.h"

namespace kelvra {
namespace {

TimeZone zone(const char* name) { return testing::namedZone(name); }

// Turns the UTC text of an expected instant into a Date. Text that does not parse is recorded as a
// failure but does not stop the test: the caller goes on with a default Date, so later mismatches
// in the same test may only follow from this one. ASSERT_TRUE could not stand here, because it
// needs a function that returns void.
Date utc(const char* text) {
    auto d = parseUTCMilliseconds(text);
    EXPECT_TRUE(d.has_value()) << text;
    return d.value_or(Date());
}

// Berlin moves from 02:00 CET to 03:00 CEST at 2024-03-31 01:00 UTC.
const Date kBeforeChange = Date(1711845000);  // 2024-03-31T00:30:00Z, 01:30 CET
// The two instants lie 1800 seconds on either side of the change at 1711846800. They are one hour
// apart, yet the clock in Berlin shows two hours between them, 01:30 and 03:30.
const Date kAfterChange = Date(1711848600);   // 2024-03-31T01:30:00Z, 03:30 CEST

// One pattern in one locale, with the text expected for kBeforeChange and for kAfterChange.
struct PatternCase {
    const char* pattern;
    const char* locale;
    const char* before;
    const char* after;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PatternCase. Failures then name a case as en_US "HH:mm" instead of dumping the bytes of its
// pointers.
void PrintTo(const PatternCase& c, std::ostream* os) { *os << c.locale << " \"" << c.pattern << '"'; }

class DaylightSavingPatterns : public ::testing::TestWithParam<PatternCase> {};

TEST_P(DaylightSavingPatterns, FormatBothSidesOfTheChange) {
    const PatternCase& c = GetParam();
    // One formatter serves both instants, so the offset has to be looked up for each date and not
    // fixed at construction: 00:30 UTC plus one hour gives 01:30, and 01:30 UTC plus two hours
    // gives 03:30.
    const DateFormatter f(c.pattern, Locale(c.locale), zone("Europe/Berlin"));
    EXPECT_EQ(f.string(kBeforeChange), c.before);
    EXPECT_EQ(f.string(kAfterChange), c.after);
}

// Patterns without an hour give the same text on both sides, since both instants fall on Sunday 31
// March in Berlin; the hour patterns show the jump. In Russian the month after a day is the short
// "мар.", while the standalone LLL gives "март".
INSTANTIATE_TEST_SUITE_P(
    EnglishAndRussian, DaylightSavingPatterns,
    ::testing::Values(PatternCase{"ccc", "en_US", "Sun", "Sun"},
                      PatternCase{"EEE", "en_US", "Sun", "Sun"},
                      PatternCase{"EEE, dd MMM", "en_US", "Sun, 31 Mar", "Sun, 31 Mar"},
                      PatternCase{"HH", "en_US", "01", "03"},
                      PatternCase{"HH:mm", "en_US", "01:30", "03:30"},
                      PatternCase{"hh:mm a", "en_US", "01:30 AM", "03:30 AM"},
                      PatternCase{"h a", "en_US", "1 AM", "3 AM"},
                      PatternCase{"dd.MM.yyyy", "en_US", "31.03.2024", "31.03.2024"},
                      PatternCase{"LLL", "en_US", "Mar", "Mar"},
                      PatternCase{"ccc", "ru_RU", "вс", "вс"},
                      PatternCase{"EEE", "ru_RU", "вс", "вс"},
                      PatternCase{"EEE, dd MMM", "ru_RU", "вс, 31 мар.", "вс, 31 мар."},
                      PatternCase{"HH", "ru_RU", "01", "03"},
                      PatternCase{"HH:mm", "ru_RU", "01:30", "03:30"},
                      PatternCase{"hh:mm a", "ru_RU", "01:30 AM", "03:30 AM"},
                      PatternCase{"h a", "ru_RU", "1 AM", "3 AM"},
                      PatternCase{"dd.MM.yyyy", "ru_RU", "31.03.2024", "31.03.2024"},
                      PatternCase{"LLL", "ru_RU", "март", "март"}));

TEST(DateFormatter, TheZoneDecidesTheDayAndHour) {
    // 23:30 UTC on Saturday is already Sunday in Tokyo and still Saturday in New York
    const Date d = utc("2024-03-30T23:30:00.000Z");
    EXPECT_EQ(DateFormatter("EEE HH:mm", Locale("en_US"), zone("Asia/Tokyo")).string(d), "Sun 08:30");
    // New York has been on summer time (-4 hours) since earlier in March, so 23:30 becomes 19:30,
    // not 18:30.
    EXPECT_EQ(DateFormatter("EEE HH:mm", Locale("en_US"), zone("America/New_York")).string(d), "Sat 19:30");
    EXPECT_EQ(DateFormatter("EEE HH:mm", Locale("en_US"), TimeZone::forSecondsFromGMT(-3600)).string(d), "Sat 22:30");
}

TEST(DateFormatter, ParsesOnlyTextThatMatches) {
    const DateFormatter f("dd.MM.yyyy", Locale::posix(), zone("Europe/Berlin"));
    // The pattern has no time fields, so the result is midnight in the formatter's zone. Berlin is
    // still one hour ahead of UTC at that midnight, which puts the instant at 23:00 UTC on the day
    // before.
    EXPECT_EQ(f.date("31.03.2024"), utc("2024-03-30T23:00:00.000Z"));
    EXPECT_EQ(f.date("31.03.2024 trailing"), std::nullopt);
    // A day out of range is refused here, not carried into April; Calendar::date, by contrast,
    // does carry such fields over.
    EXPECT_EQ(f.date("32.03.2024"), std::nullopt);
    EXPECT_EQ(f.date(""), std::nullopt);

    const DateFormatter chat("yyyy-MM-dd HH:mm:ss.SSS", Locale::posix(), TimeZone::gmt());
    const Date d = utc("2024-05-06T07:08:09.123Z");
    EXPECT_EQ(chat.string(d), "2024-05-06 07:08:09.123");
    EXPECT_EQ(chat.date("2024-05-06 07:08:09.123"), d);
}

// Outside texts that once reached the date library unchecked: a long fraction of a second divided
// by zero in it, ten digits overflowed into a wrong date. Each gives no date, or the right one.
TEST(DateFormatter, HostileTextsGiveNoDateAndNeverReachTheLibraryUnbounded) {
    const std::string fortyDigits(40, '5');
    std::string arabicIndicFraction;
    // Each of these digits takes two bytes in UTF-8, so the text has 35 digits in 70 bytes. A
    // limit that looked for ASCII digits alone would miss the run.
    for (int i = 0; i < 35; ++i) arabicIndicFraction += "\u0665";  // ARABIC-INDIC DIGIT FIVE
    // An empty utcDate means that the text must give no date.
    struct Case {
        const char* pattern;
        std::string text;
        std::optional<const char*> utcDate;
    };
    // The limit on a fraction goes by its number of digits, not its value: nine digits pass and
    // are cut to .999, ten are refused, and so are 34 zeros followed by a 1. A short fraction is a
    // decimal part, so .5 means 500 milliseconds. Fields without separators are split by the
    // widths in the pattern, so 20190501102030 reads as 2019, 05, 01, 10, 20, 30.
    const Case cases[] = {
        {"yyyy-MM-dd HH:mm:ss.SSS", "2026-12-15 22:16:06.5" + std::string(39, '5'), std::nullopt},
        {"yyyy-MM-dd HH:mm:ss.SSS", "2026-12-15 22:16:06." + std::string(34, '0') + "1", std::nullopt},
        {"yyyy-MM-dd HH:mm:ss.SSS", "2026-12-15 22:16:06." + arabicIndicFraction, std::nullopt},
        {"yyyy-MM-dd HH:mm:ss.SSS", "2019-05-01 10:20:30.9999999999", std::nullopt},
        {"yyyy-MM-dd HH:mm:ss.SSS", "2019-05-01 10:20:30.999999999", "2019-05-01T10:20:30.999Z"},
        {"yyyy-MM-dd HH:mm:ss.SSS", "2019-05-01 10:20:30.5", "2019-05-01T10:20:30.500Z"},
        {"yyyy-MM-dd HH:mm:ss.SSS", "999999999999-05-01 10:20:30.456", std::nullopt},
        {"yyyy-MM-dd HH:mm:ss.SSS", "2019-05-01 10:20:30.456" + std::string(300, ' '), std::nullopt},
        {"yyyy:MM:dd HH:mm:ss", "2019:05:01 10:20:" + fortyDigits, std::nullopt},
        {"yyyyMMddHHmmss", "20190501102030", "2019-05-01T10:20:30.000Z"},
        {"yyyyMMddHHmmss", fortyDigits, std::nullopt},
        {"SSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSS", fortyDigits, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " <- " + c.text);
        const DateFormatter f(c.pattern, Locale::posix(), TimeZone::gmt());
        const auto date = f.date(c.text);
        if (c.utcDate) EXPECT_EQ(date, utc(*c.utcDate));
        else EXPECT_EQ(date, std::nullopt);
    }
}

// Russian has two forms of a month name: "январь" standing alone and "января" beside a day number.
// The weekday lists start with Sunday whatever the locale, though a Russian week begins on Monday.
TEST(DateFormatter, SymbolsAndTemplates) {
    const DateFormatter ru("ccc", Locale("ru_RU"), TimeZone::gmt());
    const auto months = ru.standaloneMonthSymbols();
    ASSERT_EQ(months.size(), 12u);
    EXPECT_EQ(months[0], "январь");
    EXPECT_EQ(ru.monthSymbols()[0], "января");
    EXPECT_EQ(ru.shortStandaloneWeekdaySymbols()[0], "вс");
    const DateFormatter en("ccc", Locale("en_US"), TimeZone::gmt());
    EXPECT_EQ(en.weekdaySymbols().front(), "Sunday");
    EXPECT_EQ(en.amSymbol(), "AM");
    // In a template, j asks for the hour in the form the locale prefers: the 24-hour HH for
    // German, and h with a day-period marker for American English.
    EXPECT_EQ(DateFormatter::fromTemplate("jmm", Locale("de_DE")).pattern(), "HH:mm");
    // current locale data puts a narrow no-break space before the AM/PM marker
    EXPECT_EQ(DateFormatter::fromTemplate("jmm", Locale("en_US")).pattern(), "h:mm\u202Fa");
}

TEST(UTCMilliseconds, FormatsAndReadsBack) {
    struct Case {
        double seconds;
        const char* text;
    };
    // The rows cover an instant before 1970, which must round down to the earlier millisecond, the
    // leap day of a century year, and the last millisecond that a four-digit year can hold.
    const Case cases[] = {
        {0, "1970-01-01T00:00:00.000Z"},
        {1.001, "1970-01-01T00:00:01.001Z"},
        {-0.001, "1969-12-31T23:59:59.999Z"},
        {1711848600.25, "2024-03-31T01:30:00.250Z"},
        {951782400, "2000-02-29T00:00:00.000Z"},
        {253402300799.999, "9999-12-31T23:59:59.999Z"},
    };
    for (const Case& c : cases) {
        // The double nearest to 1.001 lies slightly below it, so a plain cut at the millisecond
        // would print .000. The formatter has to absorb that error and still cut 1.9999 to .999
        // instead of rounding it up to the next second.
        EXPECT_EQ(formatUTCMilliseconds(Date(c.seconds)), c.text);
        EXPECT_EQ(parseUTCMilliseconds(c.text), Date(c.seconds)) << c.text;
    }
    EXPECT_EQ(formatUTCMilliseconds(Date(1.9999)), "1970-01-01T00:00:01.999Z");  // truncated
}

TEST(UTCMilliseconds, RejectsAnythingElse) {
    // Each text departs from the one accepted form in a single way: a part missing or of the wrong
    // length, another separator or zone mark, or a field out of range. The year "+024" keeps the
    // right length, so a check of length alone would let it through; 2023-02-29 has valid-looking
    // fields but no such day exists.
    for (const char* bad : {"2024-03-31T01:30:00Z", "2024-03-31 01:30:00.250Z", "2024-03-31T01:30:00.250z",
                            "2024-03-31T01:30:00.250+00:00", "2024-02-30T00:00:00.000Z", "2023-02-29T00:00:00.000Z",
                            "2024-13-01T00:00:00.000Z", "2024-03-31T24:00:00.000Z", "2024-03-31T23:60:00.000Z",
                            "+024-03-31T01:30:00.250Z", "2024-03-31T01:30:00.2500Z", ""})
        EXPECT_EQ(parseUTCMilliseconds(bad), std::nullopt) << bad;
}

TEST(UTCDateTime, ReadsAFractionOfOneToNineDigitsAndNothingElse) {
    const Date base = utc("2019-05-01T10:20:30.000Z");
    // An empty millis means that the text must be refused.
    struct Case {
        const char* text;
        std::optional<double> millis;  // after `base`
    };
    // The digits are a decimal fraction, so .4 is 400 milliseconds and not 4, and digits past the
    // third are cut off: .999999999 gives 999. Unlike the millisecond form above, this one takes a
    // space before the time and no zone letter.
    const Case cases[] = {
        {"2019-05-01 10:20:30.4", 400},
        {"2019-05-01 10:20:30.456", 456},
        {"2019-05-01 10:20:30.999999999", 999},
        {"2019-05-01 10:20:30.4567890123", std::nullopt},
        {"2019-05-01 10:20:30", std::nullopt},
        {"2019-05-01 10:20:30.", std::nullopt},
        {"2019-05-01T10:20:30.456", std::nullopt},
        {"2019-05-01 10:20:30.456Z", std::nullopt},
        {"2019-05-01 10:20:30.+45", std::nullopt},
        {"2019-02-29 10:20:30.456", std::nullopt},
        {" 2019-05-01 10:20:30.456", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto date = parseUTCDateTime(c.text);
        if (c.millis) EXPECT_EQ(date, Date(base.seconds + *c.millis / 1000.0));
        else EXPECT_EQ(date, std::nullopt);
    }
    // The separator is a parameter. The same text with a T is refused in the table, where the
    // default separator applies.
    EXPECT_EQ(parseUTCDateTime("2019-05-01T10:20:30.456", 'T'), Date(base.seconds + 0.456));
}

TEST(Calendar, StartOfDayOnTheDayOfTheChange) {
    struct Case {
        const char* zone;
        const char* during;  // an instant on the day of a change
        const char* start;
    };
    const Case cases[] = {
        // spring forward at 02:00: midnight exists, one hour before the change
        {"Europe/Berlin", "2024-03-31T12:00:00.000Z", "2024-03-30T23:00:00.000Z"},
        // fall back at 03:00: the day starts in summer time
        {"Europe/Berlin", "2024-10-27T20:00:00.000Z", "2024-10-26T22:00:00.000Z"},
        // the change skips midnight: the day starts at 01:00 (-03)
        {"America/Santiago", "2024-09-08T15:00:00.000Z", "2024-09-08T04:00:00.000Z"},
        // midnight happens twice (01:00 back to 00:00): the day starts at the first one (-04)
        {"America/Havana", "2024-11-03T15:00:00.000Z", "2024-11-03T04:00:00.000Z"},
    };
    // Taking the clock time off the instant would fail here. Noon UTC on 31 March is 14:00 in
    // Berlin, and 14 hours earlier is 22:00 UTC, while the day really began at 23:00 UTC. The
    // start has to be worked out with the offset in force at that moment.
    for (const Case& c : cases) {
        const Calendar calendar(zone(c.zone));
        EXPECT_EQ(formatUTCMilliseconds(calendar.startOfDay(utc(c.during))), c.start) << c.zone << " " << c.during;
    }
}

TEST(Calendar, ComponentsAndWallClockTimesAcrossTheChange) {
    const Calendar berlin(zone("Europe/Berlin"));
    const DateComponents k = berlin.components(kAfterChange);
    EXPECT_EQ(k, (DateComponents{2024, 3, 31, 3, 30, 0, 0, 1}));
    // 02:30 does not exist that night: it moves forward by the gap, to 03:30 summer time
    EXPECT_EQ(berlin.date({2024, 3, 31, 2, 30}), kAfterChange);
    // 02:30 happens twice in October: the first (summer time) is taken
    EXPECT_EQ(formatUTCMilliseconds(berlin.date({2024, 10, 27, 2, 30})), "2024-10-27T00:30:00.000Z");
    // fields out of range carry over
    EXPECT_EQ(berlin.date({2024, 13, 1}), berlin.date({2025, 1, 1}));
    // adding a day keeps the wall-clock time: 23 hours across the change
    const Date saturdayNoon = berlin.date({2024, 3, 30, 12, 0});
    // Noon in Berlin is 11:00 UTC on Saturday and 10:00 UTC on Sunday.
    EXPECT_EQ(berlin.dateByAddingDays(saturdayNoon, 1).timeIntervalSince(saturdayNoon), 23 * 3600);
    // The day is the one in the calendar's zone, and the new time uses the summer offset: 23:59:59
    // less two hours is 21:59:59 UTC.
    EXPECT_EQ(formatUTCMilliseconds(berlin.dateBySettingTime(kAfterChange, 23, 59, 59)), "2024-03-31T21:59:59.000Z");
    EXPECT_TRUE(berlin.isDateInSameDay(kBeforeChange, kAfterChange));
    // These instants are about half an hour apart with midnight UTC between them. In Berlin they
    // would share a day, at 00:59:59 and 01:30.
    EXPECT_FALSE(Calendar::gmt().isDateInSameDay(utc("2024-03-30T23:59:59.000Z"), kBeforeChange));
}

TEST(TimeZone, NamesOffsetsAndChanges) {
    EXPECT_TRUE(TimeZone::isKnown("Europe/Berlin"));
    EXPECT_TRUE(TimeZone::isKnown("UTC"));
    EXPECT_FALSE(TimeZone::isKnown("Mars/Olympus_Mons"));
    EXPECT_FALSE(TimeZone::isKnown(""));

    const TimeZone berlin = zone("Europe/Berlin");
    EXPECT_EQ(berlin.name(), "Europe/Berlin");
    EXPECT_EQ(berlin.secondsFromGMT(kBeforeChange), 3600);
    EXPECT_EQ(berlin.secondsFromGMT(kAfterChange), 7200);
    EXPECT_FALSE(berlin.isDaylightSavingTime(kBeforeChange));
    EXPECT_EQ(berlin.daylightSavingTimeOffset(kAfterChange), 3600);
    // The answer is the instant of the change itself, 01:00 UTC on 31 March. A zone with a fixed
    // offset has no change to report.
    EXPECT_EQ(berlin.nextDaylightSavingTimeTransition(utc("2024-03-01T00:00:00.000Z")), Date(1711846800));
    EXPECT_EQ(TimeZone::gmt().nextDaylightSavingTimeTransition(kAfterChange), std::nullopt);

    const TimeZone newYork = zone("America/New_York");
    // The abbreviation depends on the date, so the same zone is asked in winter and in summer.
    EXPECT_EQ(newYork.abbreviation(utc("2024-01-15T12:00:00.000Z")), "EST");
    EXPECT_EQ(newYork.abbreviation(utc("2024-07-15T12:00:00.000Z")), "EDT");
    EXPECT_EQ(newYork.localizedName(TimeZone::NameStyle::Standard, Locale("en_US")), "Eastern Standard Time");

    // 19800 seconds are five and a half hours, so the name must carry minutes as well as hours. A
    // zero offset gets plain GMT without digits.
    const TimeZone india = TimeZone::forSecondsFromGMT(19800);
    EXPECT_EQ(india.name(), "GMT+0530");
    EXPECT_EQ(india.secondsFromGMT(kAfterChange), 19800);
    EXPECT_EQ(TimeZone::forSecondsFromGMT(-10800).name(), "GMT-0300");
    EXPECT_EQ(TimeZone::forSecondsFromGMT(0).name(), "GMT");

    const auto names = TimeZone::knownTimeZoneNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "Asia/Kolkata"), names.end());
}

TEST(TimeZone, SystemZoneComesFromTheInstalledOneOrTheEnvironment) {
    ::setenv("TZ", "Asia/Tokyo", 1);
    EXPECT_EQ(TimeZone::system().name(), "Asia/Tokyo");
    ::setenv("TZ", "Not/A_Zone", 1);
    EXPECT_TRUE(TimeZone::isKnown(TimeZone::system().name()));  // the host's zone or GMT
    // TZ still holds the unknown name at this point, so the answer shows that an installed zone
    // comes before the environment. The override has to be removed afterwards, or later tests in
    // this process would see Santiago as the system zone.
    TimeZone::installSystem(zone("America/Santiago"));
    EXPECT_EQ(TimeZone::system().name(), "America/Santiago");
    TimeZone::installSystem(std::nullopt);
    ::unsetenv("TZ");
}

TEST(Locale, MeasurementSystemAndCodes) {
    struct Case {
        const char* id;
        const char* system;
        bool metric;
        const char* language;
        const char* country;
    };
    // British units have a name of their own but count as metric. A hyphen works like an
    // underscore, the ms extension overrides the units of the region without touching language or
    // country, and a locale without a region gives an empty country and metric units.
    const Case cases[] = {
        {"en_US", "U.S.", false, "en", "US"},
        {"en_GB", "U.K.", true, "en", "GB"},
        {"de_DE", "Metric", true, "de", "DE"},
        {"ru-RU", "Metric", true, "ru", "RU"},
        {"en-US-u-ms-metric", "Metric", true, "en", "US"},
        {"fr", "Metric", true, "fr", ""},
    };
    for (const Case& c : cases) {
        const Locale l(c.id);
        EXPECT_EQ(l.measurementSystem(), c.system) << c.id;
        EXPECT_EQ(l.usesMetricSystem(), c.metric) << c.id;
        EXPECT_EQ(l.languageCode(), c.language) << c.id;
        EXPECT_EQ(l.countryCode(), c.country) << c.id;
    }
    EXPECT_EQ(Locale("de-DE").identifier(), "de_DE");
    EXPECT_EQ(Locale("de_DE").languageTag(), "de-DE");
    EXPECT_EQ(Locale("de_DE").decimalSeparator(), ",");
    EXPECT_EQ(Locale("en_US").groupingSeparator(), ",");
}

TEST(Locale, CurrentAndPreferredLanguages) {
    ::setenv("LANG", "de_DE.UTF-8", 1);
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    ::unsetenv("KELVRA_LOCALE");
    // The encoding after the dot is dropped. The steps below go up in rank: KELVRA_LOCALE beats
    // LANG, and an installed locale beats both.
    EXPECT_EQ(Locale::current().identifier(), "de_DE");
    ::setenv("KELVRA_LOCALE", "ru_RU", 1);
    EXPECT_EQ(Locale::current().identifier(), "ru_RU");
    Locale::installCurrent(Locale("en_GB"));
    EXPECT_EQ(Locale::current().identifier(), "en_GB");
    EXPECT_EQ(Locale::preferredLanguages(), std::vector<std::string>{"en-GB"});
    ::setenv("LANGUAGE", "pt_BR:en", 1);
    // LANGUAGE is a list separated by colons, kept in its order and turned into hyphenated tags.
    // It comes before the installed locale, which supplied the single language above, and an
    // installed list in turn comes before LANGUAGE.
    EXPECT_EQ(Locale::preferredLanguages(), (std::vector<std::string>{"pt-BR", "en"}));
    Locale::installPreferredLanguages(std::vector<std::string>{"ja"});
    EXPECT_EQ(Locale::preferredLanguages(), std::vector<std::string>{"ja"});
    Locale::installPreferredLanguages(std::nullopt);
    Locale::installCurrent(std::nullopt);
    ::setenv("LANG", "C.UTF-8", 1);
    ::unsetenv("KELVRA_LOCALE");
    ::unsetenv("LANGUAGE");
    // The C locale has no language of its own and is reported as en_US_POSIX.
    EXPECT_EQ(Locale::current().identifier(), "en_US_POSIX");
}

// The system's own locale data for units and clock. Rows whose locale this machine lacks are
// skipped; "C.UTF-8" is on every Debian machine.
TEST(Locale, SystemLocaleDataGivesMeasurementAndClock) {
    using M = Locale::MeasurementSystem;
    struct Case {
        const char* name;
        M measurement;
        bool uses24Hour;
    };
    // Britain is plain metric in the C library's data, whereas Locale("en_GB") reports "U.K." for
    // its units.
    for (const Case& c : {Case{"C.UTF-8", M::Metric, true}, Case{"C", M::Metric, true},
                          Case{"en_US.UTF-8", M::US, false}, Case{"en_GB.UTF-8", M::Metric, true},
                          Case{"de_DE.UTF-8", M::Metric, true}}) {
        const auto measurement = Locale::posixMeasurementSystem(c.name);
        const auto uses24Hour = Locale::posixUses24HourClock(c.name);
        if (!measurement || !uses24Hour) {
            std::cout << "[  SKIPPED ] locale " << c.name << " is not installed on this machine\n";
            continue;
        }
        EXPECT_EQ(*measurement, c.measurement) << c.name;
        EXPECT_EQ(*uses24Hour, c.uses24Hour) << c.name;
    }
    // A locale that is not installed gives an empty result, not a default; the skip in the loop
    // relies on this.
    EXPECT_FALSE(Locale::posixMeasurementSystem("xx_NOWHERE.UTF-8"));
}

// The environment names the locale per category; a locale a test installs, or $KELVRA_LOCALE,
// answers from its own data; a name the C library lacks answers from the locale it names.
TEST(Locale, UserMeasurementAndClockFollowTheEnvironmentPerCategory) {
    using M = Locale::MeasurementSystem;
    // Any of these left over from the shell would outrank the LANG set below, as would an
    // installed locale, so all are cleared before the first check.
    for (const char* var : {"LC_ALL", "LC_MEASUREMENT", "LC_TIME", "KELVRA_LOCALE"}) ::unsetenv(var);
    Locale::installCurrent(std::nullopt);
    ::setenv("LANG", "C.UTF-8", 1);
    EXPECT_EQ(Locale::userMeasurementSystem(), M::Metric);
    EXPECT_TRUE(Locale::userUses24HourClock());
    // per category; from the C library's data where installed, else from the locale's own
    ::setenv("LC_MEASUREMENT", "en_US.UTF-8", 1);
    // Only the units change. The clock follows LC_TIME, which is still unset and falls back to
    // LANG.
    EXPECT_EQ(Locale::userMeasurementSystem(), M::US);
    EXPECT_TRUE(Locale::userUses24HourClock());
    ::setenv("LC_TIME", "en_US.UTF-8", 1);
    EXPECT_FALSE(Locale::userUses24HourClock());
    ::setenv("LC_ALL", "C.UTF-8", 1);  // overrides every category
    EXPECT_EQ(Locale::userMeasurementSystem(), M::Metric);
    EXPECT_TRUE(Locale::userUses24HourClock());
    ::setenv("KELVRA_LOCALE", "en_US", 1);
    // LC_ALL still says C.UTF-8, so the switch to American units and the 12-hour clock shows that
    // KELVRA_LOCALE comes before it. The installed German locale then comes before KELVRA_LOCALE.
    EXPECT_EQ(Locale::userMeasurementSystem(), M::US);
    EXPECT_FALSE(Locale::userUses24HourClock());
    Locale::installCurrent(Locale("de_DE"));
    EXPECT_EQ(Locale::userMeasurementSystem(), M::Metric);
    EXPECT_TRUE(Locale::userUses24HourClock());
    Locale::installCurrent(std::nullopt);
    for (const char* var : {"LC_ALL", "LC_MEASUREMENT", "LC_TIME", "KELVRA_LOCALE"}) ::unsetenv(var);
}

}  // namespace
}  // namespace kelvra
