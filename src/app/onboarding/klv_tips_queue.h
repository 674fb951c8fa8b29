#pragma once
// One-time tips: the application's queue that shows at most one tip at a time, each tip once.
//
// A tip is shown over a view unless a tip of that id was already shown in this run, another tip is
// active, it was shown once before (the user-defaults flag "tips_displayed_<tipId>"), or its own
// rule refuses. The bubble that draws an active tip is the onboarding screens' business; this
// queue keeps the rules and the active tip. Safe from any thread (one lock); callers are the main
// thread.

#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace kelvra {

class View;

class KLVTip {
public:
    explicit KLVTip(std::string tipId, std::string text = {}) : tipId_(std::move(tipId)), text_(std::move(text)) {}
    virtual ~KLVTip() = default;
    const std::string& tipId() const { return tipId_; }
    // What the bubble says (localised); empty when the tip has no text of its own.
    const std::string& text() const { return text_; }
    // The tip's own rule; shown only when it agrees.
    virtual bool canBeShown() const { return true; }

    // The home screen's tips: on its search row ("main_search_bar") and on its search button in
    // the navigation bar ("main_search_button").
    static std::shared_ptr<KLVTip> klv_mainSearchBar() { return std::make_shared<KLVTip>("main_search_bar"); }
    static std::shared_ptr<KLVTip> klv_mainSearchButton() { return std::make_shared<KLVTip>("main_search_button"); }

    // The map's tips: on its search button ("map_search_button"), on its settings button
    // ("map_settings_button") and the first-use hint of the settings sheet's spots-on-map row
    // ("map_settings_layers_selection", text "tips_map_settings_layers_selection").
    static std::shared_ptr<KLVTip> klv_mapSearchButton();
    static std::shared_ptr<KLVTip> klv_mapSettingsButton();
    static std::shared_ptr<KLVTip> klv_mapSettingsLayersSelection();

private:
    std::string tipId_;
    std::string text_;
};

class KLVTipsQueue {
public:
    static std::shared_ptr<KLVTipsQueue> sharedInstance();
    // The user-defaults key of the tip's "shown once" flag.
    static std::string displayedKey(const std::string& tipId) { return "tips_displayed_" + tipId; }

    // True when the tip became the active one.
    bool scheduleTip(const std::shared_ptr<KLVTip>& tip, const std::shared_ptr<View>& view,
                     const std::shared_ptr<View>& superview);
    // Dismisses the active tip when it has the tip's id; otherwise nothing.
    void dismissTip(const std::shared_ptr<KLVTip>& tip);
    std::shared_ptr<KLVTip> activeTip() const;

private:
    mutable std::mutex mutex_;
    std::set<std::string> shownThisRun_;
    std::shared_ptr<KLVTip> active_;
    std::weak_ptr<View> activeView_;
};

}  // namespace kelvra
