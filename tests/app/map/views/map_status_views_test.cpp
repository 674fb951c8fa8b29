// The loading bar, the overlay layer, the offline badge and the count of live map screens.

#include "app/map/views/klv_map_status_views.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../../form/form_fixture.h"
#include "platform/foundation/diagnostic_log.h"
#include "platform/services/crash_reporter.h"

namespace kelvra::formtest {
namespace {

// Gets its `window` from the form fixture. The views under test are laid out inside that window or
// measured on their own.
class MapStatusViewsTest : public FormFixture {};

// With a view 200 wide the outline starts 8 points in and is 200 - 2 * 8 = 184 wide. The bar
// inside it is measured against the whole view, not the outline: 0.05 * 200 = 10.
TEST_F(MapStatusViewsTest, LoadingBarFillsItsShareOfTheViewWidthInsideTheOutline) {
    auto view = View::create<ZTMLoadingView>(Rect(0, 0, 200, 40));
    view->setProgress(0.05);
    view->setLoadingDescription("Loading");
    window->addSubview(view);
    window->layoutIfNeeded();
    EXPECT_EQ(view->loadingContainerView()->frame(), Rect(8, 8, 184, 4));
    EXPECT_EQ(view->loadingProgressView()->frame(), Rect(0, 0, 10, 4));
    EXPECT_EQ(view->loadingDescription(), "Loading");
    const Rect label = view->loadingLabelView()->frame();
    // The outline ends at 8 + 4 = 12, so the label starts 5 points below it. The height of the
    // label depends on the font, so the test asks only that there is some.
    EXPECT_EQ(label.minY(), 17);
    EXPECT_EQ(label.size.width, 200);
    EXPECT_GT(label.size.height, 0);

    // A full bar is as wide as the view; the outline clips it.
    view->setProgress(1);
    view->layoutIfNeeded();
    EXPECT_EQ(view->loadingProgressView()->frame().size.width, 200);
    // At progress 1 the bar is 200 wide in an outline of 184. Without clipping it would stick out
    // on the right.
    EXPECT_TRUE(view->loadingContainerView()->clipsToBounds());
}

TEST_F(MapStatusViewsTest, OverlayLayerLetsTouchesOnItselfThroughAndKeepsItsPopups) {
    auto overlay = View::create<ZTMMapOverlayView>(Rect(0, 0, 375, 600));
    auto popup = View::create<View>(Rect(50, 50, 100, 60));
    overlay->addSubview(popup);
    window->addSubview(overlay);
    // The popup covers x 50 to 150 and y 50 to 110, so (300, 400) hits the bare layer and (60, 60)
    // hits the popup.
    EXPECT_EQ(overlay->hitTest(Point(300, 400), nullptr), nullptr);
    EXPECT_EQ(overlay->hitTest(Point(60, 60), nullptr), popup.get());
    // The window finds the view below the layer.
    auto below = View::create<View>(Rect(0, 0, 375, 600));
    // Index 0 puts the new view beneath the overlay, so it can be hit only if the overlay gives
    // the touch up.
    window->insertSubview(below, 0);
    EXPECT_EQ(window->hitTest(Point(300, 400), nullptr), below.get());
}

TEST_F(MapStatusViewsTest, OfflineBadgeFitsItsTextIntoTheRoomLeftByInsetsAndDot) {
    auto badge = View::create<KLVOfflineStatusView>();
    EXPECT_EQ(badge->statusLabel()->text(), "Offline");
    // The width of the text on one line, measured with far more room than it needs; the expected
    // sizes are built on it.
    const Size text = badge->statusLabel()->sizeThatFits(Size(1000, 40));

    const Size wide = badge->sizeThatFits(Size(300, 40));
    // The 28 points are 10 before the dot, 4 for the dot, 4 between dot and text and 10 after the
    // text. The 6 are the room above and below the text together.
    EXPECT_EQ(wide, Size(text.width + 28, text.height + 6));

    // Offered 40 points, 12 are left for the text.
    const Size narrow = badge->sizeThatFits(Size(40, 40));
    // The label may ask for more width than it was offered, so the expected value is capped at the
    // 12 points that are left.
    const double squeezed = std::min(badge->statusLabel()->sizeThatFits(Size(12, 40)).width, 12.0);
    EXPECT_LE(narrow.width, 40);
    EXPECT_EQ(narrow.width, squeezed + 28);

    badge->setFrame(Rect(0, 0, 40, narrow.height));
    window->addSubview(badge);
    badge->layoutIfNeeded();
    EXPECT_EQ(badge->statusLabel()->frame().minX(), 18);
    EXPECT_EQ(badge->statusLabel()->frame().size.width, squeezed);
    const Rect dot = badge->redDotView()->frame();
    EXPECT_EQ(dot.minX(), 10);
    EXPECT_EQ(dot.size, Size(4, 4));
    EXPECT_DOUBLE_EQ(dot.midY(), badge->statusLabel()->frame().midY());
    // Half of the 4 point side, which makes the square a circle.
    EXPECT_EQ(badge->redDotView()->layer().cornerRadius(), 2);
}

class MapViewControllerCounterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The count and the log are the process's: tests run before in this process may have left
        // map screens alive, and lines logged without a sink wait for the next one.
        forgetLiveMapScreens();
        // The order matters: this sink swallows lines still waiting from earlier tests, and only
        // then is the recording sink set, so `lines` starts empty.
        setDiagnosticLogSink([](DiagnosticLevel, const std::string&) {});
        CrashReporter::install(nullptr);
        setDiagnosticLogSink([this](DiagnosticLevel, const std::string& line) { lines.push_back(line); });
    }
    // The recording sink captures this fixture, so it has to be removed before the fixture is
    // destroyed.
    void TearDown() override {
        forgetLiveMapScreens();
        setDiagnosticLogSink(nullptr);
        CrashReporter::install(nullptr);
    }
    static void forgetLiveMapScreens() {
        while (KLVMapViewControllerCounter::count() > 0) KLVMapViewControllerCounter::decreaseMapViewControllerCounter();
    }
    // Gives 0 also when the shared reporter is not a recording one, which is why the test asserts
    // the recorder itself before it reads events.
    static std::size_t reports() {
        auto recorder = std::dynamic_pointer_cast<RecordingCrashReporter>(CrashReporter::shared());
        return recorder ? recorder->calls("logCustomEvent").size() : 0;
    }
    std::vector<std::string> lines;
};

