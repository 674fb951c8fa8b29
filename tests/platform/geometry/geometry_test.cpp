/*
 * Pins down the value types for colours, rectangles and affine transforms by comparing computed
 * results with literal ones. The table-driven tests loop over rows of input and expected output,
 * with SCOPED_TRACE naming the row in a failure. Results that go through trigonometry or an
 * inverse are compared within a tolerance, while small whole numbers are compared exactly. The
 * text written by the stream operators is checked too, since failure messages print values through
 * them.
 */
#include "platform/geometry/color.h"
#include "platform/geometry/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>

namespace kelvra {
namespace {

// The prefix may be "#", "0x" or absent, and a trailing space is refused. With three digits each
// one is doubled, so the 8 of "#F80" becomes 0x88 = 136. With eight digits the last pair is alpha,
// so 80 gives 128 / 255.
TEST(ColorTest, ParsesHexTexts) {
    struct Case {
        const char* text;
        std::optional<Color> expected;
    };
    const Case cases[] = {
        {"#FF8000", Color(1, 128 / 255.0, 0, 1)},
        {"ff8000", Color(1, 128 / 255.0, 0, 1)},
        {"0x29465A", Color::fromHex(0x29465A)},
        {"#F80", Color(1, 136 / 255.0, 0, 1)},
        {"#00000080", Color(0, 0, 0, 128 / 255.0)},
        {"", std::nullopt},
        {"#", std::nullopt},
        {"#12345", std::nullopt},
        {"#GG0000", std::nullopt},
        {"#FF0000 ", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = Color::fromHexString(c.text);
        // Must be an ASSERT: it leaves the test on a mismatch, so the dereference of the expected
        // value below is reached only when both sides hold a colour.
        ASSERT_EQ(parsed.has_value(), c.expected.has_value());
        if (parsed) {
            EXPECT_TRUE(parsed->nearlyEquals(*c.expected, 1e-9)) << *parsed;
        }
    }
}

TEST(ColorTest, HexRoundTripAlphaAndGrey) {
    EXPECT_EQ(Color::fromHex(0x7997DA).hexString(), "#7997DA");
    // The new alpha replaces the old one; multiplying would give 0.125 here.
    EXPECT_EQ(Color::fromHex(0x617785, 0.5).withAlpha(0.25), Color::fromHex(0x617785, 0.25));
    // Red sits in the highest byte and alpha in the lowest. Alpha 0.5 is 127.5 steps and rounds up
    // to 0x80, unlike the truncating hex text, where 0.5 gives 7F.
    EXPECT_EQ(Color::fromHex(0x102030, 0.5).rgba8(), 0x10203080u);
    // Components are truncated, not rounded, in the hex text.
    EXPECT_EQ(Color(0.999, 0.5, 0.0).hexString(), "#FE7F00");
    const Color grey = Color(1, 0, 0, 0.5).grayscale();
    EXPECT_NEAR(grey.red, 0.299, 1e-12);
    EXPECT_EQ(grey.red, grey.blue);
    EXPECT_EQ(grey.alpha, 0.5);
    EXPECT_EQ(Color::withWhite(0.25, 0.5), Color(0.25, 0.25, 0.25, 0.5));
    std::ostringstream os;
    os << Color(1, 0.5, 0, 1);
    EXPECT_EQ(os.str(), "Color(1, 0.5, 0, 1)");
}

TEST(RectTest, EdgesAndHelpers) {
    const Rect r(10, 20, 100, 50);
    EXPECT_EQ(r.minX(), 10);
    EXPECT_EQ(r.midX(), 60);
    EXPECT_EQ(r.maxX(), 110);
    EXPECT_EQ(r.minY(), 20);
    EXPECT_EQ(r.midY(), 45);
    EXPECT_EQ(r.maxY(), 70);
    EXPECT_EQ(r.insetBy(5, 10), Rect(15, 30, 90, 30));
    // Taking 60 from both sides of a width of 100 would leave -20; the result is the null
    // rectangle, not one of negative size.
    EXPECT_TRUE(r.insetBy(60, 0).isNull());
    EXPECT_EQ(r.offsetBy(-10, 5), Rect(0, 25, 100, 50));
    // The insets are top, left, bottom, right: x = 10 + 2, y = 20 + 1, width = 100 - 2 - 4, height
    // = 50 - 1 - 3.
    EXPECT_EQ(r.inset(EdgeInsets(1, 2, 3, 4)), Rect(12, 21, 94, 46));
    // A negative size counts from the other edge.
    EXPECT_EQ(Rect(10, 10, -10, -5).standardized(), Rect(0, 5, 10, 5));
    // Grows outwards to whole numbers: x spans 0.5 to 1.5, so the edges go down to 0 and up to 2.
    EXPECT_EQ(Rect(0.5, 0.2, 1.0, 1.0).integral(), Rect(0, 0, 2, 2));
    EXPECT_EQ(rectCenteredInRect(Rect(0, 0, 100, 20), Size(40, 10)), Rect(30, 5, 40, 10));
}

TEST(RectTest, UnionIntersectionContains) {
    struct Case {
        Rect a, b, intersection, unionRect;
        bool intersects;
    };
    // The third row only shares the edge x = 10: the intersection is a rectangle of zero width,
    // not null, yet intersects is false. The last row shows that null adds nothing to a union.
    const Case cases[] = {
        {{0, 0, 10, 10}, {5, 5, 10, 10}, {5, 5, 5, 5}, {0, 0, 15, 15}, true},
        {{0, 0, 10, 10}, {20, 0, 5, 5}, Rect::null(), {0, 0, 25, 10}, false},
        {{0, 0, 10, 10}, {10, 0, 5, 5}, {10, 0, 0, 5}, {0, 0, 15, 10}, false},
        {{0, 0, 10, 10}, Rect::null(), Rect::null(), {0, 0, 10, 10}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b);
        const Rect i = c.a.intersection(c.b);
        // Nullness is compared by itself, so the test doesn't depend on how two null rectangles
        // compare.
        EXPECT_EQ(i.isNull(), c.intersection.isNull());
        if (!i.isNull()) {
            EXPECT_EQ(i, c.intersection);
        }
        EXPECT_EQ(c.a.unionWith(c.b), c.unionRect);
        EXPECT_EQ(c.a.intersects(c.b), c.intersects);
    }
    const Rect r(0, 0, 10, 10);
    EXPECT_TRUE(r.contains(Point(0, 0)));
    // For a point the maximum edges are outside. A contained rectangle may touch them: 2 + 8 = 10
    // fits, 2 + 9 = 11 does not.
    EXPECT_FALSE(r.contains(Point(10, 5)));
    EXPECT_TRUE(r.contains(Rect(2, 2, 8, 8)));
    EXPECT_FALSE(r.contains(Rect(2, 2, 9, 8)));
    EXPECT_FALSE(Rect::null().contains(Point(0, 0)));
}

TEST(AffineTransformTest, ComposesLikeThePhone) {
    // Translate then scale: the scale applies before the translation (it is prepended).
    const AffineTransform t = AffineTransform::translation(10, 20).scaledBy(2, 3);
    // (1, 1) is scaled to (2, 3) and then moved; moving first would give (22, 63).
    EXPECT_EQ(Point(1, 1).applying(t), Point(12, 23));
    // concatenating applies the receiver first.
    const AffineTransform u = AffineTransform::scale(2, 3).concatenating(AffineTransform::translation(10, 20));
    EXPECT_EQ(u, t);
    const AffineTransform r = AffineTransform::rotation(std::numbers::pi / 2);
    const Point p = Point(1, 0).applying(r);
    EXPECT_NEAR(p.x, 0, 1e-12);
    EXPECT_NEAR(p.y, 1, 1e-12);
    const AffineTransform m = AffineTransform::translation(5, -3).rotatedBy(0.3).scaledBy(2, 0.5);
    const Point q = Point(7, 11).applying(m).applying(m.inverted());
    EXPECT_NEAR(q.x, 7, 1e-9);
    EXPECT_NEAR(q.y, 11, 1e-9);
    EXPECT_FALSE(AffineTransform::scale(0, 1).isInvertible());
    // A singular transform comes back unchanged from inverted, so a caller has to ask isInvertible
    // to tell the two outcomes apart.
    EXPECT_EQ(AffineTransform::scale(0, 1).inverted(), AffineTransform::scale(0, 1));
    // The quarter turn sends (x, y) to (-y, x), so the bounding box runs from -20 to 0 across and
    // 0 to 10 down, with width and height swapped.
    const Rect box = Rect(0, 0, 10, 20).applying(r);
    EXPECT_NEAR(box.minX(), -20, 1e-9);
    EXPECT_NEAR(box.width(), 20, 1e-9);
    EXPECT_NEAR(box.height(), 10, 1e-9);
    std::ostringstream os;
    os << AffineTransform::identity() << " " << Rect(1, 2, 3, 4) << " " << EdgeInsets(1, 2, 3, 4);
    EXPECT_EQ(os.str(), "[1, 0, 0, 1, 0, 0] (1, 2, 3, 4) {top 1, left 2, bottom 3, right 4}");
}

}  // namespace
}  // namespace kelvra
