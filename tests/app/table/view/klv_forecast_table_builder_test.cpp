// The table builder on the development backend's forecasts: columns and day headers, the hour
// rows' time spans and night shading, which rows a profile gives, one row-builder context per
// column, the snow profile and the contrast-format ids.

#include "app/table/view/klv_forecast_table_builder.h"

#include <fstream>
#include <memory>
#include <typeinfo>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/table/builders/klv_wind_table_row_builder.h"
#include "app/table/charts/klv_table_charts.h"
#include "app/table/klv_wind_table_value_rows.h"
#include "app/table/klv_wind_table_wind_rows.h"
#include "devbackend/forecasts.h"
#include "platform/foundation/bundle.h"
#include "platform/graphics/graphics_context.h"
#include "platform/graphics/image.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

constexpr double kNow = 1718000000;  // 2024-06-10 06:13 UTC

GFSDataStoragePtr fixtureForecast(int step, double toTs = 0) {
    devbackend::ForecastRequest request;
    request.lat = 43.3;
    request.lon = 5.4;
    request.models = {"gfs27", "ecmwf", "iconglobal"};
    request.forecastFields = {"tides", "solunar", "waves"};
    request.step = step;
    request.fromTs = kNow - 86400;
    request.toTs = toTs;
    return GFSDataStorage::gfsStorageWithDict(devbackend::forecastReply(devbackend::WeatherModel(5), request, kNow));
}

KLVForecastTableProfile::Profile profileWithRows(std::vector<std::string> rows, int type = 1,
                                                 std::optional<std::string> id = "2", std::string name = "Kelvra") {
    nlohmann::json dict = {{"profileName", name}, {"type", type == 1 ? "predefined" : "custom"}, {"tableRows", rows}};
    if (id) dict["colorProfileID"] = *id;
    return KLVForecastTableProfile::initWithDict(dict);
}

TEST(KLVForecastTableBuilder, ColumnsDaysAndTimeSpansOfATenDayForecast) {
    const auto forecast = fixtureForecast(10800);
    const auto profile = profileWithRows({"row_windSpeed", "row_windDirection", "row_airTemperature",
                                          "row_compare_precipitation", "row_tideChart"});
    const auto zone = *TimeZone::named("Europe/Paris");
    const auto vm = KLVForecastTableBuilder().forecastTableViewModelForForecast(forecast, Location(43.3, 5.4), zone,
                                                                                *profile, KLVForecastModelTypeGFS27);
    const auto& items = forecast->gfsDataItems();
    ASSERT_EQ(vm->columns.size(), items.size());
    ASSERT_GT(items.size(), 70u);

    double daysWidth = 0;
    for (const auto& day : vm->dayViews) daysWidth += day->frame().width();
    EXPECT_DOUBLE_EQ(daysWidth, 32.0 * items.size());
    EXPECT_EQ(vm->dayViews.front()->frame().minX(), 0);

    const int offset = zone.secondsFromGMT();
    std::size_t day = 0;
    for (std::size_t i = 0; i < vm->columns.size(); ++i) {
        const auto& column = *vm->columns[i];
        EXPECT_EQ(column.tag(), static_cast<long>(i));
        EXPECT_EQ(column.frame().minX(), 32.0 * i);
        const double local = items[i]->utcts() + offset;
        const bool midnight = i == 0 || std::fmod(local, 86400) < 10800;
        EXPECT_EQ(column.isFirstColumnInDay, midnight) << i;
        if (midnight && i > 0) ++day;
        if (midnight) {
            EXPECT_EQ(vm->dayViews[day]->frame().minX(), 32.0 * i);
        }
        // Every column: day row, hour row, then the profile's rows, stacked.
        ASSERT_GE(column.rows().size(), 2u);
        EXPECT_NE(dynamic_cast<KLVWindTableWindDayRow*>(column.rows()[0].get()), nullptr);
        auto* hour = dynamic_cast<KLVWindTableWindHourRow*>(column.rows()[1].get());
        ASSERT_NE(hour, nullptr);
        EXPECT_EQ(hour->frame.minY(), 30);
        EXPECT_DOUBLE_EQ(hour->startTime, items[i]->utcts() - 5400) << i;  // halfway to the neighbours,
        EXPECT_DOUBLE_EQ(hour->endTime, items[i]->utcts() + 5400) << i;    // mirrored at both ends
        EXPECT_EQ(column.frame().height(), column.rows().back()->frame.maxY());
    }
    EXPECT_EQ(day + 1, vm->dayViews.size());

    // The precipitation compare row is drawn with its chart in the first column only; the tide
    // strip comes with the tides.
    const auto& first = vm->columns.front()->rows();
    const auto chartRow = std::find_if(first.begin(), first.end(), [](const auto& r) {
        return dynamic_cast<KLVWindTableChartPrecipitationRow*>(r.get()) != nullptr;
    });
    ASSERT_NE(chartRow, first.end());
    EXPECT_NE(static_cast<KVLWindTableFullwidthRow*>(chartRow->get())->fullWidthView, nullptr);
    ASSERT_NE(vm->tideView, nullptr);
    EXPECT_EQ(vm->tideView->frame(), Rect(0, 0, 500, 40));
    EXPECT_EQ(vm->tideView->timezoneOffset, offset);
    // One legend line per drawn row below the day row (the hour row's line included).
    ASSERT_NE(vm->legendViewModel, nullptr);
    EXPECT_EQ(vm->legendViewModel->detailedRows.size(), first.size() - 1);
    // The text on weather blocks is off by default: no text legend, even for a predefined profile.
    EXPECT_TRUE(vm->legendViewModel->textLegendRows.empty());
}

