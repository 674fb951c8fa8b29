#pragma once
// The wind chart of a weather station, assembled from the chart kit as the station screen shows
// it: a canvas, the filled line of the average wind, the dashed line of the gusts, a row of
// direction arrows, vertical hour lines with time labels, horizontal speed lines and a fixed column
// of speed labels, added in that order. The hour and speed legends are chosen from the canvas's
// ranges after the data layers are added: a line at every whole hour inside the x range and at
// every even speed from 0 up to the highest.
//
// Lines are 1 point wide in the theme's main tint: the average filled, the gust dashed 10 on /
// 4 off, the arrows at alpha 0.95; the legends dotted 2 on / 5 off at alpha 0.3.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/charts/chart_kit.h"

namespace kelvra {

struct KLVStationWindReading {
    double time = 0;             // seconds since 1970
    double averageSpeed = 0;     // in the user's wind-speed unit
    double gustSpeed = 0;        // in the user's wind-speed unit
    double directionFrom = 0;    // degrees the wind comes from
};

// The series as drawn, for a station whose readings have gaps: each series holds only the points
// it has (a gust only where one was read); an empty average or gust series adds no line, the
// arrows are always added. Points are (seconds since 1970, speed in the user's unit); the
// directions are KLVChartWindDirectionValue.
struct KLVStationWindSeries {
    YQChartValues average;
    YQChartValues gusts;
    YQChartValues directions;
};

struct KLVStationWindChartOptions {
    // The label of a full hour (seconds since 1970); "HH:00" in UTC when not given.
    std::function<std::string(double)> hourLabel;
    // Hours between two hour lines.
    int hourStep = 1;
    // The label of a speed line; the bare number when not given.
    std::function<std::string(int)> speedLabel;
};

std::shared_ptr<YQChartView> makeStationWindChart(const KLVStationWindSeries& series,
                                                  const KLVStationWindChartOptions& options = {});
// Every reading complete: all three series get a point for each.

std::shared_ptr<YQChartView> makeStationWindChart(const std::vector<KLVStationWindReading>& readings,
                                                  const KLVStationWindChartOptions& options = {});

}  // namespace kelvra
