// The station screen: what the chart draws of a series with gaps, the readings strip, the stack
// rule of opening a station, loading with its error banner and retry, and the rotation offset.

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../form/form_fixture.h"
#include "app/charts/chart_legends.h"
#include "app/charts/station_wind_chart.h"
#include "app/charts/wind_chart_layers.h"
#include "app/core/yq_session.h"
#include "app/forecast/units.h"
#include "app/form/cells/components/klv_info_banner_cell.h"
#include "app/map/klv_time_zone_title.h"
#include "app/stations/klv_meteostation_view_controller.h"
#include "app/ui_foundation/navigation_controller.h"
#include "platform/foundation/time_zone.h"

namespace kelvra::formtest {
namespace {

// Checks the weather station screen from its readings to what it draws. Static functions turn a
// series into chart points and strip figures, with missing values as NaN gaps, and the chart is
// then examined layer by layer. The screen tests push a real view controller onto a navigation
// stack, give it a fake service, and call settle() so that pending work finishes before views are
// read. Units and the system time zone are shared state, so tests set the ones they rely on. Times
// count from one fixed midnight UTC.
constexpr double kT0 = 1797206400;  // a whole hour

// The minimum is left absent; the third argument is the gust. Both values are optional, so a
// reading may carry a gust without an average.
KLVMeteosationMetering wind(double t, std::optional<double> avg, std::optional<double> max) {
    return KLVMeteosationMetering(Date(t), KLVForecastParameterTypeWindSpeed, avg, std::nullopt, max);
}

// A series as text: each y, "-" for a gap.
std::string line(const YQChartValues& values) {
    std::string out;
    for (const auto& v : values) {
        if (!out.empty()) out += ' ';
        // The finite check has to come first, because std::lround gives no specified result for
        // NaN.
        out += std::isfinite(v->y()) ? std::to_string(static_cast<int>(std::lround(v->y()))) : "-";
    }
    return out;
}

// A missing value breaks a line: a reading without an average, a long silence and the time after
// the last reading are gaps, never calm. Speeds double on the way to the user's unit.
TEST(MeteostationChartData, MissingReadingsBreakTheLinesInsteadOfDrawingCalm) {
    const double silence = 8 * 3600;
    const struct {
        const char* name;
        std::vector<KLVMeteosationMetering> readings;
        Date now;
        // Values are already doubled: averages 4 and 5 read as 8 and 10. The two dashes at the end
        // are the closing null points, 1 s after the last reading and at now. A point with an
        // average but no gust is left out of the gust line instead of breaking it, so the widened
        // copy after the silence adds a 6 to the averages and nothing to the gusts.
        std::string average, gusts;
    } cases[] = {
        {"a reading without an average between two ten minutes apart",
         {wind(kT0, 4, 6), wind(kT0 + 600, std::nullopt, 7), wind(kT0 + 1200, 5, 8)}, Date(kT0 + 1500),
         "8 - 10 - -", "12 14 16 - -"},
        {"gust-only readings before the first average start no average",
         {wind(kT0, std::nullopt, 5), wind(kT0 + 600, 4, 6), wind(kT0 + 1200, 6, std::nullopt)}, Date(kT0 + 1260),
         "8 12 - -", "10 12 - -"},
        // The lone reading after the silence is widened by a copy of its average 900 s earlier.
        {"eight hours of silence",
         {wind(kT0, 4, 6), wind(kT0 + 600, 6, 7), wind(kT0 + 600 + silence, 3, 4)}, Date(kT0 + 660 + silence),
         "8 12 - - 6 6 - -", "12 14 - - 8 - -"},
    };
    for (const auto& c : cases) {
        auto data = std::make_shared<const KLVMeteostationData>(c.readings);
        const auto chart = KLVMeteostationViewController::chartDataForData(data, c.now, [](float ms) { return ms * 2; });
        EXPECT_EQ(line(chart.average), c.average) << c.name;
        EXPECT_EQ(line(chart.gusts), c.gusts) << c.name;
        ASSERT_FALSE(chart.average.empty()) << c.name;
        // The last point is a gap placed at now, which stretches the time axis past the last
        // reading without drawing a line there.
        EXPECT_DOUBLE_EQ(chart.average.back()->x(), c.now.timeIntervalSince1970()) << c.name << ": the axis runs to now";
    }
}

TEST(MeteostationChartData, StripAndArrowsReadTheRealReadings) {
    auto data = std::make_shared<const KLVMeteostationData>(std::vector<KLVMeteosationMetering>{
        wind(kT0, std::nullopt, 5), wind(kT0 + 600, 4, 6), wind(kT0 + 1200, 6, std::nullopt),
        wind(kT0 + 1200 + 8 * 3600, 3, 4),
        KLVMeteosationMetering(Date(kT0 + 600), KLVForecastParameterTypeWindDirection, 90),
    });
    const auto chart = KLVMeteostationViewController::chartDataForData(data, Date(kT0 + 1200 + 8 * 3600 + 60),
                                                                       [](float ms) { return ms * 2; });
    // The real averages 4, 6 and 3 become 8, 12 and 6, so the least is also the latest. The
    // direction below stays 90, since the conversion applies to speeds.
    EXPECT_EQ(chart.windMin, 6) << "the least real reading, not a gap";
    EXPECT_EQ(chart.windMax, 12);
    EXPECT_EQ(chart.windAvg, 6) << "the latest reading, not the closing gaps";
    EXPECT_EQ(chart.windDirection, 90);
    // One direction reading gives one arrow; the null points around it add none.
    EXPECT_EQ(chart.directions.size(), 1u);
}

// The chart draws a gap as a break: two pieces of line, each filled down to the axis on its own,
// and the gap takes no part in the speed range while it keeps its place on the time axis.
TEST(StationWindChartSeries, AGapBreaksTheLineAndItsFill) {
    // A value whose y is NaN stands for a gap: it has a time but no speed.
    const double gap = std::numeric_limits<double>::quiet_NaN();
    KLVStationWindSeries series;
    for (const auto& [x, y] : std::vector<std::pair<double, double>>{
             {0, 4}, {600, 5}, {1200, gap}, {1800, gap}, {2400, 3}, {3000, 6}, {3600, gap}}) {
        series.average.push_back(YQChartXYValue::valueWithX(kT0 + x, y));
    }
    const auto canvas = makeStationWindChart(series);
    canvas->setFrame(Rect(0, 0, 100, 110));
    canvas->layoutIfNeeded();
    const auto average = std::dynamic_pointer_cast<KLVChartWindSpeedMaxLine>(canvas->chartSubviews()[0]);
    ASSERT_TRUE(average);
    average->drawRect(average->bounds());
    // The last value is a gap, and its time still sets the end of the axis.
    EXPECT_DOUBLE_EQ(canvas->maxX(), kT0 + 3600);
    // The greatest speed, 6, is below the least height of 10, so the axis ends at 10 * 1.1 = 11.
    EXPECT_DOUBLE_EQ(canvas->maxY(), 11) << "10 (the least height) and a tenth more; a gap is no speed";

    const auto count = [](const Path& path, Path::Element::Type type) {
        const auto& e = path.elements();
        return std::count_if(e.begin(), e.end(), [type](const auto& x) { return x.type == type; });
    };
    const Path stroke = average->cubicPathForLine(average->values());
    // The readings fall into two runs, 4 5 and 3 6. Each run opens with its own move, and its two
    // points need one curve, which makes two of each.
    EXPECT_EQ(count(stroke, Path::Element::Type::MoveTo), 2);
    EXPECT_EQ(count(stroke, Path::Element::Type::CurveTo), 2);
    const double bottom = average->bounds().size.height;
    for (const auto& e : stroke.elements()) {
        // y grows downwards, so the bottom edge is speed 0; a gap drawn as 0 would touch it.
        EXPECT_LT(e.points[0].y, bottom) << "no piece of the line falls to 0";
    }
    const Path fill = average->cubicPathForLine(average->values(), true);
    EXPECT_EQ(count(fill, Path::Element::Type::MoveTo), 2);
    // The second piece is filled from its first reading to its last, not to the canvas's end.
    const auto& e = fill.elements();
    // The last element ends on the axis below the reading at 3000. Closing at the canvas's end
    // would put it below the gap at 3600 instead.
    EXPECT_EQ(e.back().points[0], Point(average->pointFromValuePoint(Point(kT0 + 3000, 0)).x, bottom));
}

// Gusts alone start no average line, and the closing null points do not start one either. The
// minimum stays infinite and the maximum 0, although the gusts reach 7, so both figures come from
// averages.
TEST(MeteostationChartData, NoAverageLeavesTheMinimumUnsetAndNoLine) {
    auto data = std::make_shared<const KLVMeteostationData>(
        std::vector<KLVMeteosationMetering>{wind(kT0, std::nullopt, 5), wind(kT0 + 600, std::nullopt, 7)});
    const auto chart = KLVMeteostationViewController::chartDataForData(data, Date(kT0 + 700), [](float ms) { return ms; });
    EXPECT_TRUE(chart.average.empty());
    EXPECT_TRUE(std::isinf(chart.windMin));
    EXPECT_EQ(chart.windMax, 0);
}

TEST(StationWindChartSeries, AddsOnlyTheLinesThatHavePointsAndLabelsWholeHoursAndEvenSpeeds) {
    KLVStationWindSeries series;
    // The points span kT0 - 600 to kT0 + 7000, so the hour at kT0 + 7200 falls just outside.
    series.average = {YQChartXYValue::valueWithX(kT0 - 600, 3), YQChartXYValue::valueWithX(kT0 + 7000, 5)};
    series.directions = {KLVChartWindDirectionValue::valueWithX(kT0, 90)};
    KLVStationWindChartOptions options;
    options.speedLabel = [](int n) { return std::to_string(n) + " kn"; };
    const auto canvas = makeStationWindChart(series, options);
    const auto layers = canvas->chartSubviews();
    // Tests find layers by position: the average line, the arrows, the hour marks, then the speed
    // marks. A gust line would shift those behind it, and here there is none.
    ASSERT_EQ(layers.size(), 5u) << "no gust line without gusts";
    ASSERT_TRUE(std::dynamic_pointer_cast<KLVChartWindSpeedMaxLine>(layers[0]));
    EXPECT_TRUE(std::dynamic_pointer_cast<KLVChartWindSpeedMaxLine>(layers[0])->fill);
    ASSERT_TRUE(std::dynamic_pointer_cast<KLVChartWindDirection>(layers[1]));
    const auto hours = std::dynamic_pointer_cast<YQChart>(layers[2])->values();
    ASSERT_EQ(hours.size(), 2u) << "kT0 and kT0 + 1 h lie inside; kT0 + 2 h does not";
    EXPECT_EQ(hours[0]->x(), kT0);
    const auto speeds = std::dynamic_pointer_cast<YQChart>(layers[3])->values();
    ASSERT_FALSE(speeds.empty());
    EXPECT_EQ(std::static_pointer_cast<const YQChartLegendValue>(speeds[0])->valueDescription, "0 kn");
    // With a greatest speed of 5 the axis still ends at 11, giving floor(5.5) + 1 = 6 marks, from
    // 0 to 10.
    EXPECT_EQ(speeds.size(), static_cast<std::size_t>(std::floor(canvas->maxY() / 2)) + 1) << "0, 2, 4 … up to maxY";
    // A speed mark keeps its speed in x, although it is drawn along the vertical axis.
    EXPECT_EQ(speeds[1]->x(), 2);

    EXPECT_EQ(makeStationWindChart(KLVStationWindSeries{})->chartSubviews().size(), 4u) << "arrows and legends only";
}

TEST(MeteostationDetailedInformationView, DirectionShowsWhereTheWindComesFrom) {
    // The stored angle is the opposite of the one shown, so 180 is added: 350 gives 530 - 360 =
    // 170. North shows as 360 and not 0, as the stored 180 proves.
    const struct {
        float stored;
        std::string text;
    } cases[] = {{350, "S 170\u00B0"}, {180, "N 360\u00B0"}, {270, "E 90\u00B0"}};
    auto strip = View::create<KLVMeteostationDetailedInformationView>();
    for (const auto& c : cases) {
        strip->setWindDirection(c.stored);
        EXPECT_EQ(strip->windDirectionLabel()->text(), c.text) << c.stored;
    }
    // Infinity is what the minimum holds when no average was found, so it shows as a dash; a
    // maximum of 0 just has to keep its label.
    strip->setWindMin(std::numeric_limits<float>::infinity());
    EXPECT_EQ(strip->windMinLabel()->text(), "min: \u2013");
    strip->setWindMax(0);
    // rfind with position 0 tests for a prefix. The rest of the text depends on the session's
    // speed unit and is left open.
    EXPECT_EQ(strip->windMaxLabel()->text().rfind("max: ", 0), 0u);
    strip->setWindAvg(5);
    EXPECT_EQ(strip->windAvgLabel()->text().rfind("avg: ", 0), 0u);
}

// The right edge keeps its share of the content: (1125 + 375) / 1500 = 1, so the new edge is 1 *
// 3248 and the offset is 3248 - 812 = 2436.
TEST(MeteostationViewController, RotationKeepsTheRightEdgeInPlace) {
    // Window 375 wide ending at 1500 of 1500; after a resize to 812 over 3248 it ends at the end.
    EXPECT_DOUBLE_EQ(KLVMeteostationViewController::offsetAfterResize(1125, 375, 1500, 812, 3248), 3248 - 812);
    // Before the first layout all sizes are 0, and the share is 0 / 0.
    EXPECT_DOUBLE_EQ(KLVMeteostationViewController::offsetAfterResize(0, 0, 0, 812, 0), 0) << "NaN gives 0";
}

// Answers with settled promises: the first `failures` requests are rejected with `failure` as the
// message, later ones resolve with `data`. Tests set these fields before opening a screen.
struct FakeStationService : KLVMeteostationsServiceInterface {
    Promise<KLVMeteostationDataRef> loadMeteostationDataForID(const std::string& id) override {
        // Recorded before the failure check, so refused requests count too; the retry test relies
        // on that.
        ids.push_back(id);
        if (failures > 0) {
            --failures;
            return Promise<KLVMeteostationDataRef>::rejected(Error::make("test", 1, failure));
        }
        return Promise<KLVMeteostationDataRef>::resolved(data);
    }
    // Needed to satisfy the interface; it resolves to null and records nothing.
    Promise<KlvMeteostationDataAndRatePackRef> loadDataForMeteostationIDs(const std::vector<std::string>&, bool,
                                                                          bool) override {
        return Promise<KlvMeteostationDataAndRatePackRef>::resolved(nullptr);
    }
    std::vector<std::string> ids;
    int failures = 0;
    std::string failure = "Station offline";
    KLVMeteostationDataRef data = std::make_shared<const KLVMeteostationData>(
        std::vector<KLVMeteosationMetering>{wind(kT0, 4, 6), wind(kT0 + 600, 5, 7)});
};

KLVSpotViewModel stationNamed(const std::string& id) {
    KLVSpotViewModel station;
    station.ID = id;
    station.name = "Station " + id;
    station.timeZoneName = "Europe/Madrid";
    station.type = KLVSpotViewModelTypeMeteostation;
    return station;
}

// Each test starts with a plain controller at the root of the stack, so an opened screen is the
// second one and can be popped. The service is shared with the screen, which lets a test change
// its answers or read the ids it was asked for.
class MeteostationScreenTest : public FormFixture {
protected:
    void SetUp() override {
        nav = YQNavigationController::create(std::make_shared<ViewController>());
        window->setRootViewController(nav);
        settle();
    }
    std::shared_ptr<KLVMeteostationViewController> open(KLVSpotViewModel station) {
        auto screen = std::make_shared<KLVMeteostationViewController>(std::move(station));
        // The service goes in before the push, so that the load which follows reaches the fake.
        screen->setMeteostationService(service);
        nav->pushViewController(screen, false);
        settle();
        return screen;
    }

