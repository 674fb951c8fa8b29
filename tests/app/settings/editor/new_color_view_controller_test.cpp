// The speed colour editor: the square's pixels, the speed scale per unit, what OK hands back, and
// how touches on the square and the hue bar change the colour.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "app/core/yq_session.h"
#include "app/forecast/units.h"
#include "app/settings/editor/klv_new_color_view_controller.h"
#include "platform/ui/window.h"

namespace kelvra {
namespace {

// Checks the speed colour editor from three sides: its pixel function, the editor itself and the
// picker inside it. The pixel tests recompute the square's bytes with plain integer arithmetic and
// compare. The editor tests set a wind unit in the shared session, build and lay out an editor,
// give it a step or a new item, then press OK or Cancel and read what the recording delegate
// received. The picker tests send pointer events through a real window, so the picker must be a
// laid out subview before the first touch.
struct Result {
    Color color;
    float speedMS;
    KLVColorItem original;
};

class RecordingEditorDelegate final : public NewColorPrototol {
public:
    void didSelectColor(const Color& color, float speedMS, const KLVColorItem& original) override {
        results.push_back({color, speedMS, original});
    }
    void dismissNewColorVC() override { ++dismissals; }
    std::vector<Result> results;
    int dismissals = 0;
};

class RecordingPickerDelegate final : public GradientContainerProtocol {
public:
    void colorChanged(const Color& color) override { colors.push_back(color); }
    std::vector<Color> colors;
};

// Pixels lie row by row, four bytes each, and the fourth byte is dropped. Pixel (0, 255) of a 256
// wide square starts at byte 255 × 256 × 4 = 261120. Both coordinates must stay below
// KLVSquareSide, because the index is not checked.
std::array<int, 3> pixelAt(const std::vector<std::uint8_t>& pixels, int x, int y) {
    const std::size_t at = (static_cast<std::size_t>(y) * KLVSquareSide + x) * 4;
    return {pixels[at], pixels[at + 1], pixels[at + 2]};
}

TEST(SaturationBrightnessSquare, CornersAndBottomRowOfTheRedHue) {
    const auto pixels = KLVSaturationBrightnessSquarePixels(0);
    // White comes out as 254, not 255: the top row is scaled by 255 / 256, and 255 × 255 / 256
    // rounds down to 254.
    EXPECT_EQ(pixelAt(pixels, 0, 0), (std::array<int, 3>{254, 254, 254}));
    EXPECT_EQ(pixelAt(pixels, 255, 0), (std::array<int, 3>{254, 0, 0}));
    for (int x = 0; x < KLVSquareSide; ++x) EXPECT_EQ(pixelAt(pixels, x, 255), (std::array<int, 3>{0, 0, 0})) << x;
    // Hue 1 closes the circle and must give the same bytes as hue 0.
    EXPECT_EQ(KLVSaturationBrightnessSquarePixels(1), pixels);
}

TEST(SaturationBrightnessSquare, EveryPixelFollowsTheIntegerFormula) {
    // The running product must give floor(S × (255 − r) / 256) in every row, for hues of every sector.
    for (float hue : {0.1f, 0.3f, 0.45f, 0.6f, 0.75f, 0.95f}) {
        const auto pixels = KLVSaturationBrightnessSquarePixels(hue);
        // The hue circle has six sectors, and x holds the sector plus the position in it. Hue 0.1
        // gives x = 0.6 and q = 1 − |0.6 − 1| = 0.6, so sector 0 yields the pure colour {1, 0.6,
        // 0}.
        const float x = hue * 6;
        const float q = 1 - std::fabs(std::fmod(x, 2.0f) - 1);
        const float parts[6][3] = {{1, q, 0}, {q, 1, 0}, {0, 1, q}, {0, q, 1}, {q, 0, 1}, {1, 0, q}};
        // The cap keeps a hue of 1, where x is 6, inside the six rows of the table.
        const float* part = parts[std::min(5, static_cast<int>(x))];
        for (int channel = 0; channel < 3; ++channel) {
            // How far this channel falls between the white left edge and the pure colour on the
            // right: 0 for a part of 1, 255 for a part of 0. The cast cuts off the fraction, and
            // the expected bytes depend on that.
            const unsigned d = static_cast<unsigned>((1 - part[channel]) * 255);
            // Steps of 15 and 17 both divide 255, so the first and last column and row are among
            // the samples.
            for (unsigned column = 0; column < 256; column += 15)
                for (unsigned row = 0; row < 256; row += 17) {
                    const unsigned start = 255 - column * d / 255;
                    ASSERT_EQ(pixelAt(pixels, column, row)[channel], static_cast<int>(start * (255 - row) / 256))
                        << hue << " " << channel << " " << column << " " << row;
                }
        }
    }
}

class NewColorEditorTest : public ::testing::Test {
protected:
    // The session outlives a test, so a unit left behind would change the scale of the next one.
    void TearDown() override { YQSession::session()->setWindSpeedUnit(KLVWindSpeedUnitMS); }

