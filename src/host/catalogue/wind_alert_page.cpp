// The wind alert popup as a spot screen opens it: a new alert for a spot with the default
// settings, over a plain screen. Its alerts stay in memory: saving here reaches no backend.

#include <memory>

#include "app/alerts/klv_wind_alerts_manager.h"
#include "app/alerts/wind_alert_settings_view_controller.h"
#include "catalogue.h"
#include "platform/geometry/color.h"
#include "platform/ui/view_controller.h"

namespace kelvra::catalogue {

namespace {

class WindAlertPageController : public ViewController {
public:
    void viewDidLoad() override { view()->setBackgroundColor(Color::fromHex(0x3A7BD5)); }
    void viewDidAppear(bool) override {
        if (shown_) return;
        shown_ = true;
        static KLVWindAlertsManager alerts;  // memory only
        auto alert = alerts.defaultWindAlert();
        alert.spotID = "42";
        alert.lat = 36.01f;
        alert.lon = -5.6f;
        alert.windBlowsDurationHours = 3;
        auto popup = std::make_shared<WindAlertSettingsViewController>(
            WindAlertSettingsViewController::Environment{&alerts, [](const std::string&) {}, nullptr});
        popup->setModalPresentationStyle(ModalPresentationStyle::OverFullScreen);
        popup->setWindAlertSettings(alert);
        presentViewController(popup, false);
    }
    std::string debugName() const override { return "WindAlertPageController"; }

private:
    bool shown_ = false;
};

}  // namespace

Page windAlertPage() {
    Page page;
    page.name = "windalert";
    page.title = "Wind alert";
    page.description = "the wind alert popup over a spot, with a new alert's default settings";
    page.make = [] { return std::make_shared<WindAlertPageController>(); };
    return page;
}

}  // namespace kelvra::catalogue