    std::shared_ptr<FakeStationService> service = std::make_shared<FakeStationService>();
    std::shared_ptr<YQNavigationController> nav;
};

TEST_F(MeteostationScreenTest, LoadsOnceAndLaysOutChartStripAndZoneLine) {
    const auto screen = open(stationNamed("st-1"));
    // The whole list is compared, so a second load of the same station would fail here.
    EXPECT_EQ(service->ids, std::vector<std::string>{"st-1"});
    ASSERT_TRUE(screen->chartView());
    ASSERT_TRUE(screen->detailInformationView());
    EXPECT_FALSE(screen->shownError());
    EXPECT_TRUE(screen->infoBannerView()->isHidden());
    const Rect chart = screen->chartView()->frame();
    // The strip begins where the chart ends, and the zone line begins 30 below that, right under
    // the strip.
    EXPECT_EQ(screen->detailInformationView()->frame().origin.y, chart.origin.y + chart.size.height);
    EXPECT_EQ(screen->detailInformationView()->frame().size.height, 30);
    EXPECT_EQ(screen->timezoneLabel()->frame().origin.y, chart.origin.y + chart.size.height + 30);
    EXPECT_EQ(screen->navigationItem().rightBarButtonItems().size(), 3u);
    // Drawn above the screen's background, which covers the whole view.
    const auto& layers = screen->view()->subviews();
    // Gives a view's place among the subviews. Later subviews are drawn over earlier ones, so the
    // chart needs the higher index.
    const auto at = [&](auto match) { return std::find_if(layers.begin(), layers.end(), match) - layers.begin(); };
    EXPECT_GT(at([&](const auto& v) { return v == screen->chartView(); }),
              at([](const auto& v) { return v->debugName() == "KLVGradientBackgroundLayer"; }));

    // The star follows the favourite notification.
    const bool before = screen->favoriteButton()->isSelected();
    screen->didFavoriteButtonPressed();
    settle();
    EXPECT_NE(screen->favoriteButton()->isSelected(), before);
    // The second press puts the favourite back as it was found, so the test leaves no change
    // behind.
    screen->didFavoriteButtonPressed();
    settle();
    EXPECT_EQ(screen->favoriteButton()->isSelected(), before);
}

// What the strip shows of a loaded series: the latest average and the least and greatest average
// of the real readings (m/s; none for no reading at all).
TEST_F(MeteostationScreenTest, StripReadsRealReadingsOnly) {
    const float none = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* name;
        std::vector<KLVMeteosationMetering> readings;
        float avg, min, max;
    } cases[] = {
        {"a pause of 8 hours between readings",
         {wind(kT0, 4, 6), wind(kT0 + 600, 6, 7), wind(kT0 + 600 + 8 * 3600, 3, 5)}, 3, 3, 6},
        {"gusts only, no average at all", {wind(kT0, std::nullopt, 6), wind(kT0 + 600, std::nullopt, 7)}, none, none, none},
        {"one reading", {wind(kT0, 5, 8)}, 5, 5, 5},
    };
    // A missing figure may be NaN or infinity, so any value that is not finite matches an expected
    // NaN. A direct comparison would fail, because NaN is not equal to itself.
    const auto same = [](float shown, float expected) {
        return std::isnan(expected) ? !std::isfinite(shown) : std::abs(shown - expected) < 0.01;
    };
    for (const auto& c : cases) {
        // The data is replaced before the screen opens, because the load happens on opening.
        service->data = std::make_shared<const KLVMeteostationData>(c.readings);
        const auto strip = open(stationNamed("st-1"))->detailInformationView();
        ASSERT_TRUE(strip) << c.name;
        // Minimum and maximum cover averages, not gusts: in the first case the gusts reach 7 and
        // the maximum is still 6, while the average shown is the latest one, 3.
        EXPECT_TRUE(same(strip->windAvg(), c.avg)) << c.name << ": avg " << strip->windAvg();
        EXPECT_TRUE(same(strip->windMin(), c.min)) << c.name << ": min " << strip->windMin();
        EXPECT_TRUE(same(strip->windMax(), c.max)) << c.name << ": max " << strip->windMax();
        if (std::isnan(c.avg)) {
            EXPECT_EQ(strip->windAvgLabel()->text(), "avg: \u2013") << c.name;
            EXPECT_EQ(strip->windMaxLabel()->text(), "max: \u2013") << c.name;
        }
    }
}

TEST(MeteostationViewController, ZoneLineNamesTheZoneAsTheMapDoesAndTheTimeThere) {
    const KLVSpotViewModel madrid = stationNamed("st-1");
    // The map's strip names a place's zone by its offset: the station screen words it alike.
    const std::string zone = KLVTimeZoneTitle(TimeZone::forSecondsFromGMT(3600), Date(kT0));
    EXPECT_EQ(zone, "Spot time - GMT+1");
    // Midnight UTC is one o'clock in Madrid's winter; standing alone, the 12-hour time says AM.
    for (const auto& [unit, time] : {std::pair{0, "01:00"}, std::pair{1, "01:00 AM"}}) {
        // Unit 0 is the 24-hour clock and unit 1 the 12-hour one.
        YQSession::session()->setTimeUnit(unit);
        EXPECT_EQ(KLVMeteostationViewController::timeZoneLineForStation(madrid, Date(kT0)), zone + ": " + time) << unit;
    }
    YQSession::session()->setTimeUnit(0);
    // the offset of the instant: summer time in July
    const Date july(kT0 - 150 * 86400);
    EXPECT_EQ(KLVMeteostationViewController::timeZoneLineForStation(madrid, july), "Spot time - GMT+2: 02:00");
    // A device in Madrid: still the spot's time, as on the map.
    TimeZone::installSystem(TimeZone::named("Europe/Madrid"));
    EXPECT_EQ(KLVMeteostationViewController::timeZoneLineForStation(madrid, Date(kT0)), zone + ": 01:00");
    // The installed zone is global, so it is removed before other tests read the time.
    TimeZone::installSystem(std::nullopt);
    KLVSpotViewModel unplaced;
    unplaced.ID = "st-2";
    EXPECT_EQ(KLVMeteostationViewController::timeZoneLineForStation(unplaced, Date(kT0)), "")
        << "no zone name and no place: no zone to name";
}

// The hour marks stand an hour apart: under the 12-hour clock they take the short form, as wide
// as the 24-hour one, so that neighbours do not run into each other.
TEST(MeteostationViewController, HourMarksAreShortUnderBothClocks) {
    const auto session = YQSession::session();
    // The offset in seconds is added to midnight UTC: 16 * 3600 gives 16:00 or 4 PM, and -3600
    // falls on the evening before, 23:00 or 11 PM. Midnight and noon have their own cases because
    // the 12-hour clock writes both as 12.
    struct Case {
        std::int64_t unit;
        double offset;
        const char* mark;
    };
    // kT0 is midnight UTC.
    for (const Case& c : {Case{YQTimeUnit24, 16 * 3600, "16:00"}, Case{YQTimeUnit12, 16 * 3600, "4 PM"},
                          Case{YQTimeUnit12, 0, "12 AM"}, Case{YQTimeUnit12, 12 * 3600, "12 PM"},
                          Case{YQTimeUnit24, -3600, "23:00"}, Case{YQTimeUnit12, -3600, "11 PM"}}) {
        session->setTimeUnit(c.unit);
        EXPECT_EQ(KLVMeteostationViewController::hourMarkForDate(*session, Date(kT0), c.offset), c.mark)
            << c.unit << " " << c.offset;
    }
    // The session is shared, so the 24-hour clock is put back for later tests.
    session->setTimeUnit(YQTimeUnit24);
}

TEST_F(MeteostationScreenTest, TheZoneLinesClockMovesWhileTheScreenIsOpen) {
    YQSession::session()->setTimeUnit(0);
    const auto screen = open(stationNamed("st-1"));
    const auto label = screen->timezoneLabel();
    // Works out the expected line afresh at each call, so it follows the clock that the test
    // moves.
    const auto shown = [&] { return KLVMeteostationViewController::timeZoneLineForStation(screen->station(), Date::now()); };
    const std::string before = label->text();
    EXPECT_EQ(before, shown());
    // 61 seconds cross a minute boundary wherever in the minute the test starts. They pass one by
    // one, so a repeating timer gets its turn along the way.
    for (int i = 0; i < 61; ++i) clock.advance(1);
    settle();
    EXPECT_NE(label->text(), before) << "a minute later the clock has moved";
    EXPECT_EQ(label->text(), shown());
}

// What the open screen shows in a unit: the speeds (the strip, the chart's speed marks and its
// lines) and the times (the chart's hour marks and the zone line).
struct StationFigures {
    std::vector<std::string> speedTexts, timeTexts;
    std::vector<double> lines;
};

// Walks the chart's layers and sorts what it finds: labelled marks by their text, line points by
// their value. Two snapshots, taken before and after a change, show which kind of figure moved.
StationFigures figuresOf(const KLVMeteostationViewController& screen) {
    StationFigures figures;
    const auto& strip = screen.detailInformationView();
    for (const auto& label : {strip->windAvgLabel(), strip->windMinLabel(), strip->windMaxLabel()}) {
        figures.speedTexts.push_back(label->text());
    }
    const auto layers = screen.chartView()->chartSubviews();
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const auto layer = std::dynamic_pointer_cast<YQChart>(layers[i]);
        // Layers that hold no chart values have nothing to collect.
        if (!layer) continue;
        for (const auto& value : layer->values()) {
            if (const auto mark = std::dynamic_pointer_cast<const YQChartLegendValue>(value)) {
                // The hour marks stand along the time axis; every other mark is a speed.
                const bool speed = !std::dynamic_pointer_cast<YQChartLegendX>(layers[i]);
                (speed ? figures.speedTexts : figures.timeTexts).push_back(mark->valueDescription);
            } else if (std::dynamic_pointer_cast<KLVChartWindSpeedMaxLine>(layers[i]) && std::isfinite(value->y())) {
                // Gaps are left out because NaN differs from itself: one gap in the list would
                // make two equal snapshots look different.
                figures.lines.push_back(value->y());
            }
        }
    }
    figures.timeTexts.push_back(screen.timezoneLabel()->text());
    return figures;
}