    // The unit goes into the session before the editor exists, so the scale is in that unit
    // whenever the editor reads it. The first layout is done here too; later changes need layOut.
    std::shared_ptr<NewColorViewController> makeEditor(int unit) {
        YQSession::session()->setWindSpeedUnit(unit);
        auto editor = std::make_shared<NewColorViewController>();
        editor->setDelegate(delegate);
        editor->view()->setFrame(Rect(0, 0, 375, 667));
        editor->view()->layoutIfNeeded();
        return editor;
    }
    // The editor's view was already laid out in makeEditor, so it has to be marked again or the
    // pass would skip it. The scale is then laid out by itself, before its label and selected
    // index are read.
    void layOut(NewColorViewController& editor) {
        editor.view()->setNeedsLayout();
        editor.view()->layoutIfNeeded();
        editor.valuesView().layoutIfNeeded();
    }

    std::shared_ptr<RecordingEditorDelegate> delegate = std::make_shared<RecordingEditorDelegate>();
};

TEST_F(NewColorEditorTest, TheScaleRunsToFortyMetresPerSecondAndItsLastValueReturnsExactlyForty) {
    struct Case {
        int unit;
        std::size_t count;
        double last;
    };
    // In knots 40 m/s is about 77.6, which rounds up to 78, and converting 78 back would give
    // slightly more than 40. Beaufort 12 likewise names a range, not one speed. The last value
    // therefore has to map to exactly 40.
    for (const Case& c : {Case{KLVWindSpeedUnitMS, 81, 40}, Case{KLVWindSpeedUnitBeaufort, 13, 12},
                          Case{KLVWindSpeedUnitKnots, 79, 78}}) {
        delegate->results.clear();
        auto editor = makeEditor(c.unit);
        ASSERT_EQ(editor->speedValues().size(), c.count) << c.unit;
        EXPECT_EQ(editor->speedValues().front(), 0);
        EXPECT_EQ(editor->speedValues().back(), c.last);
        EXPECT_EQ(editor->valuesView().labelViews().size(), c.count);
        editor->configureForNewItem();
        // Set after configuring, because a new item starts at speed zero.
        editor->valuesView().setCurrentValue(c.last);
        EXPECT_EQ(editor->valuesView().currentValue(), c.last);
        editor->okTapped();
        ASSERT_EQ(delegate->results.size(), 1u) << c.unit;
        EXPECT_EQ(delegate->results[0].speedMS, 40.0f) << c.unit;
    }
}

TEST_F(NewColorEditorTest, AStepInKnotsShowsItsRoundedValueAndOkReturnsThatValueInMetresPerSecond) {
    auto editor = makeEditor(KLVWindSpeedUnitKnots);
    const Color own(0.2, 0.4, 0.6, 0.83);
    // At about 1.94 knots to the metre per second, 12.3 m/s is 23.9 knots and shows as 24. OK then
    // returns 24 / 1.94 = 12.37, not the 12.3 that was put in.
    auto step = KLVWindTablePreferencesColorItem::initWithSpeedMS(12.3, own);
    editor->configureWithItem(step);
    layOut(*editor);
    EXPECT_EQ(editor->valuesView().currentValue(), 24);
    // The knot scale starts at zero and runs in steps of one, so index and value agree.
    EXPECT_EQ(editor->valuesView().selectedIndex(), 24);
    EXPECT_EQ(editor->valuesView().currentValueLabel().text(), "24");
    editor->okTapped();
    ASSERT_EQ(delegate->results.size(), 1u);
    EXPECT_NEAR(delegate->results[0].speedMS, 12.37, 0.01);
    // Untouched, the picker hands back the step's own colour, alpha included.
    EXPECT_EQ(delegate->results[0].color, own);
    EXPECT_EQ(delegate->results[0].original, step);
    EXPECT_EQ(delegate->dismissals, 1);
}

TEST_F(NewColorEditorTest, ANewStepReturnsRedAtZeroAndCancelOrNoColourReturnsNothing) {
    auto editor = makeEditor(KLVWindSpeedUnitMS);
    editor->configureForNewItem();
    layOut(*editor);
    editor->okTapped();
    ASSERT_EQ(delegate->results.size(), 1u);
    EXPECT_EQ(delegate->results[0].color, Color::redColor());
    EXPECT_EQ(delegate->results[0].speedMS, 0.0f);
    // A null original is how the delegate can tell a new step from an edited one.
    EXPECT_EQ(delegate->results[0].original, nullptr);

    editor->cancelTapped();
    // Without a configure call the editor has no colour, so OK reports no result but still
    // dismisses.
    auto unconfigured = makeEditor(KLVWindSpeedUnitMS);
    unconfigured->okTapped();
    EXPECT_EQ(delegate->results.size(), 1u);
    // One for the first OK, one for Cancel and one for the OK without a colour.
    EXPECT_EQ(delegate->dismissals, 3);
}

TEST_F(NewColorEditorTest, AnyPickRebuildsTheColourWithFullAlpha) {
    auto editor = makeEditor(KLVWindSpeedUnitMS);
    editor->configureWithItem(KLVWindTablePreferencesColorItem::initWithSpeedMS(5, Color(0, 0, 1, 0.5)));
    editor->gradientContainerView().setBrightnessComponent(0.5);
    // The test makes the call that the picker would make to its delegate, so the editor takes over
    // the changed colour.
    editor->colorChanged(editor->gradientContainerView().currentColor());
    editor->okTapped();
    ASSERT_EQ(delegate->results.size(), 1u);
    // Half brightness turns blue into 0.5, and the step's alpha of 0.5 is replaced by 1.
    EXPECT_TRUE(delegate->results[0].color.nearlyEquals(Color(0, 0, 0.5, 1), 1e-9)) << delegate->results[0].color;
    EXPECT_EQ(delegate->results[0].speedMS, 5.0f);
}

// A single value leaves no distance between neighbours to scroll by. The write must still be kept,
// and the offset must stay at zero.
TEST(ValuesViewTest, FewerThanTwoValuesOnlyStoreTheWrite) {
    ValuesView scale(Rect(0, 0, 300, 80));
    EXPECT_EQ(scale.currentValue(), 0);
    scale.setValues({7});
    scale.setCurrentValue(7);
    scale.layoutIfNeeded();
    EXPECT_EQ(scale.currentValue(), 7);
    EXPECT_EQ(scale.scrollView().contentOffset().x, 0);
}

class PickerTouchTest : public ::testing::Test {
protected:
    void SetUp() override {
        picker = std::make_shared<GradientContainerView>();
        picker->setFrame(Rect(0, 0, 320, 366));  // square 8, 8, 256 x 300; bar at 272
        picker->setDelegate(&recorder);
        // Configuring does not reach the recorder: the first touch in the tests below is also the
        // first recorded colour.
        picker->configureWithPredeffinedColors({Color::redColor(), Color::blueColor()}, std::nullopt);
        window->addSubview(picker);
        window->layoutIfNeeded();
    }
    std::shared_ptr<Window> window = std::make_shared<Window>(Rect(0, 0, 320, 480));
    std::shared_ptr<GradientContainerView> picker;
    RecordingPickerDelegate recorder;
};

TEST_F(PickerTouchTest, ATouchOnTheSquareSetsSaturationAndBrightnessUntilItLeavesTheSquare) {
    // The offsets are taken from the square's corner at 8, 8. Saturation is 64 / 256 = 0.25, and
    // brightness falls downwards, so it is 1 − 75 / 300 = 0.75.
    window->handlePointer(PointerPhase::Down, Point(8 + 64, 8 + 75));
    EXPECT_DOUBLE_EQ(picker->saturationComponent(), 0.25);
    EXPECT_DOUBLE_EQ(picker->brightnessComponent(), 0.75);
    ASSERT_EQ(recorder.colors.size(), 1u);
    window->handlePointer(PointerPhase::Moved, Point(8 + 128, 8 + 150));
    EXPECT_DOUBLE_EQ(picker->saturationComponent(), 0.5);
    ASSERT_EQ(recorder.colors.size(), 2u);
    // Off the square (over the hue bar): nothing changes and the delegate hears nothing.
    window->handlePointer(PointerPhase::Moved, Point(290, 8 + 10));
    // An offset of 255.5 lies within the 256 point width, yet it already counts as off the square.
    window->handlePointer(PointerPhase::Moved, Point(8 + 255.5, 8 + 10));
    EXPECT_DOUBLE_EQ(picker->saturationComponent(), 0.5);
    // The drag passed over the hue bar, but it began on the square and so must not move the hue.
    EXPECT_DOUBLE_EQ(picker->hueComponent(), 0);
    EXPECT_EQ(recorder.colors.size(), 2u);
    window->handlePointer(PointerPhase::Up, Point(290, 18));
}

TEST_F(PickerTouchTest, ATouchOnTheBarSetsTheHueAndItsBottomGivesHueOne) {
    // The bar is as tall as the square, so the hue is 150 / 300 = 0.5, and the bottom edge at 300
    // still counts and gives 1.
    window->handlePointer(PointerPhase::Down, Point(280, 8 + 150));
    EXPECT_DOUBLE_EQ(picker->hueComponent(), 0.5);
    window->handlePointer(PointerPhase::Moved, Point(280, 8 + 300));
    EXPECT_DOUBLE_EQ(picker->hueComponent(), 1.0);
    window->handlePointer(PointerPhase::Up, Point(280, 8 + 300));
    // Down and Moved report one colour apiece; Up adds none.
    EXPECT_EQ(recorder.colors.size(), 2u);
    // The image must have been redrawn for the last hue. Hue 1 has the pixels of hue 0, while the
    // 0.5 set before it would show cyan.
    EXPECT_EQ(picker->mainGradientView().image()->rgbaPixels(),
              Image::fromRGBA(256, 256, KLVSaturationBrightnessSquarePixels(0)).rgbaPixels());
}

TEST_F(PickerTouchTest, ASwatchTapTakesItsColourAndTellsTheDelegate) {
    ASSERT_EQ(picker->swatches().size(), 2u);
    EXPECT_EQ(picker->swatches()[0]->frame().minX(), 8);  // the strip's own subviews do not shift them
    picker->colorTapped(1);
    EXPECT_EQ(picker->currentColor(), Color::blueColor());
    ASSERT_EQ(recorder.colors.size(), 1u);
    EXPECT_EQ(recorder.colors[0], Color::blueColor());
    // With two swatches, index 5 is out of range and must be ignored without a report.
    picker->colorTapped(5);
    EXPECT_EQ(recorder.colors.size(), 1u);
}

}  // namespace
}  // namespace kelvra
