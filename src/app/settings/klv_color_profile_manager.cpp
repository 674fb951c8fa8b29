#include "app/settings/klv_color_profile_manager.h"

#include <algorithm>

#include "app/forecast/color_gradient.h"
#include "app/forecast/color_utils.h"
#include "app/settings/klv_user_gradient.h"
#include "platform/foundation/notification_center.h"

namespace kelvra {

KLVColorProfileManager::KLVColorProfileManager() = default;

KLVColorProfileManager& KLVColorProfileManager::sharedManager() {
    static auto* manager = new KLVColorProfileManager();  // never released
    return *manager;
}

void KLVColorProfileManager::installForecastColorSources() {
    setWindSpeedColorSource([](double speedMS) {
        return sharedManager().currentColorProfile()->colorStructForWindSpeedMS(speedMS);
    });
    setUserGradientLoader([](const std::string& fileName) -> std::shared_ptr<const KLVValueColorGradient> {
        return KLVUserGradient::loadFromFileName(fileName);
    });
}

std::vector<KLVColorProfileManager::Profile> KLVColorProfileManager::colorProfiles() const {
    std::lock_guard lock(mutex_);
    return profiles_;
}

void KLVColorProfileManager::adoptBuiltInProfilesIfEmpty() {
    if (!colorProfiles().empty()) return;
    auto profiles = KLVForecastTableProfile::builtInProfiles();
    if (!profiles.empty()) setColorProfiles(std::move(profiles));
}

void KLVColorProfileManager::setColorProfiles(std::vector<Profile> profiles) {
    {
        std::lock_guard lock(mutex_);
        profiles_ = std::move(profiles);
    }
    notifyAboutChanges();
}

KLVColorProfileManager::Profile KLVColorProfileManager::currentColorProfile() const {
    {
        std::lock_guard lock(mutex_);
        if (current_) return current_;
        const auto marked = std::find_if(profiles_.begin(), profiles_.end(),
                                         [](const Profile& p) { return p && p->isDefaultProfile; });
        if (marked != profiles_.end()) return *marked;
    }
    return builtInDefaultProfile();
}

void KLVColorProfileManager::setCurrentProfile(Profile profile) {
    {
        std::lock_guard lock(mutex_);
        current_ = std::move(profile);
    }
    notifyAboutChanges();
}

bool KLVColorProfileManager::isCompareProfileSelected() const {
    std::lock_guard lock(mutex_);
    return compareSelected_;
}

void KLVColorProfileManager::setCompareProfileSelected(bool selected) {
    {
        std::lock_guard lock(mutex_);
        compareSelected_ = selected;
    }
    notifyAboutChanges();
}

KLVColorProfileManager::Profile KLVColorProfileManager::compareProfile() const {
    std::lock_guard lock(mutex_);
    return compare_;
}

void KLVColorProfileManager::setCompareProfile(Profile profile) {
    std::lock_guard lock(mutex_);
    compare_ = std::move(profile);
}

KLVColorProfileManager::Profile KLVColorProfileManager::ecmwfEnsProfile() const {
    std::lock_guard lock(mutex_);
    return ecmwfEns_;
}

void KLVColorProfileManager::setEcmwfEnsProfile(Profile profile) {
    std::lock_guard lock(mutex_);
    ecmwfEns_ = std::move(profile);
}

KLVColorProfileManager::Profile KLVColorProfileManager::snowProfile() const {
    std::lock_guard lock(mutex_);
    return snow_;
}

void KLVColorProfileManager::setSnowProfile(Profile profile) {
    std::lock_guard lock(mutex_);
    snow_ = std::move(profile);
}

std::vector<KLVColorProfileManager::Profile> KLVColorProfileManager::profilesForSelect() const {
    std::lock_guard lock(mutex_);
    std::vector<Profile> result;
    for (const auto& p : profiles_)
        if (p && p != compare_) result.push_back(p);
    return result;
}

KLVColorProfileManager::Profile KLVColorProfileManager::currentProfileNotCustom() const {
    const auto current = currentColorProfile();
    if (current && current->type == 1) return current;
    {
        std::lock_guard lock(mutex_);
        for (const auto& p : profiles_)
            if (p && p->type == 1 && p->isDefaultProfile) return p;
    }
    return builtInDefaultProfile();
}

KLVColorProfileManager::Profile KLVColorProfileManager::autoSelectedProfileForSpot(const KLVSpotViewModel& spot) const {
    std::lock_guard lock(mutex_);
    if (!snow_ || (spot.tags & 2) == 0) return nullptr;
    if (std::find(declinedAutoSelection_.begin(), declinedAutoSelection_.end(), spot.ID) != declinedAutoSelection_.end())
        return nullptr;
    return snow_;
}

void KLVColorProfileManager::setAutoSelectedProfile(Profile profile) {
    std::lock_guard lock(mutex_);
    autoSelected_ = std::move(profile);
}

KLVColorProfileManager::Profile KLVColorProfileManager::autoSelectedProfile() const {
    std::lock_guard lock(mutex_);
    return autoSelected_;
}

void KLVColorProfileManager::declineAutoSelectionForSpot(const std::string& spotID) {
    std::lock_guard lock(mutex_);
    declinedAutoSelection_.push_back(spotID);
}

void KLVColorProfileManager::notifyAboutChanges() {
    NotificationCenter::defaultCenter().postAsync(KLVColorProfileManagerDidUpdateNotification);
}

KLVColorProfileManager::Profile KLVColorProfileManager::builtInDefaultProfile() {
    static const Profile profile = [] {
        auto p = std::make_shared<KLVForecastTableProfile>();
        p->isMainProfile = true;
        p->type = 1;
        p->setColorItems(KLVForecastTableProfile::defaultColorItems());
        return p;
    }();
    return profile;
}

}  // namespace kelvra
