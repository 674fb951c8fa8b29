#pragma once
// The colour-profile editor, so far its frame: it shows the stored colour profiles and hands the
// edited list to its completion block when the user confirms; it can be asked to scroll to the
// colour editing. Main thread only.

#include <functional>
#include <memory>
#include <vector>

#include "app/settings/klv_color_profile_manager.h"
#include "app/ui_foundation/base_view_controller.h"

namespace kelvra {

class KLVSelectColorProfilesViewController : public KLVBaseViewController {
public:
    using Completion = std::function<void(const std::vector<KLVColorProfileManager::Profile>& profiles)>;

    // Starts with the stored colour profiles.
    explicit KLVSelectColorProfilesViewController(Completion completion);

    const std::vector<KLVColorProfileManager::Profile>& profiles() const { return profiles_; }
    void setProfiles(std::vector<KLVColorProfileManager::Profile> profiles) { profiles_ = std::move(profiles); }
    // Hands the list to the completion block once and closes the editor.
    void confirm();
    void scrollToColorsEditing() { scrolledToColorsEditing_ = true; }
    bool scrolledToColorsEditing() const { return scrolledToColorsEditing_; }
    std::string debugName() const override { return "KLVSelectColorProfilesViewController"; }

private:
    Completion completion_;
    std::vector<KLVColorProfileManager::Profile> profiles_;
    bool scrolledToColorsEditing_ = false;
};

}  // namespace kelvra
