// What the drawn rows of the forecast table put on screen: rendered into small bitmaps or read
// from the geometry the rows draw with.

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/core/yq_session.h"
#include "app/forecast/color_utils.h"
#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "app/table/klv_wind_table_day_view.h"
#include "app/table/klv_wind_table_drawn_row.h"
#include "app/table/klv_wind_table_moon_rows.h"
#include "app/table/klv_wind_table_precipitation_row.h"
#include "app/table/klv_wind_table_value_rows.h"
#include "app/table/klv_wind_table_wind_rows.h"
#include "app/table/model/klv_wind_table_row_color_util.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/graphics_context.h"
#include "platform/graphics/image.h"
#include "platform/graphics/text_layout.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

constexpr double kDrawnScale = 4;

// The row drawn alone into a transparent bitmap of its frame's size.
Image drawAlone(KLVWindTableRow& row) {
    const Size size(row.frame.size.width, row.frame.origin.y + row.frame.size.height);
    return renderImage(size, kDrawnScale, false, [&](GraphicsContext& ctx) { row.drawInContext(ctx); });
}

// Opaque-ish pixels (alpha above 0.2) inside a rectangle in points.
int coverage(const Image& image, const Rect& rect) {
    int count = 0;
    for (int y = static_cast<int>(rect.origin.y * kDrawnScale); y < static_cast<int>((rect.origin.y + rect.size.height) * kDrawnScale); ++y) {
        for (int x = static_cast<int>(rect.origin.x * kDrawnScale); x < static_cast<int>((rect.origin.x + rect.size.width) * kDrawnScale); ++x) {
            if (auto c = image.pixelColor(x, y); c && c->alpha > 0.2) ++count;
        }
    }
    return count;
}

// The alpha-weighted centre of what is drawn inside a rectangle, in points.
Point inkCentre(const Image& image, const Rect& rect) {
    double sum = 0, sx = 0, sy = 0;
    for (int y = static_cast<int>(rect.origin.y * kDrawnScale); y < static_cast<int>((rect.origin.y + rect.size.height) * kDrawnScale); ++y) {
        for (int x = static_cast<int>(rect.origin.x * kDrawnScale); x < static_cast<int>((rect.origin.x + rect.size.width) * kDrawnScale); ++x) {
            const double a = image.pixelColor(x, y).value_or(Color()).alpha;
            sum += a, sx += a * (x + 0.5) / kDrawnScale, sy += a * (y + 0.5) / kDrawnScale;
        }
    }
    return sum > 0 ? Point(sx / sum, sy / sum) : rect.origin;
}

Color foreground(const AttributedString& text) { return text.attributesAt(0).effectiveForegroundColor(); }

// --- Base row.

TEST(KLVWindTableRow, NoDataSymbolSitsCentredFourPointsAboveTheBottom) {
    KLVWindTableRow row;
    row.frame = Rect(0, 10, 32, 25);
    EXPECT_EQ(row.noDataValueText().string(), "-");
    row.noDataSymbol = "n/a";
    const AttributedString text = row.noDataValueText();
    EXPECT_EQ(text.string(), "n/a");
    EXPECT_NEAR(foreground(text).alpha, 0.6, 1e-9);
    const Size size = measureText(text, Size(kUnlimitedTextExtent, kUnlimitedTextExtent)).size;
    const Point origin = row.noDataValueOrigin();
    EXPECT_NEAR(origin.x, (32 - size.width) / 2, 1e-9);
    EXPECT_NEAR(origin.y + size.height, 10 + 25 - 4, 1e-9);
}

TEST(KLVWindTableRow, ColouredNumbersContrastWithTheColoursBehindThem) {
    const KLVWindTableRow row;
    EXPECT_TRUE(row.coloredNumberText(std::nullopt, 12, std::vector<Color>{Color::whiteColor()}).empty());
    struct Case {
        std::vector<Color> behind;
        Color text;
    };
    const Case cases[] = {
        {{Color::whiteColor(), Color::yellowColor(), Color::whiteColor()}, Color(0, 0, 0, 0.8)},
        {{Color::blackColor(), Color::blueColor(), Color::blackColor()}, Color(1, 1, 1, 0.8)},
        // Most of the band decides, not the middle alone.
        {{Color::whiteColor(), Color::blackColor(), Color::whiteColor()}, Color(0, 0, 0, 0.8)},
    };
    for (const Case& c : cases) EXPECT_EQ(foreground(row.coloredNumberText("7", 12, c.behind)), c.text);
    const auto red = KLVWindTableRowColorUtil::solidColorFunctorForColor(Color::redColor());
    EXPECT_EQ(row.coloredNumberText("7", 12, std::vector<double>{1, 2, 3}, red).attributesAt(0).font->pointSize(), 12);
}

