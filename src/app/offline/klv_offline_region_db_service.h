#pragma once
// The store of the offline map regions: the object-database file "offline.realm" inside the
// offline root directory (its own schema, version 1), with an in-memory cache by identifier that
// is loaded on first use and kept in step with every save and delete.
//
// Threads: any thread. A mutex serialises loading, saving and deleting, so two writers never
// install caches that each miss the other's change; the database is opened on the calling thread
// for each operation. Sizes are stored as 64-bit integers.

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/offline/klv_offline_region.h"

namespace kelvra {

namespace store {
struct Configuration;
}  // namespace store

class KLVOfflineRegionDBServiceInterface {
public:
    virtual ~KLVOfflineRegionDBServiceInterface() = default;
    // Every stored region, in no defined order.
    virtual std::vector<KLVOfflineRegion> regions() = 0;
    virtual std::optional<KLVOfflineRegion> regionByID(const std::string& identifier) = 0;
    // Inserts, or replaces the region of the same identifier; a region without identifier is ignored.
    virtual void saveRegion(const KLVOfflineRegion& region) = 0;
    // An empty or unknown identifier changes nothing.
    virtual void deleteRegionWithID(const std::string& identifier) = 0;
};

// The database entity of one region. The local file is stored by name only; the directory is the
// store's root.
struct KLVOfflineRegionDBModel {
    std::string regionID;
    std::string bboxString;
    std::optional<std::string> remoteFileURL;
    std::optional<std::string> localFileName;
    std::optional<std::string> lastError;
    std::optional<std::string> mapVersion;
    std::int32_t state = 0;
    std::int64_t zipExpectedBytes = 0;
    std::int64_t expectedBytes = 0;
    std::int64_t receivedBytes = 0;

    void configureWithRegion(const KLVOfflineRegion& region);
    KLVOfflineRegion offlineRegionWithRootDir(const std::filesystem::path& rootDir) const;
};

class KLVOfflineRegionDBService final : public KLVOfflineRegionDBServiceInterface {
public:
    static constexpr std::uint64_t kSchemaVersion = 1;
    static constexpr const char* kFileName = "offline.realm";

    // Opens nothing until first used.
    explicit KLVOfflineRegionDBService(std::filesystem::path rootDir);

    const std::filesystem::path& rootDir() const { return rootDir_; }
    store::Configuration configuration() const;

    std::vector<KLVOfflineRegion> regions() override;
    std::optional<KLVOfflineRegion> regionByID(const std::string& identifier) override;
    void saveRegion(const KLVOfflineRegion& region) override;
    void deleteRegionWithID(const std::string& identifier) override;

private:
    using Cache = std::map<std::string, KLVOfflineRegion>;
    // Under `mutex_`.
    const Cache& loadedCacheLocked();

    const std::filesystem::path rootDir_;
    std::mutex mutex_;
    std::shared_ptr<const Cache> regionsByID_;
};

}  // namespace kelvra
