/*
 * Connects the onboarding features to the rest of the app in two steps. KLVInstallOnboarding
 * registers the stories row, the sources of the tips queue and the relay that listens to the event
 * logger; KLVAttachPopupNotes later gives that relay its real receiver. Both steps reach the same
 * relay, which holds events back in between and passes them on directly afterwards.
 */
#include "app/onboarding/stories/klv_onboarding_start_up.h"

#include "app/analytics/klv_event_logger_new.h"
#include "app/onboarding/klv_popup_notes.h"
#include "app/onboarding/klv_tips_queue.h"
#include "app/onboarding/stories/klv_stories_widget.h"
#include "app/search/klv_favorite_manager.h"
#include "app/search/klv_search_history_service.h"
#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "app/styles/fonts.h"
#include "app/ui_foundation/navigation_controller.h"
#include "platform/ui/tip_bubble_view.h"

namespace kelvra {

namespace {

// The queue's bubble over the platform view; the view tells the queue when it closes.
class KLVThemedTipBubble final : public KLVTipBubble, public std::enable_shared_from_this<KLVThemedTipBubble> {
public:
    explicit KLVThemedTipBubble(TipBubbleView::Appearance appearance)
        : view_(View::create<TipBubbleView>(std::move(appearance))) {}

    void showAnimated(const std::string& text, const std::shared_ptr<View>& anchor,
                      const std::shared_ptr<View>& superview) override {
        // The bubble owns the view and the view owns this handler, so a strong pointer here would
        // keep both alive for good. The handler is set before showing, so that it is in place for
        // any dismissal that follows.
        std::weak_ptr<KLVThemedTipBubble> weak = weak_from_this();
        view_->onWillDismiss = [weak](TipBubbleView&) {
            auto self = weak.lock();
            if (!self) return;
            if (auto d = self->delegate.lock()) d->willDismissTip(*self);
        };
        view_->showAnimated(text, anchor, superview);
    }
    void dismissAnimated() override { view_->dismissAnimated(); }

private:
    const std::shared_ptr<TipBubbleView> view_;
};

// Created on first use and shared by install and attach; with two relays the kept events would
// never reach the service.
std::shared_ptr<KLVPopupNotesRelay>& popupNotesRelay() {
    static auto relay = std::make_shared<KLVPopupNotesRelay>();
    return relay;
}

}  // namespace

void KLVPopupNotesRelay::eventLoggerDidLoggedEvent(KLVEventLoggerNew& logger, const std::string& eventName) {
    std::shared_ptr<KLVEventLoggerNewDelegate> target;
    {
        std::lock_guard lock(mutex_);
        if (!target_) {
            // When the list is full the newest event is dropped, and the earliest ones stay in
            // order.
            if (kept_.size() < kMostKept) kept_.push_back(eventName);
            return;
        }
        target = target_;
    }
    // Called with the lock released, so a target that logs an event of its own can come back into
    // this method without a deadlock.
    target->eventLoggerDidLoggedEvent(logger, eventName);
}

// The target is published only when the list is found empty under the lock, which keeps the order.
// If A and B are kept and C is logged while A is delivered, the first round hands over A and B,
// the second C, and the third finds nothing and sets the target.
void KLVPopupNotesRelay::attach(std::shared_ptr<KLVEventLoggerNewDelegate> target, KLVEventLoggerNew& logger) {
    // The kept events go first; one told meanwhile waits behind them.
    for (;;) {
        std::vector<std::string> kept;
        {
            std::lock_guard lock(mutex_);
            if (target_) return;
            if (kept_.empty()) {
                target_ = std::move(target);
                return;
            }
            kept.swap(kept_);
        }
        for (const auto& name : kept) target->eventLoggerDidLoggedEvent(logger, name);
    }
}

// A missing theme, colour or font leaves the default of the bubble's appearance in place.
std::shared_ptr<KLVTipBubble> KLVMakeThemedTipBubble() {
    TipBubbleView::Appearance appearance;
    if (auto theme = KLVAppTheme::colorTheme()) {
        if (theme->mainAccentColor) appearance.bubbleColor = *theme->mainAccentColor;
        if (theme->mainBgColor) appearance.textColor = *theme->mainBgColor;
    }
    if (auto font = ztmFontOfSize(14)) appearance.font = *font;
    return std::make_shared<KLVThemedTipBubble>(std::move(appearance));
}

void KLVInstallOnboarding() {
    KLVStoriesCell::registerDefaultRow();
    // The managers are looked up inside the lambdas, when the queue asks, and not during
    // installation.
    KLVTipsQueueEnvironment::installSharedSources(
        [] { return KLVFavoriteManager::sharedInstance().favoritedItems().size(); },
        [](const std::string& itemID) { return KLVSearchHistoryService::sharedInstance()->entriesCountForItemWithId(itemID); },
        &KLVMakeThemedTipBubble);
    YQNavigationController::setHideAllTipsHandler([] { KLVTipsQueue::sharedInstance()->hideAndClearAllTips(); });
    KLVEventLoggerNew::logger()->setDelegate(popupNotesRelay());
}

void KLVAttachPopupNotes() {
    popupNotesRelay()->attach(KlvPopupNotesService::shared(), *KLVEventLoggerNew::logger());
}

}  // namespace kelvra
