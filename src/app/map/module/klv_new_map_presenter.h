#pragma once
// The map screen's presenter. It keeps the screen state, changes it only by replacing it (a
// mutable copy with the changed fields, then an immutable copy of that) and hands the view a fresh
// view state after each change. It decides which dates, layers and models are on offer, when
// dates and frames load and when a failed load is tried again, where taps lead, and which
// analytics events and identities are recorded.
//
// While the screen is open, a change of the user's units rebuilds every figure it shows (the
// legend, the dates strip and the pinned spot's card) from the data held, without loading again.
//
// A failed load is tried again 5 s later; at most one retry is pending, a newer failure replacing
// it. A pending retry keeps the presenter alive and runs once even after the screen has gone.
//
// Handlers run on the main thread. The two reload steps hold the presenter's lock (recursive)
// while they replace the state and build view models; view updates go through
// KLVRunOnMainThread.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/map/klv_new_map_assembly.h"
#include "app/map/klv_new_map_protocols.h"
#include "app/map/module/klv_map_state.h"
#include "app/search/klv_search_assembly.h"

namespace kelvra {

class KLVNewMapRouterInput;
class KLVPopupRouterInput;
class Timer;
namespace map {
class URLTileLayer;
}  // namespace map

class KLVNewMapPresenter final : public KLVNewMapModuleInput,
                                 public KLVNewMapViewOutput,
                                 public KLVNewMapInteractorOutput,
                                 public KLVSearchModuleOutput,
                                 public std::enable_shared_from_this<KLVNewMapPresenter> {
public:
    KLVNewMapPresenter();
    ~KLVNewMapPresenter() override;

    std::weak_ptr<KLVNewMapViewInput> view;
    std::shared_ptr<KLVNewMapInteractorInput> interactor;
    std::shared_ptr<KLVNewMapRouterInput> router;
    std::shared_ptr<KLVPopupRouterInput> popupRouter;

    KLVMapStatePtr mapState() const;
    bool needReloadViewsAfterAppears() const { return needReloadViewsAfterAppears_; }
    const std::shared_ptr<map::URLTileLayer>& tileLayer() const { return tileLayer_; }

    // The wind models on layers 0 and 4, the precipitation models on layers 1 and 2.
    static const std::vector<KLVForecastModelType>& p_windSpeedModels();
    static const std::vector<KLVForecastModelType>& p_precipitationModels();
    static const std::vector<KLVMapForecastLayer>& p_availableLayers();

    // Module input.
    void configureSelectedDate(std::optional<Date> date, std::uint64_t forecastModel) override;

    // View output. The first also starts following the user's units.
    void didTriggerViewReadyEvent() override;
    void viewWillAppear() override;
    void didUpdateColorTheme() override;
    void didSelectForecastModel(const KLVSegmentItemViewModel& item) override;
    void didSelectParameterModel(const KLVSegmentItemViewModel& item) override;
    void didPressOnNoInternetError() override {}
    void didChangeResolution() override;
    void didTapOnSpot(const KLVSpotViewModel& spot) override;
    void didTapOnCoordinate(LocationCoordinate2D coordinate) override;
    void didCloseDetailedInfo() override;
    void didPressOnDetailView() override;
    void didPressOnFavoriteButtonInDetailView() override;
    void didPressOnOffline() override;
    void didPressOnSearch() override;
    void didPressOnLegendView() override;
    void didAddSpot(const KLVSpotViewModel& spot) override;
    void showMapSettings() override;
    void showMapLayersSettings() override;
    void didChangeMapType(std::int64_t mapType) override;

    // Interactor output.
    void didLoadDates(const std::vector<Date>& dates, bool fromOffline) override;
    void didLoadMapData(const GFSMapDataPtr& mapData) override;
    void didStartLoadingMapData() override;
    void didUpdateLoadingProgress(double progress) override;
    void didStopLoadingMapData() override;
    void didFailWithError(const Error& error) override;
    void didLoadMeteostationData(const KLVMeteostationDataPtr& data, const std::string& meteostationID) override;
    void didFailLoadingMeteostationData(const Error&) override {}

    // Search module output: `module` (may be null) is dismissed first.
    void searchModuleDidSelectSpotID(KLVSearchViewController* module, const std::string& spotID);
    void searchModuleDidSelectMeteostationID(KLVSearchViewController* module, const std::string& meteostationID);
    void searchModuleDidSelectLocation(KLVSearchViewController* module, const Location& location,
                                       const std::optional<std::string>& name);
    void didSelectSpot(const KLVSpotViewModel& spot) override;
    void searchModuleDidSelectSpotID(KLVSearchModuleInput& module, const std::string& spotID) override;
    void searchModuleDidSelectMeteostationID(KLVSearchModuleInput& module, const std::string& meteostationID) override;
    void searchModuleDidSelectLocation(KLVSearchModuleInput& module, double lat, double lon,
                                       const std::string& name) override;

    void p_startLoadDates();
    void p_didSelectDate(Date date);

private:
    void p_configureHandlers();
    void p_sendIdentities();
    void p_reloadWithState(const KLVMapState& state);
    void p_reloadWithStateAfterSelectionPin(const KLVMapState& state);
    KLVMapStatePtr p_injectRightLayerAndModel(const KLVMapState& state) const;
    void p_reloadWithViewState(const KLVMapViewState& viewState);
    void p_reloadPinDetais(std::optional<KLVMapSpotDetailViewModel> details);
    void p_scheduleRetry();
    void p_logBoth(const std::string& event) const;

    mutable std::recursive_mutex lock_;
    KLVMapStatePtr mapState_;
    bool needReloadViewsAfterAppears_ = false;
    bool handlersConfigured_ = false;
    std::shared_ptr<map::URLTileLayer> tileLayer_;
    std::shared_ptr<Timer> retryTimer_;
    const void* unitsToken_ = nullptr;
};

}  // namespace kelvra
