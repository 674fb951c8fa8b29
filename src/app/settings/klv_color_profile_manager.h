#pragma once
// The owner of the user's colour profiles, and the one that tells the forecast model's colour
// scales where their wind colours and gradients come from.
//
// So far it keeps the list and the special profiles (compare, ECMWF ensemble, snow) in memory and
// answers the current and the automatically selected profile; loading, storing and synchronising
// the list are still to come.
//
// "KLVColorProfileManagerDidUpdateNotification" (no object) is posted on the main queue after the
// list, the current profile or the compare selection changed.

#include <memory>
#include <mutex>
#include <vector>

#include "app/search/model/klv_spot_view_model.h"
#include "app/table/model/klv_forecast_table_profile.h"

namespace kelvra {

inline constexpr const char* KLVColorProfileManagerDidUpdateNotification = "KLVColorProfileManagerDidUpdateNotification";

class KLVColorProfileManager {
public:
    using Profile = std::shared_ptr<KLVForecastTableProfile>;

    static KLVColorProfileManager& sharedManager();

    // Points the forecast model's wind colours at the current profile and its gradient scales at
    // the gradient files of the resources. Called once at start-up.
    static void installForecastColorSources();

    std::vector<Profile> colorProfiles() const;
    void setColorProfiles(std::vector<Profile> profiles);
    // Until profiles are synchronised and stored, the list starts as the built-in profiles, so
    // that the forecast table has its rows. Does nothing when a list is there.
    void adoptBuiltInProfilesIfEmpty();
    // The profile chosen with setCurrentProfile, else the first profile marked default, else the
    // built-in default profile. Never empty.
    Profile currentColorProfile() const;
    void setCurrentProfile(Profile profile);

    // The compare profile and whether it is the one shown; the ECMWF-ensemble and snow profiles.
    bool isCompareProfileSelected() const;
    void setCompareProfileSelected(bool selected);
    Profile compareProfile() const;
    void setCompareProfile(Profile profile);
    Profile ecmwfEnsProfile() const;
    void setEcmwfEnsProfile(Profile profile);
    Profile snowProfile() const;
    void setSnowProfile(Profile profile);
    // Every profile of the list but the compare profile.
    std::vector<Profile> profilesForSelect() const;
    // The current profile when it is predefined, else the first predefined profile marked default,
    // else the built-in default profile.
    Profile currentProfileNotCustom() const;
    // The snow profile for a spot whose tags carry the snow bit (2), unless the user switched away
    // from it at that spot; else none.
    Profile autoSelectedProfileForSpot(const KLVSpotViewModel& spot) const;
    void setAutoSelectedProfile(Profile profile);
    Profile autoSelectedProfile() const;
    // The user chose another profile at this spot: no automatic snow profile there any more.
    void declineAutoSelectionForSpot(const std::string& spotID);
    // Posts the update notification on the main queue.
    void notifyAboutChanges();

    // The built-in default profile: the main profile with the default colour steps.
    static Profile builtInDefaultProfile();

    KLVColorProfileManager();

private:
    mutable std::mutex mutex_;
    std::vector<Profile> profiles_;
    Profile current_;
    Profile compare_;
    Profile ecmwfEns_;
    Profile snow_;
    Profile autoSelected_;
    bool compareSelected_ = false;
    std::vector<std::string> declinedAutoSelection_;
};

}  // namespace kelvra
