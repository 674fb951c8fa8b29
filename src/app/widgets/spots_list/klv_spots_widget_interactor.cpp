/*
 * Loads the spots for a widget's current query and publishes them as state objects to a weakly
 * held output. `setQuery` stores the query and `reloadSpots` picks the source: favourites at once,
 * popular spots from the shared cache or the service, text search with place suggestions as the
 * fallback. The paths meet in `handleSpots`, which sorts, publishes and may then ask for reports,
 * whose arrival publishes a second state. Late answers are matched against `lastQuery_` by pointer
 * and dropped when it has changed. The object must be owned by a `shared_ptr`, because its
 * callbacks go through `weak_from_this`.
 */
#include "app/widgets/spots_list/klv_spots_widget_interactor.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "app/alerts/klv_wind_alerts_manager.h"
#include "app/analytics/klv_event_logger.h"
#include "app/analytics/klv_event_logger_new.h"
#include "app/analytics/klv_log.h"
#include "app/core/yq_location_manager.h"
#include "app/core/yq_session.h"
#include "app/data/klv_spot_data_source.h"
#include "app/data/klv_web_request.h"
#include "app/reports/model/klv_weather_report_service.h"
#include "app/search/klv_apple_places_search_service.h"
#include "app/search/klv_favorite_manager.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/format.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/user_defaults.h"

namespace kelvra {

// --- Shared popular cache.

const std::shared_ptr<KLVSpotsCache>& KLVSpotsCache::shared() {
    // One cache for the whole process, so widgets with the same popular key share a loaded list.
    static const auto cache = std::make_shared<KLVSpotsCache>();
    return cache;
}

// Hands out a copy made under the lock, so a caller can use the list while another thread replaces
// the entry. A stored empty list comes back as an empty vector, not as `nullopt`.
std::optional<std::vector<KLVSpotViewModel>> KLVSpotsCache::objectForKey(const std::string& key) const {
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(key);
    if (it == entries_.end()) return std::nullopt;
    return it->second;
}

void KLVSpotsCache::setObject(const std::string& key, std::vector<KLVSpotViewModel> spots) {
    std::lock_guard lock(mutex_);
    entries_[key] = std::move(spots);
}

void KLVSpotsCache::removeObjectForKey(const std::string& key) {
    std::lock_guard lock(mutex_);
    entries_.erase(key);
}

KLVSpotsWidgetEvents KLVSpotsWidgetEvents::application() {
    // Null parameters select the overload without parameters, so a plain event is not logged with
    // a JSON null attached.
    return {[](const std::string& name, const nlohmann::json& parameters) {
                if (parameters.is_null()) {
                    KLVEventLogger::logger()->logEvent(name);
                } else {
                    KLVEventLogger::logger()->logEvent(name, parameters);
                }
            },
            [](const std::string& name, const nlohmann::json& parameters) {
                if (parameters.is_null()) {
                    KLVEventLoggerNew::logger()->logEvent(std::optional<std::string>(name));
                } else {
                    KLVEventLoggerNew::logger()->logEvent(std::optional<std::string>(name), parameters);
                }
            }};
}

// --- Interactor.

namespace {

// Fills in only the services left empty, so a caller can replace a single one and keep the
// application's for the rest.
KLVSpotsWidgetInteractor::Services withApplicationServices(KLVSpotsWidgetInteractor::Services s) {
    using ListBlock = KLVSpotsWidgetInteractor::ListBlock;
    if (!s.position) {
        s.position = []() -> std::optional<KLVCoordinate2D> {
            const auto location = YQLocationManager::manager()->location();
            if (!location) return std::nullopt;
            return KLVCoordinate2D{location->coordinate().latitude, location->coordinate().longitude};
        };
    }
    if (!s.locationAuthorized) s.locationAuthorized = [] { return YQLocationManager::manager()->enabled(); };
    if (!s.favorites) {
        // Type 1 gives spots and type 2 stations; other values give both kinds together.
        s.favorites = [](std::int32_t type) {
            auto& manager = KLVFavoriteManager::sharedInstance();
            if (type == 1) return manager.favoritedSpots();
            if (type == 2) return manager.favoritedMeteostations();
            return manager.favoritedItems();
        };
    }
    if (!s.searchText) {
        s.searchText = [](const std::string& text, std::int32_t type, ListBlock block) {
            KLVSpotDataSource::sharedDataSource().searchSpotsByQuery(
                text, {KLVSpotSortByFavCount}, type,
                [block = std::move(block)](const std::vector<KLVSpotViewModel>& list, const std::string&) { block(list); });
        };
    }
    if (!s.popular) {
        s.popular = [](std::int32_t type, std::uint64_t limit, ListBlock block) {
            KLVSpotDataSource::sharedDataSource().searchPopularWithType(type, static_cast<std::size_t>(limit),
                                                                        std::move(block));
        };
    }
    if (!s.placeSuggestions) {
        s.placeSuggestions = [](const std::string& text, ListBlock block) {
            KLVApplePlacesSearchService::sharedInstance().spotSuggestionsByQuery(text, std::move(block));
        };
    }
    if (!s.loadReports) {
        s.loadReports = [](const std::vector<std::string>& ids, KLVSpotsWidgetInteractor::ReportsSuccess success,
                           KLVSpotsWidgetInteractor::ReportsFailure failure) {
            KLVWeatherReportService::sharedInstance().loadReportsForSpotIDs(ids, KLVPagination(0, 1), std::move(success),
                                                                            std::move(failure));
        };
    }
    if (!s.windAlertSpotIDs) s.windAlertSpotIDs = [] { return KLVWindAlertsManager::sharedInstance().spotIDs(); };
    if (!s.logError) s.logError = [](const std::string& message) { KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "%@", message); };
    // The two loggers are filled separately, so supplying one does not lose the other.
    if (!s.events.logOld || !s.events.logNew) {
        const auto application = KLVSpotsWidgetEvents::application();
        if (!s.events.logOld) s.events.logOld = application.logOld;
        if (!s.events.logNew) s.events.logNew = application.logNew;
    }
    if (!s.spotsCache) s.spotsCache = KLVSpotsCache::shared();
    // The notification centre is held by plain pointer and used again in the destructor, so one
    // passed in must outlive the interactor.
    if (!s.center) s.center = &NotificationCenter::defaultCenter();
    if (!s.defaults) s.defaults = &UserDefaults::standard();
    if (!s.mainQueue) s.mainQueue = &MainQueue::shared();
    return s;
}

}  // namespace

