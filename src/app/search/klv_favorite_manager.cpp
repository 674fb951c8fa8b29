/*
 * Keeps the favourites in a database of their own and in step with the backend. Lookups read an
 * in-memory snapshot, which `loadFavorites` builds anew and swaps in whole. Toggles, pins and
 * replies write in transactions under `writeMutex_`; a toggle then adjusts the counts, reloads and
 * sends the full list. `generation_` marks which local changes a sent list includes, so
 * `applyReply` can drop a reply to an outdated one. A favourite removed by a toggle stays stored
 * as a row marked deleted, so the next list carries the removal. Changes are announced with
 * kEventFavoriteChanged on the main queue.
 */
#include "app/search/klv_favorite_manager.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include <nlohmann/json.hpp>

#include "app/analytics/klv_both_loggers.h"
#include "app/analytics/klv_log.h"
#include "app/data/klv_api_features.h"
#include "app/data/klv_realm_manager.h"
#include "app/data/klv_spot.h"
#include "app/search/model/klv_search_spot_engine_interface.h"
#include "platform/foundation/date.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/notification_center.h"

namespace kelvra {

namespace {

// The spot id of a favourite's id text; none when it is not a whole 32-bit number.
std::optional<std::int32_t> favoriteSpotNumber(const std::string& itemID) {
    std::int32_t value = 0;
    const auto* end = itemID.data() + itemID.size();
    // The whole text must be the number: "12a", an empty text and "3000000000", which is past 32
    // bits, all give none.
    const auto [ptr, ec] = std::from_chars(itemID.data(), end, value);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

// A number, or numeric text, as an integer (saturated to 32 bits); anything else 0.
std::int32_t lenientInt32(const nlohmann::json* value) {
    if (!value) return 0;
    double number = 0;
    if (value->is_number_integer()) {
        const auto i = value->get<std::int64_t>();
        // Saturates instead of wrapping: 5000000000 becomes 2147483647.
        return static_cast<std::int32_t>(
            std::clamp<std::int64_t>(i, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
    }
    if (value->is_number_float()) {
        number = value->get<double>();
    } else if (value->is_string()) {
        const auto& text = value->get_ref<const std::string&>();
        std::int64_t i = 0;
        // Reads the leading integer and stops at the first other character, so "12" gives 12 and
        // "12.9" also gives 12. Text that does not begin with a number gives 0.
        const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), i);
        if (ec != std::errc()) return 0;
        (void)ptr;
        return static_cast<std::int32_t>(
            std::clamp<std::int64_t>(i, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
    } else {
        return 0;
    }
    if (number != number) return 0;  // NaN
    // The range is tested before the cast, because converting a double that does not fit the
    // integer type is undefined.
    if (number >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
    if (number <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
    // The fraction is cut off towards zero: 12.9 gives 12 and -12.9 gives -12.
    return static_cast<std::int32_t>(number);
}

// Fills in only the services left unset, so a caller can replace some of them and keep the real
// ones for the rest.
KLVFavoriteManager::Services withDefaults(KLVFavoriteManager::Services s) {
    if (!s.favorites) s.favorites = [] { return KLVRealmManager::realmForFavorites(); };
    if (!s.spots) s.spots = [] { return KLVRealmManager::realm(); };
    if (!s.center) s.center = &NotificationCenter::defaultCenter();
    if (!s.mainQueue) s.mainQueue = &MainQueue::shared();
    if (!s.now) s.now = [] { return Date::now().timeIntervalSince1970(); };
    if (!s.changeFavoriteCount) {
        s.changeFavoriteCount = [](int delta, std::int32_t type, const std::string& itemID) {
            if (type == KLVSpotViewModelTypeSpot) {
                KLVAPIFeatures::shared().increaseOrDecreaseFavoriteCountForSpot(delta, itemID);
            } else {
                KLVAPIFeatures::shared().increaseOrDecreaseFavoriteCountForMeteostation(delta, itemID);
            }
        };
    }
    if (!s.sendFavorites) {
        s.sendFavorites = [](const nlohmann::json& list, KLVFavoriteManager::ReplyBlock reply) {
            // When the request fails no reply is passed on, and the stored rows stay as they are
            // until a later synchronisation.
            KLVAPIFeatures::shared().synchronizeUserFavorites(
                list,
                [reply = std::move(reply)](const std::optional<nlohmann::json>& response) {
                    // A missing response becomes a JSON null, which `applyReply` refuses because
                    // it is not an array.
                    reply(response ? *response : nlohmann::json());
                },
                [](const Error&) {});
        };
    }
    if (!s.setUserProperty) {
        s.setUserProperty = [](const std::string& name, const std::string& value) {
            KLVSetIdentityOnBothLoggers(name, value);
        };
    }
    return s;
}

}  // namespace

KLVFavoriteManager& KLVFavoriteManager::sharedInstance() {
    // Not destroyed once made, because the favourite lookup and the replies under way hold a bare
    // pointer to it.
    static KLVFavoriteManager* manager = [] {
        auto* m = new KLVFavoriteManager();
        // Only the shared manager installs itself here; one built separately answers the view
        // models only if its owner calls this.
        m->installAsFavoriteLookup();
        return m;
    }();
    return *manager;
}

KLVFavoriteManager::KLVFavoriteManager() : KLVFavoriteManager(Services{}) {}

KLVFavoriteManager::KLVFavoriteManager(Services services) : services_(withDefaults(std::move(services))) {}

void KLVFavoriteManager::prepare(bool firstRun) { sharedInstance().prepareInstance(firstRun); }

bool KLVFavoriteManager::toggleFavoritesForSpot(const std::string& spotID) {
    return sharedInstance().toggleSpot(spotID);
}

bool KLVFavoriteManager::toggleFavoritesForMeteostation(const std::string& meteostationID) {
    return sharedInstance().toggleMeteostation(meteostationID);
}

void KLVFavoriteManager::prepareInstance(bool firstRun) {
    loadInitialFavoritesIfNeeded(firstRun);
    loadFavorites();
}

void KLVFavoriteManager::loadInitialFavoritesIfNeeded(bool firstRun) {
    // The list starts empty on the device and is filled by the synchronisations.
    if (firstRun) services_.setUserProperty(kPreinstalledFavoritesProperty, "backend");
}

void KLVFavoriteManager::installAsFavoriteLookup() {
    // The lookup keeps a bare `this`, so the manager that installs it must outlive its use.
    KLVSpotViewModel::setFavoriteLookup([this](const KLVSpotViewModel& model) { return isFavorited(model); });
}

void KLVFavoriteManager::loadFavorites() {
    auto db = services_.favorites();
    // A file that cannot be opened or read leaves the earlier snapshot in place, so the favourites
    // do not appear to vanish.
    if (!db) {
        KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "Favourites: can't open the file: %@", db.error().description);
        return;
    }
    auto rows = db->objects<KLVFavorite>().all();
    if (!rows) return;
    // Built aside and stored only when complete, so a reader sees the old list or the new one, not
    // a half-filled map.
    auto fresh = std::make_shared<Snapshot>();
    for (auto& row : *rows) {
        if (row.deleted != 0) continue;
        // Copied out first, because the row itself is moved into the map.
        const std::string key = row.favoriteKey;
        (*fresh)[key] = std::move(row);
    }
    snapshot_.store(std::shared_ptr<const Snapshot>(std::move(fresh)));
}

bool KLVFavoriteManager::isItemFavorited(const std::string& itemID, std::int32_t type) const {
    if (itemID.empty()) return false;
    const auto snapshot = p_snapshot();
    if (!snapshot) return false;
    // Type and id make up the key together, so a spot and a station with the same id are separate
    // favourites.
    const auto it = snapshot->find(KLVFavorite::keyFor(type, itemID));
    return it != snapshot->end() && it->second.deleted != 1;
}

// Whole seconds in the 32-bit range of the stored timestamp: 1700000000.9 gives 1700000000, while
// NaN and times before 1970 give 0. The limits are tested before the cast, which would be
// undefined outside them.
std::int32_t KLVFavoriteManager::p_now() const {
    const double now = services_.now();
    if (now != now) return 0;
    if (now >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
    if (now <= 0) return 0;
    return static_cast<std::int32_t>(now);
}

bool KLVFavoriteManager::toggle(KLVSpotViewModel& spot) {
    // Flips the caller's model only. The stored row decides which way the toggle goes, and the
    // returned value tells the state read back afterwards.
    spot.favorited = !spot.favorited;
    return toggleFavorite(spot, true);
}

bool KLVFavoriteManager::toggleFavorite(const KLVSpotViewModel& spot, bool notify) {
    // Types other than spot and station are refused before anything is written or announced.
    if (spot.type != KLVSpotViewModelTypeSpot && spot.type != KLVSpotViewModelTypeMeteostation) return false;
    // An empty id changes no row, but the reload and the notification still follow.
    if (!spot.ID.empty()) p_toggle(spot.ID, spot.type);
    loadFavorites();
    // Read back after the reload and not taken from the flag in `spot`, so after a failed write
    // the answer is the state that still holds.
    const bool favorited = isFavorited(spot);
    if (notify) p_postChanged(spot.ID, spot.type, favorited);
    return favorited;
}

// Flips the stored row first. The counts, the reload and the synchronisation follow only once that
// write has succeeded.
bool KLVFavoriteManager::p_toggle(const std::string& itemID, std::int32_t type) {
    if (itemID.empty()) return false;
    auto db = services_.favorites();
    if (!db) return isItemFavorited(itemID, type);
    int delta = 0;
    {
        // Covers the row and the generation together, so `synchronize` cannot pair the new list
        // with the old number.
        std::lock_guard lock(writeMutex_);
        auto written = db->write([&](store::WriteTransaction& tx) -> Result<void> {
            auto stored = db->object<KLVFavorite>(KLVFavorite::keyFor(type, itemID));
            if (!stored) return stored.error();
            KLVFavorite row;
            row.itemID = itemID;
            row.type = type;
            // A stored row is the starting point even when it is marked deleted, so fields not set
            // here, such as `pinned`, survive being removed and added again.
            if (*stored) row = **stored;
            row.modificationTimestamp = p_now();
            // The first toggle finds no row and adds one (+1), the second marks it deleted (-1),
            // and the third revives the same row (+1).
            if (*stored && (*stored)->deleted != 1) {
                // Marked instead of erased, so `favItems` still returns the row and the list that
                // is sent tells of the removal.
                row.deleted = 1;
                delta = -1;
            } else {
                row.type = type;
                row.deleted = 0;
                delta = +1;
            }
            if (auto r = tx.addOrUpdate(row.withKey()); !r) return r;
            // Replies to lists read before this change are stale from now on.
            ++generation_;
            return {};
        });
        // After a failed write no count changes and nothing is sent; the answer is the state from
        // before.
        if (!written) {
            KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "Favourites: toggle failed: %@", written.error().description);
            return isItemFavorited(itemID, type);
        }
    }
    // `writeMutex_` is released by now, which matters because `synchronize` takes it again.
    services_.changeFavoriteCount(delta, type, itemID);
    p_changeStoredCount(type, itemID, delta);
    loadFavorites();
    // Sends the whole list with the generation raised above, so this reply can be applied while
    // replies to earlier lists are dropped.
    synchronize();
    return delta > 0;
}

// Applies the same delta to the locally stored spot or station that `changeFavoriteCount` was
// given, so the local number need not wait for fresh data.
void KLVFavoriteManager::p_changeStoredCount(std::int32_t type, const std::string& itemID, int delta) {
    auto db = services_.spots();
    if (!db) return;
    if (type == KLVSpotViewModelTypeSpot) {
        // Stored spots are found by number, so an id that is not a 32-bit number has no row to
        // change.
        const auto number = favoriteSpotNumber(itemID);
        if (!number) return;
        bool changed = false;
        (void)db->write([&](store::WriteTransaction& tx) -> Result<void> {
            auto spot = db->object<KLVSpot>(*number);
            // A favourite may have no stored spot; then nothing is written and the search engine
            // is not told.
            if (!spot || !*spot) return {};
            (*spot)->favoriteCount += delta;
            changed = true;
            return tx.addOrUpdate(**spot);
        });
        if (changed) KLVSearchSpotEngineInterface::noteStoredSpotsChanged({*number}, {});
        return;
    }
    bool changed = false;
    (void)db->write([&](store::WriteTransaction& tx) -> Result<void> {
        // Stations are looked up by their id text, so no conversion is needed here.
        auto station = db->object<KLVMeteostation>(itemID);
        if (!station || !*station) return {};
        (*station)->favoriteCount += delta;
        changed = true;
        return tx.addOrUpdate(**station);
    });
    if (changed) KLVSearchSpotEngineInterface::noteStoredSpotsChanged({}, {itemID});
}

void KLVFavoriteManager::setSpotPinned(const std::string& itemID, std::int32_t type, bool pinned) {
    if (itemID.empty()) return;
    auto db = services_.favorites();
    if (!db) return;
    bool stored = false;
    {
        std::lock_guard lock(writeMutex_);
        auto written = db->write([&](store::WriteTransaction& tx) -> Result<void> {
            auto row = db->object<KLVFavorite>(KLVFavorite::keyFor(type, itemID));
            if (!row) return row.error();
            // Pinning does not create a favourite. The transaction ends without a write, and
            // `stored` stays false.
            if (!*row) return {};
            (*row)->modificationTimestamp = p_now();
            (*row)->pinned = pinned ? 1 : 0;
            stored = true;
            return tx.addOrUpdate(**row);
        });
        if (!written) return;
    }
    // Tells a missing row apart from a changed one: both end without an error, but only a change
    // needs a reload and a notification.
    if (stored) p_reloadAndPostOnMain();
}

// Returns the stored rows with the deleted ones included, as a synchronisation needs them. The
// snapshot is the place to ask for current favourites.
std::vector<KLVFavorite> KLVFavoriteManager::favItems() const {
    auto db = services_.favorites();
    if (!db) return {};
    auto rows = db->objects<KLVFavorite>().all();
    return rows ? std::move(*rows) : std::vector<KLVFavorite>();
}

std::vector<KLVSpotViewModel> KLVFavoriteManager::p_favoritedOfType(std::int32_t type, const StoredModel& stored) const {
    std::vector<KLVSpotViewModel> out;
    // Holding on to this snapshot keeps the loop on one list, even if a reload swaps in another
    // meanwhile.
    const auto snapshot = p_snapshot();
    if (!snapshot) return out;
    auto db = services_.spots();
    if (!db) return out;
    for (const auto& [key, favorite] : *snapshot) {
        // A type other than 0 counts as a station.
        if ((favorite.type == KLVSpotViewModelTypeSpot) != (type == KLVSpotViewModelTypeSpot) || favorite.deleted == 1)
            continue;
        auto model = stored(*db, favorite.itemID);
        // A favourite whose spot or station is not stored is left out, so the result can be
        // shorter than `favoritedSpotsCount` suggests.
        if (!model) continue;
        // Pin and timestamp belong to the favourite's row, not to the stored spot, so they are
        // added to the model here.
        model->pinned = favorite.pinned != 0;
        model->modificationTimestamp = favorite.modificationTimestamp;
        out.push_back(std::move(*model));
    }
    return out;
}

std::vector<KLVSpotViewModel> KLVFavoriteManager::favoritedSpots() const {
    return p_favoritedOfType(KLVSpotViewModelTypeSpot,
                             [](store::ObjectDatabase& db, const std::string& id) -> std::optional<KLVSpotViewModel> {
                                 const auto number = favoriteSpotNumber(id);
                                 if (!number) return std::nullopt;
                                 auto spot = db.object<KLVSpot>(*number);
                                 if (!spot || !*spot) return std::nullopt;
                                 return (*spot)->spotViewModel();
                             });
}

std::vector<KLVSpotViewModel> KLVFavoriteManager::favoritedMeteostations() const {
    return p_favoritedOfType(KLVSpotViewModelTypeMeteostation,
                             [](store::ObjectDatabase& db, const std::string& id) -> std::optional<KLVSpotViewModel> {
                                 auto station = db.object<KLVMeteostation>(id);
                                 if (!station || !*station) return std::nullopt;
                                 return (*station)->spotViewModel();
                             });
}

std::vector<KLVSpotViewModel> KLVFavoriteManager::favoritedItems() const {
    auto items = favoritedSpots();
    // Spots come first and stations after them; nothing is sorted here.
    for (auto& m : favoritedMeteostations()) items.push_back(std::move(m));
    return items;
}

std::size_t KLVFavoriteManager::favoritedSpotsCount() const {
    const auto snapshot = p_snapshot();
    if (!snapshot) return 0;
    std::size_t count = 0;
    // No check for deleted rows is needed, since `loadFavorites` leaves them out. Spots that are
    // not stored locally are counted too.
    for (const auto& [key, favorite] : *snapshot) count += favorite.type == KLVSpotViewModelTypeSpot ? 1 : 0;
    return count;
}

// --- Synchronisation --------------------------------------------------------------------------------

void KLVFavoriteManager::synchronize() {
    std::vector<KLVFavorite> list;
    std::uint64_t generation = 0;
    {
        // The list and the counter are read together: no toggle falls between them.
        std::lock_guard lock(writeMutex_);
        generation = generation_.load();
        list = favItems();
    }
    // Sent after the lock is released, because `applyReply` takes the same lock when the reply
    // comes.
    p_synchronize(list, generation);
}

void KLVFavoriteManager::clearAndSynchronize() {
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(writeMutex_);
        // With the counter at 4 this makes it 5: a reply to a list sent at 4 is refused, while the
        // reply to this empty list fits. The stored rows stay until that reply replaces them.
        generation = ++generation_;
    }
    p_synchronize({}, generation);
}

// The caller's list is taken to be as new as the current generation, so a toggle made after this
// call makes its reply stale.
void KLVFavoriteManager::synchronize(const std::vector<KLVFavorite>& list) { p_synchronize(list, generation_.load()); }

void KLVFavoriteManager::p_synchronize(const std::vector<KLVFavorite>& list, std::uint64_t generation) {
    // Starts as an array so that an empty list is sent as [] and not as null.
    nlohmann::json dicts = nlohmann::json::array();
    for (const auto& favorite : list) dicts.push_back(dictRepresentation(favorite));
    services_.sendFavorites(dicts, [this, generation](const nlohmann::json& response) { applyReply(response, generation); });
}

// Replaces the stored favourites with the reply's records. The reply is checked in full before the
// first write, so one that is refused leaves the file as it was.
bool KLVFavoriteManager::applyReply(const nlohmann::json& response, std::uint64_t generation) {
    if (!response.is_array()) return false;
    // Tested before any record is built or memory is reserved for the reply.
    if (response.size() > kMaxFavoritesInReply) {
        KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "Favourites: a reply of %lu records is ignored",
                      static_cast<unsigned long>(response.size()));
        return false;
    }
    std::vector<KLVFavorite> records;
    records.reserve(response.size());
    for (const auto& dict : response) {
        auto record = favoriteWithDict(dict);
        // One bad record refuses the whole reply. Skipping it would lose that favourite, since the
        // table is emptied before the records are added.
        if (!record) {
            KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "Favourites: a reply with a record without \"itemID\" is ignored");
            return false;
        }
        records.push_back(std::move(*record));
    }
    auto db = services_.favorites();
    if (!db) return false;
    bool applied = false;
    {
        std::lock_guard lock(writeMutex_);
        // Compared under the lock, so no toggle can slip in between the test and the write. If a
        // list went out at 7 and a toggle raised the counter to 8, the reply to 7 is dropped and
        // the toggle's own synchronisation brings a newer one.
        if (generation_.load() != generation) return false;
        // `dictRepresentation` does not send pins, so a reply cannot give them back. They are
        // carried over from the snapshot by key.
        const auto snapshot = p_snapshot();
        auto written = db->write([&](store::WriteTransaction& tx) -> Result<void> {
            // Removal and additions share one transaction, so that the emptied table is not left
            // behind as a state of its own.
            if (auto r = tx.removeAll<KLVFavorite>(); !r) return r.error();
            for (auto& record : records) {
                if (snapshot) {
                    if (auto it = snapshot->find(record.favoriteKey); it != snapshot->end()) record.pinned = it->second.pinned;
                }
                if (auto r = tx.addOrUpdate(record); !r) return r;
            }
            return {};
        });
        applied = static_cast<bool>(written);
    }
    // Done after the lock is released. The method can return true before the snapshot shows the
    // new rows, because the reload is queued.
    if (applied) p_reloadAndPostOnMain();
    return applied;
}

// `pinned` is left out and so stays on this device. A type other than spot is sent as
// "meteostation".
nlohmann::json KLVFavoriteManager::dictRepresentation(const KLVFavorite& favorite) {
    return {{"itemID", favorite.itemID},
            {"type", favorite.type == KLVSpotViewModelTypeSpot ? "spot" : "meteostation"},
            {"modificationTimestamp", favorite.modificationTimestamp},
            {"deleted", favorite.deleted}};
}

std::optional<KLVFavorite> KLVFavoriteManager::favoriteWithDict(const nlohmann::json& dict) {
    if (!dict.is_object()) return std::nullopt;
    const auto id = dict.find("itemID");
    if (id == dict.end() || !id->is_string() || id->get_ref<const std::string&>().empty()) return std::nullopt;
    KLVFavorite favorite;
    favorite.itemID = id->get<std::string>();
    const auto type = dict.find("type");
    // A missing or unknown type reads as a station, the same split that `dictRepresentation` makes
    // when sending.
    favorite.type = type != dict.end() && type->is_string() && type->get_ref<const std::string&>() == "spot"
                        ? KLVSpotViewModelTypeSpot
                        : KLVSpotViewModelTypeMeteostation;
    // Gives null for a missing key, which `lenientInt32` turns into 0. A record without "deleted"
    // is therefore a current favourite.
    const auto field = [&](const char* key) -> const nlohmann::json* {
        const auto it = dict.find(key);
        return it == dict.end() ? nullptr : &*it;
    };
    favorite.modificationTimestamp = lenientInt32(field("modificationTimestamp"));
    favorite.deleted = lenientInt32(field("deleted"));
    // The key has to be set already here, because `applyReply` looks up the old pin by it before
    // the record is stored.
    return favorite.withKey();
}

// --- Notification -----------------------------------------------------------------------------------

void KLVFavoriteManager::p_postChanged(const std::string& itemID, std::int32_t type, bool favorited) {
    nlohmann::json info = nlohmann::json::object();
    // With an id the observers learn which item changed. Without one the info stays an empty
    // object, the same form `p_reloadAndPostOnMain` sends.
    if (!itemID.empty()) info = {{"itemID", itemID}, {"type", type}, {"favorited", favorited}};
    NotificationCenter* center = services_.center;
    // Holds the centre and its own copy of the info instead of `this`, so a queued post does not
    // depend on the manager.
    auto post = [center, info = std::move(info)] { center->post(Notification{kEventFavoriteChanged, {}, nullptr, info}); };
    // On the main queue the notification is posted before the call returns; from another thread it
    // waits its turn there.
    if (services_.mainQueue->isCurrent()) {
        post();
    } else {
        services_.mainQueue->async(std::move(post));
    }
}

void KLVFavoriteManager::p_reloadAndPostOnMain() {
    NotificationCenter* center = services_.center;
    // Queued even when called on the main queue. The reload comes before the post, so observers
    // that ask about a favourite get the new state.
    services_.mainQueue->async([this, center] {
        loadFavorites();
        center->post(Notification{kEventFavoriteChanged, {}, nullptr, nlohmann::json::object()});
    });
}

}  // namespace kelvra
