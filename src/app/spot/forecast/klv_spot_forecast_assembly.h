#pragma once
// Builds the spot forecast module: the screen, its presenter, interactor and routers, wired
// together, with the shared services handed to the interactor. The caller configures the module
// through the screen's `moduleInput` before the screen's view loads. Main thread only.

#include <memory>

#include "app/spot/forecast/klv_spot_forecast_view_controller.h"

namespace kelvra {

class KLVSpotForecastAssembly {
public:
    std::shared_ptr<KLVSpotForecastViewController> viewSpotForecast();
};

}  // namespace kelvra
