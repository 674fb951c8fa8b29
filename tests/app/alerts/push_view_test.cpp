/*
 * Checks how tall the alert banner makes itself, when it slides in and out, where it sits in a
 * window and which touches it takes. Time is virtual: nothing moves until a test calls step, which
 * makes the moments of the 0.35 s entrance, the five-second stay and the 0.15 s exit exact. The
 * first fixture shows banners in a bare window and calls their tap and swipe handlers directly.
 * The second puts a navigation stack and a button under the banner and sends pointer events
 * through the window, so that hit testing takes part as well.
 */
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "app/alerts/yq_push_view.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"
#include "pump.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

class PushViewTest : public ::testing::Test {
protected:
    // Moves the clock first and pumps afterwards, so that timers and animations that have come due
    // take effect before the next check.
    void step(double seconds) {
        clock.advance(seconds);
        pump();
    }
    bool shown(const std::shared_ptr<YQPushView>& banner) const { return banner->superview() == window.get(); }

    // Declared before the window so that virtual time is in force when the window is built and
    // until after it is destroyed.
    testing::ScopedVirtualClock clock;
    std::shared_ptr<Window> window = std::make_shared<Window>(Rect(0, 0, 375, 812));
};

TEST_F(PushViewTest, HeightFollowsTheTextUpToFourBodyLines) {
    YQPushView banner;
    const double width = 375;
    banner.titleLabel().setText("Anna");
    banner.bodyLabel().setText("");
    EXPECT_EQ(banner.sizeThatFits(Size(width, 0)).height, 80);  // at least 80 for an empty body

    std::string body;
    double previous = 0;
    std::vector<double> heights;
    for (int lines = 1; lines <= 8; ++lines) {
        // The loop variable counts sentences, not lines on screen: each pass adds one more
        // sentence to the same text, so the height may grow or stay but must not shrink.
        body += "The wind is picking up at your spot this afternoon, come and ride it. ";
        banner.bodyLabel().setText(body);
        heights.push_back(banner.sizeThatFits(Size(width, 0)).height);
        EXPECT_GE(heights.back(), previous);
        previous = heights.back();
    }
    // The labels get the banner's width less 40 and practically unlimited height. The banner then
    // measures title + 4 + body + 40, but at least 80: a title of 20 and a body of 64 would give
    // 128, while 20 and 10 would give 74 and be raised to 80.
    const double title = banner.titleLabel().sizeThatFits(Size(width - 40, 1e9)).height;
    const double bodyHeight = banner.bodyLabel().sizeThatFits(Size(width - 40, 1e9)).height;
    EXPECT_DOUBLE_EQ(heights.back(), std::max(80.0, title + 4 + bodyHeight + 40));
    EXPECT_EQ(banner.bodyLabel().numberOfLines(), 4);
    // Indices 6 and 7 stand for seven and eight sentences.
    EXPECT_EQ(heights[6], heights[7]);  // cut to four lines: longer bodies add nothing
    EXPECT_GT(heights[7], heights[0]);
}

TEST_F(PushViewTest, SlidesInStaysFiveSecondsAndSlidesOut) {
    auto banner = std::make_shared<YQPushView>();
    banner->titleLabel().setText("Wind alert");
    banner->bodyLabel().setText("Tarifa: 22 knots");
    YQPushView::showView(banner, window);
    ASSERT_TRUE(shown(banner));
    EXPECT_EQ(banner->frame().size.width, 375);
    const double height = banner->frame().size.height;
    const View& strip = banner->contentView();
    // The banner's own frame stays put while the strip inside it moves from y = -height to 0. For
    // a banner 80 high the strip starts at -80, fully out of the visible area.
    EXPECT_EQ(strip.presentationFrame().origin.y, -height);  // starts above the banner's top edge

    step(0.35);
    EXPECT_EQ(strip.presentationFrame().origin.y, 0);
    // Brings the time to 0.35 + 4.99 = 5.34 s.
    step(4.99);
    EXPECT_EQ(strip.presentationFrame().origin.y, 0);  // still in place just before 5.35 s
    step(0.01);  // 5.35 s: starts leaving
    // At 5.42 s the exit is about halfway through its 0.15 s, so the strip must lie strictly
    // between its resting place and fully hidden, and the banner must still be in the window.
    step(0.07);
    EXPECT_TRUE(shown(banner));
    EXPECT_LT(strip.presentationFrame().origin.y, 0);
    EXPECT_GT(strip.presentationFrame().origin.y, -height);
    step(0.08);  // 5.5 s: gone
    EXPECT_FALSE(shown(banner));
    EXPECT_EQ(window->subviews().size(), 0u) << "nothing of the banner stays in the window";
}

