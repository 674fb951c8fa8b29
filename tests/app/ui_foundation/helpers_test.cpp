// Curve animations and per-frame ticks on the virtual clock, the flexbox size query, elliptic
// arcs, fonts, nil-safe attributed strings and button backgrounds.

#include "app/analytics/klv_log.h"
#include "app/ui_foundation/attributed_strings.h"
#include "app/ui_foundation/button_images.h"
#include "app/styles/fonts.h"
#include "app/styles/images.h"
#include "app/ui_foundation/view_images.h"
#include "app/ui_foundation/view_helpers.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/engine.h"
#include "platform/ui/view.h"
#include "platform/ui/yoga_layout.h"
#include "virtual_clock.h"
#include "pump.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <numbers>

namespace kelvra {
namespace {

using testing::ScopedVirtualClock;

// Runs each test on a virtual clock, so animations move only when a test calls step and their
// progress can be compared with exact values.
class CurveAnimationTest : public ::testing::Test {
protected:
    // The clock moves first and the pump follows, so that the work which came due at the new time
    // runs before step returns.
    void step(double seconds) {
        clock.advance(seconds);
        pump();
    }
    // A fixture is built anew for each test, so no test inherits the time reached by another.
    ScopedVirtualClock clock;
};

TEST_F(CurveAnimationTest, MovesAlongTheCurveAndCompletesOnce) {
    auto view = View::create(Rect(0, 0, 100, 100));
    view->setAlpha(0);
    std::vector<bool> calls;
    // Changes one property of the view and one of its layer in the same block, to show that both
    // follow the one curve.
    klv_animationWithDuration(0.4, klv_standardTimingFunction(), [&] {
        view->setAlpha(1);
        view->layer().setCornerRadius(20);
    }, [&](bool finished) { calls.push_back(finished); });
    // The model value jumps to its target at once; only the presentation value travels.
    EXPECT_EQ(view->alpha(), 1);
    step(0.1);
    // 0.1 s of 0.4 s is a progress of 0.25, put through the control points of the standard curve.
    const double expected = cubicBezierValue(0.4, 0, 0.2, 1, 0.25);
    EXPECT_NEAR(view->presentationAlpha(), expected, 1e-9);
    // The layer change moves with the same duration and curve.
    EXPECT_NEAR(view->layer().presentationCornerRadius(), 20 * expected, 1e-9);
    EXPECT_TRUE(calls.empty());
    // One more second goes far past the end at 0.4 s, so a repeated completion would show up as a
    // second entry.
    for (int i = 0; i < 10; ++i) step(0.1);
    EXPECT_EQ(calls, std::vector<bool>{true});
}

TEST_F(CurveAnimationTest, InterruptedAnimationStillCompletesOnce) {
    auto view = View::create(Rect(0, 0, 100, 100));
    std::vector<bool> calls;
    klv_animationWithDuration(0.5, klv_decelerateTimingFunction(), [&] { view->setFrame(Rect(100, 0, 100, 100)); },
                              [&](bool finished) { calls.push_back(finished); });
    step(0.1);
    // A new animation of the same property replaces the running one.
    klv_animationWithDuration(0.5, klv_accelerateTimingFunction(), [&] { view->setFrame(Rect(0, 0, 100, 100)); });
    // The first animation has run for 0.1 s of its 0.5 s when it is replaced. Its completion is
    // called all the same, and with true.
    step(0.05);
    EXPECT_EQ(calls, std::vector<bool>{true});
    // Setting the value without animation removes the second one; nothing more is called.
    view->setFrame(Rect(50, 50, 100, 100));
    // Waits beyond the 0.5 s at which the first animation would have ended by itself, to catch a
    // late second call.
    for (int i = 0; i < 10; ++i) step(0.1);
    EXPECT_EQ(calls, std::vector<bool>{true});
    EXPECT_FALSE(view->hasAnimations());
}

TEST_F(CurveAnimationTest, DelayedAnimationStartsAfterTheDelayAndLogs) {
    // Collects the log in memory so that the messages about the delay can be read back.
    auto sink = std::make_shared<KlgMemoryLog>();
    KlvLog::setDefault(std::make_shared<KlvLog>(sink));
    auto view = View::create(Rect(0, 0, 100, 100));
    // A finished call counts 1 and an unfinished one 100, so the single comparison with 1 proves
    // both one call and a true flag.
    int calls = 0;
    // The duration of 0.2 comes first and the delay of 0.25 second.
    klv_animationWithDuration(0.2, 0.25, klv_standardTimingFunction(), [&] { view->setAlpha(0); },
                              [&](bool finished) { calls += finished ? 1 : 100; });
    EXPECT_EQ(view->alpha(), 1) << "nothing changes before the delay";
    step(0.2);
    EXPECT_EQ(view->alpha(), 1);
    // The clock now stands at 0.3 s, past the delay of 0.25, so the block has run and the model
    // value is 0.
    step(0.1);
    EXPECT_EQ(view->alpha(), 0);
    for (int i = 0; i < 5; ++i) step(0.1);
    EXPECT_EQ(calls, 1);
    const auto records = sink->records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].message, "start delay 0.250000");
    EXPECT_EQ(records[1].message, "start execute");
    // The default log is shared by the whole process; the memory log must not stay in place for
    // later tests.
    KlvLog::setDefault(nullptr);
}

