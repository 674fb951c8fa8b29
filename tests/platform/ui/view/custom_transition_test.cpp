// Custom transitions: a navigation listener's own push animator and several listeners; a custom
// presentation with a presentation controller of its own; size changes of the window.

#include "platform/foundation/run_loop.h"
#include "platform/ui/animation.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/presentation_controller.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"
#include "virtual_clock.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelvra {
namespace {

using testing::ScopedVirtualClock;

// Moves the clock in ten equal parts and empties the run loop after each, so work that becomes due
// or is queued on the way runs near its own time: step(clock, 0.25) makes ten advances of 0.025.
// The inner loop ends only when a pass runs nothing, since one callback may queue another.
void step(ScopedVirtualClock& clock, double seconds) {
    for (int i = 0; i < 10; ++i) {
        clock.advance(seconds / 10);
        while (RunLoop::runPending() > 0) {
        }
    }
}

// Grows the pushed view from a row's place, as a search screen does.
class GrowAnimator : public AnimatedTransitioning {
public:
    // Must agree with the length given to ViewAnimation::animate below.
    double transitionDuration(const TransitionContext*) const override { return 0.5; }
    void animateTransition(TransitionContext& context) override {
        ++runs;
        // The animation ends after this method has returned, so the completion block holds a
        // shared pointer that keeps the context alive until then.
        auto ctx = context.shared_from_this();
        View* to = context.viewForKey(TransitionKey::To);
        context.containerView()->addSubview(to->sharedFromThis());
        const Rect final = context.finalFrameForViewController(context.viewControllerForKey(TransitionKey::To).get());
        // The starting place, set outside the animation block so that it applies at once: a strip
        // 44 points high at y 200, as wide as the final frame.
        to->setFrame(Rect(0, 200, final.size.width, 44));
        // The first block refers to locals and so has to run within this call; the completion
        // block copies its pointer and may run later. It must call completeTransition, which is
        // what reports the end of the transition, and passes false if it was cancelled.
        ViewAnimation::animate(0.5, [&] { to->setFrame(final); },
                               [ctx](bool) { ctx->completeTransition(!ctx->transitionWasCancelled()); });
    }
    int runs = 0;
};

class Listener : public NavigationControllerDelegate {
public:
    std::shared_ptr<AnimatedTransitioning> animationControllerForOperation(NavigationController&, NavigationOperation op,
                                                                           ViewController&, ViewController& to) override {
        // Noted before the decision, so operations that get no animator are recorded as well. A
        // null answer leaves the controller to its usual slide.
        operations.push_back(op);
        return op == NavigationOperation::Push && to.title() == "Search" ? animator : nullptr;
    }
    void willShowViewController(NavigationController&, ViewController& c, bool) override { shown.push_back(c.title()); }
    // Left empty in the test's second listener, which therefore offers nothing even for the search
    // screen.
    std::shared_ptr<GrowAnimator> animator;
    std::vector<NavigationOperation> operations;
    std::vector<std::string> shown;
};

TEST(CustomTransitionTest, ListenersAndTheirPushAnimator) {
    ScopedVirtualClock clock;
    auto window = View::create<Window>(Rect(0, 0, 375, 812));
    auto root = ViewController::create();
    root->setTitle("Main");
    auto nav = std::make_shared<NavigationController>(root);
    auto main = std::make_shared<Listener>();
    main->animator = std::make_shared<GrowAnimator>();
    auto other = std::make_shared<Listener>();
    nav->setDelegate(main);
    nav->addDelegateListener(other);
    // Were it kept twice, each title would appear twice in other->shown.
    nav->addDelegateListener(other);  // once only
    window->setRootViewController(nav);
    window->makeKeyAndVisible();

    auto search = ViewController::create();
    search->setTitle("Search");
    nav->pushViewController(search, true);
    // Half of the animator's 0.5, so the view must be somewhere between its start at y 200 and its
    // end at y 0.
    step(clock, 0.25);
    EXPECT_EQ(main->animator->runs, 1);
    // presentationFrame gives the place on screen in mid-animation; the plain frame is checked
    // after the animation has ended.
    const Rect mid = search->viewIfLoaded()->presentationFrame();
    EXPECT_GT(mid.minY(), 0);
    EXPECT_LT(mid.minY(), 200);
    step(clock, 1);
    EXPECT_EQ(search->viewIfLoaded()->frame(), Rect(0, 0, 375, 812));
    // The listeners were added before the window was shown, yet the root's first appearance is not
    // in the list.
    EXPECT_EQ(main->shown, (std::vector<std::string>{"Search"}));
    EXPECT_EQ(other->shown, (std::vector<std::string>{"Search"}));

    // Popping back asks too, gets nothing, and slides as usual.
    nav->popViewControllerAnimated(true);
    step(clock, 1);
    EXPECT_EQ(main->animator->runs, 1);
    EXPECT_EQ(main->operations.back(), NavigationOperation::Pop);
    // Removal goes by address. The test still owns the listener and can read its list afterwards.
    nav->removeDelegateListener(other.get());
    nav->pushViewController(ViewController::create(), false);
    // The two entries are the push of "Search" and the pop back to "Main"; the untitled push that
    // follows must not add a third.
    EXPECT_EQ(other->shown.size(), 2u) << "a removed listener hears nothing";
}

// A card of a fixed size in the middle of a dimmed backdrop, as an overlay presentation is.
class CardPresentation : public PresentationController {
public:
    using PresentationController::PresentationController;
    // Rounds down the free space and then halves it, so the origin may fall on half a point: in
    // 375 x 667 the free space is 75 x 267 and the origin is (37.5, 133.5).
    Rect frameOfPresentedViewInContainerView() const override {
        const Rect b = containerView()->bounds();
        return Rect(std::floor(b.size.width - 300) * 0.5, std::floor(b.size.height - 400) * 0.5, 300, 400);
    }
    // This class never takes the dimming view out again; the test expects it to be off the window
    // once the dismissal is over.
    void presentationTransitionWillBegin() override {
        hooks.push_back("presentationWillBegin");
        dimming = View::create(containerView()->bounds());
        dimming->setBackgroundColor(Color::withWhite(0, 0.5));
        containerView()->addSubview(dimming);
    }
    void presentationTransitionDidEnd(bool completed) override {
        // A cancelled presentation gets its own text, so it cannot pass for a completed one in the
        // comparison of hooks.
        hooks.push_back(completed ? "presentationDidEnd" : "presentationDidEnd(cancelled)");
    }
    void dismissalTransitionWillBegin() override { hooks.push_back("dismissalWillBegin"); }
    void dismissalTransitionDidEnd(bool) override { hooks.push_back("dismissalDidEnd"); }
    std::vector<std::string> hooks;
    std::shared_ptr<View> dimming;
};

class CardDelegate : public ViewControllerTransitioningDelegate {
public:
    std::shared_ptr<PresentationController> presentationControllerForPresented(
        const std::shared_ptr<ViewController>& presented, const std::shared_ptr<ViewController>& presenting,
        const std::shared_ptr<ViewController>&) override {
        // Also kept in a member, so that the test can read the hooks and the dimming view after
        // the dismissal.
        controller = std::make_shared<CardPresentation>(presented, presenting);
        return controller;
    }
    std::shared_ptr<CardPresentation> controller;
};

TEST(CustomTransitionTest, CustomPresentationKeepsThePresenterAndPlacesTheCard) {
    ScopedVirtualClock clock;
    auto window = View::create<Window>(Rect(0, 0, 375, 667));
    auto root = ViewController::create();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    auto delegate = std::make_shared<CardDelegate>();
    auto card = ViewController::create();
    // The custom style and the transitioning delegate are both set before presenting, because the
    // presentation asks the delegate for its controller.
    card->setModalPresentationStyle(ModalPresentationStyle::Custom);
    card->setTransitioningDelegate(delegate);
    root->presentViewController(card, true);
    step(clock, 1);
    ASSERT_TRUE(delegate->controller);
    EXPECT_EQ(card->presentationController(), delegate->controller);
    EXPECT_EQ(card->viewIfLoaded()->frame(), Rect(37.5, 133.5, 300, 400));
    EXPECT_TRUE(root->viewIfLoaded()->window()) << "the presenter stays under a custom presentation";
    // The presenter remains visible around the card, so it must not go through a disappearance.
    EXPECT_EQ(root->appearanceState(), ViewController::AppearanceState::Appeared);
    // Called on the presenter, not on the card, and it dismisses what the presenter shows.
    root->dismissViewControllerAnimated(true);
    step(clock, 1);
    EXPECT_EQ(delegate->controller->hooks, (std::vector<std::string>{"presentationWillBegin", "presentationDidEnd",
                                                                     "dismissalWillBegin", "dismissalDidEnd"}));
    EXPECT_FALSE(delegate->controller->dimming->window());
}

class SizeRecorder : public ViewController {
public:
    void viewWillTransitionToSize(Size size, TransitionContext* coordinator) override {
        sizes.push_back(size);
        // Calls the base class so that its own handling of the change still takes place.
        ViewController::viewWillTransitionToSize(size, coordinator);
    }
    std::vector<Size> sizes;
};

TEST(CustomTransitionTest, WindowResizeReachesTheControllers) {
    auto window = View::create<Window>(Rect(0, 0, 375, 812));
    auto child = std::make_shared<SizeRecorder>();
    auto nav = std::make_shared<NavigationController>(child);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    window->setFrame(Rect(0, 0, 812, 375));
    window->layoutIfNeeded();
    // Exactly one entry: the first layout reports no change, and the resize is reported once. The
    // child gets the full new size, with nothing taken off for the navigation bar.
    EXPECT_EQ(child->sizes, (std::vector<Size>{Size(812, 375)}));
    EXPECT_EQ(nav->viewIfLoaded()->frame(), Rect(0, 0, 812, 375));
    EXPECT_EQ(child->viewIfLoaded()->frame(), Rect(0, 0, 812, 375));
    EXPECT_EQ(nav->navigationBar().frame().size.width, 812);
}

TEST(CustomTransitionTest, ScreenInsetsByKindOfDevice) {
    struct Case {
        Size size;
        // Size alone does not choose the insets; the flag tells tablets from phones. In both kinds
        // only the tall screen has a bottom inset: 34 for the phone, 20 for the tablet.
        bool pad;
        EdgeInsets insets;
    } cases[] = {
        {Size(375, 812), false, EdgeInsets(44, 0, 34, 0)},
        {Size(375, 667), false, EdgeInsets(20, 0, 0, 0)},
        {Size(834, 1194), true, EdgeInsets(24, 0, 20, 0)},
        {Size(768, 1024), true, EdgeInsets(20, 0, 0, 0)},
    };
    for (const auto& c : cases) EXPECT_EQ(Screen::safeAreaInsetsFor(c.size, c.pad), c.insets) << c.size.height;
    EXPECT_EQ(Screen::mainScreen().bounds(), Rect(0, 0, 375, 812));
    // The status bar is as high as the top inset of a 375 x 812 phone, the first row of the table.
    EXPECT_EQ(Screen::mainScreen().statusBarFrame(), Rect(0, 0, 375, 44));
}

}  // namespace
}  // namespace kelvra
