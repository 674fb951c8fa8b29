// The remote image screen: loading under a HUD, the centred image, zoom by double tap and pinch
// within 1 … 5, the reset on rotation, and the error text.
#include "app/ui_foundation/screens/remote_image_view_controller.h"

#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/progress_hud.h"
#include "platform/ui/progress_view.h"
#include "platform/ui/system_facilities.h"
#include "screens_test_support.h"

namespace kelvra {
namespace {

using testing::ScreenTest;

// Both the screen and each answer() call use this address. The image source finds a load by exact
// URL, so a different string would leave the load pending and answer() would return false.
constexpr const char* kURL = "https://images.example/landscape.png";

// The image source holds a load until the test answers it, so a test can look at the screen
// before, after or without the image.
class RemoteImageTest : public ScreenTest {
protected:
    // Wraps the screen in a navigation controller, which the share test later asks for the
    // presented sheet. show() settles before returning, so the load has been requested but not
    // answered when the caller gets the screen.
    std::shared_ptr<RemoteImageViewController> open() {
        auto screen = std::make_shared<RemoteImageViewController>(kURL, "Photo");
        show(std::make_shared<NavigationController>(screen));
        return screen;
    }
    // A 2:1 landscape image.
    const Image landscape = Image::withColor(Color(0, 0.5, 1, 1), Size(200, 100), 1);
};

TEST_F(RemoteImageTest, LandscapeImageSitsCentredWithEqualBands) {
    auto screen = open();
    // The load is still pending here, so the HUD is up and there is nothing to share yet.
    EXPECT_FALSE(ProgressHUD::HUDsForView(*screen->view()).empty());
    EXPECT_FALSE(screen->shareItem()->isEnabled());
    ASSERT_TRUE(images->answer(kURL, landscape));
    // Twenty steps of 0.05 s move the virtual clock by one second and pump the queue, then the
    // window is laid out. The HUD and the frames are checked only after that.
    settle();
    EXPECT_TRUE(ProgressHUD::HUDsForView(*screen->view()).empty());
    EXPECT_TRUE(screen->shareItem()->isEnabled());
    ASSERT_TRUE(screen->doubleTapRecognizer());
    EXPECT_EQ(screen->doubleTapRecognizer()->numberOfTapsRequired(), 2);

    auto& scroll = *screen->scrollView();
    const double width = screen->view()->bounds().size.width;
    // The image fills the width and keeps its 2:1 shape: at a width of 375 it is 187.5 high.
    EXPECT_EQ(screen->imageView()->frame(), Rect(0, 0, width, width / 2));
    // The height left over is split in two. A scroll view 812 high would give (812 - 187.5) / 2 =
    // 312.25 above and below.
    const double band = (scroll.bounds().size.height - width / 2) / 2;
    EXPECT_DOUBLE_EQ(scroll.contentInset().top, band);
    EXPECT_DOUBLE_EQ(scroll.contentInset().bottom, band);
    EXPECT_DOUBLE_EQ(scroll.contentOffset().y, -band);  // shown in the middle from the start
}

TEST_F(RemoteImageTest, DoubleTapZoomsOneThreeOneAndPinchStaysWithinLimits) {
    auto screen = open();
    ASSERT_TRUE(images->answer(kURL, landscape));
    settle();
    auto& scroll = *screen->scrollView();
    const double width = screen->view()->bounds().size.width;
    // The point is in content coordinates, so the negative offset has to be added to reach the
    // middle of the visible area. At scale 1 that gives y = width / 4, the middle of the image.
    const Point tap(width / 4, scroll.contentOffset().y + scroll.bounds().size.height / 2);

    screen->p_handleDoubleTapAt(tap);
    // From scale 1 a double tap goes to 3, so a width of 375 becomes 1125.
    EXPECT_DOUBLE_EQ(scroll.zoomScale(), 3);
    EXPECT_DOUBLE_EQ(scroll.contentSize().width, width * 3);
    // The tapped point (a quarter across) stays in view, near the centre.
    const double tappedX = width / 4 * 3 - scroll.contentOffset().x;
    // The tapped x is scaled by 3 and the scroll offset is taken away, which gives its place on
    // screen. The two bounds require it to be visible, not exactly centred.
    EXPECT_GE(tappedX, 0);
    EXPECT_LE(tappedX, width);
    // Still shorter than the view at 3: smaller bands keep it centred.
    const double height = scroll.bounds().size.height;
    // At scale 3 a 375-wide image is 562.5 high, so some height is still left to share between the
    // bands.
    EXPECT_DOUBLE_EQ(scroll.contentInset().top, (height - width * 3 / 2) / 2);

    screen->p_handleDoubleTapAt(tap);
    EXPECT_DOUBLE_EQ(scroll.zoomScale(), 1);

    const Point centre(width / 2, scroll.bounds().size.height / 2);
    scroll.pinch(GestureRecognizerState::Began, 1, centre);
    // A factor of 9 from scale 1 would pass the maximum, so the zoom has to stop at 5. There a
    // 375-wide image is 937.5 high, more than the whole 812 window.
    scroll.pinch(GestureRecognizerState::Changed, 9, centre);
    EXPECT_DOUBLE_EQ(scroll.zoomScale(), 5);
    EXPECT_DOUBLE_EQ(scroll.contentInset().top, 0);  // taller than the view: the bands are gone
    scroll.pinch(GestureRecognizerState::Ended, 9, centre);
    scroll.pinch(GestureRecognizerState::Began, 1, centre);
    // The second gesture starts from the enlarged image. Even 5 × 0.01 = 0.05 is below the
    // minimum, so the zoom stops at 1.
    scroll.pinch(GestureRecognizerState::Changed, 0.01, centre);
    scroll.pinch(GestureRecognizerState::Ended, 0.01, centre);
    EXPECT_DOUBLE_EQ(scroll.zoomScale(), 1);
}

TEST_F(RemoteImageTest, RotationResetsTheZoom) {
    auto screen = open();
    ASSERT_TRUE(images->answer(kURL, landscape));
    settle();
    auto& scroll = *screen->scrollView();
    screen->p_handleDoubleTapAt(Point(100, 100));
    // Without a zoom of 3 first, the check for 1 below would pass even if nothing had been reset.
    ASSERT_DOUBLE_EQ(scroll.zoomScale(), 3);
    // Only the notification is sent; the window keeps its portrait size. The zoom must be back at
    // 1 as soon as the call returns, before any layout.
    screen->viewWillTransitionToSize(Size(812, 375), nullptr);
    EXPECT_DOUBLE_EQ(scroll.zoomScale(), 1);
    // The next layout sizes the image again, centred.
    screen->view()->setNeedsLayout();
    settle();
    EXPECT_EQ(screen->imageView()->frame().size.height, screen->view()->bounds().size.width / 2);
    EXPECT_DOUBLE_EQ(scroll.contentOffset().y, -scroll.contentInset().top);
}

TEST_F(RemoteImageTest, FailedLoadShowsTheErrorAndNoZoomOrShare) {
    auto screen = open();
    ASSERT_TRUE(images->answer(kURL, Error::make(Error::kURLDomain, -1100, "The requested URL was not found on this server.")));
    settle();
    EXPECT_TRUE(ProgressHUD::HUDsForView(*screen->view()).empty());
    // The label shows the message of the error itself, word for word.
    EXPECT_EQ(screen->errorLabel()->text(), "The requested URL was not found on this server.");
    EXPECT_FALSE(screen->errorLabel()->isHidden());
    EXPECT_EQ(screen->errorLabel()->textColor(), Color(1, 1, 1, 0.7));
    EXPECT_FALSE(screen->shareItem()->isEnabled());
    EXPECT_FALSE(screen->doubleTapRecognizer());
    // Calls the share method directly, past the disabled button.
    screen->p_share();
    settle();
    EXPECT_FALSE(screen->presentedViewController());
}

TEST_F(RemoteImageTest, ShareOffersSavingTheLoadedImage) {
    auto screen = open();
    ASSERT_TRUE(images->answer(kURL, landscape));
    settle();
    screen->p_share();
    settle();
    // The sheet is presented by the navigation controller around the screen. The cast gives null
    // for any other kind of controller, and the next line then stops the test.
    auto sheet = std::dynamic_pointer_cast<ActivityViewController>(screen->navigationController()->presentedViewController());
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->activityItems().size(), 1u);
    // The shared image is recognised by its size, 200 by 100.
    EXPECT_EQ(sheet->activityItems()[0].size(), landscape.size());
    EXPECT_TRUE(sheet->excludedActivityTypes.empty());
}

}  // namespace
}  // namespace kelvra
