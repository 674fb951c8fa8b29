#pragma once
// The store of the world forecast's state record: one entity "world" in "offline-forecast.realm"
// inside the forecast's root folder, with the record cached after the first read. The dates are
// not stored: the frames on disk are the truth for them.
//
// Threads: any thread; a mutex serialises the cache and the writes, and the database is opened on
// the calling thread for each operation.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app/offline/klv_offline_map_forecast_service.h"

namespace kelvra {

namespace store {
struct Configuration;
}  // namespace store

struct KLVOfflineMapForecastDBModel {
    std::string forecastID = "world";
    std::optional<std::string> lastError;
    std::optional<Date> updatedDate;
    std::int32_t state = 0;
    std::int64_t expectedBytes = 0;
    std::int64_t receivedBytes = 0;

    void configureWithForecastPack(const KLVOfflineMapForecast& pack);
    // Without dates.
    KLVOfflineMapForecast forecastPack() const;
};

class KLVOfflineMapForecastDBServiceInterface {
public:
    virtual ~KLVOfflineMapForecastDBServiceInterface() = default;
    virtual KLVOfflineMapForecastRef mapForecast() = 0;
    virtual void deleteMapForecast() = 0;
    // None: nothing.
    virtual void saveMapForecast(const KLVOfflineMapForecastRef& pack) = 0;
};

class KLVOfflineMapForecastDBService final : public KLVOfflineMapForecastDBServiceInterface {
public:
    static constexpr const char* kFileName = "offline-forecast.realm";
    static constexpr const char* kForecastID = "world";

    explicit KLVOfflineMapForecastDBService(std::filesystem::path rootDir) : rootDir_(std::move(rootDir)) {}
    const std::filesystem::path& rootDir() const { return rootDir_; }
    store::Configuration configuration() const;

    KLVOfflineMapForecastRef mapForecast() override;
    void deleteMapForecast() override;
    void saveMapForecast(const KLVOfflineMapForecastRef& pack) override;

private:
    const std::filesystem::path rootDir_;
    std::mutex mutex_;
    KLVOfflineMapForecastRef worldForecastPack_;
};

}  // namespace kelvra
