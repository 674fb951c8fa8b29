// The pager headless on a virtual clock: an animated page change completes once with the right
// flag and leaves only the new page as child; a swipe asks the data source for the neighbour,
// completes or slides back, and tells the delegate either way; edges have no neighbour.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/page_view_controller.h"
#include "platform/ui/window.h"
#include "pump.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

using Pages = PageViewController::Pages;

// Pages in a row, with the swipes the delegate saw as "previous -> now shown (completed)".
class Book final : public PageViewControllerDataSource, public PageViewControllerDelegate {
public:
    explicit Book(std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) pages.push_back(std::make_shared<ViewController>());
    }
    long indexOf(const std::shared_ptr<ViewController>& page) const {
        for (std::size_t i = 0; i < pages.size(); ++i)
            if (pages[i] == page) return static_cast<long>(i);
        return -1;
    }
    std::shared_ptr<ViewController> viewControllerBefore(PageViewController&, const std::shared_ptr<ViewController>& page) override {
        const long i = indexOf(page);
        return i > 0 ? pages[i - 1] : nullptr;
    }
    std::shared_ptr<ViewController> viewControllerAfter(PageViewController&, const std::shared_ptr<ViewController>& page) override {
        const long i = indexOf(page);
        return i >= 0 && i + 1 < static_cast<long>(pages.size()) ? pages[i + 1] : nullptr;
    }
    void didFinishAnimating(PageViewController& pager, bool, const Pages& previous, bool completed) override {
        swipes.push_back(std::to_string(indexOf(previous.back())) + " -> " +
                         std::to_string(indexOf(pager.viewControllers().front())) + (completed ? " done" : " abandoned"));
    }

    Pages pages;
    std::vector<std::string> swipes;
};

class PagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        pager = std::make_shared<PageViewController>();
        pager->setDataSource(book);
        pager->setDelegate(book);
        window = std::make_shared<Window>(Rect(0, 0, 320, 480));
        window->setRootViewController(pager);
        window->makeKeyAndVisible();
        settle();
    }
    void settle(double seconds = 0.5) {
        for (double t = 0; t < seconds; t += 1.0 / 60) {
            window->layoutIfNeeded();
            clock.advance(1.0 / 60);
            pump();
        }
    }
    long shown() const { return pager->viewControllers().empty() ? -1 : book->indexOf(pager->viewControllers().front()); }
    std::size_t children() const { return pager->childViewControllers().size(); }

    testing::ScopedVirtualClock clock;
    std::shared_ptr<Book> book = std::make_shared<Book>(3);
    std::shared_ptr<PageViewController> pager;
    std::shared_ptr<Window> window;
};

TEST_F(PagerTest, AnimatedChangeCompletesOnceAndAnInterruptedOneReportsNotFinished) {
    std::vector<std::string> completions;
    pager->setViewControllers({book->pages[0]}, PageViewControllerNavigationDirection::Forward, true,
                              [&](bool finished) { completions.push_back(finished ? "first yes" : "first no"); });
    // Nothing was shown before: the first page comes at once.
    EXPECT_EQ(completions, std::vector<std::string>{"first yes"});
    EXPECT_EQ(book->pages[0]->view()->frame(), Rect(0, 0, 320, 480));

    pager->setViewControllers({book->pages[1]}, PageViewControllerNavigationDirection::Forward, true,
                              [&](bool finished) { completions.push_back(finished ? "second yes" : "second no"); });
    EXPECT_EQ(shown(), 1) << "the list changes at once";
    EXPECT_TRUE(pager->isTransitioning());
    clock.advance(PageViewController::kTransitionDuration / 2);
    const double midway = book->pages[1]->view()->presentationFrame().origin.x;
    EXPECT_GT(midway, 0);
    EXPECT_LT(midway, 320);

    pager->setViewControllers({book->pages[2]}, PageViewControllerNavigationDirection::Forward, true,
                              [&](bool finished) { completions.push_back(finished ? "third yes" : "third no"); });
    settle();
    EXPECT_EQ(completions, (std::vector<std::string>{"first yes", "second no", "third yes"}));
    EXPECT_EQ(shown(), 2);
    EXPECT_EQ(children(), 1u) << "pages that left are no longer children";
    EXPECT_EQ(book->pages[2]->view()->frame(), Rect(0, 0, 320, 480));
    EXPECT_TRUE(book->swipes.empty()) << "pages set by the owner do not reach the delegate";
}