TEST_F(CurveAnimationTest, TickBlockRunsEveryFrameUntilStopped) {
    auto view = View::create(Rect(0, 0, 10, 10));
    // Watches the view without owning it, which is how the test sees who keeps it alive and when
    // it goes.
    std::weak_ptr<View> weak = view;
    int ticks = 0;
    klv_startTickBlock(*view, {});
    EXPECT_FALSE(klv_isTicking(*view)) << "an empty block starts nothing";
    klv_startTickBlock(*view, [&] { ++ticks; });
    // Drops the test's only owning pointer. From here the view is reached through weak.lock(),
    // whose temporary owner is gone after each statement.
    view.reset();
    ASSERT_FALSE(weak.expired()) << "the display link keeps its view";
    for (int i = 0; i < 6; ++i) step(1.0 / 60);
    // Six frames went by; the bound leaves one frame of slack for the start.
    EXPECT_GE(ticks, 5);
    // A second start replaces the first block.
    int second = 0;
    klv_startTickBlock(*weak.lock(), [&] { ++second; });
    // Taken after the second start: the first block must add nothing from here on.
    const int before = ticks;
    for (int i = 0; i < 3; ++i) step(1.0 / 60);
    EXPECT_EQ(ticks, before);
    EXPECT_GE(second, 2);
    klv_stopTickBlock(*weak.lock());
    const int stopped = second;
    for (int i = 0; i < 3; ++i) step(1.0 / 60);
    EXPECT_EQ(second, stopped);
    EXPECT_TRUE(weak.expired()) << "released once the tick stops";
}

TEST(SnapshotTest, DrawsTheHierarchyAtTheFrameAndOpaqueViewsOnBlack) {
    // At scale 1 a pixel is a point, so the coordinates below can be read straight from the
    // frames.
    graphics::setScreenScale(1);
    auto parent = View::create(Rect(0, 0, 100, 100));
    auto view = View::create(Rect(10, 10, 20, 20));
    view->setBackgroundColor(Color::redColor());
    parent->addSubview(view);
    // The snapshot is as large as the bounds, with the view drawn at its frame's place.
    const Image snapshot = klv_snapshot(*view);
    // The image is 20 × 20 and the view is drawn from (10, 10), so only the lower right quarter is
    // red: (5, 5) is empty and (15, 15) is filled.
    EXPECT_EQ(snapshot.size(), Size(20, 20));
    EXPECT_EQ(snapshot.pixelColor(5, 5)->alpha, 0);
    EXPECT_EQ(snapshot.pixelColor(15, 15)->red, 1);

    auto clear = View::create(Rect(0, 0, 4, 4));
    clear->setBackgroundColor(Color::clearColor());
    // A view counts as opaque until told otherwise, so even a clear background comes out black
    // with alpha 1.
    EXPECT_EQ(imageWithView(*clear).pixelColor(1, 1), Color(0, 0, 0, 1)) << "an opaque view's image is opaque";
    clear->setOpaque(false);
    EXPECT_EQ(imageWithView(*clear).pixelColor(1, 1)->alpha, 0);
}

