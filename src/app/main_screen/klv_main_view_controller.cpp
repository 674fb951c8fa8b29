/*
 * Shows the home list with its bar buttons and passes presses, appearance events and theme changes
 * to `output`, which may be null. viewDidLoad builds the bar before it reports the view ready, so
 * the output can already set the red dot from that callback. viewWillAppear and viewWillDisappear
 * work as a pair around the search tip: the first starts a delayed task, the second cancels it and
 * takes down a bubble already showing. The theme observer lives from constructor to destructor, so
 * a change may arrive before the buttons exist.
 */
#include "app/main_screen/klv_main_view_controller.h"

#include "app/analytics/klv_analytic_events.h"
#include "app/analytics/klv_both_loggers.h"
#include "app/analytics/klv_event_logger.h"
#include "app/form/klv_form_ddm.h"
#include "app/onboarding/klv_tips_queue.h"
#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "app/styles/images.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/timer.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/animation.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"

namespace kelvra {

namespace {
// Empty when there is no theme or the theme has no main tint; callers pass the empty value on
// rather than pick a colour of their own.
std::optional<Color> mainTint() {
    auto theme = KLVAppTheme::colorTheme();
    if (theme && theme->mainTintColor) return *theme->mainTintColor;
    return std::nullopt;
}
void logBoth(const std::string& name) { KLVLogEventOnBothLoggers(name); }
// The home is covered by a screen presented over it (the first-run tutorial) or pushed on it.
bool homeIsCoveredByAnotherScreen(ViewController& home) {
    // A home without a navigation controller skips this test and is judged by presentation alone.
    if (auto* nav = home.navigationController(); nav && nav->topViewController().get() != &home) return true;
    // A screen may be presented by a container around the home, so the outermost parent is asked;
    // asking the home alone could miss it.
    const ViewController* top = &home;
    while (top->parentViewController()) top = top->parentViewController();
    return top->presentedViewController() != nullptr;
}

}  // namespace

KLVMainViewController::KLVMainViewController(std::function<bool()> searchIconVariant)
    : tipsQueue(KLVTipsQueue::sharedInstance()), searchIconVariant_(std::move(searchIconVariant)) {
    // The callback captures a bare this, so the destructor has to remove the observer, or a later
    // theme change would call into a destroyed object.
    NotificationCenter::defaultCenter().addObserver(this, kKLVAppColorThemeDidChangeNotification,
                                                    [this](const Notification&) { themeDidChange(); });
}

KLVMainViewController::~KLVMainViewController() { NotificationCenter::defaultCenter().removeObserver(this); }

void KLVMainViewController::themeDidChange() {
    // Stays at -1 until the first theme change, then holds 0.5 for a visible home and 0 for a
    // covered one.
    lastThemeDuration_ = isVisible() ? kThemeFadeDuration : 0;
    auto apply = [this] {
        const auto tint = mainTint();
        if (auto* nav = navigationController()) nav->navigationBar().setTintColor(tint);
        // The icons were tinted when made: they are made again in the new tint.
        if (menuButton_) menuButton_->setImage(imageNamed("main_menu", tint), ControlState::Normal);
        if (searchButton_) {
            searchButton_->setTintColor(tint);
            searchButton_->setImage(imageNamed("main_search_icon2", tint), ControlState::Normal);
        }
        if (output) output->didUpdateColorTheme();
    };
    // viewIfLoaded is asked rather than view(), so that a theme change does not load the view just
    // to fade it.
    if (lastThemeDuration_ > 0 && viewIfLoaded()) {
        ViewAnimation::animate(lastThemeDuration_, apply);
    } else {
        apply();
    }
}

// Runs at load and again through updateRightBarButtonItem. Each run makes a new menu button, so a
// pointer taken from menuButton() earlier no longer names the one in the bar.
void KLVMainViewController::setupNavBars() {
    menuButton_ = View::create<KLVNewButton>();
    menuButton_->setHitSlop(EdgeInsets(10, 10, 10, 10));
    // With the content aligned left, the 20 points on the right widen the button without shifting
    // the icon from its left edge.
    menuButton_->setContentEdgeInsets(EdgeInsets(0, 0, 0, 20));
    menuButton_->setContentHorizontalAlignment(ContentHorizontalAlignment::Left);
    menuButton_->addAction(
        [this](Control&, unsigned) {
            if (output) output->didPressOnMenuButton();
        },
        ControlEvent::TouchUpInside);
    menuButton_->setImage(imageNamed("main_menu", mainTint()), ControlState::Normal);
    // Sized last, once the image and the insets are set, so that both can count towards the size.
    menuButton_->sizeToFit();
    navigationItem().setLeftBarButtonItem(BarButtonItem::withCustomView(menuButton_));

    // A missing map image becomes an empty Image, so the item is still made. The icon gets no tint
    // here, and themeDidChange does not make it again as it does the other two; it only sets the
    // bar's tint.
    auto mapItem = BarButtonItem::withImage(imageNamed("main_map", std::nullopt).value_or(Image()),
                                            BarButtonItem::Style::Plain, [this](BarButtonItem&) {
                                                logBoth("map_on_main_clicked");
                                                if (output) output->didPressOnMapButton();
                                            });
    if (searchIconVariant_ && searchIconVariant_()) {
        if (!searchButton_) {
            searchButton_ = View::create<KLVNewButton>();
            searchButton_->addAction(
                [this](Control&, unsigned) {
                    if (output) output->didPressOnSearchButton();
                },
                ControlEvent::TouchUpInside);
            searchButton_->setImage(imageNamed("main_search_icon2", mainTint()), ControlState::Normal);
            searchButton_->sizeToFit();
            navigationItem().setRightBarButtonItems({mapItem, BarButtonItem::withCustomView(searchButton_)});
        }
    } else {
        navigationItem().setRightBarButtonItems({mapItem});
    }
}

void KLVMainViewController::viewDidLoad() {
    KLVBaseFormViewController::viewDidLoad();
    setupNavBars();
    if (output) output->didTriggerViewReadyEvent();
    auto theme = KLVAppTheme::colorTheme();
    // Type 0 is reported as "default"; any other type, and having no theme at all, as "light".
    const std::string value = theme && theme->type == 0 ? "default" : "light";
    KLVSetIdentityOnBothLoggers("color_theme", value);
}

void KLVMainViewController::viewWillAppear(bool animated) {
    KLVBaseFormViewController::viewWillAppear(animated);
    // The home shows its bar whatever state the previous screen left it in, and does so without
    // animation.
    if (auto* nav = navigationController()) nav->setNavigationBarHidden(false, false);
    if (output) output->viewWillAppear();
    if (const auto& list = collectionView()) {
        // Only cells on screen are asked, and those that do not implement KLVFormCellWithTipsI are
        // passed over.
        for (const auto& cell : list->visibleCells()) {
            if (auto* withTips = dynamic_cast<KLVFormCellWithTipsI*>(cell.get())) withTips->showTips();
        }
    }
    if (searchIconVariant_ && searchIconVariant_() && tipsQueue) {
        // The search row's tip gives way to the search button's, a second later.
        tipsQueue->dismissTip(KLVTip::klv_mainSearchBar());
        std::weak_ptr<ViewController> weak = weak_from_this();
        // The task holds the home weakly, so a home destroyed within the second is neither kept
        // alive nor touched. The timer is kept so that viewWillDisappear can cancel it.
        searchTipTimer_ = dispatchAfter(kSearchButtonTipDelay, MainQueue::shared(), [weak] {
            auto self = std::dynamic_pointer_cast<KLVMainViewController>(weak.lock());
            // The button is made only by setupNavBars. If the variant was switched on after that
            // ran, there is no button yet and the tip is dropped.
            if (!self || !self->searchButton_ || !self->tipsQueue) return;
            // The bubble goes into the home's view, over its content: not while another screen (the
            // first-run tutorial, a pushed screen) covers the home; it comes when the home appears again.
            if (homeIsCoveredByAnotherScreen(*self)) return;
            self->tipsQueue->scheduleTip(KLVTip::klv_mainSearchButton(), self->searchButton_, self->view());
        });
    }
}

void KLVMainViewController::viewDidAppear(bool animated) {
    KLVBaseFormViewController::viewDidAppear(animated);
    if (auto l = KLVEventLogger::logger()) l->logEvent(KLVAnalyticEventsMain::mainShown());
    if (output) output->viewDidAppear();
}

void KLVMainViewController::viewWillDisappear(bool animated) {
    KLVBaseFormViewController::viewWillDisappear(animated);
    // The home's bubbles (the search row's and the search button's) leave with the home rather than
    // staying over the next screen.
    if (searchTipTimer_) searchTipTimer_->invalidate();
    if (tipsQueue) {
        // Tips are matched by id, and an active tip other than the home's two is left alone.
        if (const auto active = tipsQueue->activeTip();
            active && (active->tipId() == KLVTip::klv_mainSearchButton()->tipId() ||
                       active->tipId() == KLVTip::klv_mainSearchBar()->tipId()))
            tipsQueue->dismissTip(active);
    }
    if (output) output->viewWillDisappear();
}

void KLVMainViewController::setViewModels(const KLVViewModelArray& rows) {
    KLVBaseFormViewController::setViewModels(rows);
}

void KLVMainViewController::forcedReloadViewModels(const KLVViewModelArray& rows) {
    // A null array leaves the list as it is. Rows are replaced one at a time, so rows not named in
    // the array are not touched here.
    if (!rows) return;
    for (const auto& row : *rows) replaceAndReloadViewModel(row);
}

// Rebuilds the left side as well, since one method sets up both.
void KLVMainViewController::updateRightBarButtonItem() { setupNavBars(); }

void KLVMainViewController::setBgWithMeetKelvra(bool meetKelvra) {
    if (bgGradientLayer()) bgGradientLayer()->setBgType(meetKelvra ? 1 : 0);
}

void KLVMainViewController::setRedDotOnMenu(bool redDot) {
    if (menuButton_) menuButton_->setIsRedDot(redDot);
}

void KLVMainViewController::addChildSubmoduleViewController(const std::shared_ptr<ViewController>& controller) {
    if (!controller) return;
    // The child is told of its new parent before it is added and again afterwards. Only the
    // controllers are linked in these steps; none of them mentions the child's view.
    controller->willMoveToParentViewController(this);
    addChildViewController(controller);
    controller->didMoveToParentViewController(this);
}

bool KLVMainViewController::isVisible() const {
    // Without a navigation controller the home counts as not visible, so themeDidChange then
    // applies the new tint with no fade.
    auto* nav = navigationController();
    return nav && nav->visibleViewController().get() == this;
}

}  // namespace kelvra