TEST_F(PagerTest, SwipesReachTheNeighboursOnlyAndTellTheDelegate) {
    pager->setViewControllers({book->pages[0]}, PageViewControllerNavigationDirection::Forward, false);
    EXPECT_FALSE(pager->beginSwipe(PageViewControllerNavigationDirection::Reverse)) << "nothing before the first page";

    // Dragged a little and let go: back where it was.
    ASSERT_TRUE(pager->beginSwipe(PageViewControllerNavigationDirection::Forward));
    EXPECT_EQ(children(), 2u);
    pager->updateSwipe(0.3);
    EXPECT_DOUBLE_EQ(book->pages[1]->view()->frame().origin.x, 320 * 0.7);
    pager->endSwipe(false);
    settle();
    EXPECT_EQ(shown(), 0);
    EXPECT_EQ(children(), 1u);

    // Completed twice: on to the last page, where nothing lies beyond.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(pager->beginSwipe(PageViewControllerNavigationDirection::Forward));
        pager->updateSwipe(0.6);
        pager->endSwipe(true);
        settle();
    }
    EXPECT_EQ(shown(), 2);
    EXPECT_FALSE(pager->beginSwipe(PageViewControllerNavigationDirection::Forward));

    ASSERT_TRUE(pager->beginSwipe(PageViewControllerNavigationDirection::Reverse));
    pager->endSwipe(true);
    settle();
    EXPECT_EQ(shown(), 1);
    EXPECT_EQ(book->swipes, (std::vector<std::string>{"0 -> 0 abandoned", "0 -> 1 done", "1 -> 2 done", "2 -> 1 done"}));
    EXPECT_EQ(book->pages[1]->view()->frame(), Rect(0, 0, 320, 480));
}

TEST_F(PagerTest, SettingPagesDuringASwipeAbandonsIt) {
    pager->setViewControllers({book->pages[0]}, PageViewControllerNavigationDirection::Forward, false);
    ASSERT_TRUE(pager->beginSwipe(PageViewControllerNavigationDirection::Forward));
    pager->updateSwipe(0.4);
    pager->setViewControllers({book->pages[2]}, PageViewControllerNavigationDirection::Forward, false);
    settle();
    EXPECT_EQ(shown(), 2);
    EXPECT_EQ(children(), 1u);
    EXPECT_EQ(book->swipes, std::vector<std::string>{"0 -> 0 abandoned"});
}

// A finger on the window: a short slow drag slides back, a drag beyond half the width or a fast
// flick goes on, and the drag's direction picks the neighbour.
TEST_F(PagerTest, TheFingerDrivesTheSwipe) {
    pager->setViewControllers({book->pages[1]}, PageViewControllerNavigationDirection::Forward, false);
    // From x = 300 to x = `to` in `steps` moves of one frame each, then lifted.
    auto drag = [&](double to, int steps) {
        window->handlePointer(PointerPhase::Down, Point(300, 200));
        for (int i = 1; i <= steps; ++i) {
            clock.advance(1.0 / 60);
            pump();
            window->handlePointer(PointerPhase::Moved, Point(300 + (to - 300) * i / steps, 200));
        }
        window->handlePointer(PointerPhase::Up, Point(to, 200));
        settle();
    };
    drag(220, 20);  // 80 points, slowly
    EXPECT_EQ(shown(), 1);
    drag(60, 20);  // 240 points: beyond half the width
    EXPECT_EQ(shown(), 2);
    pager->setViewControllers({book->pages[1]}, PageViewControllerNavigationDirection::Forward, false);
    drag(260, 2);  // 40 points in two frames: a flick
    EXPECT_EQ(shown(), 2);
    // Dragged to the right: back.
    window->handlePointer(PointerPhase::Down, Point(20, 200));
    for (int i = 1; i <= 20; ++i) {
        clock.advance(1.0 / 60);
        pump();
        window->handlePointer(PointerPhase::Moved, Point(20 + 12 * i, 200));
    }
    window->handlePointer(PointerPhase::Up, Point(260, 200));
    settle();
    EXPECT_EQ(shown(), 1);
    EXPECT_EQ(book->swipes, (std::vector<std::string>{"1 -> 1 abandoned", "1 -> 2 done", "1 -> 2 done", "2 -> 1 done"}));
}

}  // namespace
}  // namespace kelvra
