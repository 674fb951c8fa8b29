/*
 * Puts the start-up sequence into commands that share no results directly: each one acts on
 * process-wide objects such as the session, the analytics instance, the API and the service
 * packages. The builder creates the commands and copies the same application pointer, launch
 * options and weak delegate into each, so a command needs no arguments when it is executed. The
 * red-badge command stands apart from that list and guards itself with a stored key.
 */
#include "app/entry/klv_app_delegate_commands.h"

#include <filesystem>
#include <system_error>

#include "app/analytics/klv_ab_testing_service.h"
#include "app/analytics/klv_analytics.h"
#include "app/analytics/klv_analytics_workers.h"
#include "app/analytics/klv_api_time_info_handler.h"
#include "app/analytics/klv_both_loggers.h"
#include "app/analytics/klv_log.h"
#include "app/core/yq_session.h"
#include "app/data/klv_analytics_backend.h"
#include "app/data/klv_api.h"
#include "app/data/klv_api_instance_config.h"
#include "app/data/klv_services_config.h"
#include "app/data/kws_request.h"
#include "app/entry/app_delegate.h"
#include "app/map/online/klv_online_map_forecast_constants.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/user_defaults.h"
#include "platform/services/app_sdks.h"
#include "platform/ui/application.h"

namespace kelvra {

// The base class is not abstract, so a subclass that leaves out its own execute still compiles and
// fails only here, when it is run.
void KLVAppDelegateBaseCommand::execute() { throw KLVCommandException("Need implement method execute"); }

// --- 1

void KlvAppDelegateInitKelvraLibCommand::execute() {
    // Both providers are passed as functions, so the base URL and the user id are looked up when a
    // provider is called, not fixed at this early moment.
    KlvOnlineMapForecastConstants::setSharedKelvraUrl(
        [] { return KLVAPIInstanceConfig::defaultConfig()->kelvraBaseURL(); });
    // A session without a user id gives the empty text, so the caller gets a string in either
    // case.
    KwsRequestInjectKelvraParams::setSharedGetUserId([] { return YQSession::session()->userID().value_or(""); });
}

// --- 3

void KLVInitAnalyticsCommand::execute() {
    p_setupAuthorizatonsAnalyticSystemsForKelvraPRO();
    p_setupAnalyticsManager();
}

void KLVInitAnalyticsCommand::p_setupAuthorizatonsAnalyticSystemsForKelvraPRO() {
    auto cloud = CloudMessagingClient::shared();
    // The options describe the client; they carry no key (the keys stay in the services file).
    KLVLogMessage(KlgLogLevel::info, __func__, nullptr, "%@", cloud->defaultOptions().dump());
    auto packages = ServicePackages::shared();
    packages->startCrashReporting();
    // The user id is the one the session holds at this moment, possibly none; a later change of
    // user is not carried by this call.
    packages->startProductAnalytics(KLVServicesConfig::value("productAnalyticsApiKey"),
                                    YQSession::session()->userID());
    packages->provideMapKitAPIKey(KLVServicesConfig::value("mapKitApiKey"));
    cloud->configure();
}

void KLVInitAnalyticsCommand::p_setupAnalyticsManager() { KLVAddDefaultWorkers(*KLVAnalytics::sharedInstance()); }

// --- 4

void KLVInitAPITimeTrackerCommand::execute() {
    auto handler = std::make_shared<KlvAPITimeInfoKelvraHandler>(
        std::set<std::string>{"method=forecastConstructor", "method=latestDataForMeteostations",
                              "method=getMeteostationData", "method=appConfigIOS", "/messages?"},
        KLVAnalytics::sharedInstance());
    auto delegate = KLVInstallAPITimeInfoHandler(KLVAPI::sharedApi(), std::move(handler));
    // The delegate is held weakly. If it is already gone, the tracker is handed to nobody and this
    // method's own reference ends on return.
    if (auto app = appDelegate.lock()) app->setTimeInfoHandler(std::move(delegate));
}

// --- 5

void KLVAppDelegateTrackLaunchCommand::execute() {
    // A launch without options is forwarded as a JSON null, the value of a default-made json.
    SocialNetworkSDK::shared()->didFinishLaunching(launchOptions.value_or(nlohmann::json()));
    ProductAnalyticsHelper::increaseNumberOfLaunches();
}

// --- 6

void KLVAppDelegateRemoveYQImageCacheData::execute() {
    const auto path = Paths::cachesDirectory() / "YQImageLoader";
    std::error_code ec;
    // The status is that of the path itself, not of what a link points to, so a dangling link
    // still counts as present and gets removed. A missing folder is the ordinary case and returns
    // without a log line.
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) return;
    std::filesystem::remove_all(path, ec);
    // A successful removal clears the code, so an error seen here comes from the removal and not
    // from the status query above.
    if (ec) {
        KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "Can't remove YQImageLoader directory %@", ec.message());
    } else {
        KLVLogMessage(KlgLogLevel::debug, __func__, nullptr, "Did remove YQImageLoader directory %@", path.string());
    }
}

// --- Builder

std::vector<KLVAppDelegateCommandPtr> KLVStarupCommandsBuilder::build() const {
    // The list order is the order of execution. Analytics comes before the time tracker, which is
    // given the same analytics instance and so finds the workers already added.
    std::vector<KLVAppDelegateCommandPtr> commands{
        std::make_shared<KlvAppDelegateInitKelvraLibCommand>(), std::make_shared<KLVInitLogsCommand>(),
        std::make_shared<KLVInitAnalyticsCommand>(),            std::make_shared<KLVInitAPITimeTrackerCommand>(),
        std::make_shared<KLVAppDelegateTrackLaunchCommand>(),   std::make_shared<KLVAppDelegateRemoveYQImageCacheData>(),
    };
    // Each command gets its own copy of the launch options; the application is a plain pointer and
    // must outlive the commands' use of it.
    for (auto& command : commands) {
        command->application = application;
        command->launchOptions = launchOptions;
        command->appDelegate = appDelegate;
    }
    return commands;
}

// --- Red badge

void KlvRedBadgeAfterFirstInstall::execute() {
    auto session = YQSession::session();
    if (!session->isFirstRun()) return;
    auto& defaults = session->defaults();
    // A key that was never stored reads as false, so the first pass goes on.
    if (defaults.boolValue(kDidSetKey).value_or(false)) return;
    if (abService_.redBadgeAfterFirstLaunch()) Application::shared().setApplicationIconBadgeNumber(1);
    (void)defaults.setBool(kDidSetKey, true);
    // The key is set and the identity recorded with the flag off too. Flag on: badge 1 and value
    // "1"; flag off: badge untouched and value "0". In both cases the next call stops at the key.
    const std::string value = abService_.redBadgeAfterFirstLaunch() ? "1" : "0";
    KLVSetIdentityOnBothLoggers(kIdentity, value);
}

}  // namespace kelvra
