#pragma once
// Turns a spot forecast state and the spot into the screen's rows: the head widget (wind rose, or
// the snow or lite widget), the options row with the model selector, the wind bar, the forecast
// table or the page's loading or error rows, the date line, the profile row, the chat and
// community buttons; and the action buttons under them (spot information, history, route, the
// wind-alert switch). It keeps nothing between calls: the same state gives the same rows, apart
// from the current time in the date line. Main thread only.
//
// The snow and lite widgets come from builders of the widget feature, reached through `Services`
// (no widget while none is installed); the forecast table from the table builder unless
// `Services` gives another.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/form/klv_base_view_model.h"
#include "app/search/model/klv_spot_view_model.h"
#include "app/spot/forecast/cells/klv_forecast_options_cell.h"
#include "app/spot/forecast/cells/klv_map_rose_cell.h"
#include "app/spot/forecast/cells/klv_wind_bar_cell.h"
#include "app/spot/forecast/klv_spot_forecast_state.h"
#include "app/spot/forecast/klv_spot_forecast_view_state.h"
#include "app/spot/forecast/klv_spot_forecast_wind_rose_builder.h"
#include "app/spot/forecast/klv_wind_summary.h"
#include "app/table/view/klv_forecast_table_builder.h"
#include "platform/foundation/date.h"

namespace kelvra {

class KLVABTestingServiceInterface;
class KLVSegmentViewModel;
class KLVDetailedLabelViewModel;
struct KLVFormattedLabelViewModel;
class YQSession;

using KLVSpotForecastViewState =
    KLVSpotForecastViewStateOf<KLVBaseViewModel, KLVMapRoseViewModel, KLVWindBarViewModel, KLVForecastTableViewModel>;

class KLVSpotForecastFormBuilder {
public:
    // The separator of the entries of the date line: two spaces, a bullet, two no-break spaces.
    static constexpr const char* kDateSeparator = "  \u2022\u00A0\u00A0";
    // The models of the detailed date line, in this order.
    static const std::vector<KLVForecastModelType>& detailedDateModels();

    struct Services {
        std::shared_ptr<YQSession> session;                      // the shared session when none
        const KLVABTestingServiceInterface* abTesting = nullptr;  // the shared service when none
        // User properties; by default both event loggers get each one.
        std::function<void(const std::string& name, const std::string& value)> setUserProperty;
        // The forecast table of a page; by default the table builder's.
        std::function<std::shared_ptr<KLVForecastTableViewModel>(const GFSDataStoragePtr& page,
                                                                 const KLVSpotForecastState& state)>
            forecastTable;
        // The snow and lite head widgets; none when they have nothing for the state.
        std::function<KLVBaseViewModelPtr(const KLVSpotForecastState& state, const KLVSpotViewModel& spot)> snowWidget;
        std::function<KLVBaseViewModelPtr(const KLVSpotForecastState& state, const KLVSpotViewModel& spot)> liteWidget;
        // The current time of the date line; the foundation clock when none.
        std::function<Date()> now;
    };

    KLVSpotForecastFormBuilder();
    explicit KLVSpotForecastFormBuilder(Services services);

    KLVSpotForecastViewState viewStateForState(const KLVSpotForecastState& state, const KLVSpotViewModel& spot) const;
    std::vector<KLVBaseViewModelPtr> actionButtonsForState(const KLVSpotForecastState& state,
                                                           const KLVSpotViewModel& spot) const;
    std::shared_ptr<YQWindRoseData> roseDataForState(const KLVSpotForecastState& state, KLVIndexRange visibleRange,
                                                     std::optional<std::int64_t> selectedIndex) const;
    std::shared_ptr<KLVMapRoseViewModel> windRoseForState(const KLVSpotForecastState& state) const;
    KLVBaseViewModelPtr snowWidgetForState(const KLVSpotForecastState& state, const KLVSpotViewModel& spot) const;
    KLVBaseViewModelPtr liteWidgetForState(const KLVSpotForecastState& state, const KLVSpotViewModel& spot) const;

    // --- The rows, one by one ------------------------------------------------------------------
    std::shared_ptr<KLVForecastOptionsViewModel> p_forecastOptionsRow(const KLVSpotForecastState& state) const;
    std::shared_ptr<KLVSegmentViewModel> p_modelSelectorRow(const KLVSpotForecastState& state) const;
    std::shared_ptr<KLVWindBarViewModel> p_summaryForState(const KLVSpotForecastState& state) const;
    std::shared_ptr<KLVForecastTableViewModel> p_forecastTableForState(const KLVSpotForecastState& state) const;
    std::shared_ptr<KLVFormattedLabelViewModel> p_forecastDateForState(const KLVSpotForecastState& state) const;
    // The text of the date line (none when there is no line).
    std::optional<std::string> p_forecastDateText(const KLVSpotForecastState& state) const;
    std::shared_ptr<KLVDetailedLabelViewModel> p_selectedProfileRow(const KLVSpotForecastState& state) const;
    std::shared_ptr<KLVDetailedLabelViewModel> p_chatButton(const KLVSpotForecastState& state) const;
    std::shared_ptr<KLVDetailedLabelViewModel> p_spotInfo(const KLVSpotForecastState& state, const KLVSpotViewModel& spot) const;
    static std::shared_ptr<KLVDetailedLabelViewModel> p_buttonWithIdentifier(const std::string& identifier,
                                                                             const std::string& title);

    // "spot_details_select_profile_<last path component of the icon URL, lower-cased>"; the last
    // component is kept only when it is a plain name (letters, digits, "_", "-", "."; no "..").
    static std::string profileImageName(const std::optional<std::string>& iconURL);
    // The "forecast_update_time" text with the time ago filled in and emphasised when it ends the
    // text.
    static std::string updateTimeText(const std::string& translation, const std::string& timeAgo);

    KLVWindSummaryItemBuilder summaryBuilder;
    KLVSpotForecastWindRoseBuilder roseBuilder;
    KLVForecastTableBuilder forecastTableBuilder;

private:
    std::shared_ptr<YQSession> session() const;
    const KLVABTestingServiceInterface& abTesting() const;
    void setUserProperty(const std::string& name, const std::string& value) const;

    Services services_;
};

}  // namespace kelvra
