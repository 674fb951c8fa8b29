/*
 * Checks how table rows handed to the legend builder turn into two parallel lists, detailed and
 * compact, in which one index stands for the same table row. The fixture installs a small string
 * table and fixes the session's units, so titles, units and model chips can be compared with known
 * texts. Some tests read the builder's lists straight after adding a row, others the legend that
 * build() returns. The last test hangs views on rows that have already been added, found by their
 * type.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dates.h"
#include "app/core/yq_session.h"
#include "app/forecast/forecast_model.h"
#include "app/forecast/units.h"
#include "app/table/legend/klv_spot_forecast_legend_builder.h"
#include "platform/foundation/localized_strings.h"
#include "platform/ui/view.h"

namespace kelvra {
namespace {

using Builder = KLVSpotForecastLegendBuilder;
using Row = KLVForecastTableRow;

// The session and the installed strings are shared beyond one test, so SetUp puts every setting
// that the expectations rely on into a known state before each test.
class LegendBuilder : public ::testing::Test {
protected:
    void SetUp() override {
        // The texts are picked to exercise the title rules: a unit placeholder after a comma, a
        // model in brackets, an empty line, a step length to fill in and a colon.
        LocalizedStrings::install(std::make_shared<LocalizedStrings>(LocalizedStrings::fromJson(
            {{"Localizable",
              {{"hint_windSpeed", "Wind speed, %s"},
               {"hint_windDirection", "Wind direction"},
               {"title_legend_tide", "Tide (GFS), m"},
               {"hint_precipitation", "Rain\n\nand clouds\nmm per step"},
               {"title_pressure_graph", "Pressure graph (%dh)"},
               {"hint_airTemperature_top", "Temperature: top"},
               {"hint_wind_speed_compare", "Wind compare"},
               {"hint_height_of_zero_temperature_chart_ICOGLO", "Freezing level (ICON)"},
               {"unit_cm", "cm"},
               {"model_title_gfs27", "GFS 27"}}}})));
        // Must be read before the next line overwrites it, because TearDown restores the unit from
        // this copy.
        windSpeedUnit = session->windSpeedUnit();
        session->setWindSpeedUnit(KLVWindSpeedUnitKnots);
        session->setPrateUnit(YQPrateUnitMM);
        session->setHeightUnit(YQHeightUnitMeters);
        // With hourly forecasts off, the step length in titles and units is 3 hours.
        session->setIsEveryHourForecastEnabled(false);
    }
    void TearDown() override {
        LocalizedStrings::install(nullptr);
        session->setWindSpeedUnit(windSpeedUnit);
    }

    // Initialised when the fixture is constructed, which happens before SetUp, so SetUp can
    // already use it.
    std::shared_ptr<YQSession> session = YQSession::session();
    std::int32_t windSpeedUnit = 0;
};

TEST_F(LegendBuilder, FixtureProfileGivesMatchingDetailedAndCompactRows) {
    Builder builder;
    builder.addDayTitleRowWithTimezone(testing::namedZone("Europe/Berlin"));
    builder.addRow(Row(KLVForecastTableRowTypeWindSpeed, KLVForecastModelTypeGFS27, true), 25);
    builder.addRow(Row(KLVForecastTableRowTypeWindDirection, KLVForecastModelTypeGFS27, true), 32);
    builder.addRow(Row(KLVForecastTableRowTypeTideChart, KLVForecastModelTypeGFS27, true), 120);
    const auto legend = builder.build();

    // Three rows were added by type and the day title makes the fourth. The asserts stop the test
    // before the indexing below if a list is short.
    ASSERT_EQ(legend->detailedRows.size(), 4u);
    ASSERT_EQ(legend->compactRows.size(), 4u);
    // The 20 is the builder's own height for the day title; the other three are the heights passed
    // to addRow, which both lists must carry.
    const double heights[] = {20, 25, 32, 120};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(legend->detailedRows[i]->rowHeight, heights[i]);
        EXPECT_EQ(legend->compactRows[i]->rowHeight, heights[i]);
    }
    // The day title row only takes up height in the legend and has no content of its own.
    const auto& day = *legend->detailedRows[0];
    EXPECT_FALSE(day.title || day.units || day.model || day.icon || day.legendView);

    // Wind speed: long knots unit in the detailed row, short in the compact one; GFS chip.
    const auto& speed = *legend->detailedRows[1];
    EXPECT_EQ(speed.title, "Wind speed");
    EXPECT_EQ(speed.units, session->windSpeedUnitString());
    EXPECT_EQ(speed.model, "GFS 27");
    EXPECT_EQ(legend->compactRows[1]->units, session->windSpeedUnitStringShort());
    // Guards the two unit checks above: if the long and short texts were equal, they could not
    // show which of them each list uses.
    EXPECT_NE(session->windSpeedUnitString(), session->windSpeedUnitStringShort());
    // A compact row's identifier is its row type number as text; the replace methods look rows up
    // by type.
    EXPECT_EQ(legend->compactRows[1]->identifier(), "1");

    // Direction: no unit, the compact direction icon.
    EXPECT_EQ(legend->detailedRows[2]->title, "Wind direction");
    EXPECT_FALSE(legend->detailedRows[2]->units);
    EXPECT_TRUE(legend->compactRows[2]->icon);
    EXPECT_FALSE(legend->compactRows[2]->units);

    // Tide is a no-model row: the chip comes from the bracketed text, not from the model.
    const auto& tide = *legend->detailedRows[3];
    EXPECT_EQ(tide.title, "Tide");
    EXPECT_EQ(tide.model, "GFS");
    EXPECT_EQ(tide.units, session->heightUnitStringShort());
    EXPECT_EQ(legend->compactRows[3]->identifier(), "12");

    // Compact rows never carry a chip; rows are shared, not copied.
    for (const auto& row : legend->compactRows) EXPECT_FALSE(row->model);
    EXPECT_EQ(legend->detailedRows[1], builder.detailedRows[1]);
    EXPECT_TRUE(legend->textLegendRows.empty());
}

TEST_F(LegendBuilder, TitleTextRule) {
    struct Case {
        const char* text;
        const char* title;
        std::optional<std::string> model;
    };
    // A tail after the last comma is dropped when it is short. Cyrillic letters take two bytes
    // each in UTF-8, so the tail " м/с" is 4 characters but 6 bytes. Counted in bytes it would be
    // as long as " knots", which is kept.
    const Case cases[] = {
        {"Wind speed, %s", "Wind speed", std::nullopt},
        {"Wind gust, kts", "Wind gust", std::nullopt},             // comma and 4 more characters
        {"Wind gust, knots", "Wind gust, knots", std::nullopt},    // 6 more: kept whole
        {"Pressure (ICOGLO), hPa", "Pressure", "ICOGLO"},
        {"Swell: size", "Swell size", std::nullopt},
        {"Ветер, м/с", "Ветер", std::nullopt},                     // counted in characters, not bytes
        {"\t Clouds  ", "Clouds", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto parts = Builder::titlePartsFromText(c.text);
        EXPECT_EQ(parts.title, c.title) << c.text;
        EXPECT_EQ(parts.model, c.model) << c.text;
    }
}

// Both step lengths are run, because the number ends up in different places: in the title, in the
// model chip or in the unit, depending on the row type.
TEST_F(LegendBuilder, StepLengthInPrecipitationAndPressureTitles) {
    for (const bool hourly : {true, false}) {
        session->setIsEveryHourForecastEnabled(hourly);
        const std::string n = hourly ? "1" : "3";
        Builder builder;
        builder.addRow(Row(KLVForecastTableRowTypeCloudsAndPrecipitation, 0, true), 40);
        builder.addRow(Row(KLVForecastTableRowTypePressureGraph, 0, true), 80);
        builder.addRow(Row(KLVForecastTableRowTypeComparePrecipitation, 0, true), 100);
        builder.addRow(Row(KLVForecastTableRowTypePrecipitationWaterSnow, 0, true), 40);
        const std::string p = *session->prateUnitsStringShort();
        // The source text is "Rain\n\nand clouds\nmm per step". The empty line goes, and the last
        // line gives way to the current unit and step, for example "/3h". As the unit now stands
        // in the title, the detailed row has no units.
        EXPECT_EQ(builder.detailedRows[0]->title, "Rain\nand clouds\n" + p + "/" + n + "h");
        EXPECT_FALSE(builder.detailedRows[0]->units);
        EXPECT_EQ(builder.compactRows[0]->units, p);
        // "Pressure graph (%dh)" first gets its number, giving "(3h)" for example; the bracket
        // rule then moves that text into the model chip, although it names no model.
        EXPECT_EQ(builder.detailedRows[1]->title, "Pressure graph");
        EXPECT_EQ(builder.detailedRows[1]->model, n + "h");
        EXPECT_EQ(builder.compactRows[2]->units, p + "/" + n + "h");
        EXPECT_EQ(builder.compactRows[3]->units, p + "\ncm");  // millimetres: the snow line too
    }
    // The loop ends with false as well, but this keeps the session on 3-hour steps even if the
    // order of the loop is changed.
    session->setIsEveryHourForecastEnabled(false);
}

// Fresh snow reads in the unit of the snow panel beside the table: centimetres for a metric user,
// else the precipitation unit.
TEST_F(LegendBuilder, FreshSnowFollowsThePrecipitationUnit) {
    for (const auto unit : {YQPrateUnitMM, YQPrateUnitInches}) {
        session->setPrateUnit(unit);
        Builder builder;
        builder.addRow(Row(KLVForecastTableRowTypeSnowPrecipitation, 0, true), 20);
        // The "cm" is the unit_cm entry of the fixture's string table; for inches, the session's
        // precipitation unit is used instead.
        const std::string expected = unit == YQPrateUnitMM ? "cm" : *session->prateUnitsStringShort();
        EXPECT_EQ(builder.compactRows[0]->units, expected);
        EXPECT_EQ(builder.detailedRows[0]->units, expected);
    }
    session->setPrateUnit(YQPrateUnitMM);
}

TEST_F(LegendBuilder, LiftAltitudesAndEmptyRows) {
    const Row top(KLVForecastTableRowTypeAirTemperatureTop, KLVForecastModelTypeGFS27, true);
    {
        // Without altitudes the detailed title is just the text with its colon removed, and the
        // compact row has nothing to show as a title.
        Builder builder;
        builder.addRow(top, 25);
        const auto legend = builder.build();
        EXPECT_EQ(legend->detailedRows[0]->title, "Temperature top");
        EXPECT_EQ(legend->detailedRows[0]->units, session->tempUnitString());
        EXPECT_FALSE(legend->compactRows[0]->title);
    }
    Builder builder;
    // Both altitudes are set before the row is added. Only the top one may appear in the texts
    // below, since the row is of the top type.
    builder.setTopAltitude(2100.4);
    builder.setBottomAltitude(900);
    builder.addRow(top, 25);
    // These types give rows without any content, but they keep their height and their place in
    // both lists, so that the rows after them still line up with the table.
    for (const std::int64_t blank : {29, 31, 99}) builder.addRow(Row(blank, 0, true), 18);
    const auto legend = builder.build();
    // The expected text is formatted by the session itself, so the test does not depend on how
    // 2100.4 is rounded or written.
    const std::string altitude = session->heightShortWithUnitString(2100.4);
    EXPECT_EQ(legend->detailedRows[0]->title, "Temperature top " + altitude);
    EXPECT_EQ(legend->compactRows[0]->title, altitude);
    EXPECT_FALSE(legend->compactRows[0]->model);
    for (std::size_t i = 1; i < 4; ++i) {
        for (const auto& row : {legend->detailedRows[i], legend->compactRows[i]}) {
            EXPECT_FALSE(row->title || row->units || row->icon || row->model) << i;
            EXPECT_EQ(row->rowHeight, 18);
        }
    }
}

TEST_F(LegendBuilder, ReplacingLegendViews) {
    Builder builder;
    const auto drawnCompact = std::make_shared<View>();
    // The first argument is the detailed view and the second the compact one. A null detailed view
    // still adds a row to both lists, only without a view.
    builder.addDetailedView(nullptr, drawnCompact, Row(KLVForecastTableRowTypeWindSpeed, 1, true), 25);
    // The same type is added twice on purpose, to show that a replacement stops at the first
    // match.
    builder.addRow(Row(KLVForecastTableRowTypeCompare, 0, true), 225);
    builder.addRow(Row(KLVForecastTableRowTypeCompare, 0, true), 225);
    builder.addRow(Row(KLVForecastTableRowTypeHzerocChart, 0, true), 125);
    EXPECT_EQ(builder.compactRows[0]->legendView, drawnCompact);
    EXPECT_FALSE(builder.detailedRows[0]->legendView);

    const auto small = std::make_shared<View>();
    const auto detailed = std::make_shared<View>();
    builder.replaceModelsCompareRowWithSmallView(small, detailed);
    EXPECT_EQ(builder.compactRows[1]->legendView, small);
    EXPECT_EQ(builder.detailedRows[1]->legendView, detailed);
    EXPECT_FALSE(builder.compactRows[2]->legendView);  // only the first of two
    EXPECT_EQ(builder.detailedRows[1]->identifier(), "23");

    // Detailed chart rows carry no type identifier: only the compact row is reached.
    const auto chartSmall = std::make_shared<View>();
    builder.replaceHeightOfZeroChartRowWithSmallView(chartSmall, detailed);
    EXPECT_EQ(builder.compactRows[3]->legendView, chartSmall);
    EXPECT_FALSE(builder.detailedRows[3]->legendView);
    // The row was added with model 0, so the chip can only come from the brackets in "Freezing
    // level (ICON)".
    EXPECT_EQ(builder.detailedRows[3]->title, "Freezing level");
    EXPECT_EQ(builder.detailedRows[3]->model, "ICON");

    // No row of that type: nothing changes.
    builder.replacePrecipitationCompareRowWithSmallView(small, detailed);
    builder.replaceModelsCompareGustRowWithSmallView(small, detailed);
    EXPECT_EQ(builder.compactRows[0]->legendView, drawnCompact);
}

}  // namespace
}  // namespace kelvra
