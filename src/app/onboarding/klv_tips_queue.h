#pragma once
// One-time tips: small bubbles with one line of advice pointing at a control. Each tip has an id
// and is shown at most once per installation; only one tip is on screen at a time.
//
// `scheduleTip` admits a tip, under the queue's lock and in this order, unless: its id closed
// already in this run, another tip is active, the user-defaults flag "tips_displayed_<tipId>" is
// set, or its business rule refuses (see KLVTipsQueueEnvironment). An admitted tip then passes the
// A/B gates ("ab_disabled_all_hints" is recorded on every attempt; all hints disabled, or
// `abTips` 0, show nothing), logs "tips_<tipId>" and shows its bubble. A refused tip is dropped:
// there is no waiting list.
//
// The tip is recorded (the flag set, "tips_<tipId>_action_close" or "tips_<tipId>_tap_close"
// logged) when its bubble closes by a tap or by `dismissTip`; `hideAndClearAllTips` closes it
// unrecorded, so it shows again on a later schedule. Callers are on the main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace kelvra {

class View;
class UserDefaults;

class KLVTip {
public:
    explicit KLVTip(std::string tipId, std::string text = {}) : tipId_(std::move(tipId)), text_(std::move(text)) {}
    virtual ~KLVTip() = default;
    static std::shared_ptr<KLVTip> tipWithId(std::string tipId, std::string text) {
        return std::make_shared<KLVTip>(std::move(tipId), std::move(text));
    }

    const std::string& tipId() const { return tipId_; }
    // What the bubble says (localised).
    const std::string& text() const { return text_; }

    // The presets: a new tip on each call, its text the localised string of its key.
    static std::shared_ptr<KLVTip> klv_mainSearchBar();                 // "main_search_bar"
    static std::shared_ptr<KLVTip> klv_mainSearchButton();              // "main_search_button"
    static std::shared_ptr<KLVTip> klv_mapSearchButton();               // "map_search_bar"
    static std::shared_ptr<KLVTip> klv_searchInputTextSearchBar();      // "search_input_text"
    static std::shared_ptr<KLVTip> klv_spotFavButton();                 // "spot_fav_button"
    static std::shared_ptr<KLVTip> klv_spotCompareButton();             // "spot_compare_button"
    static std::shared_ptr<KLVTip> klv_spotSettingsButton();            // "spot_settings_button"
    static std::shared_ptr<KLVTip> klv_mapSettingsButton();             // "map_settings_button"
    static std::shared_ptr<KLVTip> klv_mapSettingsLayersSelection();    // "map_settings_layers_selection"

private:
    std::string tipId_;
    std::string text_;
};

// The tip of a spot's favourite button; its id is shared by every spot, and so is its record.
class KLVSpotTip : public KLVTip {
public:
    static constexpr const char* kFavButtonTipID = "spot_fav_button";
    static constexpr const char* kFavButtonTextKey = "tips_spot_fav_button";

    KLVSpotTip(std::string tipId, std::string spotID, std::string text = {})
        : KLVTip(std::move(tipId), std::move(text)), spotID_(std::move(spotID)) {}
    const std::string& spotID() const { return spotID_; }
    void setSpotID(std::string spotID) { spotID_ = std::move(spotID); }

    static std::shared_ptr<KLVSpotTip> klv_favButtonTipForSpotWithId(const std::string& spotID);

private:
    std::string spotID_;
};

// The bubble that draws a tip. It tells its delegate just before it closes, whatever closes it.
class KLVTipBubble;
class KLVTipBubbleDelegate {
public:
    virtual ~KLVTipBubbleDelegate() = default;
    virtual void willDismissTip(KLVTipBubble& bubble) = 0;
};

class KLVTipBubble {
public:
    virtual ~KLVTipBubble() = default;
    // Shows `text` animated, pointing at `anchor` inside `superview` (none: the first window).
    virtual void showAnimated(const std::string& text, const std::shared_ptr<View>& anchor,
                              const std::shared_ptr<View>& superview) = 0;
    // Closes animated, telling the delegate first.
    virtual void dismissAnimated() = 0;
    std::weak_ptr<KLVTipBubbleDelegate> delegate;
};

