// What the row builders make of a small forecast: the row per type and column, the compound
// builder's lookup and the number helper's neighbours.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "app/core/yq_session.h"
#include "app/table/builders/klv_wind_table_row_builder.h"
#include "app/table/builders/klv_wind_table_row_builders.h"
#include "app/table/klv_wind_table_precipitation_row.h"
#include "app/table/klv_wind_table_value_rows.h"
#include "app/table/klv_wind_table_wind_rows.h"
#include "builder_fixture.h"

namespace kelvra {
namespace {

using testing::columnContext;
using testing::forecastOf;
using testing::p;

// Runs a four-step forecast through the builder that serves the table's row types and compares a
// one-line text of the returned row with the expected one. The path is the same throughout:
// forecast, context of one column, builder, row, then describe or a cast to the row class. Further
// tests call the number helper and the energy text directly and check the compound builder's
// dispatch with fake builders. Units come from the shared session, so they have to be set before a
// row is built.
constexpr auto GFS = KLVForecastModelTypeGFS27;
constexpr auto ECMWF = KLVForecastModelTypeECMWF;
// Stands for a value that is present in a step but is not a number, which is kept apart from an
// absent parameter: row type 4 of ECMWF shows an empty text in column 1 and no data in column 2.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Four steps of model 1 (and a little of model 6).
GFSDataStoragePtr fixtureForecast() {
    using T = KLVForecastParameterType;
    // The steps hold fewer values as they go on: gust, precipitation and clouds stop after column
    // 1, temperature after column 2. ECMWF has temperature and wind direction in the first two
    // columns and no wind speed at all. The expected texts below depend on these gaps, so filling
    // one changes several cases.
    return forecastOf({
        {p(T::KLVForecastParameterTypeWindSpeed, 7.4), p(T::KLVForecastParameterTypeWindGust, 9.6),
         p(T::KLVForecastParameterTypeWindDirection, 270), p(T::KLVForecastParameterTypeTemperature, 272.15),
         p(T::KLVForecastParameterTypePrecipitation, 0.6), p(T::KLVForecastParameterTypeCloudLow, 0),
         p(T::KLVForecastParameterTypeCloudMiddle, 0), p(T::KLVForecastParameterTypeCloudHigh, 0),
         p(T::KLVForecastParameterTypeCloudTotal, 80), p(T::KLVForecastParameterTypePressure, 101300),
         p(T::KLVForecastParameterTypeHumidity, 60), p(T::KLVForecastParameterTypeDewPoint, 270.15),
         p(T::KLVForecastParameterTypeCloudBase, 1200), p(T::KLVForecastParameterTypeSwellSize, 1.5),
         p(T::KLVForecastParameterTypeSwellPeriod, 8), p(T::KLVForecastParameterTypeSwellDirection, 200),
         p(T::KLVForecastParameterTypeUVIndex, 3), p(T::KLVForecastParameterTypeCurrentSpeed, 0.5),
         p(T::KLVForecastParameterTypeCurrentDirection, 90), p(T::KLVForecastParameterTypeSnowfall, 30),
         p(T::KLVForecastParameterTypeTemperature, 290, ECMWF), p(T::KLVForecastParameterTypeWindDirection, kNaN, ECMWF)},
        {p(T::KLVForecastParameterTypeWindSpeed, 20), p(T::KLVForecastParameterTypeWindGust, 25),
         p(T::KLVForecastParameterTypeWindDirection, 180), p(T::KLVForecastParameterTypeTemperature, 271.15),
         p(T::KLVForecastParameterTypePrecipitation, 2), p(T::KLVForecastParameterTypeCloudLow, 10),
         p(T::KLVForecastParameterTypeCloudMiddle, 20), p(T::KLVForecastParameterTypeCloudHigh, 30),
         p(T::KLVForecastParameterTypeCloudTotal, 90), p(T::KLVForecastParameterTypeSwellSize, 2.5),
         p(T::KLVForecastParameterTypeTemperature, kNaN, ECMWF),
         p(T::KLVForecastParameterTypeWindDirection, 1e20, ECMWF)},
        {p(T::KLVForecastParameterTypeWindSpeed, 40), p(T::KLVForecastParameterTypeWindDirection, 0),
         p(T::KLVForecastParameterTypeTemperature, 274.15), p(T::KLVForecastParameterTypeSwellDirection, 10)},
        {p(T::KLVForecastParameterTypeWindSpeed, 0.5), p(T::KLVForecastParameterTypeWindDirection, 0)},
    });
}

// One line for what a row shows: its class and its text or values; "-" for a number row without
// data, " -" after the others (the sky and swell rows draw whatever they hold).
std::string describe(const std::shared_ptr<KLVWindTableRow>& row) {
    // A cast of a null pointer gives null again, so without this check an absent row would pass
    // through the whole chain and be dereferenced at its end.
    if (!row) return "nil";
    std::ostringstream out;
    // A number row without data returns before its text is read, so whatever value it still holds
    // does not matter to the cases.
    if (auto n = std::dynamic_pointer_cast<KLVWindTableNumberValueRow>(row); n && !n->isDataAvailable) {
        return "number -";
    }
    // The first cast that succeeds names the row. A class derived from another one in this chain
    // would have to be tested before its base, or it would be described as the base.
    if (auto n = std::dynamic_pointer_cast<KLVWindTableNumberValueRow>(row)) {
        out << "number \"" << n->valueText().string() << "\"";
    } else if (auto d = std::dynamic_pointer_cast<KLVWindTableWindDirectionRow>(row)) {
        out << "arrow " << d->direction;
    } else if (auto s = std::dynamic_pointer_cast<KLVWindTableSailSizeRow>(row)) {
        // A size string that is not set prints like an empty one.
        out << "sail \"" << s->sailSizeString.value_or("") << "\"";
    } else if (auto k = std::dynamic_pointer_cast<KLVWindTableKiteSizeRow>(row)) {
        out << "kite " << k->speedMS;
    } else if (auto g = std::dynamic_pointer_cast<KLVWindTablePressureGraphRow>(row)) {
        out << "graph " << g->prevPressure << "/" << g->pressure << "/" << g->nextPressure;
    } else if (auto c = std::dynamic_pointer_cast<KLVWindTablePrecipitationRow>(row)) {
        // Low cover and the neighbours' high cover are not printed, so the expected texts say
        // nothing about them.
        out << "sky " << c->prevPrecipitationMM << "/" << c->precipitationMM << "/" << c->nextPrecipitationMM
            << " mid " << c->prevCloudMid << "/" << c->cloudMid << "/" << c->nextCloudMid << " high " << c->cloudHigh
            << (c->frozen ? " frozen" : "");
        return out.str();
    } else if (auto sea = std::dynamic_pointer_cast<KLVWindTableSeaRow>(row)) {
        out << "sea " << sea->swellDirection << " " << sea->swellSize << " of " << sea->swellSizeScaleMax
            << (sea->haveSwellData ? "" : " no swell");
        return out.str();
    } else if (std::dynamic_pointer_cast<KLVWindTableImageRow>(row)) {
        out << "image";
    } else {
        out << "row";
    }
    // Reached by the arrow, sail, kite, graph, image and plain rows. A NaN wind direction thus
    // reads "arrow nan -": the value is kept and the row is marked as having no data.
    if (!row->isDataAvailable) out << " -";
    return out.str();
}

class RowBuilders : public ::testing::Test {
protected:
    // The session is shared between tests, so units left by an earlier one are overwritten before
    // each test of this suite.
    void SetUp() override { testing::useMetricUnits(); }
};

// Builds one row per case with a single compound builder and compares its description. A new row
// type needs a branch in describe, or it will read just "row".
TEST_F(RowBuilders, RowPerTypeAndColumn) {
    const auto forecast = fixtureForecast();
    auto builder = KLVWindTableRowCompoundBuilder::builderForAllRows();
    struct Case {
        std::int64_t type;
        KLVForecastModelType model;
        // Zero-based step. The context clamps at both ends, so column 0 is its own previous step:
        // its sky row reads 0.6/0.6/2, the 2 coming from column 1.
        std::size_t column;
        bool contrast;  // a predefined contrast-style profile; false: a user-made one
        // Text in the format of describe: "nil" means that the builder gave no row at all, a
        // trailing dash that it gave one without data.
        const char* shows;
    };
    // Worked values: 270° turned by 180 is 450, shown as 90. At 1e20 neighbouring doubles are
    // 16384 apart, so adding 180 changes nothing and 1e20 modulo 360 leaves 280; reducing first
    // and turning afterwards would give 100. Temperatures are kelvin, 272.15 giving -1 and 290
    // giving 16.85, rounded to 17. Pressure is in pascal, 101300 giving 1013 hPa. The swell scale
    // of 2.5 in column 0 comes from the size in column 1.
    const Case cases[] = {
        // Wind speed: whole numbers in the contrast style only.
        {1, GFS, 0, false, "number \"7.4\""},
        {1, GFS, 0, true, "number \"7\""},
        {1, ECMWF, 0, false, "nil"},  // no wind of that model: the table asks model 1 next
        {2, GFS, 0, false, "number \"10\""},
        {2, GFS, 2, false, "number -"},
        {3, GFS, 1, false, "arrow 180"},
        // The degree row shows where the wind goes.
        {15, GFS, 0, false, "number \"90\""},
        {15, GFS, 1, false, "number \"0\""},
        {15, GFS, 2, false, "number \"180\""},
        {15, ECMWF, 0, false, "number \"\""},  // not a number: an empty cell
        {15, ECMWF, 1, false, "number \"280\""},  // far out of range: brought into 0...360 at once
        {3, ECMWF, 0, false, "arrow nan -"},
        // Temperatures in the user's unit; NaN leaves the cell empty.
        {4, GFS, 0, false, "number \"-1°\""},
        {4, ECMWF, 0, false, "number \"17°\""},
        {4, ECMWF, 1, false, "number \"\""},
        {4, ECMWF, 2, false, "number -"},
        {14, GFS, 0, false, "nil"},
        {8, GFS, 0, false, "number \"1013\""},
        {18, GFS, 0, false, "number \"60%\""},
        {16, GFS, 0, false, "number \"-3°\""},
        {17, GFS, 0, false, "number \"1.2k\""},
        {10, GFS, 1, false, "number \"2.5\""},
        {11, GFS, 0, false, "number \"8\""},
        {9, GFS, 0, false, "sea 200 1.5 of 2.5"},
        {9, GFS, 1, false, "sea 0 2.5 of 2.5 no swell"},
        {13, GFS, 1, false, "graph 101300/0/0"},
        {13, ECMWF, 0, false, "graph 0/0/0 -"},
        // Sail and kite sizes: too strong is "!", too weak shows no data.
        {37, GFS, 2, false, "sail \"!\""},
        {37, GFS, 3, false, "sail \"0\" -"},
        {19, GFS, 1, false, "kite 20"},
        // Currents and UV are of model 1 whatever the row's model.
        {38, ECMWF, 0, false, "number \"0.5\""},
        {40, ECMWF, 0, false, "number \"270\""},
        {39, GFS, 0, false, "arrow 90"},
        {41, ECMWF, 0, false, "number \"3\""},
        {41, GFS, 1, false, "number -"},
        {33, GFS, 0, false, "number \"3\""},
        {33, ECMWF, 0, false, "number \"0\""},
        {28, GFS, 0, false, "number \"288\""},
        // Clouds: all layers 0 take the total cover as the middle one; -1 °C is not frozen.
        {5, GFS, 0, false, "sky 0.6/0.6/2 mid 80/80/20 high 0"},
        {5, GFS, 1, false, "sky 0.6/2/0 mid 80/20/0 high 30 frozen"},
        {5, ECMWF, 0, false, "nil"},
        {34, GFS, 0, false, "image"},
        {34, GFS, 2, false, "image -"},
    };
    for (const Case& c : cases) {
        const auto row = builder->rowForRow(KLVForecastTableRow(c.type, c.model, true),
                                            columnContext(forecast, c.column, c.contrast));
        // The mismatch message names type, model and column, since the loop gives all cases the
        // same source line. EXPECT lets the remaining cases run.
        EXPECT_EQ(describe(row), c.shows) << "type " << c.type << " model " << c.model << " column " << c.column;
    }
}

// 30 mm of fresh snow: 3 cm for a metric user, 1.2 in under inches.
TEST_F(RowBuilders, FreshSnowInThePrecipitationUnit) {
    const auto forecast = fixtureForecast();
    auto builder = KLVWindTableRowCompoundBuilder::builderForAllRows();
    // Deduction turns both literals into const char pointers, so the two pairs have the same type
    // although their texts differ in length; the braced list needs that.
    for (const auto& [unit, shows] : {std::pair{YQPrateUnitMM, "number \"3\""}, std::pair{YQPrateUnitInches, "number \"1.2\""}}) {
        // The unit has to be set before the row is built, because the text is made from the
        // session's unit at that moment. 30 / 10 gives 3, and 30 / 25.4 gives 1.18, shown as 1.2.
        YQSession::session()->setPrateUnit(unit);
        const auto row = builder->rowForRow(KLVForecastTableRow(KLVForecastTableRowTypeSnowPrecipitation, GFS, true),
                                            columnContext(forecast, 0, false));
        EXPECT_EQ(describe(row), shows) << unit;
    }
    // Puts the shared session back for tests that do not set units. A failed EXPECT above does not
    // leave the test, so this line is still reached; an ASSERT in the loop could skip it.
    YQSession::session()->setPrateUnit(YQPrateUnitMM);
}

// Checks how gaps are filled, which differs by side: a missing next value repeats the column's
// own, while a missing previous value becomes 0.
TEST_F(RowBuilders, NumberHelperSmoothsTowardsTheNeighbours) {
    using T = KLVForecastParameterType;
    // The middle step lacks the value; the last step is its own next step.
    const auto forecast = forecastOf({{p(T::KLVForecastParameterTypeTemperature, 280)},
                                      {},
                                      {p(T::KLVForecastParameterTypeTemperature, 290)},
                                      {p(T::KLVForecastParameterTypeTemperature, 300)}});
    struct Case {
        std::size_t column;
        double prev, value, next;
        bool available;
    };
    // Column 0 has 280 and no next value, so next is 280 again. Column 2 has 290 and no previous
    // value, so previous is 0. Column 1 lacks its own value and still gets a row with both
    // neighbours, marked as not available.
    const Case cases[] = {
        {0, 280, 280, 280, true},  // the first step is its own previous; the next lacks it: repeat
        {1, 280, 0, 290, false},
        {2, 0, 290, 300, true},  // a missing previous value pulls the edge towards 0
        {3, 290, 300, 300, true},
    };
    for (const Case& c : cases) {
        const auto row = KLVWindTableRowBaseNumberHelper::numberRowForParameter(
            KLVForecastParameterTypeTemperature, GFS, columnContext(forecast, c.column), nullptr, nullptr, nullptr);
        // Stops the test before a null row is dereferenced below.
        ASSERT_TRUE(row);
        EXPECT_EQ(row->prevValue, c.prev) << c.column;
        EXPECT_EQ(row->value, c.value) << c.column;
        EXPECT_EQ(row->nextValue, c.next) << c.column;
        EXPECT_EQ(row->isDataAvailable, c.available) << c.column;
        // The helper's row height holds for the column without data too, so a gap does not change
        // the height.
        EXPECT_EQ(row->frame.size.height, 30);
    }
    // No step has a temperature of this model, so there is no row at all. A gap in one step, as in
    // column 1 above, still gives a row.
    EXPECT_FALSE(KLVWindTableRowBaseNumberHelper::numberRowForParameter(
        KLVForecastParameterTypeTemperature, ECMWF, columnContext(forecast, 0), nullptr, nullptr, nullptr));
}

// Compares the wind speed row at 7.4 and at 20 m/s: the size stays the same and the weight changes
// with the value.
TEST_F(RowBuilders, BoldFontFromTheDisplayRules) {
    const auto forecast = fixtureForecast();
    auto builder = KLVWindTableRowCompoundBuilder::builderForAllRows();
    const auto calm = std::dynamic_pointer_cast<KLVWindTableNumberValueRow>(
        builder->rowForRow(KLVForecastTableRow(1, GFS, true), columnContext(forecast, 0)));
    const auto strong = std::dynamic_pointer_cast<KLVWindTableNumberValueRow>(
        builder->rowForRow(KLVForecastTableRow(1, GFS, true), columnContext(forecast, 1)));
    ASSERT_TRUE(calm && strong);
    EXPECT_EQ(calm->font.pointSize(), 14);
    EXPECT_EQ(strong->font.pointSize(), 14);
    // States just that the weights differ, so the check does not depend on particular weight
    // values.
    EXPECT_NE(calm->font.weight(), strong->font.weight());
    EXPECT_EQ(calm->frame.size.height, 28);
    EXPECT_TRUE(calm->useLumaForWind);
    const auto contrast = std::dynamic_pointer_cast<KLVWindTableNumberValueRow>(
        builder->rowForRow(KLVForecastTableRow(1, GFS, true), columnContext(forecast, 0, true)));
    // The contrast style switches this flag off for the same value and column, so it depends on
    // the context and not on the wind.
    EXPECT_FALSE(contrast->useLumaForWind);
}

TEST(KLVWindTableRowWaveBuilder, EnergyText) {
    const struct {
        double energy;
        const char* text;
    } cases[] = {{1999, "1999"}, {2000, "2000"}, {4000, "4.0k"}, {4960, "5.0k"}, {5000, "5k"}, {12400, "12k"}, {kNaN, ""}};
    for (const auto& c : cases) EXPECT_EQ(KLVWindTableRowWaveBuilder::waveEnergyString(c.energy), c.text) << c.energy;
}

// --- Compound builder.

class FakeBuilder : public KLVWindTableRowBuilderI {
public:
    FakeBuilder(std::set<std::int64_t> types, double tag) : types_(std::move(types)), tag_(tag) {}
    bool isSupportsRow(const KLVForecastTableRow& row) const override {
        // Counts the question before answering it, so refused types count as well.
        ++asked;
        return types_.contains(row.type());
    }
    std::shared_ptr<KLVWindTableRow> rowForRow(const KLVForecastTableRow&,
                                               const KLVWindTableRowBuilderContext&) override {
        auto row = std::make_shared<KLVWindTableRow>();
        // The tag travels in the padding, an ordinary field of the base row, so a test can tell
        // which fake made the row. The requested type is not checked here; choosing the builder is
        // up to the compound.
        row->paddingTop = tag_;
        return row;
    }
    // Mutable because the support query that raises it is const.
    mutable int asked = 0;

private:
    std::set<std::int64_t> types_;
    double tag_;
};

// Both fakes serve type 1 and just the second serves type 2, so the tags show that order decides
// and that a refusal moves on to the next builder.
TEST(KLVWindTableRowCompoundBuilder, FirstServingBuilderAnswersAndServedTypesAreCached) {
    auto a = std::make_shared<FakeBuilder>(std::set<std::int64_t>{1}, 1);
    auto b = std::make_shared<FakeBuilder>(std::set<std::int64_t>{1, 2}, 2);
    KLVWindTableRowCompoundBuilder compound({a, b});
    // One step without values. The context reads the step at its column, so an empty forecast
    // would not do even though the fakes look at no data.
    const auto forecast = forecastOf({{}});
    const auto context = columnContext(forecast, 0);

    EXPECT_EQ(compound.rowForRow(KLVForecastTableRow(1, 1, true), context)->paddingTop, 1);
    EXPECT_EQ(compound.rowForRow(KLVForecastTableRow(2, 1, true), context)->paddingTop, 2);
    // A type that no builder serves gives null and not an empty row.
    EXPECT_FALSE(compound.rowForRow(KLVForecastTableRow(3, 1, true), context));

    EXPECT_TRUE(compound.isSupportsRow(KLVForecastTableRow(2, 1, true)));
    EXPECT_FALSE(compound.isSupportsRow(KLVForecastTableRow(3, 1, true)));
    // Holds 2 alone: type 3 was refused, and type 1 was served through rowForRow but not asked
    // about through isSupportsRow, so neither is in the cache.
    EXPECT_EQ(compound.cacheSupportedRows(), (std::unordered_set<std::int64_t>{2}));
    const int asked = a->asked;
    // Model 6 instead of 1 shows that the cache goes by row type. The unchanged count of the first
    // fake proves that it was not asked again.
    EXPECT_TRUE(compound.isSupportsRow(KLVForecastTableRow(2, 6, true)));  // from the cache
    EXPECT_EQ(a->asked, asked);
}

TEST(KLVWindTableRowCompoundBuilder, AllRowsLeavesTheTableBuildersOwnTypes) {
    const auto compound = KLVWindTableRowCompoundBuilder::builderForAllRows();
    // These types must stay without a builder here. Serving one of them means taking it out of
    // this set.
    const std::set<std::int64_t> unserved{12, 20, 21, 22, 25, 26, 27, 29, 30, 31, 32};
    for (std::int64_t type = 1; type <= KLVForecastTableRowTypeCount; ++type) {
        EXPECT_EQ(compound->isSupportsRow(KLVForecastTableRow(type, 1, true)), !unserved.contains(type)) << type;
    }
    // Every served type has one builder only.
    for (std::int64_t type = 1; type <= KLVForecastTableRowTypeCount; ++type) {
        int serving = 0;
        // A bool adds as 0 or 1. At most one per type, together with the loop above, means exactly
        // one for each served type, so the order of the builders cannot change which one answers.
        for (const auto& b : compound->builders()) serving += b->isSupportsRow(KLVForecastTableRow(type, 1, true));
        EXPECT_LE(serving, 1) << type;
    }
}

}  // namespace
}  // namespace kelvra
