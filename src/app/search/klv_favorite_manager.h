#pragma once
// The user's favourite spots and stations: the favourites database (KLVFavorite rows), an
// in-memory snapshot of it and its synchronisation with the user's account on the backend.
//
// Spot 1 and station 1 are two favourites: every look-up, toggle and pin names the kind (type 0
// spot, 1 station) with the id.
//
// A favourite is a row whose `deleted` is 0; removing one keeps its row as a tombstone
// (`deleted` 1) so that the removal reaches the backend. Every add, remove and pin restamps the
// row. A synchronisation sends the whole list (tombstones included) as "saveUserFavorites"; the
// backend merges it into the account's list and answers the result, which replaces the device's
// list (only the pinned flags of ids present in the snapshot survive). A reply to a list that was
// read before a later toggle (or a log-out) is dropped: every toggle and clear bumps a counter and
// a reply is applied only while the counter is as its exchange read it.
//
// The snapshot is an immutable map of the present favourites, swapped as a whole after every
// change; `isFavorited` and the lists read it from any thread. "kEventFavoriteChanged" reaches
// its observers on the main thread: at once when a toggle runs there, else through the main queue.
// A toggle's notification carries {"itemID", "type", "favorited"} as user information; pins and
// replies post none (anything may have changed).
//
// The shared manager is also the store that `KLVSpotViewModel::isFavorited` asks.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "app/search/model/klv_favorite.h"
#include "app/search/model/klv_spot_view_model.h"
#include "platform/foundation/error.h"
#include "platform/store/object_database.h"

namespace kelvra {

class DispatchQueue;
class NotificationCenter;

class KLVFavoriteManager {
public:
    static constexpr const char* kEventFavoriteChanged = "kEventFavoriteChanged";
    // The analytics user property set on the first run.
    static constexpr const char* kPreinstalledFavoritesProperty = "preinstalledFavoriteABtest_2";
    // The most records a reply may name, tombstones included: far above any list a person keeps,
    // while a reply naming tens of thousands would fill the file, the snapshot and the home's
    // forecast requests. A longer reply is refused whole and the stored list stays.
    static constexpr std::size_t kMaxFavoritesInReply = 2000;

    using DatabaseProvider = std::function<Result<store::ObjectDatabase>()>;
    using ReplyBlock = std::function<void(const nlohmann::json& response)>;

    // What the manager works with; every empty member takes the application's own.
    struct Services {
        DatabaseProvider favorites;  // KLVRealmManager::realmForFavorites
        DatabaseProvider spots;      // KLVRealmManager::realm
        NotificationCenter* center = nullptr;  // the default centre
        DispatchQueue* mainQueue = nullptr;    // MainQueue::shared()
        std::function<double()> now;           // the system time, seconds since 1970
        // Asks the backend to change a spot's (type 0) or station's favourite count.
        std::function<void(int delta, std::int32_t type, const std::string& itemID)> changeFavoriteCount;
        // Sends "saveUserFavorites" with the list; `reply` gets the reply's "response" (on the
        // transport's queue); failures call nothing.
        std::function<void(const nlohmann::json& list, ReplyBlock reply)> sendFavorites;
        // Sets an analytics user property.
        std::function<void(const std::string& name, const std::string& value)> setUserProperty;
    };

    // The shared manager over the application's favourites file.
    static KLVFavoriteManager& sharedInstance();

    KLVFavoriteManager();
    explicit KLVFavoriteManager(Services services);
    KLVFavoriteManager(const KLVFavoriteManager&) = delete;
    KLVFavoriteManager& operator=(const KLVFavoriteManager&) = delete;

    // --- The shared manager's operations ------------------------------------------------------
    // At start, once the databases are open: the first-run property (on the application's first
    // run), then the snapshot. The shared manager is the view models' favourite store.
    static void prepare(bool firstRun = false);
    // Flips `spot.favorited`, then toggles the stored favourite and posts the change. The new
    // stored state.
    static bool toggleFavorite(KLVSpotViewModel& spot) { return sharedInstance().toggle(spot); }
    static bool toggleFavorite(const KLVSpotViewModel& spot) {
        KLVSpotViewModel copy = spot;
        return toggleFavorite(copy);
    }
    // Adds or removes the spot's / station's favourite (no notification). The new state.
    static bool toggleFavoritesForSpot(const std::string& spotID);
    static bool toggleFavoritesForMeteostation(const std::string& meteostationID);
    // Pins or unpins a stored favourite of either kind (setSpotPinned of the shared manager).
    static void setSpot(const std::string& itemID, std::int32_t type, bool pinned) {
        sharedInstance().setSpotPinned(itemID, type, pinned);
    }
    // One exchange with the whole stored list.
    static void synchronizeFavorites() { sharedInstance().synchronize(); }
    // After a log-out: an exchange with an empty list, so that the new identity's list replaces
    // the device's; replies of exchanges started before are dropped.
    static void clearAndSynchronizeFavorites() { sharedInstance().clearAndSynchronize(); }

