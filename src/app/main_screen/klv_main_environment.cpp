/*
 * Answers the presenter's questions about experiments, launches, location, favourites and device
 * by asking the application's shared services at the moment of the call. It also passes identities
 * and events to both loggers. The class stores nothing itself, so two reads of the same value can
 * differ when a service changes in between; a caller that needs one consistent answer has to keep
 * it in a local.
 */
#include "app/analytics/klv_ab_testing_service.h"
#include "app/analytics/klv_both_loggers.h"
#include "app/core/yq_location_manager.h"
#include "app/core/yq_session.h"
#include "app/data/klv_app_config_service.h"
#include "app/main_screen/klv_main_module.h"
#include "app/search/klv_favorite_manager.h"
#include "platform/foundation/device_profile.h"

namespace kelvra {

namespace {

// The guide page of the "what is" banner.
constexpr const char* kWhatIsGuideURL = "https://kelvrapro.com/guide";

class ServicesEnvironment final : public KLVMainEnvironment {
public:
    bool abMainLiteVersionEnabled() const override { return ab().abMainLiteVersionEnabled(); }
    bool abPopularSpotFirstLaunch() const override { return ab().abPopularSpotFirstLaunch(); }
    bool abSearchIconMain() const override { return ab().abSearchIconMain(); }
    bool abBannerOnMain() const override { return ab().abBannerOnMain(); }
    bool abMapUnderWeatherWidgetEnabled() const override { return ab().abMapUnderWeatherWidgetEnabled(); }
    bool abPopularFirstLaunch() const override { return ab().abPopularFirstLaunch(); }
    bool kelvraCommunityDisabled() const override { return ab().kelvraCommunityDisabled(); }
    bool abPopularFirstLaunchForced() const override { return ab().abPopularFirstLaunchForced(); }
    std::int64_t numberOfLaunches() const override { return YQSession::session()->numberOfLaunches(); }
    bool showWeatherWidgetOnMain() const override { return YQSession::session()->showWeatherWidgetOnMain(); }
    // Without a location manager the status is 0, which the presenter's map block counts as not
    // authorised, since it accepts just 3 and 4.
    int locationStatus() const override {
        auto manager = YQLocationManager::manager();
        return manager ? manager->status() : 0;
    }
    std::int64_t favoritedSpotsCount() const override {
        return static_cast<std::int64_t>(KLVFavoriteManager::sharedInstance().favoritedSpotsCount());
    }
    // A missing configuration gives false, so the map counts as enabled until a configuration says
    // otherwise.
    bool mapOnMainDisabled() const override {
        auto config = KLVAppConfigService::sharedInstance()->appConfig();
        return config && config->mapOnMainDisabled();
    }
    bool isPad() const override { return DeviceProfile::current().isPad(); }
    void setIdentity(const std::string& name, const std::string& value) override {
        KLVSetIdentityOnBothLoggers(name, value);
    }
    void logEvent(const std::string& name) override {
        KLVLogEventOnBothLoggers(name);
    }
    std::string whatIsGuideURL() const override { return kWhatIsGuideURL; }

private:
    // Looked up at each call instead of being kept, so making the environment does not touch the
    // testing service.
    static KLVABTestingService& ab() { return KLVABTestingService::sharedInstance(); }
};

}  // namespace

std::shared_ptr<KLVMainEnvironment> makeKLVMainServicesEnvironment() { return std::make_shared<ServicesEnvironment>(); }

}  // namespace kelvra
