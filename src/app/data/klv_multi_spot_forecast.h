#pragma once
// Short forecasts of one model for several spots at once ("forecastForSpots"), kept per spot in
// the persistent cache for 3660 s and answered from it first.
//
// The spots are asked in batches of `kSpotsPerRequest`, at most `kConcurrentRequests` at a time:
// a reply carries about 65 KB per spot for ten days of hourly steps, so one request for every
// favourite would pass the JSON bound from about 128 spots on and bring none of them. Each batch
// is read, parsed and cached as it arrives; a failed batch leaves only its own spots out.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/data/klv_api.h"
#include "app/data/klv_api_request_builder.h"
#include "app/data/klv_forecast_query.h"
#include "app/data/klv_persistent_cache.h"
#include "app/forecast/gfs_data_storage_parser.h"

namespace kelvra {

class KLVForecastMultispotQuery final : public KLVForecastQueryI {
public:
    KLVForecastMultispotQuery(std::vector<std::string> spotIDs, std::int64_t fields, std::uint64_t model,
                              Date fromDate, Date toDate)
        : spotIDs_(std::move(spotIDs)), fields_(fields), model_(model), fromDate_(fromDate), toDate_(toDate) {}
    const std::vector<std::string>& spotIDs() const { return spotIDs_; }
    std::int64_t fields() const { return fields_; }
    std::uint64_t model() const { return model_; }
    Date fromDate() const { return fromDate_; }
    Date toDate() const { return toDate_; }

private:
    const std::vector<std::string> spotIDs_;
    const std::int64_t fields_;
    const std::uint64_t model_;
    const Date fromDate_;
    const Date toDate_;
};

// Spot id -> forecast; none when there is nothing.
using KLVMultispotForecasts = std::optional<std::map<std::string, GFSDataStoragePtr>>;
// Spot id -> the raw forecast value of the reply.
using KLVMultispotRawForecasts = std::map<std::string, nlohmann::json>;

class KLVForecastOnlineAPIServiceInterface {
public:
    virtual ~KLVForecastOnlineAPIServiceInterface() = default;
    virtual Promise<KLVMultispotRawForecasts> loadForecastsForMultispots(const KLVForecastMultispotQuery& query,
                                                                         bool noCache) = 0;
};

class KLVForecastOnlineCacheServiceInterface {
public:
    virtual ~KLVForecastOnlineCacheServiceInterface() = default;
    // The stored JSON text of the spot's forecast array.
    virtual std::optional<std::string> forecastDataForSpotID(const std::string& spotID, std::uint64_t model,
                                                             std::int64_t additionalFields, Date fromDate,
                                                             Date toDate) = 0;
    virtual void saveForecastData(const nlohmann::json& data, const std::string& spotID, std::uint64_t model,
                                  std::int64_t additionalFields, Date fromDate, Date toDate) = 0;
};

class KLVForecastOnlineServiceInterface {
public:
    virtual ~KLVForecastOnlineServiceInterface() = default;
    virtual Promise<KLVMultispotForecasts> forecastsFromCacheForMultispots(
        std::shared_ptr<const KLVForecastMultispotQuery> query) = 0;
    virtual Promise<KLVMultispotForecasts> forecastsForMultispots(
        std::shared_ptr<const KLVForecastMultispotQuery> query, bool canUseCache) = 0;
};

class KLVForecastOnlineAPIService final : public KLVForecastOnlineAPIServiceInterface {
public:
    KLVForecastOnlineAPIService(std::shared_ptr<KLVAPIRequestBuilder> requestBuilder, std::shared_ptr<KLVAPI> api)
        : requestBuilder_(std::move(requestBuilder)), api_(std::move(api)) {}
    const std::shared_ptr<KLVAPIRequestBuilder>& requestBuilder() const { return requestBuilder_; }
    const std::shared_ptr<KLVAPI>& api() const { return api_; }

