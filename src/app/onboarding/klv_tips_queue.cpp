/*
 * Decides whether a one-time tip may appear, shows it in a bubble and records it once that bubble
 * closes. A scheduled tip goes through the stored record, the rule for its id and the A/B gates,
 * and then takes the single active slot made of activeTip_ and activeTipView_. Closing runs back
 * through the delegate: the bubble calls willDismissTip, which records the tip and frees the slot,
 * but only if that bubble still holds it. The rules read their facts through an environment of
 * functions, some of which come from sources that another layer installs at run time.
 */
#include "app/onboarding/klv_tips_queue.h"

#include "app/analytics/klv_ab_testing_service.h"
#include "app/analytics/klv_both_loggers.h"
#include "app/analytics/klv_event_logger.h"
#include "app/analytics/klv_log.h"
#include "app/core/yq_session.h"
#include "app/settings/klv_color_profile_manager.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/user_defaults.h"

namespace kelvra {

namespace {

std::shared_ptr<KLVTip> tipPreset(const char* tipId, const char* textKey) {
    return std::make_shared<KLVTip>(tipId, localizedString(textKey));
}

struct TipsSharedSources {
    std::mutex mutex;
    std::function<std::size_t()> favoritesCount;
    std::function<std::int64_t(const std::string&)> searchHistoryCount;
    std::function<std::shared_ptr<KLVTipBubble>()> makeBubble;
};

// Built on first use, so sources can be installed during static initialisation of other code
// without depending on its order.
TipsSharedSources& tipsSharedSources() {
    static TipsSharedSources sources;
    return sources;
}

// A bubble that draws nothing, for a program without a view layer installed: it closes at once.
class KLVUndrawnTipBubble final : public KLVTipBubble {
public:
    void showAnimated(const std::string&, const std::shared_ptr<View>&, const std::shared_ptr<View>&) override {}
    // Showing reports nothing, so the tip holds the active slot until dismissTip or
    // hideAndClearAllTips gets here; the delegate is then told synchronously.
    void dismissAnimated() override {
        if (auto d = delegate.lock()) d->willDismissTip(*this);
    }
};

}  // namespace

// The three search presets share one text but have different ids, so each has its own record, and
// only "main_search_bar" falls under the launch and favourites rule.
std::shared_ptr<KLVTip> KLVTip::klv_mainSearchBar() { return tipPreset("main_search_bar", "tips_home_search_bar"); }
std::shared_ptr<KLVTip> KLVTip::klv_mainSearchButton() { return tipPreset("main_search_button", "tips_home_search_bar"); }
std::shared_ptr<KLVTip> KLVTip::klv_mapSearchButton() { return tipPreset("map_search_bar", "tips_home_search_bar"); }
std::shared_ptr<KLVTip> KLVTip::klv_searchInputTextSearchBar() {
    return tipPreset("search_input_text", "tips_search_type_in");
}
std::shared_ptr<KLVTip> KLVTip::klv_spotFavButton() { return tipPreset("spot_fav_button", "tips_spot_fav_button"); }
std::shared_ptr<KLVTip> KLVTip::klv_spotCompareButton() {
    return tipPreset("spot_compare_button", "tips_spot_compare_button");
}
std::shared_ptr<KLVTip> KLVTip::klv_spotSettingsButton() {
    return tipPreset("spot_settings_button", "tips_spot_settings_button");
}
std::shared_ptr<KLVTip> KLVTip::klv_mapSettingsButton() {
    return tipPreset("map_settings_button", "tips_map_settings_button");
}
std::shared_ptr<KLVTip> KLVTip::klv_mapSettingsLayersSelection() {
    return tipPreset("map_settings_layers_selection", "tips_map_settings_layers_selection");
}

std::shared_ptr<KLVSpotTip> KLVSpotTip::klv_favButtonTipForSpotWithId(const std::string& spotID) {
    return std::make_shared<KLVSpotTip>(kFavButtonTipID, spotID, localizedString(kFavButtonTextKey));
}

KLVTipsQueueEnvironment KLVTipsQueueEnvironment::withSharedServices() {
    KLVTipsQueueEnvironment env;
    env.numberOfLaunches = [] { return YQSession::session()->numberOfLaunches(); };
    env.favoritesCount = [] {
        auto& sources = tipsSharedSources();
        // The source runs while this non-recursive mutex is held, so it must not install sources
        // or read the other shared ones, or it would deadlock. Without a source the count is 0,
        // which satisfies the rules that want no favourites.
        std::lock_guard lock(sources.mutex);
        return sources.favoritesCount ? sources.favoritesCount() : std::size_t{0};
    };
    env.searchHistoryCount = [](const std::string& itemID) {
        auto& sources = tipsSharedSources();
        std::lock_guard lock(sources.mutex);
        return sources.searchHistoryCount ? sources.searchHistoryCount(itemID) : std::int64_t{0};
    };
    env.haveSwitchedForecastModels = [] { return YQSession::session()->haveSwitchedForecastModels(); };
    env.haveCustomProfiles = [] { return KLVColorProfileManager::sharedManager().haveCustomProfiles(); };
    env.disabledAllHints = [] { return KLVABTestingService::sharedInstance().disabledAllHints(); };
    env.abTips = [] { return KLVABTestingService::sharedInstance().abTips(); };
    env.abCompareHintSecondLaunchEnabled = [] {
        return KLVABTestingService::sharedInstance().abCompareHintSecondLaunchEnabled();
    };
    env.abSpotFavHintSecondLaunchEnabled = [] {
        return KLVABTestingService::sharedInstance().abSpotFavHintSecondLaunchEnabled();
    };
    env.setIdentity = [](const std::string& name, const std::string& value) {
        KLVEventLogger::logger()->setIdentity(name, value);
    };
    env.logEvent = [](const std::string& name) {
        KLVLogEventOnBothLoggers(name);
    };
    env.makeBubble = []() -> std::shared_ptr<KLVTipBubble> {
        auto& sources = tipsSharedSources();
        // The maker is copied out and called after the unlock, so building a bubble may itself use
        // the shared sources. It must return a bubble, because p_displayTip uses the result
        // unchecked.
        std::function<std::shared_ptr<KLVTipBubble>()> make;
        {
            std::lock_guard lock(sources.mutex);
            make = sources.makeBubble;
        }
        return make ? make() : std::make_shared<KLVUndrawnTipBubble>();
    };
    return env;
}

void KLVTipsQueueEnvironment::installSharedSources(std::function<std::size_t()> favoritesCount,
                                                   std::function<std::int64_t(const std::string&)> searchHistoryCount,
                                                   std::function<std::shared_ptr<KLVTipBubble>()> makeBubble) {
    auto& sources = tipsSharedSources();
    std::lock_guard lock(sources.mutex);
    sources.favoritesCount = std::move(favoritesCount);
    sources.searchHistoryCount = std::move(searchHistoryCount);
    sources.makeBubble = std::move(makeBubble);
}

std::shared_ptr<KLVTipsQueue> KLVTipsQueue::sharedInstance() {
    static const std::shared_ptr<KLVTipsQueue> queue = std::make_shared<KLVTipsQueue>();
    return queue;
}

UserDefaults& KLVTipsQueue::defaults() const { return env_.defaults ? *env_.defaults : UserDefaults::standard(); }

bool KLVTipsQueue::scheduleTip(const std::shared_ptr<KLVTip>& tip, const std::shared_ptr<View>& view,
                               const std::shared_ptr<View>& superview) {
    if (!tip) return false;
    std::lock_guard lock(mutex_);
    if (displayedTips_.count(tip->tipId()) || activeTip_) return false;
    if (!p_canShowTipWithId(tip->tipId())) return false;
    if (!p_canShowTipForBussinessLogic(*tip)) return false;
    return p_displayTip(tip, view, superview);
}

bool KLVTipsQueue::p_canShowTipWithId(const std::string& tipId) const {
    // The record is never cleared, so a set flag is remembered: the next refusal (the options row
    // asks on every layout pass) then allocates nothing.
    if (recordedTips_.count(tipId)) return false;
    if (!defaults().boolValue(displayedKey(tipId)).value_or(false)) return true;
    recordedTips_.insert(tipId);
    return false;
}

bool KLVTipsQueue::p_canShowTipForBussinessLogic(const KLVTip& tip) const {
    const std::string& id = tip.tipId();
    if (id == "main_search_bar" || id == "search_input_text") {
        // Launch 9 still shows the tip and launch 10 does not; a single favourite also rules it
        // out.
        return env_.numberOfLaunches() <= 9 && env_.favoritesCount() == 0;
    }
    if (id == "spot_compare_button") {
        // With the switch on, launch 1 is refused and launch 2 passes; with it off, the launch
        // count does not matter.
        return !env_.abCompareHintSecondLaunchEnabled() || env_.numberOfLaunches() > 1;
    }
    if (id == "spot_settings_button") return env_.haveSwitchedForecastModels() && !env_.haveCustomProfiles();
    if (id == KLVSpotTip::kFavButtonTipID) {
        // The rule needs a spot id, so a plain KLVTip with this id, as klv_spotFavButton makes,
        // skips it and is admitted below.
        if (const auto* spotTip = dynamic_cast<const KLVSpotTip*>(&tip)) return p_canShowFavTip(*spotTip);
    }
    return true;
}

bool KLVTipsQueue::p_canShowFavTip(const KLVSpotTip& tip) const {
    if (env_.favoritesCount() != 0) return false;
    // The spot must have been counted at least twice: 1 is refused, 2 passes.
    if (env_.searchHistoryCount(tip.spotID()) <= 1) return false;
    return !env_.abSpotFavHintSecondLaunchEnabled() || env_.numberOfLaunches() > 1;
}

bool KLVTipsQueue::p_displayTip(const std::shared_ptr<KLVTip>& tip, const std::shared_ptr<View>& view,
                                const std::shared_ptr<View>& superview) {
    // Read once, so the recorded identity and the gate below agree.
    const bool disabled = env_.disabledAllHints();
    env_.setIdentity("ab_disabled_all_hints", disabled ? "1" : "0");
    if (disabled || env_.abTips() == 0) return false;
    env_.setIdentity("ab_compare_on_2nd_launch", env_.abCompareHintSecondLaunchEnabled() ? "1" : "0");
    env_.logEvent("tips_" + tip->tipId());

    auto bubble = env_.makeBubble();
    // The queue must be owned by a shared_ptr; otherwise this pointer is empty, the bubble's close
    // never arrives and the slot stays taken.
    bubble->delegate = weak_from_this();
    // The slot is filled before the bubble is shown, so a bubble that closes from inside
    // showAnimated is still recognised; the recursive mutex lets that call back in on the same
    // thread. Clearing the flag stops the previous tip's action from being logged for this one.
    isTargetActionDone_ = false;
    activeTip_ = tip;
    activeTipView_ = bubble;
    bubble->showAnimated(tip->text(), view, superview);
    return true;
}

void KLVTipsQueue::dismissTip(const std::shared_ptr<KLVTip>& tip) {
    std::shared_ptr<KLVTipBubble> bubble;
    {
        std::lock_guard lock(mutex_);
        // Tips are matched by id, not by pointer, so a freshly made preset can dismiss the one on
        // screen.
        if (!tip || !activeTip_ || activeTip_->tipId() != tip->tipId()) return;
        isTargetActionDone_ = true;
        // The slot stays filled, because willDismissTip needs it to record the tip. The local copy
        // keeps the bubble alive when that call empties the slot.
        bubble = activeTipView_;
    }
    if (bubble) bubble->dismissAnimated();
}

void KLVTipsQueue::hideAndClearAllTips() {
    std::shared_ptr<KLVTipBubble> bubble;
    {
        std::lock_guard lock(mutex_);
        // Emptying the slot before the bubble closes is what leaves the tip unrecorded:
        // willDismissTip then finds no match and returns.
        bubble = std::move(activeTipView_);
        activeTipView_.reset();
        activeTip_.reset();
    }
    if (bubble) bubble->dismissAnimated();
}

void KLVTipsQueue::willDismissTip(KLVTipBubble& bubble) {
    std::lock_guard lock(mutex_);
    // Ignores a late report from a bubble already cleared or replaced, and a second report from
    // the same one.
    if (activeTipView_.get() != &bubble) return;
    if (activeTip_) {
        const std::string id = activeTip_->tipId();
        displayedTips_.insert(id);
        p_markDisplayedTipWithId(id);
        env_.logEvent("tips_" + id + (isTargetActionDone_ ? "_action_close" : "_tap_close"));
    }
    activeTip_.reset();
    activeTipView_.reset();
}

// The result of the write is dropped; even if it fails, displayedTips_ keeps refusing the id for
// the rest of the run.
void KLVTipsQueue::p_markDisplayedTipWithId(const std::string& tipId) {
    const std::string key = displayedKey(tipId);
    (void)defaults().setBool(key, true);
    KLVLogMessage(KlgLogLevel::debug, __func__, nullptr, "Save displayed tips %@", key);
}

std::shared_ptr<KLVTip> KLVTipsQueue::activeTip() const {
    std::lock_guard lock(mutex_);
    return activeTip_;
}

std::shared_ptr<KLVTipBubble> KLVTipsQueue::activeTipView() const {
    std::lock_guard lock(mutex_);
    return activeTipView_;
}

// Covers closes recorded in this run only; a tip recorded in an earlier run gives false.
bool KLVTipsQueue::wasDisplayed(const std::string& tipId) const {
    std::lock_guard lock(mutex_);
    return displayedTips_.count(tipId) > 0;
}

}  // namespace kelvra
