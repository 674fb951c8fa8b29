/*
 * Checks how a KLVForecastChartsBuilder turns small hand-made forecasts into chart lines: which
 * models get a line, in what order, and with which values, titles, colours and fills. Tests
 * combine the forecast from chartsFixtureForecast() with a builder from the fixture's helper,
 * which leaves only the filled models, colour tables and titles open. The results also depend on
 * two process-wide settings, the installed strings and the current colour theme. The fixture
 * installs the strings before a test and resets both settings after it. The last two tests look at
 * the static colour tables and model lists.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/styles/app_theme.h"
#include "app/table/charts/klv_forecast_charts_builder.h"
#include "platform/foundation/localized_strings.h"

namespace kelvra {
namespace {

// Switches the colour theme of this process only (the stored choice is shared by every test
// process).
void useLightTheme(bool light) {
    // Passing false selects the main theme, which is the one the tests below call dark.
    KLVAppTheme::defaultTheme()->setCurrentColorTheme(light ? KLVColorTheme::lightColorTheme()
                                                            : KLVColorTheme::mainColorTheme());
}

// Time of the first step in seconds; step i lies at kStart + 10800 * i, three hours apart. These
// are whole numbers that a double holds exactly, so x() can be compared with EXPECT_EQ.
constexpr double kStart = 1'700'000'000;

using Params = std::vector<KLVForecastParameter>;

// Four three-hour steps: GFS has wind speed and direction at every step, ECMWF wind speed only
// in the steps 0 and 2, NAM nothing of wind, every model no temperature but GFS.
GFSDataStoragePtr chartsFixtureForecast() {
    GFSDataStorageBuilder builder;
    for (int i = 0; i < 4; ++i) {
        // GFS speeds run 5, 6, 7, 8 and directions 0, 90, 180, 270, so a value shows which step it
        // came from. The pressure entry makes NAM a model of the forecast that still has nothing
        // to draw in a wind chart.
        Params p{{KLVForecastModelTypeGFS27, KLVForecastParameterTypeWindSpeed, 5.0 + i},
                 {KLVForecastModelTypeGFS27, KLVForecastParameterTypeWindDirection, 90.0 * i},
                 {KLVForecastModelTypeGFS27, KLVForecastParameterTypeTemperature, 280.0 + i},
                 {KLVForecastModelTypeNAM, KLVForecastParameterTypePressure, 101000}};
        // ECMWF gets 10 at step 0 and 12 at step 2; the gap checks rely on steps 1 and 3 having no
        // entry.
        if (i % 2 == 0) p.push_back({KLVForecastModelTypeECMWF, KLVForecastParameterTypeWindSpeed, 10.0 + i});
        builder.addGFSDataItem(std::make_shared<GFSDataItem>(Date(kStart + 10800.0 * i), std::move(p)));
    }
    return builder.build();
}

class ForecastChartsBuilder : public ::testing::Test {
protected:
    // Holds just the two titles that lines without a given title fall back to in these tests. NAM
    // needs none, since no test draws a line for it.
    void SetUp() override {
        LocalizedStrings::install(std::make_shared<LocalizedStrings>(LocalizedStrings::fromJson(
            {{"Localizable", {{"model_title_gfs27", "GFS 27 km"}, {"model_title_ecmwf", "ECMWF 9 km"}}}})));
    }
    // Strings and theme outlive the fixture object. Without this reset, a test that ends under the
    // light theme would change the default colours of the tests after it.
    void TearDown() override {
        LocalizedStrings::install(nullptr);
        useLightTheme(false);
    }

    // Lists the models as NAM, ECMWF, GFS, with GFS as the bold one; plain lines are 1.5 wide,
    // bold ones 3. Empty colour tables are filled from the theme that is current during this call,
    // so a test must choose the theme before calling it.
    static KLVForecastChartsBuilder builder(std::optional<std::vector<KLVForecastModelType>> filled,
                                            KLVModelColorTable colors = {}, KLVModelColorTable legend = {},
                                            KLVModelTitleTable titles = {}) {
        // Doubling makes a skipped transform visible: a speed of 5 has to arrive as 10. The colour
        // functor returns one fixed colour, because the tests only ask whether a line carries a
        // functor.
        return KLVForecastChartsBuilder(
            {KLVForecastModelTypeNAM, KLVForecastModelTypeECMWF, KLVForecastModelTypeGFS27}, std::move(colors),
            std::move(legend), std::move(titles), {KLVForecastModelTypeGFS27}, std::move(filled), "kts", true,
            [](double v) { return v * 2; }, [](double) { return Color::fromHex(0x123456); }, 0.4, 1.5, 3);
    }
};

TEST_F(ForecastChartsBuilder, OneLinePerModelWithValuesAndOnePointPerStep) {
    const auto forecast = chartsFixtureForecast();
    const auto chart = builder(std::nullopt).chartFromForecast(*forecast, KLVForecastParameterTypeWindSpeed);

    // NAM has no wind speed: no line. Order follows the builder's models.
    ASSERT_EQ(chart->dataSets.size(), 2u);
    const auto& ecmwf = *chart->dataSets[0];
    const auto& gfs = *chart->dataSets[1];
    // The identifier is the model's number written as text.
    EXPECT_EQ(ecmwf.identifier, "6");
    EXPECT_EQ(gfs.identifier, "1");
    EXPECT_EQ(ecmwf.title, "ECMWF 9 km");
    EXPECT_EQ(gfs.title, "GFS 27 km");
    EXPECT_EQ(gfs.lineWidth, 3);    // bold
    EXPECT_EQ(ecmwf.lineWidth, 1.5);
    EXPECT_EQ(gfs.fillAlpha, 0.4);
    EXPECT_TRUE(gfs.colorFunctor && ecmwf.colorFunctor);  // no filled list: every line filled

    // Both lines have a point for all four steps, so index i means the same time in each. A step
    // without a value keeps its place instead of being left out.
    ASSERT_EQ(gfs.values.size(), 4u);
    ASSERT_EQ(ecmwf.values.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(gfs.values[i]->x(), kStart + 10800.0 * i);
        EXPECT_EQ(gfs.values[i]->y(), 2 * (5.0 + i));  // transformed
        // Stops the test before the next line could dereference a missing meta or direction.
        ASSERT_TRUE(gfs.values[i]->meta() && gfs.values[i]->meta()->direction);
        EXPECT_EQ(*gfs.values[i]->meta()->direction, 90.0 * i);
        EXPECT_EQ(ecmwf.values[i]->x(), kStart + 10800.0 * i);
    }
    // ECMWF has no direction: no meta. Its missing steps are gaps, not zeros.
    EXPECT_EQ(ecmwf.values[0]->y(), 20);
    EXPECT_FALSE(ecmwf.values[0]->meta());
    // NaN is unequal even to itself, so a gap has to be tested with isnan().
    EXPECT_TRUE(std::isnan(ecmwf.values[1]->y()));
    EXPECT_EQ(ecmwf.values[2]->y(), 24);
    EXPECT_TRUE(std::isnan(ecmwf.values[3]->y()));
    // The gaps do not pull the value range down to 0.
    EXPECT_EQ(chart->minY(), 10);

    EXPECT_EQ(chart->unitsTitle, "kts");
    ASSERT_TRUE(chart->style);
    // The forced minimum is kept apart from the data range: minY() stays at 10 while this is 0.
    EXPECT_EQ(chart->forcedMinY, 0);
}

TEST_F(ForecastChartsBuilder, ForcedMinimumOnlyForWindSpeedAndGust) {
    const auto forecast = chartsFixtureForecast();
    const auto b = builder(std::nullopt);
    // No model has gust values here, yet the minimum is set, so it follows from the requested
    // parameter and not from the data.
    EXPECT_EQ(b.chartFromForecast(*forecast, KLVForecastParameterTypeWindGust)->forcedMinY, 0);
    const auto temperature = b.chartFromForecast(*forecast, KLVForecastParameterTypeTemperature);
    EXPECT_FALSE(temperature->forcedMinY);
    // GFS is the only model with temperatures, so the other two get no line.
    EXPECT_EQ(temperature->dataSets.size(), 1u);
}

TEST_F(ForecastChartsBuilder, FilledModels) {
    const auto forecast = chartsFixtureForecast();
    struct Case {
        std::optional<std::vector<KLVForecastModelType>> filled;
        bool ecmwfFilled, gfsFilled;
    };
    // Having no list and having an empty list are opposites: the first fills both lines, the
    // second neither. A list with GFS alone leaves ECMWF unfilled.
    const Case cases[] = {{std::nullopt, true, true},
                          {std::vector<KLVForecastModelType>{}, false, false},
                          {std::vector<KLVForecastModelType>{KLVForecastModelTypeGFS27}, false, true}};
    for (const auto& c : cases) {
        const auto chart = builder(c.filled).chartFromForecast(*forecast, KLVForecastParameterTypeWindSpeed);
        ASSERT_EQ(chart->dataSets.size(), 2u);
        // Index 0 is ECMWF and index 1 is GFS, following the builder's model order with NAM left
        // out.
        EXPECT_EQ(static_cast<bool>(chart->dataSets[0]->colorFunctor), c.ecmwfFilled);
        EXPECT_EQ(static_cast<bool>(chart->dataSets[1]->colorFunctor), c.gfsFilled);
    }
}

TEST_F(ForecastChartsBuilder, GivenTablesAndTitles) {
    const auto forecast = chartsFixtureForecast();
    // GFS lacks a legend colour: it takes its line colour. ECMWF's empty title falls back to the
    // model title; GFS keeps its own.
    const auto chart = builder(std::nullopt,
                               {{KLVForecastModelTypeGFS27, colorRefWithHex(0x010203)},
                                {KLVForecastModelTypeECMWF, colorRefWithHex(0x040506)}},
                               {{KLVForecastModelTypeECMWF, colorRefWithHex(0x070809)}},
                               {{KLVForecastModelTypeGFS27, "Mine"}, {KLVForecastModelTypeECMWF, ""}})
                           .chartFromForecast(*forecast, KLVForecastParameterTypeWindSpeed);
    ASSERT_EQ(chart->dataSets.size(), 2u);
    // ECMWF has an entry in both tables, so line and legend keep different colours.
    EXPECT_EQ(*chart->dataSets[0]->lineColor, Color::fromHex(0x040506));
    EXPECT_EQ(*chart->dataSets[0]->legendColor, Color::fromHex(0x070809));
    EXPECT_EQ(chart->dataSets[0]->title, "ECMWF 9 km");
    EXPECT_EQ(*chart->dataSets[1]->legendColor, Color::fromHex(0x010203));
    EXPECT_EQ(chart->dataSets[1]->title, "Mine");
}

TEST_F(ForecastChartsBuilder, DefaultTitlesForTheEnsemble) {
    GFSDataStorageBuilder storage;
    storage.addGFSDataItem(std::make_shared<GFSDataItem>(
        Date(kStart), Params{{KLVForecastModelTypeECMWFEns, KLVForecastParameterTypeTemperature, 280},
                             {KLVForecastModelTypeECMWFEns10, KLVForecastParameterTypeTemperature, 279},
                             {KLVForecastModelTypeECMWFEns90, KLVForecastParameterTypeTemperature, 283}}));
    const auto forecast = storage.build();
    // No titles are given and the installed strings have none for these models, yet the lines come
    // out named. The filled list is absent, which would fill all lines, but the functor is empty
    // too.
    KLVForecastChartsBuilder b(KLVForecastChartsBuilder::ecmwfEnsMinMaxModels(), {}, {}, {}, {}, std::nullopt,
                               std::nullopt, false, [](double v) { return v; }, {}, 0, 1, 2);
    const auto chart = b.chartFromForecast(*forecast, KLVForecastParameterTypeTemperature);
    ASSERT_EQ(chart->dataSets.size(), 3u);
    EXPECT_EQ(chart->dataSets[0]->title, "CONTROL");
    EXPECT_EQ(chart->dataSets[1]->title, "MIN");
    EXPECT_EQ(chart->dataSets[2]->title, "MAX");
    EXPECT_EQ(chart->dataSets[0]->identifier, "14");
    EXPECT_FALSE(chart->dataSets[0]->colorFunctor);  // no functor given
}

TEST_F(ForecastChartsBuilder, ColourTablesFollowTheTheme) {
    // These are lambdas because the theme changes during the test: each call reads the theme of
    // that moment, so tint() may differ between darkRows and lightRows.
    const auto tint = [] { return *KLVAppTheme::colorTheme()->mainTintColor; };
    const auto darkBlue = [] { return *KLVAppTheme::colorTheme()->darkBlueTextColor; };
    // A model number with its expected line and legend colour. lightRows uses the same fields for
    // the light theme's colours.
    struct Row {
        std::uint64_t model;
        Color dark, darkLegend;
    };
    useLightTheme(false);
    const auto dark = KLVForecastChartsBuilder::themeColors();
    const auto darkLegend = KLVForecastChartsBuilder::themeLegendColors();
    // Must be built while the dark theme is on, as the tint() entries are read right here.
    const Row darkRows[] = {{0, Color::whiteColor(), Color::whiteColor()},
                            {1, Color::fromHex(0xFF0404), Color::fromHex(0x990202)},
                            {2, Color::fromHex(0x00FFED), Color::fromHex(0x008077)},
                            {5, Color::fromHex(0x19FF00), Color::fromHex(0x0F8540)},
                            {10, Color::fromHex(0xFFFFFF), Color::fromHex(0x8F8F8F)},
                            {12, Color::fromHex(0x87CFFF), Color::fromHex(0x487695)},
                            {14, Color::fromHex(0xFFEE86), Color::fromHex(0x807743)},
                            {15, tint(), tint()},
                            {18, Color::fromHex(0xE88C02), Color::fromHex(0xE88C02)},
                            {19, tint(), tint()}};
    for (const auto& r : darkRows) {
        const auto m = static_cast<KLVForecastModelType>(r.model);
        EXPECT_EQ(*dark.at(m), r.dark) << r.model;
        EXPECT_EQ(*darkLegend.at(m), r.darkLegend) << r.model;
    }
    // The rows above cover ten models, so this count is what notices an entry added or lost among
    // the others.
    EXPECT_EQ(dark.size(), 17u);
    EXPECT_FALSE(dark.count(KLVForecastModelTypeECMWF4));

    // A builder made without colours under the light theme keeps them after a switch back.
    useLightTheme(true);
    const auto light = KLVForecastChartsBuilder::themeColors();
    const auto lightLegend = KLVForecastChartsBuilder::themeLegendColors();
    // The theme can change one table and not the other. Model 2 changes its line from 0x00FFED to
    // 0x00E0D1 and keeps its legend colour; model 18 keeps its line and changes its legend.
    const Row lightRows[] = {{2, Color::fromHex(0x00E0D1), Color::fromHex(0x008077)},
                             {5, Color::fromHex(0x15D600), Color::fromHex(0x15D600)},
                             {10, darkBlue().withAlpha(0.6), Color::fromHex(0x8F8F8F)},
                             {14, Color::fromHex(0xE6D14E), Color::fromHex(0x807743)},
                             {15, darkBlue(), tint()},
                             {18, Color::fromHex(0xE88C02), tint().withAlpha(0.6)},
                             {19, darkBlue(), tint()}};
    for (const auto& r : lightRows) {
        const auto m = static_cast<KLVForecastModelType>(r.model);
        EXPECT_EQ(*light.at(m), r.dark) << r.model;
        EXPECT_EQ(*lightLegend.at(m), r.darkLegend) << r.model;
    }
    const auto b = builder(std::nullopt);
    useLightTheme(false);
    // 0x00E0D1 is the light line colour in the row of model 2, whose dark one is 0x00FFED, so
    // tables read again after the switch would fail here.
    EXPECT_EQ(*b.colors.at(KLVForecastModelTypeNAM), Color::fromHex(0x00E0D1));
    EXPECT_EQ(*b.legendColors.at(KLVForecastModelTypeECMWFEns75), *lightLegend.at(KLVForecastModelTypeECMWFEns75));
}

TEST_F(ForecastChartsBuilder, ModelLists) {
    using V = std::vector<KLVForecastModelType>;
    // Comparing vectors checks the order too, and a builder draws its lines in the order of its
    // models. The list is not sorted by number: 10 comes first and 8 stands between 1 and 2.
    EXPECT_EQ(KLVForecastChartsBuilder::baseModels(),
              (V{static_cast<KLVForecastModelType>(10), KLVForecastModelType(1), KLVForecastModelType(8),
                 KLVForecastModelType(2), KLVForecastModelType(3), KLVForecastModelType(4), KLVForecastModelType(5),
                 KLVForecastModelType(6), KLVForecastModelType(7), KLVForecastModelType(12)}));
    EXPECT_EQ(KLVForecastChartsBuilder::ecmwfEnsAllModels(),
              (V{KLVForecastModelType(6), KLVForecastModelType(14), KLVForecastModelType(15), KLVForecastModelType(19)}));
}

}  // namespace
}  // namespace kelvra
