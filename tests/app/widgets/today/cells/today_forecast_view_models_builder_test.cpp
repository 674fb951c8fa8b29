// The today forecast widget's rows: their order per state, which parameter rows the today block
// gets at which local hour and with which figures, the five days and the bar, all at a fixed
// moment in the place's time zone.

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/categories/text_format_helper.h"
#include "app/core/yq_session.h"
#include "app/forecast/today_forecast.h"
#include "app/form/cells/charts/klv_color_bar_cell.h"
#include "app/form/cells/components/klv_small_cells.h"
#include "app/form/cells/components/klv_throbber_cell.h"
#include "app/form/cells/labels_buttons/klv_detailed_label_cell.h"
#include "app/spot_info/model/klv_spot_attributes_storage.h"
#include "app/widgets/today/cells/klv_today_forecast_widget_view_models_builder.h"
#include "app/widgets/today/cells/klv_today_weather_cell.h"
#include "app/widgets/today/cells/klv_weekly_weather_cell.h"
#include "dates.h"
#include "platform/foundation/calendar.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/text.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

using testing::namedZone;

// The same figures at every hourly step.
struct Weather {
    // 283.15 K is 10 °C. The freezing cases further down lower it to 272.15, which is -1 °C, so
    // that precipitation turns to snow.
    double tempK = 283.15;
    double wind = 5;
    // 8 m/s is under twice the wind of 5 and under 25 m/s, so the default figures put no gust in
    // brackets on the wind row.
    double gust = 8;
    double pressure = 101000;
    double precipitation = 0.5;
    double snow = 0;
    // Zero stands for no freezing level: cases with 0 expect no such row, while 1500 brings it in.
    double fLevel = 0;
};

// Which hours the forecast covers, counted from local midnight of today. The defaults run from
// step -24 to step 144 with both ends included, which makes 169 steps.
struct ForecastSpan {
    int daysBack = 1;
    int hoursAhead = 24 * 6;  // from the start of today
};

// Builds a forecast with one step an hour, each carrying the same figures from w. Because the
// values are constant, a test can predict a minimum, a maximum or a bar value without working out
// which steps were picked. Steps are anchored to midnight in the given zone, not to now, so the
// moment can fall between two steps, as 04:59 does.
GFSDataStoragePtr hourlyForecast(const TimeZone& zone, Date now, const Weather& w, ForecastSpan span = {},
                                 bool withSpotInfo = false) {
    GFSDataStorageBuilder builder;
    const Date today = Calendar(zone).startOfDay(now);
    // Steps are a fixed 3600 seconds apart in absolute time. On a day when the clocks change, h is
    // therefore the number of hours elapsed since midnight and not the local hour. The end is
    // inclusive: a span of {1, 10} gives -24 to 10, which is 35 steps with the last at 10:00 on an
    // ordinary day.
    for (int h = -24 * span.daysBack; h <= span.hoursAhead; ++h) {
        const auto m = KLVForecastModelTypeGFS27;
        builder.addGFSDataItem(std::make_shared<GFSDataItem>(
            today + h * 3600.0,
            std::vector<KLVForecastParameter>{{m, KLVForecastParameterTypeTemperature, w.tempK},
                                              {m, KLVForecastParameterTypeWindSpeed, w.wind},
                                              {m, KLVForecastParameterTypeWindGust, w.gust},
                                              {m, KLVForecastParameterTypePressure, w.pressure},
                                              {m, KLVForecastParameterTypePrecipitation, w.precipitation},
                                              {m, KLVForecastParameterTypeSnowfall, w.snow},
                                              {m, KLVForecastParameterTypeHZeroC, w.fLevel}}));
    }
    // The attribute list is empty on purpose: its mere presence is enough for the new snow row in
    // the cases below.
    if (withSpotInfo) builder.spotInfo = std::make_shared<KLVSpotAttributesStorage>(std::vector<KLVEntityAttribute>{});
    return builder.build();
}

KLVSpotViewModel rome() {
    KLVSpotViewModel spot;
    spot.ID = "7";
    spot.name = "Lago";
    spot.lat = 41.9;
    spot.lon = 12.5;
    spot.timeZoneName = "Europe/Rome";
    return spot;
}

