// The shared edit menu: which items show for which targets, where a chosen action goes, targets
// that went away, and the bubble drawn in a window (placed at the rectangle, tapped, dismissed).

#include "platform/ui/edit_menu.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/run_loop.h"
#include "platform/graphics/image.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"
#include "screens.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

// Performs the actions it was made for and writes down which ones it got.
struct RecordingMenuTarget : EditMenuTarget {
    // The log is held by reference, so targets built on one vector write into a single list in the
    // order they are called. That vector must outlive them.
    RecordingMenuTarget(std::string targetName, std::set<std::string> handled, std::vector<std::string>& performed)
        : name(std::move(targetName)), actions(std::move(handled)), log(performed) {}
    bool canPerformAction(std::string_view action) const override { return actions.count(std::string(action)) > 0; }
    // An entry is the name, a space and the action, for example "cell abuse:", so an expectation
    // checks both who performed it and what was asked.
    void performAction(std::string_view action) override { log.push_back(name + " " + std::string(action)); }
    std::string name;
    std::set<std::string> actions;
    std::vector<std::string>& log;
};

std::vector<std::string> menuTitles(const std::vector<EditMenuItem>& items) {
    std::vector<std::string> out;
    for (const auto& i : items) out.push_back(i.title);
    return out;
}

// EditMenu::shared() outlives a single test, so the fixture resets it at both ends; otherwise
// items or a bubble from one test would show up in the next.
class EditMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        EditMenu::shared().reset();
        window = std::make_shared<Window>(Rect(0, 0, 375, 667));
        // The row starts at y 300, so a rectangle given in the row's coordinates lies 300 points
        // lower in the window.
        row = View::create<View>(Rect(0, 300, 375, 80));
        window->addSubview(row);
        // As a message row sets it when touched: one custom item, which the cell performs.
        EditMenu::shared().setMenuItems({{"Report abuse", "abuse:"}});
        cell = std::make_shared<RecordingMenuTarget>("cell", std::set<std::string>{"abuse:"}, log);
        // The table can perform "abuse:" as well as the cell, so the order of the targets decides
        // who gets it. "copy:" is the table's alone.
        table = std::make_shared<RecordingMenuTarget>("table", std::set<std::string>{"copy:", "abuse:"}, log);
    }
    void TearDown() override { EditMenu::shared().reset(); }
    // After the touch the virtual clock moves half a second and the run loop is drained until
    // nothing is pending, so delayed work has finished before the test looks at the result.
    void tap(Point p) {
        window->handlePointer(PointerPhase::Down, p);
        window->handlePointer(PointerPhase::Up, p);
        clock.advance(0.5);
        while (RunLoop::runPending() > 0) {
        }
    }

    // Declared first, so the clock is in place before the window and views are made and is
    // destroyed after them.
    testing::ScopedVirtualClock clock;
    std::shared_ptr<Window> window;
    std::shared_ptr<View> row;
    std::vector<std::string> log;
    // The menu is given weak pointers, so these members are what keeps the targets alive;
    // resetting one makes it a target that went away.
    std::shared_ptr<RecordingMenuTarget> cell, table;
};

TEST_F(EditMenuTest, ShowsWhatSomeTargetCanDoAndSendsTheChoiceToTheFirstThatCan) {
    // An empty performed list stands for a refused choice: perform() must then return false and
    // leave the menu open.
    struct Case {
        const char* name;
        std::vector<std::shared_ptr<RecordingMenuTarget>> targets;
        std::vector<std::string> shown;
        const char* choose;
        std::vector<std::string> performed;
    } cases[] = {
        {"cell before table", {cell, table}, {"Copy", "Report abuse"}, "abuse:", {"cell abuse:"}},
        {"table before cell", {table, cell}, {"Copy", "Report abuse"}, "abuse:", {"table abuse:"}},
        {"copy from the table", {cell, table}, {"Copy", "Report abuse"}, "copy:", {"table copy:"}},
        {"no one copies", {cell}, {"Report abuse"}, "copy:", {}},
    };
    for (const auto& c : cases) {
        log.clear();
        // Converts the shared pointers to weak pointers to the base type, the form showMenu takes.
        // The case table still owns the targets, so none expires during its round.
        std::vector<std::weak_ptr<EditMenuTarget>> targets(c.targets.begin(), c.targets.end());
        ASSERT_TRUE(EditMenu::shared().showMenu(*row, Rect(10, 10, 100, 60), targets)) << c.name;
        EXPECT_EQ(menuTitles(EditMenu::shared().visibleItems()), c.shown) << c.name;
        EXPECT_EQ(EditMenu::shared().perform(c.choose), !c.performed.empty()) << c.name;
        EXPECT_EQ(log, c.performed) << c.name;
        EXPECT_EQ(EditMenu::shared().isVisible(), c.performed.empty()) << c.name << ": a choice closes the menu";
        // Needed for the last case, whose refused choice leaves the menu showing.
        EditMenu::shared().hide();
    }
}

