#pragma once
// The catalogue page of the forecast table's legends, tide strip and table charts, over a fixture
// forecast: the detailed legend over the left edge of a scrolling table, then the compact one.

#include <memory>

#include "app/forecast/gfs_data_storage.h"
#include "platform/geometry/geometry.h"

namespace kelvra {
class View;
}

namespace kelvra::catalogue {

// Forty three-hourly steps from 1 June 2024 00:00 GMT for a mountain spot by the sea: GFS and
// ECMWF precipitation (with a few wet spells), the ICOGLO 0 °C level, a spot altitude of 1,200 m
// and a half-hourly tide curve between -1.2 and 0.9 m.
GFSDataStoragePtr tableLegendFixtureForecast();

std::shared_ptr<View> tableLegendCataloguePage(Size size = Size(375, 812));

}  // namespace kelvra::catalogue
