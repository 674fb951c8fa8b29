/*
 * Pins down the texts and numbers the session makes from pascals, metres per second, metres,
 * millimetres, kelvins and dates. The usual pattern is to set a unit number and compare the exact
 * result, with unknown numbers tried as well. Labels come from a small table installed by the
 * fixture, so they do not depend on the program's own strings. The date tests also fix the clock,
 * the locale and the device's time zone, because day titles depend on the current day.
 */
#include <atomic>
#include <cmath>
#include <thread>
#include <tuple>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/localized_strings.h"
#include "platform/foundation/time_zone.h"
#include "session_fixture.h"
#include "virtual_clock.h"

namespace kelvra::testing {
namespace {

class UnitsTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        LocalizedStrings::install(std::make_shared<LocalizedStrings>(LocalizedStrings::fromJson(
            {{"Localizable",
              {{"unit_km_short", "km"}, {"unit_miles_short", "mi"}, {"unit_meter_short", "m"}, {"unit_feet_short", "ft"},
               {"unit_celsium", "°C"}, {"unit_mm", "mm"}, {"unit_inches", "inches"}, {"unit_inches_short", "in"},
               {"unit_hPa", "hPa"}, {"today", "Today"}, {"tomorrow", "Tomorrow"}, {"yesterday", "Yesterday"}}}},
            "en")));
    }
    void TearDown() override {
        // The table and the time zones installed below are shared by the process, so each is taken
        // back after use.
        LocalizedStrings::install(nullptr);
        SessionTest::TearDown();
    }
};

TEST_F(UnitsTest, AirPressureStringInEachUnit) {
    // 101325 Pa are 1013.25 hPa, 29.92 inches or 760 millimetres of mercury. 7 is not a known unit
    // and gives an empty text.
    const std::vector<std::pair<int, std::string>> rows = {{0, "1013"}, {1, "29.92"}, {2, "760"}, {7, ""}};
    for (const auto& [unit, text] : rows) {
        session->setAirPressureUnit(unit);
        EXPECT_EQ(session->airPressureString(101325), text) << "unit " << unit;
    }
    session->setAirPressureUnit(0);
    EXPECT_EQ(session->airPressureWithUnitsString(101325), "1013 hPa");
}

TEST_F(UnitsTest, WindDirectionNamesTheOppositeDirection) {
    // The angle is turned by 180 degrees and matched to one of 16 names, 22.5 degrees apart. 157.5
    // becomes 337.5, which is NNW; -11.25 becomes 168.75, halfway between SSE and S, and goes to
    // S; 540 becomes 720, two full turns, so N.
    const std::vector<std::pair<float, std::string>> rows = {
        {0, "S"}, {90, "W"}, {180, "N"}, {157.5f, "NNW"}, {-11.25f, "S"}, {270, "E"}, {540, "N"}, {-900, "N"},
        {NAN, ""}, {INFINITY, ""}};
    for (const auto& [angle, name] : rows) EXPECT_EQ(YQSession::windDirectionString(angle), name) << angle;
    // Far beyond a turn a name still comes back (and at once).
    EXPECT_FALSE(YQSession::windDirectionString(1e30f).empty());
}

struct SpeedCase {
    int unit;
    float ms;
    double display;
};

TEST_F(UnitsTest, WindSpeedDisplayValues) {
    // Unit 0 rounds to the nearest half: 7.25 doubled is 14.5, taken as 15, which gives 7.5, while
    // 7.2 gives 14.4, then 14, then 7.0. Units 1 to 3 round to whole numbers, unit 4 is the
    // Beaufort scale, and the unknown unit 9 passes the speed through unchanged.
    const std::vector<SpeedCase> rows = {
        {0, 7.3f, 7.5}, {0, 7.25f, 7.5}, {0, 7.2f, 7.0}, {3, 7.3f, 14}, {1, 10, 22}, {2, 10, 36}, {4, 10, 5}, {9, 7.3f, 7.3f}};
    for (const auto& row : rows) {
        session->setWindSpeedUnit(row.unit);
        EXPECT_DOUBLE_EQ(session->windSpeedValueForWindSpeedMS(row.ms), row.display) << "unit " << row.unit << " " << row.ms;
    }
}

