// The cube container headless: one live child, turns driven by the finger (back below half a
// turn, on past it), no wrap-around unless switched on, reload keeping the index, and the faces'
// perspective (flat at rest, the far edge shorter mid-turn).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/graphics_context.h"
#include "platform/ui/cube_container.h"
#include "platform/ui/window.h"
#include "pump.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

// Serves pages and takes reports for the cube, logging both: `asked` shows which pages were made,
// `changes` which index changes were announced.
class Faces final : public CubeContainerDataSource, public CubeContainerDelegate {
public:
    // A test may alter this at any time; the tests call `reloadData` afterwards for the cube to
    // take it up.
    long count = 3;
    std::vector<long> asked;
    std::vector<long> changes;
    long numberOfPagesInCubeContainer(CubeContainerViewController&) override { return count; }
    // Makes a new controller on every call, so each entry in `asked` stands for a page built anew.
    // The colour follows the index: page 2 gets red 0.4 and blue 0.6.
    std::shared_ptr<ViewController> cubeContainerPageAtIndex(CubeContainerViewController&, long index) override {
        asked.push_back(index);
        auto page = std::make_shared<ViewController>();
        page->view()->setBackgroundColor(Color(0.2 * index, 0.5, 1 - 0.2 * index, 1));
        return page;
    }
    void cubeContainerDidChangeCurrentIndex(CubeContainerViewController&, long index) override {
        changes.push_back(index);
    }
};

class CubeContainerTest : public ::testing::Test {
protected:
    // The data source and delegate are in place before the window shows the cube, so the first
    // page can come from `faces`.
    void SetUp() override {
        cube->dataSource = faces;
        cube->delegate = faces;
        window->setRootViewController(cube);
        window->makeKeyAndVisible();
        settle();
    }
    // Ten frames of 1/60 second, each with layout, clock and loop, let a released turn run to its
    // end.
    void settle() {
        for (int frame = 0; frame < 10; ++frame) {
            window->layoutIfNeeded();
            clock.advance(1.0 / 60);
            pump();
        }
    }
    // From x = 300 to `to` in `steps` one-frame moves, then lifted.
    void drag(double from, double to, int steps) {
        window->handlePointer(PointerPhase::Down, Point(from, 300));
        // Time passes before each move, so the finger has a realistic speed: 20 steps take a third
        // of a second, and 80 points then make 240 points a second.
        for (int i = 1; i <= steps; ++i) {
            clock.advance(1.0 / 60);
            pump();
            // `to - from` is a double, so the division by `steps` is not an integer one: from 300
            // to 220, step 5 of 20 is at 280.
            window->handlePointer(PointerPhase::Moved, Point(from + (to - from) * i / steps, 300));
        }
        window->handlePointer(PointerPhase::Up, Point(to, 300));
        settle();
    }

    // Members are initialised in this order, so the virtual clock is running before the window and
    // the cube exist, and it is destroyed after them.
    testing::ScopedVirtualClock clock;
    std::shared_ptr<Window> window = std::make_shared<Window>(Rect(0, 0, 375, 812));
    std::shared_ptr<CubeContainerViewController> cube = std::make_shared<CubeContainerViewController>();
    std::shared_ptr<Faces> faces = std::make_shared<Faces>();
};

// On a width of 375, half a turn is 187.5 points: 80 falls short of it and 280 goes past.
TEST_F(CubeContainerTest, TheFingerTurnsToTheNeighbourOnlyPastHalfATurn) {
    ASSERT_TRUE(cube->currentPage());
    EXPECT_EQ(cube->childViewControllers().size(), 1u);
    drag(300, 220, 20);  // 80 points, slowly: back
    EXPECT_EQ(cube->currentIndex(), 0);
    EXPECT_FALSE(cube->isTurning());
    drag(340, 60, 20);  // 280 points: on
    EXPECT_EQ(cube->currentIndex(), 1);
    // The drag that fell back is not in the list: a turn that returns to its page announces no
    // change.
    EXPECT_EQ(faces->changes, std::vector<long>{1});
    EXPECT_EQ(cube->childViewControllers().size(), 1u) << "only the shown page is live";
    EXPECT_FALSE(cube->currentPage()->view()->isHidden());
    drag(40, 320, 20);  // to the right: back to the first
    EXPECT_EQ(cube->currentIndex(), 0);
    drag(40, 320, 20);  // nothing left of the first: no turn
    EXPECT_EQ(cube->currentIndex(), 0);
    EXPECT_EQ(faces->changes, (std::vector<long>{1, 0}));
}

