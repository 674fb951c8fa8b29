// The model comparison chart rows: one chart for the whole table, built in the first column.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../builder_fixture.h"
#include "app/charts/line_chart_cell.h"
#include "app/table/builders/klv_wind_table_row_builder.h"
#include "app/table/builders/klv_wind_table_row_chart_builders.h"
#include "app/table/charts/klv_table_charts.h"

namespace kelvra {
namespace {

using testing::columnContext;
using testing::p;
using T = KLVForecastParameterType;

// Two steps of wind, gust, temperature and pressure from OWRF (4), GFS (1), ECMWF (6) and the
// ensemble's control run (14).
GFSDataStoragePtr modelsForecast(std::size_t steps = 2) {
    // All four models get the same numbers in a step, so the tests tell their lines apart by
    // identifier, width and fill and not by value.
    std::vector<testing::Step> out;
    for (std::size_t i = 0; i < steps; ++i) {
        testing::Step step;
        for (auto model : {KLVForecastModelTypeOpenWRF, KLVForecastModelTypeGFS27, KLVForecastModelTypeECMWF,
                           KLVForecastModelTypeECMWFEns}) {
            // Wind rises from 5 to 6 between the steps, so a first value of 5 shows that a line
            // begins at the first step.
            step.push_back(p(T::KLVForecastParameterTypeWindSpeed, 5.0 + static_cast<double>(i), model));
            step.push_back(p(T::KLVForecastParameterTypeWindGust, 9, model));
            step.push_back(p(T::KLVForecastParameterTypeWindDirection, 90, model));
            step.push_back(p(T::KLVForecastParameterTypeTemperature, 290, model));
            step.push_back(p(T::KLVForecastParameterTypePressure, 101300, model));
        }
        // This model has temperature and nothing else, so it adds a fourth line to the temperature
        // chart and none to the others.
        step.push_back(p(T::KLVForecastParameterTypeTemperature, 280, KLVForecastModelTypeNAM));
        out.push_back(step);
    }
    return testing::forecastOf(out);
}

struct Line {
    std::string id;
    double width;
    // Taken from whether the data set has a colour function, not from a colour.
    bool filled;
    double firstY;
};

std::vector<Line> linesOf(const KLVWindTableRow& row) {
    std::vector<Line> out;
    // A cast to a reference throws for a row of any other class, so a wrong row type fails the
    // test instead of looking like an empty chart.
    const auto& full = dynamic_cast<const KVLWindTableFullwidthRow&>(row);
    const auto cell = std::dynamic_pointer_cast<KLVLineChartCell>(full.fullWidthView);
    // A full-width row without a chart, as in the columns after the first, gives an empty list.
    if (!cell || !cell->viewModel()) return out;
    for (const auto& set : cell->viewModel()->dataSets) {
        out.push_back({set->identifier, set->lineWidth, static_cast<bool>(set->colorFunctor),
                       set->values.empty() ? 0 : set->values.front()->y()});
    }
    return out;
}

class ChartRowBuilders : public ::testing::Test {
protected:
    void SetUp() override { testing::useMetricUnits(); }
};

// Builds columns 0 and 1 of the four chart row types and compares them: same height and both with
// data, but a chart view in the first one alone.
TEST_F(ChartRowBuilders, FirstColumnCarriesTheChartOtherColumnsKeepItsPlace) {
    const auto forecast = modelsForecast();
    auto builder = KLVWindTableRowCompoundBuilder::builderForAllRows();
    struct Case {
        std::int64_t type;
        double height;
    };
    for (const Case c : {Case{23, KLVWindTableChartCompareRow::height()}, Case{24, KLVWindTableChartCompareRow::height()},
                         Case{44, KLVWindTableChartPrecipitationRow::height()},
                         Case{45, KLVWindTableChartPrecipitationRow::height()}}) {
        const KLVForecastTableRow choice(c.type, KLVForecastModelTypeGFS27, true);
        const auto first = builder->rowForRow(choice, columnContext(forecast, 0));
        const auto second = builder->rowForRow(choice, columnContext(forecast, 1));
        ASSERT_TRUE(first && second) << c.type;
        EXPECT_EQ(first->frame.size.height, c.height) << c.type;
        EXPECT_EQ(second->frame.size.height, c.height) << c.type;
        EXPECT_TRUE(first->isDataAvailable && second->isDataAvailable) << c.type;

        const auto cell = std::dynamic_pointer_cast<KLVLineChartCell>(
            std::dynamic_pointer_cast<KVLWindTableFullwidthRow>(first)->fullWidthView);
        ASSERT_TRUE(cell) << c.type;
        EXPECT_EQ(cell->viewModel()->identifier(), "KLVForecastCompareChartIdentifier");
        // Must be the very legend view of the chart's cell; a separate view with the same content
        // would fail here.
        EXPECT_EQ(first->compactLegendView, cell->smallLegendView());
        // The row without a view still reports its height and data, which holds the place the
        // chart of the first column is drawn over.
        EXPECT_FALSE(std::dynamic_pointer_cast<KVLWindTableFullwidthRow>(second)->fullWidthView) << c.type;
    }
    // A one-step forecast builds its chart in its only column.
    const auto single = builder->rowForRow(KLVForecastTableRow(23, 1, true), columnContext(modelsForecast(1), 0));
    // Column 0 is the first and the last column here. The three lines are the base models with
    // wind; the control run is left out.
    EXPECT_EQ(linesOf(*single).size(), 3u);
}

// Checks which models a row draws, in what order and how, going by row type and by the model
// chosen for the row.
TEST_F(ChartRowBuilders, LinesPerRowModelAndQuantity) {
    const auto forecast = modelsForecast();
    auto builder = KLVWindTableRowCompoundBuilder::builderForAllRows();
    const auto lines = [&](std::int64_t type, std::uint64_t model) {
        // The lines are copied out by value, so the row may be destroyed at the end of this
        // statement.
        return linesOf(*builder->rowForRow(KLVForecastTableRow(type, model, true), columnContext(forecast, 0)));
    };
    // Base models in their order, OWRF bold; every wind line filled.
    auto wind = lines(23, 1);
    // The forecast has wind of four models, but model 14 is not drawn for an ordinary row. The
    // order 1, 4, 6 is the chart's own, since the forecast lists model 4 first.
    ASSERT_EQ(wind.size(), 3u);
    EXPECT_EQ(wind[0].id, "1");
    EXPECT_EQ(wind[1].id, "4");
    EXPECT_EQ(wind[2].id, "6");
    EXPECT_EQ(wind[0].width, 3);
    EXPECT_EQ(wind[1].width, 4);
    EXPECT_TRUE(wind[0].filled && wind[1].filled && wind[2].filled);
    EXPECT_EQ(wind[0].firstY, 5);
    EXPECT_EQ(lines(24, 1)[0].firstY, 9);  // gusts
    // The ensemble row: ECMWF bold and the only filled line.
    auto ensemble = lines(23, KLVForecastModelTypeECMWFEns);
    // The model chosen in the row switches the set of lines: ECMWF is compared with its control
    // run, and models 1 and 4 drop out.
    ASSERT_EQ(ensemble.size(), 2u);
    EXPECT_EQ(ensemble[0].id, "6");
    EXPECT_EQ(ensemble[0].width, 4);
    EXPECT_TRUE(ensemble[0].filled);
    EXPECT_EQ(ensemble[1].id, "14");
    EXPECT_EQ(ensemble[1].width, 2);
    EXPECT_FALSE(ensemble[1].filled);
    // Temperatures in the user's unit, unfilled; NAM is a base model too.
    auto temp = lines(45, 1);
    ASSERT_EQ(temp.size(), 4u);
    // 290 K less 273.15 is 16.85 °C. The subtraction is not exact in binary, hence the tolerance.
    EXPECT_NEAR(temp[0].firstY, 16.85, 1e-9);
    for (const Line& l : temp) EXPECT_FALSE(l.filled);
    // The forecast is in pascal and the chart in the user's unit: 101300 Pa are 1013 hPa.
    EXPECT_NEAR(lines(44, 1)[0].firstY, 1013, 1e-9);
}

}  // namespace
}  // namespace kelvra
