/*
 * Applies backend pages and reads or writes what the next run needs to know about the last one.
 * The two public add methods copy a page into an operation on a queue that runs one at a time; it
 * calls the matching static p_ method and passes the outcome to the completion block. That method
 * sorts and writes the objects inside one transaction, then logs the skipped ones and, after a
 * successful write, hands the touched IDs to the search engine interface. Dates and app version
 * bypass the queue, so a date that stands for a page must be set after that page's completion has
 * reported no error.
 */
#include "app/data/klv_spot_sync_db.h"

#include "app/analytics/klv_log.h"
#include "app/categories/safe_values.h"
#include "app/data/klv_realm_manager.h"
#include "app/data/klv_spot.h"
#include "app/search/model/klv_search_spot_engine_interface.h"
#include "platform/foundation/numeric.h"

namespace kelvra {

namespace {

// The object's "id" (spots) or "meteostationID" (stations) for a log line.
std::string objectLabel(const nlohmann::json& object, std::string_view key) {
    // Only a JSON object has keys to look up, so anything else is labelled "?". Both callers have
    // already turned such values away.
    return object.is_object() ? stringValueSafe(klvValueForKey(object, key)) : std::string("?");
}

// Zero stands for "no date", so a date of 1970-01-01, which is what a reply without a timestamp
// carries, reads back as none after being stored.
std::optional<Date> dateFromTimestamp(std::int64_t timestamp) {
    if (timestamp <= 0) return std::nullopt;
    return Date(static_cast<double>(timestamp));
}

// The objects of a page skipped for one reason: one line for the page (a page may hold any number
// of them), the line of the one object when it is alone, else their count and the first.
struct SkippedObjects {
    std::size_t count = 0;
    std::string first;

    // The comparison sees the count from before the increment, so only the first label is kept:
    // "7", "9" and "12" leave a count of 3 and the label "7".
    void add(const std::string& label) {
        if (count++ == 0) first = label;
    }
    // The first format takes only the label, the second the count and then the label. With nothing
    // skipped, no line is written.
    void log(const char* oneFormat, const char* countFormat) const {
        if (count == 1) KLVLogMessage(KlgLogLevel::error, "p_addOrUpdate", nullptr, oneFormat, first);
        if (count > 1) {
            KLVLogMessage(KlgLogLevel::error, "p_addOrUpdate", nullptr, countFormat, static_cast<unsigned long>(count),
                          first);
        }
    }
};

// The template argument picks the timestamp type, whose setter has the same name for spots and
// stations.
template <typename Timestamp>
Result<void> storeDate(const Date& date) {
    auto stored = Timestamp::setLastSpotUpdateTimestamp(saturatingInt64(date.timeIntervalSince1970()));
    // The outcome is already held in `stored`, so a database that cannot be opened here skips the
    // invalidation without changing what the caller gets.
    if (auto db = KLVRealmManager::realm()) db->invalidate();
    return stored;
}

}  // namespace

KLVSpotSyncDBService::KLVSpotSyncDBService(UserDefaults* defaults)
    : defaults_(defaults), writeQueue_("KLVSpotSyncDBService.writeQueue", QualityOfService::Utility) {
    // Completion blocks run inside the operation, so a slow one also holds up the next page.
    writeQueue_.setMaxConcurrentOperationCount(1);
}

// The pointer is not owned: defaults passed to the constructor must outlive the service.
UserDefaults& KLVSpotSyncDBService::defaults() const { return defaults_ ? *defaults_ : UserDefaults::standard(); }

void KLVSpotSyncDBService::addOrUpdateSpotsFromBackendSpots(const std::vector<nlohmann::json>& backendSpots,
                                                            CompletionBlock completion) {
    // The page is captured by value because the caller's vector may be gone when the operation
    // runs. `this` is not captured; the work method is static and needs no member.
    writeQueue_.addOperation([backendSpots, completion = std::move(completion)] {
        auto applied = p_addOrUpdateFromBackendSpots(backendSpots);
        if (!applied)
            KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "Can't save spots with exception %@", applied.error().description);
        // No error means the page was stored, even if some of its objects were skipped.
        if (completion) completion(applied ? std::nullopt : std::optional<Error>(applied.error()));
    });
}

void KLVSpotSyncDBService::addOrUpdateMeteostationsFromBackendSpots(const std::vector<nlohmann::json>& backendSpots,
                                                                    CompletionBlock completion) {
    writeQueue_.addOperation([backendSpots, completion = std::move(completion)] {
        auto applied = p_addOrUpdateMeteostationsFromBackendSpots(backendSpots);
        if (!applied)
            KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "Can't save meteostations with exception %@",
                          applied.error().description);
        if (completion) completion(applied ? std::nullopt : std::optional<Error>(applied.error()));
    });
}

