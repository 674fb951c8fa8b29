/*
 * Checks the slider row: snapping, the title, layout, and the colours and pictures of its track. A
 * row is built by sliderRow with its style inside the view model, then shown by makeCell. Moving
 * the thumb makes the cell snap the value, rewrite the title and send the value to the bus, whose
 * adopted handler stores it in the view model. The track colours come from functions in the style
 * that are sampled over the row's range.
 */
#include "app/form/cells/segments/klv_slider_cell.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>

#include "../form_fixture.h"
#include "segment_fixture.h"

namespace kelvra::formtest {
namespace {

// %g drops trailing zeros and keeps six significant digits, so 3 gives "3" and the float nearest
// to 2.37 still gives "2.37".
std::string formatted(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return text;
}

std::shared_ptr<KLVSliderCellStyle> sliderStyle() {
    auto s = std::make_shared<KLVSliderCellStyle>();
    s->contentInsets = {10, 16, 10, 16};
    s->imageToTitleGap = 8;
    s->titleToSliderGap = 12;
    s->sliderHeight = 4;
    s->valueAttributes = textAttributes(Font::systemFont(20), makeColor(Color::whiteColor()));
    s->unitAttributes = textAttributes(Font::systemFont(12), makeColor(Color::whiteColor()));
    // Red grows with the value and reaches full strength at 40, the top of the range in sliderRow.
    s->trackMinColorFunctor = [](double v) -> std::optional<Color> { return Color(v / 40, 0, 0, 1); };
    s->trackMaxColorFunctor = [](double) -> std::optional<Color> { return Color::withWhite(1, 0.1); };
    return s;
}

// A step of 0 turns snapping off. Each row gets a style of its own, so a test may replace its
// functions without touching another row.
std::shared_ptr<KLVSliderViewModel> sliderRow(float step) {
    auto vm = std::make_shared<KLVSliderViewModel>();
    vm->minValue = 0;
    vm->maxValue = 40;
    vm->value = 10;
    vm->step = step;
    vm->unitsString = " kn";
    vm->valueToString = formatted;
    vm->style = sliderStyle();
    return vm;
}

class SliderCellTest : public FormFixture {
protected:
    std::shared_ptr<KLVSliderCell> makeCell(const std::shared_ptr<KLVSliderViewModel>& vm, bool withBus = true) {
        auto cell = View::create<KLVSliderCell>(Rect(0, 0, 375, 100));
        window->addSubview(cell);
        cell->setViewModel(vm);
        if (withBus) {
            // The handlers are taken over so that a reported value is also stored in the view
            // model. Without the bus the row keeps its old value.
            bus->adopt(vm);
            cell->setActionsDelegate(bus);
        }
        cell->layoutIfNeeded();
        return cell;
    }
    // The event carries no value, so the slider must hold the new one before the event is sent.
    static void drop(KLVSliderCell& cell, float value) {
        cell.slider()->setValue(value);
        cell.slider()->sendActionsForControlEvents(ControlEvent::ValueChanged);
    }
    // A missing text reads as an empty string, so the tests do not tell the two apart.
    static std::string title(const KLVSliderCell& cell) {
        const auto text = cell.titleLabel()->attributedText();
        return text ? text->string() : std::string();
    }
    std::shared_ptr<RecordingBus> bus = std::make_shared<RecordingBus>();
};

TEST_F(SliderCellTest, MovingTheThumbSnapsShowsAndReportsTheValue) {
    struct Case {
        float step;
        float dropAt;
        float expected;
    };
    // The value goes to the nearest multiple of the step, and a half goes up: 1.25 is 2.5 steps of
    // 0.5, which becomes 3 steps, or 1.5. With step 0 the value 2.37 stays as it is.
    for (const Case& c : {Case{1, 2.5f, 3}, Case{1, 2.49f, 2}, Case{0.5f, 1.25f, 1.5f}, Case{0, 2.37f, 2.37f}}) {
        bus = std::make_shared<RecordingBus>();
        auto vm = sliderRow(c.step);
        auto cell = makeCell(vm);
        drop(*cell, c.dropAt);
        EXPECT_FLOAT_EQ(cell->slider()->value(), c.expected) << c.dropAt;
        EXPECT_EQ(title(*cell), formatted(c.expected) + " kn") << c.dropAt;
        ASSERT_EQ(bus->sent.size(), 1u);
        EXPECT_EQ(bus->sent[0].name, "sliderChangedValue");
        // The cast matches the exact type, so the value must be sent as a float; a double would
        // throw here.
        EXPECT_EQ(std::any_cast<float>(bus->sent[0].userData), c.expected) << c.dropAt;
        EXPECT_EQ(vm->value, c.expected) << "the row's own handler stores the value";
    }
}

TEST_F(SliderCellTest, WithoutDelegateTheViewModelKeepsItsValue) {
    auto vm = sliderRow(1);
    auto cell = makeCell(vm, false);
    drop(*cell, 7.6f);
    EXPECT_EQ(cell->slider()->value(), 8);
    EXPECT_EQ(title(*cell), "8 kn");
    EXPECT_EQ(vm->value, 10);
}

TEST_F(SliderCellTest, TitleIsValueThenUnit) {
    struct Case {
        bool formatter;
        std::optional<std::string> units;
        std::string expected;
    };
    // Value and unit are independent: either one may be missing without affecting the other, and
    // with neither the title is empty.
    for (const Case& c : {Case{true, " kn", "10 kn"}, Case{false, " kn", " kn"}, Case{false, std::nullopt, ""},
                          Case{true, std::nullopt, "10"}}) {
        auto vm = sliderRow(1);
        vm->unitsString = c.units;
        if (!c.formatter) vm->valueToString = nullptr;
        EXPECT_EQ(title(*makeCell(vm)), c.expected);
    }
}

TEST_F(SliderCellTest, LayoutWithoutPicture) {
    auto vm = sliderRow(1);
    auto cell = makeCell(vm);
    // The empty picture keeps its place at zero width.
    EXPECT_EQ(cell->imageView()->frame().size.width, 0);
    // The side inset 16 and the gap of 8 after the picture both remain, even though the picture
    // has no width.
    EXPECT_EQ(cell->titleLabel()->convertRectToView(cell->titleLabel()->bounds(), &cell->contentView()).origin.x, 16 + 8);
    const Rect slider = cell->slider()->frame();
    EXPECT_EQ(slider.origin.x, 16);
    EXPECT_EQ(slider.size.width, 375 - 32);
    // Above the slider lie the top inset 10, the title and the gap of 12.
    EXPECT_NEAR(slider.origin.y, 10 + cell->titleLabel()->frame().size.height + 12, 0.5);
    EXPECT_NEAR(cell->sizeThatFits(Size(375, std::numeric_limits<double>::infinity())).height, slider.maxY() + 10, 0.5);
}

TEST_F(SliderCellTest, TrackColoursSampleTheRange) {
    auto vm = sliderRow(1);
    std::vector<double> sampled;
    vm->style->trackMinColorFunctor = [&sampled](double v) -> std::optional<Color> {
        sampled.push_back(v);
        return v < 20 ? std::optional<Color>(Color::blackColor()) : std::nullopt;
    };
    auto cell = makeCell(vm);
    // Ten samples start at the minimum and go up by a tenth of the range, here 4. The maximum of
    // 40 is not sampled.
    EXPECT_EQ(sampled, (std::vector<double>{0, 4, 8, 12, 16, 20, 24, 28, 32, 36}));
    ASSERT_TRUE(cell->slider()->trackMinColors());
    // The function gives no colour from 20 upwards, 20 included, so the samples 0, 4, 8, 12 and 16
    // remain.
    EXPECT_EQ(cell->slider()->trackMinColors()->size(), 5u);  // no colour above 20 is skipped
    EXPECT_EQ(cell->slider()->trackMaxColors()->size(), 10u);

    // A range of one value: ten samples of it.
    sampled.clear();
    auto flat = sliderRow(1);
    flat->minValue = flat->maxValue = 12;
    // The same function writes to the same list, which was emptied just before, so it holds only
    // this row's samples.
    flat->style->trackMinColorFunctor = vm->style->trackMinColorFunctor;
    makeCell(flat);
    EXPECT_EQ(sampled, std::vector<double>(10, 12));

    // No functions at all: both sides empty, the title still works.
    auto bare = sliderRow(1);
    bare->style->trackMinColorFunctor = nullptr;
    bare->style->trackMaxColorFunctor = nullptr;
    auto bareCell = makeCell(bare);
    // A missing function gives an empty list and not a null one, which the dereference here relies
    // on.
    EXPECT_TRUE(bareCell->slider()->trackMinColors()->empty());
    EXPECT_TRUE(bareCell->slider()->trackMaxColors()->empty());
    EXPECT_EQ(title(*bareCell), "10 kn");
}

TEST_F(SliderCellTest, TrackPicturesAreRedrawnOnlyForNewSizesOrColours) {
    auto cell = makeCell(sliderRow(1));
    KLVGradientSlider& slider = *cell->slider();
    // The first layout has already drawn the track, so the checks count from here.
    const int before = slider.trackRedrawCount();
    slider.setNeedsLayout();
    slider.layoutIfNeeded();
    EXPECT_EQ(slider.trackRedrawCount(), before);
    slider.setTrackMinColors(slider.trackMinColors());  // the same array
    EXPECT_EQ(slider.trackRedrawCount(), before);
    Rect frame = slider.frame();
    frame.size.width -= 20;
    slider.setFrame(frame);
    slider.layoutIfNeeded();
    // One change of width costs one redraw, counted once for the slider and not once for each side
    // of the track.
    EXPECT_EQ(slider.trackRedrawCount(), before + 1);
    EXPECT_EQ(slider.cachedSize(), frame.size);
    ASSERT_TRUE(slider.minimumTrackImageForState(ControlState::Normal));
    EXPECT_EQ(slider.minimumTrackImageForState(ControlState::Normal)->size().height, 1);
}

TEST_F(SliderCellTest, TrackHeightIsCappedByTheBounds) {
    KLVGradientSlider slider;
    slider.setTrackHeight(22);
    // The track asks for 22 points but gets the 10 that the bounds offer.
    EXPECT_EQ(slider.trackRectForBounds(Rect(0, 0, 100, 10)).size.height, 10);
    const Rect track = slider.trackRectForBounds(Rect(0, 0, 100, 40));
    EXPECT_EQ(track.size.height, 22);
    // The track is centred in the height: (40 - 22) / 2 = 9.
    EXPECT_EQ(track.origin.y, 9);
}

TEST_F(SliderCellTest, ViewModelValueOutsideTheRangeIsShownClamped) {
    auto vm = sliderRow(1);
    vm->value = 55;
    auto cell = makeCell(vm);
    EXPECT_EQ(cell->slider()->value(), 40);
    // Clamping affects only what is shown; the view model keeps 55 until a change is reported.
    EXPECT_EQ(vm->value, 55);
    // Setting the same row again reloads it.
    vm->unitsString = " m/s";
    // The segment cell ignores a view model object it already has, but this cell must not: the new
    // unit shows only because the row is loaded again.
    cell->setViewModel(vm);
    EXPECT_EQ(title(*cell), "40 m/s");
}

}  // namespace
}  // namespace kelvra::formtest
