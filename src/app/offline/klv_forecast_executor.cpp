/*
 * Assembles forecast executors into chains in which each one is given the next to hold. Building
 * runs from the inside out: the web executor comes first, and the last one made is the entry that
 * callers receive. The full pipeline reuses the online chain as its innermost part. Two
 * process-wide instances are built from the shared services, while the make functions accept any
 * parts.
 */
#include "app/offline/klv_forecast_executor.h"

#include "app/data/klv_api_instance_config.h"
#include "app/offline/klv_offline_spot_service.h"

namespace kelvra {

KLVForecastExecutorRef KLVForecastExecutor::makeOnlineOnly(
    std::shared_ptr<KLVAPI> api, std::string baseURL, std::shared_ptr<KLVForecastOnlineServiceInterface> onlineService) {
    auto web = std::make_shared<KLVForecastWebQueryExecutor>(nullptr, std::move(api), std::move(baseURL));
    return std::make_shared<KLVForecastOnlineExecutor>(std::move(web), std::move(onlineService));
}

KLVForecastExecutorRef KLVForecastExecutor::makeFullPipeline(
    std::shared_ptr<KLVAPI> api, std::string baseURL, std::shared_ptr<KLVForecastOnlineServiceInterface> onlineService,
    std::shared_ptr<KLVPersistentCacheInterface> cache, std::shared_ptr<KLVOfflineSpotServiceInterface> offlineService) {
    auto online = makeOnlineOnly(std::move(api), std::move(baseURL), std::move(onlineService));
    auto cacheable = std::make_shared<KLVForecastCacheableQueryExecutor>(std::move(online), std::move(cache));
    // The offline executor is outermost, so a query meets it before the cache and the network
    // parts.
    return std::make_shared<KLVForecastOfflineExecutor>(std::move(cacheable), std::move(offlineService));
}

KLVForecastExecutorRef KLVForecastExecutor::fullPipelineInstance() {
    // The arguments are evaluated on the first call only, so the base URL read then stays for the
    // life of the process. Initialisation of a local static is thread-safe.
    static const auto shared = makeFullPipeline(KLVAPI::sharedApi().shared_from_this(),
                                                KLVAPIInstanceConfig::defaultConfig()->kelvraBaseURL(),
                                                KLVForecastOnlineService::sharedInstance(),
                                                std::make_shared<KLVPersistentCache>(),
                                                KLVOfflineSpotService::sharedInstance());
    return shared;
}

KLVForecastExecutorRef KLVForecastExecutor::onlineOnlyInstance() {
    // Builds its own web and multi-spot executors; they are not the objects inside the full
    // pipeline.
    static const auto shared = makeOnlineOnly(KLVAPI::sharedApi().shared_from_this(),
                                              KLVAPIInstanceConfig::defaultConfig()->kelvraBaseURL(),
                                              KLVForecastOnlineService::sharedInstance());
    return shared;
}

}  // namespace kelvra
