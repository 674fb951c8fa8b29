/*
 * Supplies the map with forecast dates and frames from either the online service or the stored
 * offline pack. For dates the adapter chooses the source itself, and the first argument of the
 * completion is true when the pack answered. For frames the caller chooses through fromOffline,
 * and a failed online frame is not replaced by one from the pack. Pack frames are read on a
 * background queue, decoded on the main queue and delivered through a promise. The adapter keeps
 * nothing between calls but its three services.
 */
#include "app/map/klv_map_forecast_adapter.h"

#include "app/data/kws_web_service.h"
#include "app/map/online/kqs_map_queries.h"
#include "app/offline/klv_offline_map_forecast_service.h"
#include "app/offline/klv_offline_mode_detector.h"
#include "platform/net/url_error.h"

namespace kelvra {

namespace {

// A pack frame: any bytes that decode into a frame with pixels (no size floor).
Result<GFSMapDataRef> decodePackFrame(const net::Data& bytes) {
    auto reply = KlvMapForecastFrame::decode(bytes, 0);
    // A decoding failure is returned as the Result's error, which p_packFrameForDate turns into a
    // rejected promise.
    if (!reply) return reply.error();
    return (*reply)->frame();
}

}  // namespace

std::shared_ptr<KLVMapForecastAdapter> KLVMapForecastAdapter::sharedInstance() {
    // A function-local static is initialised once even if several threads make the first call. The
    // instance must be owned by a shared_ptr, since weak_from_this is used when dates are loaded.
    static const auto instance = std::make_shared<KLVMapForecastAdapter>(
        KLVOfflineModeDetector::sharedInstance(), KLVOfflineMapForecastService::sharedInstance(),
        KlvOnlineMapForecastService::initWithWebService(KwsWebServiceOnUrlSession::shared()));
    return instance;
}

KLVMapForecastAdapter::KLVMapForecastAdapter(
    std::shared_ptr<KLVOfflineModeDetectorInterface> offlineDetector,
    std::shared_ptr<KLVOfflineMapForecastServiceInterface> offlineMapForecastService,
    std::shared_ptr<KLVOnlineMapForecastServiceInterface> onlineMapForecastService)
    : offlineDetecor_(std::move(offlineDetector)), offlineMapForecastService_(std::move(offlineMapForecastService)),
      onlineMapForecastService_(std::move(onlineMapForecastService)) {}

std::vector<Date> KLVMapForecastAdapter::p_packDates() const {
    auto pack = offlineMapForecastService_->mapForecastPack();
    // An empty list stands both for a missing pack and for a pack without dates; callers cannot
    // tell the two apart.
    return pack && pack->dates ? *pack->dates : std::vector<Date>{};
}

void KLVMapForecastAdapter::loadAvailableDatesForCoordinate(LocationCoordinate2D coordinate,
                                                            KLVForecastModelType model, DatesCompletion completion,
                                                            ErrorBlock errorBlock) {
    // Both conditions are needed: in offline mode with the map forecast disabled, the online
    // service is still asked. When both hold, completion runs on the caller's thread before this
    // method returns, whereas online results arrive through the main queue.
    if (offlineDetecor_->offlineModeActive() && offlineMapForecastService_->isMapForecastEnabled()) {
        if (completion) completion(true, p_packDates());
        return;
    }
    // Weak, so a pending request does not keep the adapter alive. If the adapter is gone when the
    // request fails, the error goes to errorBlock with no attempt at the pack.
    std::weak_ptr<KLVMapForecastAdapter> weakSelf = weak_from_this();
    onlineMapForecastService_->loadMapForecastDatesForCoordinate(coordinate, model)
        .then(MainQueue::shared(),
              [completion](const std::vector<Date>& dates) {
                  if (completion) completion(false, dates);
              })
        .catchError(MainQueue::shared(), [weakSelf, completion, errorBlock](const Error& error) {
            auto self = weakSelf.lock();
            // The pack stands in only when the network failed: a server that answered with an
            // error is online, and the map says what failed rather than showing "Offline".
            if (self && net::isConnectivityError(error) && self->offlineMapForecastService_->isMapForecastEnabled()) {
                // The network error ends here: the caller receives true with the pack's dates,
                // which may be an empty list, and errorBlock is not called.
                if (completion) completion(true, self->p_packDates());
                return;
            }
            if (errorBlock) errorBlock(error);
        });
}

void KLVMapForecastAdapter::loadForecastFromOffline(bool fromOffline, Date date, GFSMapDataResolution resolution,
                                                    FrameCompletion completion, ErrorBlock errorBlock) {
    // This route is fixed to the wind layer, and online to the GFS27 model. The resolution counts
    // only online, because the pack is looked up by date alone.
    auto frame = fromOffline ? p_packFrameForDate(date)
                             : onlineMapForecastService_->loadMapForLayer(KLVMapForecastLayerWind,
                                                                          KLVForecastModelTypeGFS27, date, resolution, {});
    // A failed pack read reports on a background queue, as the pack does.
    DispatchQueue& errorQueue = fromOffline ? globalQueue(QualityOfService::Background) : MainQueue::shared();
    // The completion runs on the main queue for either source, but with fromOffline true the
    // errorBlock does not, so one that touches views has to switch queues itself.
    frame
        .then(MainQueue::shared(),
              [completion](const GFSMapDataRef& map) {
                  if (completion) completion(map);
              })
        .catchError(errorQueue, [errorBlock](const Error& error) {
            if (errorBlock) errorBlock(error);
        });
}

Promise<GFSMapDataRef> KLVMapForecastAdapter::loadMapForLayer(KLVMapForecastLayer layer, KLVForecastModelType model,
                                                              std::int64_t period, GFSMapDataResolution resolution,
                                                              KLVMapForecastProgressBlock progressBlock) {
    // A frame asked for by period comes from the online service even in offline mode; the pack is
    // reached only through the overload that takes a date.
    return onlineMapForecastService_->loadMapForLayer(layer, model, period, resolution, std::move(progressBlock));
}

Promise<GFSMapDataRef> KLVMapForecastAdapter::loadMapForLayer(KLVMapForecastLayer layer, KLVForecastModelType model,
                                                              Date date, GFSMapDataResolution resolution,
                                                              bool fromOffline,
                                                              KLVMapForecastProgressBlock progressBlock) {
    // The pack is used for wind only, so another layer goes online even when fromOffline is true.
    if (layer != KLVMapForecastLayerWind || !fromOffline) {
        return onlineMapForecastService_->loadMapForLayer(layer, model, date, resolution, std::move(progressBlock));
    }
    // The model, resolution and progress block play no part from here on, so a pack read reports
    // no progress.
    return p_packFrameForDate(date);
}

Promise<GFSMapDataRef> KLVMapForecastAdapter::p_packFrameForDate(Date date) {
    Promise<GFSMapDataRef> promise;
    // The task captures the service rather than this, so the read can finish after the adapter is
    // destroyed. The promise is captured by copy, and settling a copy settles the one returned
    // below.
    globalQueue(QualityOfService::Background).async([offline = offlineMapForecastService_, date, promise] {
        offline->loadMapForecastForDate(
            date,
            [promise](const net::Data& bytes) {
                // The bytes are captured by copy because the reference may not outlive the
                // callback, while decoding waits for its turn on the main queue.
                MainQueue::shared().async([bytes, promise] {
                    auto frame = decodePackFrame(bytes);
                    if (frame) {
                        promise.fulfill(*frame);
                    } else {
                        promise.reject(frame.error());
                    }
                });
            },
            [promise](const Error& error) { promise.reject(error); });
    });
    // Returned without waiting for the read. Frames and decoding errors settle it from the main
    // queue, a read error from whichever queue the service reports on.
    return promise;
}

}  // namespace kelvra