// The hour rows of one local day (2026-06-21 unless told) at a place: steps of an hour (unless told)
// from local midnight, with the clock at that day so the zone's current offset is that day's.
struct SunDayTable {
    int offset = 0;
    std::shared_ptr<KLVForecastTableViewModel> table;
    const KLVWindTableWindHourRow& hourRow(int hour) const {
        return static_cast<const KLVWindTableWindHourRow&>(*table->columns.at(hour)->rows()[1]);
    }
};

SunDayTable sunDayTable(const TimeZone& zone, const Location& place, double kDayGMT = 1782000000 /* 2026-06-21 */,
                        int stepHours = 1) {
    testing::ScopedVirtualClock clock(kDayGMT + 43200);
    SunDayTable day;
    day.offset = zone.secondsFromGMT();
    std::vector<GFSDataItemPtr> steps;
    for (int h = 0; h < 24; h += stepHours) {
        steps.push_back(std::make_shared<const GFSDataItem>(Date(kDayGMT - day.offset + h * 3600.0),
                                                            std::vector<KLVForecastParameter>{}));
    }
    const auto forecast = std::make_shared<const GFSDataStorage>(std::nullopt, steps);
    day.table = KLVForecastTableBuilder().forecastTableViewModelForForecast(
        forecast, place, zone, *profileWithRows({"row_windSpeed"}), KLVForecastModelTypeGFS27);
    return day;
}

// The hour row's legend names the spot's zone and its abbreviation at the time the table is made.
TEST(KLVForecastTableBuilder, HourLegendNamesTheZoneAndItsAbbreviationNow) {
    const struct {
        const char* zone;
        const char* title;
    } cases[] = {{"Europe/Madrid", "Time, Europe/Madrid (CEST)"}, {"Europe/Istanbul", "Time, Europe/Istanbul (GMT+3)"}};
    for (const auto& c : cases) {
        sunDayTable(*TimeZone::named(c.zone), Location(40, 0));  // in June
        EXPECT_EQ(KLVWindTableWindHourRow::classLegendTitle(), c.title);
    }
    KLVWindTableWindHourRow::setLegendTitle(std::nullopt);
}