// Rows carry their titles in upper case, so the expected text is put through the same change
// before it is compared.
std::string title(const char* key) { return text::uppercase(localizedString(key)); }

// Returns the first row that is a T or derives from it, or null if there is none. Tests that
// dereference the result directly rely on the row being there; those that expect it in a loop
// assert it first.
template <class T>
std::shared_ptr<T> rowOf(const KLVViewModelArray& rows) {
    for (const auto& row : *rows)
        if (auto typed = std::dynamic_pointer_cast<T>(row)) return typed;
    return nullptr;
}

// The identifiers in order, "line" for a separator.
std::vector<std::string> layout(const KLVViewModelArray& rows) {
    std::vector<std::string> ids;
    for (const auto& row : *rows) ids.push_back(std::dynamic_pointer_cast<KLVLineViewModel>(row) ? "line" : row->identifier());
    return ids;
}

// Holds the virtual clock and the zone that the tests share. The builder and the state are given
// no moment as an argument, so the clock is the way to tell them what time it is.
class TodayForecastBuilderTest : public ::testing::Test {
protected:
    // Rome is one hour ahead of UTC in December.
    Date romeTime(int day, int hour, int minute = 0) { return testing::utcDate(2026, 12, day, hour, minute, 0, 1); }

    // Sets the clock before it makes the state and the rows, so that both see the same now that
    // the hourly steps were laid around. The zone member serves the steps and the state alike, so
    // a test that changes the place's zone has to assign it before calling this.
    KLVViewModelArray build(Date now, const Weather& w, ForecastSpan span = {}, bool spotInfo = false,
                            bool showToday = true) {
        clock.clock().setNow(now.timeIntervalSince1970());
        const auto state = KLVTodayForecastState::withForecast(hourlyForecast(zone, now, w, span, spotInfo), zone, showToday);
        return KLVTodayForecastWidgetViewModelsBuilder().viewModelsForSpot(rome(), *state);
    }
    // Gives an empty list when there is no today block, and an empty string for a row without a
    // title. A missing block thus shows up as a readable mismatch of lists instead of a null
    // dereference.
    std::vector<std::string> parameterTitles(const KLVViewModelArray& rows) {
        std::vector<std::string> titles;
        if (auto block = rowOf<KLVTodayWeatherViewModel>(rows))
            for (const auto& p : block->parameterViewModels) titles.push_back(p->title.value_or(""));
        return titles;
    }

    testing::ScopedVirtualClock clock;
    TimeZone zone = namedZone("Europe/Rome");
};

