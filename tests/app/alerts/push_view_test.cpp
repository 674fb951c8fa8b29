#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/alerts/yq_push_view.h"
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
    void step(double seconds) {
        clock.advance(seconds);
        pump();
    }
    bool shown(const std::shared_ptr<YQPushView>& banner) const { return banner->superview() == window.get(); }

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
        body += "The wind is picking up at your spot this afternoon, come and ride it. ";
        banner.bodyLabel().setText(body);
        heights.push_back(banner.sizeThatFits(Size(width, 0)).height);
        EXPECT_GE(heights.back(), previous);
        previous = heights.back();
    }
    const double title = banner.titleLabel().sizeThatFits(Size(width - 40, 1e9)).height;
    const double bodyHeight = banner.bodyLabel().sizeThatFits(Size(width - 40, 1e9)).height;
    EXPECT_DOUBLE_EQ(heights.back(), std::max(80.0, title + 4 + bodyHeight + 40));
    EXPECT_EQ(banner.bodyLabel().numberOfLines(), 4);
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
    EXPECT_EQ(banner->presentationFrame().origin.y, -height);  // starts above the top edge

    step(0.35);
    EXPECT_EQ(banner->presentationFrame().origin.y, 0);
    step(4.99);
    EXPECT_EQ(banner->presentationFrame().origin.y, 0);  // still in place just before 5.35 s
    step(0.01);  // 5.35 s: starts leaving
    step(0.07);
    EXPECT_TRUE(shown(banner));
    EXPECT_LT(banner->presentationFrame().origin.y, 0);
    EXPECT_GT(banner->presentationFrame().origin.y, -height);
    step(0.08);  // 5.5 s: gone
    EXPECT_FALSE(shown(banner));
}

TEST_F(PushViewTest, TapHidesAndRunsTheActionOnceSwipeOnlyHides) {
    struct Case {
        const char* name;
        bool tap;
        bool withAction;
        int expectedRuns;
    };
    for (const auto& c : {Case{"tap", true, true, 1}, Case{"tap without action", true, false, 0},
                          Case{"swipe up", false, true, 0}}) {
        SCOPED_TRACE(c.name);
        int runs = 0;
        auto banner = std::make_shared<YQPushView>();
        if (c.withAction) banner->setTapBlock([&] { ++runs; });
        YQPushView::showView(banner, window);
        step(0.35);
        c.tap ? banner->didTap() : banner->didSwipe();
        step(0.15);
        EXPECT_FALSE(shown(banner));
        step(6);  // the five-second timer still fires on the removed banner
        EXPECT_EQ(runs, c.expectedRuns);
    }
}

// The banner lies over the navigation bar; a touch anywhere else takes it away at once and still
// reaches its view, so the bar's back button works without waiting five seconds. A swipe up on
// the banner takes it away without its action.
TEST_F(PushViewTest, ATouchElsewhereOrASwipeUpFreesTheNavigationBar) {
    auto navigation = std::make_shared<NavigationController>(std::make_shared<ViewController>());
    navigation->pushViewController(std::make_shared<ViewController>(), false);
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    NavigationBar& bar = navigation->navigationBar();
    const Rect barFrame = bar.convertRectToView(bar.bounds(), window.get());
    auto tap = [&](Point at) {
        window->handlePointer(PointerPhase::Down, at);
        window->handlePointer(PointerPhase::Up, at);
        step(0.5);
    };

    int runs = 0;
    auto banner = std::make_shared<YQPushView>();
    banner->setTapBlock([&] { ++runs; });
    YQPushView::showView(banner, window);
    step(0.35);
    ASSERT_TRUE(banner->frame().intersects(barFrame)) << "the banner covers the bar while shown";
    tap(Point(187, 500));
    EXPECT_FALSE(shown(banner)) << "a tap below the banner hides it";
    EXPECT_EQ(runs, 0);
    ASSERT_EQ(navigation->viewControllers().size(), 2u);

    BarItemButton* back = bar.backButton();
    ASSERT_TRUE(back);
    const Rect backFrame = back->convertRectToView(back->bounds(), window.get());
    tap(backFrame.center());
    EXPECT_EQ(navigation->viewControllers().size(), 1u) << "the back button works once the banner is gone";

    auto swiped = std::make_shared<YQPushView>();
    swiped->setTapBlock([&] { ++runs; });
    YQPushView::showView(swiped, window);
    step(0.35);
    window->handlePointer(PointerPhase::Down, Point(187, 60));
    for (int i = 1; i <= 5; ++i) {
        step(0.01);
        window->handlePointer(PointerPhase::Moved, Point(187, 60 - 10 * i));
    }
    window->handlePointer(PointerPhase::Up, Point(187, 10));
    step(0.5);
    EXPECT_FALSE(shown(swiped));
    EXPECT_EQ(runs, 0) << "a swipe runs no action";
}

}  // namespace
}  // namespace kelvra
