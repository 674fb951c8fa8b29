// View controllers on a window: the order of the life-cycle hooks for push, pop, present and
// dismiss; completions that run once; transitions that wait for each other; interactive
// transitions that finish past their threshold and cancel below it.

#include "platform/foundation/run_loop.h"
#include "platform/ui/animation.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/presentation_controller.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "virtual_clock.h"
#include "pump.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kelvra {
namespace {

using testing::ScopedVirtualClock;
using Log = std::vector<std::string>;

// Writes each hook it receives as "name.hook" into a log shared with the other recorders, so one
// list shows the order across several controllers. The appearance overrides call the base class
// before they add their entry; the load, layout and parent overrides only add theirs.
class Recording : public ViewController {
public:
    // The title is set to the same name because the navigation delegate sees only a ViewController
    // and identifies it by title(). It reads name_, since the parameter has been moved from by
    // then.
    Recording(std::string name, Log& log) : name_(std::move(name)), log_(log) { setTitle(name_); }
    void viewDidLoad() override { add("viewDidLoad"); }
    void viewWillAppear(bool a) override {
        // The base runs first, so whatever it logs during the call, for instance through a child's
        // hooks, comes before this controller's own entry.
        ViewController::viewWillAppear(a);
        add("viewWillAppear");
    }
    void viewDidAppear(bool a) override {
        ViewController::viewDidAppear(a);
        add("viewDidAppear");
    }
    void viewWillDisappear(bool a) override {
        ViewController::viewWillDisappear(a);
        add("viewWillDisappear");
    }
    void viewDidDisappear(bool a) override {
        ViewController::viewDidDisappear(a);
        add("viewDidDisappear");
    }
    void viewWillLayoutSubviews() override {
        if (recordLayout) add("viewWillLayoutSubviews");
    }
    void viewDidLayoutSubviews() override {
        if (recordLayout) add("viewDidLayoutSubviews");
    }
    // A null parent means the controller is leaving its container; the "(nil)" suffix keeps that
    // apart from joining one, so a cancelled removal can be told from a finished one in the log.
    void willMoveToParentViewController(ViewController* p) override { add(p ? "willMoveToParent" : "willMoveToParent(nil)"); }
    void didMoveToParentViewController(ViewController* p) override { add(p ? "didMoveToParent" : "didMoveToParent(nil)"); }
    // Read when a layout hook arrives, so a test can switch it off on a controller that is already
    // on screen. Controllers built later by make() start with it on.
    bool recordLayout = true;

private:
    void add(const std::string& what) { log_.push_back(name_ + "." + what); }
    std::string name_;
    // A reference, so recorders and the delegate built on the same log add to one sequence instead
    // of each keeping its own.
    Log& log_;
};

// Adds the navigation controller's delegate calls to the log the recorders use, which lets a test
// check where they fall between the hooks. The animated flag is not recorded, so animated and
// immediate pushes can be compared by the same list.
class RecordingNavDelegate : public NavigationControllerDelegate {
public:
    explicit RecordingNavDelegate(Log& log) : log_(log) {}
    void willShowViewController(NavigationController&, ViewController& c, bool) override {
        log_.push_back("delegate.willShow " + c.title());
    }
    void didShowViewController(NavigationController&, ViewController& c, bool) override {
        log_.push_back("delegate.didShow " + c.title());
    }

private:
    Log& log_;
};

// Fixture for controllers on a 375 by 812 window under a virtual clock. A test calls
// showNavigation() first, acts on nav or a, lets time pass with step(), and then compares the log
// or the views.
class ControllerTest : public ::testing::Test {
public:
    // Splits the time into equal frames and pumps after each one, so that work started by one
    // frame, such as a queued transition, still gets the remaining frames. step(1) is 10 frames of
    // 0.1 s; step(0.175, 5) is 5 frames of 0.035 s.
    void step(double seconds, int frames = 10) {
        for (int i = 0; i < frames; ++i) {
            clock.advance(seconds / frames);
            pump();
        }
    }
    // A window showing a navigation controller with A at its root.
    void showNavigation() {
        // Builds new controllers on each call but uses the current window. Tests that loop over
        // cases therefore replace the window first, so that nothing from the previous case remains
        // in it.
        a = std::make_shared<Recording>("A", log);
        nav = std::make_shared<NavigationController>(a);
        // The fixture holds its own reference, so the delegate stays alive whether or not the
        // navigation controller keeps one.
        navDelegate = std::make_shared<RecordingNavDelegate>(log);
        nav->setDelegate(navDelegate);
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
        pump();
        // The first appearance of A has been logged by now. Clearing here means that expectations
        // start from a settled screen with A on it.
        log.clear();
    }
    std::shared_ptr<Recording> make(const std::string& name) { return std::make_shared<Recording>(name, log); }

