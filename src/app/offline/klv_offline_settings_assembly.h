#pragma once
// The offline settings module. So far its screen is a titled page that keeps the spot it was
// opened for; the settings themselves are still to come. Main thread only.

#include <memory>
#include <optional>

#include "app/search/model/klv_spot_view_model.h"
#include "app/ui_foundation/base_view_controller.h"

namespace kelvra {

class KLVOfflineSettingsViewController : public KLVBaseViewController {
public:
    explicit KLVOfflineSettingsViewController(std::optional<KLVSpotViewModel> spot);
    const std::optional<KLVSpotViewModel>& spot() const { return spot_; }
    std::string debugName() const override { return "KLVOfflineSettingsViewController"; }

private:
    std::optional<KLVSpotViewModel> spot_;
};

class KLVOfflineSettingsAssembly {
public:
    std::shared_ptr<KLVOfflineSettingsViewController> viewOfflineSettingsFromSpot(const KLVSpotViewModel& spot);
};

}  // namespace kelvra
