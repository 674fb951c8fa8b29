#pragma once
// The popup in which the user sets up the wind alert of one spot. OK saves the edited alert,
// switched on and time-stamped, through the wind alerts manager and synchronises; Cancel drops the
// edits. The alert handed in is never changed. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/alerts/klv_wind_alerts_manager.h"
#include "app/alerts/wind_alert_settings_view.h"
#include "app/ui_foundation/popups/popup_view_controller.h"

namespace kelvra {

class WindAlertSettingsViewControllerDelegate {
public:
    virtual ~WindAlertSettingsViewControllerDelegate() = default;
    virtual void didFinishEditSettingsWithSettings(const KLVWindAlert&) {}
    virtual void didCancelButtonPressed() {}
};

class WindAlertSettingsViewController : public YQPopupViewController {
public:
    // What the popup reaches outside itself; empty members take the shared manager, both event
    // loggers and the shared session.
    struct Environment {
        KLVWindAlertsManager* manager = nullptr;
        std::function<void(const std::string& event)> logEvent;
        std::shared_ptr<YQSession> session;
    };

    WindAlertSettingsViewController();
    explicit WindAlertSettingsViewController(Environment environment);

    const std::optional<KLVWindAlert>& windAlertSettings() const { return windAlertSettings_; }
    void setWindAlertSettings(const KLVWindAlert& alert);
    std::shared_ptr<WindAlertSettingsViewControllerDelegate> settingsDelegate() const { return settingsDelegate_.lock(); }
    void setSettingsDelegate(std::weak_ptr<WindAlertSettingsViewControllerDelegate> delegate) {
        settingsDelegate_ = std::move(delegate);
    }
    // The editor, made on first request of the content view.
    std::shared_ptr<WindAlertSettingsView> windAlertSettingsView();

    std::shared_ptr<View> contentView() override;
    std::string title() const override;
    std::optional<std::string> okButtonTitle() const override;
    std::optional<std::string> cancelButtonTitle() const override;
    EdgeInsets insets() const override;
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void didOkButtonPressed() override;
    void didCancelButtonPressed() override;
    // Always yes.
    bool willChangeNotificationSettings() { return true; }
    std::string debugName() const override { return "WindAlertSettingsViewController"; }

private:
    KLVWindAlertsManager& manager() const;

    Environment env_;
    std::optional<KLVWindAlert> windAlertSettings_;
    std::weak_ptr<WindAlertSettingsViewControllerDelegate> settingsDelegate_;
    std::shared_ptr<WindAlertSettingsView> windAlertSettingsView_;
    std::shared_ptr<WindAlertSettingsViewDelegate> editorDelegate_;
};

}  // namespace kelvra
