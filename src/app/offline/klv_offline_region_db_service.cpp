/*
 * Keeps offline map regions in an object database, with an in-memory map answering the reads.
 * Reading, saving and deleting run under the mutex and go through loadedCacheLocked, which reads
 * the database the first time and then returns the map it has. A save or delete installs a changed
 * copy of that map first and then writes the same change to the database. KLVOfflineRegionDBModel
 * translates between region and row, so a conversion in configureWithRegion needs its counterpart
 * in offlineRegionWithRootDir.
 */
#include "app/offline/klv_offline_region_db_service.h"

#include <limits>
#include <utility>

#include "app/offline/klv_offline_database.h"
#include "platform/store/object_database.h"

// The specialisation has to stand before the first use of the store templates with this model,
// such as entityType and addOrUpdate below.
template <>
struct kelvra::store::EntityTraits<kelvra::KLVOfflineRegionDBModel> {
    static const EntitySchema<KLVOfflineRegionDBModel>& schema() {
        using M = KLVOfflineRegionDBModel;
        // Initialised once, also when several threads arrive together. A member added to the model
        // takes no part in the schema until it has a property here.
        static const auto& s = store::lifelong(EntitySchema<M>("KLVOfflineRegionDBModel")
                                  .primaryKey("regionID", &M::regionID)
                                  .property("bboxString", &M::bboxString, kRequired)
                                  .property("remoteFileURL", &M::remoteFileURL)
                                  .property("localFileName", &M::localFileName)
                                  .property("lastError", &M::lastError)
                                  .property("mapVersion", &M::mapVersion)
                                  .property("state", &M::state)
                                  .property("zipExpectedBytes", &M::zipExpectedBytes)
                                  .property("expectedBytes", &M::expectedBytes)
                                  .property("receivedBytes", &M::receivedBytes));
        return s;
    }
};

