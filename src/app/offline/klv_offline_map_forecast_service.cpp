#include "app/offline/klv_offline_map_forecast_service.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "app/data/file_manager_utils.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/numeric.h"

namespace kelvra {

namespace {

constexpr const char* kRootDirName = "offline-forecast";
constexpr const char* kForecastDirName = "worldforecast";

std::optional<net::Data> readWholeFile(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    net::Data bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

}  // namespace

KLVOfflineMapForecast KLVOfflineMapForecast::mutateWithDates(std::vector<Date> newDates) const {
    KLVOfflineMapForecast copy = *this;
    std::sort(newDates.begin(), newDates.end());
    copy.dates = std::move(newDates);
    copy.state = 1;
    return copy;
}

std::shared_ptr<KLVOfflineMapForecastService> KLVOfflineMapForecastService::sharedInstance() {
    static const auto instance = std::make_shared<KLVOfflineMapForecastService>();
    return instance;
}

KLVOfflineMapForecastService::KLVOfflineMapForecastService(std::filesystem::path rootDir)
    : rootDir_(rootDir.empty() ? searchAndCreateDocumentsDir(std::filesystem::path(kRootDirName), true)
                               : std::move(rootDir)),
      forecastRootDir_(rootDir_ / kForecastDirName) {}

KLVOfflineMapForecastRef KLVOfflineMapForecastService::mapForecastPack() const {
    std::lock_guard lock(mutex_);
    return pack_;
}

void KLVOfflineMapForecastService::p_updateWorldForecastPack(KLVOfflineMapForecastRef pack) {
    std::lock_guard lock(mutex_);
    pack_ = std::move(pack);
}

std::filesystem::path KLVOfflineMapForecastService::p_filePathForDate(Date date) const {
    const auto seconds = saturatingCast<std::int64_t>(std::trunc(date.seconds));
    return forecastRootDir_ / (std::to_string(seconds) + ".png");
}

Error KLVOfflineMapForecastService::fileNotFoundError() {
    return Error::make("NSCocoaErrorDomain", 2147483647, "File not found");
}

void KLVOfflineMapForecastService::loadMapForecastForDate(Date date, DataBlock success, ErrorBlock failure) {
    globalQueue(QualityOfService::Background)
        .async([path = p_filePathForDate(date), success = std::move(success), failure = std::move(failure)] {
            auto bytes = readWholeFile(path);
            if (bytes) {
                if (success) success(*bytes);
            } else if (failure) {
                failure(fileNotFoundError());
            }
        });
}

}  // namespace kelvra
