// The favourites widget's builders: which rows a spot or station gives for the bar type, its data
// and loading; the days row's markers and weekdays by zone, with no calendar made per rebuild; the
// station reading's age limit; the header's refresh arrow, the empty banner and the renewal of the
// station rows.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "app/form/cells/charts/klv_color_bar_cell.h"
#include "app/form/cells/labels_buttons/klv_detailed_label_cell.h"
#include "app/root/klv_app_link.h"
#include "app/widgets/favorites/klv_favorite_spot_view_model_builder.h"
#include "app/widgets/favorites/klv_favorites_widget_state.h"
#include "app/widgets/favorites/klv_favorites_widget_view_models_builder.h"
#include "app/forecast/today_forecast.h"
#include "platform/foundation/calendar.h"
#include "platform/foundation/notification_center.h"
#include "app/styles/gfs_wind_view_helper.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

constexpr double kHour = 3600;
// 2023-11-14 22:13:20 UTC, a Tuesday.
constexpr double kNow = 1'700'000'000;

// The zone is GMT, so a spot's local days line up with the UTC days used by `forecast()` unless a
// test changes the zone.
KLVSpotViewModel item(const std::string& id, std::int32_t type = KLVSpotViewModelTypeSpot) {
    KLVSpotViewModel spot;
    spot.ID = id;
    spot.name = spot.simplifiedName = "Spot " + id;
    spot.type = type;
    spot.lat = 36;
    spot.lon = -5.6;
    spot.timeZoneName = "GMT";
    return spot;
}

// Hourly steps over nine days from the start of today (GMT) at `kelvin`, with `precipitation` mm
// in the 23:00 step of the days listed.
GFSDataStoragePtr forecast(double kelvin = 290, std::vector<std::pair<int, double>> rain = {}) {
    // `kNow` leaves 80,000 seconds over whole days, which is 22:13:20, so the start is
    // 1,699,920,000, midnight of that Tuesday.
    const double start = kNow - std::fmod(kNow, 86400);
    std::vector<GFSDataItemPtr> items;
    // Nine days make 216 steps. Today and the seven days after it are covered in full, with one
    // more day behind them.
    for (int h = 0; h < 9 * 24; ++h) {
        std::vector<KLVForecastParameter> values{
            {KLVForecastModelTypeGFS27, KLVForecastParameterTypeTemperature, kelvin},
            {KLVForecastModelTypeGFS27, KLVForecastParameterTypeWindSpeed, 7},
            {KLVForecastModelTypeGFS27, KLVForecastParameterTypeWindDirection, 90}};
        for (const auto& [day, mm] : rain) {
            // Day 0 gets its rain at step 23 and day 2 at step 71. The 23:00 step of today is
            // still ahead of `kNow`. Steps without rain have no precipitation value at all, not a
            // zero.
            if (h == day * 24 + 23) values.emplace_back(KLVForecastModelTypeGFS27, KLVForecastParameterTypePrecipitation, mm);
        }
        items.push_back(std::make_shared<GFSDataItem>(Date(start + h * kHour), values));
    }
    return std::make_shared<GFSDataStorage>(Date(start), items);
}

class FavoriteRowBuilderTest : public ::testing::Test {
protected:
    KLVFavoriteSpotViewModelBuilder builder() const {
        // The prefix becomes part of the row identifiers, which a test below looks for.
        KLVFavoriteSpotViewModelBuilder b("abcd");
        // Reads the fixture's field at each call, so a test can change `barType` at any moment.
        // The captured `this` means a builder must not outlive its test.
        b.barType = [this] { return barType; };
        return b;
    }
    // Holds the time at `kNow`, on which today's weekday and the age of station readings depend.
    testing::ScopedVirtualClock clock{kNow};
    std::int64_t barType = 1;
};

