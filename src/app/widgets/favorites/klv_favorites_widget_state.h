#pragma once
// What the favourites widget shows: the items in display order (in the base state), and the
// forecasts by spot and the latest readings by station. A map that was never loaded is none,
// which differs from a load that found nothing (empty).

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/data/klv_meteostation_data.h"
#include "app/forecast/gfs_data_storage.h"
#include "app/widgets/spots_list/klv_spots_widget_state.h"

namespace kelvra {

struct KLVFavoritesWidgetState : KLVSpotsWidgetState {
    using Forecasts = std::map<std::string, GFSDataStoragePtr>;
    using StationData = std::map<std::string, std::shared_ptr<const KLVMeteostationData>>;

    std::optional<Forecasts> forecastsBySpotID;
    std::optional<StationData> dataByMeteostationID;
};

using KLVFavoritesWidgetStatePtr = std::shared_ptr<KLVFavoritesWidgetState>;

}  // namespace kelvra
