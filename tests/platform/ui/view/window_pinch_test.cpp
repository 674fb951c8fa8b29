// The window's pinches (a touchpad's zoom gesture, Ctrl and the wheel): which view takes them, and
// the zooming scroll view zooming about the pointer within its limits.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/ui/window.h"
#include "platform/ui/zooming_scroll_view.h"

namespace kelvra {
namespace {

// Records the pinches it takes.
class PinchProbe : public View, public PinchTarget {
public:
    using View::View;
    bool acceptsPinch() const override { return accepts; }
    void pinch(GestureRecognizerState phase, double scale, Point focus) override {
        phases.push_back(phase);
        scales.push_back(scale);
        foci.push_back(focus);
    }
    bool accepts = true;
    std::vector<GestureRecognizerState> phases;
    std::vector<double> scales;
    std::vector<Point> foci;
};

TEST(WindowPinchTest, TheInnermostViewThatAcceptsTakesTheWholePinch) {
    auto window = View::create<Window>(Rect(0, 0, 375, 812));
    auto outer = View::create<PinchProbe>(Rect(0, 100, 375, 500));
    auto inner = View::create<PinchProbe>(Rect(50, 50, 200, 200));
    auto plain = View::create(Rect(10, 10, 50, 50));
    inner->addSubview(plain);
    outer->addSubview(inner);
    window->addSubview(outer);

    // Over a plain view inside the inner probe: the inner one, with the focus in its coordinates;
    // the later phases follow it even when the pointer leaves it.
    EXPECT_TRUE(window->handlePinch(GestureRecognizerState::Began, Point(70, 170), 1));
    EXPECT_TRUE(window->handlePinch(GestureRecognizerState::Changed, Point(300, 500), 1.5));
    EXPECT_TRUE(window->handlePinch(GestureRecognizerState::Ended, Point(300, 500), 1.5));
    EXPECT_EQ(inner->phases, (std::vector<GestureRecognizerState>{GestureRecognizerState::Began, GestureRecognizerState::Changed,
                                                                   GestureRecognizerState::Ended}));
    EXPECT_EQ(inner->foci.front(), Point(20, 20));
    EXPECT_EQ(inner->scales[1], 1.5);
    EXPECT_TRUE(outer->phases.empty());
    EXPECT_FALSE(window->handlePinch(GestureRecognizerState::Changed, Point(70, 170), 2)) << "no pinch runs";

    // One that does not accept now passes the pinch out; outside every probe nothing takes it.
    inner->accepts = false;
    EXPECT_TRUE(window->handlePinch(GestureRecognizerState::Began, Point(70, 170), 1));
    EXPECT_EQ(outer->phases.size(), 1u);
    EXPECT_EQ(outer->foci.front(), Point(70, 70));
    window->handlePinch(GestureRecognizerState::Cancelled, Point(70, 170), 1);
    EXPECT_FALSE(window->handlePinch(GestureRecognizerState::Began, Point(70, 700), 1));
}

TEST(WindowPinchTest, WheelNotchesZoomTheScrollViewAboutThePointerUpToItsMaximum) {
    auto window = View::create<Window>(Rect(0, 0, 375, 812));
    auto scroller = View::create<ZoomingScrollView>();
    scroller->setFrame(Rect(0, 100, 375, 600));
    auto content = View::create(Rect(0, 0, 375, 600));
    scroller->addSubview(content);
    scroller->setContentSize(Size(375, 600));
    scroller->setZoomViewProvider([raw = content.get()] { return raw; });
    scroller->setMinimumZoomScale(1);
    scroller->setMaximumZoomScale(5);
    window->addSubview(scroller);

    const Point pointer(200, 400);  // (200, 300) in the scroller
    auto underPointer = [&] {
        return content->convertPointFromView(pointer, nullptr);
    };
    const Point before = underPointer();
    EXPECT_TRUE(window->handleZoomWheel(pointer, 3));
    EXPECT_NEAR(scroller->zoomScale(), 1.331, 1e-9);
    EXPECT_NEAR(underPointer().x, before.x, 1e-6);
    EXPECT_NEAR(underPointer().y, before.y, 1e-6);
    EXPECT_FALSE(scroller->isZooming());

    window->handleZoomWheel(pointer, -1);
    EXPECT_NEAR(scroller->zoomScale(), 1.21, 1e-9);
    for (int i = 0; i < 30; ++i) window->handleZoomWheel(pointer, 1);
    EXPECT_EQ(scroller->zoomScale(), 5);
    for (int i = 0; i < 60; ++i) window->handleZoomWheel(pointer, -1);
    EXPECT_EQ(scroller->zoomScale(), 1);

    // Without room between its limits it takes no pinch.
    scroller->setMaximumZoomScale(1);
    EXPECT_FALSE(window->handleZoomWheel(pointer, 1));
}

}  // namespace
}  // namespace kelvra