TEST_F(PushViewTest, TapHidesAndRunsTheActionOnceSwipeOnlyHides) {
    struct Case {
        const char* name;
        bool tap;
        bool withAction;
        int expectedRuns;
    };
    // A tap without an action covers the unset block, and the swipe has an action set so that
    // running it by mistake would be counted.
    for (const auto& c : {Case{"tap", true, true, 1}, Case{"tap without action", true, false, 0},
                          Case{"swipe up", false, true, 0}}) {
        SCOPED_TRACE(c.name);
        int runs = 0;
        auto banner = std::make_shared<YQPushView>();
        if (c.withAction) banner->setTapBlock([&] { ++runs; });
        YQPushView::showView(banner, window);
        step(0.35);
        // The handlers are called directly, without touch dispatch; the fixture with a screen
        // below covers the way through the window.
        c.tap ? banner->didTap() : banner->didSwipe();
        step(0.15);
        EXPECT_FALSE(shown(banner));
        // Carries the time to 6.5 s, past the 5.35 s at which the timer is due. The action must
        // not run a second time then, nor run at all after a swipe.
        step(6);  // the five-second timer still fires on the removed banner
        EXPECT_EQ(runs, c.expectedRuns);
    }
}

// A screen pushed onto a stack in the window, with a button in its content.
class PushViewOverScreenTest : public PushViewTest {
protected:
    void SetUp() override {
        // Two controllers are on the stack, so the bar has a back button and a tap that goes back
        // shows as a drop from 2 to 1.
        navigation = std::make_shared<NavigationController>(std::make_shared<ViewController>());
        auto screen = std::make_shared<ViewController>();
        navigation->pushViewController(screen, false);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
        button = Button::withType(Button::Type::Custom);
        button->setFrame(Rect(100, 480, 175, 40));
        button->addAction([this](Control&, unsigned) { ++buttonRuns; }, ControlEvent::TouchUpInside);
        screen->view()->addSubview(button);
    }
    std::shared_ptr<YQPushView> showBanner() {
        auto banner = std::make_shared<YQPushView>();
        banner->titleLabel().setText("Wind alert");
        banner->bodyLabel().setText("Tarifa: 22 knots");
        banner->setTapBlock([this] { ++bannerRuns; });
        YQPushView::showView(banner, window);
        // Returns when the entrance is over, so touches meet a banner that is at rest.
        step(0.35);
        return banner;
    }
    void tap(Point at) {
        window->handlePointer(PointerPhase::Down, at);
        window->handlePointer(PointerPhase::Up, at);
        // Half a second is longer than the 0.15 s exit, so a banner hidden by this tap has left
        // the window on return.
        step(0.5);
    }
    // Frames are relative to each view's parent, so views from different branches can be compared
    // only after conversion to the window.
    Rect inWindow(const View& view) const { return view.convertRectToView(view.bounds(), window.get()); }
    // Climbs from the hit view through its parents, so a hit on a label inside the banner counts
    // as a hit on the banner. A null hit gives false.
    static bool within(const View* hit, const View& view) {
        while (hit && hit != &view) hit = hit->superview();
        return hit == &view;
    }

    std::shared_ptr<NavigationController> navigation;
    std::shared_ptr<Button> button;
    int buttonRuns = 0;
    int bannerRuns = 0;
};

