#pragma once
// A small forecast for the row builder tests: time steps three hours apart, each a list of
// (model, parameter, value), and the context of one column of it.

#include <memory>
#include <vector>

#include "app/core/yq_session.h"
#include "app/forecast/gfs_data_storage.h"
#include "app/forecast/units.h"
#include "app/table/builders/klv_wind_table_row_builder.h"
#include "dates.h"

namespace kelvra::testing {

using Step = std::vector<KLVForecastParameter>;

// Spot information that only the lift reader sees: any object will do.
inline GFSDataStorage::SpotAttributes spotInfoToken() {
    static const auto owner = std::make_shared<int>(0);
    return GFSDataStorage::SpotAttributes(owner, reinterpret_cast<const KLVSpotAttributesStorage*>(owner.get()));
}

inline GFSDataStoragePtr forecastOf(const std::vector<Step>& steps, bool withSpotInfo = false) {
    GFSDataStorageBuilder builder;
    if (withSpotInfo) builder.spotInfo = spotInfoToken();
    const Date start = utcDate(2026, 6, 1, 9);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        builder.addGFSDataItem(std::make_shared<GFSDataItem>(start + 10800.0 * static_cast<double>(i), steps[i]));
    }
    return builder.build();
}

// Column i, the first column being its own previous step and the last its own next.
inline KLVWindTableRowBuilderContext columnContext(const GFSDataStoragePtr& forecast, std::size_t i,
                                                   bool contrast = false, bool snowProfile = false) {
    const auto& items = forecast->gfsDataItems();
    const GFSDataItemPtr prev = items[i == 0 ? 0 : i - 1];
    const GFSDataItemPtr next = items[i + 1 < items.size() ? i + 1 : i];
    return KLVWindTableRowBuilderContext(forecast, Location(54.3, 10.1), prev, items[i], next, contrast,
                                         TimeZone::gmt(), snowProfile);
}

inline KLVForecastParameter p(KLVForecastParameterType type, double value,
                              KLVForecastModelType model = KLVForecastModelTypeGFS27) {
    return KLVForecastParameter(model, type, value);
}

// Metric units for the session the rows read.
inline void useMetricUnits() {
    const auto session = YQSession::session();
    session->setWindSpeedUnit(KLVWindSpeedUnitMS);
    session->setTemperatureUnit(YQTemperatureUnitCelsius);
    session->setHeightUnit(YQHeightUnitMeters);
    session->setAirPressureUnit(YQAirPressureUnitHPa);
    session->setPrateUnit(YQPrateUnitMM);
}

}  // namespace kelvra::testing
