#pragma once
// Loads what the favourites widget shows. Every fresh list of items (the favourites, or the
// popular spots) is ordered pinned first (the latest pin first), the rest by distance when a
// position may be used, else by favourite count; then the forecasts of the spots (one multi-spot
// request, the cache first) and the latest readings of the stations (one request) are loaded into
// one state, which is changed in place and sent again after each step. With the bar type 0
// nothing is loaded. The refresh flag of the state tells whether a load left some item without
// data.
//
// Threads: the state, the item maps and the refresh flags live on the main thread; lists, loads
// and the reachable handler arriving elsewhere hop to it first.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/data/klv_multi_spot_forecast.h"
#include "app/stations/klv_meteostation_service.h"
#include "app/widgets/favorites/klv_favorites_widget_state.h"
#include "app/widgets/spots_list/klv_spots_widget_interactor.h"

namespace kelvra {

namespace net {
class ReachabilityMonitor;
}  // namespace net

class KLVFavoritesWidgetInteractorInput {
public:
    virtual ~KLVFavoritesWidgetInteractorInput() = default;
    // Reloads forecasts and station readings; animated: while the state has no forecasts (no
    // readings) at all, every spot (station) row shows a spinner meanwhile.
    virtual void loadForecastsAnimated(bool animated) = 0;
    // Items are named by their key (`KLVSpotsWidgetState::keyForSpot`: a spot's id,
    // "meteostation:<id>" for a station), since a spot and a station may share an id.
    virtual void setSpotWithID(const std::string& itemKey, bool pinned) = 0;
    virtual void deleteFromFavoritesSpotWithID(const std::string& itemKey) = 0;
    // The pin of the item on show; false when it is not on show.
    virtual bool isPinnedSpotWithID(const std::string& itemKey) const = 0;
};

class KLVFavoritesWidgetInteractor : public KLVSpotsWidgetInteractor, public KLVFavoritesWidgetInteractorInput {
public:
    static constexpr const char* kColorProfilesDidUpdate = "KLVColorProfileManagerDidUpdateLocalProfilesNotification";
    static constexpr const char* kFavoritesWidgetDidChange = "KLVSessionDidChangeFavoritesWidgetNotification";
    static constexpr const char* kUnitDidChange = "kEventDidUnitChanged";

    // What the widget loads with; every empty member takes the application's own.
    struct FavoritesServices {
        std::shared_ptr<KLVForecastOnlineServiceInterface> forecastService;
        std::shared_ptr<KLVMeteostationsServiceInterface> meteostationsService;
        // The session's favourites-widget bar type (0 off).
        std::function<std::int64_t()> barType;
        // A monitor of the internet connection (not started).
        std::function<std::shared_ptr<net::ReachabilityMonitor>()> makeReachability;
        // The favourite manager's pin and removals.
        std::function<void(const std::string& itemID, std::int32_t type, bool pinned)> setPinned;
        std::function<void(const std::string& spotID)> toggleSpot;
        std::function<void(const std::string& stationID)> toggleMeteostation;
        // Hands work to the main thread (KLVRunOnMainThread by default).
        std::function<void(std::function<void()>)> runOnMain;
    };

    // Starts the reachability monitor when the bar type is not 0.
    static std::shared_ptr<KLVFavoritesWidgetInteractor> create(Services services = {},
                                                               FavoritesServices favorites = {});
    KLVFavoritesWidgetInteractor(Services services, FavoritesServices favorites);
    ~KLVFavoritesWidgetInteractor() override;

    // --- Interactor input.
    void subscribeToUpdates() override;
    void unsubscribeFromUpdates() override;
    std::optional<KLVSpotViewModel> spotByID(const std::string& key) const override;
    void handleSpots(const std::vector<KLVSpotViewModel>& spots, std::int64_t sortType,
                     std::uint64_t limit = 0) override;
    void loadForecastsAnimated(bool animated) override;
    void setSpotWithID(const std::string& itemKey, bool pinned) override;
    void deleteFromFavoritesSpotWithID(const std::string& itemKey) override;
    bool isPinnedSpotWithID(const std::string& itemKey) const override;

    const KLVFavoritesWidgetStatePtr& favoritesState() const { return lastState_; }
    bool canRefreshSpotsForecasts() const { return canRefreshSpotsForecasts_; }
    bool canRefreshMeteostationsData() const { return canRefreshMeteostationsData_; }
    const std::optional<std::pair<std::string, bool>>& lastPinnedSpot() const { return lastPinnedSpot_; }
    const std::set<std::string>& displayedSpots() const { return displayedSpots_; }
    const std::shared_ptr<net::ReachabilityMonitor>& reachability() const { return reachability_; }

    void p_reloadData();
    void p_loadForecasts();
    void p_didChangeWidgetSettings();

private:
    // By item key.
    using ItemMap = std::map<std::string, KLVSpotViewModel>;

    // The id and kind of the item on show with that key (a spot of that id when none is).
    std::pair<std::string, std::int32_t> p_itemOfKey(const std::string& itemKey) const;
    void p_startReachability();
    // When the connection comes back: loads again only the kinds (spot forecasts, station
    // readings) whose last load left items without data.
    void p_reloadWhatFailed();
    void p_load(bool spots, bool stations);
    void p_handleSpotsOnMain(const std::vector<KLVSpotViewModel>& spots, std::int64_t sortType);
    void p_startLoadingDataForMeteostaionsIDs(const std::vector<std::string>& ids);
    void p_startLoadingForecastForSpotIDs(const std::vector<std::string>& ids);
    void p_spotForecastsFailed(std::size_t asked);
    std::vector<KLVSpotViewModel> p_sorted(std::vector<KLVSpotViewModel> rest, std::int64_t sortType) const;

    FavoritesServices favorites_;
    std::shared_ptr<net::ReachabilityMonitor> reachability_;
    std::set<std::string> displayedSpots_;  // item keys
    // Replaced as a whole, never changed in place.
    std::shared_ptr<const ItemMap> cachedSpots_ = std::make_shared<const ItemMap>();
    KLVFavoritesWidgetStatePtr lastState_;
    // The spots whose forecasts are being loaded; a load of the same spots meanwhile sends nothing.
    std::optional<std::vector<std::string>> spotForecastsLoading_;
    bool canRefreshSpotsForecasts_ = false;
    bool canRefreshMeteostationsData_ = false;
    std::optional<std::pair<std::string, bool>> lastPinnedSpot_;  // item key, pinned
    bool observing_ = false;
};

}  // namespace kelvra