TEST_F(FavoriteRowBuilderTest, SpotRowsFollowTheBarTypeTheForecastAndTheLoad) {
    // A forecast that exists but has no steps is another input than a null one: it still gives
    // three rows, as the last case shows.
    const auto empty = std::make_shared<GFSDataStorage>(std::nullopt, std::vector<GFSDataItemPtr>{});
    struct Case {
        const char* name;
        std::int64_t bar;
        GFSDataStoragePtr forecast;
        bool loading;
        std::size_t rows;
        std::uint64_t corners;
        bool temperature;
    };
    // Bar type 0 leaves one row whatever else is given. With a bar, either a forecast or a running
    // load brings the bar and days rows. The temperature needs actual steps, so the loading and
    // empty cases lack it.
    const Case cases[] = {
        {"forecast", 1, forecast(), false, 3, 3, true},
        {"bar off ignores the forecast", 0, forecast(), false, 1, 15, false},
        {"bar off while loading", 0, nullptr, true, 1, 15, false},
        {"loading without forecast", 2, nullptr, true, 3, 3, false},
        {"nothing", 1, nullptr, false, 1, 15, false},
        {"forecast without steps", 3, empty, false, 3, 15, false},
    };
    const auto lone = KLVFavoriteSpotCompactCellStyle::noForecastSpotStyleFromStyle(
        KLVFavoriteSpotCompactCellStyle::sharedSpotStyle());
    for (const Case& c : cases) {
        barType = c.bar;
        const auto rows = builder().viewModelsForSpot(item("7"), c.forecast, c.loading);
        ASSERT_EQ(rows.size(), c.rows) << c.name;
        const auto main = std::dynamic_pointer_cast<KLVFavoriteSpotCompactViewModel>(rows[0]);
        ASSERT_TRUE(main) << c.name;
        EXPECT_EQ(main->contentBGCornerType, c.corners) << c.name;
        EXPECT_EQ(main->temperature.has_value(), c.temperature) << c.name;
        // The insets and the corner value go together: a main row with 15 has the insets of a row
        // standing alone, even in the empty-forecast case where two rows follow it.
        EXPECT_EQ(main->style->bgContentInsets == lone->bgContentInsets, c.corners == 15) << c.name;
        EXPECT_NE(main->identifier().find("abcd"), std::string::npos) << c.name;
        if (c.rows == 3) {
            // The bar and days rows extend the main row's identifier, so the three stay distinct
            // and can be traced to one spot.
            EXPECT_EQ(rows[1]->identifier(), main->identifier() + "&bar") << c.name;
            EXPECT_EQ(rows[2]->identifier(), main->identifier() + "&days") << c.name;
            EXPECT_EQ(std::dynamic_pointer_cast<KLVColorBarViewModel>(rows[1])->stepsCount, 7u) << c.name;
        }
    }
}

TEST_F(FavoriteRowBuilderTest, DaysRowMarksRainAndSnowAboveOneMillimetre) {
    // The temporary storage lives only until the end of this statement, so the builder has to
    // finish reading the steps within the call. The argument 7 gives eight entries: today and
    // seven days after it.
    const auto row = builder().p_daysViewModel(forecast(290, {{1, 1.0}, {2, 1.1}}).get()->gfsDataItems(),
                                               TimeZone::gmt(), 7);
    ASSERT_EQ(row->daysAttributedStrings.size(), 8u);
    ASSERT_EQ(row->conditionsForDays.size(), 8u);
    EXPECT_EQ(row->conditionsForDays[1], 0u) << "1.0 mm is not enough";
    EXPECT_EQ(row->conditionsForDays[2], 1u);
    // The temperature is exactly 273.15 K, and the mark turns from 1 to 2. Rain therefore needs
    // air strictly above freezing, just as a mark needs strictly more than 1 mm.
    const auto cold = builder().p_daysViewModel(forecast(273.15, {{2, 1.1}})->gfsDataItems(), TimeZone::gmt(), 7);
    EXPECT_EQ(cold->conditionsForDays[2], 2u) << "at freezing it snows";
    EXPECT_EQ(cold->daysAttributedStrings[0].string(), "TUE");
}