    // --- Instance operations -------------------------------------------------------------------
    void prepareInstance(bool firstRun);
    void loadInitialFavoritesIfNeeded(bool firstRun);
    // Rebuilds the snapshot from the file (an unreadable file keeps the snapshot).
    void loadFavorites();

    // Whether the favourite of that kind (0 spot, any other a station) and id is present.
    bool isItemFavorited(const std::string& itemID, std::int32_t type) const;
    bool isFavorited(const KLVSpotViewModel& spot) const { return isItemFavorited(spot.ID, spot.type); }

    // Flips `spot.favorited` and toggles as `toggleFavorite(spot, true)`.
    bool toggle(KLVSpotViewModel& spot);
    // Type 0: the spot favourite, type 1: the station favourite (an empty id changes nothing
    // stored); then the snapshot is reloaded and, if asked, the change posted; any other type is
    // ignored entirely. The new stored state.
    bool toggleFavorite(const KLVSpotViewModel& spot, bool notify);
    bool toggleSpot(const std::string& spotID) { return p_toggle(spotID, KLVSpotViewModelTypeSpot); }
    bool toggleMeteostation(const std::string& meteostationID) {
        return p_toggle(meteostationID, KLVSpotViewModelTypeMeteostation);
    }
    // Pins or unpins a stored favourite (tombstones included); one not stored does nothing.
    // Posts through the main queue; starts no synchronisation.
    void setSpotPinned(const std::string& itemID, std::int32_t type, bool pinned);

    // Every stored record, tombstones included, in store order.
    std::vector<KLVFavorite> favItems() const;
    // View models of the favourites whose spot (station) is stored, with `pinned` and
    // `modificationTimestamp` from the favourite; no defined order.
    std::vector<KLVSpotViewModel> favoritedSpots() const;
    std::vector<KLVSpotViewModel> favoritedMeteostations() const;
    // `favoritedSpots` then `favoritedMeteostations`.
    std::vector<KLVSpotViewModel> favoritedItems() const;
    // Favourites of type 0 in the snapshot (whether their spot is stored or not).
    std::size_t favoritedSpotsCount() const;

    void synchronize();
    void clearAndSynchronize();
    // One exchange with `list`.
    void synchronize(const std::vector<KLVFavorite>& list);
    // Applies a reply of an exchange that read its list at `generation`. False when the reply is
    // dropped (a later toggle or clear) or rejected (not a list of records with "itemID", or more
    // than `kMaxFavoritesInReply` of them).
    bool applyReply(const nlohmann::json& response, std::uint64_t generation);
    std::uint64_t generation() const { return generation_.load(); }

    // The wire form of a record, and a record read from it, keyed (none without a text "itemID").
    static nlohmann::json dictRepresentation(const KLVFavorite& favorite);
    static std::optional<KLVFavorite> favoriteWithDict(const nlohmann::json& dict);

    // Makes this manager the store of `KLVSpotViewModel::isFavorited`.
    void installAsFavoriteLookup();

private:
    using Snapshot = std::map<std::string, KLVFavorite>;

    using StoredModel = std::function<std::optional<KLVSpotViewModel>(store::ObjectDatabase& db, const std::string& id)>;
    // The present favourites of the kind whose entity `stored` finds, as view models.
    std::vector<KLVSpotViewModel> p_favoritedOfType(std::int32_t type, const StoredModel& stored) const;
    bool p_toggle(const std::string& itemID, std::int32_t type);
    void p_changeStoredCount(std::int32_t type, const std::string& itemID, int delta);
    void p_synchronize(const std::vector<KLVFavorite>& list, std::uint64_t generation);
    void p_postChanged(const std::string& itemID, std::int32_t type, bool favorited);
    void p_reloadAndPostOnMain();
    std::int32_t p_now() const;
    std::shared_ptr<const Snapshot> p_snapshot() const { return snapshot_.load(); }

    Services services_;
    std::atomic<std::shared_ptr<const Snapshot>> snapshot_;
    // Serialises the writes of toggles, pins and replies with the counter they read or bump.
    mutable std::mutex writeMutex_;
    std::atomic<std::uint64_t> generation_{0};
};

}  // namespace kelvra
