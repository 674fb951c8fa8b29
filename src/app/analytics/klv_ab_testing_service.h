#pragma once
// Variants drawn on the device for A/B tests. A test's variant is drawn once, kept in user
// defaults under "ab-<test name>" and reported as a user property to both event loggers, so the
// device stays in its group for as long as its user defaults exist. The flags read from the remote
// configuration belong to the configuration service of the data layer.

#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <string>

#include "platform/foundation/user_defaults.h"

namespace kelvra {

class KLVEventLogger;
class KLVEventLoggerNew;

class KLVABTestingService {
public:
    static KLVABTestingService& sharedInstance();
    KLVABTestingService(UserDefaults& defaults, std::shared_ptr<KLVEventLogger> logger,
                        std::shared_ptr<KLVEventLoggerNew> backendLogger);

    // The variant of this device: the stored value, or else a number drawn from 0 to 2^31-1
    // modulo `maxVariants` (the raw number when it is 0), stored and reported.
    int64_t abForKey(const std::string& test, int32_t maxVariants);

    bool abMainMeetKelvraVisible() const { return false; }
    bool abPopularFirstLaunchForced() const { return false; }
    bool abScrollOnSpotForced() const { return false; }
    bool kelvraCommunityDisabled() const { return true; }
    int64_t abTriggerPush() { return abForKey("trigger-push", 2); }

private:
    UserDefaults& defaults_;
    std::shared_ptr<KLVEventLogger> logger_;
    std::shared_ptr<KLVEventLoggerNew> backendLogger_;
    std::mutex mutex_;
    std::mt19937 generator_;  // the service's own: the process-wide generator is left alone
};

}  // namespace kelvra
