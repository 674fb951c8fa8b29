/*
 * Builds the offline settings screen and carries out what its buttons ask for. The interactor
 * collects the state from three services and the favourites count, the presenter turns it into
 * rows and the view shows them. Button presses go back through the presenter to the interactor, or
 * to the router, which opens the region selection with the presenter as its delegate. The view
 * holds the presenter, which holds interactor and router; the references back are weak.
 */
#include "app/offline/klv_offline_settings_assembly.h"

#include "app/analytics/klv_both_loggers.h"
#include "app/form/cells/attributes/klv_form_progress_cell.h"
#include "app/form/cells/labels_buttons/klv_button_cell.h"
#include "app/offline/klv_offline_map_service.h"
#include "app/offline/klv_offline_region_selection.h"
#include "app/search/klv_favorite_manager.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/text.h"
#include "platform/ui/navigation_controller.h"

namespace kelvra {

// ---- View

KLVOfflineSettingsViewController::KLVOfflineSettingsViewController(std::optional<KLVSpotViewModel> spot)
    : spot_(std::move(spot)) {}

void KLVOfflineSettingsViewController::viewDidLoad() {
    KLVBaseFormViewController::viewDidLoad();
    setTitle(text::uppercase(localizedString("offline_cfg_screen_title")));
    // A view made without the assembly wires itself here with the default services; the event
    // below needs the output.
    if (!output)
        KLVOfflineSettingsAssembly::configure(std::static_pointer_cast<KLVOfflineSettingsViewController>(shared_from_this()));
    output->didTriggerViewReadyEvent();
}

void KLVOfflineSettingsViewController::viewWillAppear(bool animated) {
    KLVBaseFormViewController::viewWillAppear(animated);
    setNavBarType(0);
}

// ---- Interactor

KLVOfflineSettingsInteractor::~KLVOfflineSettingsInteractor() {
    // Raw this serves here, because shared_from_this no longer works in a destructor. The default
    // services are shared instances that can outlive this object.
    if (offlineMapService_) offlineMapService_->removeDelegate(this);
    if (offlineForecastService_) offlineForecastService_->removeDelegate(this);
    if (spotForecastService_) spotForecastService_->removeDelegate(this);
}

void KLVOfflineSettingsInteractor::setOfflineMapService(std::shared_ptr<KLVOfflineMapServiceInterface> service) {
    // Leaves the old service before taking the new one, so that only the current one reports here;
    // null just disconnects. shared_from_this needs an owning shared_ptr, so this can't run in the
    // constructor. The other two setters follow the same pattern.
    if (offlineMapService_) offlineMapService_->removeDelegate(this);
    offlineMapService_ = std::move(service);
    if (offlineMapService_) offlineMapService_->addDelegate(shared_from_this());
}

void KLVOfflineSettingsInteractor::setOfflineForecastService(std::shared_ptr<KLVOfflineMapForecastServiceInterface> service) {
    if (offlineForecastService_) offlineForecastService_->removeDelegate(this);
    offlineForecastService_ = std::move(service);
    if (offlineForecastService_) offlineForecastService_->addDelegate(shared_from_this());
}

void KLVOfflineSettingsInteractor::setSpotForecastService(std::shared_ptr<KLVOfflineSpotService> service) {
    if (spotForecastService_) spotForecastService_->removeDelegate(this);
    spotForecastService_ = std::move(service);
    if (spotForecastService_) spotForecastService_->addDelegate(shared_from_this());
}

void KLVOfflineSettingsInteractor::p_scheduleReload() {
    // The reload runs later on the main queue, when the interactor may be gone, hence the weak
    // pointer. It reads the services at that time, not at the time of the call, and several calls
    // queue several reloads.
    std::weak_ptr<KLVOfflineSettingsInteractor> weak = weak_from_this();
    MainQueue::shared().async([weak] {
        if (auto self = weak.lock()) self->p_reloadMapInfo();
    });
}

void KLVOfflineSettingsInteractor::p_reloadMapInfo() {
    std::optional<KLVOfflineRegion> region;
    if (offlineMapService_) {
        const auto regions = offlineMapService_->regions();
        // The screen shows one region, the first in the list.
        if (!regions.empty()) region = regions.front();
    }
    auto info = KLVOfflineSettingsMapInfo::make(
        region, offlineForecastService_ ? offlineForecastService_->mapForecastPack() : nullptr);
    // Without this service the three fields keep what make gave them.
    if (spotForecastService_) {
        info.spotSyncEnabled = spotForecastService_->syncEnabled();
        info.spotLastSyncDate = spotForecastService_->lastSyncDate();
        info.maxFavSpotsCount = spotForecastService_->maxFavSpotsCount();
    }
    // A counter handed in through Services takes precedence over the shared favourites manager.
    info.favSpotsCount = favSpotsCount ? favSpotsCount() : KLVFavoriteManager::sharedInstance().favoritedSpotsCount();
    if (auto out = output.lock()) out->didLoadMapInfo(info);
}

void KLVOfflineSettingsInteractor::downloadOfflineMapWithBBox(const KLVBBox& bbox) {
    // Removal must come first: it takes the first region of the list, which after the addition
    // could be the new one, and it turns off the forecast that is enabled below.
    removeOfflineRegion();
    if (offlineMapService_) offlineMapService_->addRegionWithBBox(bbox);
    if (offlineForecastService_) offlineForecastService_->enableMapForecast();
}

void KLVOfflineSettingsInteractor::removeOfflineRegion() {
    if (offlineMapService_) {
        const auto regions = offlineMapService_->regions();
        // Without a region the call is still made, with an empty identifier.
        offlineMapService_->removeRegionWithIdentifier(regions.empty() ? std::string() : regions.front().identifier());
    }
    if (offlineForecastService_) offlineForecastService_->disableMapForecast();
}

void KLVOfflineSettingsInteractor::enableSpotSync() {
    if (spotForecastService_) spotForecastService_->enableSync();
}

void KLVOfflineSettingsInteractor::disableSpotSync() {
    if (spotForecastService_) spotForecastService_->disabledSync();
}

// ---- Presenter

void KLVOfflineSettingsPresenter::didTriggerViewReadyEvent() {
    KLVLogEventOnBothLoggers("offline_settings_presented");
    interactor->loadRegions();
}

void KLVOfflineSettingsPresenter::didLoadMapInfo(const KLVOfflineSettingsMapInfo& info) {
    auto shown = view.lock();
    // Compares with the previous info, so it must run before mapInfo_ is replaced. The first info
    // has nothing to compare with and builds all rows.
    const bool onlyProgress = mapInfo_ && mapInfo_->isDiffOnlyProgress(info);
    mapInfo_ = info;
    if (!shown) return;
    // While a download advances, only the progress cell is refreshed; the other rows and their
    // callbacks stay.
    if (onlyProgress) return shown->forcedReloadCellWithViewModel(viewModelBuilder.progressViewModelForMapInfo(info));
    auto rows = viewModelBuilder.viewModelsForMapInfo(info);
    // Freshly built rows get their actions before the view sees them.
    p_injectButtonBlocksInViewModels(rows);
    shown->setViewModels(rows);
}

void KLVOfflineSettingsPresenter::selectRegionModuleDidSelectRegion(const KLVBBox& bbox) {
    // Arrives from the selection screen just before it closes; the chosen box replaces the present
    // region.
    interactor->downloadOfflineMapWithBBox(bbox);
}

void KLVOfflineSettingsPresenter::p_injectButtonBlocksInViewModels(const KLVViewModelArray& viewModels) {
    std::weak_ptr<KLVOfflineSettingsPresenter> weak = weak_from_this();
    for (const auto& row : *viewModels) {
        auto button = std::dynamic_pointer_cast<KLVButtonViewModel>(row);
        if (!button) continue;
        // The tag is copied into the callback and picks the action on a press; a button with
        // another tag does nothing, and neither does a row that outlives the presenter.
        const std::string id = button->identifier();
        button->didPressCallback = [weak, id](const std::shared_ptr<KLVButtonViewModel>&, const std::shared_ptr<KLVButtonCell>&) {
            auto self = weak.lock();
            if (!self) return;
            if (id == KLVOfflineSettingsViewModelMapDownloadTag) {
                KLVLogEventOnBothLoggers("offline_map_enable");
                const auto& spot = self->interactor->fromSpot;
                // With 0, 0 the selection screen starts at the user's position or, failing that,
                // at its default.
                self->router->presentRegionSelectWithDelegate(self, spot ? spot->coordinate() : KLVCoordinate2D{0, 0});
            } else if (id == KLVOfflineSettingsViewModelMapRemoveTag) {
                KLVLogEventOnBothLoggers("offline_map_disable");
                self->interactor->removeOfflineRegion();
            } else if (id == KLVOfflineSettingsViewModelFavSpotDownloadTag) {
                KLVLogEventOnBothLoggers("offline_spot_enable");
                self->interactor->enableSpotSync();
            } else if (id == KLVOfflineSettingsViewModelFavSpotRemoveTag) {
                KLVLogEventOnBothLoggers("offline_spot_disable");
                self->interactor->disableSpotSync();
            }
        };
    }
}

// ---- Router

void KLVOfflineSettingsRouter::presentRegionSelectWithDelegate(
    std::weak_ptr<KLVOfflineRegionSelectionViewControllerDelegate> delegate, KLVCoordinate2D initialCoordinates) {
    auto handler = transitionHandler.lock();
    // Without a navigation controller there is nowhere to push, and the request is dropped.
    if (!handler || !handler->navigationController()) return;
    auto screen = std::make_shared<KLVOfflineRegionSelectionViewController>();
    // Both are set before the push, because the selection screen reads initialCoordinates when its
    // view loads.
    screen->delegate = std::move(delegate);
    screen->initialCoordinates = initialCoordinates;
    handler->navigationController()->pushViewController(screen, true);
}

// ---- Assembly

std::shared_ptr<KLVOfflineSettingsViewController> KLVOfflineSettingsAssembly::viewOfflineSettingsFromSpot(
    const std::optional<KLVSpotViewModel>& spot, Services services) {
    auto view = std::make_shared<KLVOfflineSettingsViewController>(spot);
    configure(view, std::move(services));
    return view;
}

void KLVOfflineSettingsAssembly::configure(const std::shared_ptr<KLVOfflineSettingsViewController>& view,
                                           Services services) {
    auto interactor = std::make_shared<KLVOfflineSettingsInteractor>();
    auto router = std::make_shared<KLVOfflineSettingsRouter>();
    router->transitionHandler = view;
    auto presenter = std::make_shared<KLVOfflineSettingsPresenter>();
    presenter->view = std::static_pointer_cast<KLVOfflineSettingsViewInput>(view);
    presenter->interactor = interactor;
    presenter->router = router;
    // The output is set before the services are connected, so that a report during registration
    // could already reach the presenter.
    interactor->output = presenter;
    interactor->fromSpot = view->spot();
    interactor->favSpotsCount = std::move(services.favSpotsCount);
    // The test is evaluated before the move, so a null service falls back to the shared instance.
    interactor->setOfflineMapService(services.offlineMapService ? std::move(services.offlineMapService)
                                                                : KLVOfflineMapService::sharedInstance());
    interactor->setOfflineForecastService(services.offlineForecastService ? std::move(services.offlineForecastService)
                                                                          : KLVOfflineMapForecastService::sharedInstance());
    interactor->setSpotForecastService(services.spotForecastService ? std::move(services.spotForecastService)
                                                                    : KLVOfflineSpotService::sharedInstance());
    // From here the view keeps the presenter, and through it the interactor and router, alive
    // after the local pointers end.
    view->output = presenter;
}

}  // namespace kelvra
