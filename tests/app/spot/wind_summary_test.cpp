// The wind bar's summary pages: one item per summaryStep with its neighbours' values, the model chosen by
// the profile, and dates in the spot's wall-clock time.

#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "app/forecast/gfs_data_storage.h"
#include "app/spot/forecast/klv_wind_gfs_history_builder.h"
#include "app/spot/forecast/klv_wind_summary.h"
#include "app/table/model/klv_forecast_table_row.h"
#include "dates.h"
#include "devbackend/forecasts.h"
#include "devbackend/weather.h"
#include "platform/foundation/calendar.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

using testing::namedZone;
using testing::utcDate;
using Value = std::optional<double>;

// Checks the builder that turns a forecast into a summary page with one item per step. Each item
// holds the value of one parameter and one model, the values of the steps before and after it, and
// a date shifted to the spot's local time. The profile's wind row chooses the model and the
// caller's default fills in when it names none. The tests go from small hand-made series to a
// parsed ten-day forecast that the history builder first splits into pages.
constexpr double kSummaryHour = 3600;

// A summaryStep with wind speeds of the given models (none: no value of that model).
GFSDataItemPtr summaryStep(Date date, std::vector<std::pair<KLVForecastModelType, double>> speeds) {
    std::vector<KLVForecastParameter> parameters;
    for (const auto& [model, speed] : speeds) {
        parameters.emplace_back(model, KLVForecastParameterTypeWindSpeed, speed);
        parameters.emplace_back(model, KLVForecastParameterTypePrecipitation, speed / 10);
    }
    return std::make_shared<GFSDataItem>(date, std::move(parameters));
}

// The history flag is set on the storage itself, because the page takes its own flag from there
// and not from the dates of the steps.
GFSDataStoragePtr summarySeries(std::vector<GFSDataItemPtr> steps, bool isHistory = false) {
    GFSDataStorageBuilder builder;
    builder.isHistory = isHistory;
    for (auto& s : steps) builder.addGFSDataItem(std::move(s));
    return builder.build();
}

KLVForecastTableProfile::Profile summaryProfileWithRows(std::vector<KLVForecastTableRow> rows) {
    auto profile = std::make_shared<KLVForecastTableProfile>();
    profile->tableRows = std::move(rows);
    return profile;
}

// The defaulted comparison lets whole vectors be compared at once. An empty value equals just
// another empty value, so a missing value cannot pass for 0.
struct ItemValues {
    Value prev, value, next;
    friend bool operator==(const ItemValues&, const ItemValues&) = default;
};

// Keeps the page's order, so comparing the result also checks the order of the items.
std::vector<ItemValues> valuesOf(const KLVWindSummaryPage& page) {
    std::vector<ItemValues> values;
    for (const auto& item : page.items()) values.push_back({item.prevValue(), item.value(), item.nextValue()});
    return values;
}

