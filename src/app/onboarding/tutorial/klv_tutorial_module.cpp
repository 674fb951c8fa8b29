/*
 * Runs the onboarding tour as a horizontal pager, with a presenter deciding when a step leads to
 * the next page and when the tour ends. The pages are handed to the presenter first and reach the
 * pager once the view has loaded. From then on a page changes through moveNextPage or through a
 * swipe, and both paths update currentPage_, which drives the navigation bar and the stored flag.
 * Running past the last page, or a request for the next page from the last step's module, ends in
 * the router, which applies the A/B switches and closes the screen.
 */
#include "app/onboarding/tutorial/klv_tutorial_module.h"

#include <algorithm>

#include "app/analytics/klv_ab_testing_service.h"
#include "app/analytics/klv_analytic_events.h"
#include "app/analytics/klv_both_loggers.h"
#include "app/analytics/klv_event_logger_new.h"
#include "app/core/yq_session.h"
#include "app/data/klv_app_config_service.h"
#include "app/onboarding/tutorial/location/klv_tutorial_location_module.h"
#include "app/onboarding/tutorial/profile/klv_tutorial_profile_step_module.h"
#include "app/onboarding/tutorial/push/klv_tutorial_push_step_module.h"
#include "app/styles/app_theme.h"
#include "app/styles/style_values.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/button.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"

