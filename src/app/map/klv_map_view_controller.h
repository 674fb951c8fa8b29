#pragma once
// The full-screen map: the forecast of the chosen model over the map, with spot and station
// markers, the colour legend along the top, the date selector along the bottom, the column of map
// buttons, the offline badge and the loading indicator. Driven by the map presenter through
// `KLVNewMapViewInput`; every user action goes out through `KLVNewMapViewOutput`.
//
// The wind overlay's manager stands between the map view and this controller as the map view's
// delegate while the screen is shown: camera changes and idle reports reach the manager first and
// then this controller; the other map messages come here directly.
//
// Main thread only, but for `setMapData` (any thread; hops to the main thread) and
// `setDatesFromOffline` (stores at once, changes the badge later on the main queue).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/map/klv_marker_manager_new.h"
#include "app/map/klv_new_map_assembly.h"
#include "app/map/klv_new_map_protocols.h"
#include "app/map/settings/klv_map_settings_view.h"
#include "app/map/views/klv_map_buttons_overlay_view.h"
#include "app/map/views/klv_map_spot_detail_view.h"
#include "platform/foundation/date.h"
#include "platform/foundation/time_zone.h"
#include "platform/map/map_core.h"

namespace kelvra {

class Button;
class KLVAddNewSpotPromptView;
class KLVForecastAnimationManager;
class KLVGroupedSegmentCell;
class KLVMapLegendCell;
class KLVOfflineMapLayerManager;
class KLVThrobberCell;
class KLVTip;
class KLVOfflineStatusView;
class ZTMLoadingView;
class ZTMMapOverlayView;
class YQHud;
namespace map {
class MapView;
class Marker;
}  // namespace map

class KLVMapViewController final : public KLVNewMapTransitionHandler,
                                   public KLVNewMapViewInput,
                                   public KLVNewMapModuleInput,
                                   public map::MapViewDelegate,
                                   public KLVMapButtonsOverlayViewDelegate,
                                   public KLVMapSettingsViewDelegate,
                                   public KLVMarkerManagerNewDelegate {
public:
    // Layout constants.
    static constexpr double kLegendHeight = 27;
    static constexpr double kBottomPanelMinHeight = 91;
    // The camera when neither a spot nor a position is known.
    static constexpr double kDefaultLatitude = 36.00785827636719;
    static constexpr double kDefaultLongitude = -5.608327865600586;
    static constexpr float kDefaultZoom = 6;

    // Counts itself among the live map screens and logs "screen_map".
    KLVMapViewController();
    ~KLVMapViewController() override;
    std::string debugName() const override { return "KLVMapViewController"; }

    // ---- set by the opener before the view loads
    std::optional<KLVSpotViewModel> spot;
    std::vector<Date> dates;
    std::int64_t selectedTimeColumnIndex = 0;
    // The model and date the module was configured with.
    std::optional<Date> configuredDate;
    std::uint64_t forecastModel = 0;
    // Changes `selectedTimeColumnIndex` only to an index of `dates`.
    void didSelectItemWithIndex(std::int64_t index);
    void configureSelectedDate(std::optional<Date> date, std::uint64_t forecastModel) override;

    // ---- screen
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewWillLayoutSubviews() override;
    void viewWillTransitionToSize(Size size, TransitionContext* coordinator) override;
    bool shouldAutorotate() const override { return true; }
    InterfaceOrientationMask supportedInterfaceOrientations() const override { return InterfaceOrientationMask::All; }
    bool prefersStatusBarHidden() const override { return statusBarHidden_; }
    void didBackButtonPressed();

    // ---- view input
    void setOutput(std::shared_ptr<KLVNewMapViewOutput> output) override { output_ = std::move(output); }
    void setModuleInput(std::weak_ptr<KLVNewMapModuleInput> moduleInput) override { moduleInput_ = std::move(moduleInput); }
    const std::shared_ptr<KLVNewMapViewOutput>& output() const { return output_; }
    std::shared_ptr<KLVNewMapModuleInput> moduleInput() const { return moduleInput_.lock(); }
    void startLoadingDates() override;
    void stopLoadingDates() override;
    void startLoading() override;
    void setLoadingProgress(double progress) override;
    void stopLoading() override;
    void showNoInternetConnection() override;
    void showLoadFailure(const std::string& description) override;
    LocationCoordinate2D cameraCurrentCenterCoordinates() override;
    std::shared_ptr<KLVFormActionBus> actionBus() override { return actionBus_; }
    void setForecastModelsViewModel(std::shared_ptr<KLVSegmentViewModel> viewModel) override;
    void setParameterModelsViewModel(std::shared_ptr<KLVSegmentViewModel> viewModel) override;
    void setTopLegendViewModel(std::shared_ptr<KLVMapLegendViewModel> viewModel) override;
    void setDatesViewModel(std::shared_ptr<KLVGroupedSegmentViewModel> viewModel) override;
    void setMapData(GFSMapDataPtr mapData) override;
    void setDatesFromOffline(bool fromOffline) override;
    void setShowBurbsButton(bool show) override;
    bool showBurbsButton() const;
    void setSelectedDate(std::optional<Date> date) override;
    std::optional<KLVSpotViewModel> spotViewModel() const override { return spot; }
    map::MapCore* mapView() override;

    const std::shared_ptr<KLVSegmentViewModel>& forecastModelsViewModel() const { return forecastModelsViewModel_; }
    const std::shared_ptr<KLVSegmentViewModel>& parameterModelsViewModel() const { return parameterModelsViewModel_; }
    const std::shared_ptr<KLVMapLegendViewModel>& topLegendViewModel() const { return topLegendViewModel_; }
    const std::shared_ptr<KLVGroupedSegmentViewModel>& datesViewModel() const { return datesViewModel_; }
    const GFSMapDataPtr& mapData() const { return mapData_; }
    bool datesFromOffline() const { return datesFromOffline_; }
    const std::optional<Date>& selectedDate() const { return selectedDate_; }
    // The spot's time zone, or the device's when there is no spot.
    TimeZone timeZone() const;

    // ---- state
    bool isMapDataLoading() const { return isMapDataLoading_; }
    bool isMapSettingsViewOnScreen() const { return isMapSettingsViewOnScreen_; }
    bool isCenteringOnLocation() const { return isCenteringOnLocation_; }
    Size cachedViewSize() const { return cachedViewSize_; }

    // ---- views (none before the view loads)
    const std::shared_ptr<map::MapView>& mapViewView() const { return mapView_; }
    const std::shared_ptr<KLVMapLegendCell>& legendView() const { return legendView_; }
    const std::shared_ptr<KLVForecastAnimationManager>& forecastAnimationManager() const { return forecastAnimationManager_; }
    const std::shared_ptr<KLVOfflineMapLayerManager>& offlineMapLayerManager() const { return offlineMapLayerManager_; }
    const std::shared_ptr<KLVMarkerManagerNew>& markerManagerNew() const { return markerManagerNew_; }
    const std::shared_ptr<ZTMMapOverlayView>& overlayView() const { return overlayView_; }
    const std::shared_ptr<ZTMLoadingView>& loadingView() const { return loadingView_; }
    const std::shared_ptr<KLVOfflineStatusView>& offlineStatusView() const { return offlineStatusView_; }
    const std::shared_ptr<KLVMapSettingsView>& mapSettingsView() const { return mapSettingsView_; }
    const std::shared_ptr<KLVGroupedSegmentCell>& datesSegmentView() const { return datesSegmentView_; }
    const std::shared_ptr<KLVThrobberCell>& bottomThrobberView() const { return bottomThrobberView_; }
    const std::shared_ptr<KLVMapButtonsOverlayView>& buttonsOverlayView() const { return buttonsOverlayView_; }
    const std::shared_ptr<Button>& backButton() const { return backButton_; }

    // ---- wind overlay, buttons and settings
    void setupForecastAnimationView();
    void updateWindVisualisation();
    void updateMapResolutionButton();
    void updateWindVisualisationTypeButton();
    void hideMapSettingsView();
    void beginRender();
    void p_didChangeLocation();
    void p_didPressOnLegendView();
    // Schedules the map's tips; returns the tips it asked for.
    std::vector<std::shared_ptr<KLVTip>> p_showTips();
    // Where the map's tip bubbles lie: the area of its buttons, below the speed legend, so that a
    // bubble pointing at a top button sits under it rather than over the legend.
    std::shared_ptr<View> tipsContainer() const;

    void buttonOverlayDidPressOnSearchButton(KLVMapButtonsOverlayView& overlay) override;
    void buttonOverlayDidPressOnHDButton(KLVMapButtonsOverlayView& overlay) override;
    void buttonOverlayDidPressOnBurbs(KLVMapButtonsOverlayView& overlay) override;
    void buttonOverlayDidPressOnUserLocation(KLVMapButtonsOverlayView& overlay) override;
    void buttonOverlayDidPressOnOffline(KLVMapButtonsOverlayView& overlay) override;
    void buttonOverlayDidPressOnSettings(KLVMapButtonsOverlayView& overlay) override;
    void buttonOverlayDidSelectParameterModelViewModel(KLVMapButtonsOverlayView& overlay,
                                                       const KLVSegmentItemViewModelPtr& item) override;
    void buttonOverlayDidSelectForecastModelViewModel(KLVMapButtonsOverlayView& overlay,
                                                      const KLVSegmentItemViewModelPtr& item) override;

    // The settings sheet and the bottom panel.
    void didMapTypeChangedWithMapType(long mapType) override;
    void didSpotsOnMapLabelTapped() override;
    void didColorProfileLabelTapped() override;
    void didSliderValueChangedWithValue(double value) override;
    void didOpacityChangedWithOpacity(double opacity) override;
    void didMarkerChanged() override;
    // The layer filter screen.
    void didSpotTypeToggle() override;
    void didMeteostationsToggle() override;
    // The marker manager.
    void markerManagerReadyToWork(KLVMarkerManagerNew& manager) override;

    // Camera reports (through the wind overlay's manager).
    void mapViewDidChangeCameraPosition(map::MapCore& map, const map::CameraPosition& position) override;
    void mapViewIdleAtCameraPosition(map::MapCore& map, const map::CameraPosition& position) override;

    // ---- markers and pin popup
    // The markers of the last finished refresh pass (the current spot's marker, the plain pin and
    // a marker placed after adding a spot live outside it).
    std::vector<std::shared_ptr<map::Marker>> markers;
    // The tapped spot or station marker, a tapped group marker, or the plain pin of a pinned point.
    std::shared_ptr<map::Marker> selectedMarker;
    // The marker of the spot the map was opened for; never removed by a refresh pass.
    std::shared_ptr<map::Marker> currentMarker;
    // What the popup shows; its coordinate is the pinned point. The popup exists exactly while set.
    std::shared_ptr<KLVMapSpotDetailViewModel> pinDetails;
    std::shared_ptr<KLVMapSpotDetailView> mapDetailView;
    bool isMapDetailViewOnScreen = false;
    std::shared_ptr<KLVAddNewSpotPromptView> addNewSpotPromptView;
    std::shared_ptr<YQHud> hud;

    static constexpr double kMapDetailViewWidth = 230;
    static constexpr double kMapDetailViewMaxHeight = 350;
    static constexpr int kCurrentMarkerZIndex = 1000000;

    // Copies the session's marker filters to the marker manager, then refreshes the markers.
    void updateAnnotations();
    // One refresh pass: the markers of the visible region (or, while the dates come from the
    // offline store, of the favourites) are listed on a global queue and drawn on the main queue;
    // a newer pass makes an older one give up. A pass stores its markers in the step that draws
    // them, so that the next pass always takes them off the map.
    void updateMarkers();
    // The refresh passes started in this process (all map screens share the count).
    static std::int64_t markersGeneration();
    // Markers as drawn for the map (not placed on it).
    std::shared_ptr<map::Marker> spotMarkerWithCoord(LocationCoordinate2D coordinate,
                                                     const KLVSpotViewModel& spotModel) const;
    std::shared_ptr<map::Marker> meteostationMarkerWithCoord(LocationCoordinate2D coordinate,
                                                             const KLVSpotViewModel& spotModel) const;
    std::shared_ptr<map::Marker> groupMarkerWithCoord(LocationCoordinate2D coordinate) const;
    // The icon of a spot that is not a favourite: the first sport of 8, 16, 128, 64, 2 and 36
    // (4 or 32) that both masks share, else the first the spot has, else "nosport-pin".
    static std::string p_getImageNameForSelectedTags(std::int64_t selectedTags, std::int64_t spotTags);
    // The image of one sport value, highlighted while coloured pins are on and the user's
    // activities include it.
    static std::string p_getImageNameForTagNumber(std::int64_t tag);
    // The current spot's icon: "pinCurrent", or "pinMeteostation" for a station.
    Image currentPinIcon() const;
    // Moves the camera (animated, same zoom) so that the coordinate stands a little below and left
    // of the centre; the target latitude stays within -80 ... 80.
    void centerMapWithCoordinate(LocationCoordinate2D coordinate);
    // Places the marker of the spot the map was opened for.
    void placeCurrentMarker();
    void showSpot(const KLVSpotViewModel& spot) override;
    // A new value (or none, when there was one) reloads the popup.
    void setPinDetails(std::optional<KLVMapSpotDetailViewModel> details) override;
    void p_reloadPinDetails();
    void p_layoutMapDetailView();
    // Safe from any thread: the popup is refreshed on the main queue.
    void didFavoriteSpotChanged();
    void showAddNewSpotPrompt() override;
    void addNewSpotWithName(const std::string& name);
    bool mapViewDidTapMarker(map::MapCore& map, const std::shared_ptr<map::Marker>& marker) override;
    void mapViewDidTapAtCoordinate(map::MapCore& map, map::Coordinate coordinate) override;
    void mapViewDidLongPressAtCoordinate(map::MapCore& map, map::Coordinate coordinate) override;
    // ---- end markers

private:
    void p_setupMapView();
    void p_setupMapSettingsView();
    void p_setupBackButton();
    void p_setupButtonsOverlay();
    // Remakes the controls in the colour theme now in force, keeping what they show.
    void p_applyColorTheme();
    void p_setupForecastAnimationManager();
    void p_releaseForecastAnimationManager();
    void p_applyMapType(std::int64_t mapType);
    void p_applyOpacity(double opacity);
    std::shared_ptr<KLVMapViewController> p_self();

    std::shared_ptr<KLVNewMapViewOutput> output_;
    std::weak_ptr<KLVNewMapModuleInput> moduleInput_;
    std::shared_ptr<KLVFormActionBus> actionBus_;
    std::shared_ptr<KLVSegmentViewModel> forecastModelsViewModel_;
    std::shared_ptr<KLVSegmentViewModel> parameterModelsViewModel_;
    std::shared_ptr<KLVMapLegendViewModel> topLegendViewModel_;
    std::shared_ptr<KLVGroupedSegmentViewModel> datesViewModel_;
    GFSMapDataPtr mapData_;
    std::optional<Date> selectedDate_;
    bool datesFromOffline_ = false;
    bool isMapDataLoading_ = false;
    bool isMapSettingsViewOnScreen_ = false;
    bool isCenteringOnLocation_ = false;
    bool statusBarHidden_ = false;
    Size cachedViewSize_;

    std::shared_ptr<map::MapView> mapView_;
    std::shared_ptr<KLVMapLegendCell> legendView_;
    std::shared_ptr<KLVForecastAnimationManager> forecastAnimationManager_;
    std::shared_ptr<KLVOfflineMapLayerManager> offlineMapLayerManager_;
    std::shared_ptr<KLVMarkerManagerNew> markerManagerNew_;
    std::shared_ptr<ZTMMapOverlayView> overlayView_;
    std::shared_ptr<ZTMLoadingView> loadingView_;
    std::shared_ptr<KLVOfflineStatusView> offlineStatusView_;
    std::shared_ptr<KLVMapSettingsView> mapSettingsView_;
    std::shared_ptr<KLVGroupedSegmentCell> datesSegmentView_;
    std::shared_ptr<KLVThrobberCell> bottomThrobberView_;
    std::shared_ptr<KLVMapButtonsOverlayView> buttonsOverlayView_;
    std::shared_ptr<Button> backButton_;
    std::vector<std::uint64_t> observers_;
};

}  // namespace kelvra
