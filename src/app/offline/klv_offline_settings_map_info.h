#pragma once
// What the offline settings screen shows: the combined status of the offline map (its region and
// the world forecast) and of the spot sync, and the four rows built from it.

#include <cstdint>
#include <optional>
#include <string>

#include "app/form/klv_base_view_model.h"
#include "app/offline/klv_offline_map_forecast_service.h"
#include "app/offline/klv_offline_region.h"

namespace kelvra {

class KLVFormProgressViewModel;

inline constexpr const char* KLVOfflineSettingsViewModelFavSpotDownloadTag = "KLVOfflineSettingsViewModelFavSpotDownloadTag";
inline constexpr const char* KLVOfflineSettingsViewModelFavSpotRemoveTag = "KLVOfflineSettingsViewModelFavSpotRemoveTag";
inline constexpr const char* KLVOfflineSettingsViewModelMapDownloadTag = "KLVOfflineSettingsViewModelMapDownloadTag";
inline constexpr const char* KLVOfflineSettingsViewModelMapRemoveTag = "KLVOfflineSettingsViewModelMapRemoveTag";

struct KLVOfflineSettingsMapInfo {
    // 0 nothing downloaded, 1 downloading, 2 downloaded, 3 failed.
    std::uint64_t state = 0;
    std::int64_t receivedBytes = 0;
    std::int64_t expectedBytes = 0;  // 0 while either download's size is unknown
    std::optional<Date> forecastDate;
    std::optional<Date> forecaseLastDate;
    std::optional<std::string> lastError;
    bool spotSyncEnabled = false;
    std::optional<Date> spotLastSyncDate;
    std::uint64_t favSpotsCount = 0;
    std::uint64_t maxFavSpotsCount = 50;

    // The map part from the first region and the world forecast (either may be absent); the spot
    // fields stay as they are.
    static KLVOfflineSettingsMapInfo make(const std::optional<KLVOfflineRegion>& region,
                                          const KLVOfflineMapForecastRef& forecast);
    // Equal but for the byte counts received and the favourite counts.
    bool isDiffOnlyProgress(const KLVOfflineSettingsMapInfo& other) const;
};

class KLVOfflineSettingsViewModelBuilder {
public:
    // Rows 1 to 4: spot status, spot button, map status, map button.
    KLVViewModelArray viewModelsForMapInfo(const KLVOfflineSettingsMapInfo& info) const;
    // Row 3 alone.
    std::shared_ptr<KLVFormProgressViewModel> progressViewModelForMapInfo(const KLVOfflineSettingsMapInfo& info) const;
};

}  // namespace kelvra
