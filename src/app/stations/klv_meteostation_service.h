#pragma once
// The one door to live weather-station readings on the backend.
//
// `loadMeteostationDataForID` gives the recent series of one station ("getMeteostationData");
// `loadDataForMeteostationIDs` the latest series of several stations with their per-model forecast
// match rates ("latestDataForMeteostations"). Both run through one executor chain built by the
// initialiser, outermost first: the persistent cache (multi-station loads, 600 s per station),
// the in-memory cache (one-station loads: the first result of a station answers every later load
// for the life of the service), the web, and the failing end. See kqs_station_queries.h.
//
// Threads: callable from any thread, never blocks; the promises settle on a background queue
// (continuations that name no queue run on the main queue).

#include <memory>
#include <string>
#include <vector>

#include "app/data/klv_meteostation_data.h"
#include "app/stations/kqs_station_queries.h"
#include "platform/foundation/promise.h"

namespace kelvra {

class KLVPersistentCacheInterface;
class KqsQueryExecutorI;
class KwsWebService;

using KLVMeteostationDataRef = std::shared_ptr<const KLVMeteostationData>;
using KlvMeteostationDataAndRatePackRef = std::shared_ptr<const KlvMeteostationDataAndRatePack>;

class KLVMeteostationsServiceInterface {
public:
    virtual ~KLVMeteostationsServiceInterface() = default;
    virtual Promise<KLVMeteostationDataRef> loadMeteostationDataForID(const std::string& meteostationID) = 0;
    virtual Promise<KlvMeteostationDataAndRatePackRef> loadDataForMeteostationIDs(
        const std::vector<std::string>& meteostationIDs, bool loadRates, bool canUseCache) = 0;
};

class KlvMeteostationService final : public KLVMeteostationsServiceInterface {
public:
    // Over the shared transport and the persistent cache; made once, kept for the process.
    static std::shared_ptr<KlvMeteostationService> sharedInstance();
    // `webService` none: the shared one; `cache` none: a new KLVPersistentCache.
    explicit KlvMeteostationService(std::shared_ptr<KwsWebService> webService = nullptr,
                                    std::shared_ptr<KLVPersistentCacheInterface> cache = nullptr);

    const std::shared_ptr<KqsQueryExecutorI>& executor() const { return executor_; }

    // Rejects with the transport's or the backend's error, or KqsError::invalidData for a reply
    // without rows.
    Promise<KLVMeteostationDataRef> loadMeteostationDataForID(const std::string& meteostationID) override;
    // Rejects only with the transport's or the backend's error; a malformed reply gives the
    // stations that could be read, possibly none.
    Promise<KlvMeteostationDataAndRatePackRef> loadDataForMeteostationIDs(
        const std::vector<std::string>& meteostationIDs, bool loadRates, bool canUseCache) override;

private:
    const std::shared_ptr<KqsQueryExecutorI> executor_;
};

}  // namespace kelvra
