/*
 * Keeps blobs in a database file that each operation opens through p_realm, giving up quietly if
 * that fails. Saving turns a lifetime into an absolute expiry time, and reading compares it with
 * the clock, so an expired entry is a miss even before the constructor's sweep deletes it.
 */
#include "app/data/klv_persistent_cache.h"

#include "platform/foundation/clock.h"
#include "platform/foundation/paths.h"

namespace kelvra {

namespace {
// The cache file keeps a schema version of its own: the default configuration's version follows
// whichever file became the default first, and a cache file written under a higher version would
// then refuse to open.
constexpr std::uint64_t kCacheSchemaVersion = 1;
}  // namespace

KLVPersistentCache::KLVPersistentCache(std::filesystem::path rootDir)
    : rootDir_(rootDir.empty() ? Paths::cachesDirectory() : std::move(rootDir)) {
    p_removeExpiredItems();
}

Result<store::ObjectDatabase> KLVPersistentCache::p_realm() const {
    store::Configuration c = store::Configuration::defaultConfiguration();
    c.fileURL = rootDir_ / kFileName;
    c.schemaVersion = kCacheSchemaVersion;
    // The default configuration may carry the migration of another file, which must not run on
    // this one.
    c.migrationBlock = nullptr;
    c.objectClasses = {store::entityType<KLVPersistentCacheRealmModel>()};
    return store::ObjectDatabase::open(c);
}

void KLVPersistentCache::p_removeExpiredItems() {
    auto db = p_realm();
    if (!db) return;
    const Date now(Clock::current().now());
    db->write([&](store::WriteTransaction& tx) -> Result<void> {
        // Entries without an expiry are excluded explicitly and survive the sweep.
        auto expired = db->objects<KLVPersistentCacheRealmModel>().filter(store::field("expiredDate") != nullptr &&
                                                                          store::field("expiredDate") <= now);
        auto removed = tx.remove(expired);
        if (!removed) return removed.error();
        return {};
    });
}

std::optional<store::Blob> KLVPersistentCache::dataForKey(const std::string& key) {
    auto db = p_realm();
    if (!db) return std::nullopt;
    auto entry = db->object<KLVPersistentCacheRealmModel>(key);
    // The outer check covers a failed read, the inner one an absent key.
    if (!entry || !*entry) return std::nullopt;
    const auto& e = **entry;
    // Saved at 1000 with a ttl of 3660, an entry is still returned at 4660 and missed after that.
    if (e.expiredDate && Clock::current().now() > e.expiredDate->seconds) return std::nullopt;
    return e.data;
}

void KLVPersistentCache::saveData(const store::Blob& data, const std::string& key, std::uint64_t ttl) {
    auto db = p_realm();
    if (!db) return;
    KLVPersistentCacheRealmModel entry;
    entry.key = key;
    if (ttl != 0) entry.expiredDate = Date(Clock::current().now() + static_cast<double>(ttl));
    entry.data = data;
    // Saving under an existing key replaces both its data and its expiry.
    db->write([&](store::WriteTransaction& tx) { return tx.addOrUpdate(entry); });
}

}  // namespace kelvra
