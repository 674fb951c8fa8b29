// The table view: rows on screen and their reuse, editing controls, reordering by the handle and
// by a long press, trailing swipe actions and animated row updates.

#include "platform/ui/animation.h"
#include "platform/ui/button.h"
#include "platform/ui/table_view.h"

#include "../lists/lists_fixture.h"

#include <map>

namespace kelvra {
namespace {

// Drives a TableView in the fixture's window with pointer events on a virtual clock, and checks it
// against the model behind it. TableRows is both data source and delegate: it hands out cells from
// its names and logs the moves, commits and selections the table reports. A test sets up that
// model, lets make() build and lay out the table, acts, and steps the clock until animations have
// ended before it reads the final state. CountingTableCell counts its preparations for reuse,
// which tells a recycled cell from a new one.
struct CountingTableCell : TableViewCell {
    void prepareForReuse() override {
        TableViewCell::prepareForReuse();
        ++reuses;
    }
    int reuses = 0;
};

// One section of named rows; the names travel with moves and deletions as a real model would.
struct TableRows : TableViewDataSource, TableViewDelegate {
    long numberOfRowsInSection(TableView&, long) override { return static_cast<long>(names.size()); }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& tv, const IndexPath& p) override {
        auto cell = tv.dequeueReusableCell("row", p);
        cell->textLabel().setText(names[static_cast<std::size_t>(p.item)]);
        // Counts requests for a cell, whether the cell is new or recycled, so tests compare
        // differences of it rather than its absolute value.
        ++made;
        return cell;
    }
    bool canMoveRowAtIndexPath(TableView&, const IndexPath& p) override { return !fixed.count(p.item); }
    // The target is the place after the row has been taken out, so erasing first and then
    // inserting at `to` is right: moving 1 to 3 in row0..row4 leaves row0, row2, row3, row4 and
    // then gives row0, row2, row3, row1, row4.
    void moveRowAtIndexPath(TableView&, const IndexPath& from, const IndexPath& to) override {
        moves.emplace_back(from, to);
        auto name = names[static_cast<std::size_t>(from.item)];
        names.erase(names.begin() + from.item);
        names.insert(names.begin() + to.item, name);
    }
    // Only logs the request and leaves the names alone, so the number of rows stays the same after
    // a commit.
    void commitEditingStyle(TableView&, TableViewCellEditingStyle style, const IndexPath& p) override {
        commits.emplace_back(style, p);
    }
    bool commitsEditingStyles() const override { return commits_; }
    // Rows without an entry leave their height to the table, which makes them 44 points high in
    // these tests.
    std::optional<double> heightForRowAtIndexPath(TableView&, const IndexPath& p) override {
        if (auto it = heights.find(p.item); it != heights.end()) return it->second;
        return std::nullopt;
    }
    void didSelectRowAtIndexPath(TableView&, const IndexPath& p) override { selections.push_back(p); }
    TableViewCellEditingStyle editingStyleForRowAtIndexPath(TableView&, const IndexPath& p) override {
        if (auto it = styles.find(p.item); it != styles.end()) return it->second;
        return TableViewCellEditingStyle::Delete;
    }
    // The same configuration answers for every row. While it is empty the table falls back on its
    // own Delete action, provided the row's style and commitsEditingStyles() allow one.
    std::optional<SwipeActionsConfiguration> trailingSwipeActionsConfiguration(TableView&, const IndexPath&) override {
        return configuration;
    }

