#pragma once
// The two station queries of the station data service, both sent to the backend's RPC endpoint at
// the highest priority:
//
//   KqsStationDataQuery        GET  method=getMeteostationData&meteostationID=<id>
//                              the station's rows under the reply's "response"; kept in memory
//                              under "meteostation-<id>" for the life of the chain
//   KqsMultiStationsDataQuery  POST method=latestDataForMeteostations, JSON body
//                              {"meteostations_ids": [ids as given], "models_match_rate": true};
//                              kept in the persistent cache for 600 s per station:
//                                "latest-meteostationID:<id>"  the station's rows as received
//                                "rates-meteostationId:<id>"   its model-rate rows as received
//
// A multi-station load is answered from the persistent cache only when every station asked for
// (and, with `loadRates`, its rates too) is there: all or nothing. An identifier listed twice can
// therefore never be answered from the cache.
//
// Queries are immutable values; any thread.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/data/klv_meteostation_data.h"
#include "app/data/kqs_query.h"

namespace kelvra {

// The latest series and the model match rates of several stations, by station identifier.
class KlvMeteostationDataAndRatePack final : public KqsObject {
public:
    using DataById = std::map<std::string, std::shared_ptr<const KLVMeteostationData>>;
    using RatesById = std::map<std::string, std::shared_ptr<const KlvForecastModelRates>>;

    KlvMeteostationDataAndRatePack(DataById dataById_, RatesById ratesById_)
        : dataById(std::move(dataById_)), ratesById(std::move(ratesById_)) {}

    // The series built by the service are KlvMeteostationDataJson, the rates KlvForecastModelRatesJson.
    DataById dataById;
    RatesById ratesById;
};

// The time a station's persistent records live, in seconds.
inline constexpr double kKqsStationCacheTTL = 600;

std::string KqsStationRowsCacheKey(const std::string& stationId);   // "latest-meteostationID:%@"
std::string KqsStationRatesCacheKey(const std::string& stationId);  // "rates-meteostationId:%@"

class KqsStationDataQuery final : public KqsQuery<KLVMeteostationData>,
                                  public KqsWebQuery,
                                  public KqsCacheableQueryI {
public:
    explicit KqsStationDataQuery(std::string stationId_) : stationId(std::move(stationId_)) {}

    const std::string stationId;

    KwsRequestRef request() const override;
    KqsQueryPriority priority() const override { return KqsQueryPriority::high; }
    // The rows under "result" of the envelope's response, as a KlvMeteostationDataJson; a response
    // without an array of objects there is KqsError::invalidData; envelope errors as they come.
    Result<KqsObjectRef> parseResponse(const net::Data& data) const override;
    // Both {"meteostation-<id>"}.
    std::vector<std::string> loadKeys() const override;
    std::vector<std::string> saveKeys() const override { return loadKeys(); }
    std::string description() const override;
};

class KqsMultiStationsDataQuery final : public KqsQuery<KlvMeteostationDataAndRatePack>,
                                        public KqsWebQuery,
                                        public KqsSmartCacheableQuery {
public:
    KqsMultiStationsDataQuery(std::vector<std::string> stationsIds_, bool loadRates_, bool canUseCache_)
        : stationsIds(std::move(stationsIds_)), loadRates(loadRates_), canUseCache(canUseCache_) {}

    // In the caller's order, duplicates included.
    const std::vector<std::string> stationsIds;
    // A station counts as cached only when its rates are cached too.
    const bool loadRates;
    // False: the persistent cache is not read (it is still written).
    const bool canUseCache;

    KwsRequestRef request() const override;
    KqsQueryPriority priority() const override { return KqsQueryPriority::high; }
    // The elements of "data_for_meteostations" that name a station; a response without that array
    // of objects gives an empty pack. Envelope errors as they come.
    Result<KqsObjectRef> parseResponse(const net::Data& data) const override;
    KqsObjectRef load(KqsCache& cache) const override;
    // Every series read from rows under its rows key, every rates object under its rates key.
    Result<void> save(const KqsObjectRef& response, KqsCache& cache) const override;
    std::string description() const override;
};

}  // namespace kelvra
