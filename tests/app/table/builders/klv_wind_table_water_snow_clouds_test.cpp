// The rain-and-snow and cloud-layer rows: what their builders put in them and where they draw.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/table/builders/klv_wind_table_row_builder.h"
#include "app/table/charts/klv_spot_lift_heights.h"
#include "app/table/klv_wind_table_water_snow_clouds_rows.h"
#include "builder_fixture.h"

namespace kelvra {
namespace {

using testing::columnContext;
using testing::forecastOf;
using testing::p;
using T = KLVForecastParameterType;

// Checks the rain-and-snow row and the cloud row from two sides: rows made by the compound builder
// from a small forecast show which values are picked, and rows constructed directly show the curve
// points and strokes computed from them. Titles depend on the precipitation unit of the shared
// session, and snow at the top of the lifts on a globally set reader of lift altitudes. Both must
// be in place before a row is built and put back afterwards.
constexpr auto kWaterGFS = KLVForecastModelTypeGFS27;
constexpr auto ICON = KLVForecastModelTypeIconGlobal;

// Null means either that the builder gave no row or that the row is of another class. The builder
// is new on each call, so a changed unit or lift reader takes effect with the next call.
std::shared_ptr<KlvWindTablePrecipitationWaterSnowRow> waterSnowRow(const GFSDataStoragePtr& forecast,
                                                                    std::size_t column, bool snowProfile = false,
                                                                    KLVForecastModelType model = kWaterGFS) {
    auto builder = KLVWindTableRowCompoundBuilder::builderForAllRows();
    return std::dynamic_pointer_cast<KlvWindTablePrecipitationWaterSnowRow>(builder->rowForRow(
        KLVForecastTableRow(KLVForecastTableRowTypePrecipitationWaterSnow, model, true),
        columnContext(forecast, column, false, snowProfile)));
}

std::shared_ptr<KlvWindTableCloudsRow> cloudsRow(const GFSDataStoragePtr& forecast, std::size_t column,
                                                 KLVForecastModelType model = kWaterGFS) {
    auto builder = KLVWindTableRowCompoundBuilder::builderForAllRows();
    return std::dynamic_pointer_cast<KlvWindTableCloudsRow>(
        builder->rowForRow(KLVForecastTableRow(KLVForecastTableRowTypeClouds, model, true),
                           columnContext(forecast, column)));
}

class WaterSnowRow : public ::testing::Test {
protected:
    void SetUp() override { testing::useMetricUnits(); }
    // Runs even when an ASSERT has left the test early, so inches cannot leak into later tests.
    void TearDown() override { YQSession::session()->setPrateUnit(YQPrateUnitMM); }
};

// Goes through the steps by column and changes one condition at a time: the unit, the snow table
// flag and the lift altitudes.
TEST_F(WaterSnowRow, TitleAndItemsPerStep) {
    const auto session = YQSession::session();
    // Rain, snow of 30, a step without precipitation, then snow at the top of the lifts only.
    const auto forecast = forecastOf({
        {p(T::KLVForecastParameterTypePrecipitation, 1.3)},
        {p(T::KLVForecastParameterTypePrecipitation, 2), p(T::KLVForecastParameterTypeSnowfall, 30)},
        {},
        {p(T::KLVForecastParameterTypePrecipitation, 0.5), p(T::KLVForecastParameterTypeSnowfallTop, 12)},
    }, true);
    EXPECT_FALSE(waterSnowRow(forecast, 0, false, ICON));  // no precipitation of that model

    auto rain = waterSnowRow(forecast, 0);
    ASSERT_TRUE(rain);
    // Expected titles come from the session's own formatting, so the test fixes which amount is
    // shown and not how it is written.
    EXPECT_EQ(rain->title(), session->prateString(1.3f));
    ASSERT_TRUE(rain->currItem());
    EXPECT_FALSE(rain->currItem()->isSnow());

    auto snow = waterSnowRow(forecast, 1);
    // The title takes the snowfall, 30 / 10 = 3 in metric units, while the item keeps the
    // precipitation of 2 that the curve is drawn from.
    EXPECT_EQ(snow->title(), session->prateString(3));
    EXPECT_TRUE(snow->currItem()->isSnow());
    EXPECT_EQ(snow->currItem()->mm(), 2);
    EXPECT_FALSE(snow->nextItem());  // the next step has no precipitation
    session->setPrateUnit(YQPrateUnitInches);
    // Under inches the snowfall is passed on undivided: the division by 10 belongs to the metric
    // title.
    EXPECT_EQ(waterSnowRow(forecast, 1)->title(), session->prateString(30));
    // Needed within this test too, because the last title below expects the metric 12 / 10 = 1.2.
    session->setPrateUnit(YQPrateUnitMM);

    auto dry = waterSnowRow(forecast, 2);
    ASSERT_TRUE(dry);
    EXPECT_EQ(dry->title(), "-");
    // A dry step still has a row, so the column keeps its place, but there is no item and no icon.
    EXPECT_FALSE(dry->currItem());
    EXPECT_FALSE(dry->icon());

    // The lifts' top counts only in a snow table of a spot with a lift top.
    EXPECT_FALSE(waterSnowRow(forecast, 3, true)->currItem()->isSnow());  // no lift altitudes known
    // The parameter is unnamed and must stay unread: the fixture's spot information is a cast
    // pointer to an int, not a real attributes object.
    setSpotLiftHeightsReader([](const KLVSpotAttributesStorage&) { return KLVSpotLiftHeights{1200, 2100}; });
    EXPECT_FALSE(waterSnowRow(forecast, 3, false)->currItem()->isSnow());
    EXPECT_TRUE(waterSnowRow(forecast, 3, true)->currItem()->isSnow());
    EXPECT_EQ(waterSnowRow(forecast, 3, true)->title(), session->prateString(1.2f));
    // The reader is global, so it is removed before other tests build rows.
    setSpotLiftHeightsReader(nullptr);
}

TEST_F(WaterSnowRow, CurveCapsAtTheFullHeightAmountAndMissingNeighboursCountAsZero) {
    using Item = KlvWindTablePrecipitationWaterSnowRowItemDefault;
    const auto item = [](double mm) { return std::make_shared<Item>(mm, false); };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::shared_ptr<Item> prev, curr, next;
        double left, centre, right;
    };
    // The edges are means of the uncapped amounts, and the cap of 4 comes last. In the first case
    // the left edge is (0 + 6) / 2 = 3, where capping first would give 2; the centre 6 is cut to 4
    // and the right edge is (6 + 2) / 2 = 4. NaN counts as 0 like a missing neighbour: (0 + 1) / 2
    // = 0.5.
    const Case cases[] = {
        {nullptr, item(6), item(2), 3, 4, 4},
        {item(1), item(2), nullptr, 1.5, 2, 1},
        {item(nan), item(1), item(3), 0.5, 1, 2},
    };
    for (const Case& c : cases) {
        KlvWindTablePrecipitationWaterSnowRow row(c.prev, c.curr, c.next, "", std::nullopt, nullptr);
        const auto points = row.curvePoints();
        ASSERT_EQ(points.size(), 3u);
        // x is a fraction of the column's width and y an amount in mm. The halves are exact in
        // binary, so comparing without a tolerance works.
        EXPECT_EQ(points[0], Point(0, c.left));
        EXPECT_EQ(points[1], Point(0.5, c.centre));
        EXPECT_EQ(points[2], Point(1, c.right));
    }
    KlvWindTablePrecipitationWaterSnowRow mixed(nullptr, std::make_shared<Item>(1, true), item(1), "", std::nullopt,
                                                nullptr);
    const auto style = mixed.style();
    // The missing previous step takes the water colour. The colours are read from the row's own
    // style, so the check does not depend on the theme.
    EXPECT_EQ(mixed.gradientColors(), (std::vector<Color>{style->waterColor(), style->snowColor(), style->waterColor()}));
}

// The total of 80 replaces the middle layer in the first step, where all layers are 0. The second
// step has layers of its own, so its total of 90 is ignored and the middle stays 20.
TEST(CloudsRow, BuilderTakesTheTotalCoverWhenTheLayersAreZero) {
    const auto forecast = forecastOf({
        {p(T::KLVForecastParameterTypeCloudLow, 0), p(T::KLVForecastParameterTypeCloudMiddle, 0),
         p(T::KLVForecastParameterTypeCloudHigh, 0), p(T::KLVForecastParameterTypeCloudTotal, 80)},
        {p(T::KLVForecastParameterTypeCloudLow, 10), p(T::KLVForecastParameterTypeCloudMiddle, 20),
         p(T::KLVForecastParameterTypeCloudHigh, 30), p(T::KLVForecastParameterTypeCloudTotal, 90)},
    });
    EXPECT_FALSE(cloudsRow(forecast, 0, ICON));
    const auto first = cloudsRow(forecast, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->item().low, 0);
    EXPECT_EQ(first->item().medium, 80);
    EXPECT_EQ(first->item().high, 0);
    EXPECT_EQ(first->nextItem().medium, 20);
    EXPECT_EQ(first->nextItem().high, 30);
    EXPECT_EQ(first->nextItem().low, 10);
}

TEST(CloudsRow, OnlyTheCoveredBandIsVisibleAtItsOffset) {
    const KlvWindTableCloudsRowCloudItem medium80{0, 80, 0};
    // The same cover on both sides leaves no slope, so the opacity is constant across the column.
    KlvWindTableCloudsRow row(medium80, medium80, medium80);
    row.frame = Rect(0, 10, 32, 30);
    using Band = KlvWindTableCloudsRow::Band;
    struct Case {
        Band band;
        double offset;
        double alpha;
    };
    // Opacity is half the square of the cover: 0.5 * 0.8 * 0.8 = 0.32 for 80 %. The offsets are
    // counted from the frame's top, which is why 10 is added below.
    const Case cases[] = {{Band::High, 4.5, 0}, {Band::Medium, 11.5, 0.5 * 0.8 * 0.8}, {Band::Low, 18.5, 0}};
    for (const Case& c : cases) {
        const auto strokes = row.strokes(c.band);
        ASSERT_EQ(strokes.size(), 64u);  // every half point across 32 points
        // The last stroke lies half a point before the edge; the edge itself belongs to the next
        // column.
        EXPECT_EQ(strokes.back().x, 31.5);
        for (const auto& s : strokes) {
            EXPECT_NEAR(s.alpha, c.alpha, 1e-12);
            EXPECT_LT(s.top, 10 + c.offset);
            EXPECT_GT(s.bottom, 10 + c.offset);
        }
    }
    // Cover blends linearly to the neighbours' means at the edges.
    KlvWindTableCloudsRow ramp({0, 0, 0}, {0, 100, 0}, {0, 100, 0});
    ramp.frame = Rect(0, 0, 32, 30);
    const auto strokes = ramp.strokes(Band::Medium);
    // The left edge has the mean of 0 and 100, so 0.5 * 0.5 * 0.5 = 0.125. Stroke 32 is at x = 16,
    // the centre.
    EXPECT_NEAR(strokes.front().alpha, 0.5 * 0.5 * 0.5, 1e-12);  // 50 % at the left edge
    EXPECT_NEAR(strokes[32].alpha, 0.5, 1e-12);                  // 100 % at the centre
    // The pattern continues across columns: a column at offset 32 starts where this one would.
    KlvWindTableCloudsRow next(medium80, medium80, medium80);
    next.frame = Rect(0, 10, 32, 30);
    next.offsetX = 32;
    KlvWindTableCloudsRow wide(medium80, medium80, medium80);
    wide.frame = Rect(0, 10, 64, 30);
    // Stroke 64 of the wide row is at x = 32, where the shifted row begins. Constant cover keeps
    // the different widths from affecting the thickness, so just the pattern's position is
    // compared.
    EXPECT_NEAR(next.strokes(Band::Medium)[0].top, wide.strokes(Band::Medium)[64].top, 1e-9);
}

}  // namespace
}  // namespace kelvra
