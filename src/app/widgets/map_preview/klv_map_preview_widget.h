#pragma once
// The map preview widget: a form widget with one row, a small untouchable map (no button, no
// particles) centred on the options' place or else on the user, coloured with one forecast field
// for a period ("gradient_prate.json" colours). It is configured from outside with data and display
// options and keeps its state in a record: loading, with map data, or with an error. The row exists
// only while the state holds map data; an error drops the row until the next successful load.
//
// The host supplies a location manager (`KLVLocationManagerInterface`), the map-image service and
// the module output, which adds the map as a child of its view controller. Main thread only;
// service replies are moved to the main queue.

#include <cstdint>
#include <memory>
#include <optional>

#include "app/forecast/forecast_model.h"
#include "app/forecast/gfs_map_data.h"
#include "app/map/klv_simple_map_view_controller.h"
#include "app/map/online/klv_online_map_forecast_service.h"
#include "app/styles/attributes_cell_styles.h"
#include "app/widgets/klv_form_widget.h"
#include "platform/foundation/error.h"
#include "platform/services/location_source.h"

namespace kelvra {

class KLVMapPreviewWidgetDataOptions {
public:
    KLVMapPreviewWidgetDataOptions(std::optional<Location> location, KLVMapForecastLayer layer,
                                   KLVForecastModelType model, GFSMapDataResolution resolution, std::int64_t period)
        : location_(std::move(location)), layer_(layer), model_(model), resolution_(resolution), period_(period) {}

    // Precipitation of model 1 ("gfs27") at middle resolution, period 24.
    static std::shared_ptr<const KLVMapPreviewWidgetDataOptions> accumulatedPrateFor12HForLocation(
        std::optional<Location> location);

    const std::optional<Location>& location() const { return location_; }
    KLVMapForecastLayer layer() const { return layer_; }
    KLVForecastModelType model() const { return model_; }
    GFSMapDataResolution resolution() const { return resolution_; }
    std::int64_t period() const { return period_; }

private:
    std::optional<Location> location_;
    KLVMapForecastLayer layer_;
    KLVForecastModelType model_;
    GFSMapDataResolution resolution_;
    std::int64_t period_;
};
using KLVMapPreviewWidgetDataOptionsPtr = std::shared_ptr<const KLVMapPreviewWidgetDataOptions>;

class KLVMapPreviewWidgetDisplayOptions {
public:
    KLVMapPreviewWidgetDisplayOptions(bool showError, KLVVcContainerCellStyle::Ref containerStyle)
        : showError_(showError), containerStyle_(std::move(containerStyle)) {}
    // Kept; the widget shows no error row.
    bool showError() const { return showError_; }
    const KLVVcContainerCellStyle::Ref& containerStyle() const { return containerStyle_; }

private:
    bool showError_;
    KLVVcContainerCellStyle::Ref containerStyle_;
};

// A state holds one of: loading, map data, an error. The factories ignore what a state holds.
class KLVMapPreviewWidgetState {
public:
    virtual ~KLVMapPreviewWidgetState() = default;
    static KLVMapPreviewWidgetState stateForLoading();
    static KLVMapPreviewWidgetState stateWithError(Error error);
    static KLVMapPreviewWidgetState stateWithMapData(GFSMapDataRef mapData);