// The night shading follows the sun of the spot's own local day, also where the clock runs a day
// ahead of the longitude (UTC+13 and more near the date line): daylight hours are not shaded and
// the hours around midnight are. Elsewhere the sun times are the ones the table always had.
TEST(KLVForecastTableBuilder, HourRowsShadeTheNightsOfTheSpotsLocalDay) {
    struct Case {
        const char* zone;
        Location place;
        std::optional<std::pair<double, double>> sunriseSunset;  // fixed where the result must not move
    };
    const Case cases[] = {
        {"Pacific/Apia", Location(-13.83, -171.76), std::nullopt},
        {"Pacific/Tongatapu", Location(-21.14, -175.20), std::nullopt},
        {"Pacific/Kiritimati", Location(1.87, -157.43), std::nullopt},
        {"Pacific/Chatham", Location(-43.95, -176.56), std::nullopt},
        {"Pacific/Honolulu", Location(21.31, -157.86), std::pair(1782057023.617, 1782105379.300)},  // 05:50, 19:16
        {"Australia/Sydney", Location(-33.87, 151.21), std::pair(1781989197.398, 1782024829.631)},  // 07:00, 16:53
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        const auto zone = TimeZone::named(c.zone);
        ASSERT_TRUE(zone.has_value());
        const SunDayTable day = sunDayTable(*zone, c.place);
        ASSERT_EQ(day.table->columns.size(), 24u);
        ASSERT_EQ(day.table->dayViews.size(), 1u);
        const double localNoon = 1782000000 + 43200 - day.offset;
        for (int h = 0; h < 24; ++h) {
            // One sunrise and sunset for the whole day, around its noon.
            EXPECT_LT(day.hourRow(h).sunriseTime, localNoon) << h;
            EXPECT_GT(day.hourRow(h).sunsetTime, localNoon) << h;
            EXPECT_EQ(day.hourRow(h).sunriseTime, day.hourRow(0).sunriseTime) << h;
            EXPECT_EQ(day.hourRow(h).sunsetTime, day.hourRow(0).sunsetTime) << h;
        }
        for (int h = 10; h <= 16; ++h) EXPECT_TRUE(day.hourRow(h).nightRects().empty()) << h << ":00";
        for (int h : {23, 0, 1, 2, 3}) {
            const auto& row = day.hourRow(h);
            EXPECT_EQ(row.nightRects(), std::vector<Rect>{row.frame}) << h << ":00";
        }
        if (c.sunriseSunset) {
            EXPECT_NEAR(day.hourRow(0).sunriseTime.value_or(0), c.sunriseSunset->first, 1);
            EXPECT_NEAR(day.hourRow(0).sunsetTime.value_or(0), c.sunriseSunset->second, 1);
        }
    }
}

// Where the sun neither rises nor sets the row knows whether it stays up or down: at Longyearbyen
// (78.22 N) the polar night of 27 October 2026 shades every hour, the midnight sun of 21 June none.
// On 18 April 2026 the sun sets at 00:12 and rises at 01:39, and then no longer sets (libnova's
// ephemeris, the development backend's records): the stretch between the two is the day's only
// night. Tromsø's 20 March 2026 is an ordinary day, shaded as before: true noon about 11:52 CET
// (12:00 GMT, 76 minutes earlier at 18.96° E, an hour later in CET, 7.5 minutes later by the
// equation of time), and at the equinox at 69.65° N about 6 h 10 min from sunrise to noon: sunrise
// about 05:42, sunset about 18:02.
TEST(KLVForecastTableBuilder, HourRowsShadePolarNightsWhollyAndPolarDaysNot) {
    struct Case {
        const char* name;
        Location place;
        double dayGMT;        // the local day's date, 00:00 UTC
        const char* shading;  // per hour from 00:00: N wholly night, D no night, ? partly night
    };
    const Location longyearbyen(78.22, 15.63), tromso(69.65, 18.96);
    const Case cases[] = {
        {"polar night", longyearbyen, 1793059200, "NNNNNNNNNNNNNNNNNNNNNNNN"},
        {"midnight sun", longyearbyen, 1782000000, "DDDDDDDDDDDDDDDDDDDDDDDD"},
        {"the sun sets, rises and no longer sets", longyearbyen, 1776470400, "?N?DDDDDDDDDDDDDDDDDDDDD"},
        {"an ordinary day", tromso, 1773964800, "NNNNNN?DDDDDDDDDDD?NNNNN"},
    };
    const TimeZone zone = *TimeZone::named("Europe/Oslo");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SunDayTable day = sunDayTable(zone, c.place, c.dayGMT);
        ASSERT_EQ(day.table->columns.size(), 24u);
        for (int h = 0; h < 24; ++h) {
            const auto& row = day.hourRow(h);
            const auto night = row.nightRects();
            switch (c.shading[h]) {
                case 'N': EXPECT_EQ(night, std::vector<Rect>{row.frame}) << h << ":00"; break;
                case 'D': EXPECT_TRUE(night.empty()) << h << ":00"; break;
                default:
                    ASSERT_EQ(night.size(), 1u) << h << ":00";
                    EXPECT_LT(night[0].size.width, row.frame.size.width) << h << ":00";
            }
        }
    }
}

