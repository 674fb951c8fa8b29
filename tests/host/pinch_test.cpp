// Zoom from the desktop: Ctrl and the wheel, and a touchpad's zoom gesture, sent to the host's
// canvas as Qt events, become pinches of the view under the pointer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QWheelEvent>
#include <QWidget>

#include <cmath>

#include "app/ui_foundation/screens/klv_map_pins_details_view_controller.h"
#include "app/ui_foundation/screens/remote_image_view_controller.h"
#include "host/catalogue/catalogue.h"
#include "host/desktop_host.h"
#include "platform/map/view/map_view.h"
#include "platform/ui/navigation_controller.h"
#include "pump.h"
#include "virtual_clock.h"

namespace kelvra::host {
namespace {

// Widgets need a QApplication (offscreen) made before anything makes a plain GUI application.
class WidgetsEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // Qt allows one application object per process, so one that already exists is kept;
        // HostPinchTest::SetUp then checks that it is a full QApplication.
        if (QCoreApplication::instance()) return;
        // QApplication keeps references to argc and argv for its whole life, so these are static;
        // argc is 3 because the closing nullptr is not counted.
        static int argc = 3;
        static char name[] = "test_host";
        static char platform[] = "-platform";
        static char offscreen[] = "offscreen";
        static char* argv[] = {name, platform, offscreen, nullptr};
        new QApplication(argc, argv);
    }
};
// Registered during static initialisation, so SetUp runs before the first test; GoogleTest owns
// the object and deletes it.
[[maybe_unused]] auto* const widgetsEnvironment = ::testing::AddGlobalTestEnvironment(new WidgetsEnvironment);

class HostPinchTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(qobject_cast<QApplication*>(QCoreApplication::instance())); }
    // The catalogue's `spec` in a canvas, settled (images drawn, transitions over).
    std::shared_ptr<ViewController> open(const std::string& spec) {
        auto made = catalogue::makeWindow(spec, Size(375, 812));
        EXPECT_TRUE(made) << made.error().description;
        window = *made;
        canvas = makeHostCanvas(window, 375, 812, 2);
        advanceAndPump(clock, 30);
        window->layoutIfNeeded();
        // A cast to a reference throws std::bad_cast when the root is another kind of controller,
        // which ends the test as failed.
        return dynamic_cast<NavigationController&>(*window->rootViewController()).topViewController();
    }
    void ctrlWheel(QPointF at, int angle) {
        // Qt counts wheel angles in eighths of a degree: 120 is one 15-degree notch, and a
        // negative angle turns the other way.
        QWheelEvent e(at, at, QPoint(), QPoint(0, angle), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        // sendEvent delivers before it returns, so the event may live on the stack and a test can
        // read the new zoom at once.
        QApplication::sendEvent(canvas.get(), &e);
    }
    void gesture(Qt::NativeGestureType type, QPointF at, double value) {
        QNativeGestureEvent e(type, QPointingDevice::primaryPointingDevice(), 2, at, at, at, value, QPointF());
        QApplication::sendEvent(canvas.get(), &e);
    }

    // Members are destroyed in reverse order: the canvas goes before the window it was made for,
    // and the clock outlasts both.
    testing::ScopedVirtualClock clock;
    std::shared_ptr<Window> window;
    std::unique_ptr<QWidget> canvas;
};

TEST_F(HostPinchTest, CtrlWheelNotchesZoomTheRemoteImageAboutThePointerUpToFive) {
    auto screen = std::dynamic_pointer_cast<RemoteImageViewController>(open("system-screens:image"));
    ASSERT_TRUE(screen);
    ASSERT_TRUE(screen->image());
    auto& image = *screen->imageView();
    const Rect shown = image.convertRectToView(image.bounds(), nullptr);
    // Right of the centre on purpose: a 1.331 zoom about the centre would move the image point
    // under the pointer from 0.1 to about 0.075 of the width off centre.
    const QPointF pointer(shown.origin.x + shown.size.width * 0.6, shown.origin.y + shown.size.height * 0.5);
    const Point before = image.convertPointFromView(Point(pointer.x(), pointer.y()), nullptr);
    for (int i = 0; i < 3; ++i) ctrlWheel(pointer, 120);
    // Each notch multiplies the scale by 1.1, and 1.1 cubed is 1.331.
    EXPECT_NEAR(screen->scrollView()->zoomScale(), 1.331, 1e-9);
    const Point after = image.convertPointFromView(Point(pointer.x(), pointer.y()), nullptr);
    EXPECT_NEAR(after.x, before.x, 0.5) << "the image point under the pointer stays there";
    EXPECT_NEAR(after.y, before.y, 0.5);
    // Unbounded, 43 notches would give about 60; the limit of 5 is reached at the 17th, and the
    // rest must change nothing.
    for (int i = 0; i < 40; ++i) ctrlWheel(pointer, 120);
    EXPECT_EQ(screen->scrollView()->zoomScale(), 5);
    // Notches turned at the limit are not saved up: the first one back already lowers the scale to
    // about 4.545.
    ctrlWheel(pointer, -120);
    EXPECT_NEAR(screen->scrollView()->zoomScale(), 5 / 1.1, 1e-9);
}

TEST_F(HostPinchTest, ATouchpadZoomGestureZoomsTheMapAboutThePointer) {
    auto screen = std::dynamic_pointer_cast<KLVMapPinsDetailsViewController>(open("system-screens:pins"));
    ASSERT_TRUE(screen);
    auto& map = *screen->mapView();
    const Rect frame = map.convertRectToView(map.bounds(), nullptr);
    const QPointF pointer(frame.origin.x + frame.size.width * 0.3, frame.origin.y + frame.size.height * 0.6);
    const Point inMap = map.convertPointFromView(Point(pointer.x(), pointer.y()), nullptr);
    const float zoom = map.camera().zoom;
    const map::Coordinate under = map.projection().coordinateForPoint(inMap);

    gesture(Qt::BeginNativeGesture, pointer, 0);
    gesture(Qt::ZoomNativeGesture, pointer, 0.5);
    gesture(Qt::EndNativeGesture, pointer, 0);
    // The gesture's value is a relative change, so 0.5 scales by 1.5; a zoom level doubles the
    // scale, hence log2(1.5), about 0.585 levels.
    EXPECT_NEAR(map.camera().zoom, zoom + std::log2(1.5), 1e-4);
    // The same view point goes through the projection again, now with the zoomed camera.
    const map::Coordinate still = map.projection().coordinateForPoint(inMap);
    EXPECT_NEAR(still.latitude, under.latitude, 1e-6) << "the place under the pointer stays there";
    EXPECT_NEAR(still.longitude, under.longitude, 1e-6);
    EXPECT_FALSE(map.isGestureActive());
}

}  // namespace
}  // namespace kelvra::host
