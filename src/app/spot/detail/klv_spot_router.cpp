/*
 * Opens the screens that follow from the spot screen, working from a weakly held container.
 * History and offers are built here and handed to push, while the wind-alert editor and the share
 * sheet are presented over the container. Sharing takes two steps: shareSpot asks the sharing
 * service for a link, and its answer leads to presentShareSheet.
 */
#include "app/spot/detail/klv_spot_router.h"

#include "app/offers/klv_offer_list_assembly.h"
#include "app/spot/forecast/klv_spot_forecast_router.h"
#include "app/spot_info/klv_spot_info_assemblies.h"
#include "platform/foundation/device_profile.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/progress_hud.h"
#include "platform/ui/share_sheet.h"
#include "platform/ui/view_controller.h"

namespace kelvra {

// Without a navigation controller the screen is dropped silently, even if the container is alive.
void KlvSpotRouter::push(std::shared_ptr<ViewController> controller) const {
    auto container = viewControllerRef.lock();
    if (!container || !container->navigationController()) return;
    container->navigationController()->pushViewController(std::move(controller), true);
}

void KlvSpotRouter::shareSpot(const KLVSpotViewModel& spot) {
    auto container = viewControllerRef.lock();
    if (!container) return;
    // Held weakly because the answer can come much later: the callbacks neither keep a closed
    // screen's view alive nor touch a freed one.
    std::weak_ptr<View> hudHost = container->view();
    ProgressHUD::showHUDAddedTo(*container->view(), true);
    auto service = sharingService ? sharingService : KLVSpotSharingService::sharedInstance();
    std::weak_ptr<KlvSpotRouter> weak = weak_from_this();
    service->shareSpot(spot)
        .then([weak, hudHost](const std::string& url) {
            auto self = weak.lock();
            if (!self) return;
            if (auto host = hudHost.lock()) ProgressHUD::hideHUDForView(*host, true);
            self->presentShareSheet(url);
        })
        .catchError([hudHost](const Error&) {
            // Nothing to share: the HUD must not stay up.
            if (auto host = hudHost.lock()) ProgressHUD::hideHUDForView(*host, true);
        });
}

// Locks the container anew, since it may have gone while the link was being made. On an iPad the
// sheet is a popover and needs a view to point at.
void KlvSpotRouter::presentShareSheet(const std::string& url) {
    auto container = viewControllerRef.lock();
    if (!container) return;
    ShareSheet sheet({url});
    if (DeviceProfile::current().isPad()) sheet.popoverSourceView = container->view();
    sheet.presentOver(*container->view(), true);
}

void KlvSpotRouter::showHistory(const KLVSpotViewModel& spot) {
    // Checked first, so that no history screen is built just for push to drop it.
    if (viewControllerRef.expired()) return;
    push(KLVSpotHistoryAssembly().viewSpotHistoryForSpot(spot));
}

void KlvSpotRouter::showWindAlertSettings(const KLVSpotViewModel& spot) {
    auto container = viewControllerRef.lock();
    if (!container) return;
    auto editor = KLVWindAlertEditorForSpot(spot, session);
    container->presentViewController(editor, true);
}

void KlvSpotRouter::showOffers(const KLVSpotViewModel& spot) {
    if (viewControllerRef.expired()) return;
    KLVOfferListAssembly assembly;
    auto view = assembly.viewOfferList();
    // The list is given its spot before it is pushed, so it is configured by the time it comes on
    // screen.
    assembly.moduleInput()->configureWithSpot(spot);
    push(view);
}

void KlvSpotRouter::showActions(const std::vector<KlvActionSheetActionPtr>& actions,
                                std::function<void(const std::string& actionId)> completion) {
    // With no action sheet router nothing is shown and the completion is never called.
    if (actionSheetRouter) actionSheetRouter->presentActionSheet(actions, std::move(completion));
}

}  // namespace kelvra