KLVSpotsWidgetInteractor::KLVSpotsWidgetInteractor() : KLVSpotsWidgetInteractor(Services{}) {}

KLVSpotsWidgetInteractor::KLVSpotsWidgetInteractor(Services services)
    : services_(withApplicationServices(std::move(services))) {}

// The observers are registered under `this`, so they have to be removed before the address becomes
// invalid.
KLVSpotsWidgetInteractor::~KLVSpotsWidgetInteractor() {
    if (subscribed_) services_.center->removeObserver(this);
}

// Calling this twice registers the observers once. It cannot work from the constructor, since
// `weak_from_this` is still empty there and the blocks would never reach the object.
void KLVSpotsWidgetInteractor::subscribeToUpdates() {
    if (subscribed_) return;
    subscribed_ = true;
    // A weak reference keeps the notification centre from holding the interactor alive.
    std::weak_ptr<KLVSpotsWidgetInteractor> weak = weak_from_this();
    const auto reload = [weak](const Notification&) {
        if (auto self = weak.lock()) self->reloadSpots();
    };
    auto& center = *services_.center;
    center.addObserver(this, kEventLocationManagerDidUpdateLocation, reload);
    center.addObserver(this, kEventFavoriteChanged, reload);
    center.addObserver(this, kWindAlertsDidSync, reload);
    // Rows write distances in the user's unit: a new unit rebuilds them from the last load.
    center.addObserver(this, kEventDidUnitChanged, [weak](const Notification&) {
        // Sends the same state object again, without loading or sorting. Before the first load
        // there is nothing to send.
        if (auto self = weak.lock(); self && self->lastState_) self->p_publish(self->lastState_);
    });
    center.addObserver(this, kEventActivitiesChanged, [weak](const Notification&) {
        // Only drops the cached list of the last popular load. Nothing is reloaded here; the next
        // popular reload under that key goes to the service.
        if (auto self = weak.lock()) self->services_.spotsCache->removeObjectForKey(self->lastPopularSpotsCacheKey_);
    });
}

