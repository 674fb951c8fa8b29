#pragma once
// The offline settings module: the one screen where the user switches the offline forecasts of
// the favourite spots and the offline map (a region with the world forecast) on and off. Four
// rows: the spot status and its button, the map status with a progress bar and its button.
//
// The module: assembly, view controller (a list screen), presenter, interactor (listening to the
// offline map service, the world forecast service and the spot forecast service), router. The
// interactor reloads the status on the main queue after every change of a service; a change that
// only moves the byte counts reloads the map status row alone. Main thread only.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

#include "app/form/klv_base_form_view_controller.h"
#include "app/offline/klv_offline_map_forecast_service.h"
#include "app/offline/klv_offline_map_service_interface.h"
#include "app/offline/klv_offline_region_selection.h"
#include "app/offline/klv_offline_settings_map_info.h"
#include "app/offline/klv_offline_spot_service.h"
#include "app/search/model/klv_spot_view_model.h"

namespace kelvra {

class KLVOfflineSettingsPresenter;

class KLVOfflineSettingsViewInput {
public:
    virtual ~KLVOfflineSettingsViewInput() = default;
    virtual void setViewModels(const KLVViewModelArray& viewModels) = 0;
    virtual void forcedReloadCellWithViewModel(const KLVBaseViewModelPtr& viewModel) = 0;
};

class KLVOfflineSettingsInteractorOutput {
public:
    virtual ~KLVOfflineSettingsInteractorOutput() = default;
    virtual void didLoadMapInfo(const KLVOfflineSettingsMapInfo& info) = 0;
};

class KLVOfflineSettingsRouterInput {
public:
    virtual ~KLVOfflineSettingsRouterInput() = default;
    virtual void presentRegionSelectWithDelegate(std::weak_ptr<KLVOfflineRegionSelectionViewControllerDelegate> delegate,
                                                 KLVCoordinate2D initialCoordinates) = 0;
};

class KLVOfflineSettingsViewController : public KLVBaseFormViewController, public KLVOfflineSettingsViewInput {
public:
    // Without an output the screen wires its module when it loads (KLVOfflineSettingsAssembly).
    explicit KLVOfflineSettingsViewController(std::optional<KLVSpotViewModel> spot);
    const std::optional<KLVSpotViewModel>& spot() const { return spot_; }

    std::shared_ptr<KLVOfflineSettingsPresenter> output;

