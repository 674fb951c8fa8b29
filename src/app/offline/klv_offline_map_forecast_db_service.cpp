/*
 * Keeps the state of the world forecast in a small object database so that it survives a restart.
 * A pack is copied into a flat model for writing and rebuilt from that model on reading. The
 * service also holds the last pack in memory: reads answer from there first, while saves and
 * deletes change the memory copy and then the database, with one mutex held throughout.
 */
#include "app/offline/klv_offline_map_forecast_db_service.h"

#include <utility>

#include "app/offline/klv_offline_database.h"
#include "platform/store/object_database.h"

template <>
struct kelvra::store::EntityTraits<kelvra::KLVOfflineMapForecastDBModel> {
    static const EntitySchema<KLVOfflineMapForecastDBModel>& schema() {
        using M = KLVOfflineMapForecastDBModel;
        // The reference is initialised once, on the first call, and the language makes that
        // thread-safe; later calls return the same schema.
        static const auto& s = store::lifelong(EntitySchema<M>("KLVOfflineMapForecastDBModel")
                                  .primaryKey("forecastID", &M::forecastID)
                                  .property("lastError", &M::lastError)
                                  .property("updatedDate", &M::updatedDate)
                                  .property("state", &M::state)
                                  .property("expectedBytes", &M::expectedBytes)
                                  .property("receivedBytes", &M::receivedBytes));
        return s;
    }
};

namespace kelvra {

void KLVOfflineMapForecastDBModel::configureWithForecastPack(const KLVOfflineMapForecast& pack) {
    lastError = pack.lastError;
    updatedDate = pack.updatedDate;
    state = static_cast<std::int32_t>(pack.state);
    expectedBytes = pack.expectedSize;
    receivedBytes = pack.receivedSize;
}

// A negative stored state becomes 0, because casting -1 to the unsigned type would give
// 18446744073709551615. The dates stay unset until the caller adds them with mutateWithDates.
KLVOfflineMapForecast KLVOfflineMapForecastDBModel::forecastPack() const {
    return KLVOfflineMapForecast(std::nullopt, updatedDate, state < 0 ? 0 : static_cast<std::uint64_t>(state),
                                 lastError, expectedBytes, receivedBytes);
}

store::Configuration KLVOfflineMapForecastDBService::configuration() const {
    store::Configuration c;
    c.fileURL = rootDir_ / kFileName;
    c.schemaVersion = 1;
    c.migrationBlock = [](store::Migration&) -> Result<void> { return {}; };
    c.objectClasses = {store::entityType<KLVOfflineMapForecastDBModel>()};
    return c;
}

namespace {

constexpr const char* kForecastOpenFailure = "[ERROR] cant open offline forecast realm %@ with error %@";
constexpr const char* kForecastTag = "OFFLINE_FORECAST";

}  // namespace

KLVOfflineMapForecastRef KLVOfflineMapForecastDBService::mapForecast() {
    std::lock_guard lock(mutex_);
    if (worldForecastPack_) return worldForecastPack_;
    auto db = KLVOpenOfflineDatabase(configuration(), kForecastOpenFailure);
    if (!db) return nullptr;
    auto model = db->object<KLVOfflineMapForecastDBModel>(std::string(kForecastID));
    if (!model) {
        KLVLogOfflineStoreError(kForecastTag, model.error());
        return nullptr;
    }
    // The outer result tells whether the read worked, the inner value whether a record exists. A
    // failed open, a failed read and a missing record all return null and leave the cache empty,
    // so the next call asks the database again.
    if (!*model) return nullptr;
    worldForecastPack_ = std::make_shared<const KLVOfflineMapForecast>((*model)->forecastPack());
    return worldForecastPack_;
}

void KLVOfflineMapForecastDBService::saveMapForecast(const KLVOfflineMapForecastRef& pack) {
    if (!pack) return;
    std::lock_guard lock(mutex_);
    // The cache keeps the caller's pack itself, dates included, whereas a pack read back from the
    // database has none.
    worldForecastPack_ = pack;
    KLVOfflineMapForecastDBModel model;
    model.configureWithForecastPack(*pack);
    KLVWriteOfflineDatabase(configuration(), kForecastOpenFailure, kForecastTag,
                            [&](store::ObjectDatabase&, store::WriteTransaction& write) { return write.addOrUpdate(model); });
}

void KLVOfflineMapForecastDBService::deleteMapForecast() {
    std::lock_guard lock(mutex_);
    worldForecastPack_ = nullptr;
    KLVWriteOfflineDatabase(configuration(), kForecastOpenFailure, kForecastTag,
                            [](store::ObjectDatabase&, store::WriteTransaction& write) -> Result<void> {
                                auto removed = write.removeObject<KLVOfflineMapForecastDBModel>(std::string(kForecastID));
                                // Only the error is passed on; the value of a successful removal
                                // is dropped, as the block returns no value.
                                if (!removed) return removed.error();
                                return {};
                            });
}

}  // namespace kelvra