    // Declared first, so virtual time is in force before the window is built and ends only after
    // the other members are destroyed.
    ScopedVirtualClock clock;
    std::shared_ptr<Window> window = View::create<Window>(Rect(0, 0, 375, 812));
    Log log;
    std::shared_ptr<Recording> a;
    std::shared_ptr<NavigationController> nav;
    std::shared_ptr<RecordingNavDelegate> navDelegate;
};

// The phone's order of hooks, one row per transition (see view_controller.h).
TEST_F(ControllerTest, LifeCycleSequences) {
    // Both steps take the fixture as an argument because window, nav and a are rebuilt for each
    // row. An empty prepare means that the row starts from A alone.
    struct Case {
        const char* name;
        std::function<void(ControllerTest&)> prepare;  // before the log is cleared
        std::function<void(ControllerTest&)> act;
        Log expected;
    };
    // The animated and the immediate push expect the same list: animation changes when the hooks
    // come, not their order. Layout entries appear only for controllers made while a row acts,
    // since A's are switched off and those made in prepare are laid out before the log is cleared.
    const std::vector<Case> cases = {
        {"push B over A, animated", {},
         [](ControllerTest& t) { t.nav->pushViewController(t.make("B"), true); },
         {"B.willMoveToParent", "B.viewDidLoad", "delegate.willShow B", "A.viewWillDisappear", "B.viewWillAppear",
          "B.viewWillLayoutSubviews", "B.viewDidLayoutSubviews", "A.viewDidDisappear", "B.viewDidAppear",
          "B.didMoveToParent", "delegate.didShow B"}},
        {"push B over A, not animated", {},
         [](ControllerTest& t) { t.nav->pushViewController(t.make("B"), false); },
         {"B.willMoveToParent", "B.viewDidLoad", "delegate.willShow B", "A.viewWillDisappear", "B.viewWillAppear",
          "B.viewWillLayoutSubviews", "B.viewDidLayoutSubviews", "A.viewDidDisappear", "B.viewDidAppear",
          "B.didMoveToParent", "delegate.didShow B"}},
        {"pop B back to A",
         [](ControllerTest& t) {
             t.nav->pushViewController(t.make("B"), false);
         },
         [](ControllerTest& t) { t.nav->popViewControllerAnimated(true); },
         {"B.willMoveToParent(nil)", "delegate.willShow A", "B.viewWillDisappear", "A.viewWillAppear",
          "B.viewDidDisappear", "A.viewDidAppear", "B.didMoveToParent(nil)", "delegate.didShow A"}},
        {"pop to root from C: B leaves without appearing",
         [](ControllerTest& t) {
             // C covers B before the log is cleared, so B is off screen when the pop starts. It
             // gets only the two parent hooks, while C and A exchange the appearance hooks.
             t.nav->pushViewController(t.make("B"), false);
             t.nav->pushViewController(t.make("C"), false);
         },
         [](ControllerTest& t) { t.nav->popToRootViewControllerAnimated(true); },
         {"B.willMoveToParent(nil)", "C.willMoveToParent(nil)", "delegate.willShow A", "C.viewWillDisappear",
          "A.viewWillAppear", "C.viewDidDisappear", "A.viewDidAppear", "B.didMoveToParent(nil)",
          "C.didMoveToParent(nil)", "delegate.didShow A"}},
        {"present M full screen from A", {},
         [](ControllerTest& t) {
             // The completion writes to the same log, so the row checks that it runs after the
             // last viewDidAppear and not merely that it runs.
             t.a->presentViewController(t.make("M"), true, [&t] { t.log.push_back("completion"); });
         },
         {"M.viewDidLoad", "A.viewWillDisappear", "M.viewWillAppear", "M.viewWillLayoutSubviews",
          "M.viewDidLayoutSubviews", "A.viewDidDisappear", "M.viewDidAppear", "completion"}},
        {"present M over full screen: A stays and gets no calls", {},
         [](ControllerTest& t) {
             auto m = t.make("M");
             // With this style the presenter's view stays in the window under M, which is why A
             // has no entries here, unlike in the full-screen row above.
             m->setModalPresentationStyle(ModalPresentationStyle::OverFullScreen);
             t.a->presentViewController(m, true, [&t] { t.log.push_back("completion"); });
         },
         {"M.viewDidLoad", "M.viewWillAppear", "M.viewWillLayoutSubviews", "M.viewDidLayoutSubviews",
          "M.viewDidAppear", "completion"}},
        {"dismiss full-screen M",
         [](ControllerTest& t) { t.a->presentViewController(t.make("M"), false); },
         [](ControllerTest& t) {
             // The dismissal is asked of A, the presenting side; the last row asks M itself. Both
             // ways have to take M away.
             t.a->dismissViewControllerAnimated(true, [&t] { t.log.push_back("completion"); });
         },
         {"M.viewWillDisappear", "A.viewWillAppear", "M.viewDidDisappear", "A.viewDidAppear", "completion"}},
        {"dismiss over-full-screen M (asked by M itself)",
         [](ControllerTest& t) {
             auto m = t.make("M");
             m->setModalPresentationStyle(ModalPresentationStyle::OverFullScreen);
             t.a->presentViewController(m, false);
         },
         [](ControllerTest& t) {
             t.a->presentedViewController()->dismissViewControllerAnimated(true, [&t] { t.log.push_back("completion"); });
         },
         {"M.viewWillDisappear", "M.viewDidDisappear", "completion"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window = View::create<Window>(Rect(0, 0, 375, 812));
        log.clear();
        showNavigation();
        // Has to follow showNavigation(), which has just replaced a with a recorder that logs
        // layout.
        a->recordLayout = false;
        if (c.prepare) c.prepare(*this);
        // Lets the preparation finish before the log is cleared; otherwise its late hooks would be
        // counted as part of the transition under test.
        step(1);
        log.clear();
        c.act(*this);
        step(1);
        EXPECT_EQ(log, c.expected);
        // The running state is asked of the class, not of one controller, so a transition left
        // over from this row could hold up those of the next.
        EXPECT_FALSE(ViewController::isTransitionRunning());
    }
}

TEST_F(ControllerTest, ViewsOnTheWindowFollowTheTransitions) {
    showNavigation();
    auto b = make("B");
    nav->pushViewController(b, true);
    // Half-way through the slide both views are on screen.
    step(0.175, 5);
    EXPECT_TRUE(a->viewIfLoaded()->window());
    EXPECT_TRUE(b->viewIfLoaded()->window());
    // Only the range is checked, strictly between 0 and the window's width of 375, so the test
    // does not depend on the curve of the slide. The presentation frame is used because it gives
    // the position being drawn during the animation.
    EXPECT_GT(b->viewIfLoaded()->presentationFrame().minX(), 0);
    EXPECT_LT(b->viewIfLoaded()->presentationFrame().minX(), 375);
    step(1);
    EXPECT_FALSE(a->viewIfLoaded()->window()) << "the covered screen leaves the window";
    EXPECT_EQ(b->viewIfLoaded()->frame(), Rect(0, 0, 375, 812));
    EXPECT_EQ(nav->topViewController(), b);
    EXPECT_EQ(b->navigationController(), nav.get());

    // A full-screen presentation takes the navigation controller off the window until dismissed.
    auto m = make("M");
    // Asked of B, but the navigation controller becomes the presenter, since it is the outermost
    // container. B and nav both report M as presented, and the dismissal below can be asked of B
    // again.
    b->presentViewController(m, true);
    step(1);
    EXPECT_EQ(m->presentingViewController(), nav) << "the outermost container presents";
    EXPECT_EQ(b->presentedViewController(), m);
    EXPECT_EQ(nav->visibleViewController(), m);
    EXPECT_FALSE(nav->viewIfLoaded()->window());
    EXPECT_TRUE(m->viewIfLoaded()->window());
    b->dismissViewControllerAnimated(true);
    step(1);
    EXPECT_TRUE(nav->viewIfLoaded()->window());
    EXPECT_FALSE(m->viewIfLoaded()->window());
    EXPECT_EQ(nav->presentedViewController(), nullptr);
    EXPECT_EQ(window->subviews().size(), 1u) << "the presentation's container is gone";
}

TEST_F(ControllerTest, SafeAreaBelowTheBarAndAboveTheHomeIndicator) {
    showNavigation();
    EXPECT_EQ(nav->navigationBar().frame(), Rect(0, 44, 375, 44));
    // The bar starts at y 44 and is 44 high, so the content's top inset is 44 + 44 = 88. With the
    // bar hidden only the first 44 remain.
    EXPECT_EQ(a->viewSafeAreaInsets(), EdgeInsets(88, 0, 34, 0));
    nav->setNavigationBarHidden(true);
    window->layoutIfNeeded();
    EXPECT_EQ(a->viewSafeAreaInsets(), EdgeInsets(44, 0, 34, 0));
    // Added to the inset from the surroundings: 34 + 10 = 44 at the bottom. Unlike hiding the bar,
    // this is expected to show without a layout pass.
    a->setAdditionalSafeAreaInsets(EdgeInsets(0, 0, 10, 0));
    EXPECT_EQ(a->viewSafeAreaInsets(), EdgeInsets(44, 0, 44, 0));
}

TEST_F(ControllerTest, CompletionsRunOnce) {
    showNavigation();
    int presented = 0, dismissed = 0, nothing = 0;
    auto m = make("M");
    a->presentViewController(m, true, [&] { ++presented; });
    EXPECT_EQ(presented, 0) << "an animated presentation completes when its animation ends";
    step(0.2);
    EXPECT_EQ(presented, 0);
    step(1);
    EXPECT_EQ(presented, 1);
    m->dismissViewControllerAnimated(true, [&] { ++dismissed; });
    // Runs well past the end of the animation, so a second call of either completion would show up
    // in the counts.
    step(2);
    EXPECT_EQ(dismissed, 1);
    EXPECT_EQ(presented, 1);
    // Nothing presented: only the completion runs, at once.
    a->dismissViewControllerAnimated(true, [&] { ++nothing; });
    // Checked before any time passes, which shows that the completion ran inside the call. The
    // step after it shows that it is not run again later.
    EXPECT_EQ(nothing, 1);
    step(1);
    EXPECT_EQ(nothing, 1);
}

TEST_F(ControllerTest, TransitionsWaitForTheOneRunning) {
    showNavigation();
    auto b = make("B"), c = make("C"), m = make("M");
    int presentedDone = 0;
    nav->pushViewController(b, true);
    nav->pushViewController(c, true);
    b->presentViewController(m, true, [&] { ++presentedDone; });
    // Two controllers means A and B. C joins the stack only when its own push starts, after B's
    // has ended, and the presentation of M waits behind both.
    EXPECT_EQ(nav->viewControllers().size(), 2u) << "the second push waits";
    step(0.5);
    // By now B's push has ended and C's has begun: the stack grows at the start of a push, not at
    // its end. M's presentation has not completed yet.
    EXPECT_EQ(nav->viewControllers().size(), 3u);
    EXPECT_EQ(presentedDone, 0);
    step(1);
    EXPECT_EQ(presentedDone, 1);
    EXPECT_EQ(nav->presentedViewController(), m);

    // Presenting on a controller that presents already is refused; its completion never runs.
    int refused = 0;
    nav->presentViewController(make("N"), false, [&] { ++refused; });
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(nav->presentedViewController(), m);
}

TEST_F(ControllerTest, DismissingAStackOfPresentations) {
    showNavigation();
    auto m = make("M"), n = make("N");
    // Both presentations are immediate and are expected to be in force when the calls return, so
    // no step is needed between them.
    a->presentViewController(m, false);
    m->presentViewController(n, false);
    EXPECT_EQ(m->presentedViewController(), n);
    log.clear();
    int done = 0;
    // Asked of A at the bottom of the stack: one call removes N and M together and runs one
    // completion. A's layout recording is still on, so the expected log also says that A's view is
    // not laid out again.
    a->dismissViewControllerAnimated(true, [&] { ++done; });
    step(1);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(nav->presentedViewController(), nullptr);
    EXPECT_EQ(m->presentedViewController(), nullptr);
    EXPECT_EQ(window->subviews().size(), 1u);
    EXPECT_TRUE(nav->viewIfLoaded()->window());
    // N went first; M, covered by N and so off screen already, gets no calls; A comes back.
    EXPECT_EQ(log, (Log{"N.viewWillDisappear", "N.viewDidDisappear", "A.viewWillAppear", "A.viewDidAppear"}));
}

// Whatever the runner or the animator did with it during the transition, the presenter's view ends
// where it was before the presentation: the outermost container's view in the window for a
// full-screen presentation, the context's view inside its container for a current-context one.
TEST_F(ControllerTest, DismissalPutsThePresentersViewBackWhereItWas) {
    struct Case {
        const char* name;
        ModalPresentationStyle style;
        bool animated;
        bool stack;  // the presented screen presents another one
    } cases[] = {
        {"full screen, not animated", ModalPresentationStyle::FullScreen, false, false},
        {"full screen, animated", ModalPresentationStyle::FullScreen, true, false},
        {"a stack, not animated", ModalPresentationStyle::FullScreen, false, true},
        {"current context, not animated", ModalPresentationStyle::CurrentContext, false, false},
        {"current context, animated", ModalPresentationStyle::CurrentContext, true, false},
    };
    for (const auto& c : cases) {
        window = View::create<Window>(Rect(0, 0, 375, 812));
        showNavigation();
        // Decides who presents. With the flag set, A is the context and its own view is replaced
        // inside the navigation controller; without it, the presentation goes up to nav. The view
        // to watch is chosen to match.
        a->setDefinesPresentationContext(c.style == ModalPresentationStyle::CurrentContext);
        const std::shared_ptr<View> presenterView = c.style == ModalPresentationStyle::FullScreen ? nav->view() : a->view();
        View* place = presenterView->superview();
        // Stops the test if the view has no superview at the start, because the later comparison
        // with place would then pass for a view that was never put back.
        ASSERT_TRUE(place) << c.name;
        const Rect frame = presenterView->frame();

        auto m = make("M");
        m->setModalPresentationStyle(c.style);
        a->presentViewController(m, c.animated);
        step(1);
        if (c.stack) {
            m->presentViewController(make("N"), c.animated);
            step(1);
        }
        // Shows that the view really left the window. Without this check, a presentation that
        // never moved it would pass the ones after the dismissal.
        EXPECT_FALSE(presenterView->window()) << c.name << ": covered, the presenter's view is off screen";

        int done = 0;
        a->dismissViewControllerAnimated(c.animated, [&] { ++done; });
        step(1);
        EXPECT_EQ(done, 1) << c.name;
        EXPECT_EQ(presenterView->superview(), place) << c.name;
        EXPECT_EQ(presenterView->window(), window.get()) << c.name;
        EXPECT_EQ(presenterView->frame(), frame) << c.name;
        EXPECT_FALSE(m->viewIfLoaded()->window()) << c.name;
        EXPECT_EQ(window->subviews().size(), 1u) << c.name << ": only the root's view is left";
        // Tests a point near the middle of the window. A leftover cover or a wrong stacking order
        // would take the touch even with the superview and frame correct. The hit may be a
        // descendant, such as A's view inside nav's.
        View* hit = window->hitTest(Point(187, 400), nullptr);
        EXPECT_TRUE(hit && (hit == presenterView.get() || hit->isDescendantOf(presenterView.get())))
            << c.name << ": the screen under the finger is the presenter's";
    }
}

TEST_F(ControllerTest, ChildContainmentAndAppearance) {
    showNavigation();
    a->recordLayout = false;
    auto child = make("Child");
    child->recordLayout = false;
    // Adding the child sends willMoveToParent by itself, but the caller has to send
    // didMoveToParent once the view is in place. Calling view() in between loads it, which puts
    // viewDidLoad second in the log.
    a->addChildViewController(child);
    a->view()->addSubview(child->view());
    child->didMoveToParentViewController(a.get());
    EXPECT_EQ(log, (Log{"Child.willMoveToParent", "Child.viewDidLoad", "Child.viewWillAppear",
                        "Child.viewDidAppear", "Child.didMoveToParent"}))
        << "a child whose view enters the window of a parent on screen appears";
    log.clear();
    nav->pushViewController(make("B"), false);
    // Searches for the one entry instead of comparing the whole log, which also holds the hooks of
    // A, B and the delegate for this push.
    EXPECT_NE(std::find(log.begin(), log.end(), "Child.viewDidDisappear"), log.end())
        << "the parent forwards its disappearance";
    log.clear();
    // The mirror of adding: here the caller announces the move to null, and removing the child
    // sends the matching didMoveToParent. No appearance hooks follow, since the child already
    // disappeared when B covered A.
    child->willMoveToParentViewController(nullptr);
    child->viewIfLoaded()->removeFromSuperview();
    child->removeFromParentViewController();
    EXPECT_EQ(log, (Log{"Child.willMoveToParent(nil)", "Child.didMoveToParent(nil)"}));
    EXPECT_TRUE(a->childViewControllers().empty());
}

// --- Interactive transitions

class EdgePanTest : public ControllerTest {
protected:
    // Drags from x0 to x1 in `moves` moves of 0.1 s each, then lifts.
    void drag(double x0, double x1, int moves, bool lift = true) {
        window->handlePointer(PointerPhase::Down, Point(x0, 400));
        // Counts from 1 so that the last move lands exactly on x1. From 2 to 264.5 in 6 moves,
        // each move is 262.5 / 6 = 43.75, and the first goes to 45.75.
        for (int i = 1; i <= moves; ++i) {
            step(0.1, 1);
            window->handlePointer(PointerPhase::Moved, Point(x0 + (x1 - x0) * i / moves, 400));
        }
        // With lift false the finger stays down, and the caller has to send the Up event to end
        // the gesture.
        if (lift) {
            step(0.1, 1);
            window->handlePointer(PointerPhase::Up, Point(x1, 400));
        }
    }
};

TEST_F(EdgePanTest, InteractivePopFinishesPastTheThresholdAndCancelsBelowIt) {
    struct Case {
        double to;
        // The drag starts at x 2, so the targets are 264.5 and 114.5, and the finger travels 262.5
        // or 112.5: 70 or 30 percent of the width, one on each side of the threshold.
        bool pops;
    } cases[] = {{2 + 375 * 0.7, true}, {2 + 375 * 0.3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        window = View::create<Window>(Rect(0, 0, 375, 812));
        showNavigation();
        auto b = make("B");
        nav->pushViewController(b, false);
        log.clear();

        drag(2, c.to, 6, false);
        // While the finger holds, the screens follow it (a linear curve while interactive).
        const double shown = b->viewIfLoaded()->presentationFrame().minX();
        EXPECT_NEAR(shown, c.to - 2, 1e-6) << "the translation from where the finger went down";
        EXPECT_TRUE(a->viewIfLoaded()->window());
        // Half a second passes without a pointer event; the held transition must follow the finger
        // and not the clock.
        step(0.5);
        EXPECT_NEAR(b->viewIfLoaded()->presentationFrame().minX(), shown, 1e-6) << "no drift while held";
        step(0.1, 1);
        window->handlePointer(PointerPhase::Up, Point(c.to, 400));
        step(1);

        EXPECT_FALSE(ViewController::isTransitionRunning());
        if (c.pops) {
            EXPECT_EQ(nav->viewControllers().size(), 1u);
            EXPECT_FALSE(b->viewIfLoaded()->window());
            // A's layout hooks appear here, unlike in the pop row of the life-cycle table, because
            // recordLayout is left on.
            EXPECT_EQ(log, (Log{"B.willMoveToParent(nil)", "delegate.willShow A", "B.viewWillDisappear",
                                "A.viewWillAppear", "A.viewWillLayoutSubviews", "A.viewDidLayoutSubviews",
                                "B.viewDidDisappear", "A.viewDidAppear", "B.didMoveToParent(nil)",
                                "delegate.didShow A"}));
        } else {
            // After a cancel, B is still in the stack and the bar shows its item again. In the log
            // below, the will hooks of A and B are reversed before any did hook comes, B is told
            // that it keeps its parent, and the delegate gets no didShow.
            EXPECT_EQ(nav->viewControllers().size(), 2u);
            EXPECT_EQ(nav->topViewController(), b);
            EXPECT_EQ(b->viewIfLoaded()->frame(), Rect(0, 0, 375, 812)) << "the screen returns";
            EXPECT_EQ(b->viewIfLoaded()->presentationFrame(), Rect(0, 0, 375, 812));
            EXPECT_FALSE(a->viewIfLoaded()->window());
            EXPECT_EQ(nav->navigationBar().topItem().get(), &b->navigationItem());
            // Every will is balanced by a did; B ends on screen.
            EXPECT_EQ(log, (Log{"B.willMoveToParent(nil)", "delegate.willShow A", "B.viewWillDisappear",
                                "A.viewWillAppear", "A.viewWillLayoutSubviews", "A.viewDidLayoutSubviews",
                                "A.viewWillDisappear", "B.viewWillAppear", "A.viewDidDisappear", "B.viewDidAppear",
                                "B.didMoveToParent"}));
            EXPECT_EQ(b->appearanceState(), ViewController::AppearanceState::Appeared);
        }
    }
}

TEST_F(EdgePanTest, PopGestureOnlyFromTheEdgeAndWhenSwitchedOn) {
    showNavigation();
    nav->pushViewController(make("B"), false);
    drag(100, 360, 5);  // not from the edge
    // Gives a pop started by mistake time to finish, so that it would show in the count.
    step(1);
    EXPECT_EQ(nav->viewControllers().size(), 2u);
    nav->interactivePopGestureRecognizer()->setEnabled(false);
    drag(2, 360, 5);
    step(1);
    EXPECT_EQ(nav->viewControllers().size(), 2u);
    // Switched on again so that in the last part only the missing second screen can keep the drag
    // from popping.
    nav->interactivePopGestureRecognizer()->setEnabled(true);
    nav->popViewControllerAnimated(false);
    drag(2, 360, 5);  // the root alone does not pop
    step(1);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_FALSE(ViewController::isTransitionRunning());
}

// A dismissal driven by a pan through the transitioning delegate: a fall of the presented view
// that finishes above a quarter of the height and cancels below, as a pan-to-dismiss screen does.
class PanDismiss : public ViewControllerTransitioningDelegate, public AnimatedTransitioning {
public:
    double transitionDuration(const TransitionContext*) const override { return 0.3; }
    void animateTransition(TransitionContext& context) override {
        // The completion below captures this shared pointer, which keeps the context alive until
        // the animation ends. It then reports success only if the transition was not cancelled in
        // the meantime.
        auto ctx = context.shared_from_this();
        View* from = context.viewForKey(TransitionKey::From);
        const Rect f = context.initialFrameForViewController(context.viewControllerForKey(TransitionKey::From).get());
        ViewAnimation::animate(
            0.3,
            [&] {
                // The view falls by half its height: 812 * 0.5 = 406, the distance the test below
                // multiplies by the curve.
                from->setFrame(Rect(f.origin.x, f.size.height * 0.5, f.size.width, f.size.height));
                from->setAlpha(0.3);
            },
            [ctx](bool) { ctx->completeTransition(!ctx->transitionWasCancelled()); });
    }
    std::shared_ptr<AnimatedTransitioning> animationControllerForDismissed(const std::shared_ptr<ViewController>&) override {
        // Points to this object without owning it: the shared pointer is built on an empty owner,
        // so releasing it deletes nothing. The PanDismiss must therefore outlive the transition,
        // which the test ensures by holding it.
        return std::shared_ptr<AnimatedTransitioning>(std::shared_ptr<void>(), this);
    }
    std::shared_ptr<InteractiveTransitioning> interactionControllerForDismissal(
        const std::shared_ptr<AnimatedTransitioning>&) override {
        // Null means that there is no interaction, and the dismissal runs on its own time.
        return interactive ? interaction : nullptr;
    }
    std::shared_ptr<PercentDrivenInteractiveTransition> interaction = std::make_shared<PercentDrivenInteractiveTransition>();
    bool interactive = false;
};

TEST_F(ControllerTest, PanDrivenDismissalFinishesPastAQuarterAndCancelsBelow) {
    struct Case {
        double progress;
        bool dismissed;
    } cases[] = {{0.6, true}, {0.2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.progress);
        window = View::create<Window>(Rect(0, 0, 375, 812));
        showNavigation();
        auto transitions = std::make_shared<PanDismiss>();
        auto m = make("M");
        m->recordLayout = false;
        m->setModalPresentationStyle(ModalPresentationStyle::Custom);
        m->setTransitioningDelegate(transitions);
        a->presentViewController(m, false);
        log.clear();

        int completions = 0;
        // Set only around the dismissal call, during which the interaction is expected to be
        // fetched. Later dismissals then run without one.
        transitions->interactive = true;
        m->dismissViewControllerAnimated(true, [&] { ++completions; });
        transitions->interactive = false;
        // Moves the animation to a share of its 0.3 s. At 0.6 that is 0.18 s, and the expected
        // fall is 406 times the ease-in-ease-out value at that time, not 406 * 0.6.
        transitions->interaction->updateInteractiveTransition(c.progress);
        View* v = m->viewIfLoaded();
        // The animator's own curve, stopped at the finger's progress.
        EXPECT_NEAR(v->presentationFrame().minY(), 406 * TimingCurve::easeInEaseOut().progress(c.progress * 0.3, 0.3),
                    1e-6);
        // An assertion, because the next check dereferences the coordinator.
        ASSERT_NE(m->transitionCoordinator(), nullptr);
        EXPECT_TRUE(m->transitionCoordinator()->isInteractive());
        // Longer than the whole 0.3 s animation, so a transition that ran on by the clock would
        // have ended by the check below.
        step(1);
        EXPECT_EQ(m->presentingViewController(), nav) << "held, not ended";

        // The quarter is applied here, in the role of the gesture's handler; PanDismiss itself has
        // no threshold and follows whichever call it gets.
        if (c.progress > 0.25) {
            transitions->interaction->finishInteractiveTransition();
        } else {
            transitions->interaction->cancelInteractiveTransition();
        }
        step(1);
        EXPECT_FALSE(ViewController::isTransitionRunning());
        if (c.dismissed) {
            EXPECT_EQ(completions, 1);
            EXPECT_EQ(nav->presentedViewController(), nullptr);
            // A has no entries because its view stayed in the window behind M under the custom
            // style.
            EXPECT_EQ(log, (Log{"M.viewWillDisappear", "M.viewDidDisappear"}));
        } else {
            EXPECT_EQ(completions, 0) << "a cancelled dismissal does not complete";
            EXPECT_EQ(nav->presentedViewController(), m);
            EXPECT_EQ(v->frame(), Rect(0, 0, 375, 812)) << "the screen returns";
            EXPECT_DOUBLE_EQ(v->alpha(), 1);
            EXPECT_TRUE(v->window());
            // M was told that it would disappear, so it is told that it appears again;
            // viewDidDisappear never comes.
            EXPECT_EQ(log, (Log{"M.viewWillDisappear", "M.viewWillAppear", "M.viewDidAppear"}));
            // It can still be dismissed afterwards.
            m->dismissViewControllerAnimated(false);
            // Checked without a step: an immediate dismissal is done when the call returns, and
            // the cancelled one has left nothing for it to wait for.
            EXPECT_EQ(nav->presentedViewController(), nullptr);
        }
    }
}

}  // namespace
}  // namespace kelvra
