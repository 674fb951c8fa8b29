/*
 * Decides which place the weather widget shows and loads the forecast for it. A location event or
 * a change of the forced spot leads to `p_searchNearbySpot`, whose result goes through
 * `p_updateForecastForSpot`: it stores the place, posts the notice and lets `finishSearch` release
 * the waiting loads. A load goes straight to `startLoad` when a place is known, otherwise it is
 * queued and sets off a search itself. The place, the queue and the count of open searches are
 * plain members without a lock, so they must be touched on the main thread only.
 */
#include "app/widgets/today/klv_weather_widget_service.h"

#include "app/analytics/klv_log.h"
#include "app/core/yq_location_manager.h"
#include "app/core/yq_session.h"
#include "app/data/klv_spot_data_source.h"
#include "app/offline/klv_forecast_executor.h"
#include "platform/foundation/calendar.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/user_defaults.h"

namespace kelvra {

namespace {

constexpr const char* kWidgetSpotIDKey = "widget_spot_id";
constexpr double kResearchDistanceMeters = 1000;
constexpr double kNearbySpotMaxDistanceMeters = 5000;

// 3 and 4 are the two authorised values (always and when in use). 1 and 2 are treated as refused
// in `loadForecastCanUseCache`.
bool weatherWidgetStatusAllowsLocation(std::int32_t status) { return status == 3 || status == 4; }

}  // namespace

Error KLVWeatherWidgetServiceNoPlaceError() { return Error::make("KLVWeatherWidgetService", 1, "Cant load forecast"); }

std::shared_ptr<KLVWeatherWidgetService> KLVWeatherWidgetService::sharedInstance() {
    static OnceToken token;
    static std::shared_ptr<KLVWeatherWidgetService> instance;
    dispatchOnce(token, [] {
        Dependencies deps;
        deps.forecastExecutor = KLVForecastExecutor::fullPipelineInstance();
        // The lambdas ask the shared objects at the time of each call, so the service sees the
        // current status and position rather than those at creation.
        deps.locationStatus = [] { return YQLocationManager::manager()->status(); };
        deps.location = [] { return YQLocationManager::manager()->location(); };
        deps.spotByID = [](const std::string& spotID) { return KLVSpotDataSource::sharedDataSource().spotByID(spotID); };
        deps.findNearbySpot = [](KLVCoordinate2D coordinate, SpotBlock block) {
            KLVSpotDataSource::sharedDataSource().findNearbySpot(coordinate, std::move(block));
        };
        deps.showWeatherWidgetOnMain = [] { return YQSession::session()->showWeatherWidgetOnMain(); };
        instance = create(std::move(deps));
    });
    return instance;
}

std::shared_ptr<KLVWeatherWidgetService> KLVWeatherWidgetService::create(Dependencies dependencies) {
    // Subscribing needs `shared_from_this`, which does not work inside a constructor, so the setup
    // is done here once the shared pointer exists.
    auto service = std::make_shared<KLVWeatherWidgetService>(Key{}, std::move(dependencies));
    // Must come before the first search, which tries the forced spot ahead of the position.
    service->forceSpotID_ = service->defaults().string(kWidgetSpotIDKey);
    service->p_subscribeToNotifications();
    if (service->enabled()) service->p_didChangeUserLocation();
    return service;
}

KLVWeatherWidgetService::KLVWeatherWidgetService(Key, Dependencies dependencies) : deps_(std::move(dependencies)) {}

KLVWeatherWidgetService::~KLVWeatherWidgetService() { NotificationCenter::defaultCenter().removeObserver(this); }

UserDefaults& KLVWeatherWidgetService::defaults() const {
    return deps_.defaults ? *deps_.defaults : UserDefaults::standard();
}

bool KLVWeatherWidgetService::enabled() const {
    // A missing setting function counts as on, but a missing status function counts as not
    // authorised.
    const bool setting = deps_.showWeatherWidgetOnMain ? deps_.showWeatherWidgetOnMain() : true;
    return setting && deps_.locationStatus && weatherWidgetStatusAllowsLocation(deps_.locationStatus());
}

void KLVWeatherWidgetService::setForceSpotID(std::optional<std::string> spotID) {
    forceSpotID_ = std::move(spotID);
    if (forceSpotID_) defaults().setString(kWidgetSpotIDKey, *forceSpotID_);
    else defaults().remove(kWidgetSpotIDKey);
    // Searches directly rather than through `p_didChangeUserLocation`, whose distance check would
    // skip the search when the user has not moved.
    p_searchNearbySpot();
}

void KLVWeatherWidgetService::p_subscribeToNotifications() {
    NotificationCenter::defaultCenter().addObserver<KLVWeatherWidgetService>(
        shared_from_this(), kEventLocationManagerDidUpdateLocation,
        [](KLVWeatherWidgetService& service, const Notification&) { service.p_didChangeUserLocation(); });
}

void KLVWeatherWidgetService::p_unsubscribeFromNotifications() {
    NotificationCenter::defaultCenter().removeObserver(this, kEventLocationManagerDidUpdateLocation);
}

void KLVWeatherWidgetService::p_didChangeUserLocation() {
    canUseLocation_ = deps_.locationStatus && weatherWidgetStatusAllowsLocation(deps_.locationStatus());
    const auto location = deps_.location ? deps_.location() : std::nullopt;
    // A short move keeps the place, unless there is none and none is on its way (the permission
    // came back after it was lost, say): then the same position is searched again.
    const bool placeKnownOrComing = nearbySpot_ || searchesInFlight_ > 0;
    // The distance is taken from the position last searched, not from the last event, so short
    // moves add up: after three steps of 400 m in a straight line the distance is 1200 m and a new
    // search starts.
    if (lastUserLocation_ && location && placeKnownOrComing &&
        lastUserLocation_->distanceFromLocation(*location) <= kResearchDistanceMeters) {
        return;
    }
    p_searchNearbySpot();
}

void KLVWeatherWidgetService::p_searchNearbySpot() {
    // A forced spot that is no longer stored falls through to the search by position, while its ID
    // stays set and is tried again next time.
    if (forceSpotID_) {
        nearbySpot_ = deps_.spotByID ? deps_.spotByID(*forceSpotID_) : std::nullopt;
        if (nearbySpot_) {
            p_updateForecastForSpot(*nearbySpot_);
            return;
        }
    }
    if (!canUseLocation_) {
        // Without permission the old place is dropped, and the waiting loads fail unless an
        // earlier search is still out.
        nearbySpot_.reset();
        finishSearch();
        return;
    }
    const auto location = deps_.location ? deps_.location() : std::nullopt;
    if (!location || !deps_.findNearbySpot) {
        finishSearch();
        return;
    }
    // Recorded when the search is sent, not when it is answered, so that events arriving in
    // between are compared with this position.
    lastUserLocation_ = location;
    const Location searchedAt = *location;
    ++searchesInFlight_;
    std::weak_ptr<KLVWeatherWidgetService> weak = weak_from_this();
    deps_.findNearbySpot({searchedAt.coordinate().latitude, searchedAt.coordinate().longitude},
                         [weak, searchedAt](const std::optional<KLVSpotViewModel>& found) {
                             // The answer may come on any thread, so the work moves to the main
                             // queue before the members are touched. The weak pointer lets the
                             // service go away while a search is out.
                             MainQueue::shared().async([weak, searchedAt, found] {
                                 auto self = weak.lock();
                                 if (!self) return;
                                 --self->searchesInFlight_;
                                 KLVSpotViewModel spot;
                                 // A spot 4.2 km away is taken. One 6 km away, or no spot at all,
                                 // gives a nameless place at the searched position, whose query
                                 // then carries no spot ID.
                                 if (found && found->location().distanceFromLocation(searchedAt) <=
                                                  kNearbySpotMaxDistanceMeters) {
                                     spot = *found;
                                 } else {
                                     spot.lat = searchedAt.coordinate().latitude;
                                     spot.lon = searchedAt.coordinate().longitude;
                                     spot.type = KLVSpotViewModelTypeSpot;
                                 }
                                 self->p_updateForecastForSpot(std::move(spot));
                             });
                         });
}

void KLVWeatherWidgetService::p_updateForecastForSpot(KLVSpotViewModel spot) {
    // Stored before the notice is posted, because observers read `nearbySpot` and may ask for a
    // load at once, which then starts without queueing.
    nearbySpot_ = std::move(spot);
    KLVLogMessage(KlgLogLevel::info, __func__, nullptr, "Spot changed");
    NotificationCenter::defaultCenter().post({KLVWeatherWidgetServiceDidUpdateNearbySpotNotification, {}, nullptr, {}});
    finishSearch();
}

// Hands the loads that waited for a place to it, or fails them once no place can come.
void KLVWeatherWidgetService::finishSearch() {
    if (pendingLoads_.empty() || (!nearbySpot_ && searchesInFlight_ > 0)) return;
    // The queue is emptied before any block runs, since a block may ask for another load and add
    // to `pendingLoads_` during the loop.
    auto loads = std::move(pendingLoads_);
    pendingLoads_.clear();
    for (auto& load : loads) {
        if (nearbySpot_) startLoad(load.canUseCache, std::move(load.success), std::move(load.error));
        else if (load.error) load.error(KLVWeatherWidgetServiceNoPlaceError());
    }
}

void KLVWeatherWidgetService::loadForecastCanUseCache(bool canUseCache, SuccessBlock successBlock,
                                                      ErrorBlock errorBlock) {
    if (!nearbySpot_) {
        // Queued before the search, because a stored forced spot is found within the next call,
        // and `finishSearch` then starts this load straight away.
        pendingLoads_.push_back({canUseCache, std::move(successBlock), std::move(errorBlock)});
        p_didChangeUserLocation();
        // A load asked for before the first search has answered (the home at start) waits for
        // the place. One asked before the permission was answered, or before the first position
        // came, fails, and the place's notice brings the next load: only a refused permission is
        // a failure worth an error line.
        if (!nearbySpot_ && searchesInFlight_ == 0) {
            const auto status = deps_.locationStatus ? deps_.locationStatus() : 0;
            const bool refused = status == 1 || status == 2;
            KLVLogMessage(refused ? KlgLogLevel::error : KlgLogLevel::debug, __func__, nullptr,
                          refused ? "Cant load forecast" : "No place for the forecast yet");
        }
        finishSearch();
        return;
    }
    startLoad(canUseCache, std::move(successBlock), std::move(errorBlock));
}

std::shared_ptr<KLVForecastByCoordinateQuery> KLVWeatherWidgetService::forecastQueryForSpot(
    const KLVSpotViewModel& spot, Date now, bool canUseCache) {
    const Calendar calendar(spot.timeZone().value_or(TimeZone::system()));
    // Day limits are those of the place's time zone, or the system's if it is unknown. The offsets
    // are 3 and 5 times 86400 seconds: for the 10th at 14:00 the range runs from the 7th at 00:00
    // to the 15th at 23:59:59. Being fixed seconds, they shift by an hour across a clock change.
    const Date from = calendar.startOfDay(now) - 259200;
    const Date to = calendar.dateBySettingTime(now, 23, 59, 59) + 432000;
    std::optional<std::string> spotId;
    if (!spot.ID.empty()) spotId = spot.ID;
    return std::make_shared<KLVForecastByCoordinateQuery>(
        KLVForecastCoordinate{spot.lat, spot.lon}, 3600, std::vector<std::uint64_t>{1},
        KLVForecastFieldSpotAttributes | 2, spotId, from, to, canUseCache);
}

// Needs `nearbySpot_` to be set, as it is read without a check; both callers test it first.
void KLVWeatherWidgetService::startLoad(bool canUseCache, SuccessBlock successBlock, ErrorBlock errorBlock) {
    isLoading_ = true;
    auto query = forecastQueryForSpot(*nearbySpot_, Date::now(), canUseCache);
    std::weak_ptr<KLVWeatherWidgetService> weak = weak_from_this();
    deps_.forecastExecutor->executeQuery(query)
        .then([weak, successBlock](const KLVForecastResponsePtr& response) {
            // The caller's blocks are held by the callbacks themselves, so they still run if the
            // service is gone; just the flag is skipped.
            if (auto self = weak.lock()) self->isLoading_ = false;
            // A null response still counts as success, so success blocks must be ready for a null
            // forecast.
            if (successBlock) successBlock(response ? response->forecast() : nullptr);
        })
        .catchError([weak, errorBlock](const Error& error) {
            if (auto self = weak.lock()) self->isLoading_ = false;
            if (errorBlock) errorBlock(error);
        });
}

}  // namespace kelvra
