// The catalogue page of the system screens: each scene opens its screen, and headless PNGs of the
// web page's browser offer, the centred remote image, the photo viewer and the framed pins.
#include "host/catalogue/catalogue.h"
#include "host/catalogue/system_screens_page.h"

#include "app/ui_foundation/screens/klv_map_pins_details_view_controller.h"
#include "app/ui_foundation/screens/klv_photos_viewer_view_controller.h"
#include "app/ui_foundation/screens/remote_image_view_controller.h"
#include "app/ui_foundation/screens/web_view_view_controller.h"
#include "platform/ui/navigation_controller.h"
#include "screens.h"
#include "screens_test_support.h"

namespace kelvra::catalogue {
namespace {

// Windows are built by the catalogue from a scene name, so the fixture doesn't use ScreenTest and
// installs no image source of its own. Scenes have to supply their own images.
class SystemScreensPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Accepts every link without opening anything on the machine that runs the tests.
        Application::shared().setURLOpener([](const std::string&) { return true; });
    }
    void TearDown() override {
        // Work still queued runs before the application is reset.
        testing::pumpMainQueue();
        Application::shared().reset();
    }
    // Returns a window whose scene has had time to load and present its screens, so tests can
    // check the result straight away.
    std::shared_ptr<Window> open(const std::string& spec) {
        auto window = makeWindow(spec, Size(375, 812));
        EXPECT_TRUE(window) << window.error();
        settle(**window);
        return *window;
    }
    // Thirty steps of 0.05 s give a scene 1.5 s of virtual time. Each step pumps the queue, so
    // work queued by one step can lead to more in the next.
    void settle(Window& window) {
        for (int i = 0; i < 30; ++i) {
            clock.advance(0.05);
            testing::pumpMainQueue();
        }
        window.layoutIfNeeded();
    }
    // A cast to a reference throws when the root is another kind of controller, so a wrong scene
    // fails here and not later through a null pointer.
    static NavigationController& navigation(Window& window) {
        return dynamic_cast<NavigationController&>(*window.rootViewController());
    }
    // Layout comes first, so changes made just before saving, such as a zoom, are in the picture.
    static void save(Window& window, const std::string& name) {
        window.layoutIfNeeded();
        EXPECT_TRUE(testing::saveScreen(name, renderViewToImage(window, 2).pngData()));
    }
    testing::ScopedVirtualClock clock;
};

TEST_F(SystemScreensPageTest, WebSceneOffersTheBrowserWithoutAnEngine) {
    auto window = open("system-screens:web");
    auto screen = std::dynamic_pointer_cast<WebViewViewController>(navigation(*window).topViewController());
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->title(), "PRIVACY POLICY");
    // No engine factory is set by the fixture, and in that state the screen shows its button for
    // opening the page in a browser.
    EXPECT_FALSE(screen->openInBrowserButton()->isHidden());
    save(*window, "system_screens_web.png");
}

TEST_F(SystemScreensPageTest, ImageSceneShowsTheDrawnLandscapeCentred) {
    auto window = open("system-screens:image");
    auto screen = std::dynamic_pointer_cast<RemoteImageViewController>(navigation(*window).topViewController());
    ASSERT_TRUE(screen);
    // Nothing is answered by hand here: the image must have arrived during the time that open()
    // lets pass.
    ASSERT_TRUE(screen->image());
    EXPECT_TRUE(screen->shareItem()->isEnabled());
    // A positive top inset means there is a band above the image, as expected of a landscape
    // picture on a portrait screen.
    EXPECT_GT(screen->scrollView()->contentInset().top, 0);
    save(*window, "system_screens_image.png");
    // The unzoomed picture has to be saved before this tap. The zoomed state is only saved, with
    // no check on the scale.
    screen->p_handleDoubleTapAt(Point(120, screen->scrollView()->bounds().size.height / 2));
    save(*window, "system_screens_image_zoomed.png");
}

TEST_F(SystemScreensPageTest, PhotosAndPinsScenes) {
    {
        // Each scene has its own block, so the local references to the first window and its viewer
        // are gone before the second opens.
        auto window = open("system-screens:photos");
        // The viewer is presented over the first controller and not pushed, so it is reached
        // through that controller instead of the top of the stack.
        auto viewer = std::dynamic_pointer_cast<KLVPhotosViewerViewController>(
            navigation(*window).viewControllers().front()->presentedViewController());
        ASSERT_TRUE(viewer);
        // Indexes start at 0, so the scene opens on the second photo.
        EXPECT_EQ(viewer->currentIndex(), 1u);
        EXPECT_TRUE(viewer->visiblePhotoLink()->image());
        save(*window, "system_screens_photos.png");
    }
    {
        auto window = open("system-screens:pins");
        // Unlike the photo viewer, the pins screen is on the navigation stack itself.
        auto screen = std::dynamic_pointer_cast<KLVMapPinsDetailsViewController>(navigation(*window).topViewController());
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->markers().size(), 3u);
        save(*window, "system_screens_pins.png");
    }
}

}  // namespace
}  // namespace kelvra::catalogue