TEST(KLVWindTableRow, GradientFillsOnlyTheRoundedUpRectangle) {
    KLVWindTableRow row;
    const Image image = renderImage(Size(40, 4), kDrawnScale, false, [&](GraphicsContext& ctx) {
        row.drawLinearGradientInContext(ctx, Rect(10.2, 0, 20.4, 4), Color::redColor(), Color::blueColor());
    });
    EXPECT_EQ(coverage(image, Rect(10, 0, 1, 4)), 0);  // x rounds up to 11
    EXPECT_GT(coverage(image, Rect(11, 0, 1, 4)), 0);
    EXPECT_GT(coverage(image, Rect(31, 0, 1, 4)), 0);  // width rounds up to 21: up to 32
    EXPECT_EQ(coverage(image, Rect(32, 0, 1, 4)), 0);
    // Red at the left edge, blue at the right.
    EXPECT_GT(image.pixelColor(11 * kDrawnScale, 2)->red, 0.9);
    EXPECT_GT(image.pixelColor(32 * kDrawnScale - 1, 2)->blue, 0.9);
}

// --- Wind rows.

TEST(KLVWindTableWindRows, DirectionArrowPointsAlongItsBearing) {
    KLVWindTableWindDirectionRow row;
    row.frame = Rect(0, 0, 32, 30);
    const Point c(16, 15);
    row.direction = 0;
    auto a = row.arrow();
    EXPECT_NEAR(a.head.x, c.x, 1e-9);
    EXPECT_NEAR(a.head.y, c.y - 5, 1e-9);
    EXPECT_NEAR(a.tail.y, c.y + 5, 1e-9);
    EXPECT_GT(a.leftBarb.y, a.head.y);  // barbs open backwards, down-left and down-right
    EXPECT_GT(a.rightBarb.y, a.head.y);
    EXPECT_LT(std::min(a.leftBarb.x, a.rightBarb.x), c.x);
    EXPECT_GT(std::max(a.leftBarb.x, a.rightBarb.x), c.x);
    row.direction = 90;
    a = row.arrow();
    EXPECT_NEAR(a.head.x, c.x + 5, 1e-9);
    EXPECT_NEAR(a.head.y, c.y, 1e-9);
}

TEST(KLVWindTableWindRows, NightShadeFollowsTheTheme) {
    KLVWindTableWindHourRow row;
    row.frame = Rect(0, 0, 32, 20);
    const double h = 3600;
    row.startTime = 3 * h, row.endTime = 6 * h, row.sunriseTime = 4.5 * h, row.sunsetTime = 19 * h;
    const auto theme = KLVAppTheme::defaultTheme();
    const auto previous = theme->currentColorTheme();
    struct Case {
        std::shared_ptr<const KLVColorTheme> theme;
        Color night;
    };
    const Case cases[] = {{KLVColorTheme::mainColorTheme(), Color(0, 0, 0, 0.14)},
                          {KLVColorTheme::lightColorTheme(), *KLVColorTheme::lightColorTheme()->additionalSubstrateColor}};
    for (const Case& c : cases) {
        theme->setCurrentColorTheme(c.theme);
        const Image image = drawAlone(row);
        // The left half (before sunrise) is shaded, the right half is not.
        EXPECT_TRUE(image.pixelColor(2 * kDrawnScale, 2 * kDrawnScale)->nearlyEquals(c.night, 2.0 / 255)) << c.theme->type;
        EXPECT_EQ(image.pixelColor(30 * kDrawnScale, 2 * kDrawnScale)->alpha, 0) << c.theme->type;
    }
    theme->setCurrentColorTheme(previous);
}