void KLVSpotsWidgetInteractor::unsubscribeFromUpdates() {
    if (!subscribed_) return;
    subscribed_ = false;
    services_.center->removeObserver(this);
}

// Looks in the whole last load, including spots that the limit cut from the published list.
std::optional<KLVSpotViewModel> KLVSpotsWidgetInteractor::spotByID(const std::string& key) const {
    const auto it = cachedSpots_.find(key);
    if (it == cachedSpots_.end()) return std::nullopt;
    return it->second;
}

// The query is stored before loading, so answers to the previous one are already stale when they
// arrive. A null query loads nothing and leaves the last published state in place.
void KLVSpotsWidgetInteractor::setQuery(KLVSpotsWidgetQueryPtr query) {
    lastQuery_ = std::move(query);
    reloadSpots();
}

// A widget id of "favorites" gives the key "favorites-showAll".
std::string KLVSpotsWidgetInteractor::p_showAllKey() const { return widgetID_ + "-showAll"; }

bool KLVSpotsWidgetInteractor::showAll() const {
    // Without a widget id the flag is neither read nor written, so widgets lacking one do not
    // share a setting.
    if (widgetID_.empty()) return false;
    return services_.defaults->boolValue(p_showAllKey()).value_or(false);
}

void KLVSpotsWidgetInteractor::setShowAll(bool showAll) {
    if (widgetID_.empty()) return;
    (void)services_.defaults->setBool(p_showAllKey(), showAll);
}

// Chooses the source by the query's concrete class. A query that is neither a favourites nor a
// search query, or a null one, does nothing.
void KLVSpotsWidgetInteractor::reloadSpots() {
    if (const auto fav = std::dynamic_pointer_cast<const KLVSpotsWidgetFavQuery>(lastQuery_)) {
        const std::int32_t type = fav->searchType();
        std::vector<KLVSpotViewModel> favorites;
        // A type outside 0 to 2 skips the favourites service, but the empty list is still
        // published.
        if (type >= 0 && type <= 2) favorites = services_.favorites(type);
        handleSpots(favorites, fav->sortType());
    } else if (const auto search = std::dynamic_pointer_cast<const KLVSpotsWidgetSearchQuery>(lastQuery_)) {
        if (search->searchQuery().empty()) {
            p_loadPopular(search);
        } else {
            p_searchText(search);
        }
    }
}

// Wraps an answer's work so that it runs on the main queue, and only if the interactor is alive
// and `query` is still the current object. The check is made when the block runs, not when it is
// posted, so a query set in between also cancels it. Two reloads of the same query both pass, and
// the later answer stands.
std::function<void(KLVSpotsWidgetInteractor::MainBlock)> KLVSpotsWidgetInteractor::p_onMainForQuery(
    const KLVSpotsWidgetQueryPtr& query) {
    return [weak = weak_from_this(), mainQueue = services_.mainQueue, query](MainBlock block) {
        mainQueue->async([weak, query, block = std::move(block)] {
            auto self = weak.lock();
            if (self && self->lastQuery_ == query) block(*self);
        });
    };
}

