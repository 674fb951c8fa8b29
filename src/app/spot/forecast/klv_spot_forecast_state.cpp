#include "app/spot/forecast/klv_spot_forecast_state.h"

namespace kelvra {

KLVSpotForecastState::Profile KLVSpotForecastState::ownCopyOfProfile(const Profile& profile) {
    if (!profile) return nullptr;
    // `copy` takes the rows and copies of the colour steps; the identity is added back.
    Profile own = profile->copy();
    own->colorProfileID = profile->colorProfileID;
    own->name = profile->name;
    own->isColorIDisLocal = profile->isColorIDisLocal;
    own->isDefaultProfile = profile->isDefaultProfile;
    own->isMainProfile = profile->isMainProfile;
    return own;
}

void KLVSpotForecastState::setSelectedProfile(const Profile& profile) { selectedProfile_ = ownCopyOfProfile(profile); }

}  // namespace kelvra