    bool isLoading() const { return isLoading_; }
    const GFSMapDataRef& mapData() const { return mapData_; }
    const std::optional<Error>& lastError() const { return lastError_; }

protected:
    bool isLoading_ = false;
    GFSMapDataRef mapData_;
    std::optional<Error> lastError_;
};

class KLVMapPreviewWidgetMutableState : public KLVMapPreviewWidgetState {
public:
    KLVMapPreviewWidgetMutableState() = default;
    explicit KLVMapPreviewWidgetMutableState(const KLVMapPreviewWidgetState& state) : KLVMapPreviewWidgetState(state) {}
    void setIsLoading(bool loading) { isLoading_ = loading; }
    void setMapData(GFSMapDataRef mapData) { mapData_ = std::move(mapData); }
    void setLastError(std::optional<Error> error) { lastError_ = std::move(error); }
};

class KLVLocationManagerInterface;

class KLVLocationManagerDelegate {
public:
    virtual ~KLVLocationManagerDelegate() = default;
    virtual void locationManagerDidUpdateLocation(KLVLocationManagerInterface& manager, const Location& location) = 0;
};

// What the widget needs of a location manager.
class KLVLocationManagerInterface {
public:
    virtual ~KLVLocationManagerInterface() = default;
    // 3 (always) and 4 (when in use) allow use.
    virtual std::int32_t status() const = 0;
    virtual std::optional<Location> location() const = 0;
    virtual void setDelegate(std::weak_ptr<KLVLocationManagerDelegate> delegate) = 0;
};

class KLVMapPreviewWidgetInteractorOutput {
public:
    virtual ~KLVMapPreviewWidgetInteractorOutput() = default;
    virtual void didUpdateLocation(const Location& location) = 0;
    virtual void didUpdateMapPngData(const GFSMapDataRef& mapData) = 0;
    virtual void didFailWithError(const Error& error) = 0;
};

class KLVMapPreviewWidgetInteractorInput {
public:
    virtual ~KLVMapPreviewWidgetInteractorInput() = default;
    virtual void startObserveUserLocation() = 0;
    virtual void stopObserveUserLocation() = 0;
    virtual void loadData() = 0;
    virtual const KLVMapPreviewWidgetDataOptionsPtr& options() const = 0;
    virtual void setOptions(KLVMapPreviewWidgetDataOptionsPtr options) = 0;
    virtual bool canUseLocation() const = 0;
    virtual std::optional<Location> userLocation() const = 0;
    virtual GFSMapDataRef mapData() const = 0;
};

class KLVMapPreviewWidgetInteractor : public KLVMapPreviewWidgetInteractorInput,
                                      public KLVLocationManagerDelegate,
                                      public std::enable_shared_from_this<KLVMapPreviewWidgetInteractor> {
public:
    std::weak_ptr<KLVMapPreviewWidgetInteractorOutput> output;
    std::shared_ptr<KLVOnlineMapForecastServiceInterface> mapPngService;

    // Becomes the manager's delegate.
    void setLocationManager(std::shared_ptr<KLVLocationManagerInterface> manager);
    const std::shared_ptr<KLVLocationManagerInterface>& locationManager() const { return locationManager_; }

    void startObserveUserLocation() override { isLocationTrackingEnabled_ = true; }
    void stopObserveUserLocation() override { isLocationTrackingEnabled_ = false; }
    bool isLocationTrackingEnabled() const { return isLocationTrackingEnabled_; }
    bool isLoading() const { return isLoading_; }
    // Without options or a service the load fails at once.
    void loadData() override;
    const KLVMapPreviewWidgetDataOptionsPtr& options() const override { return options_; }
    void setOptions(KLVMapPreviewWidgetDataOptionsPtr options) override { options_ = std::move(options); }
    bool canUseLocation() const override;
    std::optional<Location> userLocation() const override;
    GFSMapDataRef mapData() const override { return mapData_; }

    void locationManagerDidUpdateLocation(KLVLocationManagerInterface& manager, const Location& location) override;

private:
    void p_fail(const Error& error);

    std::shared_ptr<KLVLocationManagerInterface> locationManager_;
    KLVMapPreviewWidgetDataOptionsPtr options_;
    bool isLoading_ = false;
    bool isLocationTrackingEnabled_ = false;
    GFSMapDataRef mapData_;
};

// The host of the widget.
class KLVMapPreviewWidgetModuleOutput : public KLVFormWidgetOutput {
public:
    virtual void widgetNeedAddChildViewController(const std::shared_ptr<ViewController>& controller) = 0;
};

class KLVMapPreviewWidgetModuleInput : public KLVFormWidgetInput {
public:
    virtual void configureWithConfig(KLVMapPreviewWidgetDataOptionsPtr options) = 0;
    virtual const std::shared_ptr<const KLVMapPreviewWidgetDisplayOptions>& displayOptions() const = 0;
    virtual void setDisplayOptions(std::shared_ptr<const KLVMapPreviewWidgetDisplayOptions> options) = 0;
};

class KLVMapPreviewWidgetRouterInput {
public:
    virtual ~KLVMapPreviewWidgetRouterInput() = default;
};

class KLVMapPreviewWidgetRouter : public KLVMapPreviewWidgetRouterInput {
public:
    std::weak_ptr<ViewController> transitionHandler;
};

class KLVMapPreviewWidgetBuilder {
public:
    static constexpr const char* kMapRowID = "map";
    // None: the container's default style.
    KLVVcContainerCellStyle::Ref containerStyle;
    KLVViewModelArray viewModelsWithMapVC(const std::shared_ptr<KLVSimpleMapViewController>& mapVC) const;
};

class KLVMapPreviewWidgetPresenter : public KLVMapPreviewWidgetModuleInput,
                                     public KLVMapPreviewWidgetInteractorOutput,
                                     public std::enable_shared_from_this<KLVMapPreviewWidgetPresenter> {
public:
    static constexpr const char* kGradientFile = "gradient_prate.json";

    KLVMapPreviewWidgetPresenter(std::shared_ptr<KLVMapPreviewWidgetInteractorInput> interactor,
                                 std::shared_ptr<KLVMapPreviewWidgetRouterInput> router);

    const KLVMapPreviewWidgetState& state() const { return state_; }
    const std::shared_ptr<KLVSimpleMapViewController>& mapVC() const { return mapVC_; }
    const KLVMapPreviewWidgetDataOptionsPtr& dataOptions() const { return dataOptions_; }

    // --- Module input.
    void configureWithConfig(KLVMapPreviewWidgetDataOptionsPtr options) override;
    const std::shared_ptr<const KLVMapPreviewWidgetDisplayOptions>& displayOptions() const override {
        return displayOptions_;
    }
    void setDisplayOptions(std::shared_ptr<const KLVMapPreviewWidgetDisplayOptions> options) override {
        displayOptions_ = std::move(options);
    }
    void start() override;
    void stop() override;
    // Takes a KLVMapPreviewWidgetModuleOutput (any other output is kept but hears only reloads).
    void setWidgetOutput(std::weak_ptr<KLVFormWidgetOutput> output) override { widgetOutput_ = std::move(output); }
    std::shared_ptr<KLVFormWidgetOutput> widgetOutput() const override { return widgetOutput_.lock(); }
    KLVViewModelArray viewModels() const override { return viewModels_; }
    bool isActive() const override { return isActive_; }
    void viewWillAppear() override;
    void viewWillDisappear() override;

    // --- Interactor output.
    void didUpdateLocation(const Location&) override {}
    void didUpdateMapPngData(const GFSMapDataRef& mapData) override;
    void didFailWithError(const Error& error) override;

private:
    void p_reloadData();

    std::shared_ptr<KLVMapPreviewWidgetInteractorInput> interactor_;
    std::shared_ptr<KLVMapPreviewWidgetRouterInput> router_;
    std::weak_ptr<KLVFormWidgetOutput> widgetOutput_;
    std::shared_ptr<const KLVMapPreviewWidgetDisplayOptions> displayOptions_;
    KLVMapPreviewWidgetDataOptionsPtr dataOptions_;
    KLVViewModelArray viewModels_ = KLVMakeViewModelArray({});
    std::shared_ptr<KLVSimpleMapViewController> mapVC_;
    KLVMapPreviewWidgetState state_;
    bool isActive_ = false;
};

class KLVMapPreviewWidgetAssembly {
public:
    KLVMapPreviewWidgetAssembly(std::shared_ptr<KLVLocationManagerInterface> locationManager,
                                std::shared_ptr<KLVOnlineMapForecastServiceInterface> mapPNGService)
        : locationManager_(std::move(locationManager)), mapPNGService_(std::move(mapPNGService)) {}

    std::shared_ptr<KLVMapPreviewWidgetPresenter> mapPreviewWidgetWithViewController(ViewController* viewController);

private:
    std::shared_ptr<KLVLocationManagerInterface> locationManager_;
    std::shared_ptr<KLVOnlineMapForecastServiceInterface> mapPNGService_;
};

}  // namespace kelvra