// Around a change of the clocks the days row names eight consecutive local days, and the bar
// holds the steps from today's start to the start of the eighth day. Weekdays and day lengths from
// Python's zoneinfo (tzdata); the steps fall on every whole UTC hour.
TEST_F(FavoriteRowBuilderTest, DaysAndBarStepByLocalDaysAcrossClockChanges) {
    // The number of steps is the hours in seven local days plus one, since both ends count. Madrid
    // has 7 * 24 + 1 = 169 hours and so 170 steps, Nuuk 167 and 168, Troll 166 and 167. Adding 7 *
    // 86400 seconds would give 169 steps for all three.
    struct Case {
        const char* zone;
        double now;
        std::vector<std::string> weekdays;
        std::size_t barSteps;
    };
    const Case cases[] = {
        // 00:30 on Sunday 25 October 2026, the 25-hour day.
        {"Europe/Madrid", 1'792'881'000, {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT", "SUN"}, 170},
        // 23:30 on Friday 27 March 2026; Saturday has 23 hours.
        {"America/Nuuk", 1'774'661'400, {"FRI", "SAT", "SUN", "MON", "TUE", "WED", "THU", "FRI"}, 168},
        // 23:30 on Saturday 28 March 2026; Sunday has 22 hours.
        {"Antarctica/Troll", 1'774'740'600, {"SAT", "SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"}, 167},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        // The clock moves before the rows are built, because the builder takes today from it.
        clock.clock().setNow(c.now);
        std::vector<GFSDataItemPtr> items;
        // Rounds down to a whole UTC hour, so that steps fall exactly on the local midnights of
        // these zones and both ends of the bar are hit.
        const double hour0 = c.now - std::fmod(c.now, kHour);
        // Starts well before today's local midnight and ends after the eighth day begins, so the
        // bar has to cut the steps at both ends itself.
        for (int h = -3 * 24; h < 10 * 24; ++h) {
            items.push_back(std::make_shared<GFSDataItem>(
                Date(hour0 + h * kHour),
                std::vector<KLVForecastParameter>{{KLVForecastModelTypeGFS27, KLVForecastParameterTypeWindSpeed, 7}}));
        }
        const TimeZone zone = *TimeZone::named(c.zone);
        const auto days = builder().p_daysViewModel(items, zone, 7);
        std::vector<std::string> weekdays;
        for (const auto& day : days->daysAttributedStrings) weekdays.push_back(day.string());
        EXPECT_EQ(weekdays, c.weekdays);
        EXPECT_EQ(builder().p_barViewModel(items, zone, 7)->values.size(), c.barSteps);
    }
}

// A spot's rows are rebuilt on every publish: its zone's calendar and weekday names are made once,
// not per row or per day, and each zone keeps its own (22:13 UTC on Tuesday is Wednesday in Tokyo).
TEST_F(FavoriteRowBuilderTest, RebuildsMakeNoCalendarAndEachZoneKeepsItsWeekdays) {
    // Goes through `viewModelsForSpot`, the way a publish does, so the count takes in calendars
    // made anywhere along that path and not just for the days row.
    const auto firstDay = [this](const char* zone) {
        auto spot = item("9");
        spot.timeZoneName = zone;
        const auto rows = builder().viewModelsForSpot(spot, forecast(), false);
        // The lambda returns a string, so a failed check can't leave it early. The cast below
        // gives null for a wrong row, and the caller then gets an empty text.
        EXPECT_EQ(rows.size(), 3u) << zone;
        const auto days = std::dynamic_pointer_cast<KLVFavoritesWidgetDaysViewModel>(rows.back());
        return days ? days->daysAttributedStrings.at(0).string() : std::string();
    };
    EXPECT_EQ(firstDay("GMT"), "TUE");  // the session's and the sun tables' own calendars made
    const auto fresh = Calendar::instancesMade();
    // Chatham is 13 hours 45 minutes ahead of UTC in November, so it is already 11:58 on Wednesday
    // there.
    EXPECT_EQ(firstDay("Pacific/Chatham"), "WED");
    EXPECT_LE(Calendar::instancesMade() - fresh, 1u) << "one calendar for a zone not seen before";

    // Tokyo's calendar is made before the count is taken. The calls after it alternate between two
    // zones, so keeping only the zone used last would make new calendars and fail.
    firstDay("Asia/Tokyo");
    const auto before = Calendar::instancesMade();
    EXPECT_EQ(firstDay("GMT"), "TUE");
    EXPECT_EQ(firstDay("Asia/Tokyo"), "WED");
    EXPECT_EQ(firstDay("GMT"), "TUE");
    EXPECT_EQ(Calendar::instancesMade(), before);
}

// Each day's marks read only the steps near that day: zones far from UTC either way mark the same
// days as a calculator over the whole forecast.
TEST_F(FavoriteRowBuilderTest, DayMarksMatchTheWholeForecastInEveryZone) {
    // Hourly steps from a day before now: air around freezing in a slow swing with an hourly
    // ripple, and showers of 0.6 mm every seventh hour (more than one millimetre wherever two fall
    // in a period).
    std::vector<GFSDataItemPtr> items;
    // Starts a day early because a zone behind or ahead of UTC has its own start of today. The
    // remainder test also holds for negative hours: -21 % 7 is 0.
    for (int h = -24; h < 10 * 24; ++h) {
        items.push_back(std::make_shared<GFSDataItem>(
            Date(kNow + h * kHour),
            std::vector<KLVForecastParameter>{
                {KLVForecastModelTypeGFS27, KLVForecastParameterTypeTemperature,
                 273.15 + 2 * std::sin(h / 30.0) + 1.5 * std::sin(h / 2.0)},
                {KLVForecastModelTypeGFS27, KLVForecastParameterTypePrecipitation, h % 7 == 0 ? 0.6 : 0.0}}));
    }
    std::size_t marked = 0, snow = 0;
    // The first two names after GMT lie 14 hours ahead of UTC and 11 hours behind it, where a
    // window of steps that is too narrow would lose part of a day first.
    for (const char* name : {"GMT", "Pacific/Kiritimati", "Pacific/Pago_Pago", "America/Santiago", "Europe/Madrid"}) {
        const auto zone = TimeZone::named(name);
        ASSERT_TRUE(zone) << name;
        const auto row = builder().p_daysViewModel(items, *zone, 7);
        ASSERT_EQ(row->conditionsForDays.size(), 8u) << name;
        for (int k = 0; k <= 7; ++k) {
            // Reads every step, which makes it the reference for the builder's narrower reading.
            // None of these zones changes its clocks in this week, so adding k * 86400 seconds
            // lands in the k-th local day.
            const KLVTodayForecastParameterCalculator whole(*zone, Date(kNow + k * 86400.0), items);
            // The same rule as for the row: more than 1 mm gives a mark, 1 for air above freezing
            // and 2 at or below it.
            const std::uint64_t expected = whole.precipitationMM() > 1
                                               ? (whole.avgDayAirTempK() > 273.15 ? 1u : 2u)
                                               : 0u;
            EXPECT_EQ(row->conditionsForDays[k], expected) << name << " day " << k;
            marked += expected != 0;
            snow += expected == 2;
        }
    }
    // Without these counts the loop could pass on days that have no marks at all. More marks than
    // snow means that some of them are rain.
    EXPECT_GT(marked, snow) << "both marks are tried";
    EXPECT_GT(snow, 0u);
}

TEST_F(FavoriteRowBuilderTest, StationReadingsOfTenHoursAreNotShown) {
    const auto station = item("m1", KLVSpotViewModelTypeMeteostation);
    // Speed and direction carry the same time, so together they form one reading that is `age`
    // seconds old.
    const auto reading = [](double age) {
        return std::make_shared<KLVMeteostationData>(std::vector<KLVMeteosationMetering>{
            {Date(kNow - age), KLVForecastParameterTypeWindSpeed, 5.0},
            {Date(kNow - age), KLVForecastParameterTypeWindDirection, 180.0}});
    };
    // Makes a new builder on each call, and that builder asks for `barType` anew, so setting the
    // field between calls is enough.
    const auto row = [&](double age, bool loading = false) {
        return std::dynamic_pointer_cast<KLVFavoriteSpotCompactViewModel>(
            builder().viewModelsForMeteostation(station, reading(age), loading).at(0));
    };
    // Ten hours are 36,000 seconds. At 35,999 the reading is shown, and at 36,000 it is gone, so
    // the limit itself counts as too old.
    const auto fresh = row(35999);
    EXPECT_TRUE(fresh->wind);
    EXPECT_TRUE(fresh->subtitle);
    EXPECT_EQ(fresh->meteostationDataObtainDate, Date(kNow - 35999));
    EXPECT_EQ(fresh->contentBGCornerType, 15u);
    EXPECT_FALSE(row(36000)->wind);
    // While loading, the wind is present even for a reading that is too old, but the subtitle is
    // not.
    const auto loading = row(36000, true);
    EXPECT_TRUE(loading->wind) << "a load shows the spinner in the wind's place";
    EXPECT_FALSE(loading->subtitle);
    barType = 0;
    EXPECT_FALSE(row(60, true)->wind) << "bar off: title only";
}

TEST_F(FavoriteRowBuilderTest, StationRowShowsTheLatestReadingOfTheSeries) {
    // Ten hours of readings: the oldest is calm and out of date, the latest 20 min old and windy.
    std::vector<KLVMeteosationMetering> series;
    // Runs from the oldest to the latest. The first reading is 1200 + 36,000 = 37,200 seconds old,
    // past the limit, so taking the first of the series would hide the wind and taking any other
    // early one would show 1 m/s.
    for (int i = 10; i >= 0; --i) {
        const Date at(kNow - 1200 - i * kHour);
        series.emplace_back(at, KLVForecastParameterTypeWindSpeed, i == 0 ? 12.0 : 1.0);
        series.emplace_back(at, KLVForecastParameterTypeWindDirection, i == 0 ? 270.0 : 90.0);
    }
    const auto data = std::make_shared<KLVMeteostationData>(series);
    const auto station = item("m1", KLVSpotViewModelTypeMeteostation);
    const auto row = std::dynamic_pointer_cast<KLVFavoriteSpotCompactViewModel>(
        builder().viewModelsForMeteostation(station, data, false).at(0));
    ASSERT_TRUE(row->wind) << "the latest reading is recent";
    EXPECT_EQ(row->meteostationDataObtainDate, Date(kNow - 1200));
    // The last two entries are the speed and direction of the latest reading. A row built from
    // them alone gives the wind text to expect, without fixing its units or format here.
    const auto latestOnly = std::dynamic_pointer_cast<KLVFavoriteSpotCompactViewModel>(
        builder().viewModelsForMeteostation(
            station, std::make_shared<KLVMeteostationData>(std::vector<KLVMeteosationMetering>(series.end() - 2, series.end())),
            false).at(0));
    EXPECT_EQ(row->wind, latestOnly->wind);
}

// Sets the bar type to 1 for the inner spot builder, so the number of rows does not depend on a
// stored setting.
std::shared_ptr<KLVFavoritesWidgetViewModelsBuilder> listBuilder() {
    auto builder = std::make_shared<KLVFavoritesWidgetViewModelsBuilder>();
    builder->favoriteSpotBuilder()->barType = [] { return std::int64_t{1}; };
    return builder;
}

TEST(FavoritesWidgetViewModelsBuilder, NoItemsGiveHeaderAndBannerThatOpensTheSearch) {
    auto builder = listBuilder();
    int tapped = 0;
    builder->onEmptyFavHeaderPressed = [&] { ++tapped; };
    KLVFavoritesWidgetState state;
    // With neither items nor title the one row is the banner. The title is read at each build, so
    // setting it afterwards is enough to get the header.
    EXPECT_EQ(builder->viewModelsForState(state).size(), 1u) << "no title, no header";
    builder->title = "Favourites";
    const auto rows = builder->viewModelsForState(state);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->identifier(), builder->vmPrefix() + "-header");
    EXPECT_EQ(rows[1]->identifier(), builder->vmPrefix() + "-empty");
    const auto banner = std::dynamic_pointer_cast<KLVDetailedLabelViewModel>(rows[1]);
    // Checked before the call below, because calling an empty handler would throw.
    ASSERT_TRUE(banner && banner->onSelect());
    banner->onSelect()(banner);
    EXPECT_EQ(tapped, 1);
}

TEST(FavoritesWidgetViewModelsBuilder, RefreshArrowOnlyWhenDataCanBeRefreshed) {
    auto builder = listBuilder();
    builder->title = "Favourites";
    KLVFavoritesWidgetState state;
    // The header reflects the state at the time it was built, so the test makes another one after
    // `canRefresh` is set.
    auto header = std::dynamic_pointer_cast<KLVDetailedLabelViewModel>(builder->headerViewModelForState(state));
    EXPECT_FALSE(header->style->arrowImage);
    EXPECT_FALSE(header->onArrowDidPress);

    builder->p_onRefreshButtonDidPressed();  // nothing set: nothing happens
    int pressed = 0;
    builder->onRefreshButtonDidPressed = [&] { ++pressed; };
    state.canRefresh = true;
    header = std::dynamic_pointer_cast<KLVDetailedLabelViewModel>(builder->headerViewModelForState(state));
    EXPECT_TRUE(header->style->arrowImage);
    EXPECT_EQ(header->style->fixedArrowImageWidth, 18);
    ASSERT_TRUE(header->onArrowDidPress);
    // Goes through the header's own handler, so the count shows that the arrow leads to the
    // callback set on the builder.
    header->onArrowDidPress(header);
    EXPECT_EQ(pressed, 1);
}

TEST(FavoritesWidgetViewModelsBuilder, TwoBuildersNeverShareIdentifiers) {
    auto a = listBuilder();
    auto b = listBuilder();
    a->title = b->title = "Favourites";
    KLVFavoritesWidgetState state;
    state.spots = {item("1")};
    const auto rowsA = a->viewModelsForState(state);
    const auto rowsB = b->viewModelsForState(state);
    ASSERT_EQ(rowsA.size(), rowsB.size());
    // The prefix of four characters belongs to the builder and is part of the identifiers. Two
    // lists showing the same spot therefore stay apart, header included.
    EXPECT_EQ(a->vmPrefix().size(), 4u);
    for (std::size_t i = 0; i < rowsA.size(); ++i) EXPECT_NE(rowsA[i]->identifier(), rowsB[i]->identifier());
}

TEST(FavoritesWidgetViewModelsBuilder, StationRowsGetTheirDataAndAreRenewedInPlace) {
    testing::ScopedVirtualClock clock{kNow};
    auto builder = listBuilder();
    KLVFavoritesWidgetState state;
    // No title is set, so there is no header: rows 0 to 2 are the spot's card, row 3 is m1 and row
    // 4 is m2, for which there is no reading.
    state.spots = {item("1"), item("m1", KLVSpotViewModelTypeMeteostation), item("m2", KLVSpotViewModelTypeMeteostation)};
    state.forecastsBySpotID = KLVFavoritesWidgetState::Forecasts{{"1", forecast()}};
    state.dataByMeteostationID = KLVFavoritesWidgetState::StationData{
        {"m1", std::make_shared<KLVMeteostationData>(std::vector<KLVMeteosationMetering>{
                   {Date(kNow - 60), KLVForecastParameterTypeWindSpeed, 5.0}})}};
    const auto rows = builder->viewModelsForState(state);
    ASSERT_EQ(rows.size(), 5u) << "spot card of three rows, two stations";
    const auto station = std::dynamic_pointer_cast<KLVFavoriteSpotCompactViewModel>(rows[3]);
    ASSERT_TRUE(station && station->subtitle);
    // A copy, because the renewal below changes this same object.
    const std::string before = *station->subtitle;

    // The reading is now 7260 seconds old, still well under ten hours, so it stays visible and
    // only the text about its age has to change.
    clock.advance(7200);
    const auto renewed = builder->actualizedMeteostationViewModels(rows);
    ASSERT_EQ(renewed.size(), 1u) << "only the station with a reading";
    // The same object comes back with a new subtitle. Rows of spots, and stations without a
    // reading, are left out of the result.
    EXPECT_EQ(renewed[0], rows[3]);
    EXPECT_NE(*station->subtitle, before);
    EXPECT_TRUE(builder->actualizedMeteostationViewModels({rows[0], rows[1]}).empty());
}

// The latest reading of one station: `speed` m/s a minute ago.
KLVFavoritesWidgetState::StationData stationReading(const std::string& id, double speed) {
    return KLVFavoritesWidgetState::StationData{
        {id, std::make_shared<KLVMeteostationData>(std::vector<KLVMeteosationMetering>{
                 {Date(kNow - 60), KLVForecastParameterTypeWindSpeed, speed}})}};
}

// Spot 1 and station 1 are two rows with identifiers of their own: a new reading renews the
// station's row only, and a selection names the station.
TEST(FavoritesWidgetViewModelsBuilder, ASpotAndAStationOfOneIdAreTwoRows) {
    testing::ScopedVirtualClock clock{kNow};
    auto builder = listBuilder();
    KLVFavoritesWidgetState state;
    // The two share the identifier "1" and differ only in type, so anything keyed by the
    // identifier alone would mix them up.
    state.spots = {item("1"), item("1", KLVSpotViewModelTypeMeteostation)};
    const auto reading = [](double speed) { return stationReading("1", speed); };
    state.forecastsBySpotID = KLVFavoritesWidgetState::Forecasts{{"1", forecast()}};
    state.dataByMeteostationID = reading(5);
    const auto shown = builder->viewModelsForState(state);
    ASSERT_EQ(shown.size(), 4u) << "spot card of three rows, station";
    const auto station = std::dynamic_pointer_cast<KLVFavoriteSpotCompactViewModel>(shown[3]);
    ASSERT_TRUE(station && station->isMeteostation);
    std::set<std::string> identifiers;
    for (const auto& row : shown) identifiers.insert(row->identifier());
    EXPECT_EQ(identifiers.size(), shown.size()) << "no two rows share an identifier";
    // Row identifiers can be read as app links. The spot's row names a spot, while the station's
    // row names a station and leaves the spot empty, so a selection can't open the wrong one.
    const KLVAppLink spotLink = KLVAppLink::fromURLString(shown[0]->identifier());
    const KLVAppLink stationLink = KLVAppLink::fromURLString(station->identifier());
    EXPECT_EQ(spotLink.spotID, "1");
    EXPECT_EQ(stationLink.meteostationID, "1");
    EXPECT_FALSE(stationLink.spotID);

    state.dataByMeteostationID = reading(9);
    const auto rows = builder->viewModelsForState(state);
    ASSERT_EQ(rows.size(), 4u);
    // Compares pointers and not contents: the three spot rows must be the very objects handed out
    // by the first build.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(rows[i], shown[i]) << "spot row " << i << " kept";
    EXPECT_NE(rows[3], shown[3]) << "the station row renewed";
    EXPECT_NE(std::dynamic_pointer_cast<KLVFavoriteSpotCompactViewModel>(rows[3])->wind, station->wind);
}

// A rebuild hands back the row objects that show the same (their old handlers dropped, since the
// widget binds its own on every row again) and new objects only where something changed; a colour
// profile change renews every row.
TEST(FavoritesWidgetViewModelsBuilder, UnchangedRowsAreHandedBackAndChangedOnesRenewed) {
    testing::ScopedVirtualClock clock{kNow};
    auto builder = listBuilder();
    builder->title = "Favourites";
    KLVFavoritesWidgetState state;
    state.spots = {item("1"), item("m1", KLVSpotViewModelTypeMeteostation)};
    const auto reading = [](double speed) { return stationReading("m1", speed); };
    state.forecastsBySpotID = KLVFavoritesWidgetState::Forecasts{{"1", forecast()}};
    state.dataByMeteostationID = reading(5);
    // Not const, since each case below replaces it with its own rows.
    auto shown = builder->viewModelsForState(state);
    ASSERT_EQ(shown.size(), 5u) << "header, spot card of three rows, station";
    // Gives every row a handler, as a widget would, so the first case can tell whether a reused
    // row comes back without it.
    for (const auto& row : shown) row->on("select", [](const KLVFormActionOptionsPtr&) {});

    // Which of the four item rows (main, bar, days, station) stay the same objects.
    const struct {
        const char* change;
        std::function<void()> apply;
        std::array<bool, 4> kept;
    } cases[] = {
        {"nothing", [] {}, {true, true, true, true}},
        {"station reading", [&] { state.dataByMeteostationID = reading(9); }, {true, true, true, false}},
        {"rain on day two", [&] { state.forecastsBySpotID = KLVFavoritesWidgetState::Forecasts{{"1", forecast(290, {{2, 3.0}})}}; },
         {true, true, false, true}},
        {"pinned", [&] { state.spots[0].pinned = true; }, {false, true, true, true}},
        {"colour profile",
         [] { NotificationCenter::defaultCenter().post(KLVGFSWindViewHelper::kColorProfilesDidUpdate); },
         {false, false, false, false}},
        {"colour profile chosen on this device",
         [] { NotificationCenter::defaultCenter().post(KLVGFSWindViewHelper::kLocalColorProfilesDidUpdate); },
         {false, false, false, false}},
    };
    // The cases build on each other: the state keeps earlier changes, so the pinned case still has
    // the rain. Each `kept` list describes the difference from the case just before, and the order
    // of the table matters.
    for (const auto& c : cases) {
        c.apply();
        const auto rows = builder->viewModelsForState(state);
        ASSERT_EQ(rows.size(), 5u) << c.change;
        // `shown` still holds the old header, so its address can't be used again for the new one.
        // The `kept` lists leave the header out, hence the index `i - 1` below.
        EXPECT_NE(rows[0], shown[0]) << c.change << ": the header is made anew";
        for (std::size_t i = 1; i < rows.size(); ++i) {
            // The identifier stays the same even when the object is new, so a changed row can
            // still be matched with the one it replaces.
            EXPECT_EQ(rows[i]->identifier(), shown[i]->identifier()) << c.change;
            EXPECT_EQ(rows[i] == shown[i], c.kept[i - 1]) << c.change << ", row " << i;
            EXPECT_FALSE(rows[i]->actions()) << c.change << ", row " << i << " carries no old handler";
            // Binds a handler again so that the next case also has an old one to drop.
            rows[i]->on("select", [](const KLVFormActionOptionsPtr&) {});
        }
        // Without this step later cases would be compared with the first build, and a row changed
        // once would count as changed in each case after it.
        shown = rows;
    }
}

}  // namespace
}  // namespace kelvra
