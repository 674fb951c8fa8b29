#pragma once
// The map screen's state and what its view is given.
//
// `KLVMapState` is immutable once made: the presenter changes the screen by taking a mutable copy
// (`KLVMapMutableState`), setting the fields that change and storing an immutable copy of it. A
// view update that still reads an older state is therefore never changed under it.
// `KLVMapViewState` is the view's share of one state, made by the view-models builder.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/forecast/forecast_model.h"
#include "app/forecast/gfs_map_data.h"
#include "app/map/views/klv_map_spot_detail_view.h"
#include "app/search/model/klv_spot_view_model.h"
#include "platform/foundation/date.h"
#include "platform/foundation/error.h"
#include "platform/foundation/time_zone.h"

namespace kelvra {

class KLVMeteostationData;
class KLVSegmentViewModel;
class KLVGroupedSegmentViewModel;
struct KLVMapLegendViewModel;
class KLVMapMutableState;

using GFSMapDataPtr = std::shared_ptr<GFSMapData>;
using KLVMeteostationDataPtr = std::shared_ptr<const KLVMeteostationData>;

// Loading states of the screen.
enum KLVMapLoadingState : std::int64_t {
    KLVMapLoadingStateNone = 0,
    KLVMapLoadingStateDates = 1,
    KLVMapLoadingStateFrame = 2,
    KLVMapLoadingStateLoaded = 3,
};

class KLVMapState {
public:
    KLVMapState() = default;
    virtual ~KLVMapState() = default;
    // Field by field; the frame and the station readings are the same objects as the source's.
    KLVMapState(const KLVMapState& state) = default;

    std::shared_ptr<const KLVMapState> copy() const { return std::make_shared<const KLVMapState>(*this); }
    std::shared_ptr<KLVMapMutableState> mutableCopy() const;

    KLVMapForecastLayer layer() const { return layer_; }
    const std::vector<KLVMapForecastLayer>& availableLayers() const { return availableLayers_; }
    KLVForecastModelType model() const { return model_; }
    const std::vector<KLVForecastModelType>& availableModels() const { return availableModels_; }
    std::int64_t loadingState() const { return loadingState_; }
    const std::optional<TimeZone>& timeZone() const { return timeZone_; }
    // Nothing until the dates arrive; empty when they arrived empty.
    const std::optional<std::vector<Date>>& dates() const { return dates_; }
    const std::optional<Date>& selectedDate() const { return selectedDate_; }
    bool isDatesFromOffline() const { return isDatesFromOffline_; }
    const GFSMapDataPtr& mapData() const { return mapData_; }
    const std::optional<Error>& lastError() const { return lastError_; }
    const std::optional<KLVSpotViewModel>& pinnedSpot() const { return pinnedSpot_; }
    const KLVMeteostationDataPtr& pinnedMeteostationData() const { return pinnedMeteostationData_; }

protected:
    KLVMapForecastLayer layer_ = KLVMapForecastLayerWind;
    std::vector<KLVMapForecastLayer> availableLayers_;
    KLVForecastModelType model_ = KLVForecastModelTypeNone;
    std::vector<KLVForecastModelType> availableModels_;
    std::int64_t loadingState_ = KLVMapLoadingStateNone;
    std::optional<TimeZone> timeZone_;
    std::optional<std::vector<Date>> dates_;
    std::optional<Date> selectedDate_;
    bool isDatesFromOffline_ = false;
    GFSMapDataPtr mapData_;
    std::optional<Error> lastError_;
    std::optional<KLVSpotViewModel> pinnedSpot_;
    KLVMeteostationDataPtr pinnedMeteostationData_;
};

using KLVMapStatePtr = std::shared_ptr<const KLVMapState>;

class KLVMapMutableState final : public KLVMapState {
public:
    KLVMapMutableState() = default;
    explicit KLVMapMutableState(const KLVMapState& state) : KLVMapState(state) {}

    void setLayer(KLVMapForecastLayer v) { layer_ = v; }
    void setAvailableLayers(std::vector<KLVMapForecastLayer> v) { availableLayers_ = std::move(v); }
    void setModel(KLVForecastModelType v) { model_ = v; }
    void setAvailableModels(std::vector<KLVForecastModelType> v) { availableModels_ = std::move(v); }
    void setLoadingState(std::int64_t v) { loadingState_ = v; }
    void setTimeZone(std::optional<TimeZone> v) { timeZone_ = std::move(v); }
    void setDates(std::optional<std::vector<Date>> v) { dates_ = std::move(v); }
    void setSelectedDate(std::optional<Date> v) { selectedDate_ = v; }
    void setIsDatesFromOffline(bool v) { isDatesFromOffline_ = v; }
    void setMapData(GFSMapDataPtr v) { mapData_ = std::move(v); }
    void setLastError(std::optional<Error> v) { lastError_ = std::move(v); }
    void setPinnedSpot(std::optional<KLVSpotViewModel> v) { pinnedSpot_ = std::move(v); }
    void setPinnedMeteostationData(KLVMeteostationDataPtr v) { pinnedMeteostationData_ = std::move(v); }
};

inline std::shared_ptr<KLVMapMutableState> KLVMapState::mutableCopy() const {
    return std::make_shared<KLVMapMutableState>(*this);
}

struct KLVMapViewState {
    std::shared_ptr<KLVSegmentViewModel> modelSelector;
    std::shared_ptr<KLVSegmentViewModel> layerSelector;
    std::shared_ptr<KLVMapLegendViewModel> topLegendViewModel;
    std::shared_ptr<KLVGroupedSegmentViewModel> datesViewModel;
    std::optional<std::vector<Date>> dates;
    std::optional<Date> selectedDate;
    std::optional<std::string> errorDescription;
    // Whether that error says the network is unreachable, not that the server failed the load.
    bool errorIsNoConnection = false;
    GFSMapDataPtr mapData;
    KLVMapSpotDetailViewModel detailsOnPin;
};

namespace KLVMapViewModelsEnum {
// The dates selector's view-model identifier, and the sender of its date choices.
inline std::string datesSelectIdentifier() { return "datesSelector"; }
}  // namespace KLVMapViewModelsEnum

}  // namespace kelvra
