/*
 * Sends station queries through one chain of executors and gives each reply back in the type its
 * query declares. Both load methods only build a query and pass it to runStationQuery, so caching
 * and transport are settled once, when the constructor builds the chain.
 */
#include "app/stations/klv_meteostation_service.h"

#include "app/analytics/klv_log.h"
#include "app/data/kqs_executors.h"
#include "app/data/kws_web_service.h"

namespace kelvra {

namespace {

// The persistent cache wraps the memory-cached web executor, so a query meets the persistent layer
// first. The cache's own work is given the background queue.
KqsExecutorRef makeStationExecutorChain(std::shared_ptr<KwsWebService> webService,
                                        std::shared_ptr<KLVPersistentCacheInterface> cache) {
    if (!cache) cache = std::make_shared<KLVPersistentCache>();
    return std::make_shared<KqsSmartCacheableExecutor>(KqsMakeMemoryCachedWebExecutor(std::move(webService)),
                                                       std::make_shared<KqsCacheRealm>(std::move(cache)),
                                                       globalQueue(QualityOfService::Background));
}

// The chain's reply as the query's reply type; a reply of another type is invalid data.
template <typename Q>
Promise<std::shared_ptr<const typename Q::Response>> runStationQuery(KqsQueryExecutorI& executor,
                                                                     std::shared_ptr<const Q> query) {
    using Ref = std::shared_ptr<const typename Q::Response>;
    // The chain answers with a general object, so the cast picks the query's own reply type. A
    // null object fails the cast as well and is rejected in the same way.
    return executor.execute(query).then(globalQueue(QualityOfService::Background),
                                        [](const KqsObjectRef& object) -> Promise<Ref> {
                                            auto reply = std::dynamic_pointer_cast<const typename Q::Response>(object);
                                            if (!reply) return Promise<Ref>::rejected(KqsMakeError(KqsError::invalidData));
                                            return Promise<Ref>::resolved(std::move(reply));
                                        });
}

}  // namespace

std::shared_ptr<KlvMeteostationService> KlvMeteostationService::sharedInstance() {
    // The language makes this initialisation happen once even when several threads call first. No
    // arguments are passed, so both defaults apply.
    static const auto shared = std::make_shared<KlvMeteostationService>();
    return shared;
}

KlvMeteostationService::KlvMeteostationService(std::shared_ptr<KwsWebService> webService,
                                               std::shared_ptr<KLVPersistentCacheInterface> cache)
    : executor_(makeStationExecutorChain(std::move(webService), std::move(cache))) {}

Promise<KLVMeteostationDataRef> KlvMeteostationService::loadMeteostationDataForID(const std::string& meteostationID) {
    return runStationQuery(*executor_, std::make_shared<const KqsStationDataQuery>(meteostationID));
}

Promise<KlvMeteostationDataAndRatePackRef> KlvMeteostationService::loadDataForMeteostationIDs(
    const std::vector<std::string>& meteostationIDs, bool loadRates, bool canUseCache) {
    return runStationQuery(*executor_,
                           std::make_shared<const KqsMultiStationsDataQuery>(meteostationIDs, loadRates, canUseCache));
}

}  // namespace kelvra
