/*
 * Checks how a line chart's view model is cut into combined chart batches and how a value range
 * becomes gradient colours. The chart tests fill a KLVLineChartViewModel by hand, run the builder
 * and inspect the returned sets, so nothing is drawn. Columns are 3600 apart in x, which lets the
 * expectations speak of column numbers. Gradient sampling is checked through a data set's
 * colorFunctor and then on the gradient builder alone.
 */
#include <gtest/gtest.h>

#include "app/charts/line_chart_combined_data_builder.h"

namespace kelvra {
namespace {

// Each value is y plus the column number, so lineOver(0, 5, 90, ...) runs from 90 to 94. The
// gradient range in the colour block test depends on that slope.
KLVLineChartDataSet::Ref lineOver(int fromColumn, int columns, double y, const std::string& id) {
    auto set = std::make_shared<KLVLineChartDataSet>();
    set->identifier = id;
    set->lineColor = makeColor(Color::redColor());
    for (int k = fromColumn; k < fromColumn + columns; ++k)
        set->values.push_back(KLVLineChartDataValue::valueWithXY(3600.0 * k, y + k));
    return set;
}

// The set must hold at least one entry, since front() and back() are read unchecked.
std::pair<double, double> columnsOf(const charts::LineChartDataSet& set) {
    return {set.entries().front().x / 3600, set.entries().back().x / 3600};
}

TEST(LineChartCombinedDataBuilder, CutsFortyColumnsIntoOverlappingBatches) {
    KLVLineChartViewModel vm;
    vm.dataSets = {lineOver(0, 40, 10, "main"), lineOver(0, 6, 5, "short")};
    const auto batches = KLVLineChartCombinedDataBuilder().combinedChartDataForViewModel(vm);
    // Neighbouring windows share three columns, such as 8 to 10 in the first two. From the second
    // on, each starts nine columns after the one before; the last stops at column 39, where the
    // data ends.
    const std::vector<std::pair<double, double>> windows{{0, 10}, {8, 19}, {17, 28}, {26, 37}, {35, 39}};
    ASSERT_EQ(batches.size(), windows.size());
    for (std::size_t i = 0; i < batches.size(); ++i) {
        // The short line ends at column 5 and the second window starts at 8, so later batches
        // leave it out instead of carrying an empty set.
        const auto& sets = batches[i]->lineData->dataSets();
        // The first line of the chart comes last (on top); the short line only in the first batch.
        EXPECT_EQ(sets.size(), i == 0 ? 2u : 1u) << i;
        EXPECT_EQ(columnsOf(*sets.back()), windows[i]) << i;
        EXPECT_FALSE(batches[i]->lineData->drawValues);
        const auto& line = *sets.back();
        EXPECT_EQ(line.mode, charts::LineChartMode::CubicBezier);
        EXPECT_EQ(line.cubicIntensity, 0.1);
        EXPECT_EQ(line.colors.front(), Color::redColor());
        EXPECT_FALSE(line.drawFilledEnabled);
    }
    EXPECT_EQ(columnsOf(*batches[0]->lineData->dataSets().front()), std::make_pair(0.0, 5.0));
}

TEST(LineChartCombinedDataBuilder, ColourBlockAddsAFillUnderAllLines) {
    KLVLineChartViewModel vm;
    auto filled = lineOver(0, 5, 0, "filled");
    filled->lineColor = nullptr;
    filled->fillAlpha = 0.4;
    std::vector<double> asked;
    filled->colorFunctor = [&asked](double v) {
        asked.push_back(v);
        return Color::blueColor();
    };
    vm.dataSets = {filled, lineOver(0, 5, 90, "other")};  // maxY 94 -> gradient 0..95
    const auto batches = KLVLineChartCombinedDataBuilder().combinedChartDataForViewModel(vm);
    ASSERT_EQ(batches.size(), 1u);
    const auto& sets = batches[0]->lineData->dataSets();
    // Two lines give three sets because the fill is a set of its own. From bottom to top they are
    // fill, other line, filled line.
    ASSERT_EQ(sets.size(), 3u);
    EXPECT_TRUE(sets[0]->drawFilledEnabled);
    EXPECT_EQ(sets[0]->lineWidth, 0);
    EXPECT_EQ(sets[0]->fillAlpha, 0.4);
    EXPECT_EQ(sets[0]->colors.front(), Color::whiteColor());
    EXPECT_EQ(sets[0]->fill->gradient.colors.size(), 11u);
    EXPECT_NEAR(asked.back(), 95, 1e-9);
    EXPECT_FALSE(sets[1]->drawFilledEnabled);
    EXPECT_EQ(sets[2]->lineWidth, 3);  // the filled line itself, first in the chart: on top
}

TEST(LineChartCombinedDataBuilder, EmptyChartHasNoBatches) {
    KLVLineChartViewModel vm;
    EXPECT_TRUE(KLVLineChartCombinedDataBuilder().combinedChartDataForViewModel(vm).empty());
    vm.dataSets = {std::make_shared<KLVLineChartDataSet>()};
    EXPECT_TRUE(KLVLineChartCombinedDataBuilder().combinedChartDataForViewModel(vm).empty());
}

TEST(LineChartGradientBuilder, StepsAndColourCount) {
    struct Case {
        double max;
        std::size_t colours;
        double step;
    };
    // 0 to 101 is split into ten steps of 10.1, while 0 to 21 moves by 1 and needs 22 colours.
    for (const Case c : {Case{101, 11, 10.1}, Case{21, 22, 1}, Case{0, 1, 1}}) {
        std::vector<double> values;
        const auto gradient = KLVLineChartGradientBuilder().buildGradientColorsForMin(0, c.max, [&values](double v) {
            values.push_back(v);
            return Color::withWhite(0.5);
        });
        ASSERT_EQ(gradient.colors.size(), c.colours) << c.max;
        ASSERT_EQ(gradient.locations.size(), c.colours);
        EXPECT_EQ(gradient.locations.front(), 0);
        EXPECT_EQ(gradient.locations.back(), c.colours > 1 ? 1.0 : 0.0);
        // The range 0 to 0 yields a single colour at location 0, so there is no second value to
        // read.
        if (c.colours > 1) {
            EXPECT_NEAR(values[1], c.step, 1e-12);
        }
        EXPECT_NEAR(values.back(), c.max, 1e-9);
    }
    EXPECT_TRUE(KLVLineChartGradientBuilder().buildGradientColorsForMin(5, 1, [](double) { return Color(); }).colors.empty());
}

}  // namespace
}  // namespace kelvra
