/*
 * Checks the charts that two builders make from small forecasts: the height of the 0 °C level and
 * the precipitation. The fixture's forecast() helper makes the steps for the 0 °C tests, while the
 * precipitation tests assemble their own. Besides the forecast, the builders depend on shared
 * state: units and the hourly flag of the YQSession, the installed strings, the colour theme and
 * the reader for lift heights. That state has to be in place before viewModelsForGFSStorage() is
 * called, and the fixture resets it around each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/yq_session.h"
#include "app/styles/app_theme.h"
#include "app/styles/style_values.h"
#include "app/table/charts/klv_spot_lift_heights.h"
#include "app/table/charts/klv_table_charts.h"
#include "platform/foundation/localized_strings.h"

namespace kelvra {
namespace {

// Switches the colour theme of this process only (the stored choice is shared by every test
// process).
void useLightTableTheme(bool light) {
    KLVAppTheme::defaultTheme()->setCurrentColorTheme(light ? KLVColorTheme::lightColorTheme()
                                                            : KLVColorTheme::mainColorTheme());
}

constexpr double kTableStart = 1'700'000'000;
// Seconds from one step to the next, three hours; step i lies at kTableStart + kStep * i.
constexpr double kStep = 10800;

using Params = std::vector<KLVForecastParameter>;

// The spot information the charts only hand to the lift reader: any object will do.
GFSDataStorage::SpotAttributes spotInfoToken() {
    static const auto owner = std::make_shared<int>(0);
    return GFSDataStorage::SpotAttributes(owner, reinterpret_cast<const KLVSpotAttributesStorage*>(owner.get()));
}

class TableCharts : public ::testing::Test {
protected:
    // The session is shared, so its units and hourly flag are set here rather than assumed. With
    // metres and millimetres the chart values equal the forecast's numbers: 1500 m stays 1500.
    void SetUp() override {
        LocalizedStrings::install(std::make_shared<LocalizedStrings>(LocalizedStrings::fromJson(
            {{"Localizable",
              {{"chart_legend_height_of_zero_temperature_chart_ICOGLO", "0 °C level"},
               {"chart_legend_spot_altitude", "Spot altitude"},
               {"model_title_gfs27", "GFS"},
               {"model_title_ecmwf", "ECMWF"}}}})));
        session->setHeightUnit(YQHeightUnitMeters);
        session->setPrateUnit(YQPrateUnitMM);
        session->setIsEveryHourForecastEnabled(false);
    }
    void TearDown() override {
        LocalizedStrings::install(nullptr);
        // The lift test installs a reader that refers to that test's local variables, so it must
        // not stay in place once the test has ended.
        setSpotLiftHeightsReader(nullptr);
        useLightTableTheme(false);
        session->setHeightUnit(YQHeightUnitMeters);
        session->setPrateUnit(YQPrateUnitMM);
    }

    // Steps with the given ICOGLO 0 °C heights (none: no height) and GFS precipitation in mm.
    static GFSDataStoragePtr forecast(const std::vector<std::optional<double>>& heights,
                                      const std::vector<double>& gfsRain, std::optional<double> altitude,
                                      GFSDataStorage::SpotAttributes spotInfo) {
        GFSDataStorageBuilder builder;
        // These two decide which lines join the 0 °C line: without spot information the altitude
        // line is drawn, with it the two lift lines.
        builder.altitude = altitude;
        builder.spotInfo = std::move(spotInfo);
        // gfsRain is read with the same index, so it needs at least as many entries as heights.
        for (std::size_t i = 0; i < heights.size(); ++i) {
            Params p{{KLVForecastModelTypeGFS27, KLVForecastParameterTypePrecipitation, gfsRain[i]}};
            // A step without a height still exists in the forecast; it only lacks this parameter.
            if (heights[i]) p.push_back({KLVForecastModelTypeIconGlobal, KLVForecastParameterTypeHZeroC, *heights[i]});
            builder.addGFSDataItem(std::make_shared<GFSDataItem>(Date(kTableStart + kStep * double(i)), std::move(p)));
        }
        return builder.build();
    }

    // The same object the builders read their units from, as no session is passed to them.
    std::shared_ptr<YQSession> session = YQSession::session();
};

TEST_F(TableCharts, ZeroDegreeChartPointsAndIcons) {
    // Heavy rain (30 mm in 3 h) at the first step; -120 m at the second; no height at the third.
    const auto f = forecast({1500.0, -120.0, std::nullopt, 2000.0}, {30, 0, 0, 0}, 800.0, nullptr);
    KLVForecastHeightOfZeroTempChartBuilder builder;
    const auto chart = builder.viewModelsForGFSStorage(*f);

    EXPECT_EQ(chart->identifier(), "KLVForecastHeightOfZeroTempChartIdentifier");
    ASSERT_EQ(chart->dataSets.size(), 2u);
    const auto& zero = *chart->dataSets[0];
    EXPECT_EQ(zero.identifier, "hzeroc");
    EXPECT_EQ(zero.title, "0 °C level");
    EXPECT_EQ(*zero.lineColor, Color::fromHex(0x9DC1FF));
    // The legend uses the line colour darkened by 10, even under the dark theme.
    EXPECT_EQ(*zero.legendColor, *darkerBy(colorRefWithHex(0x9DC1FF), 10));
    EXPECT_EQ(zero.fillAlpha, 0.3);
    EXPECT_TRUE(zero.colorFunctor);
    // Three points from four steps: a step without a height is left out instead of kept as a gap,
    // so index 2 belongs to the fourth step.
    ASSERT_EQ(zero.values.size(), 3u);
    EXPECT_EQ(zero.values[0]->y(), 1500);
    EXPECT_EQ(zero.values[1]->y(), 0);  // raised to 0
    EXPECT_EQ(zero.values[2]->x(), kTableStart + 3 * kStep);

    // Heavy rain: the strongest drops below, the strongest flakes above; a dry step: empty meta.
    const auto& wet = zero.values[0]->meta();
    ASSERT_TRUE(wet && wet->bottomImage && wet->topImage);
    EXPECT_TRUE(wet->bottomImage->isSameImage(imageNamed("wet3")));
    EXPECT_TRUE(wet->topImage->isSameImage(imageNamed("ice3")));
    ASSERT_TRUE(zero.values[1]->meta());
    EXPECT_FALSE(zero.values[1]->meta()->bottomImage || zero.values[1]->meta()->topImage);

    // Without spot information the altitude line follows, over every step.
    const auto& spot = *chart->dataSets[1];
    EXPECT_EQ(spot.identifier, "hspot");
    EXPECT_EQ(spot.title, "Spot altitude");
    // The altitude is one value for the whole forecast, so the step without a 0 °C height gets a
    // point as well.
    EXPECT_EQ(spot.values.size(), 4u);
    EXPECT_EQ(spot.values[2]->y(), 800);
    EXPECT_EQ(spot.lineWidth, 2);
    EXPECT_EQ(spot.lineDashLengths, (std::vector<double>{4, 6}));
    EXPECT_FALSE(spot.colorFunctor);
    EXPECT_EQ(*spot.lineColor, Color::fromHex(0xFFAD00));

    EXPECT_EQ(chart->unitsTitle, session->heightUnitStringShort());
    EXPECT_TRUE(chart->useNotCutTitle);
    ASSERT_TRUE(chart->style && chart->style->chartBgImage);
    // The builder still holds the 0 °C points after the call, one for each step that had a height.
    EXPECT_EQ(builder.values.size(), 3u);
}

TEST_F(TableCharts, ZeroDegreeChartLiftLines) {
    // A ski spot without lift heights: both lines at 0; with them, at their heights in feet.
    struct Case {
        KLVSpotLiftHeights lifts;
        double bottom, top;
    };
    // In feet a forgotten conversion shows up: 1000 m has to become about 3281.
    session->setHeightUnit(YQHeightUnitFeet);
    for (const auto& c : {Case{{}, 0, 0}, Case{{1000.0, 2000.0}, session->heightFromMeter(1000), session->heightFromMeter(2000)}}) {
        // Has to be set before the chart is made, because the lift heights are read during that
        // call.
        setSpotLiftHeightsReader([&](const KLVSpotAttributesStorage&) { return c.lifts; });
        // No ICOGLO heights at all: an empty 0 °C line with the lift lines still there.
        const auto f = forecast({std::nullopt, std::nullopt}, {0, 0}, 500.0, spotInfoToken());
        const auto chart = KLVForecastHeightOfZeroTempChartBuilder().viewModelsForGFSStorage(*f);
        // The forecast has an altitude of 500 too, but with spot information the lift lines take
        // the place of the altitude line.
        ASSERT_EQ(chart->dataSets.size(), 3u);
        EXPECT_TRUE(chart->dataSets[0]->values.empty());
        const auto& bottom = *chart->dataSets[1];
        const auto& top = *chart->dataSets[2];
        EXPECT_EQ(bottom.identifier, "botLift");
        EXPECT_EQ(top.identifier, "topLift");
        ASSERT_EQ(bottom.values.size(), 2u);
        // Allows for rounding in the last places, which the conversion to feet can bring.
        EXPECT_FLOAT_EQ(bottom.values[1]->y(), c.bottom);
        EXPECT_FLOAT_EQ(top.values[0]->y(), c.top);
        // The title function takes metres and adds the unit itself, so it gets the unconverted
        // height, or 0 when there is none.
        EXPECT_EQ(bottom.title, session->heightWithUnitStringSeparated(c.lifts.bottom.value_or(0)));
        EXPECT_EQ(bottom.lineWidth, 1.5);
        EXPECT_EQ(*bottom.lineColor, Color::fromHex(0x19FF00));
        EXPECT_EQ(*top.lineColor, Color::fromHex(0xEE77FF));
    }
}

TEST_F(TableCharts, ZeroDegreeChartLightThemeDarkensColours) {
    useLightTableTheme(true);
    const auto f = forecast({1000.0}, {0}, 300.0, nullptr);
    const auto chart = KLVForecastHeightOfZeroTempChartBuilder().viewModelsForGFSStorage(*f);
    ASSERT_EQ(chart->dataSets.size(), 2u);
    EXPECT_EQ(*chart->dataSets[0]->lineColor, *darkerBy(colorRefWithHex(0x9DC1FF), 20));
    // Darkened twice: by 10 for the legend, then by 20 for the light theme.
    EXPECT_EQ(*chart->dataSets[1]->legendColor, *darkerBy(darkerBy(colorRefWithHex(0xFFAD00), 10), 20));
}

TEST_F(TableCharts, PrecipitationChart) {
    GFSDataStorageBuilder builder;
    for (int i = 0; i < 3; ++i) {
        // ECMWF has 1, 2 and 3 mm, GFS a single value at step 1, and NAM only wind, so NAM must
        // not get a line.
        Params p{{KLVForecastModelTypeECMWF, KLVForecastParameterTypePrecipitation, 1.0 + i},
                 {KLVForecastModelTypeNAM, KLVForecastParameterTypeWindSpeed, 3}};
        if (i == 1) p.push_back({KLVForecastModelTypeGFS27, KLVForecastParameterTypePrecipitation, 25.4});
        builder.addGFSDataItem(std::make_shared<GFSDataItem>(Date(kTableStart + kStep * i), std::move(p)));
    }
    const auto f = builder.build();
    // Unit and hourly flag are read while the chart is made, so both come before the call.
    session->setPrateUnit(YQPrateUnitInches);
    session->setIsEveryHourForecastEnabled(true);
    KLVPrecipitationChartBuilder chartBuilder;
    const auto chart = chartBuilder.viewModelsForGFSStorage(*f);
    // TearDown() does not touch this flag, so it is switched off here. The chart already holds its
    // units title, which still says "/1h" below.
    session->setIsEveryHourForecastEnabled(false);

    EXPECT_EQ(chart->identifier(), "KLVForecastPrecipitationChartIdentifier");
    // GFS before ECMWF; GFS only where it has a value.
    ASSERT_EQ(chart->dataSets.size(), 2u);
    const auto& gfs = *chart->dataSets[0];
    const auto& ecmwf = *chart->dataSets[1];
    EXPECT_EQ(gfs.identifier, "1");
    EXPECT_EQ(ecmwf.identifier, "6");
    EXPECT_EQ(gfs.title, "GFS");
    // Steps without precipitation are left out, so the only GFS point has index 0 although it
    // belongs to step 1.
    ASSERT_EQ(gfs.values.size(), 1u);
    EXPECT_EQ(gfs.values[0]->x(), kTableStart + kStep);
    EXPECT_NEAR(gfs.values[0]->y(), 1.0, 1e-9);  // 25.4 mm in inches
    EXPECT_EQ(ecmwf.values.size(), 3u);
    EXPECT_EQ(*gfs.lineColor, Color::fromHex(0xFF0404));
    EXPECT_EQ(*ecmwf.legendColor, Color::fromHex(0x8D5D00));
    EXPECT_EQ(gfs.fillAlpha, 0.5);
    EXPECT_TRUE(gfs.colorFunctor);

    EXPECT_EQ(chart->unitsTitle, *session->prateUnitsStringShort() + "/1h");
    EXPECT_TRUE(chart->useDoubleAccuracyTitle);
    EXPECT_EQ(chart->forcedMinY, 0);
    EXPECT_EQ(chart->style->axisStep, 1);
    EXPECT_EQ(chart->style->boldAxisStep, 2);
    // One entry for each model that had precipitation; NAM leaves none.
    EXPECT_EQ(chartBuilder.valuesByModelType.size(), 2u);
}

TEST_F(TableCharts, PrecipitationChartWithoutPrecipitation) {
    GFSDataStorageBuilder builder;
    builder.addGFSDataItem(std::make_shared<GFSDataItem>(
        Date(kTableStart), Params{{KLVForecastModelTypeGFS27, KLVForecastParameterTypeWindSpeed, 3}}));
    // Without any precipitation there is still a chart with its units title, only no lines.
    const auto chart = KLVPrecipitationChartBuilder().viewModelsForGFSStorage(*builder.build());
    EXPECT_TRUE(chart->dataSets.empty());
    EXPECT_EQ(chart->unitsTitle, *session->prateUnitsStringShort() + "/3h");
    // Here the unit is millimetres; the flag was set in the test that uses inches.
    EXPECT_FALSE(chart->useDoubleAccuracyTitle);
}

}  // namespace
}  // namespace kelvra
