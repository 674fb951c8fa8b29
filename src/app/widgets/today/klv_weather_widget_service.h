#pragma once
// The spot of the home screen's weather widget and the loading of its forecast.
//
// The spot is the one the user picked for the widget (kept in "widget_spot_id") while it is still
// stored, else the stored spot nearest to the user's position within 5 km, else a nameless place
// at the position. The service follows the position through the location manager's events and
// searches again after a move of more than 1 km. It loads three days back to five days ahead,
// hourly, model 1, with the spot attributes.
//
// Threads: public calls and location events on the main thread. The nearby answer is taken back
// to the main queue before `nearbySpot` changes and
// "KLVWeatherWidgetServiceDidUpdateNearbySpotNotification" is posted, so readers on the main
// thread never race the search queue. A load asked for while the first search is still out waits
// for its answer; a load for which no place can come gets an error at once (the background fetch
// waits for one of the two blocks).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/data/klv_forecast_executors.h"
#include "app/search/model/klv_spot_view_model.h"
#include "platform/foundation/error.h"
#include "platform/services/location_source.h"

namespace kelvra {

class UserDefaults;

inline constexpr const char* KLVWeatherWidgetServiceDidUpdateNearbySpotNotification =
    "KLVWeatherWidgetServiceDidUpdateNearbySpotNotification";

// The error of a load for which no place can be found (no location permission or no position):
// domain "KLVWeatherWidgetService", code 1, "Cant load forecast".
Error KLVWeatherWidgetServiceNoPlaceError();

class KLVWeatherWidgetService : public std::enable_shared_from_this<KLVWeatherWidgetService> {
public:
    using SpotBlock = std::function<void(const std::optional<KLVSpotViewModel>& spot)>;
    // What the service reads from elsewhere; `sharedInstance` fills them from the full forecast
    // chain, the shared location manager, the shared spot data source and the shared session.
    struct Dependencies {
        KLVForecastExecutorRef forecastExecutor;
        std::function<std::int32_t()> locationStatus;             // the location manager's `status`
        std::function<std::optional<Location>()> location;        // the location manager's `location`
        std::function<std::optional<KLVSpotViewModel>(const std::string&)> spotByID;
        std::function<void(KLVCoordinate2D, SpotBlock)> findNearbySpot;  // answers on any thread
        std::function<bool()> showWeatherWidgetOnMain;            // the session's setting
        UserDefaults* defaults = nullptr;                         // none: the standard store
    };
    using SuccessBlock = std::function<void(const GFSDataStoragePtr& forecast)>;
    using ErrorBlock = std::function<void(const Error& error)>;

    static std::shared_ptr<KLVWeatherWidgetService> sharedInstance();
    // Reads "widget_spot_id", observes the location events and, when `enabled`, looks at the
    // position at once.
    static std::shared_ptr<KLVWeatherWidgetService> create(Dependencies dependencies);
    ~KLVWeatherWidgetService();

    const KLVForecastExecutorRef& forecastExecutor() const { return deps_.forecastExecutor; }

    // The setting is on and locations are authorised (always or when in use).
    bool enabled() const;

    const std::optional<std::string>& forceSpotID() const { return forceSpotID_; }
    // Keeps it in "widget_spot_id" (none removes the key) and searches again.
    void setForceSpotID(std::optional<std::string> spotID);

    const std::optional<KLVSpotViewModel>& nearbySpot() const { return nearbySpot_; }
    const std::optional<Location>& lastUserLocation() const { return lastUserLocation_; }
    bool canUseLocation() const { return canUseLocation_; }
    bool isLoading() const { return isLoading_; }

    // Calls exactly one of the blocks, on the main queue.
    void loadForecastCanUseCache(bool canUseCache, SuccessBlock successBlock, ErrorBlock errorBlock);

    // The query of a load for `spot` at `now`: from the start of the place's day three days back
    // to the end of its day five days ahead, hourly, model 1, spot attributes.
    static std::shared_ptr<KLVForecastByCoordinateQuery> forecastQueryForSpot(const KLVSpotViewModel& spot, Date now,
                                                                              bool canUseCache);

    void p_didChangeUserLocation();
    void p_searchNearbySpot();
    void p_updateForecastForSpot(KLVSpotViewModel spot);
    void p_subscribeToNotifications();
    void p_unsubscribeFromNotifications();

    struct Key {};
    KLVWeatherWidgetService(Key, Dependencies dependencies);

private:
    struct PendingLoad {
        bool canUseCache;
        SuccessBlock success;
        ErrorBlock error;
    };
    UserDefaults& defaults() const;
    void startLoad(bool canUseCache, SuccessBlock successBlock, ErrorBlock errorBlock);
    void finishSearch();

    Dependencies deps_;
    std::optional<std::string> forceSpotID_;
    std::optional<KLVSpotViewModel> nearbySpot_;
    std::optional<Location> lastUserLocation_;
    bool canUseLocation_ = false;
    bool isLoading_ = false;
    // Nearby searches sent and not answered yet.
    int searchesInFlight_ = 0;
    std::vector<PendingLoad> pendingLoads_;
};

}  // namespace kelvra
