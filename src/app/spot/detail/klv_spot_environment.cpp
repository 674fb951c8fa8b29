/*
 * Decides between a field that was filled in and the application's shared service. The choice is
 * made anew at every call and nothing is cached, so a field changed later takes effect from the
 * next call.
 */
#include "app/spot/detail/klv_spot_environment.h"

#include "app/analytics/klv_ab_testing_service.h"
#include "app/analytics/klv_both_loggers.h"
#include "app/onboarding/klv_tips_queue.h"
#include "app/search/klv_favorite_manager.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/user_defaults.h"

namespace kelvra {

const KLVABTestingServiceInterface& KlvSpotEnvironment::ab() const {
    return abTesting ? *abTesting : KLVABTestingService::sharedInstance();
}

UserDefaults& KlvSpotEnvironment::userDefaults() const { return defaults ? *defaults : UserDefaults::standard(); }

// An observer has to be removed from the centre it was added to, so the field must not change
// while someone is observing.
NotificationCenter& KlvSpotEnvironment::center() const {
    return notificationCenter ? *notificationCenter : NotificationCenter::defaultCenter();
}

std::shared_ptr<KLVTipsQueue> KlvSpotEnvironment::tips() const {
    return tipsQueue ? tipsQueue : KLVTipsQueue::sharedInstance();
}

void KlvSpotEnvironment::log(const std::string& name) const {
    // A given function replaces both loggers; the event does not reach them as well.
    if (logEvent) {
        logEvent(name);
        return;
    }
    KLVLogEventOnBothLoggers(name);
}

void KlvSpotEnvironment::identity(const std::string& name, const std::string& value) const {
    if (setIdentity) {
        setIdentity(name, value);
        return;
    }
    KLVSetIdentityOnBothLoggers(name, value);
}

bool KlvSpotEnvironment::favorited(const KLVSpotViewModel& spot) const {
    return isFavorited ? isFavorited(spot) : KLVFavoriteManager::sharedInstance().isFavorited(spot);
}

// Replaced independently of the reading function, so set both together or the state shown and the
// state toggled come from different stores.
bool KlvSpotEnvironment::toggle(const KLVSpotViewModel& spot) const {
    return toggleFavorite ? toggleFavorite(spot) : KLVFavoriteManager::toggleFavorite(spot);
}

}  // namespace kelvra
