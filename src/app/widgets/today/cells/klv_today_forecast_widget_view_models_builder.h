#pragma once
// The rows of the today forecast widget: a header with the place's name and the gear, a separator,
// then the loading row, or the error banner, or (the today block and a separator when shown) the
// five days and a colour bar of wind, temperature or pressure over them.
//
// All figures are model 1's, in the place's time zone, at the present moment (the clock's).

#include <optional>

#include "app/form/klv_base_view_model.h"
#include "app/search/model/klv_spot_view_model.h"
#include "app/widgets/today/cells/klv_today_forecast_state.h"

namespace kelvra {

inline constexpr const char* KLVTodayForecastSpotTitleID = "short-weather-spot-title";
inline constexpr const char* KLVTodayForecastThrobberID = "short-weather-throbber";
inline constexpr const char* KLVTodayForecastErrorID = "short-weather-error";
inline constexpr const char* KLVTodayForecastDayWeatherID = "short-weather-day-weather";
inline constexpr const char* KLVTodayForecastWeekWeatherID = "short-weather-week-weather";
inline constexpr const char* KLVTodayForecastWeekBarID = "short-weather-week-bar-weather";

class KLVTodayForecastWidgetViewModelsBuilder {
public:
    // The place may be missing while the widget's service looks for one (the header then names
    // the user's own location). Reads the present time; no side effects.
    KLVViewModelArray viewModelsForSpot(const std::optional<KLVSpotViewModel>& spot,
                                        const KLVTodayForecastState& forecastModel) const;
};

}  // namespace kelvra