TEST(KLVWindTableWindRows, TemperatureBandLeavesThePaddingFreeAndFallsBackToTwelvePoints) {
    KLVWindTableWindTempRow row;
    row.frame = Rect(0, 0, 32, 25);
    row.paddingTop = 10;
    row.prevTempKelvin = row.tempKelvin = row.nextTempKelvin = 290;
    row.isDataAvailable = true;
    const Image image = drawAlone(row);
    EXPECT_EQ(coverage(image, Rect(1, 0, 30, 4)), 0);  // the text sits lower
    EXPECT_EQ(coverage(image, Rect(1, 9.75, 6, 0.25)), 0);
    EXPECT_EQ(coverage(image, Rect(1, 10, 6, 15)), 6 * 15 * kDrawnScale * kDrawnScale);
    EXPECT_EQ(row.valueText().attributesAt(0).font->pointSize(), 12);
    row.font = Font::systemFont(11);
    EXPECT_EQ(row.valueText().attributesAt(0).font->pointSize(), 11);

    // Without data only the no-data symbol: no band, no separator.
    row.isDataAvailable = false;
    const Image empty = drawAlone(row);
    EXPECT_EQ(coverage(empty, Rect(0, 0, 7, 25)), 0);
    EXPECT_GT(coverage(empty, Rect(7, 0, 18, 25)), 0);
}

// --- Precipitation row.

TEST(KLVWindTablePrecipitationRow, WaterAreaFollowsTheSmoothedAmounts) {
    KLVWindTablePrecipitationRow row;
    row.frame = Rect(0, 0, 32, 60);
    row.prevPrecipitationMM = 0.1, row.precipitationMM = 0.15, row.nextPrecipitationMM = 0.19;
    EXPECT_FALSE(row.precipitationLevelPath());
    row.prevPrecipitationMM = 0.1, row.precipitationMM = 0.3, row.nextPrecipitationMM = 0.1;
    const auto path = row.precipitationLevelPath();
    ASSERT_TRUE(path);
    // The hump's top is the middle sample: (0.3 - 0.2) / 3.8 of the height above the bottom.
    EXPECT_NEAR(path->bounds().origin.y, 60 - (0.3 - 0.2) / 3.8 * 60, 1e-6);
    row.precipitationMM = 10;
    EXPECT_NEAR(row.precipitationLevelPath()->bounds().origin.y, 0, 1e-6);
}

TEST(KLVWindTablePrecipitationRow, AmountOnlyForPrecipitationConditions) {
    YQSession::session()->setPrateUnit(YQPrateUnitMM);
    KLVWindTablePrecipitationRow row;
    row.precipitationMM = 2.4;
    row.condition = 1;  // no precipitation icon
    EXPECT_EQ(row.amountText(), "-");
    EXPECT_FALSE(row.precipitationImage());
    row.condition = 6;
    EXPECT_EQ(row.amountText(), YQSession::session()->prateString(2.4f));
    EXPECT_TRUE(row.precipitationImage());
}