TEST_F(CubeContainerTest, WrapAroundAndReload) {
    // The neighbours expected at `index`, with -1 for none. With three pages, page 2 has no right
    // neighbour unless wrapping is on, when it is page 0.
    struct Case {
        bool wrap;
        long index;
        long right, left;
    };
    for (const Case& c : {Case{false, 2, -1, 1}, Case{true, 2, 0, 1}, Case{true, 0, 1, 2}, Case{false, 0, 1, -1}}) {
        cube->wrapAround = c.wrap;
        // Walks one page at a time towards the wanted index and never needs to wrap. The index
        // changes within `endTurn(true)`, with no frames run. The assertion also keeps a refused
        // turn from looping for ever.
        while (cube->currentIndex() != c.index) {
            const int direction = cube->currentIndex() < c.index ? 1 : -1;
            ASSERT_TRUE(cube->beginTurn(direction));
            cube->endTurn(true);
        }
        EXPECT_EQ(cube->neighbourIndex(1), c.right) << c.wrap << " at " << c.index;
        EXPECT_EQ(cube->neighbourIndex(-1), c.left) << c.wrap << " at " << c.index;
    }
    // The last case ended at page 0, so two turns reach page 2, the starting point for the reloads
    // below.
    cube->wrapAround = false;
    ASSERT_TRUE(cube->beginTurn(1));
    cube->endTurn(true);
    ASSERT_TRUE(cube->beginTurn(1));
    cube->endTurn(true);
    EXPECT_FALSE(cube->beginTurn(1)) << "the last page has no right neighbour";

    faces->asked.clear();
    faces->count = 5;
    cube->reloadData();
    EXPECT_EQ(cube->currentIndex(), 2);
    EXPECT_EQ(faces->asked, std::vector<long>{2}) << "the shown page is made anew";
    faces->count = 1;
    // Page 2 no longer exists among one page, so the index falls back to 0. With no pages at all,
    // the index is not checked, only that no page is shown.
    cube->reloadData();
    EXPECT_EQ(cube->currentIndex(), 0);
    faces->count = 0;
    cube->reloadData();
    EXPECT_FALSE(cube->currentPage());
    EXPECT_EQ(cube->numberOfPages(), 0);
}

TEST(CubeTurnView, FacesAreFlatAtRestAndForeshortenedMidTurn) {
    const Size size(375, 812);
    const Point corners[] = {{0, 0}, {375, 0}, {0, 812}, {375, 812}};
    for (int direction : {1, -1}) {
        // The arguments after the size are progress, direction and face, 0 for the page leaving
        // and 1 for the one arriving. The shown face must leave its corners in place at both ends
        // of a turn, or the page would jump when the live view takes over.
        const auto rest = CubeTurnView::faceTransform(size, 0, direction, 0);
        const auto done = CubeTurnView::faceTransform(size, 1, direction, 1);
        for (const Point& p : corners) {
            EXPECT_NEAR(CubeTurnView::apply(rest, p).x, p.x, 1e-6);
            EXPECT_NEAR(CubeTurnView::apply(rest, p).y, p.y, 1e-6);
            EXPECT_NEAR(CubeTurnView::apply(done, p).x, p.x, 1e-6);
            EXPECT_NEAR(CubeTurnView::apply(done, p).y, p.y, 1e-6);
        }
    }
    // Half way to the right neighbour: the faces meet at their shared edge, the outer edges are
    // further away (shorter) than the shared one.
    const auto from = CubeTurnView::faceTransform(size, 0.5, 1, 0);
    const auto to = CubeTurnView::faceTransform(size, 0.5, 1, 1);
    const Point shared = CubeTurnView::apply(from, Point(375, 0));
    EXPECT_NEAR(shared.x, CubeTurnView::apply(to, Point(0, 0)).x, 1e-6);
    // At half progress both faces stand at the same angle, so their shared edge is at the middle,
    // 375 / 2.
    EXPECT_NEAR(shared.x, 187.5, 1e-6);
    const double sharedHeight = CubeTurnView::apply(from, Point(375, 812)).y - shared.y;
    const double outerHeight =
        CubeTurnView::apply(from, Point(0, 812)).y - CubeTurnView::apply(from, Point(0, 0)).y;
    // Taller than the page itself: mid-turn the shared edge comes nearer to the eye than a face at
    // rest.
    EXPECT_GT(sharedHeight, 812);
    EXPECT_LT(outerHeight, sharedHeight);
    EXPECT_LT(CubeTurnView::apply(from, Point(0, 0)).x, 0.01);
}

}  // namespace
}  // namespace kelvra
