#pragma once
// What the today forecast widget's interactor hands its presenter: loading, an error, or a forecast
// with the place's time zone and whether the today block is shown. Immutable.

#include <memory>
#include <optional>

#include "app/forecast/gfs_data_storage.h"
#include "platform/foundation/error.h"
#include "platform/foundation/time_zone.h"

namespace kelvra {

class KLVTodayForecastState {
public:
    // `showTodayPart`: whether the today block will be shown once the forecast is there (the
    // loading row is as tall as the block it stands for).
    static std::shared_ptr<const KLVTodayForecastState> loading(bool showTodayPart) {
        auto state = std::make_shared<KLVTodayForecastState>();
        state->isLoading_ = true;
        state->showTodayPart_ = showTodayPart;
        return state;
    }
    static std::shared_ptr<const KLVTodayForecastState> withError(Error error) {
        auto state = std::make_shared<KLVTodayForecastState>();
        state->loadingError_ = std::move(error);
        return state;
    }
    static std::shared_ptr<const KLVTodayForecastState> withForecast(GFSDataStoragePtr forecast, TimeZone spotTimeZone,
                                                                     bool showTodayPart) {
        auto state = std::make_shared<KLVTodayForecastState>();
        state->forecast_ = std::move(forecast);
        state->spotTimeZone_ = std::move(spotTimeZone);
        state->showTodayPart_ = showTodayPart;
        return state;
    }

    bool isLoading() const { return isLoading_; }
    const std::optional<Error>& loadingError() const { return loadingError_; }
    const GFSDataStoragePtr& forecast() const { return forecast_; }
    const std::optional<TimeZone>& spotTimeZone() const { return spotTimeZone_; }
    bool showTodayPart() const { return showTodayPart_; }

private:
    bool isLoading_ = false;
    std::optional<Error> loadingError_;
    GFSDataStoragePtr forecast_;
    std::optional<TimeZone> spotTimeZone_;
    bool showTodayPart_ = false;
};

using KLVTodayForecastStatePtr = std::shared_ptr<const KLVTodayForecastState>;

}  // namespace kelvra
