/*
 * Pins down the numbers behind the wind table's rows: colours by value, gradient geometry, day
 * title placement, night shading, graph scaling and the fish and kite marks. The tests pass
 * hand-worked inputs to free functions and colour functors and compare the results, without
 * building a view. Colours depend on state outside the call, namely an installed wind speed colour
 * source and the session's height unit, so the tests concerned set these before they ask for a
 * functor.
 */
#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/yq_session.h"
#include "app/forecast/color_utils.h"
#include "app/forecast/units.h"
#include "app/table/klv_wind_table_day_view_layout.h"
#include "app/table/model/klv_wind_table_row_color_util.h"
#include "app/table/model/klv_wind_table_row_values.h"

namespace kelvra {
namespace {

using Util = KLVWindTableRowColorUtil;

// Compares channel by channel with a tolerance, since the colours come out of floating-point
// arithmetic. The two asserts protect the dereferences below, but they leave only this helper: the
// calling test goes on to its next check. That is why each call passes a label.
void expectSameColor(const std::optional<Color>& a, const std::optional<Color>& b, const char* what) {
    ASSERT_TRUE(a.has_value()) << what;
    ASSERT_TRUE(b.has_value()) << what;
    EXPECT_NEAR(a->red, b->red, 1e-6) << what;
    EXPECT_NEAR(a->green, b->green, 1e-6) << what;
    EXPECT_NEAR(a->blue, b->blue, 1e-6) << what;
    EXPECT_NEAR(a->alpha, b->alpha, 1e-6) << what;
}

TEST(KLVWindTableRowColorUtil, WindSpeedClampsToTheProfileRange) {
    // A source that shows the speed it was asked for, so clamping is visible.
    setWindSpeedColorSource([](double ms) { return KLVColorStructMake(static_cast<float>(ms / 40.0), 0, 0, 0.5f); });
    // The functor must hold the speed within 0 to 40 before it asks the source. Unclamped, 55
    // would give red 55 / 40 = 1.375 instead of 1.
    const auto f = Util::windSpeedColorFunctor();
    expectSameColor(f(55), f(40), "55 m/s");
    expectSameColor(f(-3), f(0), "-3 m/s");
    // Red is 20 / 40 = 0.5, and the source's own alpha of 0.5 comes through. The opacity variant
    // uses the same source but must return alpha 1.
    EXPECT_NEAR(f(20)->red, 0.5, 1e-6);
    EXPECT_NEAR(f(20)->alpha, 0.5, 1e-6);
    EXPECT_NEAR(Util::windSpeedColorOpacityFunctor()(20)->alpha, 1.0, 1e-9);
    // The source is installed globally, so it is removed here; otherwise later tests would get
    // their colours from this lambda.
    setWindSpeedColorSource(nullptr);
}

// With the zero level at 1000 m, the temperature changes by 6.5 degrees per 1000 m: 6.5 at the
// ground, 0 at 1000 m and -6.5 at 2000 m. The heights are meant as metres, hence the unit set
// first.
TEST(KLVWindTableRowColorUtil, ZeroDegreeChartColoursFollowTheLapseRate) {
    YQSession::session()->setHeightUnit(YQHeightUnitMeters);
    const auto f = Util::heightOfZeroTempratureForChartFromHZUnitsFunctionWithZeroHeight(1000);
    expectSameColor(f(0), tempColorForTempInKelvin(ZTMUnit::kelvinFromCelsium(6.5)), "0 m");
    expectSameColor(f(1000), tempColorForTempInKelvin(ZTMUnit::kelvinFromCelsium(0)), "1000 m");
    expectSameColor(f(2000), tempColorForTempInKelvin(ZTMUnit::kelvinFromCelsium(-6.5)), "2000 m");
}

TEST(KLVWindTableRowColorUtil, HeightOfZeroTemperatureEnds) {
    const auto f = Util::heightOfZeroTemprature();
    expectSameColor(f(-100), Color::fromHex(0xFF670E), "below 0");
    expectSameColor(f(0), Color::fromHex(0xFF670E), "0");
    expectSameColor(f(2000), Color::fromHex(0x0A70C9), "2000");
    expectSameColor(f(5000), Color::fromHex(0x0A70C9), "above 2000");
    // Halfway, only the direction is checked: red must lie strictly between the two end colours,
    // so the exact blend can change without breaking this test.
    const auto mid = f(1000);
    ASSERT_TRUE(mid);
    EXPECT_GT(mid->red, Color::fromHex(0x0A70C9).red);
    EXPECT_LT(mid->red, Color::fromHex(0xFF670E).red);
}

// The result can be shorter than the input, because a value without a colour is dropped and leaves
// no placeholder. An empty functor yields an empty list; calling it would throw
// std::bad_function_call.
TEST(KLVWindTableRowColorUtil, ColorsForValuesLeavesOutMissingColours) {
    const std::vector<double> values{1, 2, 3};
    const auto reds = colorsForValues(values, Util::solidColorFunctorForColor(Color::redColor()));
    ASSERT_EQ(reds.size(), 3u);
    for (const auto& c : reds) EXPECT_EQ(c, Color::redColor());
    EXPECT_TRUE(colorsForValues(values, [](double) { return std::optional<Color>(); }).empty());
    EXPECT_TRUE(colorsForValues(values, KLVColorFunctor()).empty());
    // Values reach the functor as 32-bit floats.
    std::vector<double> seen;
    colorsForValues({0.1}, [&](double v) {
        seen.push_back(v);
        return std::optional<Color>();
    });
    // The comparison is exact on purpose: 0.1 narrowed to float and widened again is about
    // 0.1000000015, which differs from the double 0.1.
    EXPECT_EQ(seen, std::vector<double>{static_cast<double>(0.1f)});
}

TEST(KLVWindTableRowColorUtil, GradientGeometry) {
    // Only the horizontal values become whole numbers, each rounded up by itself: 10.2 to 11 and
    // 20.4 to 21.
    const Rect r = gradientClipRect(Rect(10.2, 5, 20.4, 30));
    EXPECT_EQ(r.origin.x, 11);
    EXPECT_EQ(r.size.width, 21);
    EXPECT_EQ(r.origin.y, 5);
    EXPECT_EQ(r.size.height, 30);
    // Locations are spread evenly from 0 to 1, so three colours sit 1 / (3 - 1) = 0.5 apart. A
    // single colour has no such gap to divide by and gets location 0.
    EXPECT_EQ(gradientLocations(3), (std::vector<double>{0, 0.5, 1}));
    EXPECT_EQ(gradientLocations(1), std::vector<double>{0});
    EXPECT_TRUE(gradientLocations(0).empty());
}

TEST(KLVWindTableDayView, TitleBlockFollowsTheScroll) {
    struct Case {
        double scroll;
        double x;
        bool active;
    };
    // The day starts at 320 and is 256 wide, the title 100. At scroll 400 the title sits 400 - 320
    // + 6 = 86 into the day. At 500 the same sum gives 186, but it stops at 256 - 100 - 6 = 150,
    // which keeps the margin at the far end.
    const Case cases[] = {{0, 6, false}, {400, 86, true}, {500, 150, true}, {320 + 250, 150, false}};
    for (const Case& c : cases) {
        const auto p = dayViewBlockPlacement(320, 256, 100, c.scroll);
        ASSERT_TRUE(p) << c.scroll;
        EXPECT_DOUBLE_EQ(p->x, c.x) << c.scroll;
        EXPECT_EQ(p->active, c.active) << c.scroll;
    }
    // A title of 30 in a day of 40 leaves 10, less than two margins of 6, so there is no placement
    // at all.
    EXPECT_FALSE(dayViewBlockPlacement(0, 40, 30, 0));
}

TEST(KLVWindTableHourRow, NightShading) {
    // A whole number of days in seconds, so that day + n * h reads as a clock hour and hours past
    // 24 fall on the next day.
    const double day = 86400 * 20000.0;
    const double h = 3600;
    using Spans = std::vector<std::pair<double, double>>;
    // Spans are fractions of the step from start to end, not times. A missing sunrise or sunset
    // means that the event does not occur; when both are missing, daylight decides between all
    // night and all day.
    struct Case {
        double start, end;
        std::optional<double> sunrise, sunset;
        Spans spans;
        KLVDaylight daylight = KLVDaylight::regular;
    };
    const std::nullopt_t none = std::nullopt;
    // In the first case the sun rises at 4.5 h in a step from 3 to 6 h, so night covers (4.5 - 3)
    // / 3 = 0.5 of it. In the third, the step runs from 23 to 26 h while sunrise is given as 1 h
    // of the first day; the next rise is taken at 25 h, and night ends at (25 - 23) / 3 = 2 / 3.
    const Case cases[] = {
        {day + 3 * h, day + 6 * h, day + 4.5 * h, day + 19 * h, {{0.0, 0.5}}},
        {day + 18 * h, day + 21 * h, day + 4.5 * h, day + 19 * h, {{1.0 / 3, 1.0}}},
        {day + 23 * h, day + 26 * h, day + 1 * h, day + 19 * h, {{0.0, 2.0 / 3}}},
        {day + 21 * h, day + 24 * h, day + 4.5 * h, day + 19 * h, {{0.0, 1.0}}},
        {day + 10 * h, day + 13 * h, day + 4.5 * h, day + 19 * h, {}},
        // Tromsø, 27 November: the sun rises at 11:20 and sets at 11:42, inside one step; the
        // night before the rise and the night after the set are both shaded.
        {day + 10.5 * h, day + 13.5 * h, day + 11 * h + 20 * 60, day + 11 * h + 42 * 60,
         {{0.0, 50.0 / 180}, {72.0 / 180, 1.0}}},
        // A short summer night inside one step: the sun sets at 23:30 and rises again at 01:00.
        {day + 22.5 * h, day + 25.5 * h, day + 1 * h, day + 23.5 * h, {{1.0 / 3, 5.0 / 6}}},
        // Polar night: every step is night, midday too; polar day: none is.
        {day + 10 * h, day + 13 * h, none, none, {{0.0, 1.0}}, KLVDaylight::polarNight},
        {day + 0 * h, day + 3 * h, none, none, {{0.0, 1.0}}, KLVDaylight::polarNight},
        {day + 0 * h, day + 3 * h, none, none, {}, KLVDaylight::polarDay},
        {day + 22 * h, day + 25 * h, none, none, {}, KLVDaylight::polarDay},
        // The sun rises at 01:30 and no longer sets: night until the rise, then day.
        {day + 0 * h, day + 3 * h, day + 1.5 * h, none, {{0.0, 0.5}}},
        {day + 21 * h, day + 24 * h, day + 1.5 * h, none, {}},
        // The sun sets at 00:30 and rises again at 01:30, and then no longer sets.
        {day + 0 * h, day + 3 * h, day + 1.5 * h, day + 0.5 * h, {{1.0 / 6, 0.5}}},
        {day + 21 * h, day + 24 * h, day + 1.5 * h, day + 0.5 * h, {}},
        // The sun sets at 22:30 after a polar day: day until the set, night after it.
        {day + 0 * h, day + 3 * h, none, day + 22.5 * h, {}},
        {day + 21 * h, day + 24 * h, none, day + 22.5 * h, {{0.5, 1.0}}},
        {day + 23 * h, day + 26 * h, none, day + 22.5 * h, {{0.0, 1.0}}},
    };
    for (const Case& c : cases) {
        const auto spans = nightSpans(c.start, c.end, c.sunrise, c.sunset, c.daylight);
        // The sizes must agree before the loop indexes both lists. The label is the step's start
        // hour, which helps to find the failing case.
        ASSERT_EQ(spans.size(), c.spans.size()) << (c.start - day) / h;
        for (std::size_t i = 0; i < spans.size(); ++i) {
            EXPECT_NEAR(spans[i].from, c.spans[i].first, 1e-9) << (c.start - day) / h;
            EXPECT_NEAR(spans[i].to, c.spans[i].second, 1e-9) << (c.start - day) / h;
        }
    }
}

TEST(KLVWindTableGraphRows, PrecipitationPressureAndSwell) {
    // The scale runs from 0.2 to 4.0, a span of 3.8. Amounts below it give 0 and amounts above it
    // the full height.
    EXPECT_DOUBLE_EQ(precipitationPixelValue(0.3, 60), (0.3 - 0.2) / 3.8 * 60);
    EXPECT_DOUBLE_EQ(precipitationPixelValue(0.1, 60), 0);
    EXPECT_DOUBLE_EQ(precipitationPixelValue(9, 60), 60);
    EXPECT_DOUBLE_EQ(clampedGraphPressure(97000), 98500);
    EXPECT_DOUBLE_EQ(clampedGraphPressure(100000), 100000);
    EXPECT_DOUBLE_EQ(clampedGraphPressure(105000), 103500);
    // The ends of the clamped range keep a tenth of the height free: 8 of 80 at the bottom, and 80
    // - 8 = 72 at the top.
    EXPECT_DOUBLE_EQ(pressurePixelValue(98500, 80), 8);
    EXPECT_DOUBLE_EQ(pressurePixelValue(103500, 80), 72);
    // Levels stay at or below the maximum. A maximum of 5 gets steps of 2, one of 3 gets steps of
    // 1, and 0.5 leaves only the zero line.
    EXPECT_EQ(swellScaleLevels(5), (std::vector<double>{0, 2, 4}));
    EXPECT_EQ(swellScaleLevels(3), (std::vector<double>{0, 1, 2, 3}));
    EXPECT_EQ(swellScaleLevels(0.5), std::vector<double>{0});
    EXPECT_TRUE(swellScaleLevels(0).empty());
    EXPECT_TRUE(swellScaleLevels(std::nan("")).empty());
    EXPECT_EQ(swellBarHeight(1.5, 3), 20.0);
    // The bar is a share of the maximum, so a maximum of zero or a height that is not finite gives
    // no bar instead of a meaningless number.
    EXPECT_FALSE(swellBarHeight(1.5, 0));
    EXPECT_FALSE(swellBarHeight(std::numeric_limits<double>::infinity(), 3));
}

TEST(KLVWindTableValueRows, FishAndKite) {
    // The lower limit is exclusive: 0.3 itself shows no fish, 0.31 does.
    EXPECT_FALSE(solunarFishMark(0.3));
    EXPECT_FALSE(solunarFishMark(std::nan("")));
    const auto low = solunarFishMark(0.31);
    ASSERT_TRUE(low);
    EXPECT_EQ(low->icon, KLVSolunarFishIcon::Low);
    // The expected alphas fit the value plus 0.5, capped at 1: 0.31 gives 0.81, while 0.6 would
    // give 1.1 and is held at 1.
    EXPECT_NEAR(low->alpha, 0.81, 1e-9);
    const auto medium = solunarFishMark(0.6);
    ASSERT_TRUE(medium);
    EXPECT_EQ(medium->icon, KLVSolunarFishIcon::Medium);
    EXPECT_DOUBLE_EQ(medium->alpha, 1.0);
    EXPECT_EQ(solunarFishMark(0.71)->icon, KLVSolunarFishIcon::High);

    // Converts the cases to metres per second, so they can be read in knots. Too little wind gives
    // no text, and too much gives an exclamation mark in place of a size.
    const double msPerKnot = 0.514444;
    EXPECT_EQ(kiteSizeText(15 * msPerKnot, 75), std::optional<std::string>("12"));
    EXPECT_EQ(kiteSizeText(40 * msPerKnot, 75), std::optional<std::string>("!"));
    EXPECT_FALSE(kiteSizeText(9 * msPerKnot, 75));
    EXPECT_FALSE(kiteSizeText(0, 75));
    EXPECT_FALSE(kiteSizeText(std::nan(""), 75));
}

}  // namespace
}  // namespace kelvra
