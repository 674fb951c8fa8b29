// Controls through the window's pointer: button states and their titles and images, insets and
// hit slop, slider value events (continuous and not), switch, segments and page dots; template
// images in the tint colour and the baseline of a shrunk label.

#include "platform/foundation/run_loop.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/page_control.h"
#include "platform/ui/segmented_control.h"
#include "platform/ui/slider.h"
#include "platform/ui/switch.h"
#include "platform/ui/window.h"
#include "virtual_clock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvra {
namespace {

using testing::ScopedVirtualClock;

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override { window = std::make_shared<Window>(Rect(0, 0, 375, 812)); }
    void wait(double seconds) {
        clock.advance(seconds);
        while (RunLoop::runPending() > 0) {
        }
    }
    void tap(Point p) {
        window->handlePointer(PointerPhase::Down, p);
        window->handlePointer(PointerPhase::Up, p);
        wait(0.5);
    }
    void drag(Point from, const std::vector<Point>& through) {
        window->handlePointer(PointerPhase::Down, from);
        for (Point p : through) {
            wait(1.0 / 60);
            window->handlePointer(PointerPhase::Moved, p);
        }
        window->handlePointer(PointerPhase::Up, through.empty() ? from : through.back());
        wait(0.5);
    }

    ScopedVirtualClock clock;
    std::shared_ptr<Window> window;
};

Image solid(const Color& color, Size size = Size(20, 20)) { return Image::withColor(color, size, 1); }

TEST_F(ControlsTest, ButtonShowsTheTitleAndImageOfItsState) {
    auto button = Button::withType(Button::Type::Custom);
    button->setFrame(Rect(50, 50, 200, 44));
    window->addSubview(button);
    const Image normal = solid(Color::redColor()), selected = solid(Color::greenColor()), pressed = solid(Color::blueColor());
    button->setTitle("Normal", ControlState::Normal);
    button->setTitle("Selected", ControlState::Selected);
    button->setTitle("Off", ControlState::Disabled);
    button->setImage(normal, ControlState::Normal);
    button->setImage(selected, ControlState::Selected);
    button->setImage(pressed, ControlState::Highlighted);

    struct Case {
        bool selected, highlighted, enabled;
        const char* title;
        const Image* image;
    };
    const Case cases[] = {
        {false, false, true, "Normal", &normal},
        {true, false, true, "Selected", &selected},
        {false, true, true, "Normal", &pressed},
        {true, true, true, "Selected", &selected},  // selected and highlighted: the selected look
        {false, false, false, "Off", &normal},      // no disabled image: the normal one (dimmed)
    };
    for (const Case& c : cases) {
        button->setSelected(c.selected);
        button->setHighlighted(c.highlighted);
        button->setEnabled(c.enabled);
        SCOPED_TRACE(c.title);
        EXPECT_EQ(button->titleLabel().text(), c.title);
        EXPECT_EQ(button->currentImage()->isSameImage(*c.image), true);
    }
    button->setEnabled(true);
    button->setSelected(false);

    // Pressing highlights it while the finger is down and sends touch-up-inside on release.
    std::vector<unsigned> events;
    button->addAction([&](Control&, unsigned e) { events.push_back(e); }, ControlEvent::AllTouchEvents);
    window->handlePointer(PointerPhase::Down, Point(100, 70));
    EXPECT_TRUE(button->isHighlighted());
    EXPECT_TRUE(button->imageView().image()->isSameImage(pressed));
    window->handlePointer(PointerPhase::Up, Point(100, 70));
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_EQ(events, (std::vector<unsigned>{ControlEvent::TouchDown, ControlEvent::TouchUpInside}));
}

