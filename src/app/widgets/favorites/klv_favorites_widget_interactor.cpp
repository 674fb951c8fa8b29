/*
 * Keeps the state of the favourites list: which items it holds, in what order, and the forecasts
 * and station readings loaded for them. A new list arrives through handleSpots, is sorted and
 * cached, and starts a load unless the data at hand still fits; answers fill `lastState_`, and
 * p_reloadData publishes it. Work is passed to the main thread through `runOnMain` or the main
 * queue, and callbacks hold the interactor weakly, so a late answer finds either a live object or
 * nothing. Two refresh flags remember incomplete loads, which are repeated when the network
 * returns. Instances must come from `create`, which also starts the network monitor.
 */
#include "app/widgets/favorites/klv_favorites_widget_interactor.h"

#include "app/core/klv_run_on_main_thread.h"
#include "app/core/yq_session.h"
#include "app/forecast/date_utils.h"
#include "app/search/klv_favorite_manager.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/notification_center.h"
#include "platform/net/reachability.h"

namespace kelvra {

namespace {

// The forecast window: from the start of yesterday to the end of the eighth day ahead.
constexpr double kForecastPast = 86400;
// Eight days of 86400 seconds. The days row reaches seven days past today and reads that day up to
// the start of the next, so a shorter window would leave its last entry without data.
constexpr double kForecastAhead = 691200;

// Fills in just the members left empty, so a caller can replace one service and keep the
// application's for the rest. The constructor runs its argument through here, which is why the
// other methods call these members without testing them.
KLVFavoritesWidgetInteractor::FavoritesServices withApplicationFavorites(
    KLVFavoritesWidgetInteractor::FavoritesServices f) {
    if (!f.forecastService) f.forecastService = KLVForecastOnlineService::sharedInstance();
    if (!f.meteostationsService) f.meteostationsService = KlvMeteostationService::sharedInstance();
    if (!f.barType) f.barType = [] { return YQSession::session()->favoritesWidgetBarType(); };
    if (!f.makeReachability) f.makeReachability = [] { return net::ReachabilityMonitor::forInternetConnection(); };
    if (!f.setPinned) {
        f.setPinned = [](const std::string& id, std::int32_t type, bool pinned) { KLVFavoriteManager::setSpot(id, type, pinned); };
    }
    if (!f.toggleSpot) f.toggleSpot = [](const std::string& id) { KLVFavoriteManager::toggleFavoritesForSpot(id); };
    if (!f.toggleMeteostation) {
        f.toggleMeteostation = [](const std::string& id) { KLVFavoriteManager::toggleFavoritesForMeteostation(id); };
    }
    if (!f.runOnMain) f.runOnMain = [](std::function<void()> block) { KLVRunOnMainThread(std::move(block)); };
    return f;
}

}  // namespace

std::shared_ptr<KLVFavoritesWidgetInteractor> KLVFavoritesWidgetInteractor::create(Services services,
                                                                                 FavoritesServices favorites) {
    auto interactor = std::make_shared<KLVFavoritesWidgetInteractor>(std::move(services), std::move(favorites));
    // Cannot move into the constructor: weak_from_this yields an empty pointer until make_shared
    // has finished, and the reachable handler would then never find its interactor.
    interactor->p_startReachability();
    return interactor;
}

KLVFavoritesWidgetInteractor::KLVFavoritesWidgetInteractor(Services services, FavoritesServices favorites)
    : KLVSpotsWidgetInteractor(std::move(services)), favorites_(withApplicationFavorites(std::move(favorites))) {}

KLVFavoritesWidgetInteractor::~KLVFavoritesWidgetInteractor() {
    // The centre knows this observer by its raw address, so the registration must not outlive the
    // object.
    if (observing_) services().center->removeObserver(this);
    if (reachability_) reachability_->stopNotifier();
}

void KLVFavoritesWidgetInteractor::p_startReachability() {
    // With the bar off nothing is loaded, so there is no failed load for a monitor to repeat.
    if (favorites_.barType() == 0) return;
    reachability_ = favorites_.makeReachability();
    if (!reachability_) return;
    // The interactor owns the monitor and the monitor owns the handler; a strong pointer in the
    // handler would close a cycle and keep all three alive. The pointer has the base class's type,
    // hence the cast after each lock.
    std::weak_ptr<KLVSpotsWidgetInteractor> weak = weak_from_this();
    reachability_->setReachableHandler([weak] {
        if (auto self = std::static_pointer_cast<KLVFavoritesWidgetInteractor>(weak.lock())) self->p_reloadWhatFailed();
    });
    reachability_->startNotifier();
}

// --- Observing.

void KLVFavoritesWidgetInteractor::subscribeToUpdates() {
    // Makes repeated calls harmless: a second registration would run each handler twice for one
    // notification.
    if (observing_) return;
    observing_ = true;
    std::weak_ptr<KLVSpotsWidgetInteractor> weak = weak_from_this();
    // Wraps a member function in a notification handler that does nothing once the interactor is
    // gone.
    const auto on = [weak](void (KLVFavoritesWidgetInteractor::*action)()) {
        return [weak, action](const Notification&) {
            if (auto self = std::static_pointer_cast<KLVFavoritesWidgetInteractor>(weak.lock())) ((*self).*action)();
        };
    };
    auto& center = *services().center;
    // A changed favourite alters the list itself, so it is fetched again. Colours and units only
    // change how loaded data looks, so for them publishing the same state is enough.
    center.addObserver(this, kEventFavoriteChanged, [weak](const Notification&) {
        if (auto self = weak.lock()) self->reloadSpots();
    });
    center.addObserver(this, kColorProfilesDidUpdate, on(&KLVFavoritesWidgetInteractor::p_reloadData));
    center.addObserver(this, kFavoritesWidgetDidChange, on(&KLVFavoritesWidgetInteractor::p_didChangeWidgetSettings));
    center.addObserver(this, kUnitDidChange, on(&KLVFavoritesWidgetInteractor::p_reloadData));
}

void KLVFavoritesWidgetInteractor::unsubscribeFromUpdates() {
    if (!observing_) return;
    observing_ = false;
    services().center->removeObserver(this);
}

std::optional<KLVSpotViewModel> KLVFavoritesWidgetInteractor::spotByID(const std::string& key) const {
    // The local pointer keeps this map alive during the lookup even if a new list replaces
    // `cachedSpots_`. Maps are replaced whole and not edited in place.
    const auto items = cachedSpots_;
    const auto it = items->find(key);
    if (it == items->end()) return std::nullopt;
    return it->second;
}

// --- Publishing.

void KLVFavoritesWidgetInteractor::p_reloadData() {
    std::weak_ptr<KLVSpotsWidgetInteractor> weak = weak_from_this();
    favorites_.runOnMain([weak] {
        auto self = std::static_pointer_cast<KLVFavoritesWidgetInteractor>(weak.lock());
        // Before the first list has been handled there is no state, and so nothing to publish.
        if (!self || !self->lastState_) return;
        // Refreshed at each publication, so changing one of the flags needs a p_reloadData to
        // become visible.
        self->lastState_->canRefresh = self->canRefreshSpotsForecasts_ || self->canRefreshMeteostationsData_;
        self->p_publish(self->lastState_);
    });
}

// --- Lists.

void KLVFavoritesWidgetInteractor::handleSpots(const std::vector<KLVSpotViewModel>& spots, std::int64_t sortType,
                                               std::uint64_t) {
    std::weak_ptr<KLVSpotsWidgetInteractor> weak = weak_from_this();
    // The list is captured by copy, because the block may run after the caller's vector is gone.
    favorites_.runOnMain([weak, spots, sortType] {
        if (auto self = std::static_pointer_cast<KLVFavoritesWidgetInteractor>(weak.lock())) {
            self->p_handleSpotsOnMain(spots, sortType);
        }
    });
}

std::vector<KLVSpotViewModel> KLVFavoritesWidgetInteractor::p_sorted(std::vector<KLVSpotViewModel> rest,
                                                                     std::int64_t sortType) const {
    // Receives the unpinned items only. Sort types 2 and 3 measure distance, so they need both a
    // position and the permission to use it; without either, and for any other type, the favourite
    // count decides.
    const auto position = services().position();
    if (position && services().locationAuthorized()) {
        if (sortType == 3) return KLVSpotViewModel::sortSpotsBySmartWithDistanceFromLocation(std::move(rest), *position);
        if (sortType == 2) return KLVSpotViewModel::sortSpotsByDistanceFromLocation(std::move(rest), *position);
    }
    return KLVSpotViewModel::sortSpotsByFavCount(std::move(rest));
}

void KLVFavoritesWidgetInteractor::p_handleSpotsOnMain(const std::vector<KLVSpotViewModel>& spots,
                                                       std::int64_t sortType) {
    std::set<std::string> keys;
    for (const auto& spot : spots) keys.insert(KLVSpotsWidgetState::keyForSpot(spot));
    // Compares the keys alone, so a new order or a changed pin still counts as the same set.
    const bool sameSet = keys == displayedSpots_;
    if (sameSet) {
        const std::string pinnedID = lastPinnedSpot_ ? lastPinnedSpot_->first : std::string();
        const bool pinned = lastPinnedSpot_ && lastPinnedSpot_->second;
        const auto it = cachedSpots_->find(pinnedID);
        // The cache already shows the last pin change, so this list brings nothing new. Say item A
        // was just pinned: the first list finds A unpinned in the cache and goes on to rebuild it;
        // the next list with the same keys finds A pinned and stops here. With no pin change on
        // record the search is for an empty key, and normally the list is rebuilt.
        if (it != cachedSpots_->end() && it->second.pinned == pinned) return;
    }
    displayedSpots_ = std::move(keys);

    ItemMap byKey;
    std::vector<KLVSpotViewModel> pinnedList;
    std::vector<KLVSpotViewModel> rest;
    for (KLVSpotViewModel spot : spots) {
        spot.favorited = spot.isFavorited();
        // The map takes its copy before the next line moves the item into one of the two lists;
        // the other way round it would store a moved-from object.
        byKey.insert_or_assign(KLVSpotsWidgetState::keyForSpot(spot), spot);
        (spot.pinned ? pinnedList : rest).push_back(std::move(spot));
    }
    // Pinned items keep their own order, by modification time, and come before all the others
    // whatever the sort type.
    auto list = KLVSpotViewModel::sortSpotsByModificationTimestamp(std::move(pinnedList));
    auto others = p_sorted(std::move(rest), sortType);
    list.insert(list.end(), std::make_move_iterator(others.begin()), std::make_move_iterator(others.end()));
    // Must be read before the next line moves the map away.
    const bool hasItems = !byKey.empty();
    cachedSpots_ = std::make_shared<const ItemMap>(std::move(byKey));

    // Same items with both kinds of data loaded: only order or flags changed, so the data is kept
    // and no request is made. An empty but present map counts as loaded, which is why the load
    // methods fill one in when there is nothing to ask for.
    if (sameSet && lastState_ && lastState_->forecastsBySpotID && lastState_->dataByMeteostationID) {
        lastState_->spots = std::move(list);
        p_reloadData();
        return;
    }
    // A fresh state starts with both data members unset, so forecasts of the previous set are not
    // carried over and loadForecastsAnimated shows both spinners.
    lastState_ = std::make_shared<KLVFavoritesWidgetState>();
    lastState_->spots = std::move(list);
    if (hasItems) {
        loadForecastsAnimated(true);
    } else {
        // An empty list needs no request, but it must still be published to clear the rows on
        // screen.
        p_reloadData();
    }
}

// --- Loading.

void KLVFavoritesWidgetInteractor::loadForecastsAnimated(bool animated) {
    std::weak_ptr<KLVSpotsWidgetInteractor> weak = weak_from_this();
    favorites_.runOnMain([weak, animated] {
        auto self = std::static_pointer_cast<KLVFavoritesWidgetInteractor>(weak.lock());
        if (!self) return;
        // The rows show no forecast with the bar off, so the list is published without asking the
        // services.
        if (self->favorites_.barType() == 0) {
            self->p_reloadData();
            return;
        }
        if (animated && self->lastState_) {
            // A spinner is raised only where data is missing: with forecasts present and station
            // data absent, just the stations show one. The state is published before the requests
            // start, so the spinners appear at once.
            if (!self->lastState_->forecastsBySpotID) self->lastState_->isLoadingSpotsForecasts = true;
            if (!self->lastState_->dataByMeteostationID) self->lastState_->isLoadingMeteostationsData = true;
            self->p_reloadData();
        }
        self->p_loadForecasts();
    });
}

void KLVFavoritesWidgetInteractor::p_loadForecasts() {
    std::weak_ptr<KLVSpotsWidgetInteractor> weak = weak_from_this();
    favorites_.runOnMain([weak] {
        if (auto self = std::static_pointer_cast<KLVFavoritesWidgetInteractor>(weak.lock())) self->p_load(true, true);
    });
}

void KLVFavoritesWidgetInteractor::p_reloadWhatFailed() {
    std::weak_ptr<KLVSpotsWidgetInteractor> weak = weak_from_this();
    favorites_.runOnMain([weak] {
        auto self = std::static_pointer_cast<KLVFavoritesWidgetInteractor>(weak.lock());
        if (!self || !self->lastState_) return;
        // What loaded stays as it is; a load that left items without data is asked again.
        self->p_load(self->canRefreshSpotsForecasts_, self->canRefreshMeteostationsData_);
    });
}

void KLVFavoritesWidgetInteractor::p_load(bool spots, bool stations) {
    std::vector<std::string> spotIDs;
    std::vector<std::string> stationIDs;
    for (const auto& [key, item] : *cachedSpots_) {
        if (item.type == KLVSpotViewModelTypeSpot) {
            spotIDs.push_back(item.ID);
        } else if (item.type == KLVSpotViewModelTypeMeteostation && !item.disabled) {
            // A disabled station is not requested, and so it does not count towards the number of
            // answers expected either.
            stationIDs.push_back(item.ID);
        }
    }
    // Stations go first because their method, given no IDs, updates the state without publishing
    // it. When both are asked for, the spot method or its pending answer publishes afterwards and
    // takes that change along.
    if (stations) p_startLoadingDataForMeteostaionsIDs(stationIDs);
    if (spots) p_startLoadingForecastForSpotIDs(spotIDs);
}

void KLVFavoritesWidgetInteractor::p_startLoadingDataForMeteostaionsIDs(const std::vector<std::string>& ids) {
    if (ids.empty()) {
        // Nothing to load is loaded: no spinner waits for it, and an unchanged list need not reload.
        if (lastState_) {
            lastState_->isLoadingMeteostationsData = false;
            if (!lastState_->dataByMeteostationID) lastState_->dataByMeteostationID.emplace();
        }
        return;
    }
    std::weak_ptr<KLVSpotsWidgetInteractor> weak = weak_from_this();
    // Kept to compare with the size of the answer, as fewer entries than IDs means that some
    // stations came back without data.
    const std::size_t asked = ids.size();
    auto& main = *services().mainQueue;
    favorites_.meteostationsService->loadDataForMeteostationIDs(ids, false, true)
        .then(main,
              [weak, asked](const KlvMeteostationDataAndRatePackRef& pack) {
                  auto self = std::static_pointer_cast<KLVFavoritesWidgetInteractor>(weak.lock());
                  if (!self || !self->lastState_) return;
                  self->lastState_->isLoadingMeteostationsData = false;
                  // A null answer is stored as an empty map, not left unset, so the stations count
                  // as loaded and the spinner ends.
                  self->lastState_->dataByMeteostationID =
                      pack ? pack->dataById : KLVFavoritesWidgetState::StationData();
                  // Cleared only by a full answer: 3 entries for 3 stations clear it, 2 of 3 leave
                  // it as it was.
                  if (pack && pack->dataById.size() == asked) self->canRefreshMeteostationsData_ = false;
                  self->p_reloadData();
              })
        .catchError(main, [weak, asked](const Error&) {
            auto self = std::static_pointer_cast<KLVFavoritesWidgetInteractor>(weak.lock());
            if (!self || !self->lastState_) return;
            const auto& data = self->lastState_->dataByMeteostationID;
            // Readings from an earlier load stay in the state. The flag is raised only if they are
            // missing or do not match the number asked for, so a failed repeat over complete data
            // asks for no further one.
            if (!data || data->empty() || data->size() != asked) self->canRefreshMeteostationsData_ = true;
            self->lastState_->isLoadingMeteostationsData = false;
            self->p_reloadData();
        });
}

void KLVFavoritesWidgetInteractor::p_spotForecastsFailed(std::size_t asked) {
    // Comes before the state is checked: if the IDs stayed on record, the next request for the
    // same spots would be taken for one already under way and dropped.
    spotForecastsLoading_.reset();
    if (!lastState_) return;
    const auto& forecasts = lastState_->forecastsBySpotID;
    // The cache may have filled part of the map before the online request failed. With 2 of 3
    // forecasts present those two stay visible and the flag is raised, so the load is repeated
    // once the network is back.
    if (!forecasts || forecasts->empty() || forecasts->size() != asked) canRefreshSpotsForecasts_ = true;
    lastState_->isLoadingSpotsForecasts = false;
    p_reloadData();
}

void KLVFavoritesWidgetInteractor::p_startLoadingForecastForSpotIDs(const std::vector<std::string>& ids) {
    if (ids.empty()) {
        if (lastState_) {
            lastState_->isLoadingSpotsForecasts = false;
            if (!lastState_->forecastsBySpotID) lastState_->forecastsBySpotID.emplace();
        }
        p_reloadData();
        return;
    }
    // The same spots' forecasts on their way already: their answer fills the state in force.
    if (spotForecastsLoading_ == ids) return;
    // Stays set through the cache and the online step, until a complete cache answer, the online
    // answer or a failure resets it.
    spotForecastsLoading_ = ids;
    const Date now = Date::now();
    // On a Wednesday the query runs from the start of Tuesday to the end of Thursday in the
    // following week. The same query object serves the cache and the online request, so both cover
    // the same span.
    auto query = std::make_shared<const KLVForecastMultispotQuery>(ids, 0, KLVForecastModelTypeGFS27,
                                                                  klv_dayStart(now - kForecastPast),
                                                                  klv_dayEnd(now + kForecastAhead));
    std::weak_ptr<KLVSpotsWidgetInteractor> weak = weak_from_this();
    const std::size_t asked = ids.size();
    // Service and queue are copied into locals because the callbacks capture them directly;
    // capturing `this` for them would get round the weak pointer.
    auto service = favorites_.forecastService;
    auto* main = services().mainQueue;
    // Shared by both requests, so a failed cache read and a failed download end the load in the
    // same way.
    const auto failed = [weak, asked](const Error&) {
        if (auto self = std::static_pointer_cast<KLVFavoritesWidgetInteractor>(weak.lock())) {
            self->p_spotForecastsFailed(asked);
        }
    };
    service->forecastsFromCacheForMultispots(query)
        .then(*main,
              [weak, query, ids, asked, service, main, failed](const KLVMultispotForecasts& cached) {
                  auto self = std::static_pointer_cast<KLVFavoritesWidgetInteractor>(weak.lock());
                  if (!self || !self->lastState_) return;
                  // An empty cache answer does not overwrite forecasts the state already has,
                  // while a partial one is used at once, before the download.
                  if (cached && !cached->empty()) self->lastState_->forecastsBySpotID = *cached;
                  bool missing = false;
                  for (const auto& id : ids) {
                      if (!cached || !cached->count(id)) missing = true;
                  }
                  // Every spot was found in the cache, so the load ends here without an online
                  // request.
                  if (!missing) {
                      self->spotForecastsLoading_.reset();
                      self->lastState_->isLoadingSpotsForecasts = false;
                      self->p_reloadData();
                      return;
                  }
                  // Shows what the cache had while the download runs; the loading flag is left
                  // untouched, so a spinner already raised stays.
                  self->p_reloadData();
                  // Asks for all the spots again, not just the missing ones, because the answer
                  // replaces the whole map.
                  service->forecastsForMultispots(query, true)
                      .then(*main,
                            [weak, asked](const KLVMultispotForecasts& loaded) {
                                auto me = std::static_pointer_cast<KLVFavoritesWidgetInteractor>(weak.lock());
                                if (!me) return;
                                // Reset even when there is no state to fill, so that a later load
                                // of the same spots is not held back.
                                me->spotForecastsLoading_.reset();
                                if (!me->lastState_) return;
                                const auto forecasts = loaded.value_or(KLVFavoritesWidgetState::Forecasts());
                                me->lastState_->isLoadingSpotsForecasts = false;
                                me->lastState_->forecastsBySpotID = forecasts;
                                // Set in both directions, unlike the station flag: 3 forecasts for
                                // 4 spots raise it, 4 for 4 clear it.
                                me->canRefreshSpotsForecasts_ = forecasts.size() != asked;
                                me->p_reloadData();
                            })
                      .catchError(*main, failed);
              })
        .catchError(*main, failed);
}

void KLVFavoritesWidgetInteractor::p_didChangeWidgetSettings() {
    // A change between bar types needs no new data, since the rows pick their parameter when they
    // are built. If the bar was off until now, nothing has been loaded, and the other branch makes
    // up for it.
    if (lastState_ && lastState_->forecastsBySpotID && lastState_->dataByMeteostationID) {
        p_reloadData();
    } else {
        loadForecastsAnimated(true);
    }
}

// --- Pin and delete.

void KLVFavoritesWidgetInteractor::setSpotWithID(const std::string& itemKey, bool pinned) {
    const auto [id, type] = p_itemOfKey(itemKey);
    favorites_.setPinned(id, type, pinned);
    // Remembered by key so that p_handleSpotsOnMain can tell whether its cache already reflects
    // this change. The cache itself is not touched here; it follows with the next list.
    lastPinnedSpot_ = std::make_pair(itemKey, pinned);
}

void KLVFavoritesWidgetInteractor::deleteFromFavoritesSpotWithID(const std::string& itemKey) {
    if (itemKey.empty()) return;
    // The record would otherwise name an item that is about to leave the list.
    if (lastPinnedSpot_ && lastPinnedSpot_->first == itemKey) lastPinnedSpot_.reset();
    const auto [id, type] = p_itemOfKey(itemKey);
    // The pin is removed first, while the item is still a favourite, so none is left behind on an
    // item outside the list.
    favorites_.setPinned(id, type, false);
    // The type picks the toggle, as a spot and a station may share an ID. Both calls are toggles
    // and not removals, so the key must belong to a current favourite.
    if (type == KLVSpotViewModelTypeMeteostation) {
        favorites_.toggleMeteostation(id);
    } else {
        favorites_.toggleSpot(id);
    }
    reloadSpots();
}

// The services take an ID and a type, while the list works with keys. A key the cache does not
// know is passed on as the ID of a spot.
std::pair<std::string, std::int32_t> KLVFavoritesWidgetInteractor::p_itemOfKey(const std::string& itemKey) const {
    const auto item = spotByID(itemKey);
    if (item) return {item->ID, item->type};
    return {itemKey, KLVSpotViewModelTypeSpot};
}

// Answers from the cached list: an unknown key is not pinned, and a new pin shows only once the
// next list has been handled.
bool KLVFavoritesWidgetInteractor::isPinnedSpotWithID(const std::string& itemKey) const {
    const auto item = spotByID(itemKey);
    return item && item->pinned;
}

}  // namespace kelvra
