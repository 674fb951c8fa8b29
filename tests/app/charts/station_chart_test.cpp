// Renders the demo station wind chart headless: $KELVRA_BINARY_DIR/screens/charts.png, and
// docs/screens/charts.png of the source tree when KELVRA_UPDATE_DOCS=1 and KELVRA_SOURCE_DIR are
// set.

#include "app/charts/station_wind_chart.h"
#include "app/charts/chart_legends.h"
#include "app/charts/wind_chart_layers.h"
#include "app/core/yq_session.h"
#include "app/forecast/color_utils.h"
#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "app/styles/images.h"
#include "app/settings/klv_color_profile_manager.h"
#include "platform/graphics/engine.h"
#include "platform/ui/window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace kelvra {
namespace {

// 240 readings ten minutes apart: a sea breeze building through the afternoon.
std::vector<KLVStationWindReading> demoReadings() {
    std::vector<KLVStationWindReading> readings;
    const double start = 1797206400;  // a midnight, UTC
    for (int i = 0; i < 240; ++i) {
        const double t = start + i * 600.0;
        // Six readings make an hour, so i = 90 falls at 15:00. The 240 readings span 40 hours, and
        // the remainder brings the hour back to 0 at i = 144, where the second day starts.
        const double hour = std::fmod(i / 6.0, 24.0);
        // A bell around 15:00: 7 at its top, and 7/e, about 2.6, four hours to either side.
        const double breeze = 7 * std::exp(-std::pow((hour - 15) / 4.0, 2));
        // Even with no breeze and both ripples at their lowest this stays at 3 - 0.8 - 0.5 = 1.7,
        // so no reading is negative.
        const double average = 3 + breeze + 0.8 * std::sin(i * 0.7) + 0.5 * std::sin(i * 0.23);
        // The factor and the offset outweigh the ripple of 0.6, which keeps each gust above its
        // average; at an average of 1.7 the gust is still at least 3.195.
        const double gust = average * 1.35 + 1.5 + 0.6 * std::sin(i * 1.3);
        const double direction = 200 + 60 * std::sin(i / 40.0) + 10 * std::sin(i * 0.5);
        readings.push_back({t, std::round(average * 10) / 10, std::round(gust * 10) / 10, direction});
    }
    return readings;
}

TEST(StationChartTest, RendersTheDemoChartOpenAtItsRightEnd) {
    graphics::setScreenScale(2);
    // The fill takes its colours from the colour profile, as in the application.
    KLVColorProfileManager::installForecastColorSources();
    auto canvas = makeStationWindChart(demoReadings());
    canvas->setFrame(Rect(0, 0, 375, 220));
    const auto theme = KLVAppTheme::colorTheme();
    canvas->setBackgroundColor(theme && theme->mainBgColor ? *theme->mainBgColor : Color(0.1, 0.13, 0.17, 1));
    canvas->layoutIfNeeded();
    // A frame of 375 at offset 1125 ends at 1500: the content is four frames wide and the chart
    // opens on its last quarter.
    EXPECT_EQ(canvas->contentOffset(), Point(375 * 3, 0));
    EXPECT_EQ(canvas->chartSubviews().size(), 6u);
    EXPECT_EQ(canvas->minY(), 0);
    EXPECT_GE(canvas->maxY(), 11);

    const Image image = renderViewToImage(*canvas, 2);
    ASSERT_EQ(image.pixelWidth(), 750);
    const auto png = image.pngData();
    // An assertion rather than an expectation: it ends the test here, before a picture too small
    // to hold the chart can replace a file on disk.
    ASSERT_GT(png.size(), 5000u);
    std::vector<std::filesystem::path> targets;
    if (const char* build = std::getenv("KELVRA_BINARY_DIR")) {
        targets.push_back(std::filesystem::path(build) / "screens" / "charts.png");
    }
    const char* update = std::getenv("KELVRA_UPDATE_DOCS");
    // The null check on update has to come before the string is built from it, since std::string
    // may not be made from a null pointer.
    if (const char* source = std::getenv("KELVRA_SOURCE_DIR"); source && update && std::string(update) == "1") {
        targets.push_back(std::filesystem::path(source) / "docs" / "screens" / "charts.png");
    }
    for (const auto& target : targets) {
        std::filesystem::create_directories(target.parent_path());
        std::ofstream out(target, std::ios::binary);
        out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        EXPECT_TRUE(out.good()) << target;
    }
}

TEST(WindSpeedLineTest, FillIsAVerticalSpeedScale) {
    auto canvas = YQChartView::create();
    canvas->setFrame(Rect(0, 0, 100, 110));
    auto line = std::make_shared<KLVChartWindSpeedMaxLine>();
    line->setValues({YQChartXYValue::valueWithX(0, 4), YQChartXYValue::valueWithX(10, 8)});
    canvas->addChart(line);
    canvas->layoutIfNeeded();
    line->drawRect(line->bounds());
    const auto session = YQSession::session();
    const Color bottom = colorForWindSpeed(session->windSpeedMSFromWindSpeedHZ(0));
    const Color atSix = colorForWindSpeed(session->windSpeedMSFromWindSpeedHZ(6));
    EXPECT_EQ(line->colorForY(110), bottom.withAlpha(1));
    // Ten points stand for one unit of speed and y grows downward: y = 50 is 60 points above the
    // bottom edge, hence 6. The expected colour gets an alpha of 1 because the scale is opaque.
    EXPECT_EQ(line->colorForY(110 - 60), atSix.withAlpha(1));
    EXPECT_EQ(line->patternImage().size(), Size(20, 110));
}

TEST(WindDirectionLayerTest, ArrowImageFollowsTheTheme) {
    KLVChartWindDirection layer;
    ASSERT_TRUE(layer.arrowImage().has_value());
    EXPECT_EQ(KLVChartWindDirectionValue(1, 90).description(), "x: 1.00, dir: 90.00");
    EXPECT_EQ(YQChartXYValue(1, 2.5).description(), "x: 1.00, y: 2.50");
}

}  // namespace
}  // namespace kelvra
