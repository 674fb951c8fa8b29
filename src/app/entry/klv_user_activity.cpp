/*
 * Routes an incoming activity to a screen and fills the system search index whose results come
 * back as such activities. The two halves meet in the item identifier: indexing stores a spot's or
 * station's ID, and the handler looks that same ID up again when a result is opened. The handler
 * works straight through on the caller's thread, while indexing is queued and may overlap with
 * other threads. Its source and kept items are therefore guarded by mutexes and its
 * once-per-process flag is atomic.
 */
#include "app/entry/klv_user_activity.h"

#include <atomic>
#include <mutex>

#include "app/analytics/klv_log.h"
#include "app/categories/safe_values.h"
#include "app/core/klv_spot_id.h"
#include "app/data/klv_realm_manager.h"
#include "app/data/klv_spot.h"
#include "app/root/klv_app_link.h"
#include "app/root/klv_root_router.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/device_profile.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/user_defaults.h"
#include "platform/services/app_sdks.h"

namespace kelvra {

namespace {

// Gives no spot when there is no database, when the lookup yields nothing, or when its result
// holds no object; the two tests on `spot` cover the last two cases.
std::optional<KLVSpotViewModel> databaseSpot(long long spotID) {
    auto db = KLVRealmManager::realm();
    if (!db) return std::nullopt;
    auto spot = db->object<KLVSpot>(spotID);
    if (!spot || !*spot) return std::nullopt;
    return (*spot)->spotViewModel();
}

std::optional<KLVSpotViewModel> databaseStation(const std::string& stationID) {
    auto db = KLVRealmManager::realm();
    if (!db) return std::nullopt;
    auto station = db->object<KLVMeteostation>(stationID);
    if (!station || !*station) return std::nullopt;
    return (*station)->spotViewModel();
}

// Collects view models, not stored objects, so the result can be used after `db` has gone out of
// scope. Without a database the list is empty and the indexing run goes on with what it has.
template <class T>
std::vector<KLVSpotViewModel> allStored() {
    std::vector<KLVSpotViewModel> out;
    auto db = KLVRealmManager::realm();
    if (!db) return out;
    (void)db->objects<T>().forEach([&](T&& entity) {
        out.push_back(entity.spotViewModel());
        return true;
    });
    return out;
}

// Cuts at each single space. "Cape Town" gives two words; two spaces in a row give an empty word
// between them, and an empty name gives one empty word.
std::vector<std::string> wordsOf(const std::string& name) {
    std::vector<std::string> words;
    std::size_t start = 0;
    while (true) {
        auto at = name.find(' ', start);
        words.push_back(name.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return words;
        start = at + 1;
    }
}

// The indexing runs on a worker that may still be busy while the program exits: what it touches
// is never destroyed.
std::mutex& sourceMutex() {
    static auto* m = new std::mutex;
    return *m;
}
KLVContentIndexator::Source& source() {
    static auto* s = new KLVContentIndexator::Source;
    return *s;
}
// An atomic flag needs no clean-up at exit, so unlike the mutexes and lists around it a plain
// static is enough.
std::atomic<bool>& didRun() {
    static std::atomic<bool> flag{false};
    return flag;
}
// The items of the last run, kept after a failed write (never used again).
std::mutex& itemsMutex() {
    static auto* m = new std::mutex;
    return *m;
}
std::vector<SearchableItem>& keptItems() {
    static auto* items = new std::vector<SearchableItem>;
    return *items;
}

}  // namespace

bool KLVUserActivityHandler::handleUserActivity(const nlohmann::json& activity, const KLVUserActivityContext& context) {
    // This comes before the object check, so the package also sees activities that the code below
    // turns down.
    if (DeepLinkAttributionSDK::shared()->continueUserActivity(activity)) return true;
    if (!activity.is_object()) {
        KLVLogMessage(KlgLogLevel::info, __func__, nullptr, "Ignored user activity: not an object");
        return false;
    }
    const std::string type = stringValueSafe(klvValueForKey(activity, "activityType"));
    // Stands in for a missing "userInfo". It is static so that the reference `info` can bind to
    // it, and lookups in it simply find nothing.
    static const nlohmann::json kNoUserInfo = nlohmann::json::object();
    const nlohmann::json* userInfo = klvValueForKey(activity, "userInfo");
    const nlohmann::json& info = userInfo ? *userInfo : kNoUserInfo;

    if (type == kSearchableItemActionType) {
        const std::string identifier = stringValueSafe(klvValueForKey(info,
                                                                      kSearchableItemActivityIdentifier));
        // Spots first, by number; an identifier that is no spot id can only be a station's.
        const auto number = KLVSpotIDFromText(identifier);
        std::optional<KLVSpotViewModel> model;
        // For "1234" the spot with number 1234 is tried first. If it is not stored, the next line
        // looks for a station with the text "1234" as its ID.
        if (number) model = context.storedSpot ? context.storedSpot(*number) : databaseSpot(*number);
        if (!model) model = context.storedStation ? context.storedStation(identifier) : databaseStation(identifier);
        // The line is logged only for an identifier that is no number; a number that matches
        // neither a spot nor a station passes quietly.
        if (!model && !number) {
            KLVLogMessage(KlgLogLevel::info, __func__, nullptr,
                          "Ignored user activity: %@ is neither a whole number nor a stored station",
                          kSearchableItemActivityIdentifier);
        }
        if (model && model->type == KLVSpotViewModelTypeSpot) {
            if (context.showSpot) context.showSpot(*model);
        } else if (model && model->type == KLVSpotViewModelTypeMeteostation) {
            if (context.showStation) context.showStation(*model);
        }
        // The type was recognised, so the activity counts as taken even when no screen was opened.
        return true;
    }
    if (type == kKLVSpotShortcutActivityType) {
        const std::string spotID = stringValueSafe(klvValueForKey(info, "spotID"));
        const auto number = KLVSpotIDFromText(spotID, "user activity " + type, "spotID");
        if (number && context.rootRouter) {
            // The link is built from the parsed number and not from the text that came in.
            context.rootRouter->openSpotWithAppLink(KLVAppLinkBuilder::appLinkForSpotID(std::to_string(*number)));
        }
        return true;
    }
    KLVLogMessage(KlgLogLevel::info, __func__, nullptr, "Ignored user activity of unknown type %@", type);
    return false;
}

// The ID goes in as the item's identifier, which `handleUserActivity` later reads back to find the
// spot.
SearchableItem KLVContentIndexator::searcheableItemForSpot(const KLVSpotViewModel& spot) {
    return SearchableItem{spot.ID, "spot", kUTTypeJPEG, spot.name, "Spot", wordsOf(spot.name)};
}

SearchableItem KLVContentIndexator::searcheableItemForMeteostation(const KLVSpotViewModel& station) {
    return SearchableItem{station.ID, "meteostation", kUTTypeImage, station.name, "Weather station",
                          wordsOf(station.name)};
}

bool KLVContentIndexator::indexContent() {
    // On a system below 9 the stored date stays untouched, so the first call on a newer system is
    // not held back by it.
    if (DeviceProfile::current().systemMajorVersion() < 9) return false;
    auto& defaults = UserDefaults::standard();
    const double now = Clock::current().now();
    const auto last = defaults.doubleValue(kLastIndexationDateKey);
    // With a last run at 1000 the next one may start after 605800; at exactly 605800 the call is
    // still refused. No stored date means no earlier run.
    if (last && !(now > *last + kInterval)) return false;
    (void)defaults.setDouble(kLastIndexationDateKey, now);
    // The date is already stored at this point, so a second call is refused even while the first
    // run is still waiting in the queue.
    globalQueue(QualityOfService::Utility).async([] { addContentToSearchIndex(); });
    return true;
}

bool KLVContentIndexator::addContentToSearchIndex() {
    // Reads the old value and sets the flag in one step, so of two threads that arrive together
    // only one goes on.
    if (didRun().exchange(true)) return false;
    Source from;
    {
        // The source is copied so that the reads below run without the lock. `setSource` can then
        // replace it at any moment without changing this run, but an index passed by pointer has
        // to outlive the run.
        std::lock_guard lock(sourceMutex());
        from = source();
    }
    std::vector<SearchableItem> items;
    for (const auto& station : from.stations ? from.stations() : allStored<KLVMeteostation>()) {
        items.push_back(searcheableItemForMeteostation(station));
    }
    for (const auto& spot : from.spots ? from.spots() : allStored<KLVSpot>()) items.push_back(searcheableItemForSpot(spot));
    auto& index = from.index ? *from.index : SearchableIndex::defaultSearchableIndex();
    {
        // The items are stored before the index is called, because the completion may clear them
        // as soon as it runs. The lock ends with this block, so a completion that runs at once can
        // take it.
        std::lock_guard lock(itemsMutex());
        keptItems() = items;
    }
    index.indexSearchableItems(items, [](const std::optional<Error>& error) {
        if (!error) {
            std::lock_guard lock(itemsMutex());
            keptItems().clear();
        }
    });
    return true;
}

void KLVContentIndexator::setSource(Source s) {
    // Affects later runs only, since a run in progress works on its own copy.
    std::lock_guard lock(sourceMutex());
    source() = std::move(s);
}

// Clears the process flag alone. The stored date remains, so `indexContent` can still refuse for
// the rest of the week.
void KLVContentIndexator::resetProcessFlag() { didRun() = false; }

}  // namespace kelvra
