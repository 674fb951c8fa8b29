#pragma once
// The today forecast widget of the home screen: for the weather widget service's place, a header
// with the place's name and a gear, today's figures, five days and a colour bar. A widget module
// (assembly, presenter, interactor, router) without a view of its own: it hands its rows to the
// host screen.
//
// - The interactor loads through the service (cache allowed) and reports loading, error or
//   forecast states; it reloads when the service's place changes and asks for a rebuild when the
//   session's widget settings or units change, both only while automatic updates are on.
// - The presenter builds the rows on the main thread from each state, re-arms a one-shot 600 s
//   timer at every rebuild (so the figures follow the clock without a new request) and tells the
//   host. The timer and every row handler hold the presenter weakly: a presenter the host let go
//   stops rebuilding.
// - Selecting a row opens the spot screen for the service's place (nothing while there is none);
//   the error banner's button retries; the gear opens a sheet: disable, configure (the units
//   settings), change the spot (the search screen, spots only), and, while a chosen spot is in
//   use, go back to the nearest place.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/search/klv_search_assembly.h"
#include "app/widgets/klv_main_widget.h"
#include "app/widgets/spots_list/klv_spots_widget_assembly.h"
#include "app/widgets/today/cells/klv_today_forecast_state.h"
#include "app/widgets/today/cells/klv_today_forecast_widget_view_models_builder.h"
#include "app/widgets/today/klv_weather_widget_service.h"

namespace kelvra {

class KLVPopupRouterInput;
class Timer;
class ViewController;

class KLVTodayForecastWidgetModuleInput : public virtual KLVMainWidgetInput {};

class KLVTodayForecastWidgetInteractorOutput {
public:
    virtual ~KLVTodayForecastWidgetInteractorOutput() = default;
    // Null: the widget has nothing to show (the service is not enabled). Any thread.
    virtual void didUpdateState(const KLVTodayForecastStatePtr& state) = 0;
    virtual void didChangeVisualizationType() = 0;
};

class KLVTodayForecastWidgetInteractorInput {
public:
    virtual ~KLVTodayForecastWidgetInteractorInput() = default;
    virtual void forcedLoadForecast() = 0;
    virtual void startAutoupdates() = 0;
    virtual void stopAutoUpdates() = 0;
    virtual void hideWidget() = 0;
    virtual void setSpotIDForWidget(std::optional<std::string> spotID) = 0;
    virtual bool isUsedForceSpotID() const = 0;
    virtual std::optional<KLVSpotViewModel> nearbySpot() const = 0;
};

class KLVTodayForecastWidgetRouterInput {
public:
    virtual ~KLVTodayForecastWidgetRouterInput() = default;
    virtual void showSpotDetailsForSpot(const KLVSpotViewModel& spot) = 0;
    virtual void presentSettings() = 0;
    virtual void presentSearchSpotWithDelegate(std::weak_ptr<KLVSearchModuleOutput> delegate) = 0;
    virtual void popSearchViewController() = 0;
};

// The application's event loggers, replaceable by tests.
struct KLVTodayForecastWidgetEvents {
    std::function<void(const std::string& name)> logBoth;
    std::function<void(const std::string& name)> logOld;
    std::function<void(const std::string& name, const std::string& value)> setIdentityOnBoth;
    static KLVTodayForecastWidgetEvents application();
};

class KLVTodayForecastWidgetInteractor : public KLVTodayForecastWidgetInteractorInput,
                                         public std::enable_shared_from_this<KLVTodayForecastWidgetInteractor> {
public:
    struct Services {
        std::shared_ptr<KLVWeatherWidgetService> weatherWidgetService;
        // The remote flag "ab_small_widget_on_main".
        std::function<bool()> smallWidgetOnMain;
        // The session's `showWeatherWidgetOnMain`.
        std::function<void(bool)> setShowWeatherWidgetOnMain;
        // The shared service, the shared A/B service and the shared session.
        static Services application();
    };

    // Subscribes to the service's and the session's notifications for its life.
    static std::shared_ptr<KLVTodayForecastWidgetInteractor> create(Services services);
    explicit KLVTodayForecastWidgetInteractor(Services services);
    ~KLVTodayForecastWidgetInteractor() override;

    std::weak_ptr<KLVTodayForecastWidgetInteractorOutput> output;
    bool autoupdatesEnabled() const { return autoupdatesEnabled_; }

    void forcedLoadForecast() override { p_loadForecast(); }
    void startAutoupdates() override;
    void stopAutoUpdates() override { autoupdatesEnabled_ = false; }
    void hideWidget() override;
    void setSpotIDForWidget(std::optional<std::string> spotID) override;
    bool isUsedForceSpotID() const override;
    std::optional<KLVSpotViewModel> nearbySpot() const override;

private:
    void p_subscribe();
    void p_loadForecast();
    void p_send(const KLVTodayForecastStatePtr& state);

    Services services_;
    bool autoupdatesEnabled_ = false;
};

class KLVTodayForecastWidgetRouter : public KLVTodayForecastWidgetRouterInput {
public:
    // How the router reaches the other screens; empty ones take the application's.
    struct Screens {
        std::function<void(const KLVSpotViewModel& spot, NavigationController& navigation)> showSpot;
        // The units settings screen (with the widget's on/off and bar type).
        std::function<std::shared_ptr<ViewController>()> settings;
        std::function<std::shared_ptr<KLVSearchViewController>()> search;
    };
    KLVTodayForecastWidgetRouter();
    explicit KLVTodayForecastWidgetRouter(Screens screens);

