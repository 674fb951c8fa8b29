#pragma once
// A nearby load: the base list, or one of the two location-permission steps with no spots.

#include <memory>

#include "app/widgets/spots_list/klv_spots_widget_state.h"

namespace kelvra {

struct KLVNearbyWidgetState : KLVSpotsWidgetState {
    // Location use denied or restricted: the settings banner.
    bool GPSDisabled = false;
    // Not asked yet: the permission banner.
    bool needRequestGPSAccess = false;

    static std::shared_ptr<const KLVNearbyWidgetState> stateWithNeedRequestGPSAccess() {
        auto state = std::make_shared<KLVNearbyWidgetState>();
        state->needRequestGPSAccess = true;
        return state;
    }
    static std::shared_ptr<const KLVNearbyWidgetState> stateWithGSPDisabled() {
        auto state = std::make_shared<KLVNearbyWidgetState>();
        state->GPSDisabled = true;
        return state;
    }
};

}  // namespace kelvra
