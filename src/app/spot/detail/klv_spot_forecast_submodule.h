#pragma once
// The forecast module as the spot screen's container reaches it: its screen, embedded as a
// child, and the few operations of its module input that the container calls. The functions
// refer to the module without keeping it alive (its screen owns it); once the screen is gone
// they do nothing and the profile is none.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/search/model/klv_spot_view_model.h"
#include "app/spot/klv_spot_lookup.h"
#include "app/table/model/klv_forecast_table_profile.h"

namespace kelvra {

class KLVForecastQueryExecutorI;
class ViewController;

struct KlvSpotForecastSubmodule {
    // What the container hands the forecast module.
    struct Services {
        // The container's spot lookup: the module shows the spot the container found.
        KLVSpotLookupFunction lookUpSpot;
        // Runs the forecast queries (the shared forecast pipeline when null).
        std::shared_ptr<KLVForecastQueryExecutorI> forecastService;
    };

    std::shared_ptr<ViewController> viewController;
    std::function<void(const std::string& spotID)> configureWithSpotID;
    std::function<void(KLVCoordinate2D coordinate, const std::string& name)> configureWithCoordinate;
    // The colour profile the forecast shows now; none before it is known.
    std::function<KLVForecastTableProfile::Profile()> currentProfile;
    std::function<void()> routeToSpotInfo;
    std::function<void()> routeToMap;
    std::function<void()> routeToChangeProfile;

    // The application's forecast module, wired to `services` and, for the rest, to the shared ones.
    static KlvSpotForecastSubmodule make(const Services& services);
};

using KlvSpotForecastSubmoduleMaker = std::function<KlvSpotForecastSubmodule(const KlvSpotForecastSubmodule::Services&)>;

// The spot id of a forecast screen, when `controller` is exactly the forecast module's screen (a
// subclass does not count); none otherwise.
std::optional<std::string> KlvSpotForecastScreenSpotID(const ViewController& controller);

}  // namespace kelvra
