#pragma once
// The popup screen that edits a wind alert. So far it is a titled page that keeps the alert it
// was given; the editor itself is still to come. Main thread only.

#include <memory>
#include <optional>

#include "app/alerts/klv_wind_alerts_manager.h"
#include "app/ui_foundation/base_view_controller.h"

namespace kelvra {

class WindAlertSettingsDelegate {
public:
    virtual ~WindAlertSettingsDelegate() = default;
};

class WindAlertSettingsViewController : public KLVBaseViewController {
public:
    WindAlertSettingsViewController() { setTitle("Wind alert"); }
    const std::optional<KLVWindAlert>& windAlertSettings() const { return windAlertSettings_; }
    void setWindAlertSettings(const KLVWindAlert& alert) { windAlertSettings_ = alert; }
    const std::weak_ptr<WindAlertSettingsDelegate>& settingsDelegate() const { return settingsDelegate_; }
    void setSettingsDelegate(std::weak_ptr<WindAlertSettingsDelegate> delegate) { settingsDelegate_ = std::move(delegate); }
    std::string debugName() const override { return "WindAlertSettingsViewController"; }

private:
    std::optional<KLVWindAlert> windAlertSettings_;
    std::weak_ptr<WindAlertSettingsDelegate> settingsDelegate_;
};

}  // namespace kelvra