void KLVSpotsWidgetInteractor::p_searchText(const std::shared_ptr<const KLVSpotsWidgetSearchQuery>& query) {
    services_.searchText(query->searchQuery(), query->searchType(),
                         [onMain = p_onMainForQuery(query), query](const std::vector<KLVSpotViewModel>& list) {
        onMain([query, list](KLVSpotsWidgetInteractor& interactor) {
            // An empty local result moves on to place suggestions, unless these are forbidden;
            // then the empty list itself is published.
            if (!list.empty() || interactor.forbidMapKitSpots_) {
                interactor.services_.events.logOld("search_not_zero_results", nullptr);
                // Sort 0 keeps the order in which the search service delivered the spots.
                interactor.handleSpots(list, 0);
            } else {
                interactor.services_.events.logOld("search_not_found_local", nullptr);
                interactor.p_searchPlaces(query);
            }
        });
    });
}

void KLVSpotsWidgetInteractor::p_searchPlaces(const std::shared_ptr<const KLVSpotsWidgetSearchQuery>& query) {
    std::weak_ptr<KLVSpotsWidgetInteractor> weak = weak_from_this();
    const std::string text = query->searchQuery();
    services_.placeSuggestions(text, [weak, query, text](const std::vector<KLVSpotViewModel>& suggestions) {
        auto self = weak.lock();
        // A late list for an older text must not replace newer results.
        if (!self || self->lastQuery_ != query) return;
        const auto& events = self->services_.events;
        if (!suggestions.empty()) {
            events.logOld("search_not_zero_results", nullptr);
        } else {
            events.logOld("search_not_found_apple_places", nullptr);
            events.logOld("search_zero_results", nullptr);
            events.logNew("search_zero_results", nlohmann::json{{"query", text}});
        }
        // Suggestions also keep their order, and `handleSpots` records no distance for them. An
        // empty list is published too, so older rows do not stay on screen.
        self->handleSpots(suggestions, 0);
    });
}

void KLVSpotsWidgetInteractor::p_loadPopular(const std::shared_ptr<const KLVSpotsWidgetSearchQuery>& query) {
    // Type 0 with limit 5 gives "popular-0-5". Limits above INT32_MAX are clamped before the
    // narrowing cast, so they share one key instead of wrapping to a negative number.
    const std::string key = "popular-" + std::to_string(query->searchType()) + "-" +
                            std::to_string(static_cast<std::int32_t>(std::min<std::uint64_t>(query->limit(), INT32_MAX)));
    lastPopularSpotsCacheKey_ = key;
    // An empty cached list counts as a miss, so a load that returned nothing is tried again at the
    // next reload.
    if (auto cached = services_.spotsCache->objectForKey(key); cached && !cached->empty()) {
        handleSpots(*cached, query->sortType());
        return;
    }
    services_.popular(query->searchType(), query->limit(),
                      [onMain = p_onMainForQuery(query), query](const std::vector<KLVSpotViewModel>& list) {
        onMain([query, list](KLVSpotsWidgetInteractor& interactor) {
            // The stored key still belongs to this query, because the block is dropped once
            // `lastQuery_` changes. The list is cached as delivered, and sorting is done again on
            // each use.
            interactor.services_.spotsCache->setObject(interactor.lastPopularSpotsCacheKey_, list);
            interactor.handleSpots(list, query->sortType());
        });
    });
}