TEST(KLVWindTablePrecipitationRow, CloudBandsRunFromEdgeMeansAndContinueAcrossColumns) {
    using Band = KLVWindTablePrecipitationRow::CloudBand;
    KLVWindTablePrecipitationRow row;
    row.frame = Rect(0, 0, 32, 60);
    auto strokes = row.cloudStrokes(Band::High);
    ASSERT_EQ(strokes.size(), 64u);
    EXPECT_EQ(strokes.front().alpha, 0);
    row.prevCloudMid = row.cloudMid = row.nextCloudMid = 100;
    for (const auto& s : row.cloudStrokes(Band::Mid)) EXPECT_DOUBLE_EQ(s.alpha, 0.5);

    // 20 / 60 / 100 %: 40 % at the left edge, 60 % at the centre, 80 % towards the right edge.
    row.prevCloudLow = 20, row.cloudLow = 60, row.nextCloudLow = 100;
    strokes = row.cloudStrokes(Band::Low);
    EXPECT_DOUBLE_EQ(strokes[0].alpha, 0.4 * 0.4 / 2);
    EXPECT_DOUBLE_EQ(strokes[32].alpha, 0.6 * 0.6 / 2);
    EXPECT_NEAR(strokes[63].alpha, std::pow(0.6 + 0.2 * (31.5 / 32 - 0.5) * 2, 2) / 2, 1e-12);
    // Base lines 4.5, 11.5 and 18.5 below the top: a clear stroke reaches 0.3 either side.
    row.frame.origin.y = 100;
    row.prevCloudHigh = row.cloudHigh = row.nextCloudHigh = 0;
    EXPECT_DOUBLE_EQ(row.cloudStrokes(Band::High)[0].top, 104.5 - 0.3);

    // The ripple continues from one column into the next.
    KLVWindTablePrecipitationRow wide, next;
    wide.frame = Rect(0, 0, 64, 60);
    next.frame = Rect(0, 0, 32, 60);
    next.offsetX = 32;
    for (auto* r : {&wide, &next}) r->prevCloudHigh = r->cloudHigh = r->nextCloudHigh = 70;
    const auto a = wide.cloudStrokes(Band::High);
    const auto b = next.cloudStrokes(Band::High);
    for (std::size_t i = 0; i < b.size(); ++i) {
        EXPECT_NEAR(b[i].top, a[i + 64].top, 1e-9);
        EXPECT_NEAR(b[i].bottom, a[i + 64].bottom, 1e-9);
    }
}

// --- Swell row.

TEST(KLVWindTableSeaRow, ArrowPointsWhereTheSwellGoes) {
    // The arrow's head carries most of its ink: the centre of the ink lies off the square's centre
    // towards where the arrow points.
    struct Case {
        float direction;
        Point towards;
    };
    const Case cases[] = {{0, Point(0, 1)}, {90, Point(-1, 0)}, {180, Point(0, -1)}, {270, Point(1, 0)}};
    for (const Case& c : cases) {
        KLVWindTableSeaRow row;
        row.frame = Rect(0, 0, 32, 46);
        row.haveSwellData = true;
        row.swellSizeScaleMax = 0;  // no scale and no bar: only the arrow
        row.swellDirection = c.direction;
        const Rect square = row.swellArrowRect();
        EXPECT_EQ(square, Rect(11, 33, 10, 10));
        const Point ink = inkCentre(drawAlone(row), square);
        const Point centre(16, 38);
        EXPECT_GT((ink.x - centre.x) * c.towards.x + (ink.y - centre.y) * c.towards.y, 0.25) << c.direction;
        EXPECT_LT(std::fabs((ink.x - centre.x) * c.towards.y + (ink.y - centre.y) * c.towards.x), 0.3) << c.direction;
    }
}

TEST(KLVWindTableSeaRow, BarStandsOnTheBottomOverTheScale) {
    KLVWindTableSeaRow row;
    row.frame = Rect(0, 0, 32, 46);
    row.haveSwellData = true;
    row.swellSize = 1.5f;
    row.swellSizeScaleMax = 3;
    row.swellDirection = 0;
    const Image image = drawAlone(row);
    // 20 points high from the bottom (46): from 26 down, between x 4 and 28.
    EXPECT_EQ(coverage(image, Rect(4, 26.5, 1, 2)), 1 * 2 * kDrawnScale * kDrawnScale);
    EXPECT_EQ(coverage(image, Rect(1, 30, 2, 2)), 0);
    EXPECT_EQ(coverage(image, Rect(4, 24.75, 24, 0.5)), 0);  // between scale lines at 26 and 12.67

    // Without swell data only the scale.
    row.haveSwellData = false;
    EXPECT_EQ(coverage(drawAlone(row), Rect(4, 34, 24, 11)), 0);
}

TEST(KLVWindTablePressureGraphRow, DrawsClampedPressuresAndKeepsThem) {
    KLVWindTablePressureGraphRow row;
    row.frame = Rect(0, 0, 32, 80);
    row.prevPressure = 97000, row.pressure = 100000, row.nextPressure = 105000;
    drawAlone(row);
    EXPECT_EQ(row.prevPressure, 98500);
    EXPECT_EQ(row.pressure, 100000);
    EXPECT_EQ(row.nextPressure, 103500);

    // Three equal lowest values: a flat line at 10 % of the height, filled below.
    row.prevPressure = row.pressure = row.nextPressure = 98500;
    const Image image = drawAlone(row);
    EXPECT_EQ(coverage(image, Rect(0, 0, 32, 70.5)), 0);
    EXPECT_EQ(coverage(image, Rect(0, 71.5, 32, 1)), 32 * kDrawnScale * kDrawnScale);
    EXPECT_EQ(coverage(image, Rect(0, 74, 32, 6)), 32 * 6 * kDrawnScale * kDrawnScale);
}