// At the ends of the page the missing neighbour is replaced by the item's own value: 1, 2, 3 gives
// {1, 1, 2} first and {2, 3, 3} last. A neighbour that exists but has no value of the model stays
// empty, and so does the item's own value. The ECMWF series 10, none, 30 therefore gives {10,
// none, 30} in the middle.
TEST(KLVWindSummaryItemBuilder, ItemsCarryTheirNeighboursValuesOfTheProfilesModel) {
    testing::ScopedVirtualClock clock(utcDate(2024, 6, 10).seconds);
    const Date t = utcDate(2024, 6, 10, 6);
    constexpr auto kGFS = KLVForecastModelTypeGFS27;
    constexpr auto kECMWF = KLVForecastModelTypeECMWF;
    constexpr auto kICON = KLVForecastModelTypeIconGlobal;
    const auto threeSteps = summarySeries({summaryStep(t, {{kGFS, 1}, {kECMWF, 10}}), summaryStep(t + kSummaryHour, {{kGFS, 2}}),
                                    summaryStep(t + 2 * kSummaryHour, {{kGFS, 3}, {kECMWF, 30}})});
    const auto oneStep = summarySeries({summaryStep(t, {{kGFS, 4}, {kICON, 40}})});

    struct Case {
        const char* what;
        GFSDataStoragePtr forecast;
        std::vector<KLVForecastTableRow> rows;
        KLVForecastModelType defaultModel;
        KLVForecastParameterType parameter;
        std::vector<ItemValues> expected;
    };
    // The default model differs from the expected one where the row should win, and the row's
    // model differs where the default should win, so taking the wrong source changes the numbers.
    // The temperature row names ECMWF, yet GFS values are expected because it is not a wind row.
    // In the last case 4 / 10 gives 0.4, and the only step is its own neighbour on both sides.
    const std::vector<Case> cases = {
        {"first wind row's model", threeSteps,
         {KLVForecastTableRow(KLVForecastTableRowTypeWindSpeed, kGFS, false), KLVForecastTableRow(KLVForecastTableRowTypeWindSpeed, kGFS, true)},
         kECMWF, KLVForecastParameterTypeWindSpeed,
         {{1, 1, 2}, {1, 2, 3}, {2, 3, 3}}},
        {"a summaryStep without the value", threeSteps, {KLVForecastTableRow(KLVForecastTableRowTypeWindSpeed, kECMWF, true)},
         kGFS, KLVForecastParameterTypeWindSpeed,
         {{10, 10, std::nullopt}, {10, std::nullopt, 30}, {std::nullopt, 30, 30}}},
        {"ensemble reads as ECMWF", threeSteps, {KLVForecastTableRow(KLVForecastTableRowTypeWindSpeed, KLVForecastModelTypeECMWFEns, true)},
         kGFS, KLVForecastParameterTypeWindSpeed,
         {{10, 10, std::nullopt}, {10, std::nullopt, 30}, {std::nullopt, 30, 30}}},
        {"no wind row: default model", threeSteps, {KLVForecastTableRow(KLVForecastTableRowTypeAirTemperature, kECMWF, true)},
         kGFS, KLVForecastParameterTypeWindSpeed,
         {{1, 1, 2}, {1, 2, 3}, {2, 3, 3}}},
        {"wind row without model: default model", oneStep, {KLVForecastTableRow(KLVForecastTableRowTypeWindSpeed, 0, true)},
         kICON, KLVForecastParameterTypeWindSpeed,
         {{40, 40, 40}}},
        {"default model 14 reads as ECMWF", threeSteps, {}, KLVForecastModelTypeECMWFEns, KLVForecastParameterTypeWindSpeed,
         {{10, 10, std::nullopt}, {10, std::nullopt, 30}, {std::nullopt, 30, 30}}},
        {"snow profiles show precipitation", oneStep, {KLVForecastTableRow(KLVForecastTableRowTypeWindSpeed, kGFS, true)},
         kGFS, KLVForecastParameterTypePrecipitation,
         {{0.4, 0.4, 0.4}}},
    };
    const KLVWindSummaryItemBuilder builder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto profile = summaryProfileWithRows(c.rows);
        const auto page = builder.buildSummaryPageForForecast(c.forecast, TimeZone::gmt(), profile.get(), c.defaultModel, c.parameter);
        EXPECT_EQ(valuesOf(page), c.expected);
        EXPECT_FALSE(page.isHistory());
    }
    // Without a profile: the default model.
    EXPECT_EQ(valuesOf(builder.buildSummaryPageForForecast(oneStep, TimeZone::gmt(), nullptr, kICON, KLVForecastParameterTypeWindSpeed)),
              (std::vector<ItemValues>{{40, 40, 40}}));
}