// Turns a loaded list into a published state: annotate, sort, cut, publish, then ask for reports.
// The input is copied spot by spot, so a cached list is left unchanged.
void KLVSpotsWidgetInteractor::handleSpots(const std::vector<KLVSpotViewModel>& spots, std::int64_t sortType,
                                           std::uint64_t limit) {
    const auto position = services_.position();
    auto state = std::make_shared<KLVSpotsWidgetState>();
    std::map<std::string, KLVSpotViewModel> byKey;
    std::vector<KLVSpotViewModel> list;
    list.reserve(spots.size());
    for (KLVSpotViewModel spot : spots) {
        // Read again on each load, as the list may come from the cache and predate a change of
        // favourites.
        spot.favorited = spot.isFavorited();
        // Stations get a prefixed key, so a spot "12" and a station "12" stay separate entries.
        const std::string key = KLVSpotsWidgetState::keyForSpot(spot);
        if (position && !spot.isSuggestion) state->distances[key] = KLVDistanceInMeters(*position, spot.coordinate());
        // Must come before the move below, which empties `spot`. If a key occurs twice, the map
        // keeps the later spot while the list keeps both.
        byKey.insert_or_assign(key, spot);
        list.push_back(std::move(spot));
    }
    // Sorting by distance needs permission as well as a position; the distances above need only
    // the position. When either is lacking, sorts 2 and 3 leave the order as it came and do not
    // fall back to favourite count.
    const bool usablePosition = position && services_.locationAuthorized();
    if (sortType == 3 && usablePosition) {
        list = KLVSpotViewModel::sortSpotsBySmartWithDistanceFromLocation(std::move(list), *position);
    } else if (sortType == 2 && usablePosition) {
        list = KLVSpotViewModel::sortSpotsByDistanceFromLocation(std::move(list), *position);
    } else if (sortType == 1) {
        list = KLVSpotViewModel::sortSpotsByFavCount(std::move(list));
    }
    // Cutting after the sort keeps the best-ranked spots: 70 spots with limit 50 lose the last 20
    // of the sorted order. Limit 0 cuts nothing.
    if (limit != 0 && list.size() > limit) list.resize(static_cast<std::size_t>(limit));
    cachedSpots_ = std::move(byKey);
    state->spots = std::move(list);
    // Carries the known reports over, so rows do not lose them while new ones load.
    if (lastState_) state->reportsBySpotID = lastState_->reportsBySpotID;
    state->windAlertsEnabled = services_.windAlertSpotIDs();
    // Published before the reports are requested, since their callback builds on `lastState_`.
    p_publish(state);
    if (canShowReports_) p_loadReports(state->spots);
}

void KLVSpotsWidgetInteractor::p_publish(KLVSpotsWidgetStatePtr state) {
    // Kept even when no output is listening, because unit changes and arriving reports start from
    // this state.
    lastState_ = state;
    if (auto out = output.lock()) out->didLoadState(state);
}

void KLVSpotsWidgetInteractor::p_loadReports(const std::vector<KLVSpotViewModel>& spots) {
    // Reports belong to spots: a station's id would name another place's reports.
    std::vector<std::string> ids;
    for (const auto& spot : spots) {
        if (spot.type == KLVSpotViewModelTypeSpot && !spot.ID.empty()) ids.push_back(spot.ID);
    }
    // With no spots to ask about, the reports carried over from the previous state stay.
    if (ids.empty()) return;
    std::weak_ptr<KLVSpotsWidgetInteractor> weak = weak_from_this();
    const auto query = lastQuery_;
    services_.loadReports(
        ids,
        [onMain = p_onMainForQuery(query)](const std::vector<KLVWeatherReportPtr>& reports) {
            onMain([reports](KLVSpotsWidgetInteractor& interactor) {
                std::map<std::string, KLVWeatherReportPtr> bySpot;
                for (const auto& report : reports) {
                    // Null reports and those without a spot id are skipped. If a spot has several,
                    // the last in the list wins.
                    if (report && report->spotID) bySpot[*report->spotID] = report;
                }
                // Uses the newest state, not the one that started this request: the same query may
                // have been reloaded meanwhile, and its newer spots and distances must survive.
                const auto last = interactor.lastState_;
                if (!last) return;
                auto state = std::make_shared<KLVSpotsWidgetState>();
                state->spots = last->spots;
                state->distances = last->distances;
                // Replaces the whole map, so a spot missing from this answer loses its earlier
                // report.
                state->reportsBySpotID = std::move(bySpot);
                state->windAlertsEnabled = interactor.services_.windAlertSpotIDs();
                interactor.p_publish(state);
            });
        },
        [weak](const Error& error) {
            // A failure is only logged and publishes nothing, so the rows keep the reports they
            // had. It is logged even if the query has changed since.
            if (auto self = weak.lock()) self->services_.logError(stringWithFormat("Can't load reports %@", {error.description}));
        });
}

}  // namespace kelvra