// --- Moon and fish rows.

TEST(KLVWindTableMoonRow, HalvesAndTerminatorsFollowThePhase) {
    struct Case {
        double phase;
        bool leftDark;
        double leftFraction;
        bool rightDark;
        double rightFraction;
    };
    const Case cases[] = {
        {0, true, 0, false, 1},       // new moon: the right half covered by a dark ellipse
        {25, true, 0, false, 0.5},    // a lit crescent on the right
        {50, true, 0, false, 0},      // right half lit
        {-50, false, 0, true, 0},     // left half lit
        {100, true, 1, false, 0},     // full: the left half covered by a lit ellipse
        {-100, false, 0, true, 1},
        {-75, false, 0, true, 0.5},   // left lit, a lit half-ellipse on the right
    };
    for (const Case& c : cases) {
        const auto left = KLVWindTableMoonRow::leftHalf(c.phase / 100);
        const auto right = KLVWindTableMoonRow::rightHalf(c.phase / 100);
        EXPECT_EQ(left.dark, c.leftDark) << c.phase;
        EXPECT_NEAR(left.fraction, c.leftFraction, 1e-12) << c.phase;
        EXPECT_EQ(right.dark, c.rightDark) << c.phase;
        EXPECT_NEAR(right.fraction, c.rightFraction, 1e-12) << c.phase;
    }
}

TEST(KLVWindTableMoonRow, TimeTextPushesTheDiscBelowTheBottomEdge) {
    KLVWindTableMoonRow row;
    row.frame = Rect(0, 0, 32, 38);
    row.moonPhase = 50;
    row.haveData = false;
    EXPECT_EQ(coverage(drawAlone(row), Rect(0, 0, 32, 38)), 0);

    row.haveData = true;
    auto layout = row.layout();
    EXPECT_FALSE(layout.text);
    EXPECT_EQ(layout.moonRect, Rect(4, 8, 24, 30));

    row.dateString = "moonrise at a very late hour";
    layout = row.layout();
    ASSERT_TRUE(layout.text);
    const double size = layout.text->attributesAt(0).font->pointSize();
    EXPECT_LT(size, 8);
    EXPECT_GE(size, 4);
    // The disc's centre lands on the row's bottom: only its upper half shows.
    EXPECT_DOUBLE_EQ(layout.moonRect.origin.y + layout.moonRect.size.height / 2, 38);
    const Image image = drawAlone(row);
    EXPECT_GT(coverage(image, Rect(10, 30, 12, 7)), 0);
}

TEST(KLVWindTableSolunarFishRow, SmallIconIsCentredAndShownAboveThreshold) {
    KLVWindTableSolunarFishRow row;
    row.frame = Rect(0, 100, 32, 36);
    // An icon smaller than the frame less 4 on each side keeps its size, centred.
    EXPECT_EQ(row.iconRect(Size(14, 8)), Rect(9, 114, 14, 8));
    row.fishActivity = 0.3;
    EXPECT_EQ(coverage(drawAlone(row), Rect(0, 100, 32, 36)), 0);
    row.fishActivity = 0.71;
    EXPECT_GT(coverage(drawAlone(row), Rect(0, 100, 32, 36)), 0);
}

// --- Value rows.

