// The two-thumb slider through the window's pointer: values set at once and taken onto the track,
// thumb centres, the minimum distance while dragging and the events a drag sends.

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/run_loop.h"
#include "platform/ui/range_slider.h"
#include "platform/ui/window.h"

namespace kelvra {
namespace {

class RangeSliderTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_shared<Window>(Rect(0, 0, 375, 812));
        slider = View::create<RangeSlider>(Rect(10, 100, 328, 40));  // a 300-point travel
        slider->setMinimumRange(0.1);
        slider->addAction([this](Control& c, unsigned) {
            auto& s = static_cast<RangeSlider&>(c);
            events.push_back({s.lowerValue(), s.upperValue()});
        }, ControlEvent::ValueChanged);
        window->addSubview(slider);
    }
    // From a point of the slider through to another, in four moves.
    void drag(Point from, Point to) {
        const Point a = slider->convertPointToView(from, window.get());
        const Point b = slider->convertPointToView(to, window.get());
        window->handlePointer(PointerPhase::Down, a);
        for (int i = 1; i <= 4; ++i) window->handlePointer(PointerPhase::Moved, a + (b - a) * (i / 4.0));
        window->handlePointer(PointerPhase::Up, b);
    }

    std::shared_ptr<Window> window;
    std::shared_ptr<RangeSlider> slider;
    std::vector<std::pair<double, double>> events;
};

TEST_F(RangeSliderTest, ValuesAreSetTogetherOntoTheTrackWithoutEvents) {
    struct Case {
        double lower, upper, wantLower, wantUpper;
    };
    const Case cases[] = {
        {0.2, 0.7, 0.2, 0.7},
        {-0.5, 1.125, 0, 1},
        {std::numeric_limits<double>::quiet_NaN(), 0.5, 0, 0.5},
    };
    for (const auto& c : cases) {
        slider->setLowerValue(c.lower, c.upper);
        EXPECT_DOUBLE_EQ(slider->lowerValue(), c.wantLower);
        EXPECT_DOUBLE_EQ(slider->upperValue(), c.wantUpper);
    }
    EXPECT_TRUE(events.empty());
    slider->setLowerValue(0, 1);
    EXPECT_EQ(slider->lowerCenter(), Point(14, 20));
    EXPECT_EQ(slider->upperCenter(), Point(314, 20));
    EXPECT_DOUBLE_EQ(slider->valueForX(164), 0.5);
}

TEST_F(RangeSliderTest, ADraggedThumbKeepsTheMinimumDistanceAndReportsEveryStep) {
    slider->setLowerValue(0.2, 0.5);
    drag(slider->lowerCenter(), slider->upperCenter() + Point(90, 0));
    EXPECT_NEAR(slider->lowerValue(), 0.4, 1e-9);
    EXPECT_DOUBLE_EQ(slider->upperValue(), 0.5);
    EXPECT_GE(events.size(), 2u);
    EXPECT_NEAR(events.back().first, 0.4, 1e-9);

    events.clear();
    drag(slider->upperCenter(), Point(1000, 20));  // past the end: the track's end
    EXPECT_DOUBLE_EQ(slider->upperValue(), 1);

    events.clear();
    drag(Point(250, 20), Point(100, 20));  // between the thumbs, near neither: nothing moves
    EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace kelvra
