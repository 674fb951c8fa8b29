// The split of a forecast into the past page and the today-and-future page at the spot's midnight.
// The series are ten-day forecasts of the development backend's fixture weather, read by the
// application's reply parser.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "app/forecast/gfs_data_storage.h"
#include "app/spot/forecast/klv_wind_gfs_history_builder.h"
#include "dates.h"
#include "devbackend/forecasts.h"
#include "devbackend/weather.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

using testing::namedZone;
using testing::utcDate;

constexpr double kHour = 3600;
constexpr double kDay = 86400;

// Ten days of hourly steps from `from`, with tides and sun, moon and solunar records, at a coast
// near Brisbane.
GFSDataStoragePtr fixtureForecast(Date from, Date now) {
    devbackend::ForecastRequest request;
    request.lat = -27.4;
    request.lon = 153.2;
    request.models = {"gfs27", "ecmwf"};
    request.forecastFields = {"tides", "solunar"};
    request.step = 3600;
    request.fromTs = from.timeIntervalSince1970();
    const auto reply = devbackend::forecastReply(devbackend::WeatherModel(11), request, now.timeIntervalSince1970());
    return GFSDataStorage::gfsStorageWithDict(reply);
}

std::shared_ptr<VirtualClock> clockAt(Date now) { return std::make_shared<VirtualClock>(now.timeIntervalSince1970()); }

// Every record of the source is on exactly one page, on the side of midnight its time says, in
// the source's order; both pages carry the source's description of the place and the models.
void expectSplitAt(const GFSDataStorage& source, const GFSDataStorage& past, const GFSDataStorage& current, Date t0) {
    EXPECT_TRUE(past.isHistory());
    EXPECT_FALSE(current.isHistory());

    std::vector<GFSDataItemPtr> steps = past.gfsDataItems();
    steps.insert(steps.end(), current.gfsDataItems().begin(), current.gfsDataItems().end());
    EXPECT_EQ(steps, source.gfsDataItems());
    for (const auto& step : past.gfsDataItems()) EXPECT_LT(step->date(), t0);
    for (const auto& step : current.gfsDataItems()) EXPECT_GE(step->date(), t0);

    EXPECT_EQ(past.tidalValues().size() + current.tidalValues().size(), source.tidalValues().size());
    for (const auto& value : past.tidalValues()) EXPECT_LT(value.x, t0.seconds);
    for (const auto& value : current.tidalValues()) EXPECT_GE(value.x, t0.seconds);
    EXPECT_EQ(past.solunarItems().size() + current.solunarItems().size(), source.solunarItems().size());
    for (const auto& item : past.solunarItems()) EXPECT_LT(item.date(), t0);
    for (const auto& item : current.solunarItems()) EXPECT_GE(item.date(), t0);
    EXPECT_EQ(past.sunItems().size() + current.sunItems().size(), source.sunItems().size());
    for (const auto& item : past.sunItems()) EXPECT_LT(item.rise(), t0);
    for (const auto& item : current.sunItems()) EXPECT_GE(item.rise(), t0);
    EXPECT_EQ(past.moonItems().size() + current.moonItems().size(), source.moonItems().size());

    for (const GFSDataStorage* page : {&past, &current}) {
        EXPECT_EQ(page->altitude(), source.altitude());
        EXPECT_EQ(page->forecastDate(), source.forecastDate());
        EXPECT_EQ(page->availableModels(), source.availableModels());
        EXPECT_EQ(page->spotInfo(), source.spotInfo());
        EXPECT_EQ(page->updatedDatesByModel(), source.updatedDatesByModel());
    }
}

