/*
 * Starts the map's loads and passes their results to the output, through weak references so that a
 * late reply cannot keep the screen alive. Two devices weed out overtaken requests: a counter that
 * date replies compare themselves with, and a held promise that is rejected when a newer frame
 * load replaces it. Loading dates comes first, because it records whether they came from offline
 * data, and the frame load passes that on. The layer is kept here, while model and resolution are
 * read from the session at each load.
 */
#include "app/map/module/klv_new_map_interactor.h"

#include <algorithm>
#include <cmath>

#include "app/core/yq_location_manager.h"
#include "app/core/yq_session.h"
#include "app/data/klv_api_errors.h"
#include "app/offline/klv_offline_map_forecast_service.h"
#include "app/offline/klv_offline_mode_detector.h"
#include "app/search/klv_favorite_manager.h"
#include "app/stations/klv_meteostation_service.h"
#include "platform/foundation/notification_center.h"

namespace kelvra {

namespace {

// Compares domain and code only, so the error's text plays no part.
bool isFrameCancel(const Error& error) {
    const Error cancel = klvAPICancelError();
    return error.domain == cancel.domain && error.code == cancel.code;
}

}  // namespace

KLVNewMapInteractor::~KLVNewMapInteractor() { NotificationCenter::defaultCenter().removeObserver(this); }

// The sign tells past from coming, and loadMapDataForDate turns the seconds into hours. The
// presenter picks 43200 by default on this layer, so that entry has to stay in the list.
const std::vector<Date>& KLVNewMapInteractor::accumulationPeriods() {
    static const std::vector<Date> periods = {Date(-43200), Date(-86400), Date(-259200), Date(-432000),
                                              Date(-864000), Date(43200),  Date(86400),   Date(259200),
                                              Date(432000),  Date(864000)};
    return periods;
}

// Setting the same detector again changes nothing. A null detector ends the observation and starts
// none.
void KLVNewMapInteractor::setOfflineModeDetector(std::shared_ptr<KLVOfflineModeDetectorInterface> detector) {
    if (detector == offlineModeDetector_) return;
    auto& center = NotificationCenter::defaultCenter();
    center.removeObserver(this);
    offlineModeDetector_ = std::move(detector);
    if (!offlineModeDetector_) return;
    // Casting to void gives the address of the complete object, which can differ from the
    // interface pointer under multiple inheritance. The centre gets this address as the sender to
    // listen to.
    const void* sender = dynamic_cast<const void*>(offlineModeDetector_.get());
    // Empty until a shared pointer owns the interactor; handlers registered earlier would find
    // nothing to lock and do nothing.
    std::weak_ptr<KLVNewMapInteractor> weak = weak_from_this();
    for (const char* name :
         {KLVOfflineModeDetectorEnableOfflineModeNotification, KLVOfflineModeDetectorDisableOfflineModeNotification}) {
        center.addObserver(
            this, name,
            [weak](const Notification&) {
                if (auto self = weak.lock()) self->p_didChangeOfflineMode();
            },
            sender);
    }
}

// The model lives in the session, not here, so a choice made on the map is seen by whatever else
// reads the session.
KLVForecastModelType KLVNewMapInteractor::forecastModelType() const {
    return static_cast<KLVForecastModelType>(YQSession::session()->forecastModelType());
}

void KLVNewMapInteractor::setForecastModelType(KLVForecastModelType model) {
    YQSession::session()->setForecastModelType(model);
}

bool KLVNewMapInteractor::p_cancelFrameLoad() {
    if (!loadingPromise_) return false;
    // Must be read before the reject, after which the promise is no longer pending.
    const bool pending = loadingPromise_->isPending();
    loadingPromise_->reject(klvAPICancelError());
    loadingPromise_.reset();
    return pending;
}

void KLVNewMapInteractor::loadDates() {
    // Raised even when the answer is immediate, so that a reply still under way for the previous
    // layer or model no longer matches and is dropped.
    const std::uint64_t generation = ++datesGeneration_;
    // The rejected load reports nothing itself, since p_watchFrameLoad ignores the cancel error.
    // Without this notice the view's progress display would stay on.
    if (p_cancelFrameLoad()) {
        if (auto out = output.lock()) out->didStopLoadingMapData();
    }
    // The periods are fixed, so the output is called before this method returns; a caller must
    // have its own state ready by then.
    if (layer_ == KLVMapForecastLayerPrate) {
        if (auto out = output.lock()) out->didLoadDates(accumulationPeriods(), false);
        return;
    }
    if (!mapForecastAdapter) return;
    // Without a known location the dates are asked for at 0, 0.
    LocationCoordinate2D coordinate{0, 0};
    if (auto location = YQLocationManager::manager()->location()) coordinate = location->coordinate();
    std::weak_ptr<KLVNewMapInteractor> weak = weak_from_this();
    mapForecastAdapter->loadAvailableDatesForCoordinate(
        coordinate, forecastModelType(),
        [weak, generation](bool fromOffline, const std::vector<Date>& dates) {
            auto self = weak.lock();
            if (!self || generation != self->datesGeneration_) return;
            // Set before the output is told: the presenter answers by picking a date, and the
            // frame load this starts reads the flag.
            self->datesLoadedFromOffline_ = fromOffline;
            if (auto out = self->output.lock()) out->didLoadDates(dates, fromOffline);
        },
        [weak, generation](const Error& error) {
            auto self = weak.lock();
            if (!self || generation != self->datesGeneration_) return;
            if (auto out = self->output.lock()) out->didFailWithError(error);
        });
}

// Ends a frame load with a stop notice followed by the frame or the error. The cancel error passes
// without either: the code that cancelled starts a new load or sends the stop notice itself.
void KLVNewMapInteractor::p_watchFrameLoad(const Promise<GFSMapDataRef>& promise) {
    std::weak_ptr<KLVNewMapInteractor> weak = weak_from_this();
    promise
        .then([weak](const GFSMapDataRef& frame) {
            auto self = weak.lock();
            auto out = self ? self->output.lock() : nullptr;
            if (!out) return;
            out->didStopLoadingMapData();
            out->didLoadMapData(frame);
        })
        .catchError([weak](const Error& error) {
            if (isFrameCancel(error)) return;
            auto self = weak.lock();
            auto out = self ? self->output.lock() : nullptr;
            if (!out) return;
            out->didStopLoadingMapData();
            out->didFailWithError(error);
        });
}

void KLVNewMapInteractor::loadMapDataForDate(Date date) {
    // The result is ignored, as the new load takes over the progress display.
    p_cancelFrameLoad();
    if (!mapForecastAdapter) return;
    std::weak_ptr<KLVNewMapInteractor> weak = weak_from_this();
    KLVMapForecastProgressBlock progress = [weak](float fraction, std::uint64_t) {
        auto self = weak.lock();
        auto out = self ? self->output.lock() : nullptr;
        // Keeps the shown progress between 0.05 and 1: a fraction of 0 gives 0.05, so the bar is
        // visible from the start, and 1.2 gives 1.
        if (out) out->didUpdateLoadingProgress(std::max(std::min(static_cast<double>(fraction), 1.0), 0.05));
    };
    const auto resolution = static_cast<GFSMapDataResolution>(YQSession::session()->mapResolution());
    switch (layer_) {
    case KLVMapForecastLayerWind:
    case KLVMapForecastLayerPrateHour:
    case KLVMapForecastLayerGust: {
        // Sent before the adapter is called, so that the start notice precedes the stop notice
        // even if the load settles at once.
        if (auto out = output.lock()) out->didStartLoadingMapData();
        // The offline flag makes the frame come from the same source as the dates it was picked
        // from.
        loadingPromise_ = mapForecastAdapter->loadMapForLayer(layer_, forecastModelType(), date, resolution,
                                                              datesLoadedFromOffline_, std::move(progress));
        p_watchFrameLoad(*loadingPromise_);
        break;
    }
    case KLVMapForecastLayerPrate: {
        // The date is a period here: -259200 seconds become -72 hours. The model is fixed to
        // GFS27, whatever the session holds.
        const auto period = static_cast<std::int64_t>(std::trunc(date.seconds / 3600));
        loadingPromise_ = mapForecastAdapter->loadMapForLayer(KLVMapForecastLayerPrate, KLVForecastModelTypeGFS27,
                                                              period, resolution, std::move(progress));
        p_watchFrameLoad(*loadingPromise_);
        break;
    }
    default: break;
    }
}

// Requests do not cancel each other. The station's ID goes back with the data instead, and the
// presenter drops a reply that does not belong to the pinned station.
void KLVNewMapInteractor::loadMeteostationDataForMeteostaionID(const std::string& meteostationID) {
    if (!meteostationsService) return;
    std::weak_ptr<KLVNewMapInteractor> weak = weak_from_this();
    meteostationsService->loadMeteostationDataForID(meteostationID)
        .then([weak, meteostationID](const KLVMeteostationDataPtr& data) {
            auto self = weak.lock();
            if (auto out = self ? self->output.lock() : nullptr) out->didLoadMeteostationData(data, meteostationID);
        })
        .catchError([weak](const Error& error) {
            auto self = weak.lock();
            if (auto out = self ? self->output.lock() : nullptr) out->didFailLoadingMeteostationData(error);
        });
}

void KLVNewMapInteractor::toggleFavoritesForSpotID(const std::string& spotID) {
    KLVFavoriteManager::toggleFavoritesForSpot(spotID);
}

void KLVNewMapInteractor::toggleFavoritesForMeteostationID(const std::string& meteostationID) {
    KLVFavoriteManager::toggleFavoritesForMeteostation(meteostationID);
}

void KLVNewMapInteractor::p_didChangeOfflineMode() {
    if (!offlineMapForecastService || !offlineMapForecastService->isMapForecastEnabled()) return;
    if (!offlineModeDetector_) return;
    // Dates from the network with offline mode now active (false against true) are reloaded, as is
    // the reverse; when both agree, the dates on screen already fit.
    if (datesLoadedFromOffline_ != offlineModeDetector_->offlineModeActive()) loadDates();
}

}  // namespace kelvra
