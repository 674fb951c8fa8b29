#pragma once
// Builds the spot screen's container module: interactor, screen, action-sheet and route routers,
// router and presenter, wired so that the screen alone keeps the module alive (through its
// module input, the presenter) and every back reference is weak. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/alerts/klv_wind_alerts_manager.h"
#include "app/spot/detail/klv_spot_sharing_service.h"
#include "platform/foundation/error.h"

#include "app/spot/detail/klv_spot_environment.h"
#include "app/spot/detail/klv_spot_forecast_submodule.h"
#include "app/spot/detail/klv_spot_module_config.h"

namespace kelvra {

class KlvSpotViewController;

class KlvSpotAssembly {
public:
    // Builds the forecast module inside the container (empty: the application's).
    KlvSpotForecastSubmoduleMaker makeForecastSubmodule;
    // What the container reads of the application (empty fields: the shared services).
    KlvSpotEnvironment environment;
    // The spot lookups and services of the module (empty: the shared ones).
    std::function<std::optional<KLVSpotViewModel>(long long spotID)> storedSpot;
    std::function<void(const std::string& spotID, std::function<void(const KLVSpotViewModel&)> success,
                       std::function<void(const Error&)> failure)>
        spotService;
    KLVWindAlertsManager* windAlertService = nullptr;
    std::shared_ptr<KLVSpotSharingService> sharingService;

    std::shared_ptr<KlvSpotViewController> viewKlvSpotModuleWithConfig(KlvSpotModuleConfigPtr config) const;
};

}  // namespace kelvra
