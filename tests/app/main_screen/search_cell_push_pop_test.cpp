// The home screen's search row, tapped in a window: the search screen is pushed with the search
// animator from that row (which hides the row while its snapshot moves), and after the pop (which
// hides the row's content meanwhile) the row is back in full view.
#include <gtest/gtest.h>

#include "app/main_screen/klv_main_assembly.h"
#include "home_test_environment.h"
#include "app/search/klv_search_assembly.h"
#include "app/search/klv_search_cell.h"
#include "app/ui_foundation/navigation_controller.h"
#include "app/ui_foundation/search_bar.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/window.h"
#include "pump.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

// Hosts the home with the real search screen and the default environment, so that the list holds
// the search row and a touch travels through the window, the row and the router as in use.
class HomeSearchRow : public ::testing::Test {
protected:
    void SetUp() override {
        // Done before the home is built, so that its list can create the search row that
        // searchCell looks for.
        KLVSearchCell::registerDefaultRow();
        screens.search = [this]() -> std::shared_ptr<ViewController> {
            search = KLVSearchAssembly().viewSearch();
            return search;
        };
        main = KLVMainAssembly::viewMain(std::make_shared<HomeTestEnvironment>(), nullptr, screens);
        nav = YQNavigationController::create(main);
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        settle();
    }
    // Advances in steps of 0.05 seconds, so work started in one frame can go on in the next. The
    // default 20 frames make one second, enough to finish a transition; settle(2) makes 0.1
    // seconds and stops inside it.
    void settle(int frames = 20) {
        for (int i = 0; i < frames; ++i) {
            clock.advance(0.05);
            pump();
        }
        window->layoutIfNeeded();
    }
    // Looks through the cells on show and gives null if none is a search row. Call it again after
    // a transition, as the list may have put another cell in the row's place.
    std::shared_ptr<KLVSearchCell> searchCell() const {
        for (const auto& cell : main->collectionView()->visibleCells()) {
            if (auto found = std::dynamic_pointer_cast<KLVSearchCell>(cell)) return found;
        }
        return nullptr;
    }

    testing::ScopedVirtualClock clock;
    KLVMainRouterScreens screens = KLVMainRouterScreens::ownScreens();
    std::shared_ptr<KLVSearchViewController> search;
    std::shared_ptr<Window> window = View::create<Window>(Rect(0, 0, 375, 812));
    std::shared_ptr<KLVMainViewController> main;
    std::shared_ptr<YQNavigationController> nav;
};

TEST_F(HomeSearchRow, PushFromTheRowAndPopLeaveTheRowVisible) {
    auto cell = searchCell();
    ASSERT_TRUE(cell) << "the home lists the search row";
    // Kept in window coordinates, both to aim the touch and to check at the end that the row is
    // back exactly where it was.
    const Rect before = cell->convertRectToView(cell->bounds(), nullptr);
    const Point centre(before.midX(), before.midY());
    window->handlePointer(PointerPhase::Down, centre);
    window->handlePointer(PointerPhase::Up, centre);
    settle(2);
    ASSERT_TRUE(search) << "the tap pushes the search screen";
    EXPECT_DOUBLE_EQ(cell->alpha(), 0) << "pushing: the row's snapshot moves in its place";
    settle();
    EXPECT_EQ(nav->topViewController(), search);
    EXPECT_DOUBLE_EQ(cell->alpha(), 1);

    search->backAction();
    settle(2);
    // The pop hides the content view and not the cell, unlike the push, which sets the cell's own
    // alpha to 0.
    EXPECT_DOUBLE_EQ(cell->contentView().alpha(), 0) << "popping: the row's content waits";
    settle();
    ASSERT_EQ(nav->topViewController(), main);
    auto after = searchCell();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->convertRectToView(after->bounds(), nullptr), before);
    EXPECT_TRUE(after->window());
    // Any one of these three views left hidden or transparent would spoil the row. The
    // presentation alpha is checked as well, because the model value can already be 1 while an
    // animation still shows less.
    for (View* v : std::initializer_list<View*>{after.get(), &after->contentView(), after->searchBar().get()}) {
        EXPECT_FALSE(v->isHidden());
        EXPECT_DOUBLE_EQ(v->alpha(), 1);
        EXPECT_DOUBLE_EQ(v->presentationAlpha(), 1);
    }
}

}  // namespace
}  // namespace kelvra
