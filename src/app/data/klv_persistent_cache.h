#pragma once
// Byte blobs under text keys with an optional expiry, kept in the object-database file
// "klvDefaultCache.realm" of the caches directory. Every instance uses that one file, so all users
// share one key space (their keys differ by prefix).
//
// Storage errors are not reported: a failed read looks like a miss, a failed write leaves the old
// entry. Expired entries stay until a later instance sweeps them (every new instance does).
//
// Threads: callable from any thread; each call uses the calling thread's database instance and
// writes in one transaction.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/foundation/date.h"
#include "platform/store/database.h"
#include "platform/store/entity.h"
#include "platform/store/object_database.h"

namespace kelvra {

class KLVPersistentCacheInterface {
public:
    virtual ~KLVPersistentCacheInterface() = default;
    virtual std::optional<store::Blob> dataForKey(const std::string& key) = 0;
    // `ttl` in whole seconds; 0 = never expires.
    virtual void saveData(const store::Blob& data, const std::string& key, std::uint64_t ttl) = 0;
};

struct KLVPersistentCacheRealmModel {
    std::string key;
    std::optional<Date> expiredDate;  // none: never expires
    store::Blob data;
};

class KLVPersistentCache final : public KLVPersistentCacheInterface {
public:
    static constexpr const char* kFileName = "klvDefaultCache.realm";

    // `rootDir` empty: the caches directory. Sweeps expired entries.
    explicit KLVPersistentCache(std::filesystem::path rootDir = {});

    const std::filesystem::path& rootDir() const { return rootDir_; }

    std::optional<store::Blob> dataForKey(const std::string& key) override;
    void saveData(const store::Blob& data, const std::string& key, std::uint64_t ttl) override;

private:
    Result<store::ObjectDatabase> p_realm() const;
    void p_removeExpiredItems();

    std::filesystem::path rootDir_;
};

}  // namespace kelvra

template <>
struct kelvra::store::EntityTraits<kelvra::KLVPersistentCacheRealmModel> {
    static const EntitySchema<KLVPersistentCacheRealmModel>& schema() {
        static const auto& s = store::lifelong(EntitySchema<KLVPersistentCacheRealmModel>("KLVPersistentCacheRealmModel")
                                  .primaryKey("key", &KLVPersistentCacheRealmModel::key)
                                  .property("expiredDate", &KLVPersistentCacheRealmModel::expiredDate)
                                  .property("data", &KLVPersistentCacheRealmModel::data));
        return s;
    }
};
