#include "app/offline/klv_offline_settings_assembly.h"

#include "platform/foundation/localized_strings.h"

namespace kelvra {

KLVOfflineSettingsViewController::KLVOfflineSettingsViewController(std::optional<KLVSpotViewModel> spot)
    : spot_(std::move(spot)) {
    setTitle(localizedString("offline_mode_title"));
}

std::shared_ptr<KLVOfflineSettingsViewController> KLVOfflineSettingsAssembly::viewOfflineSettingsFromSpot(
    const KLVSpotViewModel& spot) {
    return std::make_shared<KLVOfflineSettingsViewController>(spot);
}

}  // namespace kelvra