// While the screen is open, a change of the speed unit or of the clock redraws every figure of
// that kind at once, from the readings already loaded.
TEST_F(MeteostationScreenTest, AChangeOfUnitsRedrawsTheOpenScreenFromTheReadingsHeld) {
    const auto session = YQSession::session();
    // A known start is needed, since the session may still hold units from an earlier test.
    session->setWindSpeedUnit(KLVWindSpeedUnitMS);
    session->setTimeUnit(YQTimeUnit24);
    const auto screen = open(stationNamed("st-1"));
    ASSERT_TRUE(screen->chartView());
    const struct {
        const char* name;
        std::function<void()> change;
        bool speeds, times;
    } cases[] = {
        {"knots", [&] { session->setWindSpeedUnit(KLVWindSpeedUnitKnots); }, true, false},
        {"12-hour clock", [&] { session->setTimeUnit(YQTimeUnit12); }, false, true},
        {"back to m/s and 24 hours",
         [&] {
             session->setWindSpeedUnit(KLVWindSpeedUnitMS);
             session->setTimeUnit(YQTimeUnit24);
         },
         true, true},
    };
    // The cases build on each other: the 12-hour case starts in knots, and the last one undoes
    // both changes. That is why the snapshot before the change is taken inside the loop.
    for (const auto& c : cases) {
        const StationFigures before = figuresOf(*screen);
        // An empty list would let the comparisons below pass without checking a thing.
        ASSERT_FALSE(before.lines.empty());
        ASSERT_GT(before.timeTexts.size(), 1u) << "hour marks and the zone line";
        c.change();
        settle();
        const StationFigures after = figuresOf(*screen);
        const std::string unit = session->windSpeedUnitStringShort();
        for (const auto& text : after.speedTexts) {
            EXPECT_NE(text.find(unit), std::string::npos) << c.name << ": " << text;
            // Texts are looked up rather than compared by index, because the number of speed marks
            // can change: 7 m/s is about 13.6 kn, above the axis's least height of 10, so knots
            // need a taller axis.
            EXPECT_EQ(c.speeds, std::find(before.speedTexts.begin(), before.speedTexts.end(), text) ==
                                    before.speedTexts.end())
                << c.name << ": " << text;
        }
        EXPECT_EQ(c.speeds, after.lines != before.lines) << c.name;
        // Times are compared index by index, so both snapshots must have the same length.
        ASSERT_EQ(after.timeTexts.size(), before.timeTexts.size()) << c.name;
        for (std::size_t i = 0; i < after.timeTexts.size(); ++i) {
            EXPECT_EQ(c.times, after.timeTexts[i] != before.timeTexts[i]) << c.name << ": " << after.timeTexts[i];
        }
    }
    EXPECT_EQ(service->ids, std::vector<std::string>{"st-1"}) << "drawn again without asking again";
}

