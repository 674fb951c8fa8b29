/*
 * Finds the user's position, the default and nearby spots and one low-resolution wind frame for
 * the map widget, and reports them to a weakly held output. A load runs in two steps, the
 * available dates and then the frame of the first date, with `isLoading_` letting one load run at
 * a time. Location updates retry the load while no frame is stored and look for a nearby spot
 * again. State is stored before the output is told, because the presenter reads it back from here
 * during the callback. The object must be owned by a `shared_ptr` before `start`.
 */
#include "app/widgets/weather_map/klv_weather_map_widget_interactor.h"

#include "app/core/klv_run_on_main_thread.h"
#include "app/core/yq_location_manager.h"
#include "app/data/klv_spot_data_source.h"
#include "app/map/klv_simple_map_view_controller.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/notification_center.h"

namespace kelvra {

namespace {

// Each empty service is filled on its own. The defaults ask the shared objects at call time, so
// status and position are current on every call.
KLVWeatherMapWidgetInteractor::Services weatherMapServicesWithDefaults(KLVWeatherMapWidgetInteractor::Services s) {
    if (!s.authorizationStatus) s.authorizationStatus = [] { return YQLocationManager::manager()->status(); };
    if (!s.location) s.location = [] { return YQLocationManager::manager()->location(); };
    if (!s.spotByID)
        s.spotByID = [](const std::string& id) { return KLVSpotDataSource::sharedDataSource().spotByID(id); };
    if (!s.findNearbySmartSpot)
        s.findNearbySmartSpot = [](KLVCoordinate2D location,
                                   std::function<void(const std::optional<KLVSpotViewModel>&)> block) {
            KLVSpotDataSource::sharedDataSource().findNearbySmartSpot(location, std::move(block));
        };
    return s;
}

}  // namespace

KLVWeatherMapWidgetInteractor::KLVWeatherMapWidgetInteractor() : KLVWeatherMapWidgetInteractor(Services{}) {}

KLVWeatherMapWidgetInteractor::KLVWeatherMapWidgetInteractor(Services services)
    : services_(weatherMapServicesWithDefaults(std::move(services))) {}

KLVWeatherMapWidgetInteractor::~KLVWeatherMapWidgetInteractor() {
    if (observing_) NotificationCenter::defaultCenter().removeObserver(this);
}

void KLVWeatherMapWidgetInteractor::start() {
    // Looked up again on each start, so a spot added to the catalogue since the last one is found.
    defaultSpot_ = services_.spotByID(kDefaultSpotID);
    // A catalogue without the default spot: the simple map's own starting point.
    const LocationCoordinate2D around =
        defaultSpot_ ? LocationCoordinate2D{defaultSpot_->lat, defaultSpot_->lon}
                     : LocationCoordinate2D{KLVSimpleMapViewController::kStartLatitude,
                                            KLVSimpleMapViewController::kStartLongitude};
    p_loadMapDataForCoordinate(around);
    // Comes after the load: its own attempt for the user's position is dropped while the first is
    // under way, and goes ahead if that one has already failed.
    startObserveUserLocation();
}

void KLVWeatherMapWidgetInteractor::startObserveUserLocation() {
    // Stands before the `observing_` check, so a repeated call can still retry a missing frame
    // without subscribing twice.
    if (!mapData_ && canUseLocation()) {
        if (const auto here = userLocation()) p_loadMapDataForCoordinate(here->coordinate());
    }
    if (observing_) return;
    observing_ = true;
    NotificationCenter::defaultCenter().addObserver<KLVWeatherMapWidgetInteractor>(
        shared_from_this(), kEventLocationManagerDidUpdateLocation,
        [](KLVWeatherMapWidgetInteractor& self, const Notification&) { self.p_didChangeUserLocation(); });
}

// Loads and spot searches already under way are not cancelled and still report to the output.
void KLVWeatherMapWidgetInteractor::stopObserveUserLocation() {
    if (!observing_) return;
    observing_ = false;
    NotificationCenter::defaultCenter().removeObserver(this);
}

bool KLVWeatherMapWidgetInteractor::canUseLocation() const {
    const std::int32_t status = services_.authorizationStatus();
    // Any other status counts as no permission, and the widget then stands for the default spot.
    return status == 3 || status == 4;
}

// Does not check permission; callers that depend on it ask `canUseLocation` first.
std::optional<Location> KLVWeatherMapWidgetInteractor::userLocation() const { return services_.location(); }

void KLVWeatherMapWidgetInteractor::p_loadMapDataForCoordinate(LocationCoordinate2D coordinate) {
    // Sets the flag and tests its old value in one atomic step, so two callers cannot both begin.
    // Every ending must clear it again, through `p_fail` or the frame's completion, or no later
    // load could start.
    if (isLoading_.exchange(true)) return;
    // Before the adapter check, so the spot search runs even when the map data cannot be loaded.
    p_updateNearbySpot();
    if (!mapForecastAdapter) {
        p_fail(Error::make("NSCocoaErrorDomain", kNoDatesErrorCode, localizedString("unknown_error")));
        return;
    }
    std::weak_ptr<KLVWeatherMapWidgetInteractor> weak = weak_from_this();
    mapForecastAdapter->loadAvailableDatesForCoordinate(
        coordinate, KLVForecastModelTypeGFS27,
        [weak](bool fromOffline, const std::vector<Date>& dates) {
            if (auto self = weak.lock()) self->p_didLoadDates(fromOffline, dates);
        },
        [weak](const Error& error) {
            if (auto self = weak.lock()) self->p_fail(error);
        });
}

void KLVWeatherMapWidgetInteractor::p_didLoadDates(bool fromOffline, const std::vector<Date>& dates) {
    if (dates.empty()) {
        p_fail(Error::make("NSCocoaErrorDomain", kNoDatesErrorCode, localizedString("unknown_error")));
        return;
    }
    // The frame's completion keeps the interactor until the frame is in.
    auto self = shared_from_this();
    std::weak_ptr<KLVWeatherMapWidgetInteractor> weak = self;
    // `fromOffline` from the dates step is passed on, so the frame is asked for from the same
    // source as its date.
    mapForecastAdapter->loadForecastFromOffline(
        fromOffline, dates.front(), GFSMapDataResolutionLow,
        [self, fromOffline](const GFSMapDataRef& frame) {
            MainQueue::shared().async([self, fromOffline, frame] {
                // Stored before the flag is cleared below: whoever then finds the flag free also
                // sees the frame and does not load again. A null frame counts as none, so the next
                // location update tries once more.
                self->mapData_ = frame;
                self->isMapDataFromOffline_ = fromOffline;
                KLVRunOnMainThread([self, frame, fromOffline] {
                    if (auto out = self->output.lock()) out->didChangeMapData(frame, fromOffline);
                });
                self->isLoading_ = false;
            });
        },
        [weak](const Error& error) {
            if (auto strong = weak.lock()) strong->p_fail(error);
        });
}

void KLVWeatherMapWidgetInteractor::p_fail(const Error& error) {
    // Cleared at once, not inside the main-thread block, so a new attempt need not wait until the
    // output has heard of the failure. A frame from an earlier load is kept.
    isLoading_ = false;
    std::weak_ptr<KLVWeatherMapWidgetInteractor> weak = weak_from_this();
    KLVRunOnMainThread([weak, error] {
        auto self = weak.lock();
        if (!self) return;
        if (auto out = self->output.lock()) out->didFailWithError(error);
    });
}

void KLVWeatherMapWidgetInteractor::p_didChangeUserLocation() {
    // After a failed first load, the first update with permission starts a new one around the
    // user; once a frame is stored, moving loads nothing more.
    if (!mapData_ && canUseLocation()) {
        if (const auto here = userLocation()) p_loadMapDataForCoordinate(here->coordinate());
    }
    std::weak_ptr<KLVWeatherMapWidgetInteractor> weak = weak_from_this();
    KLVRunOnMainThread([weak] {
        auto self = weak.lock();
        if (!self) return;
        // The position is read when the block runs, so the output gets the one current then,
        // possibly none.
        if (auto out = self->output.lock()) out->didChangeUserLocation(self->userLocation());
        self->p_updateNearbySpot();
    });
}

void KLVWeatherMapWidgetInteractor::p_updateNearbySpot() {
    const auto here = userLocation();
    // The spot found earlier stays in place.
    if (!here) return;  // nothing to look around
    std::weak_ptr<KLVWeatherMapWidgetInteractor> weak = weak_from_this();
    services_.findNearbySmartSpot(
        {here->coordinate().latitude, here->coordinate().longitude},
        [weak](const std::optional<KLVSpotViewModel>& spot) {
            KLVRunOnMainThread([weak, spot] {
                auto self = weak.lock();
                if (!self) return;
                // An empty result replaces the earlier spot too, and is still reported so that the
                // rows follow.
                self->nearbySpot_ = spot;
                if (auto out = self->output.lock()) out->didLoadNearbySpot(spot);
            });
        });
}

}  // namespace kelvra
