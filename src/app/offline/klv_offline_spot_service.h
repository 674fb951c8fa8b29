#pragma once
// The offline mode's store of forecasts saved for favourite spots. For now it keeps the saved
// forecasts in memory and offers the read the forecast chain needs; downloading them comes with the
// offline synchroniser.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "app/data/klv_forecast_executors.h"
#include "platform/foundation/error.h"

namespace kelvra {

class KLVOfflineSpotService final : public KLVOfflineSpotServiceInterface {
public:
    static std::shared_ptr<KLVOfflineSpotService> sharedInstance();

    bool syncEnabled() const;
    void setSyncEnabled(bool enabled);
    // Refreshes the saved forecasts when the switch is on; with it off does nothing and calls
    // nothing. (No refresh source yet: calls the block with no error.)
    void updateForecastWithCompletionBlock(std::function<void(const std::optional<Error>&)> completion);

    // The forecast saved at exactly this coordinate (equal latitude and longitude).
    std::optional<KLVOfflineSpotForecast> forecastForCoordinate(KLVForecastCoordinate coord) override;

    // Keeps `forecast`, replacing one saved at the same coordinate.
    void saveForecast(KLVOfflineSpotForecast forecast);
    void removeAllForecasts();

private:
    mutable std::mutex mutex_;
    bool syncEnabled_ = false;
    std::vector<KLVOfflineSpotForecast> forecasts_;
};

}  // namespace kelvra
