#pragma once
// The base-URL provider of the map forecast queries lives with the online map forecast service;
// start-up installs it under this name.

#include "app/map/online/klv_online_map_forecast_constants.h"