TEST(KLVWindTableNumberValueRow, BandTextAndUnits) {
    KLVWindTableNumberValueRow row;
    row.frame = Rect(0, 0, 32, 25);
    row.isDataAvailable = true;
    row.value = 10;
    row.prevValue = 6;
    row.nextValue = 14;

    // Without a colour scale: no band, the theme's tint at alpha 0.9.
    row.valueToStringTransformer = [](double v) { return std::to_string(static_cast<int>(v)); };
    EXPECT_TRUE(row.bandColors().empty());
    EXPECT_NEAR(foreground(row.valueText()).alpha, 0.9, 1e-9);

    // m/s shown in knots; the band takes the untransformed values 8, 10 and 12.
    std::vector<double> asked;
    row.colorFunctor = [&](double v) -> std::optional<Color> {
        asked.push_back(v);
        return Color::whiteColor();
    };
    row.valueUnitsTransformer = [](double ms) { return ms / 0.514444; };
    EXPECT_EQ(row.valueText().string(), "19");
    EXPECT_EQ(asked, (std::vector<double>{8, 10, 12}));
    EXPECT_EQ(foreground(row.valueText()), Color(0, 0, 0, 0.9));

    // Without a string transformer nothing is printed, but the band and separator are drawn.
    row.valueToStringTransformer = nullptr;
    EXPECT_TRUE(row.valueText().empty());
    EXPECT_GT(coverage(drawAlone(row), Rect(2, 2, 28, 21)), 0);
}

TEST(KLVWindTableNumberValueRow, TooWideTextStopsThreePointsBelowItsFont) {
    KLVWindTableNumberValueRow row;
    row.frame = Rect(0, 0, 32, 25);
    row.font = Font::systemFont(12);
    row.valueToStringTransformer = [](double) { return std::string("1234567890"); };
    EXPECT_EQ(row.valueText().attributesAt(0).font->pointSize(), 9);
    row.valueToStringTransformer = [](double) { return std::string("5"); };
    EXPECT_EQ(row.valueText().attributesAt(0).font->pointSize(), 12);
}

TEST(KLVWindTableKiteSizeRow, NoKiteDrawsNothingAtAll) {
    YQSession::session()->setRiderWeight(75);
    KLVWindTableKiteSizeRow row;
    row.frame = Rect(0, 0, 32, 25);
    row.isDataAvailable = true;
    row.speedMS = 9 * 0.514444;  // 21.2: too little wind
    EXPECT_FALSE(row.sizeText());
    EXPECT_EQ(coverage(drawAlone(row), Rect(0, 0, 32, 25)), 0);
    row.speedMS = 15 * 0.514444;
    ASSERT_TRUE(row.sizeText());
    EXPECT_EQ(row.sizeText()->string(), "12");
    EXPECT_GT(coverage(drawAlone(row), Rect(0, 0, 32, 25)), 0);
}

TEST(KLVDoubleRangeValue, KeepsItsPair) {
    EXPECT_EQ(KLVDoubleRangeValue::initWithFrom(0.25, 0.5).range(), (KLVDoubleRange{0.25, 0.5}));
    EXPECT_EQ(KLVDoubleRangeValue::initWithRange({0.1, 0.9}).range(), (KLVDoubleRange{0.1, 0.9}));
}

// --- Titles.

TEST(KLVWindTableRowTitles, UnitsAndStepLengthsAreFilledIn) {
    const auto session = YQSession::session();
    session->setTemperatureUnit(YQTemperatureUnitCelsius);
    session->setHeightUnit(YQHeightUnitMeters);
    session->setIsEveryHourForecastEnabled(true);
    EXPECT_EQ(KLVWindTableWindTempRow::classLegendTitle(), "Temperature, " + session->tempUnitString());
    EXPECT_EQ(KLVWindTablePrecipitationRow::classLegendTitle(), "Precipitation\n1h");
    EXPECT_EQ(KLVWindTableSeaRow::classLegendTitle(), "Swell, " + session->heightUnitStringShort());
    EXPECT_EQ(KLVWindTableTideRow::classLegendTitle(), "Tide, " + session->heightUnitStringShort());
    session->setIsEveryHourForecastEnabled(false);
    EXPECT_EQ(KLVWindTablePrecipitationRow::classLegendTitle(), "Precipitation\n3h");

    // The temperature row ignores a title set on it; the hour row's class title wins over the default.
    KLVWindTableWindTempRow temp;
    temp.setLegendTitle("other");
    EXPECT_EQ(temp.legendTitle(), KLVWindTableWindTempRow::classLegendTitle());
    EXPECT_EQ(KLVWindTableWindHourRow::classLegendTitle(), "Time");
    KLVWindTableWindHourRow::setLegendTitle("Time (CEST)");
    EXPECT_EQ(KLVWindTableWindHourRow().legendTitle(), "Time (CEST)");
    KLVWindTableWindHourRow::setLegendTitle(std::nullopt);
}

