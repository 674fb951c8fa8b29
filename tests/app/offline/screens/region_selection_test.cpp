// The region selection screen on a phone window: the hole shrinks and Download is disabled past
// 3000 km corner to corner, Download hands a box with north above south, Cancel hands nothing.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/offline/klv_offline_region_selection.h"
#include "app/ui_foundation/navigation_controller.h"
#include "platform/foundation/device_profile.h"
#include "platform/foundation/run_loop.h"
#include "platform/map/view/map_view.h"
#include "platform/ui/screen.h"
#include "platform/ui/window.h"

namespace kelvra {
namespace {

// Keeps each box handed over, so a test can tell one selection from several and from none.
class BoxRecorder final : public KLVOfflineRegionSelectionViewControllerDelegate {
public:
    void selectRegionModuleDidSelectRegion(const KLVBBox& bbox) override { boxes.push_back(bbox); }
    std::vector<KLVBBox> boxes;
};

// Shows the selection screen on top of a plain root controller, so that leaving it is visible as a
// navigation stack of one.
class RegionSelectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        DeviceProfile::install(DeviceProfile::forWindowSize(375, 812));
        Screen::mainScreen().reset();
        window = View::create<Window>(Rect(0, 0, 375, 812));
        auto root = std::make_shared<KLVBaseViewController>();
        nav = YQNavigationController::create(root);
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        screen = std::make_shared<KLVOfflineRegionSelectionViewController>();
        // The delegate and the starting point are set before the push, so the screen has both when
        // its view first appears; the map is then expected to be centred on latitude 43.2.
        screen->delegate = recorder;
        screen->initialCoordinates = {43.2, 5.4};
        // Pushed without animation, so settling the run loop is enough to have the screen in its
        // final place.
        nav->pushViewController(screen, false);
        settle();
    }
    void TearDown() override {
        DeviceProfile::install(std::nullopt);
        Screen::mainScreen().reset();
    }
    void settle() {
        while (RunLoop::runPending() > 0) {
        }
        window->layoutIfNeeded();
    }
    // Moves the camera and then calls the screen's camera callback itself, so the hole, label and
    // button are brought up to date without waiting for the map to report the move.
    void zoomTo(float zoom) {
        screen->mapView()->setCamera(map::CameraPosition::cameraWithLatitude(43.2, 5.4, zoom));
        screen->mapViewDidChangeCameraPosition(*screen->mapView(), screen->mapView()->camera());
        settle();
    }
    bool holeIsFull() const { return screen->holeView()->holeSize() == screen->maxHoleSize(); }

    std::shared_ptr<Window> window;
    std::shared_ptr<NavigationController> nav;
    std::shared_ptr<KLVOfflineRegionSelectionViewController> screen;
    std::shared_ptr<BoxRecorder> recorder = std::make_shared<BoxRecorder>();
};

// Goes through three zooms in one screen: the starting one, one too far out, and one close in
// again. The last part shows that the limit leaves no lasting mark on the hole or the button.
TEST_F(RegionSelectionTest, TheHoleShrinksPastTheLimitAndDownloadHandsABoxWithNorthAboveSouth) {
    EXPECT_EQ(screen->mapView()->camera().target.latitude, 43.2);
    EXPECT_EQ(screen->cancelButton()->frame().height(), 65);
    EXPECT_TRUE(holeIsFull());
    EXPECT_TRUE(screen->downloadButton()->isEnabled());
    // The size of the region in the hole is told before the download, and follows the hole.
    const std::string near = screen->sizeLabel()->text();
    // The label must describe the box under the present hole, so the expected text is worked out
    // from the hole's own rectangle.
    EXPECT_EQ(near, KLVOfflineRegionSelectionViewController::sizeEstimateText(screen->p_bboxForRect(screen->holeView()->holeRect())));
    EXPECT_FALSE(screen->sizeLabel()->isHidden());
    // The label has to end above the Cancel button, or the two would overlap.
    EXPECT_LE(screen->sizeLabel()->frame().maxY(), screen->cancelButton()->frame().minY());

    // Far out, the full hole would span more than the limit, so it is drawn smaller and Download
    // is off.
    zoomTo(3);
    EXPECT_LT(screen->holeView()->holeSize().width, screen->maxHoleSize().width);
    EXPECT_FALSE(screen->downloadButton()->isEnabled());
    EXPECT_NE(screen->sizeLabel()->text(), near);

    // Six levels closer than before; each level halves the ground under a point, so the hole now
    // covers 64 times less in each direction and fits at full size.
    zoomTo(9);
    EXPECT_TRUE(holeIsFull());
    EXPECT_TRUE(screen->downloadButton()->isEnabled());

    screen->p_didPressOnDownloadButton();
    ASSERT_EQ(recorder->boxes.size(), 1u);
    const KLVBBox box = recorder->boxes[0];
    // Screen y grows downwards while latitude grows upwards, so corners taken over unchanged would
    // put north below south. The strict comparisons also rule out an empty box.
    EXPECT_GT(box.northEast.latitude, box.southWest.latitude);
    EXPECT_GT(box.northEast.longitude, box.southWest.longitude);
    // The camera's latitude must lie between the two edges, which ties the box to the place shown.
    EXPECT_LT(box.southWest.latitude, 43.2);
    EXPECT_GT(box.northEast.latitude, 43.2);
}

// After the pop only the root controller is left, and the recorder shows that no box was handed
// over on the way out.
TEST_F(RegionSelectionTest, CancelPopsTheScreenAndTellsTheDelegateNothing) {
    screen->p_didPressOnCancelButton();
    settle();
    EXPECT_TRUE(recorder->boxes.empty());
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

}  // namespace
}  // namespace kelvra