// An item's date is not the moment of the step: the zone's offset has been added to it. It must be
// formatted in GMT, since formatting it in the spot's zone would add the offset a second time. In
// New York 21:00 minus 4 hours gives 17:00 of the same day.
TEST(KLVWindSummaryItemBuilder, DatesAreTheSpotsWallClockTimeInGMT) {
    testing::ScopedVirtualClock clock(utcDate(2024, 6, 10, 12).seconds);
    const auto forecast = summarySeries({summaryStep(utcDate(2024, 6, 10, 21), {{KLVForecastModelTypeGFS27, 5}})});
    const KLVWindSummaryItemBuilder builder;
    struct Case {
        TimeZone zone;
        Date expected;
    };
    const Case cases[] = {
        // Three hours east of GMT: 21:00 GMT is 00:00 of the next day.
        {namedZone("Europe/Moscow"), utcDate(2024, 6, 11, 0)},
        {TimeZone::forSecondsFromGMT(3 * 3600), utcDate(2024, 6, 11, 0)},
        {namedZone("America/New_York"), utcDate(2024, 6, 10, 17)},
        {TimeZone::gmt(), utcDate(2024, 6, 10, 21)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone.name());
        const auto page = builder.buildSummaryPageForForecast(forecast, c.zone, nullptr, KLVForecastModelTypeGFS27,
                                                              KLVForecastParameterTypeWindSpeed);
        ASSERT_EQ(page.items().size(), 1u);
        EXPECT_EQ(page.items()[0].date(), c.expected);
    }
}

TEST(KLVWindSummaryItemBuilder, EachDateTakesTheOffsetAtItsOwnTimeAcrossADaylightSavingChange) {
    // Berlin leaves summer time (+2) for winter time (+1) on Sunday 25 October 2026 at 01:00 GMT.
    // One step at each local midnight from the 20th to the 30th.
    std::vector<GFSDataItemPtr> steps;
    for (int day = 20; day <= 30; ++day) {
        // Local midnight of the 25th is 22:00 GMT of the 24th, before the change, so that day
        // still takes two hours. Midnight of the 26th is 23:00 GMT of the 25th and takes one.
        const double offset = (day <= 25 ? 2 : 1) * kSummaryHour;
        steps.push_back(summaryStep(utcDate(2026, 10, day) - offset, {{KLVForecastModelTypeGFS27, 5}}));
    }
    const auto forecast = summarySeries(std::move(steps));
    const auto berlin = namedZone("Europe/Berlin");
    const KLVWindSummaryItemBuilder builder;
    // Whether the clock reads summer or winter time must not matter.
    for (const Date now : {utcDate(2026, 10, 20, 12), utcDate(2026, 10, 28, 12)}) {
        SCOPED_TRACE(now);
        testing::ScopedVirtualClock clock(now.seconds);
        const auto page = builder.buildSummaryPageForForecast(forecast, berlin, nullptr, KLVForecastModelTypeGFS27,
                                                              KLVForecastParameterTypeWindSpeed);
        ASSERT_EQ(page.items().size(), 11u);
        for (int day = 20; day <= 30; ++day) {
            // The list starts at the 20th, so day - 20 is the item's index. Each item must read
            // exactly midnight.
            EXPECT_EQ(page.items()[static_cast<std::size_t>(day - 20)].date(), utcDate(2026, 10, day)) << day;
        }
    }
}