// Tromsø on 27 November 2026: the sun rises at 11:20 and sets at 11:42 CET, so the 3-hour step of
// 12:00 (10:30 to 13:30) holds the night before the sunrise and the night after the sunset, and
// shows both, around the day between.
TEST(KLVForecastTableBuilder, HourRowShadesBothNightsAroundAShortDay) {
    const SunDayTable day = sunDayTable(*TimeZone::named("Europe/Oslo"), Location(69.65, 18.96), 1795737600, 3);
    ASSERT_EQ(day.table->columns.size(), 8u);
    const KLVWindTableWindHourRow& noon = day.hourRow(4);
    const std::vector<Rect> night = noon.nightRects();
    ASSERT_EQ(night.size(), 2u);
    const double x = noon.frame.origin.x, w = noon.frame.size.width;
    EXPECT_DOUBLE_EQ(night[0].minX(), x);
    EXPECT_NEAR(night[0].maxX(), x + w * 50 / 180, w * 3 / 180);  // 11:20, within three minutes
    EXPECT_NEAR(night[1].minX(), x + w * 72 / 180, w * 3 / 180);  // 11:42
    EXPECT_DOUBLE_EQ(night[1].maxX(), x + w);
    for (int step : {3, 5}) EXPECT_EQ(day.hourRow(step).nightRects(), std::vector<Rect>{day.hourRow(step).frame});
}

// A table with sun headers of the development backend's hourly forecast for a place in Norway in
// summer time, from the local midnight of a day (given at 00:00 UTC) for `seconds`, made on that day.
std::shared_ptr<KLVForecastTableViewModel> norwegianSummerTable(const Location& place, double dayGMT, double seconds) {
    testing::ScopedVirtualClock clock(dayGMT);
    devbackend::ForecastRequest request;
    request.lat = place.coordinate().latitude;
    request.lon = place.coordinate().longitude;
    request.models = {"gfs27"};
    request.forecastFields = {"solunar"};
    request.step = 3600;
    request.fromTs = dayGMT - 7200;  // local midnight in summer time
    request.toTs = dayGMT + seconds - 7200;
    const auto forecast =
        GFSDataStorage::gfsStorageWithDict(devbackend::forecastReply(devbackend::WeatherModel(1), request, dayGMT));
    return KLVForecastTableBuilder().forecastTableViewModelForForecast(
        forecast, place, *TimeZone::named("Europe/Oslo"), *profileWithRows({"row_windSpeed", "row_solunarSun"}),
        KLVForecastModelTypeGFS27);
}

// The day headers of Longyearbyen as the midnight sun begins (the development backend's sun records,
// from libnova's ephemeris): on 17 April the sun rises and sets, on 18 April it rises at 01:39 and no
// longer sets, from 19 April it does neither. A time the record lacks is not shown, nor read as
// 1970 (which showed as "01:00").
TEST(KLVForecastTableBuilder, DayHeadersShowOnlyTheSunTimesADayHas) {
    constexpr double k2026_04_17 = 1776384000;
    const auto vm = norwegianSummerTable(Location(78.22, 15.63), k2026_04_17, 4 * 86400);
    ASSERT_GE(vm->dayViews.size(), 4u);
    struct Expected {
        bool rise, set;
    };
    const Expected expected[] = {{true, true}, {true, false}, {false, false}, {false, false}};
    for (std::size_t d = 0; d < 4; ++d) {
        SCOPED_TRACE(d);
        const auto& day = *vm->dayViews[d];
        EXPECT_EQ(day.rise().has_value(), expected[d].rise);
        EXPECT_EQ(day.set().has_value(), expected[d].set);
        EXPECT_EQ(day.riseLabel()->isHidden(), !expected[d].rise);
        EXPECT_EQ(day.setLabel()->isHidden(), !expected[d].set);
        for (const auto& time : {day.rise(), day.set()}) {
            if (time) { EXPECT_GE(*time, Date(k2026_04_17 - 7200)); }
        }
    }
    // 01:39 local time on the 18th, to the minute.
    ASSERT_TRUE(vm->dayViews[1]->rise());
    EXPECT_NEAR(vm->dayViews[1]->rise()->seconds, k2026_04_17 + 86400 - 7200 + 99 * 60, 60);
}

