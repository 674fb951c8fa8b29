/*
 * Checks the texts that name table rows: titles freed of their units, model titles, and the legend
 * that groups rows into coloured blocks. Titles and legend words come from the shared installed
 * LocalizedStrings, so the tests that look them up run in a fixture that installs a small set and
 * removes it afterwards. The legend is followed in two steps: the builder merges neighbouring rows
 * into blocks and adds up their heights, then the view turns those blocks into labels laid out in
 * reverse order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/styles/color_theme.h"
#include "app/table/model/klv_forecast_table_row.h"
#include "app/table/model/klv_forecast_table_row_helper.h"
#include "app/table/klv_table_text_legend.h"
#include "platform/foundation/localized_strings.h"

namespace kelvra {
namespace {

class WithStrings : public ::testing::Test {
protected:
    void SetUp() override {
        // Some texts carry units or punctuation on purpose, such as "Wind gust, kts", so the title
        // tests also pass through the trimming. Keys left out here serve the cases that expect an
        // empty title.
        LocalizedStrings::install(std::make_shared<LocalizedStrings>(LocalizedStrings::fromJson(
            {{"Localizable",
              {{"title_wind_speed", "Wind speed, %s"},
               {"title_wind_gust", "Wind gust, kts"},
               {"title_pressure", "Pressure (hPa)"},
               {"title_swell_size_and_direction", "Swell: size and direction"},
               {"title_wind_speed_compare", "Wind comparison"},
               {"model_title_undef", "Any"},
               {"model_title_gfs27", "GFS 27 km"},
               {"model_title_ecmwf", "ECMWF"},
               {"model_title_ecmwfens", "ECMWF ENS"},
               {"forecast_text_legend_wind", "Wind"},
               {"forecast_text_legend_water", "Water"},
               {"forecast_text_legend_weather", "Weather"}}}})));
    }
    // The installed strings are static state that outlives the fixture object; without this reset,
    // later tests in the same process would still see them.
    void TearDown() override { LocalizedStrings::install(nullptr); }
};

// Model 0 is used throughout, so no model title is appended and the result shows the trimming
// alone. That is also why this test needs no installed strings.
TEST(KLVForecastTableRowHelper, TitlesLoseTheirUnits) {
    struct Case {
        const char* text;
        std::uint64_t model;
        const char* title;
    };
    // The tail ", м/с" is 5 characters but 7 bytes in UTF-8, the same byte length as ", knots",
    // which is kept; a byte count could not separate the two. A bracket is cut only when it
    // closes, so "Only (open" stays whole.
    const Case cases[] = {
        {"Wind gust, kts", 0, "Wind gust"},           // the comma 5 characters from the end
        {"Wind gust, knots", 0, "Wind gust, knots"},  // 6 characters: kept
        {"Pressure (hPa)", 0, "Pressure"},
        {"Wind speed, %s", 0, "Wind speed"},
        {"Temperature:", 0, "Temperature"},
        {"Height, %", 0, "Height"},
        {" \tHumidity \t", 0, "Humidity"},
        {"Скорость ветра, м/с", 0, "Скорость ветра"},  // counted in characters, not bytes
        {"Only (open", 0, "Only (open"},
        {"", 0, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(KLVForecastTableRowHelper::p_rowNameFromString(c.text, c.model), c.title) << c.text;
}

// The unit goes first and the model title is added after: type 2 with model 1 turns "Wind gust,
// kts" into "Wind gust", then "Wind gust (GFS 27 km)". In the other order the bracketed model
// title would look just like a unit such as "(hPa)".
TEST_F(WithStrings, RowTitlesNameTheirModel) {
    struct Case {
        std::int64_t type;
        std::uint64_t model;
        const char* title;
    };
    const Case cases[] = {
        {1, 6, "Wind speed (ECMWF)"},
        {1, 9, "Wind speed (ECMWF)"},  // model 9 shares the ECMWF title
        {1, 0, "Wind speed"},
        {2, 1, "Wind gust (GFS 27 km)"},
        {8, 0, "Pressure"},
        {9, 6, "Swell size and direction"},        // ":" goes; no-model type: no model title
        {23, 1, "Wind comparison"},                 // no-model type
        {23, 14, "Wind comparison (ECMWF ENS)"},    // the ensemble comparison names its model
        {1, 13, "Wind speed ()"},                   // a model without title
        {29, 1, ""},                                // no title entry
        {46, 1, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KLVForecastTableRowHelper::titleForRow(KLVForecastTableRow(c.type, c.model, true)), c.title)
            << c.type << "/" << c.model;
    }
    // The enabled flag has no influence on the visible title, which matches the helper's result
    // for the same type and model.
    EXPECT_EQ(KLVForecastTableRow(1, 6, false).visibleName(), "Wind speed (ECMWF)");
    // The description names the model by a short fixed name, not by its localized title, and
    // prints the flag as 0 or 1.
    EXPECT_EQ(KLVForecastTableRow(1, 1, false).description(),
              "KLVForecastTableRow: type: Wind speed (GFS 27 km), model: gfs27, enabled: 0");
    EXPECT_EQ(KLVForecastTableRow(1, 0, true).description(), "KLVForecastTableRow: type: Wind speed, model: undef, enabled: 1");
}

// Two kinds of absence are kept apart: model 2 yields an empty string because its text isn't
// installed, while the models in the loop yield no value at all. A caller has to check for a value
// before using the title.
TEST_F(WithStrings, ModelTitles) {
    EXPECT_EQ(KLVWindTableProfileBaseHelper::titleForForecastModelType(0), "Any");
    EXPECT_EQ(KLVWindTableProfileBaseHelper::titleForForecastModelType(9), "ECMWF");
    EXPECT_EQ(KLVWindTableProfileBaseHelper::titleForForecastModelType(14), "ECMWF ENS");
    EXPECT_EQ(KLVWindTableProfileBaseHelper::titleForForecastModelType(2), "");  // no text: empty
    for (std::uint64_t model : {13, 15, 19, 20, 100500}) {
        EXPECT_FALSE(KLVWindTableProfileBaseHelper::titleForForecastModelType(model)) << model;
    }
}

// --- Text legend --------------------------------------------------------------------------------------

struct Added {
    // Only the type and height vary between legend rows; the test fixes the model at 1 and the
    // width at 32.
    std::int64_t type;
    double height;
};

struct LegendCase {
    const char* name;
    std::vector<Added> rows;
    std::vector<std::pair<std::string, double>> blocks;  // title, height
};

// Only neighbouring rows of the same group merge. In the first case types 1, 2 and 3 give 30 + 20
// + 24 = 74 for WIND, then type 4 opens WEATHER and type 10 opens WATER. In the second, type 19
// opens an untitled block of its own, so the wind row after it starts a second WIND block instead
// of joining the first. Titles come out in capitals although the installed texts are not.
TEST_F(WithStrings, LegendBlocks) {
    const LegendCase cases[] = {
        {"wind, weather, water", {{1, 30}, {2, 20}, {3, 24}, {4, 20}, {10, 22}}, {{"WIND", 74}, {"WEATHER", 20}, {"WATER", 22}}},
        {"kite row splits wind", {{1, 30}, {19, 40}, {2, 20}}, {{"WIND", 30}, {"", 40}, {"WIND", 20}}},
        {"nothing", {}, {}},
        {"empty block left out", {{1, 0}, {8, 10}, {44, 5}, {23, 12}}, {{"WEATHER", 15}, {"WIND", 12}}},
    };
    const auto theme = KLVColorTheme::mainColorTheme();
    for (const LegendCase& c : cases) {
        // The builder keeps its open block and finished blocks between calls, so each case needs a
        // fresh one.
        KlvTableTextLegendBuilder builder(theme);
        for (const Added& row : c.rows) builder.addRow(KLVForecastTableRow(row.type, 1, true), Rect(0, 0, 32, row.height));
        const auto built = builder.buildLegendRows();
        ASSERT_EQ(built.size(), c.blocks.size()) << c.name;
        // The index counts blocks that were actually built, so a block left out for zero height
        // uses up no colour: in the last case WEATHER gets the main background although a wind row
        // came before it.
        for (std::size_t i = 0; i < built.size(); ++i) {
            EXPECT_EQ(built[i].title, c.blocks[i].first) << c.name << " " << i;
            EXPECT_EQ(built[i].height, c.blocks[i].second) << c.name << " " << i;
            // Backgrounds alternate, beginning with the theme's main background.
            EXPECT_EQ(built[i].bgColor, i % 2 == 0 ? *theme->mainBgColor : Color::fromHex(0x1C3341)) << c.name << " " << i;
        }
        // Building closes the open block, which leaves no current type and a height of 0.
        EXPECT_FALSE(builder.lastLegendRowType());
        EXPECT_EQ(builder.lastLegendRowHeight(), 0);
    }
}

TEST_F(WithStrings, LegendOfTheLightThemeAndAfterBuilding) {
    const auto light = KLVColorTheme::lightColorTheme();
    KlvTableTextLegendBuilder builder(light);
    builder.addRow(KLVForecastTableRow(1, 1, true), Rect(0, 0, 32, 10));
    builder.addRow(KLVForecastTableRow(14, 1, true), Rect(0, 0, 32, 10));
    // Before building, the last block is still open and its group can be read; type 14 belongs to
    // water.
    EXPECT_EQ(builder.lastLegendRowType(), KlvTableTextLabelRowType::water);
    // The second colour depends on the theme: the light one alternates with this value where the
    // main theme uses 0x1C3341.
    EXPECT_EQ(builder.buildLegendRows()[1].bgColor, Color::fromHex(0xE1E5E8));
    // A row after building opens a new block, of the third colour.
    builder.addRow(KLVForecastTableRow(14, 1, true), Rect(0, 0, 32, 7));
    // Finished blocks stay in the builder, so a second call returns the two earlier ones plus the
    // new one. The new row is not added to the previous water block, which is why its height is 7
    // and not 17.
    const auto rows = builder.buildLegendRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2], KlvTableTextLegendLabelRow("WATER", 7, *light->mainBgColor));
}

// A block's height becomes its label's width, because the view is laid out flat and then turned a
// quarter. With y running down, that turn sends the left end to the bottom, so placing the last
// block leftmost leaves the first one on top.
TEST_F(WithStrings, LegendViewLaysBlocksSideBySide) {
    const auto theme = KLVColorTheme::mainColorTheme();
    const std::vector<KlvTableTextLegendLabelRow> rows{{"WIND", 200, Color::fromHex(0x111111)},
                                                       {"WATER", 4, Color::fromHex(0x222222)}};
    auto view = std::make_shared<KlvTableTextLegendView>(rows, *theme);
    ASSERT_EQ(view->textLabels().size(), 2u);
    // This has to be read before layout, since layout clears the text of a label that is too
    // narrow.
    EXPECT_EQ(view->textLabels()[0]->text(), "WATER");  // the last block first
    EXPECT_EQ(view->labelAttributes().foregroundColor, theme->mainTintColor->withAlpha(0.9));
    EXPECT_EQ(view->labelAttributes().paragraphStyle->alignment, TextAlignment::Center);

    // The width is the sum of the block heights, 200 + 4, and the 24 is shared by all labels as
    // their height.
    view->setFrame(Rect(0, 0, 204, 24));
    // Called directly so that the frames and the fit of the titles are settled before they are
    // read.
    view->layoutSubviews();
    EXPECT_EQ(view->textLabels()[0]->frame(), Rect(0, 0, 4, 24));
    // Starts at 4, where the narrow label before it ends.
    EXPECT_EQ(view->textLabels()[1]->frame(), Rect(4, 0, 200, 24));
    // Too short for its title: the block keeps its colour and shows no text.
    EXPECT_EQ(view->textLabels()[0]->text(), "");
    EXPECT_EQ(view->textLabels()[0]->backgroundColor(), Color::fromHex(0x222222));
    EXPECT_EQ(view->textLabels()[1]->text(), "WIND");

    view->applyRotation();
    const AffineTransform turned = AffineTransform::rotation(-std::numbers::pi / 2);
    // Compared with a tolerance because the cosine of a quarter turn is not exactly 0 in floating
    // point; a and b together fix the angle.
    EXPECT_NEAR(view->transform().b, turned.b, 1e-12);
    EXPECT_NEAR(view->transform().a, turned.a, 1e-12);
}

}  // namespace
}  // namespace kelvra
