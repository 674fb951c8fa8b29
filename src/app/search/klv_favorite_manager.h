#pragma once
// The user's favourite spots and stations, kept in the favourites database (KLVFavorite rows).
//
// A favourite is a row whose `deleted` is 0; removing one marks its row deleted (with the time of
// the change) so that the removal can still be synchronised. The manager keeps the set of
// favourite ids in memory, reloaded from the database after every change, and answers
// `isFavorited` from it. Every change posts "kEventFavoriteChanged" on the calling thread with
// the spot view model as object and {"itemID", "favorited"} as user information.
//
// The shared manager is also the store that `KLVSpotViewModel::isFavorited` asks (installed by
// `prepare`, or on first use of `sharedInstance`). Safe from any thread (one lock); database
// failures leave the favourites as they were and are reported by the result.

#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "app/search/model/klv_favorite.h"
#include "app/search/model/klv_spot_view_model.h"
#include "platform/foundation/error.h"
#include "platform/store/object_database.h"

namespace kelvra {

class NotificationCenter;

class KLVFavoriteManager {
public:
    static constexpr const char* kEventFavoriteChanged = "kEventFavoriteChanged";

    using DatabaseProvider = std::function<Result<store::ObjectDatabase>()>;

    // The shared manager over the favourites file of KLVRealmManager.
    static KLVFavoriteManager& sharedInstance();
    // Loads the shared manager's favourites and installs it as the view models' favourite store.
    static void prepare();
    // Flips the favourite state of the spot in the shared manager; the new state.
    static bool toggleFavorite(const KLVSpotViewModel& spot) { return sharedInstance().toggle(spot); }
    // The same by identifier, for a spot (type 0) or a station (type 1); an empty id changes nothing.
    static bool toggleFavoritesForSpot(const std::string& spotID);
    static bool toggleFavoritesForMeteostation(const std::string& meteostationID);

    // `database`: the favourites file when empty; `center`: the default centre when null;
    // `now`: the system time (seconds since 1970) when empty.
    explicit KLVFavoriteManager(DatabaseProvider database = {}, NotificationCenter* center = nullptr,
                                std::function<double()> now = {});

    // Adds the spot when the store does not hold it as a favourite, else removes it, then
    // reloads and posts the change. The state is read from the store, never from the view
    // model's own flag. A spot without an id changes nothing and stays unfavourited; a failed
    // write changes nothing and posts nothing.
    bool toggle(const KLVSpotViewModel& spot);
    bool isFavorited(const std::string& itemID) const;
    bool isFavorited(const KLVSpotViewModel& spot) const { return isFavorited(spot.ID); }
    // The favourite rows (deleted ones left out), as stored.
    Result<std::vector<KLVFavorite>> favorites() const;
    // The favourites as view models (identifier, type, favourited): the spots, then the stations,
    // each in store order. Empty when the store cannot be read.
    std::vector<KLVSpotViewModel> favoritedItems() const;
    Result<void> reloadFavorites();
    // Makes this manager the store of `KLVSpotViewModel::isFavorited`.
    void installAsFavoriteLookup();

private:
    Result<void> write(const KLVSpotViewModel& spot, bool favorite);

    DatabaseProvider database_;
    NotificationCenter* center_;
    std::function<double()> now_;
    mutable std::mutex lock_;
    std::set<std::string> ids_;
    bool loaded_ = false;
};

}  // namespace kelvra
