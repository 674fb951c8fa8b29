#pragma once
// The owner of the user's colour profiles, and the one that tells the forecast model's colour
// scales where their wind colours and gradients come from.
//
// So far it keeps the list in memory and answers the current profile; loading, storing and
// synchronising the list are still to come.

#include <memory>
#include <mutex>
#include <vector>

#include "app/table/klv_forecast_table_profile.h"

namespace kelvra {

class KLVColorProfileManager {
public:
    using Profile = std::shared_ptr<KLVForecastTableProfile>;

    // Posted (no object, on the setter's thread) after the list or the current profile changed.
    static constexpr const char* kDidUpdateNotification = "KLVColorProfileManagerDidUpdateNotification";

    static KLVColorProfileManager& sharedManager();

    // Points the forecast model's wind colours at the current profile and its gradient scales at
    // the gradient files of the resources. Called once at start-up.
    static void installForecastColorSources();

    std::vector<Profile> colorProfiles() const;
    void setColorProfiles(std::vector<Profile> profiles);
    // The profile chosen with setCurrentProfile, else the first profile marked default, else the
    // built-in default profile. Never empty.
    Profile currentColorProfile() const;
    void setCurrentProfile(Profile profile);

    // The built-in default profile: the main profile with the default colour steps.
    static Profile builtInDefaultProfile();

    KLVColorProfileManager();

private:
    mutable std::mutex mutex_;
    std::vector<Profile> profiles_;
    Profile current_;
};

}  // namespace kelvra
