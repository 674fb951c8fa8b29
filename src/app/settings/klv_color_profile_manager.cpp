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

void KLVColorProfileManager::setColorProfiles(std::vector<Profile> profiles) {
    {
        std::lock_guard lock(mutex_);
        profiles_ = std::move(profiles);
    }
    // Outside the lock: observers read the profiles back.
    NotificationCenter::defaultCenter().post(kDidUpdateNotification);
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
    NotificationCenter::defaultCenter().post(kDidUpdateNotification);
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