    std::weak_ptr<ViewController> transitionHandler;

    void showSpotDetailsForSpot(const KLVSpotViewModel& spot) override;
    void presentSettings() override;
    void presentSearchSpotWithDelegate(std::weak_ptr<KLVSearchModuleOutput> delegate) override;
    void popSearchViewController() override;

private:
    NavigationController* navigationController() const;
    Screens screens_;
};

class KLVTodayForecastWidgetPresenter : public KLVTodayForecastWidgetModuleInput,
                                        public KLVTodayForecastWidgetInteractorOutput,
                                        public KLVSearchModuleOutput,
                                        public std::enable_shared_from_this<KLVTodayForecastWidgetPresenter> {
public:
    static constexpr double kUpdateInterval = 600;

    KLVTodayForecastWidgetPresenter(std::shared_ptr<KLVTodayForecastWidgetInteractorInput> interactor,
                                    std::shared_ptr<KLVTodayForecastWidgetRouterInput> router,
                                    std::shared_ptr<KLVPopupRouterInput> popupRouter,
                                    KLVTodayForecastWidgetEvents events = KLVTodayForecastWidgetEvents::application());
    ~KLVTodayForecastWidgetPresenter() override;

    // --- Module input.
    KLVViewModelArray viewModels() const override { return viewModels_; }
    void start() override;
    void stop() override;
    void setWidgetOutput(std::weak_ptr<KLVMainWidgetOutput> output) override { widgetOutput_ = std::move(output); }

    // --- Interactor output.
    // Takes the state to the main thread, then rebuilds.
    void didUpdateState(const KLVTodayForecastStatePtr& state) override;
    void didChangeVisualizationType() override;

    // --- Search module output.
    void searchModuleDidSelectSpotID(KLVSearchModuleInput& module, const std::string& spotID) override;
    void searchModuleDidSelectMeteostationID(KLVSearchModuleInput& module, const std::string& meteostationID) override;
    void searchModuleDidSelectLocation(KLVSearchModuleInput& module, double lat, double lon,
                                       const std::string& name) override;

    const KLVTodayForecastStatePtr& forecastModel() const { return forecastModel_; }
    // The gear of the header: the settings sheet.
    void p_didPressOnSettings();
    void p_reloadData();

private:
    void p_injectActionHandlers(const KLVViewModelArray& viewModels);
    void p_openSpot();

    std::shared_ptr<KLVTodayForecastWidgetInteractorInput> interactor_;
    std::shared_ptr<KLVTodayForecastWidgetRouterInput> router_;
    std::shared_ptr<KLVPopupRouterInput> popupRouter_;
    KLVTodayForecastWidgetEvents events_;
    std::weak_ptr<KLVMainWidgetOutput> widgetOutput_;
    KLVViewModelArray viewModels_;
    std::unique_ptr<KLVTodayForecastWidgetViewModelsBuilder> viewModelsBuilder_;
    std::shared_ptr<Timer> updateTimer_;
    KLVTodayForecastStatePtr forecastModel_;
};

class KLVTodayForecastWidgetAssembly {
public:
    // A presenter over a new interactor (the shared weather widget service), a router and a popup
    // router whose host is `parent`.
    std::shared_ptr<KLVTodayForecastWidgetPresenter> todayForecastWidgetWithParentViewController(ViewController* parent);
    // The home screen's today forecast widget.
    static KLVApplicationWidgetFactory::Maker homeWidgetMaker();
    // Adds the widget's rows to every default list made afterwards (the colour bar; the weather
    // cells name themselves): call at start-up.
    static void registerDefaultRows();
};

}  // namespace kelvra