TEST_F(MeteostationScreenTest, AStationGivenByItsIdTakesTheStoredNameAndZone) {
    // Opens a screen that knows just an id and a type. The lookup is installed before the push and
    // answers for "1" alone, so the same steps serve both the stored and the unknown station.
    const auto make = [this](const std::string& id) {
        auto screen = std::make_shared<KLVMeteostationViewController>();
        KLVSpotViewModel bare;
        bare.ID = id;
        bare.type = KLVSpotViewModelTypeMeteostation;
        screen->setSpotViewModel(bare);
        screen->setMeteostationService(service);
        screen->setStoredStationLookup([](const std::string& stationID) -> std::optional<KLVSpotViewModel> {
            if (stationID != "1") return std::nullopt;
            KLVSpotViewModel stored = stationNamed("1");
            stored.name = "Tarifa Pier";
            stored.timeZoneName = "Europe/Madrid";
            stored.lat = 36.0;
            stored.lon = -5.6;
            return stored;
        });
        nav->pushViewController(screen, false);
        settle();
        return screen;
    };
    const auto known = make("1");
    EXPECT_EQ(known->title(), "TARIFA PIER") << "the bar shows titles upper-cased";
    EXPECT_EQ(known->station().timeZoneName, "Europe/Madrid");
    // The offset's figure is left open, as it changes between winter and summer time.
    EXPECT_EQ(known->timezoneLabel()->text().rfind("Spot time - GMT+", 0), 0u) << known->timezoneLabel()->text();

    // Not stored: the backend is still asked, and what it answers is shown.
    service->failures = 1;
    const auto unknown = make("999");
    EXPECT_EQ(service->ids.back(), "999");
    EXPECT_EQ(unknown->shownError(), "Station offline");
    EXPECT_EQ(unknown->timezoneLabel()->text(), "") << "no zone is named for a station of unknown place";
}

