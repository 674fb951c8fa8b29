#include "app/onboarding/klv_tips_queue.h"

#include "platform/foundation/localized_strings.h"
#include "platform/foundation/user_defaults.h"

namespace kelvra {

std::shared_ptr<KLVTip> KLVTip::klv_mapSearchButton() { return std::make_shared<KLVTip>("map_search_button"); }

std::shared_ptr<KLVTip> KLVTip::klv_mapSettingsButton() { return std::make_shared<KLVTip>("map_settings_button"); }

std::shared_ptr<KLVTip> KLVTip::klv_mapSettingsLayersSelection() {
    return std::make_shared<KLVTip>("map_settings_layers_selection",
                                    localizedString("tips_map_settings_layers_selection"));
}

std::shared_ptr<KLVTipsQueue> KLVTipsQueue::sharedInstance() {
    static const std::shared_ptr<KLVTipsQueue> queue = std::make_shared<KLVTipsQueue>();
    return queue;
}

bool KLVTipsQueue::scheduleTip(const std::shared_ptr<KLVTip>& tip, const std::shared_ptr<View>& view,
                               const std::shared_ptr<View>& /*superview*/) {
    if (!tip) return false;
    std::lock_guard lock(mutex_);
    if (shownThisRun_.count(tip->tipId()) || active_) return false;
    auto& defaults = UserDefaults::standard();
    if (defaults.boolValue(displayedKey(tip->tipId())).value_or(false)) return false;
    if (!tip->canBeShown()) return false;
    shownThisRun_.insert(tip->tipId());
    (void)defaults.setBool(displayedKey(tip->tipId()), true);
    active_ = tip;
    activeView_ = view;
    return true;
}

void KLVTipsQueue::dismissTip(const std::shared_ptr<KLVTip>& tip) {
    std::lock_guard lock(mutex_);
    if (!tip || !active_ || active_->tipId() != tip->tipId()) return;
    active_.reset();
    activeView_.reset();
}

std::shared_ptr<KLVTip> KLVTipsQueue::activeTip() const {
    std::lock_guard lock(mutex_);
    return active_;
}

}  // namespace kelvra
