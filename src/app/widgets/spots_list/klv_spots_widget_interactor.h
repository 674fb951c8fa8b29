#pragma once
// Loads what a spots-list widget shows and hands each result to the presenter as a new state.
//
// A query decides the load: favourites from the favourite manager (on the caller's thread), a text
// search or the popular spots from the spot data source, and, when a text finds nothing and place
// suggestions are allowed, place suggestions of the platform's local search. Every answer is
// handled on the main queue, and only while its query is still `lastQuery`: an answer of an older
// query is dropped (place answers too; each refinement of the current one still shows). Popular
// lists are kept in a cache shared by the widgets of the assembly, until the user's activities
// change. With reports on, the latest report of each listed spot follows in a second state.
// A change of the user's units sends the last state again, so the rows write their distances anew.
//
// The remembered expanded flag lives in the user defaults under "<widgetID>-showAll".
//
// Main thread, apart from the services' own queues.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "app/reports/model/klv_weather_report.h"
#include "app/search/model/klv_spot_view_model.h"
#include "app/widgets/spots_list/klv_spots_widget_configuration.h"
#include "app/widgets/spots_list/klv_spots_widget_state.h"
#include "platform/foundation/error.h"

namespace kelvra {

class DispatchQueue;
class NotificationCenter;
class UserDefaults;

// The popular lists by "popular-<type>-<limit>", shared by widgets; safe from any thread.
class KLVSpotsCache {
public:
    // The one cache of the process.
    static const std::shared_ptr<KLVSpotsCache>& shared();

    std::optional<std::vector<KLVSpotViewModel>> objectForKey(const std::string& key) const;
    void setObject(const std::string& key, std::vector<KLVSpotViewModel> spots);
    void removeObjectForKey(const std::string& key);

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::vector<KLVSpotViewModel>> entries_;
};

// Where the widgets' events go: the older and the newer event logger.
struct KLVSpotsWidgetEvents {
    std::function<void(const std::string& name, const nlohmann::json& parameters)> logOld;
    std::function<void(const std::string& name, const nlohmann::json& parameters)> logNew;
    // The application's two loggers.
    static KLVSpotsWidgetEvents application();
};

class KLVSpotsWidgetInteractorOutput {
public:
    virtual ~KLVSpotsWidgetInteractorOutput() = default;
    virtual void didLoadState(const KLVSpotsWidgetStatePtr& state) = 0;
};

class KLVSpotsWidgetInteractorInput {
public:
    virtual ~KLVSpotsWidgetInteractorInput() = default;
    virtual void subscribeToUpdates() = 0;
    virtual void unsubscribeFromUpdates() = 0;
    virtual std::optional<KLVSpotViewModel> spotByID(const std::string& key) const = 0;
    virtual void setQuery(KLVSpotsWidgetQueryPtr query) = 0;

