#pragma once
// The messages between the map module's roles: the view and its output (the presenter), the
// interactor and its output (the presenter again), and the screen as the router sees it. The
// module input and the router input are declared beside the assembly and the router.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/forecast/forecast_model.h"
#include "app/forecast/gfs_map_data.h"
#include "app/map/settings/klv_map_settings.h"
#include "app/map/settings/klv_map_settings_layers_selection.h"
#include "app/map/views/klv_map_spot_detail_view.h"
#include "app/search/model/klv_spot_view_model.h"
#include "app/ui_foundation/ztm_view_controller.h"
#include "platform/foundation/date.h"
#include "platform/foundation/error.h"
#include "platform/services/location_source.h"

namespace kelvra {

class KLVFormActionBus;
class KLVMeteostationData;
class KLVSegmentViewModel;
class KLVGroupedSegmentViewModel;
struct KLVMapLegendViewModel;
class KLVSegmentItemViewModel;
class KLVNewMapModuleInput;
namespace map {
class MapCore;
}  // namespace map

// The same aliases as the map state's.
using GFSMapDataPtr = std::shared_ptr<GFSMapData>;
using KLVMeteostationDataPtr = std::shared_ptr<const KLVMeteostationData>;

class KLVNewMapViewOutput {
public:
    virtual ~KLVNewMapViewOutput() = default;
    virtual void didTriggerViewReadyEvent() = 0;
    virtual void viewWillAppear() = 0;
    virtual void didSelectForecastModel(const KLVSegmentItemViewModel& item) = 0;
    virtual void didSelectParameterModel(const KLVSegmentItemViewModel& item) = 0;
    virtual void didPressOnNoInternetError() = 0;
    virtual void didChangeResolution() = 0;
    virtual void didTapOnSpot(const KLVSpotViewModel& spot) = 0;
    virtual void didTapOnCoordinate(LocationCoordinate2D coordinate) = 0;
    virtual void didCloseDetailedInfo() = 0;
    virtual void didPressOnDetailView() = 0;
    virtual void didPressOnFavoriteButtonInDetailView() = 0;
    virtual void didPressOnOffline() = 0;
    virtual void didPressOnSearch() = 0;
    virtual void didPressOnLegendView() = 0;
    virtual void didAddSpot(const KLVSpotViewModel& spot) = 0;
    virtual void showMapSettings() = 0;
    virtual void showMapLayersSettings() = 0;
    virtual void didChangeMapType(std::int64_t mapType) = 0;
    // The colour theme changed: the view models are built again in its colours.
    virtual void didUpdateColorTheme() {}
};

// Called on the main thread only.
class KLVNewMapViewInput {
public:
    virtual ~KLVNewMapViewInput() = default;

    // The module: the view holds its output strongly and its module input weakly.
    virtual void setOutput(std::shared_ptr<KLVNewMapViewOutput> output) = 0;
    virtual void setModuleInput(std::weak_ptr<KLVNewMapModuleInput> moduleInput) = 0;

    virtual void startLoadingDates() = 0;
    virtual void stopLoadingDates() = 0;
    virtual void startLoading() = 0;
    // 0.05 to 1.
    virtual void setLoadingProgress(double progress) = 0;
    virtual void stopLoading() = 0;
    virtual void showAddNewSpotPrompt() = 0;
    virtual void showNoInternetConnection() = 0;
    // The same notice with tap-to-retry for a load the server failed, naming what went wrong.
    virtual void showLoadFailure(const std::string& description) = 0;
    // The target of the map camera.
    virtual LocationCoordinate2D cameraCurrentCenterCoordinates() = 0;
    virtual void showSpot(const KLVSpotViewModel& spot) = 0;
    virtual std::shared_ptr<KLVFormActionBus> actionBus() = 0;

    virtual void setForecastModelsViewModel(std::shared_ptr<KLVSegmentViewModel> viewModel) = 0;
    virtual void setParameterModelsViewModel(std::shared_ptr<KLVSegmentViewModel> viewModel) = 0;
    virtual void setTopLegendViewModel(std::shared_ptr<KLVMapLegendViewModel> viewModel) = 0;
    virtual void setDatesViewModel(std::shared_ptr<KLVGroupedSegmentViewModel> viewModel) = 0;
    virtual void setMapData(GFSMapDataPtr mapData) = 0;
    virtual void setDatesFromOffline(bool fromOffline) = 0;
    virtual void setShowBurbsButton(bool show) = 0;
    virtual void setSelectedDate(std::optional<Date> date) = 0;
    // Nothing closes the popup.
    virtual void setPinDetails(std::optional<KLVMapSpotDetailViewModel> details) = 0;

    virtual std::optional<KLVSpotViewModel> spotViewModel() const = 0;
    // The map of the map view kit; null before the view has one.
    virtual map::MapCore* mapView() = 0;
};

// The map view controller as the map's router sees it: a screen that also handles both settings
// modules' messages.
class KLVNewMapTransitionHandler : public ZTMViewController,
                                   public KlvMapSettingsModuleDelegate,
                                   public KlvMapSettingsLayersSelectionModuleDelegate {};

class KLVNewMapInteractorInput {
public:
    virtual ~KLVNewMapInteractorInput() = default;
    virtual void loadDates() = 0;
    virtual void loadMapDataForDate(Date date) = 0;
    virtual void loadMeteostationDataForMeteostaionID(const std::string& meteostationID) = 0;
    virtual void toggleFavoritesForSpotID(const std::string& spotID) = 0;
    virtual void toggleFavoritesForMeteostationID(const std::string& meteostationID) = 0;

    // Kept in the session: 1 when nothing or 0 is stored.
    virtual KLVForecastModelType forecastModelType() const = 0;
    virtual void setForecastModelType(KLVForecastModelType model) = 0;
    virtual KLVMapForecastLayer layer() const = 0;
    virtual void setLayer(KLVMapForecastLayer layer) = 0;
    virtual bool datesLoadedFromOffline() const = 0;
};

class KLVNewMapInteractorOutput {
public:
    virtual ~KLVNewMapInteractorOutput() = default;
    virtual void didLoadDates(const std::vector<Date>& dates, bool fromOffline) = 0;
    virtual void didLoadMapData(const GFSMapDataPtr& mapData) = 0;
    virtual void didStartLoadingMapData() = 0;
    virtual void didUpdateLoadingProgress(double progress) = 0;
    virtual void didStopLoadingMapData() = 0;
    virtual void didFailWithError(const Error& error) = 0;
    virtual void didLoadMeteostationData(const KLVMeteostationDataPtr& data, const std::string& meteostationID) = 0;
    virtual void didFailLoadingMeteostationData(const Error& error) = 0;
};

}  // namespace kelvra