TEST(TimingFunctionTest, ControlValues) {
    EXPECT_EQ(klv_standardTimingFunction(), TimingCurve::bezier(0.4, 0.0, 0.2, 1.0));
    EXPECT_EQ(klv_decelerateTimingFunction(), TimingCurve::bezier(0.0, 0.0, 0.2, 1.0));
    EXPECT_EQ(klv_accelerateTimingFunction(), TimingCurve::bezier(0.4, 0.0, 1.0, 1.0));
}

// A leaf that records the size the engine offers it.
class MeasuredView : public View {
public:
    using View::View;
    // Answers at most 200 points of width, less than the 320 offered, so that the test can tell
    // the leaf's wish from the width the root ends up with.
    Size sizeThatFits(Size size) const override {
        offered = size;
        return Size(std::min(size.width, 200.0), 44);
    }
    // Mutable because sizeThatFits is const and still has to note what it was offered.
    mutable Size offered;
};

TEST(YogaSizeQueryTest, LargestDoubleMeansUnconstrained) {
    auto view = View::create<MeasuredView>(Rect(0, 0, 10, 10));
    view->yoga().setIsEnabled(true);
    const Size size = yoga_calculateLayoutWithSize(*view, Size(320, std::numeric_limits<double>::max()));
    EXPECT_EQ(view->offered.width, 320);
    EXPECT_EQ(view->offered.height, static_cast<double>(FLT_MAX)) << "an undefined height is offered as the largest float";
    // The leaf asked for 200 × 44: its height is taken, its width is not.
    EXPECT_EQ(size, Size(320, 44)) << "the root takes the offered width";
}

TEST(EllipticArcTest, PointsAndSegments) {
    const Point p = klv_ellipsePointForAngle(std::numbers::pi / 2, Point(50, 50), 40, 20);
    // The tolerance is wider than for y: the cosine of a single-precision π/2 is not quite zero,
    // and the radius of 40 multiplies the error.
    EXPECT_NEAR(p.x, 50, 1e-5);
    EXPECT_NEAR(p.y, 30, 1e-9) << "counter-clockwise on screen: up is y minus";
    // Single-precision sine and cosine.
    const Point q = klv_ellipsePointForAngle(0.3, Point(0, 0), 1, 1);
    // Compared exactly, since a double-precision cosine would differ in the last digits.
    EXPECT_EQ(q.x, static_cast<double>(std::cos(0.3f)));
    EXPECT_EQ(q.y, -static_cast<double>(std::sin(0.3f)));

    const Rect rect(0, 0, 100, 50);
    // The arc is a chain of lines. Three multiples of the default step fall before 0.5, so with
    // the start and the end there are five elements.
    const Path arc = klv_bezierPathWithOvalInRect(rect, 0, 0.5);
    ASSERT_EQ(arc.elements().size(), 5u) << "start, three steps, end";
    EXPECT_EQ(arc.elements()[0].type, Path::Element::Type::MoveTo);
    for (std::size_t i = 1; i < 5; ++i) EXPECT_EQ(arc.elements()[i].type, Path::Element::Type::LineTo);
    const Point c(50, 25);
    EXPECT_EQ(arc.elements()[0].points[0], klv_ellipsePointForAngle(0, c, 50, 25));
    EXPECT_EQ(arc.elements()[2].points[0], klv_ellipsePointForAngle(2 * kKLVDefaultOvalAngleStep, c, 50, 25));
    // The last point lies at the end angle itself, not at the next multiple of the step.
    EXPECT_EQ(arc.elements()[4].points[0], klv_ellipsePointForAngle(0.5, c, 50, 25));

    // The start angle is already past the end, so no steps are taken in between.
    const Path backwards = klv_bezierPathWithOvalInRect(rect, 1, 0.5);
    EXPECT_EQ(backwards.elements().size(), 2u) << "one line from the start point to the end point";
    // A step of zero could never reach the end angle; it also gives a single line.
    EXPECT_EQ(klv_bezierPathWithOvalInRect(rect, 0, 1, 0).elements().size(), 2u);
}

