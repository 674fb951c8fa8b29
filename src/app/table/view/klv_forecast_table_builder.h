#pragma once
// Turns one spot forecast into the view model of the forecast table: one column per time step,
// each a stack of drawn rows, the day headers, the left legend, the optional text legend and the
// tide strip. Stateless: every call builds a complete, new view model; nothing is kept between
// calls. Builds views, so it runs on the main thread.

#include <array>
#include <memory>
#include <string_view>

#include "app/forecast/forecast_model.h"
#include "app/forecast/gfs_data_storage.h"
#include "app/table/model/klv_forecast_table_profile.h"
#include "app/table/view/klv_forecast_table_cell.h"
#include "platform/foundation/time_zone.h"
#include "platform/services/location_source.h"

namespace kelvra {

// Colour profiles whose wind figures are drawn in the contrast format (backend ids).
inline constexpr std::array<std::string_view, 4> kKLVContrastWindColorProfileIDs = {"2", "155017", "165405", "171394"};
// A profile without an id, or with one of the ids above.
bool KLVUsesContrastFormatForWind(const KLVForecastTableProfile& profile);

class KLVForecastTableBuilder {
public:
    // Column geometry of the built table (points).
    static constexpr double kColumnWidth = 32;
    static constexpr double kDayViewHeight = 30;

    // Sets columns, day views, the legend and, with tides, the tide strip; nothing else.
    std::shared_ptr<KLVForecastTableViewModel> forecastTableViewModelForForecast(
        const GFSDataStoragePtr& forecast, const Location& spotLocation, const TimeZone& spotTimeZone,
        const KLVForecastTableProfile& profile, KLVForecastModelType defaultModel) const;

    // The rows the table is built from: for a predefined profile named "snow" (any case) cloud-and-
    // precipitation rows split into clouds and rain-or-snow, freezing-level and lift-temperature
    // rows on the ICON global model; any other profile's rows unchanged.
    static KLVForecastTableProfile::Rows p_mutateSnowProfile(const KLVForecastTableProfile& profile);
};

}  // namespace kelvra