Result<void> KLVSpotSyncDBService::p_addOrUpdateFromBackendSpots(const std::vector<nlohmann::json>& backendSpots) {
    KLVLogMessage(KlgLogLevel::debug, __func__, nullptr, "Start updating %lu spots", backendSpots.size());
    auto db = KLVRealmManager::realm();
    if (!db) return db.error();
    std::vector<std::int32_t> changedIDs;
    // Declared outside the block because they are read after the transaction. The block resets
    // them first, so if it ran again nothing would be counted twice.
    SkippedObjects notObjects, nameless;
    auto written = db->write([&](store::WriteTransaction& tx) -> Result<void> {
        changedIDs.clear();
        std::vector<std::int32_t> deletedIDs;
        notObjects = {};
        nameless = {};
        for (const auto& object : backendSpots) {
            if (!object.is_object()) {
                notObjects.add(object.type_name());
                continue;
            }
            const KLVSpot spot = KLVSpot::spotByDict(object);
            // Tested before the name, since a deletion needs only the ID: a deleted spot without a
            // name is still removed and is not logged as skipped. The IDs are gathered so that one
            // query after the loop covers them.
            if (spot.deleted) {
                deletedIDs.push_back(spot.spotID);
                continue;
            }
            if (!spot.name) {
                nameless.add(objectLabel(object, "id"));
                continue;
            }
            if (auto r = tx.addOrUpdate(spot); !r) return r;
            changedIDs.push_back(spot.spotID);
        }
        // Must come before the early returns below, or deletions would go unreported when none of
        // those spots is stored. Updates 4 and 9 with deletion 7 give 4, 9, 7.
        changedIDs.insert(changedIDs.end(), deletedIDs.begin(), deletedIDs.end());
        if (deletedIDs.empty()) return {};
        const auto stored = db->objects<KLVSpot>().filter(store::field("spotID").in(deletedIDs));
        auto count = stored.count();
        if (!count) return count.error();
        if (*count == 0) return {};
        KLVLogMessage(KlgLogLevel::debug, __func__, nullptr, "Deleting %lu spots", *count);
        if (auto removed = tx.remove(stored); !removed) return removed.error();
        return {};
    });
    // Logged outside the transaction and before the result is looked at, so the skipped objects
    // appear in the log even when the write fails.
    notObjects.log("Skipping a spot that is not an object (%@)", "Skipping %lu spots that are not objects, the first %@");
    nameless.log("Skipping spot %@ without a name", "Skipping %lu spots without a name, the first %@");
    // Told only after a successful write, so it never hears of changes that were not kept. Spot
    // IDs go in the first list, station IDs in the second.
    if (written) KLVSearchSpotEngineInterface::noteStoredSpotsChanged(changedIDs, {});
    return written;
}

// Follows the spot method, but has no branch for deletions: a station is added or updated here,
// never removed.
Result<void> KLVSpotSyncDBService::p_addOrUpdateMeteostationsFromBackendSpots(
    const std::vector<nlohmann::json>& backendSpots) {
    KLVLogMessage(KlgLogLevel::debug, __func__, nullptr, "Start updating %lu meteostations", backendSpots.size());
    auto db = KLVRealmManager::realm();
    if (!db) return db.error();
    std::vector<std::string> changedIDs;
    SkippedObjects notObjects, unnamed;
    auto written = db->write([&](store::WriteTransaction& tx) -> Result<void> {
        changedIDs.clear();
        notObjects = {};
        unnamed = {};
        for (const auto& object : backendSpots) {
            if (!object.is_object()) {
                notObjects.add(object.type_name());
                continue;
            }
            const KLVMeteostation station = KLVMeteostation::meteostationByDict(object);
            // An empty ID counts as missing. The test for a value has to come first, as the next
            // one dereferences the ID, and so does the line that records it after the write.
            if (!station.meteostationID || station.meteostationID->empty() || !station.name) {
                unnamed.add(objectLabel(object, "meteostationID"));
                continue;
            }
            if (auto r = tx.addOrUpdate(station); !r) return r;
            changedIDs.push_back(*station.meteostationID);
        }
        return {};
    });
    notObjects.log("Skipping a meteostation that is not an object (%@)",
                   "Skipping %lu meteostations that are not objects, the first %@");
    unnamed.log("Skipping meteostation %@ without an id or a name",
                "Skipping %lu meteostations without an id or a name, the first %@");
    if (written) KLVSearchSpotEngineInterface::noteStoredSpotsChanged({}, changedIDs);
    return written;
}

std::optional<Date> KLVSpotSyncDBService::lastSyncSpotDate() {
    return dateFromTimestamp(KLVSpotLastUpdateTimestamp::lastSpotUpdateTimestamp());
}

Result<void> KLVSpotSyncDBService::setLastSyncSpotDate(const Date& date) {
    return storeDate<KLVSpotLastUpdateTimestamp>(date);
}

std::optional<Date> KLVSpotSyncDBService::lastSyncMeteostationDate() {
    return dateFromTimestamp(KLVMeteostationLastUpdateTimestamp::lastSpotUpdateTimestamp());
}

Result<void> KLVSpotSyncDBService::setLastSyncMeteostationDate(const Date& date) {
    return storeDate<KLVMeteostationLastUpdateTimestamp>(date);
}

std::optional<std::string> KLVSpotSyncDBService::lastSyncAppVersion() {
    return defaults().string(kLastSyncAppVersionKey);
}

// Uses the same key as the reader above. The version lives in user defaults, so no database is
// opened for it.
Result<void> KLVSpotSyncDBService::setLastSyncAppVersion(const std::string& version) {
    return defaults().setString(kLastSyncAppVersionKey, version);
}

}  // namespace kelvra