TEST(KLVWindSummaryItemBuilder, PagesOfATenDayForecastCarrySpotTimeDates) {
    const Date now = utcDate(2024, 6, 10, 15);
    // The clock has to be in place before the pages are built, because a history builder made
    // without a clock takes the one in force to find the spot's midnight.
    testing::ScopedVirtualClock clock(now.seconds);
    devbackend::ForecastRequest request;
    request.lat = -27.4;
    request.lon = 153.2;
    request.models = {"gfs27"};
    // Three-hourly steps, counted from two days before now, leave steps on both sides of midnight,
    // so there are two pages.
    request.step = 10800;
    request.fromTs = now.seconds - 2 * 86400;
    const auto source = GFSDataStorage::gfsStorageWithDict(devbackend::forecastReply(devbackend::WeatherModel(5), request, now.seconds));
    ASSERT_TRUE(source);

    const auto brisbane = namedZone("Australia/Brisbane");
    const auto pages = KLVWindGFSHistoryBuilder().buildPagesFromDataItems(source, brisbane);
    ASSERT_EQ(pages.size(), 2u);
    const KLVWindSummaryItemBuilder builder;
    const Calendar spotCalendar(brisbane);
    const Calendar gmt = Calendar::gmt();
    for (const auto& forecast : pages) {
        const auto page = builder.buildSummaryPageForForecast(forecast, brisbane, nullptr, KLVForecastModelTypeGFS27,
                                                              KLVForecastParameterTypeWindSpeed);
        EXPECT_EQ(page.isHistory(), forecast->isHistory());
        // Items and steps are compared by index below, so a difference in size must stop the test
        // first.
        ASSERT_EQ(page.items().size(), forecast->gfsDataItems().size());
        for (std::size_t i = 0; i < page.items().size(); ++i) {
            const Date stepDate = forecast->gfsDataItems()[i]->date();
            // Read in GMT, an item's date is the summaryStep's wall-clock time at the spot.
            EXPECT_EQ(gmt.components(page.items()[i].date()), spotCalendar.components(stepDate)) << stepDate;
            EXPECT_EQ(page.items()[i].value(),
                      forecast->gfsDataItems()[i]->doubleValueForType(KLVForecastParameterTypeWindSpeed, KLVForecastModelTypeGFS27));
        }
    }
    // Three-hourly steps at 12:00 and 15:00 GMT lie either side of the spot's midnight (14:00 GMT):
    // the past page ends at 22:00 of the 10th and the current page begins at 01:00 of the 11th.
    const auto past = builder.buildSummaryPageForForecast(pages[0], brisbane, nullptr, KLVForecastModelTypeGFS27,
                                                          KLVForecastParameterTypeWindSpeed);
    const auto current = builder.buildSummaryPageForForecast(pages[1], brisbane, nullptr, KLVForecastModelTypeGFS27,
                                                             KLVForecastParameterTypeWindSpeed);
    EXPECT_EQ(past.items().back().date(), utcDate(2024, 6, 10, 22));
    EXPECT_EQ(current.items().front().date(), utcDate(2024, 6, 11, 1));
}

// No forecast and a history without steps both give no items, but the flag keeps them apart: the
// empty history still reports itself as history.
TEST(KLVWindSummaryItemBuilder, AMissingForecastGivesAnEmptyPageThatIsNotHistory) {
    const KLVWindSummaryItemBuilder builder;
    const auto none = builder.buildSummaryPageForForecast(nullptr, TimeZone::gmt(), nullptr, KLVForecastModelTypeGFS27,
                                                          KLVForecastParameterTypeWindSpeed);
    EXPECT_TRUE(none.items().empty());
    EXPECT_FALSE(none.isHistory());
    const auto emptyHistory = builder.buildSummaryPageForForecast(summarySeries({}, true), TimeZone::gmt(), nullptr,
                                                                  KLVForecastModelTypeGFS27, KLVForecastParameterTypeWindSpeed);
    EXPECT_TRUE(emptyHistory.items().empty());
    EXPECT_TRUE(emptyHistory.isHistory());
}

TEST(KLVWindSummaryItem, DescriptionNamesTheDateAndTheThreeValues) {
    // The arguments after the date are the previous, current and next value. The current one is
    // left empty to show that it prints as (null) and not as 0.
    const KLVWindSummaryItem item(utcDate(2024, 6, 11), 2.5, std::nullopt, 4);
    const std::string text = item.description();
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    // The address after 0x changes from run to run and is left out.
    EXPECT_EQ(text.rfind("<KLVWindSummaryItem: 0x", 0), 0u) << text;
    EXPECT_NE(text.find(">, date: 2024-06-11T00:00:00"), std::string::npos) << text;
    EXPECT_NE(text.find(", prev: 2.5, curr: (null), next: 4"), std::string::npos) << text;
}

}  // namespace
}  // namespace kelvra
