// The scroll view on the virtual clock: paging and snapping at the end of a drag, kinetic
// deceleration, rubber band and bounce, insets, scrolling a rectangle into view, the wheel and
// pull to refresh.

#include "platform/ui/refresh_control.h"
#include "platform/ui/scroll_view.h"

#include "lists_fixture.h"

#include <vector>

namespace kelvra {
namespace {

struct RecordingScrollDelegate : ScrollViewDelegate {
    void scrollViewDidScroll(ScrollView& s) override { offsets.push_back(s.contentOffset()); }
    void scrollViewWillEndDragging(ScrollView&, Point v, Point& target) override {
        velocity = v;
        proposed = target;
        if (snap) target = snap(target);
    }
    void scrollViewDidEndDragging(ScrollView&, bool decelerate) override { willDecelerate = decelerate; }
    void scrollViewDidEndDecelerating(ScrollView&) override { ++endedDecelerating; }
    void scrollViewDidEndScrollingAnimation(ScrollView&) override { ++endedAnimation; }
    std::function<Point(Point)> snap;
    std::vector<Point> offsets;
    Point velocity, proposed;
    bool willDecelerate = false;
    int endedDecelerating = 0;
    int endedAnimation = 0;
};

class ScrollViewTest : public ListsFixture {
protected:
    std::shared_ptr<ScrollView> addScrollView(const Rect& frame, Size content) {
        auto s = View::create<ScrollView>(frame);
        s->setContentSize(content);
        s->setDelegate(delegate);
        window->addSubview(s);
        return s;
    }
    std::shared_ptr<RecordingScrollDelegate> delegate = std::make_shared<RecordingScrollDelegate>();
};

// A drag that comes to rest at 40 % or 60 % of a page, or is flicked, and lands on the page that
// paging chooses, or on the offset a target-offset callback chooses (the legend snapping of the
// forecast table: below half of D back to 0, from half on to D).
TEST_F(ScrollViewTest, DragReleasedPartWayLandsOnTheRightPageOrSnapTarget) {
    constexpr double kPage = 300;
    constexpr double kD = 120;
    struct Case {
        const char* name;
        bool paging;
        double startOffset;
        double fraction;  // of the page (paging) or of D (snapping) dragged forward; negative: back
        bool flick;
        double expected;
    } cases[] = {
        {"paging, 40 % of a page: back to the page", true, 0, 0.4, false, 0},
        {"paging, 60 % of a page: the next page", true, 0, 0.6, false, 300},
        {"paging, 40 % but flicked: the next page", true, 0, 0.4, true, 300},
        {"paging back from page 2, 40 %", true, 600, -0.4, false, 600},
        {"paging back from page 2, 60 %", true, 600, -0.6, false, 300},
        {"snapping, 40 % of D: legend shown (0)", false, 0, 0.4, false, 0},
        {"snapping, 60 % of D: legend collapsed (D)", false, 0, 0.6, false, kD},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = addScrollView(Rect(0, 100, kPage, 200), Size(kPage * 5, 200));
        s->setPagingEnabled(c.paging);
        delegate->snap = nullptr;
        if (!c.paging) {
            delegate->snap = [](Point t) {
                if (t.x > 0 && t.x < kD / 2) {
                    t.x = 0;
                } else if (t.x >= kD / 2 && t.x < kD) {
                    t.x = kD;
                }
                return t;
            };
        }
        s->setContentOffset(Point(c.startOffset, 0));
        const double distance = c.fraction * (c.paging ? kPage : kD);
        drag(Point(150, 200), Point(150 - distance, 200), c.flick ? 0.1 : 0.4, !c.flick);
        // Released at rest: the proposal is where the finger left the content.
        if (!c.paging) {
            EXPECT_DOUBLE_EQ(delegate->proposed.x, c.startOffset + distance);
        }
        step(4);
        EXPECT_DOUBLE_EQ(s->contentOffset().x, c.expected);
        EXPECT_FALSE(s->isDecelerating());
        s->removeFromSuperview();
    }
}

TEST_F(ScrollViewTest, FlingGlidesToTheProjectedRestingOffsetAndReportsVelocity) {
    auto s = addScrollView(Rect(0, 0, 375, 600), Size(375, 20000));
    // 300 points in 0.3 s upwards: 1000 points per second.
    drag(Point(100, 500), Point(100, 200), 0.3, false, 30);
    EXPECT_NEAR(delegate->velocity.y, 1.0, 0.05);  // points per millisecond
    EXPECT_TRUE(delegate->willDecelerate);
    EXPECT_TRUE(s->isDecelerating());
    const double released = s->contentOffset().y;
    // The resting offset is where the velocity decays at 0.998 per millisecond: v × 0.4995 s.
    EXPECT_NEAR(delegate->proposed.y - released, delegate->velocity.y * 1000 * 0.4995, 1.0);
    delegate->offsets.clear();
    step(6);
    EXPECT_EQ(delegate->endedDecelerating, 1);
    EXPECT_DOUBLE_EQ(s->contentOffset().y, delegate->proposed.y);
    ASSERT_GT(delegate->offsets.size(), 10u);
    for (std::size_t i = 1; i < delegate->offsets.size(); ++i) EXPECT_GE(delegate->offsets[i].y, delegate->offsets[i - 1].y);
    // Slowing down: the first frame moves further than a later one.
    EXPECT_GT(delegate->offsets[1].y - delegate->offsets[0].y, delegate->offsets[30].y - delegate->offsets[29].y);
}

TEST_F(ScrollViewTest, TouchStopsAGlideAndFlingsStayInRange) {
    auto s = addScrollView(Rect(0, 0, 375, 600), Size(375, 1000));
    drag(Point(100, 500), Point(100, 300), 0.2, false, 20);
    EXPECT_DOUBLE_EQ(delegate->proposed.y, 400);  // the end of the content
    step(0.1);
    const double moving = s->contentOffset().y;
    window->handlePointer(PointerPhase::Down, Point(100, 300));
    EXPECT_TRUE(s->touchStoppedMotion());
    EXPECT_FALSE(s->isDecelerating());
    window->handlePointer(PointerPhase::Up, Point(100, 300));
    step(1);
    EXPECT_DOUBLE_EQ(s->contentOffset().y, moving);
}

TEST_F(ScrollViewTest, PullBeyondTheEdgeRubberBandsAndSpringsBack) {
    auto s = addScrollView(Rect(0, 0, 375, 600), Size(375, 2000));
    window->handlePointer(PointerPhase::Down, Point(100, 100));
    for (int i = 1; i <= 10; ++i) {
        clock.advance(0.02);
        window->handlePointer(PointerPhase::Moved, Point(100, 100 + 20 * i));
    }
    // The finger pulled 200 points down; the content follows less and less.
    const double shown = -s->contentOffset().y;
    EXPECT_NEAR(shown, rubberBandDistance(200, 600), 1e-9);
    EXPECT_GT(shown, 50);
    EXPECT_LT(shown, 200);
    clock.advance(0.2);
    window->handlePointer(PointerPhase::Up, Point(100, 300));
    EXPECT_DOUBLE_EQ(delegate->proposed.y, 0);
    step(1.5);
    EXPECT_DOUBLE_EQ(s->contentOffset().y, 0);

    // Without bounces the content stops at the edge.
    s->setBounces(false);
    drag(Point(100, 100), Point(100, 300));
    EXPECT_DOUBLE_EQ(s->contentOffset().y, 0);
}

TEST_F(ScrollViewTest, InsetsAdjustmentAndScrollingARectIntoView) {
    auto s = addScrollView(Rect(0, 0, 375, 600), Size(375, 2000));
    s->setSystemInsets(EdgeInsets(44, 0, 34, 0));
    s->setContentInset(EdgeInsets(10, 0, 20, 0));
    EXPECT_EQ(s->adjustedContentInset(), EdgeInsets(54, 0, 54, 0));
    EXPECT_EQ(s->minimumContentOffset(), Point(0, -54));
    EXPECT_EQ(s->maximumContentOffset(), Point(0, 2000 + 54 - 600));
    s->setContentInsetAdjustmentBehavior(ContentInsetAdjustmentBehavior::Never);
    EXPECT_EQ(s->adjustedContentInset(), EdgeInsets(10, 0, 20, 0));
    EXPECT_EQ(s->maximumContentOffset(), Point(0, 2000 + 20 - 600));

    struct Case {
        const char* name;
        double from;
        Rect rect;
        double expected;
    } cases[] = {
        {"already visible: no move", 0, Rect(0, 100, 10, 50), 0},
        {"below: its bottom to the bottom edge less the inset", 0, Rect(0, 800, 10, 50), 850 - 600 + 20},
        {"above: its top to the top edge below the inset", 1000, Rect(0, 500, 10, 50), 500 - 10},
        {"past the end: kept in range", 0, Rect(0, 1990, 10, 100), 2000 + 20 - 600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s->setContentOffset(Point(0, c.from));
        s->scrollRectToVisible(c.rect, false);
        EXPECT_DOUBLE_EQ(s->contentOffset().y, c.expected);
    }
}

TEST_F(ScrollViewTest, AnimatedOffsetEasesAndTellsItsEnd) {
    auto s = addScrollView(Rect(0, 0, 375, 600), Size(375, 2000));
    s->setContentOffset(Point(0, 300), true);
    EXPECT_TRUE(s->isScrollAnimating());
    step(0.15);
    EXPECT_GT(s->contentOffset().y, 50);
    EXPECT_LT(s->contentOffset().y, 250);
    step(0.3);
    EXPECT_DOUBLE_EQ(s->contentOffset().y, 300);
    EXPECT_EQ(delegate->endedAnimation, 1);
    EXPECT_FALSE(s->isScrollAnimating());
}

TEST_F(ScrollViewTest, WheelScrollsTheInnermostScrollViewThatCanMove) {
    auto outer = addScrollView(Rect(0, 0, 375, 600), Size(375, 2000));
    auto gallery = View::create<ScrollView>(Rect(0, 100, 375, 200));
    gallery->setContentSize(Size(375 * 4, 200));
    gallery->setPagingEnabled(true);
    outer->addSubview(gallery);
    auto inside = View::create(Rect(10, 10, 50, 50));
    gallery->addSubview(inside);

    EXPECT_EQ(ScrollView::wheelTarget(inside.get(), Point(0, 40)), outer.get());
    EXPECT_EQ(ScrollView::wheelTarget(inside.get(), Point(40, 0)), gallery.get());
    EXPECT_EQ(ScrollView::wheelTarget(inside.get(), Point(-40, 0)), nullptr);  // gallery at its start

    EXPECT_TRUE(outer->scrollByWheel(Point(0, 120)));
    EXPECT_DOUBLE_EQ(outer->contentOffset().y, 120);
    EXPECT_TRUE(outer->scrollByWheel(Point(0, 5000)));
    EXPECT_DOUBLE_EQ(outer->contentOffset().y, 1400);
    EXPECT_FALSE(outer->scrollByWheel(Point(0, 10)));
    EXPECT_EQ(delegate->offsets.back(), Point(0, 1400));

    // A paging view turns one page per wheel turn.
    EXPECT_TRUE(gallery->scrollByWheel(Point(30, 0)));
    EXPECT_TRUE(gallery->scrollByWheel(Point(30, 0)));  // absorbed while the page moves
    step(1.5);
    EXPECT_DOUBLE_EQ(gallery->contentOffset().x, 375);
}

TEST_F(ScrollViewTest, PullToRefreshStartsOnceKeepsTheSpinnerAndGivesTheSpaceBack) {
    auto s = addScrollView(Rect(0, 0, 375, 600), Size(375, 2000));
    auto refresh = View::create<RefreshControl>();
    int events = 0;
    refresh->addAction([&](Control&, unsigned) { ++events; }, ControlEvent::ValueChanged);
    s->setRefreshControl(refresh);
    window->layoutIfNeeded();
    EXPECT_EQ(refresh->frame(), Rect(0, -RefreshControl::kHeight, 375, RefreshControl::kHeight));

    // A short pull does not start it.
    drag(Point(100, 100), Point(100, 180));
    step(1);
    EXPECT_EQ(events, 0);
    EXPECT_DOUBLE_EQ(s->contentOffset().y, 0);

    // A long pull starts it once; the content rests below the spinner.
    drag(Point(100, 100), Point(100, 500));
    EXPECT_EQ(events, 1);
    EXPECT_TRUE(refresh->isRefreshing());
    step(1.5);
    EXPECT_DOUBLE_EQ(s->contentOffset().y, -RefreshControl::kHeight);
    EXPECT_DOUBLE_EQ(s->adjustedContentInset().top, RefreshControl::kHeight);

    refresh->endRefreshing();
    EXPECT_FALSE(refresh->isRefreshing());
    step(0.5);
    EXPECT_DOUBLE_EQ(s->contentOffset().y, 0);
    EXPECT_DOUBLE_EQ(s->adjustedContentInset().top, 0);
}

}  // namespace
}  // namespace kelvra