TEST_F(ControlsTest, ButtonLaysOutImageAndTitleWithinTheirInsets) {
    auto button = Button::withType(Button::Type::Custom);
    button->setImage(solid(Color::redColor(), Size(20, 20)), ControlState::Normal);
    button->setTitle("Go", ControlState::Normal);
    button->setFrame(Rect(0, 0, 200, 40));
    button->layoutIfNeeded();
    const double titleWidth = button->titleLabel().frame().size.width;
    const double groupX = (200 - 20 - titleWidth) / 2;
    EXPECT_EQ(button->imageView().frame(), Rect(groupX, 10, 20, 20));
    EXPECT_DOUBLE_EQ(button->titleLabel().frame().origin.x, groupX + 20);

    // A gap of 6 as the segment buttons make it: image 3 left, title 3 right.
    button->setImageEdgeInsets(EdgeInsets(0, -3, 0, 3));
    button->setTitleEdgeInsets(EdgeInsets(0, 3, 0, -3));
    button->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(button->imageView().frame().origin.x, groupX - 3);
    EXPECT_DOUBLE_EQ(button->titleLabel().frame().origin.x, groupX + 23);

    // Image insets shrink a large image: a 40 x 40 square with 10 on each side is drawn 20 x 20.
    auto arrow = Button::withType(Button::Type::Custom);
    arrow->setImage(solid(Color::blackColor(), Size(64, 64)), ControlState::Normal);
    arrow->setFrame(Rect(0, 0, 40, 40));
    arrow->setImageEdgeInsets(EdgeInsets(10, 10, 10, 10));
    arrow->layoutIfNeeded();
    EXPECT_EQ(arrow->imageView().frame(), Rect(10, 10, 20, 20));

    // Left alignment with content insets; fitting size adds the content insets only.
    button->setImageEdgeInsets({});
    button->setTitleEdgeInsets({});
    button->setContentEdgeInsets(EdgeInsets(4, 8, 4, 8));
    button->setContentHorizontalAlignment(ContentHorizontalAlignment::Left);
    button->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(button->imageView().frame().origin.x, 8);
    EXPECT_EQ(button->sizeThatFits(Size(0, 0)).width, 20 + titleWidth + 16);
    EXPECT_EQ(Button::withType(Button::Type::Custom)->sizeThatFits(Size(0, 0)), Size(30, 34));
}

TEST_F(ControlsTest, HitSlopWidensTheTouchArea) {
    auto button = Button::withType(Button::Type::Custom);
    button->setFrame(Rect(100, 100, 40, 40));
    window->addSubview(button);
    int taps = 0;
    button->addAction([&](Control&, unsigned) { ++taps; }, ControlEvent::TouchUpInside);
    tap(Point(91, 120));
    EXPECT_EQ(taps, 0);
    button->setHitSlop(EdgeInsets(10, 10, 10, 10));
    tap(Point(91, 120));
    tap(Point(89, 120));
    EXPECT_EQ(taps, 1);
}

TEST_F(ControlsTest, SliderSendsValueChangesWhileDraggingWhenContinuous) {
    auto slider = View::create<Slider>(Rect(20, 100, 300, 31));
    slider->setMinimumValue(0);
    slider->setMaximumValue(10);
    slider->setValue(0);
    window->addSubview(slider);
    std::vector<float> values;
    slider->addAction([&](Control& c, unsigned) { values.push_back(static_cast<Slider&>(c).value()); }, ControlEvent::ValueChanged);
    // The thumb's centre travels from x 34 to 306 (in the window): 272 points for 10.
    const Rect thumb = slider->thumbRectForBounds(slider->bounds(), slider->trackRectForBounds(slider->bounds()), 0);
    const double start = 20 + thumb.midX();
    drag(Point(start, 115), {Point(start + 27.2, 115), Point(start + 136, 115), Point(start + 400, 115)});
    ASSERT_EQ(values.size(), 3u);
    EXPECT_NEAR(values[0], 1.0f, 1e-4);
    EXPECT_NEAR(values[1], 5.0f, 1e-4);
    EXPECT_EQ(values[2], 10.0f);  // clamped at the end of the track

    // Not continuous: one event when the finger lifts.
    values.clear();
    slider->setContinuous(false);
    const double at = 20 + slider->thumbRectForBounds(slider->bounds(), slider->trackRectForBounds(slider->bounds()), 10).midX();
    drag(Point(at, 115), {Point(at - 27.2, 115), Point(at - 54.4, 115)});
    ASSERT_EQ(values.size(), 1u);
    EXPECT_NEAR(values[0], 8.0f, 1e-4);
    // A touch on the track away from the thumb moves nothing; setValue sends nothing.
    values.clear();
    drag(Point(40, 115), {Point(60, 115)});
    slider->setValue(3);
    EXPECT_TRUE(values.empty());
    slider->setValue(99);
    EXPECT_EQ(slider->value(), 10.0f);
}

