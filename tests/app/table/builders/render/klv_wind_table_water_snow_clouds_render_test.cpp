// The rain-and-snow and cloud rows as the table draws them: columns of 32 points made by the
// builders from a small forecast, in both colour themes.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../builder_fixture.h"
#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "app/table/builders/klv_wind_table_row_builder.h"
#include "app/table/klv_wind_table_water_snow_clouds_rows.h"
#include "platform/graphics/graphics_context.h"
#include "platform/graphics/image.h"
#include "screens.h"

namespace kelvra {
namespace {

using testing::p;
using T = KLVForecastParameterType;

constexpr double kColumn = 32;
constexpr double kScale = 2;
constexpr double kRainTop = 0;
constexpr double kCloudTop = 50;

// Rain rising to 6 mm (above the full-height amount), a dry step, then snow; cloud layers
// passing from high to low, and a step with only the total cover.
GFSDataStoragePtr skyForecast() {
    struct S {
        double rain, snow, low, mid, high, total;
    };
    const S steps[] = {
        {0.2, 0, 0, 0, 60, 60}, {1, 0, 0, 30, 90, 90},  {4, 0, 40, 80, 40, 100}, {6, 0, 90, 60, 0, 100},
        {-1, 0, 100, 20, 0, 100}, {0.5, 5, 50, 0, 0, 50}, {2, 20, 0, 0, 0, 80},   {0.4, 8, 0, 0, 0, 0},
    };
    std::vector<testing::Step> out;
    for (const S& s : steps) {
        testing::Step step{p(T::KLVForecastParameterTypeCloudLow, s.low), p(T::KLVForecastParameterTypeCloudMiddle, s.mid),
                           p(T::KLVForecastParameterTypeCloudHigh, s.high),
                           p(T::KLVForecastParameterTypeCloudTotal, s.total)};
        if (s.rain >= 0) step.push_back(p(T::KLVForecastParameterTypePrecipitation, s.rain));
        if (s.snow > 0) step.push_back(p(T::KLVForecastParameterTypeSnowfall, s.snow));
        out.push_back(step);
    }
    return testing::forecastOf(out);
}

Image renderSky(const GFSDataStoragePtr& forecast) {
    const std::size_t columns = forecast->gfsDataItems().size();
    const double height = KlvWindTablePrecipitationWaterSnowRow::height() + KlvWindTableCloudsRow::height();
    ImageContext image(Size(kColumn * static_cast<double>(columns), height), true, kScale);
    GraphicsContext& ctx = image.context();
    const bool light = KLVAppTheme::colorTheme()->type == KLVColorThemeType::Light;
    ctx.setFillColor(light ? Color::whiteColor() : Color::fromHex(0x0E2233));
    ctx.fillRect(Rect(0, 0, kColumn * static_cast<double>(columns), height));

    auto builder = KLVWindTableRowCompoundBuilder::builderForAllRows();
    for (std::size_t i = 0; i < columns; ++i) {
        const auto context = testing::columnContext(forecast, i);
        ctx.save();
        ctx.translate(kColumn * static_cast<double>(i), 0);
        ctx.clipToRect(Rect(0, 0, kColumn, height));
        ctx.setLineWidth(1);
        auto rain = builder->rowForRow(KLVForecastTableRow(KLVForecastTableRowTypePrecipitationWaterSnow, 1, true), context);
        auto clouds = builder->rowForRow(KLVForecastTableRow(KLVForecastTableRowTypeClouds, 1, true), context);
        EXPECT_TRUE(rain && clouds);
        if (rain) {
            rain->frame = Rect(0, kRainTop, kColumn, rain->rowHeight());
            rain->offsetX = kColumn * static_cast<double>(i);
            rain->drawInContext(ctx);
        }
        if (clouds) {
            clouds->frame = Rect(0, kCloudTop, kColumn, clouds->rowHeight());
            clouds->offsetX = kColumn * static_cast<double>(i);
            clouds->drawInContext(ctx);
        }
        ctx.restore();
    }
    return image.image();
}

// How far a pixel differs from the background.
double inkAt(const Image& image, double x, double y, const Color& background) {
    const auto c = image.pixelColor(static_cast<int>(x * kScale), static_cast<int>(y * kScale));
    if (!c) return 0;
    return std::abs(c->red - background.red) + std::abs(c->green - background.green) + std::abs(c->blue - background.blue);
}

TEST(KlvWindTableWaterSnowCloudsRender, BothRowsInBothThemes) {
    testing::useMetricUnits();
    const auto theme = KLVAppTheme::defaultTheme();
    const auto previous = theme->currentColorTheme();
    const auto forecast = skyForecast();

    theme->setCurrentColorTheme(KLVColorTheme::mainColorTheme());
    const Image dark = renderSky(forecast);
    ASSERT_FALSE(dark.isNull());
    const Color bg = Color::fromHex(0x0E2233);
    // Column 3 holds 6 mm: the fill reaches the row's top at the centre; the dry column 4 is
    // filled only towards its left edge.
    EXPECT_GT(inkAt(dark, 3 * kColumn + 16, kRainTop + 1, bg), 0.05);
    EXPECT_LT(inkAt(dark, 4 * kColumn + 28, kRainTop + 10, bg), 0.01);
    // Column 6 has only the total cover: strokes at the medium band, none at the high band.
    double medium = 0, high = 0;
    for (double x = 6 * kColumn + 8; x < 6 * kColumn + 24; x += 0.5) {
        medium += inkAt(dark, x, kCloudTop + 11.5, bg);
        high += inkAt(dark, x, kCloudTop + 4.5, bg);
    }
    EXPECT_GT(medium, 1);
    EXPECT_LT(high, 0.05);
    EXPECT_TRUE(::kelvra::testing::saveScreen("table-rain-snow-clouds.png", dark.pngData()));

    theme->setCurrentColorTheme(KLVColorTheme::lightColorTheme());
    const Image light = renderSky(forecast);
    EXPECT_TRUE(::kelvra::testing::saveScreen("table-rain-snow-clouds-light.png", light.pngData()));
    theme->setCurrentColorTheme(previous);
}

}  // namespace
}  // namespace kelvra