    bool commits_ = true;
    std::vector<std::string> names;
    std::set<long> fixed;
    std::map<long, double> heights;
    std::map<long, TableViewCellEditingStyle> styles;
    std::optional<SwipeActionsConfiguration> configuration;
    std::vector<std::pair<IndexPath, IndexPath>> moves;
    std::vector<std::pair<TableViewCellEditingStyle, IndexPath>> commits;
    std::vector<IndexPath> selections;
    int made = 0;
};

std::vector<std::string> numberedRows(int n) {
    std::vector<std::string> v;
    for (int i = 0; i < n; ++i) v.push_back("row" + std::to_string(i));
    return v;
}

class TableViewTest : public ListsFixture {
protected:
    // Refills the shared model, so a test may call this repeatedly and start from fresh names. The
    // final layout pass is needed because cells are made there; the default height of 440 holds
    // exactly ten rows of 44.
    std::shared_ptr<TableView> make(int rows, double height = 440) {
        rowsModel->names = numberedRows(rows);
        auto tv = View::create<TableView>(Rect(0, 0, 375, height));
        tv->registerClass<CountingTableCell>("row");
        tv->setDataSource(rowsModel);
        tv->setDelegate(rowsModel);
        window->addSubview(tv);
        window->layoutIfNeeded();
        return tv;
    }
    // A row without a cell, such as one off screen, reads as "-", so comparing shown() with names
    // also proves that the rows are on screen.
    std::string nameAt(TableView& tv, long row) {
        auto cell = tv.cellForRowAtIndexPath({0, row});
        return cell ? cell->textLabel().text() : "-";
    }
    std::vector<std::string> shown(TableView& tv, long count) {
        std::vector<std::string> v;
        for (long r = 0; r < count; ++r) v.push_back(nameAt(tv, r));
        return v;
    }
    // A finger held still for `hold` seconds (timers run), then moved and lifted.
    void press(Point from, Point to, double hold) {
        window->handlePointer(PointerPhase::Down, from);
        step(hold);
        // Ten moves in 0.2 seconds, the last one exactly at `to`. The finger then rests another
        // 0.2 seconds, so the lift does not follow directly on a move.
        for (int i = 1; i <= 10; ++i) {
            clock.advance(0.02);
            window->handlePointer(PointerPhase::Moved, from + (to - from) * (i / 10.0));
        }
        clock.advance(0.2);
        window->handlePointer(PointerPhase::Up, to);
        pump();
    }
    std::shared_ptr<TableRows> rowsModel = std::make_shared<TableRows>();
};

TEST_F(TableViewTest, OnlyRowsOnScreenHaveCellsReusedAndPlacedByTheirHeights) {
    rowsModel->heights = {{1, 80}};
    auto tv = make(100);
    EXPECT_EQ(tv->rectForRowAtIndexPath({0, 0}), Rect(0, 0, 375, 44));
    EXPECT_EQ(tv->rectForRowAtIndexPath({0, 1}), Rect(0, 44, 375, 80));
    EXPECT_EQ(tv->rectForRowAtIndexPath({0, 2}), Rect(0, 124, 375, 44));
    // 99 rows of 44 and one of 80. The taller row covers 44 up to 124, and the point at 124
    // already belongs to the row below it.
    EXPECT_EQ(tv->contentSize().height, 99 * 44 + 80);
    EXPECT_EQ(tv->indexPathForRowAtPoint(Point(10, 100)), (IndexPath{0, 1}));
    EXPECT_EQ(tv->indexPathForRowAtPoint(Point(10, 124)), (IndexPath{0, 2}));
    EXPECT_FALSE(tv->indexPathForRowAtPoint(Point(10, 1e6)));
    EXPECT_EQ(tv->visibleCells().size(), 10u);  // 44 + 80 + 7 × 44 = 432, and a part of the tenth

    const int made = rowsModel->made;
    // Row 50 starts at 49 × 44 + 80 = 2236, far beyond the first screen. No row stays visible
    // across the jump, so every cell shown afterwards has to be a replaced one.
    tv->setContentOffset(tv->rectForRowAtIndexPath({0, 50}).origin);
    window->layoutIfNeeded();
    EXPECT_EQ(nameAt(*tv, 50), "row50");
    EXPECT_EQ(tv->cellForRowAtIndexPath({0, 50})->frame(), tv->rectForRowAtIndexPath({0, 50}));
    EXPECT_FALSE(tv->cellForRowAtIndexPath({0, 0}));
    int reuses = 0;
    for (const auto& cell : tv->visibleCells()) reuses += static_cast<CountingTableCell&>(*cell).reuses;
    EXPECT_EQ(reuses, 10);  // every new cell came from the pool
    // One request for each row now visible: the rows jumped over were not asked for.
    EXPECT_EQ(rowsModel->made - made, static_cast<int>(tv->visibleCells().size()));

    // An unregistered identifier dequeues nothing without an index path.
    EXPECT_EQ(tv->dequeueReusableCell("other"), nullptr);
    // With an index path a cell must come back even for an unknown identifier, since
    // cellForRowAtIndexPath uses the result without a null check.
    EXPECT_NE(tv->dequeueReusableCell("other", {0, 0}), nullptr);
}

TEST_F(TableViewTest, TapsSelectRowsExceptWhileEditing) {
    auto tv = make(5);
    // y = 108 lies in row 2, which covers 88 to 132.
    tap(Point(100, 44 * 2 + 20));
    EXPECT_EQ(tv->indexPathForSelectedRow(), (IndexPath{0, 2}));
    EXPECT_TRUE(tv->cellForRowAtIndexPath({0, 2})->isSelected());
    tap(Point(100, 20));
    EXPECT_EQ(tv->indexPathForSelectedRow(), (IndexPath{0, 0}));
    EXPECT_FALSE(tv->cellForRowAtIndexPath({0, 2})->isSelected());
    EXPECT_EQ(rowsModel->selections, (std::vector<IndexPath>{{0, 2}, {0, 0}}));
    // Entering editing keeps the selection, and the tap on row 3, made clear of the controls at
    // both edges, does not change it.
    tv->setEditing(true);
    tap(Point(200, 44 * 3 + 20));
    EXPECT_EQ(tv->indexPathForSelectedRow(), (IndexPath{0, 0}));
}

TEST_F(TableViewTest, EditingShowsEachRowsControlsAndIndentsItsContent) {
    // Row 1 has no entry and so gets the default Delete style. Together the three rows cover each
    // editing style, and row 2 also lacks a reorder handle.
    rowsModel->styles = {{0, TableViewCellEditingStyle::None}, {2, TableViewCellEditingStyle::Insert}};
    rowsModel->fixed = {2};
    auto tv = make(30);
    tv->setEditing(true, true);
    step(0.5);
    struct Expect {
        long row;
        TableViewCellEditingStyle style;
        bool reorder;
    } rows[] = {{0, TableViewCellEditingStyle::None, true},
                {1, TableViewCellEditingStyle::Delete, true},
                {2, TableViewCellEditingStyle::Insert, false}};
    for (const auto& e : rows) {
        SCOPED_TRACE(e.row);
        auto cell = tv->cellForRowAtIndexPath({0, e.row});
        ASSERT_TRUE(cell);
        EXPECT_TRUE(cell->isEditing());
        EXPECT_EQ(cell->editingStyle(), e.style);
        EXPECT_EQ(cell->showsReorderControl(), e.reorder);
        // A row of style None has no control, yet its content is indented like the others so that
        // all rows line up. Only the handle makes a difference to the width.
        EXPECT_EQ(cell->editingControlFrame().isEmpty(), e.style == TableViewCellEditingStyle::None);
        EXPECT_EQ(cell->contentView().frame().minX(), TableViewCell::kEditingIndent);
        EXPECT_EQ(cell->contentView().frame().size.width,
                  375 - TableViewCell::kEditingIndent - (e.reorder ? TableViewCell::kReorderControlWidth : 0));
    }
    // A row that comes into view while editing comes editing.
    tv->setContentOffset(Point(0, 44 * 20));
    window->layoutIfNeeded();
    EXPECT_TRUE(tv->cellForRowAtIndexPath({0, 25})->isEditing());
    // Back to the top, because the taps below count their positions from an unscrolled table.
    tv->setContentOffset(Point(0, 0));
    window->layoutIfNeeded();

    // The insert control commits an insertion; the delete control opens the row's actions.
    tap(Point(19, 44 * 2 + 22));
    ASSERT_EQ(rowsModel->commits.size(), 1u);
    EXPECT_EQ(rowsModel->commits[0], std::make_pair(TableViewCellEditingStyle::Insert, IndexPath{0, 2}));
    tap(Point(19, 44 + 22));
    step(0.5);
    EXPECT_EQ(tv->swipedIndexPath(), (IndexPath{0, 1}));
    EXPECT_TRUE(tv->cellForRowAtIndexPath({0, 1})->isShowingDeleteConfirmation());

    // Ending the editing has to close the open actions too and give the content its full width
    // back.
    tv->setEditing(false, true);
    step(0.5);
    EXPECT_FALSE(tv->swipedIndexPath());
    auto cell = tv->cellForRowAtIndexPath({0, 1});
    EXPECT_FALSE(cell->isEditing());
    EXPECT_EQ(cell->contentView().frame(), Rect(0, 0, 375, 44));
}

TEST_F(TableViewTest, DraggingARowMovesItAndTellsTheDataSource) {
    // `dy` is measured from the middle of the row. In the first case row 1 is gripped at 66 and
    // dragged 93 points to 159, which lies in row 3 (132 to 176). The second ends at 154 - 162 =
    // -8, above the table, and is held at row 0. The fourth moves 15 points, less than the 22 of
    // half a row.
    struct Case {
        const char* name;
        bool byHandle;  // else a long press outside editing
        long row;
        double dy;
        std::optional<std::pair<long, long>> move;
        std::vector<std::string> order;
    } cases[] = {
        {"handle down past two rows", true, 1, 2 * 44 + 5, std::pair{1L, 3L}, {"row0", "row2", "row3", "row1", "row4"}},
        {"handle up to the top", true, 3, -3 * 44 - 30, std::pair{3L, 0L}, {"row3", "row0", "row1", "row2", "row4"}},
        {"handle past the end stops at the last place", true, 0, 1000, std::pair{0L, 4L},
         {"row1", "row2", "row3", "row4", "row0"}},
        {"less than half a row: no move", true, 2, 15, std::nullopt, {"row0", "row1", "row2", "row3", "row4"}},
        {"a fixed row's handle does nothing", true, 4, -2 * 44, std::nullopt, {"row0", "row1", "row2", "row3", "row4"}},
        {"long press then drag", false, 0, 44 + 10, std::pair{0L, 1L}, {"row1", "row0", "row2", "row3", "row4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rowsModel->moves.clear();
        // A fixed row cannot be picked up, but it can still be pushed aside: in the third case
        // row0 takes the last place and row4 moves up.
        rowsModel->fixed = {4};
        auto tv = make(5);
        const double y = 44 * c.row + 22;
        if (c.byHandle) {
            tv->setEditing(true);
            // The handles must be laid out before the finger goes down on one, 20 points from the
            // right edge.
            window->layoutIfNeeded();
            drag(Point(375 - 20, y), Point(375 - 20, y + c.dy));
        } else {
            tv->setReordersOnLongPress(true);
            press(Point(150, y), Point(150, y + c.dy), 0.6);
        }
        step(0.5);
        if (c.move) {
            ASSERT_EQ(rowsModel->moves.size(), 1u);
            EXPECT_EQ(rowsModel->moves[0].first, (IndexPath{0, c.move->first}));
            EXPECT_EQ(rowsModel->moves[0].second, (IndexPath{0, c.move->second}));
        } else {
            // Dropping a row in its old place must not be reported, or the model would record a
            // move that changes nothing.
            EXPECT_TRUE(rowsModel->moves.empty());
        }
        EXPECT_EQ(rowsModel->names, c.order);
        // What the table shows matches the model, in place, without a reload.
        EXPECT_EQ(shown(*tv, 5), c.order);
        // The dragged cell and those that made way must all rest on the 44-point grid again.
        for (long r = 0; r < 5; ++r) EXPECT_EQ(tv->cellForRowAtIndexPath({0, r})->frame(), Rect(0, 44 * r, 375, 44)) << r;
        EXPECT_FALSE(tv->reorderingIndexPath());
        // The next case puts its own table at the same place in the window, so this one has to go
        // first.
        tv->removeFromSuperview();
    }
}

TEST_F(TableViewTest, SwipeRevealsActionsAndATapCallsTheHandler) {
    std::vector<std::string> called;
    ContextualAction::Completion pending;
    SwipeActionsConfiguration config;
    // Without this a long swipe could run Delete directly instead of leaving the buttons open.
    config.performsFirstActionWithFullSwipe = false;
    config.actions.push_back(ContextualAction::make(ContextualAction::Style::Destructive, "Delete",
                                                    [&](ContextualAction& a, View& source, ContextualAction::Completion done) {
                                                        called.push_back(a.title() + "@" + source.debugName());
                                                        // Delete keeps its completion for later so the test
                                                        // can look at the table while the action is still
                                                        // running; Flag completes at once.
                                                        pending = std::move(done);
                                                    }));
    auto flag = ContextualAction::make(ContextualAction::Style::Normal, "Flag",
                                       [&](ContextualAction& a, View&, ContextualAction::Completion done) {
                                           called.push_back(a.title());
                                           done(true);
                                       });
    flag->setBackgroundColor(Color::systemOrangeColor());
    config.actions.push_back(flag);
    rowsModel->configuration = config;
    auto tv = make(5);

    // A short swipe springs back.
    drag(Point(300, 66), Point(250, 66));
    step(0.5);
    EXPECT_FALSE(tv->swipedIndexPath());
    EXPECT_FALSE(tv->cellForRowAtIndexPath({0, 1})->isShowingDeleteConfirmation());

    drag(Point(300, 66), Point(150, 66));
    step(0.5);
    ASSERT_EQ(tv->swipedIndexPath(), (IndexPath{0, 1}));
    auto cell = tv->cellForRowAtIndexPath({0, 1});
    const auto buttons = tv->swipeActionButtons();
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0]->currentTitle(), "Delete");
    EXPECT_EQ(buttons[1]->currentTitle(), "Flag");
    // Delete was given no colour, so the red comes from its destructive style, whereas the orange
    // was set on Flag explicitly.
    EXPECT_EQ(*buttons[0]->backgroundColor(), Color::systemRedColor());
    EXPECT_EQ(*buttons[1]->backgroundColor(), Color::systemOrangeColor());
    // Open to the buttons' width; the first action at the trailing edge; the content slid left.
    const double width = buttons[0]->frame().size.width + buttons[1]->frame().size.width;
    // Only a lower bound is fixed for the width; the offsets below are checked against the
    // measured sum of both buttons.
    EXPECT_GE(width, 2 * 74);
    EXPECT_DOUBLE_EQ(cell->swipeOffset(), width);
    EXPECT_DOUBLE_EQ(buttons[0]->convertRectToView(buttons[0]->bounds(), tv.get()).maxX(), 375);
    EXPECT_DOUBLE_EQ(cell->contentView().frame().minX(), -width);

    // Tapping Delete calls its handler with its button; the completion closes the actions.
    const Rect deleteFrame = buttons[0]->convertRectToView(buttons[0]->bounds(), window.get());
    tap(deleteFrame.center());
    EXPECT_EQ(called, (std::vector<std::string>{"Delete@Button"}));
    // The actions stay open as long as the handler has not called its completion, so a handler may
    // take its time.
    EXPECT_TRUE(tv->swipedIndexPath());
    ASSERT_TRUE(pending);
    pending(true);
    step(0.5);
    EXPECT_FALSE(tv->swipedIndexPath());
    EXPECT_EQ(cell->swipeOffset(), 0);
    EXPECT_TRUE(rowsModel->selections.empty());

    // A tap beside the open actions closes them and selects nothing.
    drag(Point(300, 110), Point(100, 110));
    step(0.5);
    ASSERT_EQ(tv->swipedIndexPath(), (IndexPath{0, 2}));
    // x = 60 is on the content that was slid aside, left of the buttons. The tap is used up by
    // closing, so neither a selection nor a handler call follows.
    tap(Point(60, 110));
    step(0.5);
    EXPECT_FALSE(tv->swipedIndexPath());
    EXPECT_TRUE(rowsModel->selections.empty());
    EXPECT_EQ(called.size(), 1u);
}

TEST_F(TableViewTest, FullSwipePerformsTheFirstActionAndTheDefaultActionDeletes) {
    // No configuration: the Delete of a deletable row commits the deletion.
    auto tv = make(5);
    // The finger travels 300 of the 375 points, far enough for a full swipe, so the action runs
    // without a tap on its button.
    drag(Point(370, 22), Point(370 - 0.8 * 375, 22));
    step(0.5);
    ASSERT_EQ(rowsModel->commits.size(), 1u);
    EXPECT_EQ(rowsModel->commits[0], std::make_pair(TableViewCellEditingStyle::Delete, IndexPath{0, 0}));
    EXPECT_FALSE(tv->swipedIndexPath());

    // TableRows whose editing style is not Delete, and rows of a data source that commits no edits,
    // have no default action.
    rowsModel->styles = {{1, TableViewCellEditingStyle::None}};
    drag(Point(370, 66), Point(100, 66));
    step(0.5);
    EXPECT_FALSE(tv->swipedIndexPath());
    // Row 2 still has the Delete style; it is the data source's refusal to commit edits that takes
    // the action away.
    rowsModel->commits_ = false;
    drag(Point(370, 110), Point(100, 110));
    step(0.5);
    EXPECT_FALSE(tv->swipedIndexPath());
    EXPECT_EQ(rowsModel->commits.size(), 1u);
}

TEST_F(TableViewTest, DeletingRowsAnimatesAndCompletesOnce) {
    auto tv = make(6);
    // The cells are held here so they can still be watched after their rows have been deleted or
    // renumbered.
    auto doomed = tv->cellForRowAtIndexPath({0, 1});
    auto below = tv->cellForRowAtIndexPath({0, 3});
    tv->selectRowAtIndexPath(IndexPath{0, 3}, false);
    std::vector<bool> completions;
    // The model has to change along with the update: the table compares its old count plus the
    // edits with the new one, here 6 - 1 = 5.
    rowsModel->names.erase(rowsModel->names.begin() + 1);
    tv->performBatchUpdates([&] { tv->deleteRowsAtIndexPaths({{0, 1}}, TableViewRowAnimation::Fade); },
                            [&](bool finished) { completions.push_back(finished); });
    // Advancing the clock without pumping shows the animation midway: the deleted cell is half
    // faded, and the cell of row 3 is on its way from 132 to 88.
    clock.advance(0.15);
    EXPECT_GT(doomed->presentationAlpha(), 0.05);
    EXPECT_LT(doomed->presentationAlpha(), 0.95);
    EXPECT_GT(below->presentationFrame().minY(), 88);
    EXPECT_LT(below->presentationFrame().minY(), 132);
    pump();
    // Even after a pump the completion must wait for the end of the animation.
    EXPECT_TRUE(completions.empty());
    step(0.3);
    EXPECT_EQ(completions, (std::vector<bool>{true}));
    EXPECT_EQ(doomed->superview(), nullptr);
    EXPECT_EQ(below->frame().minY(), 88);
    // The surviving row keeps its cell under the new index path instead of getting another one,
    // and the selection moves with it from row 3 to row 2.
    EXPECT_EQ(tv->cellForRowAtIndexPath({0, 2}), below);
    EXPECT_EQ(tv->indexPathForSelectedRow(), (IndexPath{0, 2}));
    EXPECT_EQ(shown(*tv, 5), (std::vector<std::string>{"row0", "row2", "row3", "row4", "row5"}));
    EXPECT_EQ(tv->contentSize().height, 5 * 44);

    // An insertion fades the new row in at its place.
    rowsModel->names.insert(rowsModel->names.begin(), "new");
    tv->performBatchUpdates([&] { tv->insertRowsAtIndexPaths({{0, 0}}, TableViewRowAnimation::Fade); },
                            [&](bool finished) { completions.push_back(finished); });
    clock.advance(0.15);
    auto fresh = tv->cellForRowAtIndexPath({0, 0});
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->textLabel().text(), "new");
    EXPECT_LT(fresh->presentationAlpha(), 0.95);
    step(0.3);
    EXPECT_EQ(completions, (std::vector<bool>{true, true}));
    EXPECT_EQ(shown(*tv, 6), (std::vector<std::string>{"new", "row0", "row2", "row3", "row4", "row5"}));