    virtual const std::string& widgetID() const = 0;
    virtual void setWidgetID(std::string widgetID) = 0;
    // The remembered expanded flag (NO and not written without a widget identifier).
    virtual bool showAll() const = 0;
    virtual void setShowAll(bool showAll) = 0;
    virtual bool canShowReports() const = 0;
    virtual void setCanShowReports(bool can) = 0;
    virtual bool forbidMapKitSpots() const = 0;
    virtual void setForbidMapKitSpots(bool forbid) = 0;
};

class KLVSpotsWidgetInteractor : public KLVSpotsWidgetInteractorInput,
                                 public std::enable_shared_from_this<KLVSpotsWidgetInteractor> {
public:
    using ListBlock = std::function<void(const std::vector<KLVSpotViewModel>& spots)>;
    using PlaceBlock = std::function<void(const std::optional<KLVSpotViewModel>& place)>;
    using ReportsSuccess = std::function<void(const std::vector<KLVWeatherReportPtr>& reports)>;
    using ReportsFailure = std::function<void(const Error& error)>;

    // What the interactor works with; every empty member takes the application's own.
    struct Services {
        std::function<std::optional<KLVCoordinate2D>()> position;  // the location manager's position
        std::function<bool()> locationAuthorized;                  // always or when in use
        // The favourite manager's favourites of a search type (0 all, 1 spots, 2 stations).
        std::function<std::vector<KLVSpotViewModel>(std::int32_t searchType)> favorites;
        // The spot data source; answers on any thread.
        std::function<void(const std::string& text, std::int32_t searchType, ListBlock block)> searchText;
        std::function<void(std::int32_t searchType, std::uint64_t limit, ListBlock block)> popular;
        // The places search service: suggestions, answered on the main queue once per refinement.
        std::function<void(const std::string& text, ListBlock block)> placeSuggestions;
        // The weather-report service: the latest report of each spot.
        std::function<void(const std::vector<std::string>& spotIDs, ReportsSuccess success, ReportsFailure failure)>
            loadReports;
        std::function<std::set<std::string>()> windAlertSpotIDs;
        std::function<void(const std::string& message)> logError;
        KLVSpotsWidgetEvents events;
        std::shared_ptr<KLVSpotsCache> spotsCache;
        NotificationCenter* center = nullptr;
        UserDefaults* defaults = nullptr;
        DispatchQueue* mainQueue = nullptr;
    };

    static constexpr const char* kEventLocationManagerDidUpdateLocation = "kEventLocationManagerDidUpdateLocation";
    static constexpr const char* kEventFavoriteChanged = "kEventFavoriteChanged";
    static constexpr const char* kWindAlertsDidSync = "KLVWindAlertsManagerDidSyncWindAlertsNotification";
    static constexpr const char* kEventActivitiesChanged = "kEventActivitiesChanged";

    KLVSpotsWidgetInteractor();
    explicit KLVSpotsWidgetInteractor(Services services);
    ~KLVSpotsWidgetInteractor() override;

    std::weak_ptr<KLVSpotsWidgetInteractorOutput> output;

    void subscribeToUpdates() override;
    void unsubscribeFromUpdates() override;
    std::optional<KLVSpotViewModel> spotByID(const std::string& key) const override;
    void setQuery(KLVSpotsWidgetQueryPtr query) override;

    const std::string& widgetID() const override { return widgetID_; }
    void setWidgetID(std::string widgetID) override { widgetID_ = std::move(widgetID); }
    bool showAll() const override;
    void setShowAll(bool showAll) override;
    bool canShowReports() const override { return canShowReports_; }
    void setCanShowReports(bool can) override { canShowReports_ = can; }
    bool forbidMapKitSpots() const override { return forbidMapKitSpots_; }
    void setForbidMapKitSpots(bool forbid) override { forbidMapKitSpots_ = forbid; }

    const KLVSpotsWidgetQueryPtr& lastQuery() const { return lastQuery_; }
    const KLVSpotsWidgetStatePtr& lastState() const { return lastState_; }
    const std::string& lastPopularSpotsCacheKey() const { return lastPopularSpotsCacheKey_; }
    const Services& services() const { return services_; }

    // Loads `lastQuery` again (subclasses add their own queries).
    virtual void reloadSpots();
    // Sorts, cuts and publishes a list; `limit` 0: no limit (subclasses handle lists their way).
    virtual void handleSpots(const std::vector<KLVSpotViewModel>& spots, std::int64_t sortType, std::uint64_t limit = 0);

protected:
    // What a service's answer calls, on any thread, to run a block on the main queue while `query`
    // is still the current one. It holds the interactor weakly, and so does the answer: a worker
    // thread never holds the last reference, and the interactor always ends on the main thread
    // (where its notification center and user defaults are known to be alive).
    using MainBlock = std::function<void(KLVSpotsWidgetInteractor&)>;
    std::function<void(MainBlock)> p_onMainForQuery(const KLVSpotsWidgetQueryPtr& query);
    void p_publish(KLVSpotsWidgetStatePtr state);

private:
    void p_searchText(const std::shared_ptr<const KLVSpotsWidgetSearchQuery>& query);
    void p_searchPlaces(const std::shared_ptr<const KLVSpotsWidgetSearchQuery>& query);
    void p_loadPopular(const std::shared_ptr<const KLVSpotsWidgetSearchQuery>& query);
    void p_loadReports(const std::vector<KLVSpotViewModel>& spots);
    std::string p_showAllKey() const;

    Services services_;
    std::string widgetID_;
    bool canShowReports_ = false;
    bool forbidMapKitSpots_ = false;
    std::string lastPopularSpotsCacheKey_;
    KLVSpotsWidgetQueryPtr lastQuery_;
    std::map<std::string, KLVSpotViewModel> cachedSpots_;
    KLVSpotsWidgetStatePtr lastState_;
    bool subscribed_ = false;
};

}  // namespace kelvra
