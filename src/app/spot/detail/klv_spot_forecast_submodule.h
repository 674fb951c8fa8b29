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
#include "app/table/model/klv_forecast_table_profile.h"

namespace kelvra {

class ViewController;

struct KlvSpotForecastSubmodule {
    std::shared_ptr<ViewController> viewController;
    std::function<void(const std::string& spotID)> configureWithSpotID;
    std::function<void(KLVCoordinate2D coordinate, const std::string& name)> configureWithCoordinate;
    // The colour profile the forecast shows now; none before it is known.
    std::function<KLVForecastTableProfile::Profile()> currentProfile;
    std::function<void()> routeToSpotInfo;
    std::function<void()> routeToMap;
    std::function<void()> routeToChangeProfile;

    // The application's forecast module, wired to the shared services.
    static KlvSpotForecastSubmodule make();
};

using KlvSpotForecastSubmoduleMaker = std::function<KlvSpotForecastSubmodule()>;

// The spot id of a forecast screen, when `controller` is exactly the forecast module's screen (a
// subclass does not count); none otherwise.
std::optional<std::string> KlvSpotForecastScreenSpotID(const ViewController& controller);

}  // namespace kelvra