namespace kelvra {

namespace {

// A null page gives false, because dynamic_cast of a null pointer yields null; callers may
// therefore ask before a page is set.
bool isWelcomePage(const std::shared_ptr<ViewController>& page) {
    return dynamic_cast<const KLVTutorialWelcomePage*>(page.get()) != nullptr;
}

}  // namespace

// ---- View

void KLVTutorialViewController::viewDidLoad() {
    setUseDefaultTheme(true);
    KLVBaseViewController::viewDidLoad();
    // The pager has to exist before the view-ready event below: the presenter answers that event
    // at once with the pages, and showing the first one uses pageVC_.
    p_setupPageViewController();
    KLVLogEventOnBothLoggers(KLVAnalyticsEventsTutorial::start());
    if (output) output->didTriggerViewReadyEvent();
}

void KLVTutorialViewController::viewWillAppear(bool animated) {
    KLVBaseViewController::viewWillAppear(animated);
    // Applied again on appearance, since a page shown while there was no navigation controller
    // could not hide or show the bar.
    p_showNavBarIfNeeded();
}

void KLVTutorialViewController::viewDidLayoutSubviews() {
    KLVBaseViewController::viewDidLayoutSubviews();
    if (pageVC_ && pageVC_->isViewLoaded()) pageVC_->view()->setFrame(view()->bounds());
}

void KLVTutorialViewController::p_setupPageViewController() {
    pageVC_ = std::make_shared<PageViewController>(PageViewControllerTransitionStyle::Scroll,
                                                   PageViewControllerNavigationOrientation::Horizontal);
    pageVC_->view()->setBackgroundColor(Color::whiteColor());
    pageVC_->view()->setBackgroundColor(Color::clearColor());
    // shared_from_this needs the controller to be owned by a shared_ptr already, so the view must
    // not load during construction.
    auto self = std::dynamic_pointer_cast<KLVTutorialViewController>(shared_from_this());
    pageVC_->setDelegate(std::static_pointer_cast<PageViewControllerDelegate>(self));
    pageVC_->setDataSource(std::static_pointer_cast<PageViewControllerDataSource>(self));
    p_addChildVC(pageVC_);
}

void KLVTutorialViewController::p_addChildVC(const std::shared_ptr<ViewController>& child) {
    addChildViewController(child);
    child->view()->setFrame(view()->bounds());
    view()->addSubview(child->view());
    child->didMoveToParentViewController(this);
}

long KLVTutorialViewController::p_indexOfPage(const std::shared_ptr<ViewController>& page) const {
    const auto found = std::find(viewControllers_.begin(), viewControllers_.end(), page);
    return found == viewControllers_.end() ? -1 : static_cast<long>(found - viewControllers_.begin());
}

void KLVTutorialViewController::setViewControllers(const KLVTutorialPages& viewControllers) {
    // Passing the same pages again keeps the user's place instead of restarting. An empty list is
    // let through: with no current page the target is 0, which is not below the size 0, so the
    // tour is dismissed.
    if (viewControllers == viewControllers_ && !viewControllers_.empty()) return;
    viewControllers_ = viewControllers;
    currentPage_.reset();
    moveNextPage();
}

void KLVTutorialViewController::moveNextPage() {
    // Requests during a running transition are dropped, not queued, so a double tap advances one
    // page only.
    if (isAnimation_) return;
    std::size_t target = 0;
    if (currentPage_) {
        // A page that is not in the list counts as the last one.
        const long index = p_indexOfPage(currentPage_);
        // With three pages, leaving index 2 gives target 3, which equals the size and ends the
        // tour; leaving index 0 gives target 1.
        target = index < 0 ? viewControllers_.size() : static_cast<std::size_t>(index) + 1;
        auto welcome = dynamic_cast<const KLVTutorialWelcomePage*>(currentPage_.get());
        if (welcome && !welcome->eventHasBeenSent()) KLVEventLoggerNew::logger()->logEvent("welcome_close");
    }
    if (target >= viewControllers_.size()) {
        if (output) output->dismiss();
        return;
    }
    auto page = viewControllers_[target];
    // Set before the animation ends, so that the navigation bar update at the end of this method
    // already works for the incoming page.
    currentPage_ = page;
    isAnimation_ = true;
    // The callbacks hold the controller weakly, so a pending transition neither keeps a closed
    // tour alive nor touches a destroyed one.
    std::weak_ptr<ViewController> weak = weak_from_this();
    pageVC_->setViewControllers({page}, PageViewControllerNavigationDirection::Forward, true, [weak, page](bool finished) {
        auto self = std::static_pointer_cast<KLVTutorialViewController>(weak.lock());
        if (!self) return;
        // Cleared even when the transition did not finish; otherwise every later moveNextPage call
        // would be ignored.
        self->isAnimation_ = false;
        if (!finished) return;
        // Setting the page again, unanimated, makes the pager forget the neighbours it cached;
        // not when another page change started in between, which it would undo.
        MainQueue::shared().async([weak, page] {
            auto me = std::static_pointer_cast<KLVTutorialViewController>(weak.lock());
            if (me && me->pageVC_ && me->currentPage_ == page && !me->isAnimation_) {
                me->pageVC_->setViewControllers({page}, PageViewControllerNavigationDirection::Forward, false);
            }
        });
    });
    p_showNavBarIfNeeded();
}

std::shared_ptr<ViewController> KLVTutorialViewController::viewControllerBefore(PageViewController&,
                                                                                const std::shared_ptr<ViewController>& page) {
    const long index = p_indexOfPage(page);
    // The test covers both the first page (0) and an unknown page (-1); null tells the pager there
    // is nothing to swipe to.
    return index > 0 ? viewControllers_[static_cast<std::size_t>(index) - 1] : nullptr;
}

std::shared_ptr<ViewController> KLVTutorialViewController::viewControllerAfter(PageViewController&,
                                                                               const std::shared_ptr<ViewController>& page) {
    const long index = p_indexOfPage(page);
    if (index < 0 || static_cast<std::size_t>(index) + 1 >= viewControllers_.size()) return nullptr;
    return viewControllers_[static_cast<std::size_t>(index) + 1];
}

void KLVTutorialViewController::didFinishAnimating(PageViewController& pager, bool,
                                                   const KLVTutorialPages& previousViewControllers, bool completed) {
    // A swipe that was let go halfway leaves the old page showing, so currentPage_ must stay as it
    // is and nothing is saved.
    if (!completed) return;
    if (!previousViewControllers.empty()) {
        // Swiping away from the profile step, in either direction, stores the chosen activities,
        // because no button of that step was involved.
        auto left = std::dynamic_pointer_cast<KLVTutorialProfileStepViewController>(previousViewControllers.back());
        if (left && left->output) left->output->saveSelectedActivities();
    }
    if (!pager.viewControllers().empty()) currentPage_ = pager.viewControllers().back();
    p_showNavBarIfNeeded();
}

std::shared_ptr<Button> KLVTutorialViewController::p_skipNavBarButton() {
    auto button = Button::withType(Button::Type::Custom);
    button->setFrame(Rect(0, 0, kCloseButtonSide, kCloseButtonSide));
    button->setImage(imageNamed("cmn_close"), ControlState::Normal);
    button->setBackgroundColor(Color::blackColor().withAlpha(kCloseButtonBackgroundAlpha));
    button->layer().setCornerRadius(KLVAppTheme::defaultTheme()->contentCornerRadius());
    button->setClipsToBounds(true);
    std::weak_ptr<ViewController> weak = weak_from_this();
    button->addAction(
        [weak](Control&, unsigned) {
            // The button moves on to the next page; it closes the tour only when the welcome page
            // is the last one.
            if (auto self = std::static_pointer_cast<KLVTutorialViewController>(weak.lock())) self->moveNextPage();
        },
        ControlEvent::TouchUpInside);
    return button;
}

void KLVTutorialViewController::p_showNavBarIfNeeded() {
    const bool welcome = isWelcomePage(currentPage_);
    if (welcome) sharedNavigationItem()->setLeftBarButtonItem(BarButtonItem::withCustomView(p_skipNavBarButton()));
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(!welcome, true);
    // The flag is stored as soon as the last page becomes current, not on dismissal, so quitting
    // the app on that page still counts. With a single page it is set right away.
    if (currentPage_ && !viewControllers_.empty() && currentPage_ == viewControllers_.back()) {
        (void)YQSession::session()->defaults().setBool(kKLVTutorialDidCloseKey, true);
    }
}

// ---- Router

void KLVTutorialRouter::dismiss() {
    const KLVABTestingServiceInterface& ab = abTesting ? *abTesting : KLVABTestingService::sharedInstance();
    const bool lightTheme = ab.abLightThemeByDefault();
    // The light theme is only ever switched on here; with the switch off the current theme stays
    // untouched.
    if (lightTheme) KLVAppTheme::setLightColorThemeEnabled(true);
    KLVSetIdentityOnBothLoggers("ab_light_theme_by_default", lightTheme ? "1" : "0");
    if (auto handler = transitionHandler.lock()) handler->dismissViewControllerAnimated(true);
    const bool mapAfterOnboarding = ab.showMapAfterOnboarding();
    if (mapAfterOnboarding) NotificationCenter::defaultCenter().post(KLVAppConfigServiceMapAfterOnboardingNotification);
    KLVSetIdentityOnBothLoggers("ab_test_screen_map_after_onboarding", mapAfterOnboarding ? "1" : "0");
    KLVLogEventOnBothLoggers(KLVAnalyticsEventsTutorial::complete());
}

// ---- Presenter

void KLVTutorialPresenter::configureWithStepsViewControllers(const KLVTutorialPages& viewControllers) {
    auto self = shared_from_this();
    // Emptied first, so that configuring a second time replaces the modules instead of appending
    // to them.
    stepModules.clear();
    for (const auto& controller : viewControllers) {
        auto screen = dynamic_cast<const KLVTutorialStepScreen*>(controller.get());
        if (screen) {
            if (auto step = screen->tutorialStepInput()) step->stepDelegate = self;
        }
        // A page that is not a step screen gets a null entry, which keeps this list parallel to
        // the pages and its back() tied to the last page. If that entry is null,
        // stepNavigateToNext goes through moveNextPage, which dismisses at the end of the list.
        stepModules.push_back(screen ? screen->tutorialStepOutput() : nullptr);
    }
    stepsViewControllers = viewControllers;
}

void KLVTutorialPresenter::didTriggerViewReadyEvent() {
    // The pages are read only at this moment, so configureWithStepsViewControllers has to run
    // before the view loads.
    if (auto shown = view.lock()) shown->setViewControllers(stepsViewControllers);
}

void KLVTutorialPresenter::dismiss() {
    if (router) router->dismiss();
}

void KLVTutorialPresenter::stepNavigateToNext(const KLVTutorialStepInput& step) {
    // The module outputs are held as the objects they are: compare whole objects.
    const void* sender = dynamic_cast<const void*>(&step);
    if (!stepModules.empty() && stepModules.back() && stepModules.back().get() == sender) {
        if (router) router->dismiss();
        return;
    }
    if (auto shown = view.lock()) shown->moveNextPage();
}

// A step's request to go back has no effect; earlier pages are reached by swiping.
void KLVTutorialPresenter::stepNavigateToPrev(const KLVTutorialStepInput&) {}

// ---- Assembly

std::shared_ptr<KLVTutorialViewController> KLVTutorialAssembly::viewTutorial() {
    auto view = std::make_shared<KLVTutorialViewController>();
    auto interactor = std::make_shared<KLVTutorialInteractor>();
    auto router = std::make_shared<KLVTutorialRouter>();
    auto presenter = std::make_shared<KLVTutorialPresenter>();
    // The links back to the view, here and in the presenter, are weak, while the view owns the
    // presenter and the presenter owns the router. Releasing the view therefore frees the chain
    // without a cycle.
    router->transitionHandler = view;
    presenter->view = std::static_pointer_cast<KLVTutorialViewInput>(view);
    presenter->interactor = interactor;
    presenter->router = router;
    interactor->output = presenter;
    view->output = presenter;
    view->moduleInput = presenter;
    return view;
}

KLVTutorialPages KLVTutorialStepsHelper::defaultSteps() {
    // The order here is the order on screen. The push step gets false because the profile step
    // follows it.
    return {KLVTutorialLocationAssembly::viewTutorialLocation(),
            KLVTutorialPushStepAssembly::viewTutorialPushStepForLastPage(false),
            KLVTutorialProfileStepAssembly::viewTutorialProfileStep()};
}

std::shared_ptr<KLVTutorialViewController> KLVMakeTutorialWithDefaultSteps() {
    auto tutorial = KLVTutorialAssembly::viewTutorial();
    tutorial->moduleInput->configureWithStepsViewControllers(KLVTutorialStepsHelper::defaultSteps());
    return tutorial;
}

}  // namespace kelvra
