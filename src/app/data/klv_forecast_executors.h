#pragma once
// The forecast executor chain: offline store -> persistent cache -> multi-spot service -> web.
// Each executor answers a query itself or hands it to the executor it wraps. Every answer is a
// promise, returned at once; the work runs on the background global queue. A request cancelled
// on the way (code -999) settles the answer as cancelled: silently, no then or catch runs, and
// nothing waiting on it hangs.

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/data/klv_api.h"
#include "app/data/klv_forecast_query.h"
#include "app/data/klv_persistent_cache.h"
#include "platform/foundation/date.h"

namespace kelvra {

class KLVForecastOnlineServiceInterface;

class KLVForecastQueryExecutorI {
public:
    virtual ~KLVForecastQueryExecutorI() = default;
    virtual KLVForecastPromise executeQuery(const KLVForecastQueryRef& query) = 0;
};
using KLVForecastExecutorRef = std::shared_ptr<KLVForecastQueryExecutorI>;

// A forecast saved by the offline mode for a favourite spot.
struct KLVOfflineSpotForecast {
    KLVForecastCoordinate coord;
    bool everyHour = true;
    // The reply to store; a stored record is read back as its text, in `gfsText`.
    nlohmann::json gfsDict;
    Date updatedDate;
    // The stored reply's JSON text, as a read of the store gives it (the tree is not built).
    std::optional<std::string> gfsText;
};

// The offline mode's store of saved forecasts, as the chain reads it.
class KLVOfflineSpotServiceInterface {
public:
    virtual ~KLVOfflineSpotServiceInterface() = default;
    // The forecast saved at exactly this coordinate; a synchronous read.
    virtual std::optional<KLVOfflineSpotForecast> forecastForCoordinate(KLVForecastCoordinate coord) = 0;
};

// Answers a query for a place from the saved offline forecast: first any saved forecast of the
// query's step when the cache is allowed; after a failed load, one updated less than 12 h ago.
class KLVForecastOfflineExecutor final : public KLVForecastQueryExecutorI,
                                         public std::enable_shared_from_this<KLVForecastOfflineExecutor> {
public:
    KLVForecastOfflineExecutor(KLVForecastExecutorRef originalExecutor,
                               std::shared_ptr<KLVOfflineSpotServiceInterface> offlineService)
        : originalExecutor_(std::move(originalExecutor)), offlineService_(std::move(offlineService)) {}
    KLVForecastPromise executeQuery(const KLVForecastQueryRef& query) override;

    const KLVForecastExecutorRef& originalExecutor() const { return originalExecutor_; }
    const std::shared_ptr<KLVOfflineSpotServiceInterface>& offlineService() const { return offlineService_; }

    KLVForecastResponsePtr p_loadFromOfflineForQuery(const KLVForecastByCoordinateQuery& query,
                                                     bool checkForecastUpdatedTime) const;

private:
    const KLVForecastExecutorRef originalExecutor_;
    const std::shared_ptr<KLVOfflineSpotServiceInterface> offlineService_;
};

// Answers cacheable queries from the persistent cache; stores every fresh answer, even for a
// query that may not read the cache.
class KLVForecastCacheableQueryExecutor final : public KLVForecastQueryExecutorI {
public:
    KLVForecastCacheableQueryExecutor(KLVForecastExecutorRef originalExecutor,
                                      std::shared_ptr<KLVPersistentCacheInterface> cache)
        : originalExecutor_(std::move(originalExecutor)), cache_(std::move(cache)) {}
    KLVForecastPromise executeQuery(const KLVForecastQueryRef& query) override;

    const KLVForecastExecutorRef& originalExecutor() const { return originalExecutor_; }
    const std::shared_ptr<KLVPersistentCacheInterface>& cache() const { return cache_; }

private:
    const KLVForecastExecutorRef originalExecutor_;
    const std::shared_ptr<KLVPersistentCacheInterface> cache_;
};

// Answers multi-spot queries with no value; everything else goes on.
class KLVForecastOnlineExecutor final : public KLVForecastQueryExecutorI {
public:
    KLVForecastOnlineExecutor(KLVForecastExecutorRef originalExecutor,
                              std::shared_ptr<KLVForecastOnlineServiceInterface> onlineService)
        : originalExecutor_(std::move(originalExecutor)), onlineService_(std::move(onlineService)) {}
    KLVForecastPromise executeQuery(const KLVForecastQueryRef& query) override;

    const KLVForecastExecutorRef& originalExecutor() const { return originalExecutor_; }
    const std::shared_ptr<KLVForecastOnlineServiceInterface>& onlineService() const { return onlineService_; }

private:
    const KLVForecastExecutorRef originalExecutor_;
    const std::shared_ptr<KLVForecastOnlineServiceInterface> onlineService_;
};

// Posts web queries through the backend client (envelope check, priority 1.0) and parses the
// reply. A query it cannot send goes to `originalExecutor`; without one it is rejected with the
// fail error below.
class KLVForecastWebQueryExecutor final : public KLVForecastQueryExecutorI {
public:
    KLVForecastWebQueryExecutor(KLVForecastExecutorRef originalExecutor, std::shared_ptr<KLVAPI> api,
                                std::string baseURL)
        : api_(std::move(api)), originalExecutor_(std::move(originalExecutor)), baseURL_(std::move(baseURL)) {}
    KLVForecastPromise executeQuery(const KLVForecastQueryRef& query) override;

    const std::shared_ptr<KLVAPI>& api() const { return api_; }
    const KLVForecastExecutorRef& originalExecutor() const { return originalExecutor_; }
    const std::string& baseURL() const { return baseURL_; }

private:
    const std::shared_ptr<KLVAPI> api_;
    const KLVForecastExecutorRef originalExecutor_;
    const std::string baseURL_;
};

// The rejection of a query no executor of a forecast chain could take: domain
// "KLVForecastExecutor", code 0.
Error KLVForecastExecutorUnhandledQueryError();

}  // namespace kelvra
