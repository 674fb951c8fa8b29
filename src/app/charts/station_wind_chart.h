#pragma once
// The wind chart of a weather station, assembled from the chart kit as the station screen shows
// it: a canvas, the filled line of the average wind, the dashed line of the gusts, a row of
// direction arrows, vertical hour lines with time labels, horizontal speed lines and a fixed column
// of speed labels, added in that order. The hour and speed legends are chosen from the canvas's
// ranges after the data layers are added.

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

struct KLVStationWindChartOptions {
    // The label of a full hour (seconds since 1970); "HH:00" in UTC when not given.
    std::function<std::string(double)> hourLabel;
    // Hours between two hour lines.
    int hourStep = 1;
};

std::shared_ptr<YQChartView> makeStationWindChart(const std::vector<KLVStationWindReading>& readings,
                                                  const KLVStationWindChartOptions& options = {});

}  // namespace kelvra
