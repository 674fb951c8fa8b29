#pragma once
// Background fetch: the refreshes that are switched on run side by side; the platform's handler is
// called exactly once, after the last of them ends, with failed when any reported an error and new
// data otherwise. With none switched on it is called at once with new data. Events:
// "ios_bg_fetch_start", then "ios_bg_fetch_end_success" or "ios_bg_fetch_end_fail" (and
// "ios_bg_fetch_weather_widget_success" after a widget refresh). The refreshes may end on any
// thread; the handler runs on the thread of the one that ends last.

#include <functional>
#include <optional>

#include "platform/foundation/error.h"

namespace kelvra {

enum class BackgroundFetchResult { NewData = 0, NoData = 1, Failed = 2 };

struct KLVBackgroundFetchSources {
    using Done = std::function<void(const std::optional<Error>& error)>;
    // Each is asked in this order; an empty function counts as switched off.
    std::function<bool()> mapForecastEnabled;
    std::function<void(Done)> startUpdateMapForecast;
    std::function<bool()> spotSyncEnabled;
    std::function<void(Done)> updateSpotForecast;
    std::function<bool()> weatherWidgetEnabled;
    std::function<void(std::function<void()> success, std::function<void(const Error&)> failure)> loadWeatherWidget;
};

void KLVPerformBackgroundFetch(const KLVBackgroundFetchSources& sources,
                               std::function<void(BackgroundFetchResult)> completionHandler);

}  // namespace kelvra
