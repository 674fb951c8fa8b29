// The red banner: under the status bar, sliding down, hiding after three seconds (virtual clock);
// a tap runs the block once and hides at once, the timed hide then doing nothing; two lines at most.
#include "app/ui_foundation/popups/alert_banner.h"
#include "popup_fixture.h"

namespace kelvra {
namespace {

using AlertBannerTest = PopupTest;

TEST_F(AlertBannerTest, DropsBelowTheStatusBarAndHidesAfterThreeSeconds) {
    auto banner = YQAlertView::showInView(*window, "No internet connection", nullptr);
    window->layoutIfNeeded();
    EXPECT_EQ(banner->frame(), Rect(0, 44, 375, 48));  // a 812-point phone's status bar
    EXPECT_EQ(banner->label()->frame(), Rect(16, 0, 343, 48));
    EXPECT_DOUBLE_EQ(banner->containerView()->presentationFrame().minY(), -48);
    pass(0.2);
    EXPECT_DOUBLE_EQ(banner->containerView()->presentationFrame().minY(), 0);

    pass(2.75);
    EXPECT_FALSE(banner->isHiding());
    EXPECT_EQ(banner->superview(), window.get());
    pass(0.06);  // just past 3 s after show
    EXPECT_TRUE(banner->isHiding());
    pass(0.09);
    EXPECT_LT(banner->containerView()->presentationFrame().minY(), 0);
    EXPECT_EQ(banner->superview(), window.get());
    pass(0.11);
    EXPECT_EQ(banner->superview(), nullptr);
}

TEST_F(AlertBannerTest, TapRunsTheBlockOnceAndHidesAtOnce) {
    for (bool withBlock : {true, false}) {
        int taps = 0;
        auto banner = YQAlertView::showInView(*window, "Tap me", withBlock ? std::function<void()>([&] { ++taps; })
                                                                           : std::function<void()>());
        pass(0.3);
        window->handlePointer(PointerPhase::Down, Point(100, 60));
        window->handlePointer(PointerPhase::Up, Point(100, 60));
        pump();
        EXPECT_EQ(taps, withBlock ? 1 : 0);
        EXPECT_TRUE(banner->isHiding());
        pass(0.25);
        EXPECT_EQ(banner->superview(), nullptr);
        pass(3);  // the timed hide finds it hidden
        EXPECT_EQ(taps, withBlock ? 1 : 0);
    }
}

TEST_F(AlertBannerTest, SecondBannerLiesOnTopOfTheFirst) {
    auto first = YQAlertView::showInView(*window, "One", nullptr);
    auto second = YQAlertView::showInView(*window, "Two", nullptr);
    EXPECT_EQ(first->frame(), second->frame());
    EXPECT_EQ(window->subviews().back(), second);
}

TEST_F(AlertBannerTest, LongTextIsCutAtTheSecondLine) {
    auto banner = YQAlertView::showInView(
        *window,
        "A very long message about the connection that goes on and on, far longer than two lines of a banner could "
        "ever hold, so that the rest of it has to be cut off at the end of the second line.",
        nullptr);
    EXPECT_EQ(banner->label()->numberOfLines(), 2);
    const double twoLines = banner->label()->sizeThatFits(Size(343, 1000)).height;
    banner->label()->setNumberOfLines(0);
    EXPECT_GT(banner->label()->sizeThatFits(Size(343, 1000)).height, twoLines);
}

}  // namespace
}  // namespace kelvra