TEST_F(TodayForecastBuilderTest, RowsFollowTheState) {
    const Date now = romeTime(15, 10);
    // This test makes its states by hand instead of through build, so it has to set the clock
    // itself before the forecast is made.
    clock.clock().setNow(now.timeIntervalSince1970());
    const auto forecast = hourlyForecast(zone, now, Weather{});
    struct Case {
        const char* name;
        KLVTodayForecastStatePtr state;
        std::vector<std::string> ids;
    };
    // Loading and error put one row in the place of the whole forecast. With the today flag off,
    // the today block goes together with the separator after it, so the list shrinks from six
    // entries to four and no two separators stand side by side.
    const std::vector<Case> cases{
        {"loading", KLVTodayForecastState::loading(true), {KLVTodayForecastSpotTitleID, "line", KLVTodayForecastThrobberID}},
        {"error", KLVTodayForecastState::withError(Error::make("net", 1, "offline")),
         {KLVTodayForecastSpotTitleID, "line", KLVTodayForecastErrorID}},
        {"forecast",
         KLVTodayForecastState::withForecast(forecast, zone, true),
         {KLVTodayForecastSpotTitleID, "line", KLVTodayForecastDayWeatherID, "line", KLVTodayForecastWeekWeatherID,
          KLVTodayForecastWeekBarID}},
        {"small widget",
         KLVTodayForecastState::withForecast(forecast, zone, false),
         {KLVTodayForecastSpotTitleID, "line", KLVTodayForecastWeekWeatherID, KLVTodayForecastWeekBarID}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(layout(KLVTodayForecastWidgetViewModelsBuilder().viewModelsForSpot(rome(), *c.state)), c.ids);
    }
}

TEST_F(TodayForecastBuilderTest, HeaderNamesThePlaceOrTheUsersLocation) {
    const auto state = KLVTodayForecastState::loading(true);
    // An empty name and a missing spot must both fall back to the same localized caption, so the
    // header is not left blank.
    auto nameless = rome();
    nameless.name.clear();
    const KLVTodayForecastWidgetViewModelsBuilder builder;
    EXPECT_EQ(rowOf<KLVDetailedLabelViewModel>(builder.viewModelsForSpot(rome(), *state))->title, "Lago");
    EXPECT_EQ(rowOf<KLVDetailedLabelViewModel>(builder.viewModelsForSpot(nameless, *state))->title,
              localizedString("main_today_widget_your_location"));
    EXPECT_EQ(rowOf<KLVDetailedLabelViewModel>(builder.viewModelsForSpot(std::nullopt, *state))->title,
              localizedString("main_today_widget_your_location"));
}

TEST_F(TodayForecastBuilderTest, LoadingRowIsAsTallAsWhatItStandsFor) {
    // The flag passed to loading has to reach the throbber's style: 210 points with the today
    // block expected and 120 without it.
    const KLVTodayForecastWidgetViewModelsBuilder builder;
    EXPECT_EQ(rowOf<KLVThrobberViewModel>(builder.viewModelsForSpot(rome(), *KLVTodayForecastState::loading(true)))
                  ->style->forcedHeight,
              210);
    EXPECT_EQ(rowOf<KLVThrobberViewModel>(builder.viewModelsForSpot(rome(), *KLVTodayForecastState::loading(false)))
                  ->style->forcedHeight,
              120);
}

// Expected order is new snow, precipitation or snow, freezing level, wind, pressure. Pressure
// gives way only when new snow and the freezing level are both present, which keeps the block at
// four rows or fewer.
TEST_F(TodayForecastBuilderTest, ParameterRowsByHourAndFigures) {
    const std::string snowNew = title("main_today_widget_parameter_new_snow");
    const std::string rain = title("main_today_widget_parameter_precipitation");
    const std::string snow = title("main_today_widget_parameter_snow_precipitation");
    const std::string fl = title("main_today_widget_parameter_flevel");
    const std::string wind = title("main_today_widget_parameter_wind");
    const std::string pressure = title("main_today_widget_parameter_pressure");
    Weather freezing;
    freezing.tempK = 272.15;
    // 273.15 K is exactly 0 °C. It must still count as rain, so the switch to snow needs a maximum
    // strictly below zero.
    Weather zeroDegrees;
    zeroDegrees.tempK = 273.15;
    Weather withFLevel;
    withFLevel.fLevel = 1500;
    struct Case {
        const char* name;
        int hour, minute;
        Weather weather;
        bool spotInfo;
        std::vector<std::string> titles;
    };
    // The new snow row needs spot attributes and a local time from 05:00 up to but not including
    // 12:00; the minute on either side of each limit is tested. The cases at 14:00 lie outside
    // that window, so what changes there comes from temperature and freezing level alone.
    const std::vector<Case> cases{
        {"04:59, no new snow yet", 4, 59, {}, true, {rain, wind, pressure}},
        {"05:00, new snow", 5, 0, {}, true, {snowNew, rain, wind, pressure}},
        {"11:59, new snow", 11, 59, {}, true, {snowNew, rain, wind, pressure}},
        {"12:00, no new snow", 12, 0, {}, true, {rain, wind, pressure}},
        {"no spot attributes, no new snow", 8, 0, {}, false, {rain, wind, pressure}},
        {"maximum exactly 0 °C, rain", 14, 0, zeroDegrees, false, {rain, wind, pressure}},
        {"maximum below 0 °C, snow", 14, 0, freezing, false, {snow, wind, pressure}},
        {"new snow and freezing level, no pressure", 8, 0, withFLevel, true, {snowNew, rain, fl, wind}},
        {"freezing level alone keeps pressure", 14, 0, withFLevel, true, {rain, fl, wind, pressure}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parameterTitles(build(romeTime(15, c.hour, c.minute), c.weather, {}, c.spotInfo)), c.titles);
    }
}

// The resort's fresh snow and the snowfall to come follow the precipitation unit: centimetres
// under millimetres, inches under inches.
TEST_F(TodayForecastBuilderTest, SnowRowsFollowThePrecipitationUnit) {
    const auto session = YQSession::session();
    Weather snowing;
    snowing.snow = 2.5;
    Weather freezing = snowing;
    freezing.tempK = 272.15;
    struct Case {
        const char* name;
        int hour;
        Weather weather;
        bool spotInfo;
        const char* titleKey;
        bool freshSnow;
    };
    for (const Case& c : {Case{"fresh snow at the resort", 8, snowing, true, "main_today_widget_parameter_new_snow", true},
                          Case{"snowfall to come", 14, freezing, false,
                               "main_today_widget_parameter_snow_precipitation", false}}) {
        const Date now = romeTime(15, c.hour);
        // The expected amount comes from the calculator, fed with the same zone, moment and
        // figures as the builder. The test therefore checks the unit, the rounding and the
        // wording, and leaves the choice of hours that are summed to the calculator.
        const KLVTodayForecastParameterCalculator figures(zone, now,
                                                          hourlyForecast(zone, now, c.weather)->gfsDataItems());
        const double mm = c.freshSnow ? figures.prevPeriodSnowPrecipitationMM() : figures.snowPrecipitationMM();
        // More than 10 mm means more than 1 cm, so the expected text cannot collapse to "0", which
        // would hide a wrong division.
        ASSERT_GT(mm, 10) << c.name;
        char cm[32];
        // The two rows round halves differently. With 25 mm the value is 2.5 cm: printf in the
        // default rounding mode goes to the even neighbour and writes "2", while std::round goes
        // away from zero and gives "3". Using one form for both would fail on such amounts.
        std::snprintf(cm, sizeof cm, "%.0lf", c.freshSnow ? mm / 10 : std::round(mm / 10));
        // Unit 0 expects centimetres, ten millimetres to each; unit 1 expects inches at 25.4 mm,
        // with the formatter deciding how many decimals are kept.
        for (const auto& [unit, expected] :
             {std::pair{0, std::string(cm) + " " + localizedString("unit_cm")},
              std::pair{1, KLVTextFormatHelper::shortStringFromValueCanRounding(mm / 25.4, false) + " " +
                               localizedString("unit_inches_short")}}) {
            SCOPED_TRACE(std::string(c.name) + ", precipitation unit " + std::to_string(unit));
            // The setting goes in before build because the builder is not handed a unit; it takes
            // it from the session.
            session->setPrateUnit(unit);
            const auto block = rowOf<KLVTodayWeatherViewModel>(build(now, c.weather, {}, c.spotInfo));
            ASSERT_TRUE(block);
            // Stays empty if no row has the wanted title, so a missing row fails the comparison
            // below.
            std::string details;
            for (const auto& p : block->parameterViewModels)
                if (p->title == title(c.titleKey)) details = p->details.value_or("");
            EXPECT_EQ(details, expected);
        }
    }
    // Puts the unit back to 0, since the session is shared with the tests that run after this one.
    session->setPrateUnit(0);
}

TEST_F(TodayForecastBuilderTest, GustShownWhenStrongOrMoreThanTwiceTheSpeed) {
    const auto session = YQSession::session();
    // Converts from m/s to the session's own unit and rounds up as the wind row does, so the
    // expectations hold whichever unit is set.
    auto speedText = [&session](double ms) {
        return KLVTextFormatHelper::ceilShortStringFromValue(session->windSpeedFromWindSpeedMS(static_cast<float>(ms)));
    };
    const std::string unit = session->windSpeedUnitStringShort();
    struct Case {
        const char* name;
        double wind, gust;
        std::string details;
    };
    // Both limits are strict. With wind 5, a gust of 10 is not more than twice, while 10.5 is.
    // With wind 20, twice would be 40, so 25.1 is shown only because it exceeds 25 m/s, and 25
    // itself is not.
    const std::vector<Case> cases{
        {"exactly twice", 5, 10, speedText(5) + " " + unit},
        {"more than twice", 5, 10.5, speedText(5) + " (" + speedText(10.5) + ") " + unit},
        {"25.1 m/s", 20, 25.1, speedText(20) + " (" + speedText(25.1) + ") " + unit},
        {"25 m/s, less than twice", 20, 25, speedText(20) + " " + unit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Weather w;
        w.wind = c.wind;
        w.gust = c.gust;
        const auto block = rowOf<KLVTodayWeatherViewModel>(build(romeTime(15, 14), w));
        ASSERT_TRUE(block);
        EXPECT_EQ(block->parameterViewModels.back()->title, title("main_today_widget_parameter_pressure"));
        // With these figures at 14:00 the rows are rain, wind and pressure, so the wind is the
        // last but one. The title check on the last row guards this indexing.
        EXPECT_EQ(block->parameterViewModels[block->parameterViewModels.size() - 2]->details, c.details);
    }
}

TEST_F(TodayForecastBuilderTest, TodayFiguresNeedTheMomentBracketed) {
    const auto session = YQSession::session();
    const auto bracketed = rowOf<KLVTodayWeatherViewModel>(build(romeTime(15, 14), Weather{}));
    // Steps exist on both sides of 14:00, so there is a current temperature. Every step has the
    // same value, so it also serves as minimum and maximum.
    EXPECT_EQ(bracketed->currentTemperature, session->tempStringWithSignDegreeOnlyAndUnits(283.15f));
    EXPECT_EQ(bracketed->minMaxTemperature,
              session->tempStringWithSignDegreeOnly(283.15f) + "/" + session->tempStringWithSignDegreeOnly(283.15f));
    EXPECT_EQ(bracketed->todayLabelText, title("today"));

    // The forecast ends at 10:00 today; the moment is 14:00.
    const auto past = rowOf<KLVTodayWeatherViewModel>(build(romeTime(15, 14), Weather{}, {1, 10}));
    // Today still has steps up to 10:00, so the block is built, but nothing follows 14:00. The
    // temperature must then be absent rather than carried on from the last step.
    EXPECT_FALSE(past->currentTemperature);
    EXPECT_FALSE(past->conditionImage) << "condition 0 has no icon";
}

TEST_F(TodayForecastBuilderTest, FiveDaysAndBarFollowTheForecastsEnd) {
    // 144 hours reach beyond the fifth day, so the five-day limit decides the count. The bar
    // includes both midnights: 24 * 5 + 1 = 121 values.
    const auto rows = build(romeTime(15, 10), Weather{}, {1, 24 * 6});
    EXPECT_EQ(rowOf<KLVWeeklyWeatherViewModel>(rows)->dayItems.size(), 5u);
    EXPECT_EQ(rowOf<KLVColorBarViewModel>(rows)->stepsCount, 5u);
    EXPECT_EQ(rowOf<KLVColorBarViewModel>(rows)->values.size(), 24u * 5 + 1) << "today 00:00 to 00:00 five days on";

    // Ends at 12:00 on the third day: three days, and the bar keeps every step it has.
    const auto shorter = build(romeTime(15, 10), Weather{}, {1, 24 * 2 + 12});
    EXPECT_EQ(rowOf<KLVWeeklyWeatherViewModel>(shorter)->dayItems.size(), 3u);
    EXPECT_EQ(rowOf<KLVColorBarViewModel>(shorter)->stepsCount, 3u);
    EXPECT_EQ(rowOf<KLVColorBarViewModel>(shorter)->values.size(), 24u * 2 + 12 + 1);
}

TEST_F(TodayForecastBuilderTest, BarTypeChoosesTheParameter) {
    const auto session = YQSession::session();
    // The bar type is a session setting, so the value found here is written back at the end for
    // later tests.
    const auto saved = session->widgetBarType();
    Weather w;
    struct Case {
        std::int64_t type;
        double value;
    };
    // Type 1 is wind and 2 is temperature. Both 0 and 3 lead to pressure, so a number outside the
    // two known ones still yields a bar.
    for (const auto& c : {Case{1, w.wind}, Case{2, w.tempK}, Case{0, w.pressure}, Case{3, w.pressure}}) {
        SCOPED_TRACE(c.type);
        session->setWidgetBarType(c.type);
        const auto bar = rowOf<KLVColorBarViewModel>(build(romeTime(15, 10), w));
        ASSERT_FALSE(bar->values.empty());
        // The comparison is with the raw forecast figure, so the bar has to hold kelvin, m/s or
        // the stored pressure and not the user's display units.
        EXPECT_EQ(bar->values.front(), c.value);
        EXPECT_TRUE(bar->leftImage);
    }
    session->setWidgetBarType(saved);
}

// Around a change of the clocks the five days are still five consecutive local days, and the bar
// runs from today's start to the start of the sixth day. Local dates and day lengths from Python's
// zoneinfo (tzdata); the forecast has a step every hour from the local day's start.
TEST_F(TodayForecastBuilderTest, FiveConsecutiveDaysAcrossClockChanges) {
    struct Case {
        const char* zone;
        const char* now;  // local, for the trace
        Date at;
        std::vector<std::string> days;  // day of the month of each day item
        std::size_t barSteps;          // hours from today's start to the sixth day's, plus one
    };
    const auto utc = [](int y, int mo, int d, int h, int mi = 0) { return testing::utcDate(y, mo, d, h, mi); };
    // Five ordinary days give 121 steps. A day of 25 hours makes 122, one of 23 makes 120, and
    // Troll's two-hour change makes 123. Lord Howe moves by half an hour: the span is 120.5 hours,
    // so the last hourly step that fits is number 120 and the count stays 121.
    const Case cases[] = {
        {"Europe/Madrid", "2026-10-25 00:30", utc(2026, 10, 24, 22, 30), {"25", "26", "27", "28", "29"}, 122},
        {"Europe/Madrid", "2026-03-28 23:30", utc(2026, 3, 28, 22, 30), {"28", "29", "30", "31", "01"}, 120},
        {"America/Nuuk", "2026-03-27 23:30", utc(2026, 3, 28, 1, 30), {"27", "28", "29", "30", "31"}, 120},
        {"America/Santiago", "2026-04-04 00:30", utc(2026, 4, 4, 3, 30), {"04", "05", "06", "07", "08"}, 122},
        {"Antarctica/Troll", "2026-10-25 00:30", utc(2026, 10, 24, 22, 30), {"25", "26", "27", "28", "29"}, 123},
        {"Australia/Lord_Howe", "2026-04-04 01:15", utc(2026, 4, 3, 14, 15), {"04", "05", "06", "07", "08"}, 121},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.zone << " " << c.now);
        zone = namedZone(c.zone);
        // Seven times 24 hours is longer than the longest span here, 122 hours, so the forecast's
        // end does not cut the bar short.
        const auto rows = build(c.at, Weather{}, {1, 24 * 7});
        std::vector<std::string> days;
        for (const auto& item : rowOf<KLVWeeklyWeatherViewModel>(rows)->dayItems) {
            const std::string title = item->title.value_or("");
            // Titles end in a two-digit day of the month. The size check matters because size() -
            // 2 is unsigned and would wrap round for a shorter title, making substr throw.
            days.push_back(title.size() >= 2 ? title.substr(title.size() - 2) : title);
        }
        EXPECT_EQ(days, c.days);
        EXPECT_EQ(rowOf<KLVColorBarViewModel>(rows)->values.size(), c.barSteps);
    }
}

TEST_F(TodayForecastBuilderTest, DaysSplitInThePlacesZone) {
    // 23:30 UTC on 15 December is already 16 December in Auckland (UTC+13).
    zone = namedZone("Pacific/Auckland");
    // Local time is 12:30 on the 16th. The spot still names Rome, so the right day can only come
    // from the zone given to the state.
    const Date now = testing::utcDate(2026, 12, 15, 23, 30);
    const auto week = rowOf<KLVWeeklyWeatherViewModel>(build(now, Weather{}));
    ASSERT_EQ(week->dayItems.size(), 5u);
    EXPECT_EQ(week->dayItems.front()->title,
              text::uppercase(DateFormatter("EEE, dd", Locale::current(), zone).string(now)));
    // The expected title above is made with the same zone, so the literal day number pins the date
    // independently of the formatter.
    EXPECT_NE(week->dayItems.front()->title->find("16"), std::string::npos);
}

}  // namespace
}  // namespace kelvra