// --- Day header.

class KLVWindTableDayViewTest : public ::testing::Test {
protected:
    static constexpr double kDay = 1717200000;  // 2024-06-01 00:00 UTC

    void SetUp() override {
        YQSession::session()->setTimeUnit(YQTimeUnit24);
        parent = std::make_shared<View>(Rect(0, 0, 1000, 30));
        day = std::make_shared<KLVWindTableDayView>(Rect(320, 0, 256, 30));
        day->setDate(Date(kDay), 0);
        parent->addSubview(day);
    }

    void scrollTo(double x) {
        postWindTableViewDidScroll(x);
        day->layoutIfNeeded();
    }

    std::shared_ptr<View> parent;
    std::shared_ptr<KLVWindTableDayView> day;
};

TEST_F(KLVWindTableDayViewTest, TitleBlockFollowsTheScrollInsideItsDay) {
    scrollTo(0);
    const double w = day->container()->frame().size.width;
    ASSERT_GT(w, 0);
    ASSERT_LT(w, 150);
    EXPECT_DOUBLE_EQ(day->container()->frame().origin.x, 6);
    EXPECT_FALSE(day->titleIsActive());
    EXPECT_NEAR(day->titleLabel()->textColor().alpha, 0.6, 1e-9);
    scrollTo(400);
    EXPECT_DOUBLE_EQ(day->container()->frame().origin.x, 86);
    EXPECT_TRUE(day->titleIsActive());
    EXPECT_NEAR(day->titleLabel()->textColor().alpha, 0.9, 1e-9);
    EXPECT_DOUBLE_EQ(day->riseImageView()->alpha(), 1);
    // Centred vertically.
    EXPECT_NEAR(day->container()->frame().origin.y, (30 - day->container()->frame().size.height) / 2, 1e-9);
    // Its end stop 6 points before the day's end is where the day's visible part ends: scrolled
    // further, the block would lie partly under the legend, cut, and hides instead.
    scrollTo(320 + 256 - w - 12);
    EXPECT_DOUBLE_EQ(day->container()->frame().origin.x, 256 - w - 6);
    EXPECT_FALSE(day->container()->isHidden());
    scrollTo(500);
    EXPECT_TRUE(day->container()->isHidden());

    // Out of the window: the header no longer follows.
    day->removeFromSuperview();
    postWindTableViewDidScroll(0);
    EXPECT_DOUBLE_EQ(day->containerOffsetX(), 500);
}

TEST_F(KLVWindTableDayViewTest, SunriseAndSunsetShowOnlyWhenSet) {
    scrollTo(320);
    EXPECT_TRUE(day->riseLabel()->isHidden());
    EXPECT_TRUE(day->setLabel()->isHidden());
    const double titleOnly = day->container()->frame().size.width;

    day->setRise(Date(kDay + 4.5 * 3600));
    scrollTo(320);
    EXPECT_FALSE(day->riseLabel()->isHidden());
    EXPECT_FALSE(day->riseImageView()->isHidden());
    EXPECT_TRUE(day->riseImageView()->image());
    EXPECT_EQ(day->riseLabel()->text(), "↑04:30");
    EXPECT_TRUE(day->setLabel()->isHidden());
    EXPECT_GT(day->container()->frame().size.width, titleOnly);

    // The same date again changes nothing (the text is not rebuilt in the new time unit).
    YQSession::session()->setTimeUnit(YQTimeUnit12);
    day->setRise(Date(kDay + 4.5 * 3600));
    EXPECT_EQ(day->riseLabel()->text(), "↑04:30");
    YQSession::session()->setTimeUnit(YQTimeUnit24);
}

TEST_F(KLVWindTableDayViewTest, TooNarrowHeaderHidesItsBlock) {
    day->setFrame(Rect(320, 0, 40, 30));
    scrollTo(320);
    EXPECT_TRUE(day->container()->isHidden());
}

