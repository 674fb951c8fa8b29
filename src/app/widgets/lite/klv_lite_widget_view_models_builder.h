#pragma once
// Turns the spot screen's state into the lite card: the current values of the weather model
// builder formatted in the user's units, the sunrise-to-sunset arc, and the chat facts. While the
// forecast loads it gives a loading placeholder of the card's height; after a failed load nothing.
// Main thread.

#include <memory>

#include "app/form/klv_base_view_model.h"
#include "app/widgets/lite/klv_lite_widget_view_model.h"
#include "app/widgets/lite/klv_lite_widget_weather_model_builder.h"

namespace kelvra {

class TimeZone;

class KLVLiteWidgetViewModelsBuilder {
public:
    KLVLiteWidgetViewModelsBuilder() : weatherBuilder(std::make_shared<KLVLiteWidgetWeatherModelBuilder>()) {}

    // The card, the placeholder while there is no forecast, or none after a loading error.
    KLVBaseViewModelPtr liteWidgetViewModelForState(const KLVSpotWidgetState& state);
    // The card of a weather model: the state gives the spot's zone and the chat facts.
    static std::shared_ptr<KlvLiteWidgetViewModel> liteWidgetViewModelForModel(const KLVLiteWidgetWeatherModel& model,
                                                                               const KLVSpotWidgetState& state);

    // The arc of a weather model: left and right events, their times in the spot's zone, and the
    // progress from the left event to the right one (none in polar day or night).
    static KlvLiteWidgetSunriseSetViewModelPtr p_sunriseSetViewModelForModel(const KLVLiteWidgetWeatherModel& model,
                                                                             const TimeZone& zone);

    std::shared_ptr<KLVLiteWidgetWeatherModelBuilder> weatherBuilder;

private:
    static KLVBaseViewModelPtr p_throbberViewModel();
};

}  // namespace kelvra