// What the queue's rules and records read, and where its events go. Every member has a default
// over the shared services (`withSharedServices`); the favourites and the search history belong
// to a layer above and are reached through `installSharedSources`.
struct KLVTipsQueueEnvironment {
    std::function<std::int64_t()> numberOfLaunches;
    std::function<std::size_t()> favoritesCount;
    std::function<std::int64_t(const std::string& itemID)> searchHistoryCount;
    std::function<bool()> haveSwitchedForecastModels;
    std::function<bool()> haveCustomProfiles;
    // The A/B switches of the tips.
    std::function<bool()> disabledAllHints;
    std::function<std::int64_t()> abTips;
    std::function<bool()> abCompareHintSecondLaunchEnabled;
    std::function<bool()> abSpotFavHintSecondLaunchEnabled;
    // The identity on the product-analytics logger; the event to both loggers.
    std::function<void(const std::string& name, const std::string& value)> setIdentity;
    std::function<void(const std::string& name)> logEvent;
    std::function<std::shared_ptr<KLVTipBubble>()> makeBubble;
    UserDefaults* defaults = nullptr;  // nullptr: the standard user defaults

    static KLVTipsQueueEnvironment withSharedServices();
    // Installed at start-up by the layer that owns the favourites and the search history.
    static void installSharedSources(std::function<std::size_t()> favoritesCount,
                                     std::function<std::int64_t(const std::string& itemID)> searchHistoryCount,
                                     std::function<std::shared_ptr<KLVTipBubble>()> makeBubble);
};

class KLVTipsQueue : public KLVTipBubbleDelegate, public std::enable_shared_from_this<KLVTipsQueue> {
public:
    static std::shared_ptr<KLVTipsQueue> sharedInstance();
    // The user-defaults key of the tip's record.
    static std::string displayedKey(const std::string& tipId) { return "tips_displayed_" + tipId; }

    KLVTipsQueue() : KLVTipsQueue(KLVTipsQueueEnvironment::withSharedServices()) {}
    explicit KLVTipsQueue(KLVTipsQueueEnvironment environment) : env_(std::move(environment)) {}

    // True when the tip is now shown (see above).
    bool scheduleTip(const std::shared_ptr<KLVTip>& tip, const std::shared_ptr<View>& view,
                     const std::shared_ptr<View>& superview);
    bool scheduleTip(const std::shared_ptr<KLVTip>& tip, const std::shared_ptr<View>& view) {
        return scheduleTip(tip, view, nullptr);
    }
    // Closes the active tip when it has the tip's id (as its target action was done).
    void dismissTip(const std::shared_ptr<KLVTip>& tip);
    // Closes the active tip without recording it.
    void hideAndClearAllTips();
    void willDismissTip(KLVTipBubble& bubble) override;

    std::shared_ptr<KLVTip> activeTip() const;
    std::shared_ptr<KLVTipBubble> activeTipView() const;
    bool isTargetActionDone() const { return isTargetActionDone_; }
    bool wasDisplayed(const std::string& tipId) const;

private:
    UserDefaults& defaults() const;
    bool p_canShowTipWithId(const std::string& tipId) const;
    bool p_canShowTipForBussinessLogic(const KLVTip& tip) const;
    bool p_canShowFavTip(const KLVSpotTip& tip) const;
    bool p_displayTip(const std::shared_ptr<KLVTip>& tip, const std::shared_ptr<View>& view,
                      const std::shared_ptr<View>& superview);
    void p_markDisplayedTipWithId(const std::string& tipId);

    const KLVTipsQueueEnvironment env_;
    mutable std::recursive_mutex mutex_;
    std::set<std::string> displayedTips_;
    mutable std::set<std::string, std::less<>> recordedTips_;  // flags found set in the user defaults
    std::shared_ptr<KLVTip> activeTip_;
    std::shared_ptr<KLVTipBubble> activeTipView_;
    bool isTargetActionDone_ = false;
};

}  // namespace kelvra
