#pragma once
// The forecast chains of the program, built once per process on first use.
//   fullPipelineInstance: offline -> persistent cache -> multi-spot -> web.
//   onlineOnlyInstance:   multi-spot -> web.

#include <memory>
#include <string>

#include "app/data/klv_forecast_executors.h"
#include "app/data/klv_multi_spot_forecast.h"

namespace kelvra {

class KLVForecastExecutor {
public:
    KLVForecastExecutor() = delete;
    static KLVForecastExecutorRef fullPipelineInstance();
    static KLVForecastExecutorRef onlineOnlyInstance();

    // The chains over the given parts (tests and tools).
    static KLVForecastExecutorRef makeFullPipeline(std::shared_ptr<KLVAPI> api, std::string baseURL,
                                                   std::shared_ptr<KLVForecastOnlineServiceInterface> onlineService,
                                                   std::shared_ptr<KLVPersistentCacheInterface> cache,
                                                   std::shared_ptr<KLVOfflineSpotServiceInterface> offlineService);
    static KLVForecastExecutorRef makeOnlineOnly(std::shared_ptr<KLVAPI> api, std::string baseURL,
                                                 std::shared_ptr<KLVForecastOnlineServiceInterface> onlineService);
};

}  // namespace kelvra