TEST_F(MeteostationScreenTest, FailureShowsTheBannerAndRetryLoads) {
    service->failures = 1;
    const auto screen = open(stationNamed("st-1"));
    EXPECT_EQ(screen->shownError(), "Station offline");
    EXPECT_FALSE(screen->infoBannerView()->isHidden());
    EXPECT_FALSE(screen->chartView());

    // Calls the button's handler directly. The single failure has been used up by the first load,
    // so the retry succeeds.
    screen->infoBannerView()->p_didPressButton();
    settle();
    // One id for the refused load and one for the retry.
    EXPECT_EQ(service->ids.size(), 2u);
    EXPECT_TRUE(screen->chartView());
    EXPECT_FALSE(screen->shownError());
    EXPECT_TRUE(screen->infoBannerView()->isHidden());
}

// The banner covers the screen under the navigation bar: a long error in a short window keeps
// clear of the bar's title and buttons.
TEST_F(MeteostationScreenTest, ErrorBannerLiesUnderTheNavigationBar) {
    for (const double height : {812.0, 480.0, 320.0}) {
        SCOPED_TRACE(height);
        window->setFrame(Rect(0, 0, 375, height));
        // Set again in each round, because the previous load used the failure up.
        service->failures = 1;
        service->failure = "The weather station could not be reached. Check the connection of this device "
                           "to the internet and try again in a few minutes; the readings come back by themselves.";
        const auto screen = open(stationNamed("st-1"));
        window->layoutIfNeeded();
        const auto& banner = *screen->infoBannerView();
        ASSERT_FALSE(banner.isHidden());
        // Both rectangles are converted to window coordinates (a null target), since the bar and
        // the banner sit in different parents.
        const double barBottom = nav->navigationBar().convertRectToView(nav->navigationBar().bounds(), nullptr).maxY();
        const Rect inWindow = banner.convertRectToView(banner.bounds(), nullptr);
        EXPECT_GE(inWindow.minY(), barBottom);
        EXPECT_EQ(inWindow.maxY(), screen->view()->convertRectToView(screen->view()->bounds(), nullptr).maxY());
        // The casts give the label and the button one common type, which the list needs. They are
        // checked apart from the banner because long text could spill over the top of a banner
        // that is itself in place.
        for (const auto& part : {std::static_pointer_cast<View>(banner.detailsLabel()),
                                 std::static_pointer_cast<View>(banner.actionButton())}) {
            EXPECT_GE(part->convertRectToView(part->bounds(), nullptr).minY(), barBottom) << part->debugName();
        }
        // Popping the screen gives the next height a fresh one to lay out.
        nav->popViewControllerAnimated(false);
        settle();
    }
}

