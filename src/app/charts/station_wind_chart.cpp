/*
 * Builds a station's wind chart layer by layer. Readings are first split into three series, so
 * both entry points end in the version that takes series. That version adds the data layers, reads
 * the canvas's ranges and derives the hour and speed legends from them, so the data has to go in
 * before the ranges are read. The theme's tint is fetched once at the start, and a finished chart
 * keeps it until it is built again.
 */
#include "app/charts/station_wind_chart.h"

#include <cmath>
#include <cstdio>

#include "app/charts/chart_legends.h"
#include "app/charts/wind_chart_layers.h"
#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"

namespace kelvra {

namespace {

// Floor and the second remainder keep the hour within 0 to 23 for times before 1970 too: -1800
// seconds floors to hour -1, whose remainder -1 becomes 23, giving "23:00".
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
    KLVStationWindSeries series;
    series.average.reserve(readings.size());
    series.gusts.reserve(readings.size());
    series.directions.reserve(readings.size());
    for (const auto& r : readings) {
        series.average.push_back(YQChartXYValue::valueWithX(r.time, r.averageSpeed));
        series.gusts.push_back(YQChartXYValue::valueWithX(r.time, r.gustSpeed));
        // Half a turn changes "from" into "to", and fmod folds the sum below 360: wind from 270
        // becomes 450, then 90.
        series.directions.push_back(
            KLVChartWindDirectionValue::valueWithX(r.time, std::fmod(r.directionFrom + 180.0, 360.0)));
    }
    return makeStationWindChart(series, options);
}

std::shared_ptr<YQChartView> makeStationWindChart(const KLVStationWindSeries& series,
                                                  const KLVStationWindChartOptions& options) {
    auto canvas = YQChartView::create();
    const auto theme = KLVAppTheme::colorTheme();
    const Color tint = theme && theme->mainTintColor ? *theme->mainTintColor : Color::blackColor();

    if (!series.average.empty()) {
        auto averageLine = std::make_shared<KLVChartWindSpeedMaxLine>();
        averageLine->setValues(series.average);
        averageLine->fill = true;
        averageLine->lineWidth = 1;
        averageLine->color = tint;
        canvas->addChart(averageLine);
    }
    if (!series.gusts.empty()) {
        // The same class as the average line, but fill keeps its default of false, so no coloured
        // area is painted under the gusts.
        auto gustLine = std::make_shared<KLVChartWindSpeedMaxLine>();
        gustLine->setValues(series.gusts);
        gustLine->lineWidth = 1;
        gustLine->linePattern = std::vector<double>{10, 4};
        gustLine->color = tint;
        canvas->addChart(gustLine);
    }
    auto arrows = std::make_shared<KLVChartWindDirection>();
    arrows->setValues(series.directions);
    arrows->lineWidth = 1;
    arrows->color = tint.withAlpha(0.95);
    arrows->isLegend = true;
    canvas->addChart(arrows);

    // Legends from the ranges of the data layers.
    const double minX = canvas->minX(), maxX = canvas->maxX(), maxY = canvas->maxY();
    const auto label = options.hourLabel ? options.hourLabel : utcHourLabel;
    const int step = options.hourStep > 0 ? options.hourStep : 1;
    YQChartValues hours;
    const double lastHour = std::floor(maxX / 3600.0) * 3600.0;
    // Starts at the first whole hour inside the range: with minX 5400, maxX 15000 and a step of 2
    // the lines fall on 7200 and 14400. The finite test ends the loop at once for an infinite
    // start, which adding hours would never move.
    for (double h = std::ceil(minX / 3600.0) * 3600.0; std::isfinite(h) && h <= lastHour; h += 3600.0 * step) {
        hours.push_back(YQChartLegendValue::legendValueWithValue(h, label(h)));
    }
    YQChartValues speeds;
    // A highest speed of 7.5 gives 0, 2, 4 and 6. An infinite maximum gives no lines instead of an
    // endless loop.
    for (int v = 0; std::isfinite(maxY) && v <= maxY; v += 2) {
        speeds.push_back(YQChartLegendValue::legendValueWithValue(
            v, options.speedLabel ? options.speedLabel(v) : std::to_string(v)));
    }
    const Color legendColor = tint.withAlpha(0.3);
    const std::vector<double> legendPattern{2, 5};

    auto hourLegend = std::make_shared<YQChartLegendX>();
    hourLegend->setValues(std::move(hours));
    hourLegend->lineWidth = 1;
    hourLegend->linePattern = legendPattern;
    hourLegend->color = legendColor;
    canvas->addChart(hourLegend);

    auto speedLegend = std::make_shared<YQChartLegendY>();
    // The speeds are copied here because the fixed label column below needs the same list; that
    // second use may move it.
    speedLegend->setValues(speeds);
    speedLegend->lineWidth = 1;
    speedLegend->linePattern = legendPattern;
    speedLegend->color = legendColor;
    canvas->addChart(speedLegend);

    auto speedLabels = std::make_shared<YQChartLegendYStatic>();
    speedLabels->setValues(std::move(speeds));
    speedLabels->lineWidth = 1;
    speedLabels->linePattern = legendPattern;
    speedLabels->isStatic = true;
    speedLabels->color = legendColor;
    canvas->addChart(speedLabels);
    return canvas;
}

}  // namespace kelvra
