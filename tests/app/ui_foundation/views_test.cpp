// Gradient, fade and corner-mask views, and view borders.

#include "app/ui_foundation/gradient_views.h"
#include "app/ui_foundation/view_borders.h"
#include "platform/graphics/engine.h"
#include "platform/ui/animation.h"
#include "platform/ui/window.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelvra {
namespace {

// Checks fade masks, corner masks, a gradient view and border helpers by reading back their state
// after each change, and samples rendered pixels where the fade itself matters. Gradient stops
// come from divisions, so they are compared here within 1e-12 rather than exactly. The size check
// stops this helper before it could index past the shorter list, but it returns only from the
// helper, so the calling test carries on.
void expectLocations(const std::vector<double>& actual, const std::vector<double>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-12) << "location " << i;
}

TEST(GradientOpacityContainerTest, FadeLocations) {
    // The four stops are the two ends and the inner edges of the fades. A fade's share is its
    // width over the view's width: 30 of 300 gives 0.1 on the left and 0.9 on the right. The
    // default works out at 10 points, since 10 of 200 is 0.05. A side that is not chosen keeps its
    // inner stop on the end, at 0 or 1.
    const struct {
        const char* name;
        Rect frame;
        std::int64_t side;
        double width;  // 0: the default
        bool vertical;
        std::vector<double> locations;
    } cases[] = {
        {"no side fades nothing", Rect(0, 0, 300, 40), 0, 30, false, {0, 0, 1, 1}},
        {"left and right", Rect(0, 0, 300, 40), 8 | 16, 30, false, {0, 0.1, 0.9, 1}},
        {"top only", Rect(0, 0, 200, 40), 2, 0, false, {0, 0.05, 1, 1}},
        {"right only", Rect(0, 0, 200, 40), 16, 0, false, {0, 0, 0.95, 1}},
        {"vertical bottom: a fraction of the width", Rect(0, 0, 375, 700), 4, 0, true, {0, 0, 1 - 10.0 / 375, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = View::create<KLVGradientOpacityContainerView>(c.frame);
        view->setSide(c.side);
        // The setter is skipped for 0, so those cases exercise the view's own default width.
        if (c.width > 0) view->setGradientWidth(c.width);
        view->setIsVerticalGradient(c.vertical);
        const LayerMask& mask = view->gradientMaskLayer();
        EXPECT_EQ(mask.kind, LayerMask::Kind::Gradient);
        expectLocations(mask.gradient.locations, c.locations);
        EXPECT_EQ(mask.startPoint, c.vertical ? Point(0.5, 0) : Point(0, 0.5));
        EXPECT_EQ(mask.endPoint, c.vertical ? Point(0.5, 1) : Point(1, 0.5));
        ASSERT_EQ(mask.gradient.colors.size(), 4u);
        // The outer stop is clear and the next one opaque. When both sit at 0 there is no distance
        // between them, so that side shows no fade.
        EXPECT_EQ(mask.gradient.colors[0].alpha, 0);
        EXPECT_EQ(mask.gradient.colors[1].alpha, 1);
    }
}

TEST(GradientOpacityContainerTest, ResizingMovesTheFadeAtOnceAndTheContentFades) {
    graphics::setScreenScale(1);
    auto view = View::create<KLVGradientOpacityContainerView>(Rect(0, 0, 300, 20));
    view->setSide(KLVGradientSide::Left | KLVGradientSide::Right);
    view->setGradientWidth(30);
    ViewAnimation::animate(0.3, [&] { view->setFrame(Rect(0, 0, 600, 20)); });
    // The stops are read straight after the animation starts, with no time passed, and already fit
    // the final width: 30 of 600 is 0.05.
    expectLocations(view->gradientMaskLayer().gradient.locations, {0, 0.05, 0.95, 1});
    // A view without width keeps an empty fade.
    view->setFrame(Rect(0, 0, 0, 20));
    // There is no width to divide the 30 points by, so the stops fall back to those of a view with
    // no side chosen.
    expectLocations(view->gradientMaskLayer().gradient.locations, {0, 0, 1, 1});

    // At 300 points and scale 1 the fade covers 30 pixels at each end. The centre of pixel 15 is
    // at 15.5 of 30, about 0.52 opaque, while pixels 0 and 299 are near 0.02 and pixel 150 lies in
    // the opaque middle.
    view->setFrame(Rect(0, 0, 300, 20));
    auto fill = View::create(Rect(0, 0, 300, 20));
    fill->setBackgroundColor(Color::redColor());
    view->addSubview(fill);
    const Image image = renderViewToImage(*view, 1);
    EXPECT_LT(image.pixelColor(0, 10)->alpha, 0.05);
    EXPECT_NEAR(image.pixelColor(15, 10)->alpha, 0.5, 0.06);
    EXPECT_GT(image.pixelColor(150, 10)->alpha, 0.99);
    EXPECT_LT(image.pixelColor(299, 10)->alpha, 0.05);
}

TEST(BackgroundContentViewTest, RoundsOnlyTheChosenCorners) {
    auto view = View::create<KLVBackgroundContentView>(Rect(0, 0, 100, 40));
    // No mask exists until a corner type is set.
    EXPECT_FALSE(view->hasMask());
    view->setCornerType(RectCorner::TopLeft | RectCorner::TopRight);
    ASSERT_EQ(view->layer().mask().kind, LayerMask::Kind::Shape);
    EXPECT_EQ(view->cornerMaskLayer()->cornerRadius(), 6) << "the theme's radius when the view has none";
    const Path& top = view->layer().mask().path;
    // With radius 6 the corner's circle is centred at (6, 6). The point (0.5, 0.5) is about 7.8
    // away, so it is cut off, while the same spot at the square bottom corners stays inside.
    EXPECT_FALSE(top.contains(Point(0.5, 0.5)));
    EXPECT_FALSE(top.contains(Point(99.5, 0.5)));
    EXPECT_TRUE(top.contains(Point(0.5, 39.5)));
    EXPECT_TRUE(top.contains(Point(99.5, 39.5)));

    // A radius of its own waits for the next change of the corner type.
    view->setCornerRadius(20);
    EXPECT_EQ(view->cornerMaskLayer()->cornerRadius(), 6);
    view->setCornerType(0);
    // Type 0 takes the mask off the layer, but the view holds on to its mask object.
    EXPECT_EQ(view->layer().mask().kind, LayerMask::Kind::None);
    EXPECT_TRUE(view->cornerMaskLayer()) << "kept for later";
    view->setCornerType(RectCorner::BottomLeft | RectCorner::BottomRight);
    EXPECT_EQ(view->cornerMaskLayer()->cornerRadius(), 20);
    EXPECT_TRUE(view->layer().mask().path.contains(Point(0.5, 0.5)));
    // With radius 20 the circle is centred at (20, 20), and (1, 39) is about 27 away, so it falls
    // outside.
    EXPECT_FALSE(view->layer().mask().path.contains(Point(1, 39)));

    // Layout follows the bounds.
    view->setFrame(Rect(0, 0, 200, 80));
    view->layoutIfNeeded();
    // This point lies beyond the former width of 100, so it is inside only if layout rebuilt the
    // path for the new bounds.
    EXPECT_TRUE(view->layer().mask().path.contains(Point(150, 10)));
    EXPECT_FALSE(view->layer().mask().path.contains(Point(199, 79)));
}

TEST(GradientViewTest, KeepsItsGradientSizedAndInFront) {
    graphics::setScreenScale(1);
    auto view = View::create<KLVGradientView>(Rect(0, 0, 40, 100));
    view->gradient()->setColors({Color::blackColor(), Color::clearColor()});
    view->layoutIfNeeded();
    EXPECT_EQ(view->gradient()->frame(), Rect(0, 0, 40, 100));
    auto later = View::create(Rect(0, 0, 10, 10));
    view->addSubview(later);
    // A subview added after the gradient stays in front of it until the next layout pass.
    EXPECT_EQ(view->subviews().back(), later);
    view->setNeedsLayout();
    view->layoutIfNeeded();
    EXPECT_EQ(view->subviews().back(), view->gradient()) << "the gradient is added again on every layout pass";

    view->setFrame(Rect(0, 0, 40, 200));
    view->layoutIfNeeded();
    EXPECT_EQ(view->gradient()->frame(), Rect(0, 0, 40, 200));
    const Image image = renderViewToImage(*view, 1);
    // Black runs to clear over 200 rows, so the centre of row 1 is about 0.99 opaque and that of
    // row 198 about 0.01.
    EXPECT_GT(image.pixelColor(20, 1)->alpha, 0.95);
    EXPECT_LT(image.pixelColor(20, 198)->alpha, 0.05);
}

TEST(ViewBordersTest, HierarchyOutlineColoursEachLevel) {
    auto root = View::create(Rect(0, 0, 100, 100));
    // The chain holds raw pointers and relies on each parent to keep its child alive. With the
    // root it has five levels.
    std::vector<View*> chain{root.get()};
    for (int i = 0; i < 4; ++i) {
        auto child = View::create(Rect(0, 0, 10, 10));
        chain.back()->addSubview(child);
        chain.push_back(child.get());
    }
    auto sibling = View::create(Rect(0, 0, 10, 10));
    root->addSubview(sibling);
    klv_showHierarchy(*root);
    // Four colours repeat with depth, so level 4 is red again like level 0. The sibling, at depth
    // 1, is green like the first child: depth decides, not the order of visiting.
    const Color expected[] = {Color::systemRedColor(), Color::systemGreenColor(), Color::systemOrangeColor(),
                              Color::systemYellowColor(), Color::systemRedColor()};
    for (std::size_t level = 0; level < chain.size(); ++level) {
        EXPECT_EQ(chain[level]->layer().borderColor(), expected[level]) << "level " << level;
        EXPECT_EQ(chain[level]->layer().borderWidth(), 1);
    }
    EXPECT_EQ(sibling->layer().borderColor(), Color::systemGreenColor());

    // Only the outline's own borders come off.
    auto plain = View::create(Rect(0, 0, 10, 10));
    showBorderWithColor(*plain, Color::blueColor(), 2);
    klv_p_removeBorder(*plain);
    EXPECT_EQ(plain->layer().borderWidth(), 2);
    EXPECT_EQ(plain->layer().borderColor(), Color::blueColor());
    // Removal works on one view only: the child below keeps its outline.
    klv_p_removeBorder(*chain[2]);
    EXPECT_EQ(chain[2]->layer().borderWidth(), 0);
    EXPECT_FALSE(klv_p_hasHierarchyBorder(*chain[2]));
    EXPECT_TRUE(klv_p_hasHierarchyBorder(*chain[3]));

    showBorder(*plain);
    EXPECT_EQ(plain->layer().borderColor(), Color::systemRedColor());
    EXPECT_EQ(plain->layer().borderWidth(), 1);
}

TEST(ViewBordersTest, RectCenteredInRect) {
    EXPECT_EQ(KLVRectCenteredInRect(Rect(0, 0, 100, 20), Size(40, 10)), Rect(30, 5, 40, 10));
    // A size larger than the rect is neither shrunk nor clipped; the origin moves back instead: 10
    // + (20 - 40) / 2 = 0.
    EXPECT_EQ(KLVRectCenteredInRect(Rect(10, 10, 20, 20), Size(40, 40)), Rect(0, 0, 40, 40));
}

}  // namespace
}  // namespace kelvra