TEST_F(MeteostationScreenTest, NoReadingsOrNoStationShowNoData) {
    service->data = std::make_shared<const KLVMeteostationData>(std::vector<KLVMeteosationMetering>{});
    const auto empty = open(stationNamed("st-1"));
    EXPECT_EQ(empty->shownError(), "No recent data from this weather station");

    // This station has no id, so the service's list must keep the single entry from the screen
    // opened before.
    const auto unknown = open(KLVSpotViewModel());
    EXPECT_EQ(service->ids.size(), 1u) << "an unknown station asks for nothing";
    EXPECT_EQ(unknown->shownError(), "No recent data from this weather station");
}

// The stack is root, X, other. As X lies directly below the top, presenting it again pops one
// screen and returns null, which tells the caller that nothing new was pushed.
TEST_F(MeteostationScreenTest, OpeningFromAScreenAboveTheSameStationGoesBack) {
    const auto x = open(stationNamed("X"));
    nav->pushViewController(std::make_shared<ViewController>(), false);
    settle();
    const auto size = nav->viewControllers().size();
    EXPECT_EQ(KLVMeteostationViewController::presentMeteostation(stationNamed("X"), *nav), nullptr);
    settle();
    // The pointer is compared, so it has to be the screen opened first and not a new one for the
    // same station.
    EXPECT_EQ(nav->topViewController(), x);
    EXPECT_EQ(nav->viewControllers().size(), size - 1);

    // [X, other] with only two screens: a new screen is pushed.
    auto twoDeep = YQNavigationController::create(std::make_shared<KLVMeteostationViewController>(stationNamed("X")));
    twoDeep->pushViewController(std::make_shared<ViewController>(), false);
    auto pushed = KLVMeteostationViewController::presentMeteostation(stationNamed("X"), *twoDeep);
    ASSERT_NE(pushed, nullptr);
    // The stack is now X, other, X: the station at the root was not returned to.
    EXPECT_EQ(twoDeep->viewControllers().size(), 3u);
}

}  // namespace
}  // namespace kelvra::formtest