// An increase that leaves two or more screens alive logs three lines and one event. The totals go
// 0 lines at one screen, 3 at two and 6 at three, with 0, 1 and 2 events.
TEST_F(MapViewControllerCounterTest, ReportsEverySecondLiveMapScreen) {
    const std::string warning = "!!! WARNING !!! WARNING !!! WARNING !!!";
    KLVMapViewControllerCounter::increaseMapViewControllerCounter();
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(reports(), 0u);

    KLVMapViewControllerCounter::increaseMapViewControllerCounter();
    EXPECT_EQ(lines, (std::vector<std::string>{warning, "There are 2 mapViewControllers alive together!!", warning}));
    auto recorder = std::dynamic_pointer_cast<RecordingCrashReporter>(CrashReporter::shared());
    ASSERT_TRUE(recorder);
    const auto events = recorder->calls("logCustomEvent");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].arguments["name"], "More than 1 mapViewControllers!");

    KLVMapViewControllerCounter::increaseMapViewControllerCounter();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[4], "There are 3 mapViewControllers alive together!!");
    EXPECT_EQ(reports(), 2u);

    // Going away reports nothing; with one left a new one is counted as a second again.
    KLVMapViewControllerCounter::decreaseMapViewControllerCounter();
    KLVMapViewControllerCounter::decreaseMapViewControllerCounter();
    EXPECT_EQ(KLVMapViewControllerCounter::count(), 1);
    EXPECT_EQ(reports(), 2u);
    KLVMapViewControllerCounter::increaseMapViewControllerCounter();
    EXPECT_EQ(lines.back(), warning);
    EXPECT_EQ(lines[lines.size() - 2], "There are 2 mapViewControllers alive together!!");
    EXPECT_EQ(reports(), 3u);
}

}  // namespace
}  // namespace kelvra::formtest
