/*
 * Starts the enabled refreshes and joins their results through one shared, counted state. Each
 * callback holds a reference to that state, so it outlives the function that started the work.
 * Each refresh must report its end once: one that never reports leaves the platform's handler
 * uncalled.
 */
#include "app/entry/klv_background_fetch.h"

#include <memory>
#include <mutex>

#include "app/analytics/klv_event_logger.h"

namespace kelvra {

namespace {

struct FetchState {
    std::mutex mutex;
    // Starts at one for the starting function itself. With two refreshes that end at once, the
    // count goes 1, 2, 1, 2, 1 and reaches 0 only at the final finish; starting from 0 it would
    // reach 0 after the first refresh.
    int pending = 1;
    std::optional<Error> error;
    std::function<void(BackgroundFetchResult)> handler;

    void finish(const std::optional<Error>& result) {
        std::optional<Error> kept;
        {
            // The lock covers only the count and the error. The event and the handler run after it
            // is released, so the handler never runs with the mutex held.
            std::lock_guard lock(mutex);
            // The first error is kept; later ones only lower the count.
            if (result && !error) error = result;
            if (--pending != 0) return;
            kept = error;
        }
        KLVEventLogger::logger()->logEvent(kept ? "ios_bg_fetch_end_fail" : "ios_bg_fetch_end_success");
        if (handler) handler(kept ? BackgroundFetchResult::Failed : BackgroundFetchResult::NewData);
    }
    void add() {
        std::lock_guard lock(mutex);
        ++pending;
    }
};

bool enabled(const std::function<bool()>& f) { return f && f(); }

}  // namespace

void KLVPerformBackgroundFetch(const KLVBackgroundFetchSources& sources,
                               std::function<void(BackgroundFetchResult)> completionHandler) {
    KLVEventLogger::logger()->logEvent("ios_bg_fetch_start");
    auto state = std::make_shared<FetchState>();
    state->handler = std::move(completionHandler);
    auto done = [state](const std::optional<Error>& error) { state->finish(error); };
    if (enabled(sources.mapForecastEnabled) && sources.startUpdateMapForecast) {
        state->add();
        sources.startUpdateMapForecast(done);
    }
    if (enabled(sources.spotSyncEnabled) && sources.updateSpotForecast) {
        state->add();
        sources.updateSpotForecast(done);
    }
    if (enabled(sources.weatherWidgetEnabled) && sources.loadWeatherWidget) {
        state->add();
        sources.loadWeatherWidget(
            [state] {
                state->finish(std::nullopt);
                KLVEventLogger::logger()->logEvent("ios_bg_fetch_weather_widget_success");
            },
            [state](const Error& error) { state->finish(error); });
    }
    state->finish(std::nullopt);
}

}  // namespace kelvra
