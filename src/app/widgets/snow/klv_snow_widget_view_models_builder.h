#pragma once
// Turns the spot screen's state into the snow panel: the weather builder's figures formatted in
// the user's units, one or three altitude rows, and the chat and wind-alert facts. While the
// forecast loads it gives a loading item of the panel's height (three rows for a ski resort); after
// a failed load nothing. Main thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/form/klv_base_view_model.h"
#include "app/search/model/klv_spot_view_model.h"
#include "app/widgets/snow/klv_snow_widget_view_model.h"
#include "app/widgets/snow/klv_snow_widget_weather_builder.h"

namespace kelvra {

class KLVABTestingServiceInterface;

class KLVSnowWidgetViewModelsBuilder {
public:
    // The spot tag of a ski resort.
    static constexpr std::int32_t kSkiResortTag = 2;

    struct Services {
        const KLVABTestingServiceInterface* abTesting = nullptr;  // the shared service when none
        // User properties; by default both event loggers get each one.
        std::function<void(const std::string& name, const std::string& value)> setUserProperty;
    };

    KLVSnowWidgetViewModelsBuilder() : KLVSnowWidgetViewModelsBuilder(Services{}) {}
    explicit KLVSnowWidgetViewModelsBuilder(Services services)
        : weatherBuilder(std::make_shared<KLVSnowWidgetWeatherBuilder>()), services_(std::move(services)) {}

    // The panel, the loading item while there is no forecast, or none after a loading error.
    KLVBaseViewModelPtr snowWidgetViewModelForState(const KLVSpotWidgetState& state, const KLVSpotViewModel& spot) const;

    std::shared_ptr<KLVSnowWidgetWeatherBuilder> weatherBuilder;

private:
    static KlvSnowWeatherByAltitudeViewModelPtr p_snowByAltitudeViewModel(KlvSnowWeatherByAltitudeType type,
                                                                          std::optional<double> altitude,
                                                                          std::int64_t condition, bool isNight,
                                                                          std::optional<double> temperature,
                                                                          std::optional<double> freshSnowHeight);
    static KLVBaseViewModelPtr p_throbberForSnowResort(bool isSkiResort);
    bool p_windAlertFlag() const;

    Services services_;
};

}  // namespace kelvra