TEST_F(EditMenuTest, NothingToOfferHidesAndAGoneTargetIsSkipped) {
    ASSERT_TRUE(EditMenu::shared().showMenu(*row, Rect(0, 0, 10, 10), {cell}));
    auto nobody = std::make_shared<RecordingMenuTarget>("nobody", std::set<std::string>{"paste:"}, log);
    // The cell performs "abuse:" alone. Once the custom item is gone nothing on offer matches it,
    // so the next showMenu returns false and also takes down the bubble of the first call.
    EditMenu::shared().setMenuItems({});
    EXPECT_FALSE(EditMenu::shared().showMenu(*row, Rect(0, 0, 10, 10), {cell}));
    EXPECT_FALSE(EditMenu::shared().isVisible());
    EXPECT_EQ(window->subviews().size(), 1u) << "the earlier bubble went away";

    ASSERT_TRUE(EditMenu::shared().showMenu(*row, Rect(0, 0, 10, 10), {table, nobody}));
    EXPECT_EQ(menuTitles(EditMenu::shared().visibleItems()), (std::vector<std::string>{"Copy", "Paste"}));
    // Drops the last owner while the menu is still open. The menu listed Copy because of the
    // table, and the other target handles just "paste:", so "copy:" now finds nobody and the log
    // stays empty.
    table.reset();
    EXPECT_FALSE(EditMenu::shared().perform("copy:"));
    EXPECT_TRUE(log.empty());
}

TEST_F(EditMenuTest, WithoutAWindowTheStateIsKeptAndNothingDraws) {
    // This view is never added to a window, so there is nowhere to put a bubble: menuView() is
    // null while the target view, rectangle and items are still kept.
    auto loose = View::create<View>(Rect(0, 0, 200, 50));
    ASSERT_TRUE(EditMenu::shared().showMenu(*loose, Rect(5, 5, 20, 20), {table}));
    EXPECT_TRUE(EditMenu::shared().isVisible());
    EXPECT_EQ(EditMenu::shared().targetView(), loose);
    EXPECT_EQ(EditMenu::shared().targetRect(), Rect(5, 5, 20, 20));
    EXPECT_EQ(EditMenu::shared().menuView(), nullptr);
    // Index 0 is Copy, because the standard items come ahead of the custom "Report abuse".
    EXPECT_TRUE(EditMenu::shared().performItemAtIndex(0));
    EXPECT_EQ(log, (std::vector<std::string>{"table copy:"}));
}

TEST_F(EditMenuTest, TheBubbleSitsAtTheRectangleTakesTapsAndATouchElsewhereCloses) {
    // Room above the row's rectangle: the bubble is above it; at the window's top: below it.
    struct Case {
        // In the row's coordinates. The first rectangle spans y 320 to 360 in the window; the
        // second starts at 300 - 290 = 10, which leaves 10 points above it, too few for the
        // bubble.
        Rect rect;
        bool above;
    } cases[] = {{Rect(100, 20, 120, 40), true}, {Rect(100, -290, 120, 20), false}};
    for (const auto& c : cases) {
        ASSERT_TRUE(EditMenu::shared().showMenu(*row, c.rect, {cell, table}));
        ASSERT_NE(EditMenu::shared().menuView(), nullptr);
        // Held here: hiding lets the menu's own reference go.
        const auto overlay = EditMenu::shared().menuView()->sharedFromThis();
        ASSERT_EQ(overlay->superview(), window.get());
        // The overlay is the view added to the window, and its first subview is the bubble itself.
        // The bubble's frame is compared with window coordinates.
        const Rect bubble = overlay->subviews().front()->frame();
        const Rect target = row->convertRectToView(c.rect, window.get());
        if (c.above) {
            EXPECT_LE(bubble.maxY(), target.minY());
        } else {
            EXPECT_GE(bubble.minY(), target.maxY());
        }
        EXPECT_NEAR(bubble.midX(), target.midX(), 1);
        EditMenu::shared().hide();
        EXPECT_EQ(overlay->superview(), nullptr);
    }

    ASSERT_TRUE(EditMenu::shared().showMenu(*row, Rect(100, 20, 120, 40), {cell, table}));
    const Rect bubble = EditMenu::shared().menuView()->subviews().front()->frame();
    row->setBackgroundColor(Color::fromHex(0xEDF0F1));
    window->layoutIfNeeded();
    EXPECT_TRUE(::kelvra::testing::saveScreen("edit_menu.png", window->renderImage(2).pngData()));
    // Ten points in from the left edge falls on the first item. The cell is asked first but cannot
    // copy, so the table performs it.
    tap(Point(bubble.minX() + 10, bubble.midY()));  // the first item: Copy
    EXPECT_EQ(log, (std::vector<std::string>{"table copy:"}));
    EXPECT_FALSE(EditMenu::shared().isVisible());

    ASSERT_TRUE(EditMenu::shared().showMenu(*row, Rect(100, 20, 120, 40), {cell, table}));
    // Well below both the bubble and the row. This closes the menu without performing anything, so
    // the log still holds the one entry from the tap before.
    tap(Point(20, 600));
    EXPECT_FALSE(EditMenu::shared().isVisible());
    EXPECT_EQ(EditMenu::shared().menuView(), nullptr);
    EXPECT_EQ(log.size(), 1u);
}

}  // namespace
}  // namespace kelvra