    // Counts that do not add up: a reload, and the completion hears false.
    rowsModel->names.pop_back();
    tv->performBatchUpdates([&] { tv->insertRowsAtIndexPaths({{0, 0}}, TableViewRowAnimation::Fade); },
                            [&](bool finished) { completions.push_back(finished); });
    pump();
    // The reload replaces the rows without animating them, and this layout pass makes sure their
    // cells are there to be read.
    window->layoutIfNeeded();
    EXPECT_EQ(completions.back(), false);
    EXPECT_EQ(shown(*tv, 5), (std::vector<std::string>{"new", "row0", "row2", "row3", "row4"}));
}

// A table in a row of another, as a screen of editors has it: the outer table scrolls, the inner
// ones do not. A swipe on an inner row opens that row's actions (the outer row has none); a drag
// on the handle of an inner table in editing mode reorders its rows.
TEST_F(TableViewTest, TablesInsideARowOfAnotherSwipeAndReorderTheirOwnRows) {
    // The cell keeps its inner table so that, when it is reused, the old one can be removed before
    // another is added.
    struct HostCell : TableViewCell {
        std::shared_ptr<TableView> inner;
    };
    struct Outer : TableViewDataSource, TableViewDelegate {
        std::vector<std::shared_ptr<TableRows>> models;
        std::vector<std::shared_ptr<TableView>> inners;
        long numberOfRowsInSection(TableView&, long) override { return static_cast<long>(models.size()); }
        std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& tv, const IndexPath& p) override {
            // The cast holds because "host" is registered with HostCell below.
            auto cell = std::static_pointer_cast<HostCell>(tv.dequeueReusableCell("host", p));
            if (cell->inner) cell->inner->removeFromSuperview();
            cell->inner = View::create<TableView>(Rect(0, 0, 375, 5 * 44));
            cell->inner->registerClass<TableViewCell>("row");
            // The inner table is exactly as high as its five rows and leaves vertical scrolling to
            // the outer one.
            cell->inner->setScrollEnabled(false);
            cell->inner->setDataSource(models[static_cast<std::size_t>(p.item)]);
            cell->inner->setDelegate(models[static_cast<std::size_t>(p.item)]);
            // Only the second table is in editing mode, so the first is free for the swipe and the
            // second offers handles.
            if (p.item == 1) cell->inner->setEditing(true);
            cell->contentView().addSubview(cell->inner);
            inners.resize(models.size());
            inners[static_cast<std::size_t>(p.item)] = cell->inner;
            return cell;
        }
        std::optional<double> heightForRowAtIndexPath(TableView&, const IndexPath&) override { return 5 * 44; }
    };
    auto outerModel = std::make_shared<Outer>();
    for (int i = 0; i < 2; ++i) {
        auto m = std::make_shared<TableRows>();
        m->names = numberedRows(5);
        // No commits and style None rule out a default Delete, so the only swipe action comes from
        // the configuration given to the first model.
        m->commits_ = false;
        m->styles = {{0, TableViewCellEditingStyle::None}, {1, TableViewCellEditingStyle::None},
                     {2, TableViewCellEditingStyle::None}, {3, TableViewCellEditingStyle::None},
                     {4, TableViewCellEditingStyle::None}};
        outerModel->models.push_back(m);
    }
    std::vector<std::string> removed;
    SwipeActionsConfiguration config;
    config.actions.push_back(ContextualAction::make(ContextualAction::Style::Destructive, "Delete",
                                                    [&](ContextualAction&, View&, ContextualAction::Completion done) {
                                                        removed.push_back("removed");
                                                        done(true);
                                                    }));
    outerModel->models[0]->configuration = config;
    auto outer = View::create<TableView>(Rect(0, 0, 375, 400));
    outer->registerClass<HostCell>("host");
    outer->setDataSource(outerModel);
    outer->setDelegate(outerModel);
    window->addSubview(outer);
    window->layoutIfNeeded();
    // Two rows of 220 exceed the height of 400. Were the outer table unable to scroll, the check
    // that it stays put during the handle drag would prove nothing.
    ASSERT_TRUE(outer->canScrollVertically());

    drag(Point(300, 66), Point(120, 66));
    step(0.5);
    // The swipe must reach the innermost table that has actions for the row, not the outer row
    // that contains it.
    EXPECT_FALSE(outer->swipedIndexPath());
    ASSERT_EQ(outerModel->inners[0]->swipedIndexPath(), (IndexPath{0, 1}));
    const auto buttons = outerModel->inners[0]->swipeActionButtons();
    ASSERT_EQ(buttons.size(), 1u);
    // The button lies inside nested tables, so its frame is converted to window coordinates for
    // the tap.
    tap(buttons[0]->convertRectToView(buttons[0]->bounds(), window.get()).center());
    EXPECT_EQ(removed.size(), 1u);

    // The second inner table sits below the first; its handle drag reorders, the outer stays put.
    const double top = 5 * 44;
    // The finger goes from 242 to 330, from row 0 of the second inner table into its row 2 (308 to
    // 352), and stays within the visible 400 points.
    drag(Point(375 - 20, top + 22), Point(375 - 20, top + 22 + 2 * 44));
    step(0.5);
    EXPECT_EQ(outer->contentOffset().y, 0);
    ASSERT_EQ(outerModel->models[1]->moves.size(), 1u);
    EXPECT_EQ(outerModel->models[1]->moves[0].second, (IndexPath{0, 2}));
    EXPECT_EQ(outerModel->models[1]->names, (std::vector<std::string>{"row1", "row2", "row0", "row3", "row4"}));
}

}  // namespace
}  // namespace kelvra