// Tromsø as the midnight sun ends: the development backend sends the polar day's last set at 00:36
// on 26 July and the day's rise at 01:06 with its set at 00:12 the next day. The header of 26 July
// shows that rise and set.
TEST(KLVForecastTableBuilder, DayHeaderShowsTheSunriseOfTheDayTheMidnightSunEnds) {
    constexpr double k2026_07_26 = 1785024000;
    const auto vm = norwegianSummerTable(Location(69.65, 18.96), k2026_07_26, 23 * 3600);
    ASSERT_EQ(vm->dayViews.size(), 1u);
    const auto& day = *vm->dayViews[0];
    // 01:06 and 00:12 local time, to the minute.
    ASSERT_TRUE(day.rise() && day.set());
    EXPECT_NEAR(day.rise()->seconds, k2026_07_26 - 7200 + 66 * 60, 60);
    EXPECT_NEAR(day.set()->seconds, k2026_07_26 + 86400 - 7200 + 12 * 60, 60);
    EXPECT_FALSE(day.riseLabel()->isHidden());
    EXPECT_FALSE(day.setLabel()->isHidden());
}

TEST(KLVForecastTableBuilder, OneStepMirrorsItsSpanAndNoStepsMakeNoColumns) {
    const auto all = fixtureForecast(3600);
    const auto one = std::make_shared<const GFSDataStorage>(all->forecastDate(),
                                                            std::vector<GFSDataItemPtr>{all->gfsDataItems()[5]});
    const auto profile = profileWithRows({"row_windSpeed"});
    const auto vm = KLVForecastTableBuilder().forecastTableViewModelForForecast(one, Location(43.3, 5.4), TimeZone::gmt(),
                                                                                *profile, KLVForecastModelTypeGFS27);
    ASSERT_EQ(vm->columns.size(), 1u);
    EXPECT_TRUE(vm->columns[0]->isFirstColumnInDay);
    const auto* hour = static_cast<KLVWindTableWindHourRow*>(vm->columns[0]->rows()[1].get());
    EXPECT_EQ(hour->startTime, one->gfsDataItems()[0]->utcts());
    EXPECT_EQ(hour->endTime, one->gfsDataItems()[0]->utcts());

    const auto none = std::make_shared<const GFSDataStorage>(std::nullopt, std::vector<GFSDataItemPtr>{});
    const auto empty = KLVForecastTableBuilder().forecastTableViewModelForForecast(
        none, Location(43.3, 5.4), TimeZone::gmt(), *profile, KLVForecastModelTypeGFS27);
    EXPECT_TRUE(empty->columns.empty());
    EXPECT_TRUE(empty->dayViews.empty());
    EXPECT_NE(empty->legendViewModel, nullptr);
    EXPECT_EQ(empty->tideView, nullptr);
}

// The pixels of a row drawn alone, cut to its frame.
std::vector<std::uint8_t> rowPixels(KLVWindTableRow& row) {
    return renderImage(row.frame.size, 2, false, [&](GraphicsContext& context) {
               context.translate(-row.frame.minX(), -row.frame.minY());
               row.drawInContext(context);
           }).rgbaPixels();
}

