#pragma once
// Builds the spot screen's container module: interactor, screen, action-sheet and route routers,
// router and presenter, wired so that the screen alone keeps the module alive (through its
// module input, the presenter) and every back reference is weak. Main thread only.

#include <memory>

#include "app/alerts/klv_wind_alerts_manager.h"
#include "app/spot/detail/klv_spot_environment.h"
#include "app/spot/detail/klv_spot_forecast_submodule.h"
#include "app/spot/detail/klv_spot_module_config.h"
#include "app/spot/detail/klv_spot_sharing_service.h"
#include "app/spot/klv_spot_lookup.h"

namespace kelvra {

class KLVForecastQueryExecutorI;
class KlvSpotViewController;

class KlvSpotAssembly {
public:
    // Where the screen's data comes from (empty fields: the shared ones).
    struct Services {
        // Finds the spot, once for the screen (the shared spot data source: its stored spots, else
        // its backend request).
        KLVSpotLookupFunction lookUpSpot;
        // Runs the forecast module's queries (the shared forecast pipeline).
        std::shared_ptr<KLVForecastQueryExecutorI> forecastService;
    };

    // Builds the forecast module inside the container with the container's spot lookup (empty:
    // the application's module).
    KlvSpotForecastSubmoduleMaker makeForecastSubmodule;
    // What the container reads of the application (empty fields: the shared services).
    KlvSpotEnvironment environment;
    Services services;
    KLVWindAlertsManager* windAlertService = nullptr;
    std::shared_ptr<KLVSpotSharingService> sharingService;

    std::shared_ptr<KlvSpotViewController> viewKlvSpotModuleWithConfig(KlvSpotModuleConfigPtr config) const;
};

}  // namespace kelvra