TEST(KLVWindGFSHistoryBuilder, ATenDayForecastSplitsAtTheSpotsMidnight) {
    struct Case {
        const char* zone;
        Date now;
        Date firstCurrentStep;  // the spot's midnight
    };
    const Case cases[] = {
        // 15:00 GMT is 01:00 of the next day at a spot 10 h ahead of GMT.
        {"Australia/Brisbane", utcDate(2024, 6, 10, 15), utcDate(2024, 6, 10, 14)},
        // 21:30 GMT is 00:30 of the next day at a spot 3 h ahead.
        {"Europe/Moscow", utcDate(2024, 6, 10, 21, 30), utcDate(2024, 6, 10, 21)},
        // A step exactly at midnight belongs to today.
        {"UTC", utcDate(2024, 6, 10, 0), utcDate(2024, 6, 10, 0)},
        // 03:00 GMT is still the evening before in New York (summer time, 4 h behind).
        {"America/New_York", utcDate(2024, 6, 10, 3), utcDate(2024, 6, 9, 4)},
        // On the day summer time begins, midnight was still in winter time (1 h ahead).
        {"Europe/Berlin", utcDate(2024, 3, 31, 12), utcDate(2024, 3, 30, 23)},
        // The device's day does not matter: late in the day at the spot, early in GMT.
        {"Pacific/Honolulu", utcDate(2024, 6, 10, 9), utcDate(2024, 6, 9, 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        // The future reply begins at the start of yesterday.
        const auto source = fixtureForecast(c.now - 2 * kDay, c.now);
        ASSERT_TRUE(source);
        ASSERT_EQ(source->gfsDataItems().size(), 241u);
        const KLVWindGFSHistoryBuilder builder(clockAt(c.now));
        EXPECT_EQ(builder.p_startDayInTimezone(namedZone(c.zone)), c.firstCurrentStep);

        const auto pages = builder.buildPagesFromDataItems(source, namedZone(c.zone));
        ASSERT_EQ(pages.size(), 2u);
        ASSERT_FALSE(pages[1]->gfsDataItems().empty());
        EXPECT_EQ(pages[1]->gfsDataItems().front()->date(), c.firstCurrentStep);
        EXPECT_EQ(pages[0]->gfsDataItems().back()->date(), c.firstCurrentStep - kHour);
        expectSplitAt(*source, *pages[0], *pages[1], c.firstCurrentStep);
        // The interactor keeps the last page as today and later.
        EXPECT_EQ(builder.currentPage(source, namedZone(c.zone))->gfsDataItems(), pages[1]->gfsDataItems());
    }
}

TEST(KLVWindGFSHistoryBuilder, AFixedOffsetSplitsAtItsOwnMidnightWithoutDaylightSaving) {
    struct Case {
        double offset;
        Date now;
        Date firstCurrentStep;
    };
    const Case cases[] = {
        {36000, utcDate(2024, 6, 10, 15), utcDate(2024, 6, 10, 14)},
        {36000.9, utcDate(2024, 6, 10, 15), utcDate(2024, 6, 10, 14)},  // whole seconds
        {-18000, utcDate(2024, 6, 10, 3), utcDate(2024, 6, 9, 5)},
        // Berlin's offset at noon of the day summer time begins, taken as fixed: 22:00 GMT,
        // an hour before the zone's own midnight.
        {7200, utcDate(2024, 3, 31, 12), utcDate(2024, 3, 30, 22)},
        {0.0 / 0.0, utcDate(2024, 6, 10, 15), utcDate(2024, 6, 10, 0)},  // NaN counts as GMT
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        const auto source = fixtureForecast(c.now - 2 * kDay, c.now);
        const KLVWindGFSHistoryBuilder builder(clockAt(c.now));
        const auto pages = builder.buildPagesFromDataItems(source, c.offset);
        ASSERT_EQ(pages.size(), 2u);
        EXPECT_EQ(pages[1]->gfsDataItems().front()->date(), c.firstCurrentStep);
        expectSplitAt(*source, *pages[0], *pages[1], c.firstCurrentStep);
    }
}

TEST(KLVWindGFSHistoryBuilder, TheSplitFollowsTheClockAcrossTheSpotsMidnight) {
    const auto brisbane = namedZone("Australia/Brisbane");
    const Date beforeMidnight = utcDate(2024, 6, 10, 13, 59);
    const auto source = fixtureForecast(beforeMidnight - 2 * kDay, beforeMidnight);

    // A clock given to the builder.
    const auto clock = clockAt(beforeMidnight);
    const KLVWindGFSHistoryBuilder builder(clock);
    EXPECT_EQ(builder.currentPage(source, brisbane)->gfsDataItems().front()->date(), utcDate(2024, 6, 9, 14));
    clock->advance(60);
    EXPECT_EQ(builder.currentPage(source, brisbane)->gfsDataItems().front()->date(), utcDate(2024, 6, 10, 14));

    // Without one, the clock in force.
    testing::ScopedVirtualClock scoped(beforeMidnight.timeIntervalSince1970());
    const KLVWindGFSHistoryBuilder defaultBuilder;
    EXPECT_EQ(defaultBuilder.currentPage(source, brisbane)->gfsDataItems().front()->date(), utcDate(2024, 6, 9, 14));
    scoped.advance(60);
    EXPECT_EQ(defaultBuilder.currentPage(source, brisbane)->gfsDataItems().front()->date(), utcDate(2024, 6, 10, 14));
}

TEST(KLVWindGFSHistoryBuilder, TheHistoryPageHoldsOnlyPastStepsAndIsLoadedWhenThereAreNone) {
    const auto moscow = namedZone("Europe/Moscow");
    const Date now = utcDate(2024, 6, 10, 12);
    const Date midnight = utcDate(2024, 6, 9, 21);
    const KLVWindGFSHistoryBuilder builder(clockAt(now));

    // Ten days back from today: ten days of past steps.
    const auto history = builder.historyPage(fixtureForecast(midnight - 10 * kDay, now), moscow);
    ASSERT_TRUE(history);
    EXPECT_TRUE(history->isHistory());
    ASSERT_EQ(history->gfsDataItems().size(), 240u);
    EXPECT_EQ(history->gfsDataItems().front()->date(), midnight - 10 * kDay);
    EXPECT_EQ(history->gfsDataItems().back()->date(), midnight - kHour);

    // A reply without a step before today: the pages hold today only, and the history page is an
    // empty history page (loaded, no data), never today's steps.
    const auto todayOnly = fixtureForecast(midnight, now);
    const auto pages = builder.buildPagesFromDataItems(todayOnly, moscow);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_FALSE(pages[0]->isHistory());
    EXPECT_EQ(pages[0]->gfsDataItems(), todayOnly->gfsDataItems());
    const auto emptyHistory = builder.historyPage(todayOnly, moscow);
    ASSERT_TRUE(emptyHistory);
    EXPECT_TRUE(emptyHistory->isHistory());
    EXPECT_TRUE(emptyHistory->gfsDataItems().empty());
    EXPECT_EQ(emptyHistory->availableModels(), todayOnly->availableModels());
}

TEST(KLVWindGFSHistoryBuilder, AnEmptyOrMissingSourceGivesOneEmptyCurrentPage) {
    const KLVWindGFSHistoryBuilder builder(clockAt(utcDate(2024, 6, 10, 12)));
    for (const GFSDataStoragePtr& source : {GFSDataStoragePtr(), GFSDataStorageBuilder().build()}) {
        const auto pages = builder.buildPagesFromDataItems(source, namedZone("Europe/Moscow"));
        ASSERT_EQ(pages.size(), 1u);
        ASSERT_TRUE(pages[0]);
        EXPECT_TRUE(pages[0]->gfsDataItems().empty());
        EXPECT_FALSE(pages[0]->isHistory());
    }
}

TEST(KLVWindGFSHistoryBuilder, SunAndMoonRecordsWithoutRiseGoByTheirSet) {
    const Date t0 = utcDate(2024, 6, 10);
    const KLVGFSSunDataItem sunRisenBefore(t0 - 10 * kHour, t0 - 3 * kHour);
    const KLVGFSSunDataItem sunSetBefore(Date(0), t0 - 2 * kHour);  // polar: no rise
    const KLVGFSSunDataItem sunSetAfter(Date(0), t0 + 2 * kHour);
    const KLVGFSSunDataItem sunNeither(Date(0), Date(0));
    const KLVGFSMoonDataItem moonRisenAfter(t0 + kHour, t0 + 9 * kHour, std::nullopt, 0.3, 2);
    const KLVGFSMoonDataItem moonSetBefore(std::nullopt, t0 - kHour, std::nullopt, 0.4, 2);
    const KLVGFSMoonDataItem moonSetAfter(std::nullopt, t0 + kHour, std::nullopt, 0.5, 3);
    const KLVGFSMoonDataItem moonNeither(std::nullopt, std::nullopt, t0 - 5 * kHour, 0.6, 3);
    GFSDataStorageBuilder builder;
    for (const auto& item : {sunRisenBefore, sunSetBefore, sunSetAfter, sunNeither}) builder.addSunDataItem(item);
    for (const auto& item : {moonRisenAfter, moonSetBefore, moonSetAfter, moonNeither}) builder.addMoonDataItem(item);
    const auto pages = KLVWindGFSHistoryBuilder::splitAt(builder.build(), t0);

    const auto has = [](const auto& list, const auto& item) {
        return std::find(list.begin(), list.end(), item) != list.end();
    };
    EXPECT_EQ(pages.past->sunItems().size(), 2u);
    EXPECT_TRUE(has(pages.past->sunItems(), sunRisenBefore));
    EXPECT_TRUE(has(pages.past->sunItems(), sunSetBefore));
    EXPECT_EQ(pages.current->sunItems().size(), 2u);
    EXPECT_TRUE(has(pages.current->sunItems(), sunSetAfter));
    EXPECT_TRUE(has(pages.current->sunItems(), sunNeither));
    EXPECT_EQ(pages.past->moonItems(), std::vector<KLVGFSMoonDataItem>{moonSetBefore});
    EXPECT_EQ(pages.current->moonItems().size(), 3u);
    EXPECT_TRUE(has(pages.current->moonItems(), moonRisenAfter));
    EXPECT_TRUE(has(pages.current->moonItems(), moonSetAfter));
    EXPECT_TRUE(has(pages.current->moonItems(), moonNeither));
}

}  // namespace
}  // namespace kelvra
