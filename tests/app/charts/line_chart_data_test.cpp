/*
 * Covers the numbers a line chart is built from, before any view exists: values derived from the
 * data sets, the padded range to draw, the grid lines inside that range, and the style presets.
 * The range and grid tests are tables of exact results, since their bounds are whole numbers. The
 * preset test switches the shared colour theme and has to put it back.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/charts/line_chart_limits.h"
#include "app/styles/app_theme.h"
#include "app/styles/line_chart_cell_style.h"

namespace kelvra {
namespace {

KLVLineChartDataSet::Ref line(std::vector<std::pair<double, double>> points) {
    auto set = std::make_shared<KLVLineChartDataSet>();
    for (auto [x, y] : points) set->values.push_back(KLVLineChartDataValue::valueWithXY(x, y));
    return set;
}

TEST(LineChartViewModel, EmptyModelHasNeutralDerivedValues) {
    KLVLineChartViewModel vm;
    EXPECT_EQ(vm.maxXCount(), 0u);
    // Without values the minimum stays at the largest 32-bit int and the maximum at 0, so minY
    // lies above maxY. Code that uses the pair must allow for an empty model.
    EXPECT_EQ(vm.minY(), 2147483647.0);
    EXPECT_EQ(vm.maxY(), 0.0);
    EXPECT_EQ(vm.xStep(), 0.0);
    EXPECT_TRUE(vm.xValues().empty());
}

TEST(LineChartViewModel, DerivedValuesAcrossLines) {
    KLVLineChartViewModel vm;
    // The first line has a single point: the step comes from the second; every y is below zero.
    vm.dataSets = {line({{100, -4}}), line({{100, -2}, {130, -7}, {160, -1}})};
    EXPECT_EQ(vm.maxXCount(), 3u);
    EXPECT_EQ(vm.minY(), -7.0);
    // The highest value is -1, yet maxY is 0: the maximum never drops below zero, whereas the
    // minimum follows the data.
    EXPECT_EQ(vm.maxY(), 0.0);
    EXPECT_EQ(vm.xStep(), 30.0);
    // x = 100 occurs in both lines but is listed once.
    EXPECT_EQ(vm.xValues(), (std::vector<double>{100, 130, 160}));
}

TEST(LineChartDataValue, MetaIsCopiedAtCreation) {
    EXPECT_FALSE(KLVLineChartDataValue::valueWithXY(1, 2)->meta().has_value());
    KLVLineChartValueMeta meta;
    meta.direction = 90;
    // The value keeps its own copy of the meta, so changing the caller's struct to 180 afterwards
    // leaves 90 in place.
    const auto value = std::make_shared<const KLVLineChartDataValue>(1, 2, meta);
    meta.direction = 180;
    EXPECT_EQ(value->meta()->direction, 90.0);
    EXPECT_EQ(KLVLineChartDataSet().lineWidth, 3.0);
}

TEST(LineChartDrawnRange, PadsFloorsAndRoundsToFives) {
    struct Case {
        double low, high;
        std::optional<double> forcedMin;
        double expectedMin, expectedMax;
    };
    // The drawn range is wider than the data: 0 to 20 gains 3 at each end, and even 0 to 0.5 opens
    // up to whole numbers, -1 to 1.
    const Case cases[] = {
        {0, 20, {}, -3, 23},
        {0, 0.5, {}, -1, 1},
        {10, 100, {}, -2, 115},
        {10, 100, 0, 0, 115},  // a forced minimum keeps the computed top
        {-83, -60, {}, -95, 11},  // maxY never below 0
    };
    for (const auto& c : cases) {
        KLVLineChartViewModel vm;
        vm.dataSets = {line({{0, c.low}, {1, c.high}})};
        vm.forcedMinY = c.forcedMin;
        const auto range = KLVLineChartDrawnRange(vm);
        EXPECT_EQ(range.minY, c.expectedMin) << c.low << ".." << c.high;
        EXPECT_EQ(range.maxY, c.expectedMax) << c.low << ".." << c.high;
    }
}

// Keeps the builder's order, so the comparisons below check the sequence of the major lines as
// well as their values.
std::vector<KLVLineChartCellLimit> majors(const std::vector<KLVLineChartCellLimit>& limits) {
    std::vector<KLVLineChartCellLimit> out;
    for (const auto& l : limits)
        if (l.isMajor()) out.push_back(l);
    return out;
}

TEST(LineChartLimitBuilder, StepsAndOrder) {
    KLVLineChartCellLimitBuilder builder;
    // -3..23: zero first, then every unit from -3 to 22, majors on multiples of 5; none at maxY.
    const auto limits = builder.limitsForMinY(-3, 23);
    // The units from -3 to 22 are 26 values including zero. Zero is moved to the front and not
    // repeated, which is why index 3 holds -1 and index 4 holds 1.
    ASSERT_EQ(limits.size(), 26u);
    EXPECT_EQ(limits[0], KLVLineChartCellLimit(0, true));
    EXPECT_EQ(limits[1], KLVLineChartCellLimit(-3, false));
    EXPECT_EQ(limits[3], KLVLineChartCellLimit(-1, false));
    EXPECT_EQ(limits[4], KLVLineChartCellLimit(1, false));
    EXPECT_EQ(limits.back(), KLVLineChartCellLimit(22, false));
    EXPECT_EQ(majors(limits), (std::vector<KLVLineChartCellLimit>{{0, true}, {5, true}, {10, true}, {15, true},
                                                                   {20, true}}));

    // 0..100: steps 20 and 4; no separate zero line, 100 itself left out.
    const auto hundred = builder.limitsForMinY(0, 100);
    // Steps of 4 from 0 to 96 give 25 lines.
    ASSERT_EQ(hundred.size(), 25u);
    EXPECT_EQ(hundred[1], KLVLineChartCellLimit(4, false));
    EXPECT_EQ(majors(hundred), (std::vector<KLVLineChartCellLimit>{{0, true}, {20, true}, {40, true}, {60, true},
                                                                    {80, true}}));

    // On this small range -1 is a major line too, and 1 is missing because it is the top of the
    // range.
    EXPECT_EQ(builder.limitsForMinY(-1, 1),
              (std::vector<KLVLineChartCellLimit>{{0, true}, {-1, true}}));
}

TEST(LineChartLimitBuilder, EmptyRangeHasNoGrid) {
    KLVLineChartCellLimitBuilder builder;
    EXPECT_TRUE(builder.limitsForMinY(5, 5).empty());
    // Comparisons with NaN are false, so a plain min >= max test would not catch this range.
    EXPECT_TRUE(builder.limitsForMinY(0, std::nan("")).empty());
}

TEST(LineChartCellStyle, PresetsFollowTheColourTheme) {
    // The theme is shared by the whole process, so the test sets it explicitly instead of relying
    // on what ran before.
    KLVAppTheme::setLightColorThemeEnabled(false);
    auto dark = KLVLineChartCellStyle::modelsCompareStyle();
    EXPECT_EQ(*dark->bgColor, Color::fromHex(0x224055));
    EXPECT_EQ(dark->leftLegendWidth, 16);
    EXPECT_EQ(dark->leftLegendStyle->separatorHeight, 2);
    // This compares pointers: every call returns a new object, so a caller can change one preset,
    // as the cell test does with hideBottomLegend, without affecting others.
    EXPECT_NE(dark, KLVLineChartCellStyle::modelsCompareStyle());
    KLVAppTheme::setLightColorThemeEnabled(true);
    EXPECT_EQ(*KLVLineChartCellStyle::heightOfZeroStyle()->bgColor, *KLVAppTheme::colorTheme()->mainBgColor);
    // Back to the dark theme for later tests. The checks above are EXPECTs, which carry on after a
    // failure, so this line is still reached.
    KLVAppTheme::setLightColorThemeEnabled(false);

    auto white = KLVWindTableLegendRowCellStyle::compareModelsSelectionLegendStyleForModelColor(
        makeColor(Color::whiteColor()));
    auto red = KLVWindTableLegendRowCellStyle::compareModelsSelectionLegendStyleForModelColor(
        makeColor(Color::redColor()));
    // The model colour becomes the chip's background, so the text has to contrast with it: black
    // on white, white on red.
    EXPECT_EQ(*white->modelAttributes->foregroundColor, Color::blackColor());
    EXPECT_EQ(*red->modelAttributes->foregroundColor, Color::whiteColor());
    EXPECT_EQ(*red->modelBgColor, Color::redColor());
}

}  // namespace
}  // namespace kelvra
