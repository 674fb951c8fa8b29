#include "app/offline/klv_offline_spot_service.h"

namespace kelvra {

std::shared_ptr<KLVOfflineSpotService> KLVOfflineSpotService::sharedInstance() {
    static const auto shared = std::make_shared<KLVOfflineSpotService>();
    return shared;
}

bool KLVOfflineSpotService::syncEnabled() const {
    std::lock_guard lock(mutex_);
    return syncEnabled_;
}

void KLVOfflineSpotService::setSyncEnabled(bool enabled) {
    std::lock_guard lock(mutex_);
    syncEnabled_ = enabled;
}

void KLVOfflineSpotService::updateForecastWithCompletionBlock(
    std::function<void(const std::optional<Error>&)> completion) {
    if (!syncEnabled()) return;
    if (completion) completion(std::nullopt);
}

std::optional<KLVOfflineSpotForecast> KLVOfflineSpotService::forecastForCoordinate(KLVForecastCoordinate coord) {
    std::lock_guard lock(mutex_);
    for (const auto& forecast : forecasts_) {
        if (forecast.coord.latitude == coord.latitude && forecast.coord.longitude == coord.longitude) return forecast;
    }
    return std::nullopt;
}

void KLVOfflineSpotService::saveForecast(KLVOfflineSpotForecast forecast) {
    std::lock_guard lock(mutex_);
    for (auto& saved : forecasts_) {
        if (saved.coord.latitude == forecast.coord.latitude && saved.coord.longitude == forecast.coord.longitude) {
            saved = std::move(forecast);
            return;
        }
    }
    forecasts_.push_back(std::move(forecast));
}

void KLVOfflineSpotService::removeAllForecasts() {
    std::lock_guard lock(mutex_);
    forecasts_.clear();
}

}  // namespace kelvra