TEST_F(ControlsTest, SwitchSegmentsAndPagesFollowTaps) {
    auto toggle = View::create<Switch>(Rect(10, 10, 51, 31));
    auto segments = View::create<SegmentedControl>(std::vector<std::string>{"A", "B", "C", "D"});
    segments->setFrame(Rect(10, 60, 200, 32));
    segments->setEnabledForSegment(false, 3);
    auto pages = View::create<PageControl>();
    pages->setNumberOfPages(3);
    pages->setFrame(Rect(10, 120, 200, 37));
    for (auto v : std::vector<std::shared_ptr<View>>{toggle, segments, pages}) window->addSubview(v);
    std::vector<std::string> log;
    toggle->addAction([&](Control&, unsigned) { log.push_back(toggle->isOn() ? "on" : "off"); }, ControlEvent::ValueChanged);
    segments->addAction([&](Control&, unsigned) { log.push_back("segment " + std::to_string(segments->selectedSegmentIndex())); },
                        ControlEvent::ValueChanged);
    pages->addAction([&](Control&, unsigned) { log.push_back("page " + std::to_string(pages->currentPage())); }, ControlEvent::ValueChanged);

    tap(Point(30, 25));
    toggle->setOn(false);  // no event from a program's change
    tap(Point(10 + 125, 76));  // third segment
    tap(Point(10 + 190, 76));  // disabled fourth segment: nothing
    tap(Point(10 + 190, 138));  // right of the current dot: next page
    tap(Point(10 + 190, 138));
    tap(Point(10 + 190, 138));  // already the last page
    EXPECT_EQ(log, (std::vector<std::string>{"on", "segment 2", "page 1", "page 2"}));
    EXPECT_EQ(PageControl::sizeForNumberOfPages(3), Size(39, 37));
}

TEST_F(ControlsTest, TemplateImagesTakeTheTintAndLabelsPlaceTheirTextAsThePhoneDoes) {
    auto view = View::create<ImageView>(solid(Color::blackColor(), Size(10, 10)));
    view->setRenderingMode(ImageRenderingMode::AlwaysTemplate);
    view->setTintColor(Color::fromHex(0xFF9500));
    const Image drawn = renderViewToImage(*view, 1);
    const auto pixel = drawn.pixelColor(5, 5);
    ASSERT_TRUE(pixel.has_value());
    EXPECT_NEAR(pixel->red, 1.0, 0.02);
    EXPECT_NEAR(pixel->green, 0x95 / 255.0, 0.02);

    auto label = View::create<Label>(Rect(0, 0, 80, 40));
    label->setFont(Font::systemFont(20));
    label->setText("A text far too wide for the label");
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumScaleFactor(0.3);
    const Rect centred = [&] {
        label->setBaselineAdjustment(BaselineAdjustment::AlignCenters);
        return label->textRect();
    }();
    label->setBaselineAdjustment(BaselineAdjustment::AlignBaselines);
    const Rect baseline = label->textRect();
    label->setBaselineAdjustment(BaselineAdjustment::None);
    const Rect top = label->textRect();
    EXPECT_NEAR(centred.midY(), 20, 0.5);
    EXPECT_GT(baseline.origin.y, centred.origin.y);  // dropped to the full-size baseline
    EXPECT_LT(top.origin.y, centred.origin.y);       // at the full-size text's top

    // A line taller than a short label overflows it evenly, not downwards only.
    auto shortLabel = View::create<Label>(Rect(0, 30, 120, 12));
    shortLabel->setFont(Font::systemFont(17));
    shortLabel->setText("Wind gusts, knots");
    const Rect line = shortLabel->textRect();
    EXPECT_GT(line.size.height, 12);
    EXPECT_NEAR(line.midY(), 6, 0.01);
}

}  // namespace
}  // namespace kelvra