    using KLVBaseFormViewController::setViewModels;
    void setViewModels(const KLVViewModelArray& viewModels) override { KLVBaseFormViewController::setViewModels(viewModels); }
    // The new row takes the place of the shown row of its identifier and is drawn at once (a
    // forced reload alone would draw the stored row again, and the bar would never move).
    void forcedReloadCellWithViewModel(const KLVBaseViewModelPtr& viewModel) override {
        replaceAndReloadViewModel(viewModel);
    }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    std::string debugName() const override { return "KLVOfflineSettingsViewController"; }

private:
    std::optional<KLVSpotViewModel> spot_;
};

class KLVOfflineSettingsInteractor final : public KLVOfflineMapServiceDelegate,
                                           public KLVOfflineForecastServiceDelegate,
                                           public KLVOfflineFavSpotServiceDelegate,
                                           public std::enable_shared_from_this<KLVOfflineSettingsInteractor> {
public:
    ~KLVOfflineSettingsInteractor() override;

    // Each registers the interactor with the new service and removes it from the old one.
    void setOfflineMapService(std::shared_ptr<KLVOfflineMapServiceInterface> service);
    void setOfflineForecastService(std::shared_ptr<KLVOfflineMapForecastServiceInterface> service);
    void setSpotForecastService(std::shared_ptr<KLVOfflineSpotService> service);

    std::optional<KLVSpotViewModel> fromSpot;
    std::weak_ptr<KLVOfflineSettingsInteractorOutput> output;
    // The number of favourite spots; null: the favourites manager's.
    std::function<std::size_t()> favSpotsCount;

    void loadRegions() { p_reloadMapInfo(); }
    // Replaces the region: the old one is removed first, then the new one and the world forecast
    // are downloaded.
    void downloadOfflineMapWithBBox(const KLVBBox& bbox);
    void removeOfflineRegion();
    void enableSpotSync();
    void disableSpotSync();

    void p_reloadMapInfo();

    void offlineMapServiceDidAddRegion(KLVOfflineMapServiceInterface&, const KLVOfflineRegion&) override { p_scheduleReload(); }
    void offlineMapServiceDidUpdateRegion(KLVOfflineMapServiceInterface&, const KLVOfflineRegion&) override { p_scheduleReload(); }
    void offlineMapServiceDidDeleteRegion(KLVOfflineMapServiceInterface&, const std::optional<KLVOfflineRegion>&) override {
        p_scheduleReload();
    }
    void offlineForecastServiceDidUpdateWorldForecast(KLVOfflineMapForecastServiceInterface&,
                                                      const KLVOfflineMapForecastRef&) override {
        p_scheduleReload();
    }
    void offlineSpotForecastServiceDidChangeSyncState(KLVOfflineSpotService&, bool) override { p_scheduleReload(); }
    void offlineSpotForecastServiceDidUpdateForecast(KLVOfflineSpotService&, const std::optional<Date>&) override {
        p_scheduleReload();
    }

private:
    void p_scheduleReload();

    std::shared_ptr<KLVOfflineMapServiceInterface> offlineMapService_;
    std::shared_ptr<KLVOfflineMapForecastServiceInterface> offlineForecastService_;
    std::shared_ptr<KLVOfflineSpotService> spotForecastService_;
};

class KLVOfflineSettingsPresenter final : public KLVOfflineSettingsInteractorOutput,
                                          public KLVOfflineRegionSelectionViewControllerDelegate,
                                          public std::enable_shared_from_this<KLVOfflineSettingsPresenter> {
public:
    std::weak_ptr<KLVOfflineSettingsViewInput> view;
    std::shared_ptr<KLVOfflineSettingsInteractor> interactor;
    std::shared_ptr<KLVOfflineSettingsRouterInput> router;
    KLVOfflineSettingsViewModelBuilder viewModelBuilder;
    const std::optional<KLVOfflineSettingsMapInfo>& mapInfo() const { return mapInfo_; }

    void didTriggerViewReadyEvent();
    void didLoadMapInfo(const KLVOfflineSettingsMapInfo& info) override;
    void selectRegionModuleDidSelectRegion(const KLVBBox& bbox) override;

private:
    void p_injectButtonBlocksInViewModels(const KLVViewModelArray& viewModels);

    std::optional<KLVOfflineSettingsMapInfo> mapInfo_;
};

class KLVOfflineSettingsRouter final : public KLVOfflineSettingsRouterInput {
public:
    std::weak_ptr<ViewController> transitionHandler;
    void presentRegionSelectWithDelegate(std::weak_ptr<KLVOfflineRegionSelectionViewControllerDelegate> delegate,
                                         KLVCoordinate2D initialCoordinates) override;
};

class KLVOfflineSettingsAssembly {
public:
    struct Services {
        std::shared_ptr<KLVOfflineMapServiceInterface> offlineMapService;                // null: the shared one
        std::shared_ptr<KLVOfflineMapForecastServiceInterface> offlineForecastService;  // null: the shared one
        std::shared_ptr<KLVOfflineSpotService> spotForecastService;                    // null: the shared one
        std::function<std::size_t()> favSpotsCount;                                    // null: the favourites manager's
    };

    std::shared_ptr<KLVOfflineSettingsViewController> viewOfflineSettingsFromSpot(
        const std::optional<KLVSpotViewModel>& spot, Services services = {});
    // Wires the module of a screen made without one.
    static void configure(const std::shared_ptr<KLVOfflineSettingsViewController>& view, Services services = {});
};

}  // namespace kelvra
