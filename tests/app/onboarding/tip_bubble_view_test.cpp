/*
 * Checks where a tip bubble is placed beside its anchor and how it reports its dismissal. The
 * first test feeds plain rectangles to the static frameOnSide, which gives a frame or nothing for
 * one side; the second shows a real bubble in a view tree.
 */
#include <gtest/gtest.h>

#include "platform/ui/tip_bubble_view.h"

namespace kelvra {
namespace {

using Side = TipBubbleView::Side;

TEST(TipBubbleView, TakesTheFirstSideThatFitsInsideTheInset) {
    const Rect container(0, 0, 375, 600);
    const Size bubble(200, 40);  // the arrow adds 8 on its side
    TipBubbleView::Appearance appearance;
    struct Case {
        const char* name;
        Rect anchor;
        Side side;
        std::optional<Rect> frame;
    };
    // In "room above" the anchor's centre is 100 + 25 = 125, so x is 125 - 100 = 25; the height is
    // 40 + 8 = 48 and y is 300 - 48 = 252. Near the right edge, 367.5 - 100 = 267.5 is pulled back
    // to 375 - 8 - 200 = 167.
    const Case cases[] = {
        {"room above", Rect(100, 300, 50, 30), Side::Top, Rect(25, 252, 200, 48)},
        {"too close to the top", Rect(100, 20, 50, 30), Side::Top, std::nullopt},
        {"below instead", Rect(100, 20, 50, 30), Side::Bottom, Rect(25, 50, 200, 48)},
        {"near the left edge: kept 8 in", Rect(0, 300, 20, 30), Side::Top, Rect(8, 252, 200, 48)},
        {"near the right edge: kept 8 in", Rect(360, 300, 15, 30), Side::Top, Rect(167, 252, 200, 48)},
        {"no room below", Rect(100, 560, 50, 30), Side::Bottom, std::nullopt},
        {"right of a narrow anchor", Rect(10, 300, 20, 30), Side::Right, Rect(30, 295, 208, 40)},
        {"right runs past the inset", Rect(200, 300, 20, 30), Side::Right, std::nullopt},
        {"left of an anchor at the right", Rect(300, 300, 20, 30), Side::Left, Rect(92, 295, 208, 40)},
        {"left runs past the inset", Rect(100, 300, 20, 30), Side::Left, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TipBubbleView::frameOnSide(c.side, c.anchor, bubble, container, appearance), c.frame);
    }
    // The width left is 375 - 2 * 8 = 359, less than 370.
    EXPECT_FALSE(TipBubbleView::frameOnSide(Side::Top, Rect(100, 300, 50, 30), Size(370, 40), container, appearance))
        << "wider than the container less its insets";
}

TEST(TipBubbleView, SaysItWillCloseOnceAndPointsDownFromAbove) {
    auto container = View::create<View>(Rect(0, 0, 375, 600));
    // The same geometry as "room above", so the top side is taken.
    auto anchor = View::create<View>(Rect(100, 300, 50, 30));
    container->addSubview(anchor);
    auto bubble = View::create<TipBubbleView>();
    int told = 0;
    bubble->onWillDismiss = [&](TipBubbleView&) { ++told; };
    bubble->showAnimated("Find your spot", anchor, container);
    EXPECT_EQ(bubble->superview(), container.get());
    EXPECT_EQ(bubble->side(), Side::Top);
    EXPECT_EQ(bubble->text(), "Find your spot");
    EXPECT_LE(bubble->frame().maxY(), anchor->frame().minY());
    bubble->dismissAnimated();
    // A second dismissal must not tell the listener again.
    bubble->dismissAnimated();
    EXPECT_EQ(told, 1);
}

}  // namespace
}  // namespace kelvra