TEST_F(UnitsTest, WindSpeedBackToMetresPerSecondNeverNegative) {
    for (int unit : {0, 1, 2, 3, 4}) {
        session->setWindSpeedUnit(unit);
        EXPECT_EQ(session->windSpeedMSFromWindSpeedHZ(-3), 0.0f) << unit;
    }
    session->setWindSpeedUnit(3);
    // The tight tolerance fixes the factor for knots at 1.94, since 19.4 / 1.94 = 10.
    EXPECT_NEAR(session->windSpeedMSFromWindSpeedHZ(19.4f), 10.0f, 1e-5);
    // An unknown unit gives 0 in this direction, whereas the conversion to display values leaves
    // the speed as it is.
    session->setWindSpeedUnit(8);
    EXPECT_EQ(session->windSpeedMSFromWindSpeedHZ(5), 0.0f);
}

TEST_F(UnitsTest, ColourPickerSpeedsRunToFortyMetresPerSecond) {
    // The list starts at zero, so its length is top / step + 1, for example 40 / 0.5 + 1 = 81. The
    // top is 40 m/s in the chosen unit as a whole number: 40 * 1.94 = 77.6 gives 78 knots.
    // Beaufort ends at 12.
    const std::vector<std::tuple<int, double, double, std::size_t>> rows = {
        {0, 0.5, 40, 81}, {1, 1, 90, 91}, {2, 1, 144, 145}, {3, 1, 78, 79}, {4, 1, 12, 13}};
    for (const auto& [unit, step, top, count] : rows) {
        session->setWindSpeedUnit(unit);
        const auto values = session->speedValueForColorpicker();
        ASSERT_EQ(values.size(), count) << unit;
        EXPECT_EQ(values[1], step);
        EXPECT_EQ(values.back(), top);
    }
}

TEST_F(UnitsTest, WindSpeedText) {
    session->setWindSpeedUnit(0);
    EXPECT_EQ(session->windSpeedString(7.3f), "7.3");
    EXPECT_EQ(session->windSpeedString(12.4f), "12");
    // The second argument overrides the session's unit, which is still 0 here.
    EXPECT_EQ(session->windSpeedString(7.3f, 3), "14");
}

struct HeightCase {
    int unit;
    double metres;
    std::string text;
};

TEST_F(UnitsTest, HeightStrings) {
    // Below 10 one decimal is shown, above it none, judged after the conversion: 3 m are 9.84 ft
    // and give 9.8, 4 m are 13.1 ft and give 13. The double nearest to 9.95 lies slightly below
    // it, hence 9.9.
    const std::vector<HeightCase> rows = {
        {0, 9.94, "9.9"}, {0, 10.2, "10"}, {0, 9.95, "9.9"}, {1, 3, "9.8"}, {1, 4, "13"}};
    for (const auto& row : rows) {
        session->setHeightUnit(row.unit);
        EXPECT_EQ(session->heightString(row.metres), row.text) << row.unit << " " << row.metres;
    }
    session->setHeightUnit(0);
    // 1.25 is exact in binary, a true tie, and goes to the even digit 2.
    EXPECT_EQ(session->heightWithUnitString(1.25), "1.2m");
    EXPECT_EQ(session->heightWithUnitStringSeparated(1.25), "1.2 m");
    EXPECT_EQ(session->heightShortWithUnitString(1.6), "2 m");
}

