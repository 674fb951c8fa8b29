#pragma once
// The one way features open the spot screen: for a spot view model, a spot id or a point of the
// map. It builds the container module and pushes it onto the caller's navigation controller.
//
// Coming back to a spot: when the screen just below the top of the stack (with at least three
// screens) is exactly the forecast module's screen of the same spot, the top screen is popped,
// animated, instead of stacking a second screen of that spot. It also opens the full map from a
// spot's forecast. A wireframe lives for one call. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/search/model/klv_spot_view_model.h"
#include "app/spot/detail/klv_spot_assembly.h"
#include "app/spot/detail/klv_spot_module_config.h"
#include "platform/foundation/date.h"

namespace kelvra {

class NavigationController;

class SpotDetailWireframe {
public:
    static constexpr const char* kApplePlaceEvent = "open_apple_place_location";

    SpotDetailWireframe() = default;
    ~SpotDetailWireframe();

    // Only the map route uses it; set before calling it.
    std::weak_ptr<NavigationController> navController;
    // How the container module is built (tests replace its forecast module and services).
    KlvSpotAssembly assembly;
    // The event of a place without id (default: the first event logger).
    std::function<void(const std::string& name)> logEvent;

    void showSpot(const KLVSpotViewModel& spot, NavigationController& navigationController) {
        showSpot(spot, navigationController, true);
    }
    void showSpot(const KLVSpotViewModel& spot, NavigationController& navigationController, bool animated);
    void showSpotID(const std::string& spotID, NavigationController& navigationController, bool animated);
    void presentSpotWithConfig(KlvSpotModuleConfigPtr config, NavigationController& navigationController,
                               bool animated);
    void openMapWithSpotViewModel(const KLVSpotViewModel& spot, const std::vector<Date>& dates,
                                  std::int64_t selectedColumnIndex);
};

}  // namespace kelvra
