/*
 * Turns each message request into a platform alert or progress indicator on the router's screen.
 * The alert methods share one path: check that the screen exists, build the controller with
 * makeAlertController, add actions whose handlers wrap the caller's blocks, then hand it to
 * present. The router keeps no record of what is showing; after presentation the blocks live in
 * the actions.
 */
#include "app/ui_foundation/popups/popup_router.h"

#include "app/styles/app_theme.h"
#include "platform/foundation/device_profile.h"
#include "platform/foundation/localized_strings.h"
#include "platform/ui/progress_hud.h"

namespace kelvra {

namespace {

std::string closeTitle() { return localizedString("alert_close"); }

// Wraps a block so that a missing block is allowed.
AlertAction::Handler calling(KLVPopupRouterBlock block) {
    // An empty block becomes an empty handler, because calling an empty std::function would throw.
    if (!block) return {};
    return [block = std::move(block)](AlertAction&) { block(); };
}

}  // namespace

std::shared_ptr<AlertController> KLVPopupRouter::makeAlertController(const std::optional<std::string>& title,
                                                                     const std::optional<std::string>& details,
                                                                     AlertController::Style style) {
    auto alert = AlertController::create(title, details, style);
    // Overriding the interface style exists from iOS 13 on, so version 12 skips it. Under a theme
    // other than the light one the alert is left as created.
    if (DeviceProfile::current().systemMajorVersion() >= 13 && KLVAppTheme::colorTheme()->type == KLVColorThemeType::Light) {
        alert->setOverrideUserInterfaceStyle(UserInterfaceStyle::Light);
    }
    return alert;
}

void KLVPopupRouter::present(const std::shared_ptr<AlertController>& alert) {
    // The weak pointer is locked again here, and the local strong one keeps the screen alive
    // during the call.
    if (auto screen = viewController()) screen->presentViewController(alert, true);
}

void KLVPopupRouter::showGlobalThrobber() {
    if (auto screen = viewController()) ProgressHUD::showHUDAddedTo(*screen->view(), true);
}

void KLVPopupRouter::hideGlobalThrobber() {
    // Clears the whole view at once, so two calls to showGlobalThrobber need one call here.
    if (auto screen = viewController()) ProgressHUD::hideAllHUDsForView(*screen->view(), true);
}

void KLVPopupRouter::showErrorAlertWithDetails(const std::optional<std::string>& details) {
    showErrorAlertWithTitle(std::nullopt, details);
}

void KLVPopupRouter::showErrorAlertWithTitle(const std::optional<std::string>& title,
                                             const std::optional<std::string>& details) {
    // The third argument selects the overload that takes a block; nullptr becomes an empty one, so
    // the close action just dismisses.
    showErrorAlertWithTitle(title, details, nullptr);
}

void KLVPopupRouter::showErrorAlertWithTitle(const std::optional<std::string>& title,
                                             const std::optional<std::string>& details,
                                             KLVPopupRouterBlock completionBlock) {
    // With no screen the method ends before building anything, and the completion block is dropped
    // without being called.
    if (!viewController()) return;
    auto alert = makeAlertController(title, details, AlertController::Style::Alert);
    alert->addAction(AlertAction::create(closeTitle(), AlertAction::Style::Default, calling(std::move(completionBlock))));
    present(alert);
}

void KLVPopupRouter::showAlertWithTitle(const std::optional<std::string>& title,
                                        const std::optional<std::string>& details,
                                        const std::optional<std::string>& buttonTitle,
                                        KLVPopupRouterBlock buttonCompletionBlock,
                                        KLVPopupRouterBlock closeCompletionBlock) {
    if (!viewController()) return;
    auto alert = makeAlertController(title, details, AlertController::Style::Alert);
    alert->addAction(AlertAction::create(closeTitle(), AlertAction::Style::Cancel, calling(std::move(closeCompletionBlock))));
    // A missing title leaves out the button, and its block is then never used. An empty string
    // still counts as a title and adds one.
    if (buttonTitle) {
        alert->addAction(
            AlertAction::create(*buttonTitle, AlertAction::Style::Default, calling(std::move(buttonCompletionBlock))));
    }
    present(alert);
}

void KLVPopupRouter::showActionSheetWithTitle(const std::optional<std::string>& title,
                                              const std::optional<std::string>& details,
                                              const std::vector<std::string>& buttonTitle,
                                              KLVPopupRouterIndexBlock buttonCompletionBlock,
                                              KLVPopupRouterBlock closeCompletionBlock) {
    if (!viewController()) return;
    // On iPad an action sheet has to be anchored to a source view or bar button, and none is set
    // here, so the alert style is used there.
    const auto style = DeviceProfile::current().isPad() ? AlertController::Style::Alert
                                                         : AlertController::Style::ActionSheet;
    auto alert = makeAlertController(title, details, style);
    for (std::size_t i = 0; i < buttonTitle.size(); ++i) {
        AlertAction::Handler handler;
        if (buttonCompletionBlock) {
            // Each action gets its own copy of the block and of i, since the handlers run after
            // the loop has ended. For the titles A, B and C, picking B calls the block with 1.
            handler = [block = buttonCompletionBlock, i](AlertAction&) { block(i); };
        }
        alert->addAction(AlertAction::create(buttonTitle[i], AlertAction::Style::Default, std::move(handler)));
    }
    // The close action has its own block and takes no index, so indexes match positions in
    // buttonTitle. With an empty list it is the sole action.
    alert->addAction(AlertAction::create(closeTitle(), AlertAction::Style::Cancel, calling(std::move(closeCompletionBlock))));
    present(alert);
}

}  // namespace kelvra
