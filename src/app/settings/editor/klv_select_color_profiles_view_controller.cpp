#include "app/settings/editor/klv_select_color_profiles_view_controller.h"

#include <utility>

#include "platform/foundation/localized_strings.h"

namespace kelvra {

KLVSelectColorProfilesViewController::KLVSelectColorProfilesViewController(Completion completion)
    : completion_(std::move(completion)), profiles_(KLVColorProfileManager::sharedManager().colorProfiles()) {
    setTitle(localizedString("color_profiles_title"));
}

void KLVSelectColorProfilesViewController::confirm() {
    if (auto completion = std::exchange(completion_, nullptr)) completion(profiles_);
    dismiss();
}

}  // namespace kelvra