    Promise<KLVMultispotRawForecasts> loadForecastsForMultispots(const KLVForecastMultispotQuery& query,
                                                                 bool noCache) override;
    static KLVMultispotRawForecasts p_extractForecastsFromResponse(const nlohmann::json& response);

private:
    const std::shared_ptr<KLVAPIRequestBuilder> requestBuilder_;
    const std::shared_ptr<KLVAPI> api_;
};

// The "forecastForSpots" request on the builder's instance configuration.
net::URLRequest KLVLoadForecastsForSpotIDsRequest(const KLVAPIRequestBuilder& builder,
                                                 const std::vector<std::string>& spotIDs, bool everyHours,
                                                 bool noCache, const std::string& model, Date fromDate, Date toDate);

class KLVForecastOnlineCacheService final : public KLVForecastOnlineCacheServiceInterface {
public:
    KLVForecastOnlineCacheService() : cache_(std::make_shared<KLVPersistentCache>()) {}
    explicit KLVForecastOnlineCacheService(std::shared_ptr<KLVPersistentCacheInterface> cache)
        : cache_(std::move(cache)) {}
    const std::shared_ptr<KLVPersistentCacheInterface>& cache() const { return cache_; }

    std::optional<std::string> forecastDataForSpotID(const std::string& spotID, std::uint64_t model,
                                                     std::int64_t additionalFields, Date fromDate,
                                                     Date toDate) override;
    void saveForecastData(const nlohmann::json& data, const std::string& spotID, std::uint64_t model,
                          std::int64_t additionalFields, Date fromDate, Date toDate) override;
    static std::optional<std::string> p_keyForSpotID(const std::string& spotID, std::uint64_t model,
                                                     std::int64_t additionalFields, Date fromDate, Date toDate);

private:
    const std::shared_ptr<KLVPersistentCacheInterface> cache_;
};

class KLVForecastOnlineService final : public KLVForecastOnlineServiceInterface,
                                       public std::enable_shared_from_this<KLVForecastOnlineService> {
public:
    // About 1.6 MB of reply per batch, a fifth of the JSON bound.
    static constexpr std::size_t kSpotsPerRequest = 25;
    static constexpr std::size_t kConcurrentRequests = 3;

    static std::shared_ptr<KLVForecastOnlineService> sharedInstance();
    KLVForecastOnlineService(std::shared_ptr<KLVForecastOnlineAPIServiceInterface> apiService,
                             std::shared_ptr<KLVForecastOnlineCacheServiceInterface> cacheService);

    const std::shared_ptr<KLVForecastOnlineAPIServiceInterface>& apiService() const { return apiService_; }
    const std::shared_ptr<KLVForecastOnlineCacheServiceInterface>& cacheService() const { return cacheService_; }

    Promise<KLVMultispotForecasts> forecastsFromCacheForMultispots(
        std::shared_ptr<const KLVForecastMultispotQuery> query) override;
    // Every spot of the query is asked (not only those the cache lacks), batch by batch; the
    // forecasts of the batches that answered are merged over the cached ones in the query's order.
    // Rejected only when every batch failed (with the first batch's error).
    Promise<KLVMultispotForecasts> forecastsForMultispots(std::shared_ptr<const KLVForecastMultispotQuery> query,
                                                          bool canUseCache) override;

private:
    struct BatchRun;
    using Forecasts = std::map<std::string, GFSDataStoragePtr>;

    GFSDataStorageParser& p_parser(const KLVForecastMultispotQuery& query);
    // Parses a batch's reply and stores each forecast that parses.
    Forecasts p_readBatch(const KLVForecastMultispotQuery& batch, const KLVMultispotRawForecasts& reply);
    Promise<KLVMultispotForecasts> p_loadInBatches(std::shared_ptr<const KLVForecastMultispotQuery> query,
                                                   bool noCache, Forecasts cached);
    void p_startBatch(const std::shared_ptr<BatchRun>& run, std::size_t index);

    const std::shared_ptr<KLVForecastOnlineAPIServiceInterface> apiService_;
    const std::shared_ptr<KLVForecastOnlineCacheServiceInterface> cacheService_;
    GFSDataStorageParser onlyGFSParser_;
};

}  // namespace kelvra
