/*
 * Turns requests for forecast dates and map frames into queries and runs them through one executor
 * chain, built in the constructor and shared by all loads. Each query is validated first, and a
 * bad one comes back as a rejected promise without reaching the executor. Replies are unwrapped on
 * different queues: dates on the main queue, frames on a background one, so code that touches
 * views with a frame must switch queues itself.
 */
#include "app/map/online/klv_online_map_forecast_service.h"

#include "app/analytics/klv_log.h"
#include "app/data/kqs_executors.h"
#include "app/map/online/kqs_map_queries.h"

namespace kelvra {

namespace {

KqsExecutorRef makeMapExecutorChain(std::shared_ptr<KwsWebService> webService,
                                    std::shared_ptr<KLVPersistentCacheInterface> cache) {
    // A null cache is replaced here, so the cache realm below is always given an object.
    if (!cache) cache = std::make_shared<KLVPersistentCache>();
    return std::make_shared<KqsSmartCacheableExecutor>(KqsMakeWebExecutor(std::move(webService)),
                                                       std::make_shared<KqsCacheRealm>(std::move(cache)),
                                                       globalQueue(QualityOfService::Background));
}

Promise<GFSMapDataRef> runFrameQuery(KqsQueryExecutorI& executor,
                                     const std::shared_ptr<const KqsMapForecastPngForDateQuery>& query) {
    if (auto error = query->validate()) return Promise<GFSMapDataRef>::rejected(*error);
    // One hand-over: the reply is unwrapped where the chain settles.
    return executor.execute(query).then(
        globalQueue(QualityOfService::Background), [](const KqsObjectRef& object) -> Promise<GFSMapDataRef> {
            // The cast gives null both for a null reply and for one of another type, so either
            // case rejects with invalidData.
            auto reply = std::dynamic_pointer_cast<const KlvMapForecastFrame>(object);
            if (!reply) return Promise<GFSMapDataRef>::rejected(KqsMakeError(KqsError::invalidData));
            return Promise<GFSMapDataRef>::resolved(reply->frame());
        });
}

}  // namespace

KlvOnlineMapForecastService::KlvOnlineMapForecastService(std::shared_ptr<KwsWebService> webService,
                                                         std::shared_ptr<KLVPersistentCacheInterface> cache)
    : executor_(makeMapExecutorChain(std::move(webService), std::move(cache))) {}

std::shared_ptr<KlvOnlineMapForecastService> KlvOnlineMapForecastService::initWithWebService(
    std::shared_ptr<KwsWebService> webService) {
    return std::make_shared<KlvOnlineMapForecastService>(std::move(webService));
}

// The coordinate is ignored: the dates asked for depend on the model alone.
Promise<std::vector<Date>> KlvOnlineMapForecastService::loadMapForecastDatesForCoordinate(LocationCoordinate2D,
                                                                                          KLVForecastModelType model) {
    auto query = std::make_shared<const KqsMapDatesQuery>(model, true);
    if (auto error = query->validate()) return Promise<std::vector<Date>>::rejected(*error);
    return KqsExecute(*executor_, query, globalQueue(QualityOfService::Background))
        .then(MainQueue::shared(), [](const std::shared_ptr<const KlvMapForecastDatesJson>& reply) {
            // A null reply becomes an empty list and still counts as success, whereas a null frame
            // reply is a failure.
            return reply ? reply->dates() : std::vector<Date>{};
        });
}

// Picks the frame by date, leaving the query's period empty. The progress block is never called.
Promise<GFSMapDataRef> KlvOnlineMapForecastService::loadMapForLayer(KLVMapForecastLayer layer,
                                                                    KLVForecastModelType model, Date date,
                                                                    GFSMapDataResolution resolution,
                                                                    KLVMapForecastProgressBlock) {
    return runFrameQuery(*executor_, std::make_shared<const KqsMapForecastPngForDateQuery>(
                                         layer, model, date, std::nullopt, resolution));
}

// Picks the frame by period instead, leaving the date empty. The query takes the period as a
// double, so 3 is passed as 3.0; whole numbers stay exact up to 2^53.
Promise<GFSMapDataRef> KlvOnlineMapForecastService::loadMapForLayer(KLVMapForecastLayer layer,
                                                                    KLVForecastModelType model, std::int64_t period,
                                                                    GFSMapDataResolution resolution,
                                                                    KLVMapForecastProgressBlock) {
    return runFrameQuery(*executor_, std::make_shared<const KqsMapForecastPngForDateQuery>(
                                         layer, model, std::nullopt, static_cast<double>(period), resolution));
}

}  // namespace kelvra