// Every row-builder row of a column is asked for with one context, made once for the column, and
// comes out as a context of its own gives it: the same class, height and picture. Rows the table
// builder makes itself need no context.
TEST(KLVForecastTableBuilder, OneRowBuilderContextPerColumnGivesTheSameRows) {
    struct Case {
        std::int64_t type;
        std::uint64_t model;  // 0: the default model
    };
    // Every row type a row builder serves, some with a model of their own; the NAM has no data
    // here, so its wind row falls back to the GFS.
    const Case cases[] = {
        {1, 0},  {1, KLVForecastModelTypeECMWF}, {1, KLVForecastModelTypeNAM}, {2, 0},  {3, 0},  {4, 0},
        {4, KLVForecastModelTypeIconGlobal},     {5, 0},  {6, 0},  {7, 0},  {8, 0},  {9, 0},  {10, 0}, {11, 0},
        {13, 0}, {14, 0}, {15, 0}, {16, 0}, {17, 0}, {18, 0}, {19, 0}, {23, 0}, {24, 0}, {28, 0}, {33, 0},
        {34, 0}, {35, 0}, {36, 0}, {37, 0}, {38, 0}, {39, 0}, {40, 0}, {41, 0}, {42, 0}, {43, 0}, {44, 0},
        {45, 0},
    };
    const auto forecast = fixtureForecast(10800, kNow - 86400 + 6 * 10800);
    const auto& items = forecast->gfsDataItems();
    ASSERT_GE(items.size(), 4u);
    const Location place(43.3, 5.4);
    const auto zone = *TimeZone::named("Europe/Paris");
    auto profile = profileWithRows({});
    for (const Case& c : cases) profile->tableRows.emplace_back(c.type, c.model, true);

    const auto contextsBefore = KLVWindTableRowBuilderContext::instancesMade();
    const auto vm =
        KLVForecastTableBuilder().forecastTableViewModelForForecast(forecast, place, zone, *profile, KLVForecastModelTypeGFS27);
    EXPECT_EQ(KLVWindTableRowBuilderContext::instancesMade() - contextsBefore, items.size());
    ASSERT_EQ(vm->columns.size(), items.size());

    const auto builders = KLVWindTableRowCompoundBuilder::builderForAllRows();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto& rows = vm->columns[i]->rows();
        std::size_t next = 2;  // under the day and hour rows
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << "column " << i << ", row type " << c.type << ", model " << c.model);
            const KLVWindTableRowBuilderContext own(forecast, place, items[i > 0 ? i - 1 : 0], items[i],
                                                    items[std::min(i + 1, items.size() - 1)], true, zone, false);
            const KLVForecastTableRow asked(c.type, c.model == 0 ? static_cast<std::uint64_t>(KLVForecastModelTypeGFS27) : c.model,
                                           true);
            auto expected = builders->rowForRow(asked, own);
            if (!expected) expected = builders->rowForRow(asked.copyWithModel(KLVForecastModelTypeGFS27), own);
            if (!expected) continue;
            ASSERT_LT(next, rows.size());
            KLVWindTableRow& got = *rows[next++];
            const KLVWindTableRow& gotRef = got;
            const KLVWindTableRow& expectedRef = *expected;
            ASSERT_EQ(typeid(gotRef), typeid(expectedRef));
            EXPECT_EQ(got.frame.height(), expected->frame.height() > 0 ? expected->frame.height() : expected->rowHeight());
            expected->frame = got.frame;
            EXPECT_EQ(rowPixels(got), rowPixels(*expected));
        }
        EXPECT_EQ(next, rows.size()) << "column " << i;
    }

    // The rows the table builder makes itself.
    const auto own = profileWithRows({"row_tideChart", "row_solunarForecast", "row_solunarMoon", "row_compare_precipitation"});
    const auto ownBefore = KLVWindTableRowBuilderContext::instancesMade();
    const auto ownVm =
        KLVForecastTableBuilder().forecastTableViewModelForForecast(forecast, place, zone, *own, KLVForecastModelTypeGFS27);
    EXPECT_GT(ownVm->columns.front()->rows().size(), 2u);
    EXPECT_EQ(KLVWindTableRowBuilderContext::instancesMade(), ownBefore);
}

TEST(KLVForecastTableBuilder, ContrastFormatForTheListedIdsAndForNoId) {
    struct Case {
        std::optional<std::string> id;
        bool contrast;
    };
    for (const Case& c : {Case{"155017", true}, Case{"2", true}, Case{"171394", true}, Case{"155018", false},
                          Case{std::nullopt, true}}) {
        EXPECT_EQ(KLVUsesContrastFormatForWind(*profileWithRows({"row_windSpeed"}, 1, c.id)), c.contrast)
            << c.id.value_or("none");
    }
}

TEST(KLVForecastTableBuilder, SnowProfileSplitsAndRemapsItsRows) {
    auto snow = profileWithRows({}, 1, "7", "Snow");
    snow->tableRows = {KLVForecastTableRow(5, 0, true),  KLVForecastTableRow(5, 6, true),
                       KLVForecastTableRow(25, 1, true), KLVForecastTableRow(35, 1, true),
                       KLVForecastTableRow(1, 1, true),  KLVForecastTableRow(25, 1, false)};
    const auto rows = KLVForecastTableBuilder::p_mutateSnowProfile(*snow);
    const std::vector<KLVForecastTableRow> expected = {
        KLVForecastTableRow(7, 0, true),  KLVForecastTableRow(6, 5, true),  KLVForecastTableRow(7, 6, true),
        KLVForecastTableRow(6, 6, true),  KLVForecastTableRow(25, 5, true), KLVForecastTableRow(35, 5, true),
        KLVForecastTableRow(1, 1, true),  KLVForecastTableRow(25, 1, false)};
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i], expected[i]) << i;
        EXPECT_EQ(rows[i].isEnabled(), expected[i].isEnabled()) << i;
    }
    // A custom profile of that name, or a predefined one of another name, keeps its rows.
    snow->type = 2;
    EXPECT_EQ(KLVForecastTableBuilder::p_mutateSnowProfile(*snow), snow->tableRows);
}

}  // namespace
}  // namespace kelvra
