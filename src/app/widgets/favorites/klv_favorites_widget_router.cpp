/*
 * Builds the item menu of a favourites row and hands it to the screen that hosts the widget. A
 * static function assembles the menu from the title and the two callbacks, so it can be made
 * without a router or a host. The instance method adds only the presentation, through a handler it
 * holds weakly.
 */
#include "app/widgets/favorites/klv_favorites_widget_router.h"

#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "platform/foundation/device_profile.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/text.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/view_controller.h"

namespace kelvra {

std::shared_ptr<AlertController> KLVFavoritesWidgetRouter::longPressMenu(const std::string& actionTitle,
                                                                         std::function<void()> action,
                                                                         std::function<void()> deleteAction) {
    // No anchor view is passed in, and an alert, unlike a tablet's action sheet, needs none.
    const bool pad = DeviceProfile::current().isPad();
    auto alert = AlertController::create(std::nullopt, std::nullopt,
                                         pad ? AlertController::Style::Alert : AlertController::Style::ActionSheet);
    const auto colors = KLVAppTheme::colorTheme();
    // Under any other theme, or with no colour theme, the menu's style is not overridden.
    if (colors && colors->type == KLVColorThemeType::Light) alert->setOverrideUserInterfaceStyle(UserInterfaceStyle::Light);
    // Calling an empty std::function throws, so a missing callback leaves its button out.
    if (action) {
        alert->addAction(AlertAction::create(actionTitle, AlertAction::Style::Default,
                                             [action](AlertAction&) { action(); }));
    }
    if (deleteAction) {
        alert->addAction(AlertAction::create(text::capitalized(localizedString("delete_title")),
                                             AlertAction::Style::Destructive,
                                             [deleteAction](AlertAction&) { deleteAction(); }));
    }
    // Added unconditionally: a menu with neither callback can still be closed.
    alert->addAction(AlertAction::create(localizedString("alert_close"), AlertAction::Style::Cancel));
    return alert;
}

void KLVFavoritesWidgetRouter::showLongPressActionSheetWithActionTitle(const std::string& actionTitle,
                                                                       std::function<void()> action,
                                                                       std::function<void()> deleteAction) {
    auto alert = longPressMenu(actionTitle, std::move(action), std::move(deleteAction));
    if (auto host = transitionHandler.lock()) host->presentViewController(alert, true);
}

}  // namespace kelvra