// The banner slides in under the navigation bar, so the bar's back button and title stay in sight
// the whole time; with the bar hidden it keeps the room of one under the status area.
TEST_F(PushViewOverScreenTest, LeavesTheNavigationBarUncovered) {
    NavigationBar& bar = navigation->navigationBar();
    const Rect barFrame = inWindow(bar);
    ASSERT_GT(barFrame.maxY(), 0);
    auto banner = std::make_shared<YQPushView>();
    YQPushView::showView(banner, window);
    // The waits add up: the checks happen at 0, 0.1, 0.35 and 3.35 s after the banner was shown.
    for (const double wait : {0.0, 0.1, 0.25, 3.0}) {  // in the slide, at its end and while it stays
        step(wait);
        SCOPED_TRACE(wait);
        EXPECT_EQ(banner->frame().minY(), barFrame.maxY());
        EXPECT_TRUE(banner->clipsToBounds()) << "the sliding strip never shows above the banner";
        ASSERT_TRUE(bar.backButton());
        EXPECT_FALSE(inWindow(*banner).intersects(inWindow(*bar.backButton())));
        ASSERT_TRUE(bar.titleLabel());
        EXPECT_FALSE(inWindow(*banner).intersects(inWindow(*bar.titleLabel())));
    }
    // The first step passes the five-second timer, and the second gives the 0.15 s exit time to
    // finish.
    step(6);
    step(0.2);
    ASSERT_FALSE(shown(banner));

    navigation->setNavigationBarHidden(true, false);
    window->layoutIfNeeded();
    auto second = showBanner();
    // With a top inset of 20 and a bar height of 44, for example, the banner would start at 64
    // even though no bar is visible.
    EXPECT_EQ(second->frame().minY(), window->safeAreaInsets().top + NavigationBar::kHeight);
}

// A touch that begins off the banner hides it and acts on nothing else: neither a button of the
// screen nor the bar's back button; the next touch works as usual. A tap on the banner runs its
// action, a swipe up on it only hides it.
TEST_F(PushViewOverScreenTest, ATouchElsewhereOnlyHidesTheBanner) {
    NavigationBar& bar = navigation->navigationBar();
    ASSERT_TRUE(bar.backButton());
    // Both points are worked out before a banner is shown and stay valid for the whole test, as
    // neither view moves until the last tap goes back.
    const Point back = inWindow(*bar.backButton()).center();
    const Point content = inWindow(*button).center();
    const struct {
        const char* name;
        Point at;
    } cases[] = {{"a button of the screen", content}, {"the back button", back}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto banner = showBanner();
        EXPECT_TRUE(within(window->hitTest(inWindow(*banner).center(), nullptr), *banner));
        // Something must take the touch, yet it may be neither the target underneath nor the
        // banner itself; that is how the tap is used up by hiding the banner.
        View* hit = window->hitTest(c.at, nullptr);
        ASSERT_TRUE(hit);
        EXPECT_FALSE(within(hit, *bar.backButton()));
        EXPECT_FALSE(within(hit, *button));
        EXPECT_FALSE(within(hit, *banner));
        tap(c.at);
        EXPECT_FALSE(shown(banner)) << "the tap hides the banner";
        // The counters are not reset between the cases, so zero after the second one covers both
        // taps.
        EXPECT_EQ(buttonRuns, 0);
        EXPECT_EQ(navigation->viewControllers().size(), 2u) << "the tap does not go back";
        EXPECT_EQ(bannerRuns, 0);
    }
    tap(content);
    EXPECT_EQ(buttonRuns, 1) << "with the banner gone the screen takes taps again";

    auto tapped = showBanner();
    tap(inWindow(*tapped).center());
    EXPECT_FALSE(shown(tapped));
    EXPECT_EQ(bannerRuns, 1) << "a tap on the banner runs its action";
    EXPECT_EQ(buttonRuns, 1);

    auto swiped = showBanner();
    const Rect area = inWindow(*swiped);
    // The swipe starts 10 points above the banner's lower edge and climbs 10 points every 0.01 s,
    // ending 60 above that edge: 50 points in 0.05 s.
    window->handlePointer(PointerPhase::Down, Point(187, area.maxY() - 10));
    for (int i = 1; i <= 5; ++i) {
        step(0.01);
        window->handlePointer(PointerPhase::Moved, Point(187, area.maxY() - 10 - 10 * i));
    }
    window->handlePointer(PointerPhase::Up, Point(187, area.maxY() - 60));
    step(0.5);
    EXPECT_FALSE(shown(swiped));
    EXPECT_EQ(bannerRuns, 1) << "a swipe runs no action";

    // This has to come last, because going back removes the screen that holds the button.
    tap(back);
    EXPECT_EQ(navigation->viewControllers().size(), 1u) << "the back button works once the banner is gone";
}

}  // namespace
}  // namespace kelvra
