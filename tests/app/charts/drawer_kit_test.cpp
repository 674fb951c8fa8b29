/*
 * Checks path builders by the elements of the paths they create, and drawers by the pixels they
 * leave in small offscreen images. Wrappers such as the transforms hold the inner path or drawer
 * by shared pointer, so one call on the outermost object produces the whole result. Colours are
 * judged by comparing channels and alpha, not by exact values.
 */
#include "app/charts/drawer_kit.h"

#include <gtest/gtest.h>

#include "app/styles/images.h"

namespace kelvra {
namespace {

using Type = Path::Element::Type;

TEST(DrawerKitPathsTest, CubicFullLineAndPolygon) {
    const auto one = KlvCgPathCubicFullLine({{5, 8}}, 0.1).createPath().elements();
    // The area stands on y = 0: it starts at (5, 0) under the point, rises to (5, 8), returns by a
    // line and closes. A single point leaves nothing to curve.
    ASSERT_EQ(one.size(), 4u);
    EXPECT_EQ(one[0].points[0], Point(5, 0));
    EXPECT_EQ(one[1].points[0], Point(5, 8));
    EXPECT_EQ(one[2].type, Type::LineTo);
    EXPECT_EQ(one[3].type, Type::Close);

    // Two points: A = B and D = C, factor 0.1 whatever the intensity.
    const auto two = KlvCgPathCubicFullLine({{0, 0}, {10, 20}}, 5).createPath().elements();
    ASSERT_EQ(two[2].type, Type::CurveTo);
    // Each handle lies a tenth of the way in from its end: (0, 0) plus a tenth of (10, 20) is (1,
    // 2), and (10, 20) minus the same is (9, 18).
    EXPECT_EQ(two[2].points[0], Point(1, 2));
    EXPECT_EQ(two[2].points[1], Point(9, 18));
    EXPECT_TRUE(KlvCgPathCubicFullLine({}, 0.1).createPath().isEmpty());

    const auto triangle = KlvCgPathLine({{0, 0}, {4, 0}, {0, 3}}).createPath();
    // One move, two lines and the close, which is what makes a point inside count as contained.
    EXPECT_EQ(triangle.elements().size(), 4u);
    EXPECT_TRUE(triangle.contains(Point(1, 1)));

    auto moved = KlvCgPathTransform(std::make_shared<KlvCgPathLine>(std::vector<Point>{{0, 0}, {1, 0}, {0, 1}}),
                                    AffineTransform::translation(10, 20))
                     .createPath();
    EXPECT_EQ(moved.elements()[0].points[0], Point(10, 20));
}

TEST(DrawerKitDrawersTest, GradientInsideTransformLeavesContextAsItWas) {
    auto area = std::make_shared<KlvCgPathLine>(std::vector<Point>{{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    auto gradient = std::make_shared<KlvCgGradientLineral>(std::vector<Color>{Color(1, 0, 0, 1), Color(0, 0, 1, 1)});
    auto drawer = std::make_shared<KlvDrawerTransform>(
        std::make_shared<KlvDrawerPathGradient>(area, gradient, Point(0, 0), Point(10, 0)),
        AffineTransform::translation(5, 5));
    const Image image = renderImage(Size(20, 20), 1, false, [&](GraphicsContext& context) {
        // Drawing may alter the clip and the matrix just for its own duration; either one left
        // behind would cut or shift whatever is drawn next in the same context.
        const Rect clipBefore = context.clipBoundingBox();
        const AffineTransform ctmBefore = context.ctm();
        drawer->drawInContext(context);
        EXPECT_EQ(context.clipBoundingBox(), clipBefore);
        EXPECT_EQ(context.ctm(), ctmBefore);
    });
    // The translation moves the square to 5 to 15 on both axes, so x = 5.5 lies near the red
    // start, 14.5 near the blue end, and (2, 2) outside it, where the image stays transparent.
    const auto left = colorAtPixel(image, Point(5.5, 10));
    const auto right = colorAtPixel(image, Point(14.5, 10));
    const auto outside = colorAtPixel(image, Point(2, 2));
    // The colours are optionals, so they must be known to exist before they are dereferenced
    // below.
    ASSERT_TRUE(left && right && outside);
    EXPECT_GT(left->red, left->blue);
    EXPECT_GT(right->blue, right->red);
    EXPECT_EQ(outside->alpha, 0);
}

TEST(DrawerKitDrawersTest, PathDrawerFillsAndStrokesOnlyWhatIsSet) {
    auto square = std::make_shared<KlvCgPathLine>(std::vector<Point>{{2, 2}, {18, 2}, {18, 18}, {2, 18}});
    struct Case {
        std::optional<Color> stroke, fill;
        bool centrePainted, edgePainted;
    };
    const Color red(1, 0, 0, 1), blue(0, 0, 1, 1);
    // The last row separates the two settings: with a stroke and no fill the edge is painted while
    // the centre stays empty.
    for (const Case& c : {Case{red, blue, true, true}, Case{std::nullopt, std::nullopt, false, false},
                         Case{red, std::nullopt, false, true}}) {
        const Image image = renderImage(Size(20, 20), 1, false, [&](GraphicsContext& context) {
            // A line two points wide centred on the edge at x = 2 covers x from 1 to 3, which
            // takes in the pixel sampled at (2, 10).
            context.setLineWidth(2);
            KlvDrawerPath(square, c.stroke, c.fill).drawInContext(context);
        });
        EXPECT_EQ(colorAtPixel(image, Point(10, 10))->alpha > 0, c.centrePainted);
        EXPECT_EQ(colorAtPixel(image, Point(2, 10))->alpha > 0, c.edgePainted);
    }
}

}  // namespace
}  // namespace kelvra
