#include "app/charts/station_wind_chart.h"

#include <cmath>
#include <cstdio>

#include "app/charts/chart_legends.h"
#include "app/charts/wind_chart_layers.h"
#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"

namespace kelvra {

namespace {

std::string utcHourLabel(double seconds) {
    const long long hour = static_cast<long long>(std::floor(seconds / 3600.0));
    const long long ofDay = ((hour % 24) + 24) % 24;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02lld:00", ofDay);
    return buf;
}

}  // namespace

std::shared_ptr<YQChartView> makeStationWindChart(const std::vector<KLVStationWindReading>& readings,
                                                  const KLVStationWindChartOptions& options) {
    auto canvas = YQChartView::create();
    const auto theme = KLVAppTheme::colorTheme();
    const Color tint = theme && theme->mainTintColor ? *theme->mainTintColor : Color::blackColor();

    YQChartValues average, gusts, directions;
    average.reserve(readings.size());
    gusts.reserve(readings.size());
    directions.reserve(readings.size());
    for (const auto& r : readings) {
        average.push_back(YQChartXYValue::valueWithX(r.time, r.averageSpeed));
        gusts.push_back(YQChartXYValue::valueWithX(r.time, r.gustSpeed));
        directions.push_back(
            KLVChartWindDirectionValue::valueWithX(r.time, std::fmod(r.directionFrom + 180.0, 360.0)));
    }

    auto averageLine = std::make_shared<KLVChartWindSpeedMaxLine>();
    averageLine->setValues(std::move(average));
    averageLine->fill = true;
    averageLine->lineWidth = 2;
    canvas->addChart(averageLine);

    auto gustLine = std::make_shared<KLVChartWindSpeedMaxLine>();
    gustLine->setValues(std::move(gusts));
    gustLine->linePattern = std::vector<double>{4, 3};
    gustLine->color = tint.withAlpha(0.8);
    canvas->addChart(gustLine);

    auto arrows = std::make_shared<KLVChartWindDirection>();
    arrows->setValues(std::move(directions));
    arrows->isLegend = true;
    canvas->addChart(arrows);

    // Legends from the ranges of the data layers.
    const double minX = canvas->minX(), maxX = canvas->maxX(), maxY = canvas->maxY();
    const auto label = options.hourLabel ? options.hourLabel : utcHourLabel;
    const int step = options.hourStep > 0 ? options.hourStep : 1;
    YQChartValues hours;
    for (double h = std::ceil(minX / 3600.0) * 3600.0; h <= maxX; h += 3600.0 * step) {
        hours.push_back(YQChartLegendValue::legendValueWithValue(h, label(h)));
    }
    YQChartValues speeds;
    for (int v = 0; v <= maxY; v += 2) {
        speeds.push_back(YQChartLegendValue::legendValueWithValue(v, std::to_string(v)));
    }

    auto hourLegend = std::make_shared<YQChartLegendX>();
    hourLegend->setValues(std::move(hours));
    hourLegend->color = tint.withAlpha(0.15);
    canvas->addChart(hourLegend);

    auto speedLegend = std::make_shared<YQChartLegendY>();
    speedLegend->setValues(speeds);
    speedLegend->color = tint.withAlpha(0.15);
    speedLegend->linePattern = std::vector<double>{2, 2};
    canvas->addChart(speedLegend);

    auto speedLabels = std::make_shared<YQChartLegendYStatic>();
    speedLabels->setValues(std::move(speeds));
    speedLabels->isStatic = true;
    canvas->addChart(speedLabels);
    return canvas;
}

}  // namespace kelvra