TEST_F(UnitsTest, FormattedIntegers) {
    // 1000 already becomes 1K, but a million is still 1000K and only the next number changes to M.
    // The result is rounded to a whole number, so 1'500'000 gives 2M.
    const std::vector<std::pair<std::int64_t, std::string>> rows = {
        {999, "999"}, {1000, "1K"}, {1'000'000, "1000K"}, {1'000'001, "1M"}, {1'500'000, "2M"},
        {2'000'000'001, "2G"}, {-5, "-5"}};
    for (const auto& [n, text] : rows) EXPECT_EQ(YQSession::formatedInteger(n), text) << n;
}

TEST_F(UnitsTest, CoordinateStrings) {
    // Zero counts as south and west; only positive values get N and E. The letter replaces the
    // sign, and six significant digits remain, so 151.2092955 becomes 151.209.
    EXPECT_EQ(YQSession::coordinateString({0, 0}), "S 0, W 0");
    EXPECT_EQ(YQSession::coordinateString({45.5, -12.25}), "N 45.5, W 12.25");
    EXPECT_EQ(YQSession::coordinateString({-33.8688197, 151.2092955}), "S 33.8688, E 151.209");
}

TEST_F(UnitsTest, DistanceStrings) {
    session->setDistanceUnit(0);
    // A distance of 0 is shown as unknown. Otherwise 4.999 km rounds to 5.0 and loses its zero,
    // 1.25 goes to the even digit, and 12.345 is shown without decimals.
    EXPECT_EQ(session->distanceWithUnitString(0), "? km");
    EXPECT_EQ(session->distanceWithUnitString(4999), "5 km");
    EXPECT_EQ(session->distanceWithUnitString(1250), "1.2 km");
    EXPECT_EQ(session->distanceWithUnitString(12345), "12 km");
    session->setDistanceUnit(1);
    EXPECT_EQ(session->distanceWithUnitString(16093), "10 mi");
}

TEST_F(UnitsTest, PrecipitationStrings) {
    session->setPrateUnit(0);
    EXPECT_EQ(session->prateString(2.5f), "2.5");
    EXPECT_EQ(session->prateWithUnitString(3.0f), "3 mm");
    session->setPrateUnit(1);
    // 0.5 / 25.4 is 0.0197 and gives 0.02; 30 / 25.4 is 1.18 and gives 1.2.
    EXPECT_EQ(session->prateString(0.5f), "0.02");      // below an inch: two decimals
    EXPECT_EQ(session->prateString(30.0f), "1.2");      // from an inch on: one
    EXPECT_EQ(session->prateWithUnitStringShort(25.4f), "1 in");
    session->setPrateUnit(5);
    EXPECT_EQ(session->prateString(3.0f), "");
    // For an unknown unit the short label is absent, while the long one is an empty text.
    EXPECT_FALSE(session->prateUnitsStringShort());
    EXPECT_EQ(session->prateUnitsString(), "");
}

TEST_F(UnitsTest, Temperatures) {
    session->setTemperatureUnit(0);
    EXPECT_EQ(session->tempStringWithDegreeOnly(294.15f), "21°");
    EXPECT_EQ(session->tempStringWithSignDegreeOnly(270.15f), "-3°");
    // 273.3 K are 0.15 degrees Celsius, which rounds to 0 and then carries neither plus nor minus.
    EXPECT_EQ(session->tempStringWithSignDegreeOnly(273.3f), "0°");
    EXPECT_EQ(session->tempStringWithSignDegreeOnlyAndUnits(294.15f), "+21°C");
    session->setTemperatureUnit(1);
    EXPECT_NEAR(session->tempFromTempKelvin(273.15), 32, 1e-9);
}

TEST_F(UnitsTest, LabelsOutsideTheEnumerationAreEmpty) {
    EXPECT_EQ(YQSession::windSpeedUnitStringForUnit(5), "");
    EXPECT_EQ(YQSession::tempUnitStringForUnit(-1), "");
    EXPECT_EQ(YQSession::distanceUnitStringForUnit(3), "");
    EXPECT_EQ(YQSession::heightUnitStringForUnit(2), "");
    EXPECT_EQ(YQSession::airPressureUnitStringForUnit(3), "");
    // The counterpart to the lines above: 1 is a valid precipitation unit and has a label.
    EXPECT_EQ(YQSession::prateUnitStringForUnit(1), "in");
}

class TimeFormatsTest : public UnitsTest {
protected:
    void SetUp() override {
        UnitsTest::SetUp();
        // Has to follow the base set-up, which chooses de_DE; the expected day and month names are
        // English.
        useLocale("en_US");
        TimeZone::installSystem(*TimeZone::named("Europe/Berlin"));
    }
    void TearDown() override {
        TimeZone::installSystem(std::nullopt);
        UnitsTest::TearDown();
    }
    // 2024-01-10 08:00:00 UTC = 09:00 in Berlin.
    ScopedVirtualClock clock{1704873600.0};
};

TEST_F(TimeFormatsTest, HoursAndTimesAtThePlacesOffset) {
    const Date date(1704873600.0 + 5 * 3600 + 7 * 60);  // 13:07 UTC
    session->setTimeUnit(0);
    // The second argument is the place's offset from UTC in seconds: 13:07 UTC is hour 14 at +3600
    // and 08:07 at minus five hours.
    EXPECT_EQ(session->hoursForDate(date, 3600), "14");
    EXPECT_EQ(session->timeStringForDate(date, -5 * 3600), "08:07");
    EXPECT_EQ(session->timeStringWithAmPmForDate(date, 0), "13:07");
    // Without an offset the hour is that of UTC, 8, although the device's zone is Berlin, where it
    // is 9.
    EXPECT_EQ(session->hoursForDateWithoutLeadingZero(Date(1704873600.0)), "8");
    session->setTimeUnit(1);
    EXPECT_EQ(session->hoursForDate(date, 0), "01");
    EXPECT_EQ(session->timeStringForDate(date, 0), "01:07");
    EXPECT_EQ(session->timeStringWithAmPmForDate(date, 0), "01:07 PM");
    EXPECT_EQ(session->hoursForDateWithoutLeadingZero(date), "1 PM");
}

TEST_F(TimeFormatsTest, DayTitles) {
    session->setTimeUnit(0);
    // now() is the device's wall-clock time as GMT: 09:00 on 10 January.
    EXPECT_EQ(YQSession::now(), Date(1704873600.0 + 3600));
    // Counted from 09:00 on 10 January: 14 hours later is 23:00 the same day, 23 hours later 08:00
    // on the 11th, and 40 hours later 01:00 on the 12th, which gets a date. Going back, 10 hours
    // lead to 23:00 and 30 hours to 03:00, both on the 9th.
    const Date localNow = YQSession::now();
    EXPECT_EQ(session->dayTitleForDate(localNow + 14 * 3600), "Today");
    EXPECT_EQ(session->dayTitleForDate(localNow + 23 * 3600), "Tomorrow");
    // Calendar days, not spans of 24 hours: 10:00 the next day is still tomorrow.
    EXPECT_EQ(session->dayTitleForDate(localNow + 25 * 3600), "Tomorrow");
    EXPECT_EQ(session->dayTitleForDate(localNow + 40 * 3600), "Fri, 12 Jan");
    EXPECT_EQ(session->dayTitleForDate(localNow - 30 * 3600), "Yesterday");
    EXPECT_EQ(session->dayTitleForDate(localNow - 10 * 3600), "Yesterday");
    EXPECT_EQ(session->dayTitleForDate(localNow - 3 * 86400), "Sun, 07 Jan");
    // The place's offset moves its wall clock.
    EXPECT_EQ(session->dayTitleForDate(localNow, 15 * 3600), "Tomorrow");
    EXPECT_EQ(session->dayAndTimeForDate(std::nullopt), "");
    EXPECT_EQ(session->dayAndTimeForDate(localNow), "Today 09:00");
}

// The place's day is judged by the place's own clock, not the device's date.
TEST_F(UnitsTest, DayTitlesFollowThePlacesClock) {
    useLocale("en_US");
    TimeZone::installSystem(*TimeZone::named("UTC"));
    // 2024-01-10 23:05 UTC: 00:05 on 11 January at a place one hour east.
    ScopedVirtualClock clock{1704927900.0};
    // This moment is 23:00 on 10 January in UTC, the device's zone. Judged by the device's date, a
    // shift of 0 would not fall on the 11th at all, so the expected "Today" needs the place's
    // offset of 3600.
    const Date placeMidnight(1704927600.0);  // 11 January 00:00 at UTC+1
    struct Case {
        double shift;
        const char* title;
    };
    // At 00:05, 01:00 of the next day is tomorrow although more than 24 hours away.
    for (const Case& c : std::vector<Case>{{0, "Today"}, {86400, "Tomorrow"}, {86400 + 3600, "Tomorrow"},
                                           {-3600, "Yesterday"}, {-86400, "Yesterday"},
                                           {2 * 86400, "Sat, 13 Jan"}}) {
        EXPECT_EQ(session->dayTitleForDate(placeMidnight + c.shift, 3600), c.title) << c.shift;
    }
    // Done here because the teardown of UnitsTest does not reset the time zone.
    TimeZone::installSystem(std::nullopt);
}

TEST_F(TimeFormatsTest, FormattersAreSafeFromSeveralThreads) {
    session->setTimeUnit(0);
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) {
                // Both formats alternate within a thread, and neighbouring threads start with
                // opposite ones, so the session is asked for both at the same time. Date(0) at
                // offset 0 is midnight, so a text from the wrong format would differ from "00" or
                // "00:00".
                const bool hours = (i + t) % 2 == 0;
                const auto text = hours ? session->hoursForDate(Date(0), 0) : session->timeStringForDate(Date(0), 0);
                if (text != (hours ? "00" : "00:00")) ++wrong;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace kelvra::testing