namespace kelvra {

namespace {

// Clamps to the largest signed value. Without that, 2^63 would turn negative in the cast and
// regionLoadedBytes would read it back as 0; with it the size comes back as 2^63 - 1.
std::int64_t regionStoredBytes(std::uint64_t bytes) {
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return static_cast<std::int64_t>(bytes > kMax ? kMax : bytes);
}

// A stored -1 reads as 0; a bare cast would make it 18446744073709551615.
std::uint64_t regionLoadedBytes(std::int64_t bytes) { return bytes < 0 ? 0 : static_cast<std::uint64_t>(bytes); }

}  // namespace

void KLVOfflineRegionDBModel::configureWithRegion(const KLVOfflineRegion& region) {
    regionID = region.identifier();
    bboxString = KLVBBoxString(region.bbox());
    remoteFileURL = region.remoteFileURL();
    // Only the last path component is kept, a.mbtiles from maps/a.mbtiles, so the file has to lie
    // directly in the root directory to be found again. The root itself may move between runs.
    localFileName = region.localFileURL() ? std::optional<std::string>(region.localFileURL()->filename().string())
                                          : std::nullopt;
    lastError = region.lastError();
    mapVersion = region.mapVersion();
    state = static_cast<std::int32_t>(region.state());
    zipExpectedBytes = regionStoredBytes(region.zipExpectedBytes());
    expectedBytes = regionStoredBytes(region.expectedBytes());
    receivedBytes = regionStoredBytes(region.receivedBytes());
}

KLVOfflineRegion KLVOfflineRegionDBModel::offlineRegionWithRootDir(const std::filesystem::path& rootDir) const {
    std::optional<std::filesystem::path> local;
    // An empty name counts as none, because joining it would make the root directory itself the
    // tile file.
    if (localFileName && !localFileName->empty()) local = rootDir / *localFileName;
    // A state other than 1 loads as not downloaded. The three optional strings stand in another
    // order than in the model; swapping them would still compile.
    return KLVOfflineRegion(regionID, KLVBBoxFromString(bboxString),
                            state == 1 ? KLVOfflineRegionStateDownloaded : KLVOfflineRegionStateNotDownloaded,
                            lastError, mapVersion, remoteFileURL, std::move(local), regionLoadedBytes(zipExpectedBytes),
                            regionLoadedBytes(expectedBytes), regionLoadedBytes(receivedBytes));
}

KLVOfflineRegionDBService::KLVOfflineRegionDBService(std::filesystem::path rootDir) : rootDir_(std::move(rootDir)) {}

store::Configuration KLVOfflineRegionDBService::configuration() const {
    store::Configuration c;
    c.fileURL = rootDir_ / kFileName;
    c.schemaVersion = kSchemaVersion;
    c.migrationBlock = [](store::Migration&) -> Result<void> { return {}; };
    c.objectClasses = {store::entityType<KLVOfflineRegionDBModel>()};
    return c;
}

namespace {

constexpr const char* kRegionOpenFailure = "[ERROR] cant open offline map realm %@";
constexpr const char* kRegionTag = "OFFLINE_MAP";

}  // namespace

// The returned reference is good only until regionsByID_ is replaced. If the database can't be
// opened or read, an empty map is installed all the same, so later calls don't try again.
const KLVOfflineRegionDBService::Cache& KLVOfflineRegionDBService::loadedCacheLocked() {
    if (regionsByID_) return *regionsByID_;
    auto cache = std::make_shared<Cache>();
    if (auto db = KLVOpenOfflineDatabase(configuration(), kRegionOpenFailure)) {
        auto rows = db->objects<KLVOfflineRegionDBModel>().all();
        if (rows) {
            for (const auto& row : *rows) cache->insert_or_assign(row.regionID, row.offlineRegionWithRootDir(rootDir_));
        } else {
            KLVLogOfflineStoreError(kRegionTag, rows.error());
        }
    }
    regionsByID_ = std::move(cache);
    return *regionsByID_;
}

// Copies leave the lock, so callers can keep them while another thread saves.
std::vector<KLVOfflineRegion> KLVOfflineRegionDBService::regions() {
    std::lock_guard lock(mutex_);
    std::vector<KLVOfflineRegion> out;
    for (const auto& [id, region] : loadedCacheLocked()) out.push_back(region);
    return out;
}

std::optional<KLVOfflineRegion> KLVOfflineRegionDBService::regionByID(const std::string& identifier) {
    std::lock_guard lock(mutex_);
    const auto& cache = loadedCacheLocked();
    const auto it = cache.find(identifier);
    if (it == cache.end()) return std::nullopt;
    return it->second;
}

void KLVOfflineRegionDBService::saveRegion(const KLVOfflineRegion& region) {
    if (region.identifier().empty()) return;
    std::lock_guard lock(mutex_);
    // The installed map is const, so the change goes into a copy that replaces it whole.
    auto cache = std::make_shared<Cache>(loadedCacheLocked());
    cache->insert_or_assign(region.identifier(), region);
    regionsByID_ = std::move(cache);
    KLVOfflineRegionDBModel model;
    model.configureWithRegion(region);
    KLVWriteOfflineDatabase(configuration(), kRegionOpenFailure, kRegionTag,
                            [&](store::ObjectDatabase&, store::WriteTransaction& write) { return write.addOrUpdate(model); });
}

void KLVOfflineRegionDBService::deleteRegionWithID(const std::string& identifier) {
    if (identifier.empty()) return;
    std::lock_guard lock(mutex_);
    auto cache = std::make_shared<Cache>(loadedCacheLocked());
    cache->erase(identifier);
    regionsByID_ = std::move(cache);
    KLVWriteOfflineDatabase(configuration(), kRegionOpenFailure, kRegionTag,
                            [&](store::ObjectDatabase&, store::WriteTransaction& write) -> Result<void> {
                                // Only the error of the removal is passed on; the value it yields
                                // on success is dropped.
                                auto removed = write.removeObject<KLVOfflineRegionDBModel>(identifier);
                                if (!removed) return removed.error();
                                return {};
                            });
}

}  // namespace kelvra