// A day that shows only partly beside the legend (the first day when the table opens at the
// current hour, or a day scrolled past) keeps its title whole and leaves its sun times out, and
// hides its title rather than cutting it.
TEST_F(KLVWindTableDayViewTest, SunTimesGiveWayToTheTitleWhereTheDayShowsOnlyPartly) {
    YQSession::session()->setTimeUnit(YQTimeUnit12);
    day->setRise(Date(kDay + 8.5 * 3600));
    day->setSet(Date(kDay + 18.25 * 3600));
    scrollTo(320);
    const double full = day->container()->frame().size.width;
    const double title = day->titleLabel()->sizeThatFits(Size(1e6, 1e6)).width;
    ASSERT_GT(full, title + 60);

    const struct {
        const char* what;
        double width, scroll;
        bool shown, times;
    } cases[] = {
        {"a whole day", 256, 320, true, true},
        {"a first day of four columns", 128, 320, true, false},
        {"a first day of one column", 32, 320, false, false},
        {"a day scrolled half past", 256, 320 + 256 - full, true, false},
        {"a day scrolled almost past", 256, 320 + 256 - title, false, false},
        {"a day scrolled back", 256, 300, true, true},
    };
    for (const auto& c : cases) {
        day->setFrame(Rect(320, 0, c.width, 30));
        scrollTo(c.scroll);
        EXPECT_EQ(!day->container()->isHidden(), c.shown) << c.what;
        if (!c.shown) continue;
        EXPECT_EQ(!day->riseLabel()->isHidden() && !day->setLabel()->isHidden(), c.times) << c.what;
        // Nothing shown starts under the legend (left of the scroll position) or runs past the day.
        const Rect block = day->container()->frame();
        const double visibleStart = std::max(0.0, c.scroll - 320);
        EXPECT_GE(block.minX(), visibleStart) << c.what;
        EXPECT_LE(block.minX() + (c.times ? full : title), c.width) << c.what;
    }
    YQSession::session()->setTimeUnit(YQTimeUnit24);
}

TEST(KLVWindTableDayView, TitlesAreSharedPerDateAndOffset) {
    const Date date(1717200000);
    const auto a = KLVWindTableDayView::titleForDate(date, 0);
    EXPECT_EQ(a.get(), KLVWindTableDayView::titleForDate(date, 0).get());
    EXPECT_NE(a.get(), KLVWindTableDayView::titleForDate(date, 3600).get());
    EXPECT_EQ(a->string(), "SAT, 01 JUN");
    EXPECT_EQ(a->attributesAt(0).kern, 0.67);
}

// A table left open across the spot's midnight (GMT+2, the clock at 23:30 on 1 June, the table
// from the current hour): its headers of 1 and 2 June say today and tomorrow, and at midnight
// yesterday and today, as does a table made after midnight for the same days, and a header that
// was off screen at midnight once it is shown again.
TEST(KLVWindTableDayView, TitlesFollowTheSpotsMidnightOnAnOpenScreen) {
    constexpr std::int64_t kOffset = 7200;
    constexpr double kJune2 = 1717286400 - kOffset;  // 2024-06-02 00:00 at the spot
    testing::ScopedVirtualClock clock(kJune2 - 1800);
    const auto parent = std::make_shared<View>(Rect(0, 0, 1000, 30));
    const auto header = [&](double date) {
        auto view = std::make_shared<KLVWindTableDayView>(Rect(0, 0, 256, 30));
        view->setDate(Date(date), kOffset);
        parent->addSubview(view);
        return view;
    };
    const auto june1 = header(kJune2 - 3600), june2 = header(kJune2), offScreen = header(kJune2);
    offScreen->removeFromSuperview();
    EXPECT_EQ(june1->titleLabel()->text(), "TODAY");
    EXPECT_EQ(june2->titleLabel()->text(), "TOMORROW");

    clock.advance(1800);
    RunLoop::runPending();
    EXPECT_EQ(june1->titleLabel()->text(), "YESTERDAY");
    EXPECT_EQ(june2->titleLabel()->text(), "TODAY");
    EXPECT_EQ(header(kJune2)->titleLabel()->text(), "TODAY");
    parent->addSubview(offScreen);
    EXPECT_EQ(offScreen->titleLabel()->text(), "TODAY");
}

}  // namespace
}  // namespace kelvra
