#pragma once
// The rows of one favourite in the home screen's favourites list: for a spot, a compact row with
// the current wind, temperature and weather icon, optionally followed by a seven-day colour bar of
// the parameter the user chose (`favoritesWidgetBarType` of the session: 0 off, 1 wind speed,
// 2 air temperature, 3 pressure) and a row of weekdays with precipitation marks; for a station,
// one row with its latest measured wind (readings 10 hours old or older are not shown).
//
// Row identifiers are in-app links of the item's identifier with `vmPrefix`. Everything but the
// prefix is read at call time: the bar type, the clock, the themes. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/data/klv_meteostation_data.h"
#include "app/form/klv_base_view_model.h"
#include "app/forecast/gfs_data_storage.h"
#include "app/search/model/klv_spot_view_model.h"
#include "app/widgets/favorites/klv_favorite_spot_compact_cell.h"
#include "app/widgets/favorites/klv_favorites_widget_days_cell.h"

namespace kelvra {

struct KLVColorBarViewModel;

class KLVFavoriteSpotViewModelBuilder {
public:
    // Station readings at least this old are not shown.
    static constexpr double kMeteostationDataMaxAge = 36000;
    // Days covered by the bar and the days row (which labels one date more: today and seven).
    static constexpr int kDaysCount = 7;

    explicit KLVFavoriteSpotViewModelBuilder(std::string vmPrefix) : vmPrefix_(std::move(vmPrefix)) {}

    const std::string& vmPrefix() const { return vmPrefix_; }
    // The bar type in force; the session's by default (tests give their own).
    std::function<std::int64_t()> barType;

    // Main row, then bar and days rows when the bar is on and there is a forecast or a load runs.
    std::vector<KLVBaseViewModelPtr> viewModelsForSpot(const KLVSpotViewModel& spot, const GFSDataStoragePtr& forecast,
                                                       bool isLoading) const;
    // One row.
    std::vector<KLVBaseViewModelPtr> viewModelsForMeteostation(const KLVSpotViewModel& station,
                                                               const std::shared_ptr<const KLVMeteostationData>& data,
                                                               bool isLoading) const;

    KLVFavoriteSpotCompactViewModelPtr p_favoriteSpotViewModel(const KLVSpotViewModel& spot,
                                                               const std::vector<GFSDataItemPtr>& items,
                                                               const TimeZone& zone, bool isLoading) const;
    std::shared_ptr<KLVColorBarViewModel> p_barViewModel(const std::vector<GFSDataItemPtr>& items,
                                                         const TimeZone& zone, int daysCount) const;
    KLVFavoritesWidgetDaysViewModelPtr p_daysViewModel(const std::vector<GFSDataItemPtr>& items,
                                                       const TimeZone& zone, int daysCount) const;

private:
    std::int64_t p_barType() const;

    std::string vmPrefix_;
};

}  // namespace kelvra