TEST(FontsTest, FacesByWeight) {
    // Light and ultra-light have no face of their own here and fall back to the regular one; the
    // number fonts come from another family.
    const struct {
        std::optional<Font> (*make)(double);
        const char* name;
    } cases[] = {
        {ztmFontOfSize, "GraphikLCG-Regular"},       {ztmBoldFontOfSize, "GraphikLCG-Bold"},
        {ztmSemiboldFontOfSize, "GraphikLCG-Semibold"}, {ztmMediumFontOfSize, "GraphikLCG-Medium"},
        {ztmLightFontOfSize, "GraphikLCG-Regular"},  {ztmUltraLightFontOfSize, "GraphikLCG-Regular"},
        {ztmNumberFontOfSize, "PTSans-Narrow"},      {ztmNumberBoldFontOfSize, "PTSans-NarrowBold"},
    };
    for (const auto& c : cases) {
        const auto font = c.make(15);
        ASSERT_TRUE(font) << c.name;
        EXPECT_EQ(font->name(), c.name);
        EXPECT_EQ(font->pointSize(), 15);
    }
}

TEST(AttributedStringsTest, MissingPartsAreEmpty) {
    EXPECT_EQ(KLVAttributedString(std::nullopt, nullptr), AttributedString());
    EXPECT_EQ(initSafeString(std::nullopt, nullptr).string(), "");
    TextAttributes bold;
    bold.font = Font::boldSystemFont(14);
    const AttributedString text = KLVAttributedString("Gusts", bold);
    EXPECT_EQ(text.string(), "Gusts");
    EXPECT_EQ(text.attributesAt(3).font, bold.font);
    // The overload taking shared attributes must build the same string as the one taking them by
    // value.
    auto shared = std::make_shared<const TextAttributes>(bold);
    EXPECT_EQ(KLVAttributedString("Gusts", shared), text);
    EXPECT_EQ(klv_stringWithString("Gusts", nullptr), AttributedString("Gusts"));
}

TEST(ButtonImagesTest, StateBackgroundsAndStackedInsets) {
    const Image empty = buttonBackgroundImage(Color::fromHex(0x2F80ED), Rect());
    EXPECT_EQ(empty.size(), Size(10, 10)) << "a button not laid out yet still gets an image";
    EXPECT_EQ(empty.scale(), 1);
    // (9, 9) is the last pixel of the 10 × 10 image, so the fill reaches the far corner.
    const auto corner = empty.pixelColor(9, 9);
    ASSERT_TRUE(corner);
    EXPECT_NEAR(corner->red, 0x2F / 255.0, 1e-6);
    EXPECT_NEAR(corner->blue, 0xED / 255.0, 1e-6);
    // Only the size of the rectangle counts; its origin (5, 5) does not shift or enlarge the
    // image.
    EXPECT_EQ(buttonBackgroundImage(Color::redColor(), Rect(5, 5, 80, 30)).size(), Size(80, 30));
    EXPECT_EQ(buttonBackgroundImage(Color::redColor(), Size(3, 4)).pixelWidth(), 3);

    // Image 24 × 20, title 50 × 14. The title moves left by the image's width, 24, and the image's
    // right inset is the title's width, 50. The vertical insets are the other part's height plus
    // 8: 20 + 8 = 28 and 14 + 8 = 22.
    const KLVActivityInsets insets = activityInsets(Size(24, 20), Size(50, 14));
    EXPECT_EQ(insets.titleEdgeInsets, EdgeInsets(0, -24, -28, 0));
    EXPECT_EQ(insets.imageEdgeInsets, EdgeInsets(-22, 0, 0, -50));
    EXPECT_EQ(insets.contentEdgeInsets, EdgeInsets(3, 0, 3, 0));
}

}  // namespace
}  // namespace kelvra
