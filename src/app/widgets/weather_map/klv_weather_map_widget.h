#pragma once
// The home screen's weather map widget: a title row and a row that embeds a small, untouchable map
// (the simple map with its open-map button) centred on the user, or on the default spot while the
// user's position may not be used, under the global model's wind field (particles too when the
// remote configuration's "animated_map_on_main_enabled" is on). Tapping the map row freezes the
// map into a still picture and opens the full map; 0.1 s after the home screen appears again the
// map is brought back to life. Under the map an add-report button opens the add-report form for the
// spot the widget stands for (the nearby spot, or the default one while the user's position may
// not be used); without such a spot it opens nothing.
//
// While the widget is stopped for another map (`prepareForPresentingAnotherMap`) new frames stay
// with the interactor and reach the map at the next appearance. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/map/klv_simple_map_view_controller.h"
#include "app/widgets/klv_main_widget.h"
#include "app/widgets/spots_list/klv_spot_widget_router.h"
#include "app/widgets/weather_map/klv_weather_map_widget_interactor.h"

namespace kelvra {

class KLVWeatherMapWidgetRouterInput : public virtual KLVSpotWidgetRouterInput {
public:
    // The add-report module for the spot (no forecast) in a new navigation stack, presented
    // modally; "add_report" is logged first.
    virtual void presentAddReportVcForSpot(const KLVSpotViewModel& /*spot*/) {}
};

class KLVWeatherMapWidgetRouter : public KLVSpotWidgetRouter, public KLVWeatherMapWidgetRouterInput {
public:
    using KLVSpotWidgetRouter::KLVSpotWidgetRouter;
    void presentAddReportVcForSpot(const KLVSpotViewModel& spot) override;
};

class KLVWeatherMapWidgetModelBuilder {
public:
    static constexpr const char* kTitleID = "title-header";
    static constexpr const char* kMapRowID = "KLVWeatherMapWidgetMapVCContainerID";
    static constexpr const char* kAddReportButtonID = "KLVWeatherMapWidgetAddReportButtonID";
    static constexpr double kMapRowHeightToScreenWidth = 0.55;

    // The title, the map row (0.55 x the main screen's width high) and the add-report button; the
    // spot changes nothing.
    KLVViewModelArray viewModelsForMapVC(const std::shared_ptr<KLVSimpleMapViewController>& mapVC,
                                         const std::optional<KLVSpotViewModel>& spot) const;
};


class KLVWeatherMapWidgetPresenter : public KLVWeatherMapWidgetModuleInput,
                                     public KLVWeatherMapWidgetInteractorOutput,
                                     public std::enable_shared_from_this<KLVWeatherMapWidgetPresenter> {
public:
    static constexpr const char* kDefaultMapProperty = "ab_test_default_map_on_main_enabled";
    static constexpr double kAppearanceDelay = 0.1;

    // What the presenter reads and tells; every empty member takes the application's own.
    struct Environment {
        // The remote configuration's "animated_map_on_main_enabled".
        std::function<bool()> animatedMapOnMainEnabled;
        // Sets a user property once on the product analytics and the backend event log.
        std::function<void(const std::string& name, const std::string& value)> setIdentityOnce;
    };

    KLVWeatherMapWidgetPresenter(std::shared_ptr<KLVWeatherMapWidgetInteractorInput> interactor,
                                 std::shared_ptr<KLVWeatherMapWidgetRouterInput> router, Environment environment = {});

    const std::shared_ptr<KLVWeatherMapWidgetInteractorInput>& interactor() const { return interactor_; }
    const std::shared_ptr<KLVWeatherMapWidgetRouterInput>& router() const { return router_; }
    // Made on the first start; kept until the presenter goes.
    const std::shared_ptr<KLVSimpleMapViewController>& mapVC() const { return mapVC_; }
    bool stoped() const { return stoped_; }

    // --- Module input.
    KLVViewModelArray viewModels() const override { return viewModels_; }
    void start() override;
    void stop() override;
    void setWidgetOutput(std::weak_ptr<KLVMainWidgetOutput> output) override { widgetOutput_ = std::move(output); }
    void viewDidAppear() override;
    void prepareForPresentingAnotherMap() override;
    void forceReloadMapButtonStyle() override;

    // --- Interactor output.
    void didChangeUserLocation(const std::optional<Location>& location) override;
    void didLoadNearbySpot(const std::optional<KLVSpotViewModel>& spot) override;
    void didChangeMapData(const GFSMapDataRef& mapData, bool fromOffline) override;
    void didFailWithError(const Error& error) override;

private:
    void p_reloadViewModelsWithForceReload(bool forceReload);
    void p_injectActionHandlersForViewModels(const KLVViewModelArray& rows);
    void p_applyMapButtonStyle();

    std::shared_ptr<KLVWeatherMapWidgetInteractorInput> interactor_;
    std::shared_ptr<KLVWeatherMapWidgetRouterInput> router_;
    Environment env_;
    std::weak_ptr<KLVMainWidgetOutput> widgetOutput_;
    KLVViewModelArray viewModels_ = KLVMakeViewModelArray({});
    std::shared_ptr<KLVSimpleMapViewController> mapVC_;
    std::unique_ptr<KLVWeatherMapWidgetModelBuilder> viewModelsBuilder_;
    // The spot of the last rebuild: the one the add-report button reports on.
    std::optional<KLVSpotViewModel> spot_;
    bool stoped_ = false;
};

class ViewController;

class KLVWeatherMapWidgetAssembly {
public:
    // A presenter over a new interactor (shared location manager, map forecast adapter and spot
    // data source) and a router whose host is `parent`.
    std::shared_ptr<KLVWeatherMapWidgetPresenter> weatherMapWidgetWithParentViewController(ViewController* parent);
};

}  // namespace kelvra
