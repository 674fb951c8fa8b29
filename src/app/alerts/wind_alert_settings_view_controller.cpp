/*
 * Hosts the wind alert editor in a popup and turns OK into a stored alert. The alert handed in is
 * kept here and copied into the editor, whether the editor exists already or is made later on
 * request. Edits stay inside the editor until OK reads them back, passes them to the manager and
 * hands the manager's result to the delegate; Cancel leaves them unread. Every layout pass fits
 * the editor to the scroll view's width.
 */
#include "app/alerts/wind_alert_settings_view_controller.h"

#include <limits>

#include "app/analytics/klv_both_loggers.h"
#include "platform/foundation/localized_strings.h"
#include "platform/ui/scroll_view.h"

namespace kelvra {

namespace {

constexpr const char* kWindAlertScreenEvent = "screen_wind_alert";

// Answers the editor's questions for the popup, which owns it.
class WindAlertEditorDelegate : public WindAlertSettingsViewDelegate {
public:
    explicit WindAlertEditorDelegate(WindAlertSettingsViewController& owner) : owner_(owner) {}
    bool willChangeNotificationSettings() override { return owner_.willChangeNotificationSettings(); }

private:
    WindAlertSettingsViewController& owner_;
};

}  // namespace

WindAlertSettingsViewController::WindAlertSettingsViewController() : WindAlertSettingsViewController(Environment{}) {}

// The editor holds its delegate weakly, so the forwarding object has to live in a member here; a
// temporary would be gone right after setDelegate().
WindAlertSettingsViewController::WindAlertSettingsViewController(Environment environment)
    : env_(std::move(environment)), editorDelegate_(std::make_shared<WindAlertEditorDelegate>(*this)) {
    if (!env_.logEvent) {
        env_.logEvent = [](const std::string& event) {
            KLVLogEventOnBothLoggers(event);
        };
    }
}

KLVWindAlertsManager& WindAlertSettingsViewController::manager() const {
    return env_.manager ? *env_.manager : KLVWindAlertsManager::sharedInstance();
}

void WindAlertSettingsViewController::setWindAlertSettings(const KLVWindAlert& alert) {
    windAlertSettings_ = alert;
    // An existing editor starts over from the new alert and loses the edits made so far; without
    // one, the stored copy waits for windAlertSettingsView().
    if (windAlertSettingsView_) windAlertSettingsView_->setWindAlertSettings(alert);
}

std::shared_ptr<WindAlertSettingsView> WindAlertSettingsViewController::windAlertSettingsView() {
    if (!windAlertSettingsView_) {
        // The size is provisional; viewWillLayoutSubviews() replaces it and keeps the origin.
        windAlertSettingsView_ = std::make_shared<WindAlertSettingsView>(Rect(0, 0, 500, 900), env_.session);
        windAlertSettingsView_->setDelegate(editorDelegate_);
        if (windAlertSettings_) windAlertSettingsView_->setWindAlertSettings(*windAlertSettings_);
    }
    return windAlertSettingsView_;
}

std::shared_ptr<View> WindAlertSettingsViewController::contentView() { return windAlertSettingsView(); }

std::string WindAlertSettingsViewController::title() const { return localizedString("notification_settings_title"); }

std::optional<std::string> WindAlertSettingsViewController::okButtonTitle() const { return localizedString("ok"); }

std::optional<std::string> WindAlertSettingsViewController::cancelButtonTitle() const {
    return localizedString("cancel");
}

EdgeInsets WindAlertSettingsViewController::insets() const {
    // The sides follow the safe area (none on most screens), as on phones with notches.
    const View* loaded = viewIfLoaded();
    // Goes through viewIfLoaded(), so reading the insets does not itself load the view.
    const EdgeInsets safe = loaded ? loaded->safeAreaInsets() : EdgeInsets();
    return EdgeInsets(48, safe.left, 24, safe.right);
}

void WindAlertSettingsViewController::viewDidLoad() {
    YQPopupViewController::viewDidLoad();
    env_.logEvent(kWindAlertScreenEvent);
}

void WindAlertSettingsViewController::viewWillLayoutSubviews() {
    YQPopupViewController::viewWillLayoutSubviews();
    auto editor = windAlertSettingsView();
    const double width = scrollView()->bounds().size.width;
    const Size size = editor->sizeThatFits(Size(width, std::numeric_limits<double>::max()));
    editor->setFrame(Rect(editor->frame().origin, size));
    // The content is as wide as the scroll view, so a tall editor scrolls vertically but not
    // sideways.
    scrollView()->setContentSize(Size(width, size.height));
}

void WindAlertSettingsViewController::didOkButtonPressed() {
    auto alert = windAlertSettingsView()->windAlertSettings();
    // The editor works on a switched-off copy, so without this line the alert would be saved
    // disabled.
    alert.enabled = true;
    alert.updateModificationTimestamp();
    auto& alerts = manager();
    // The manager's returned alert replaces the local one, and that is what the delegate receives.
    // Adding comes before synchronising so that the sync covers the new alert.
    alert = alerts.addWindAlert(alert);
    alerts.syncWindAlerts();
    if (auto delegate = settingsDelegate()) delegate->didFinishEditSettingsWithSettings(alert);
    dismissViewControllerAnimated(true);
}

void WindAlertSettingsViewController::didCancelButtonPressed() {
    if (auto delegate = settingsDelegate()) delegate->didCancelButtonPressed();
    dismissViewControllerAnimated(true);
}

}  // namespace kelvra
