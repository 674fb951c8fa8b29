// The collection view: the flow layout's frames, cells on screen and their reuse, a custom layout
// invalidated by bounds changes, batch updates, selection and scrolling to an item.

#include "platform/ui/animation.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/list_diff.h"

#include "lists_fixture.h"

#include <map>

namespace kelvra {
namespace {

// Tells a recycled cell from a fresh one: a new cell has zero reuses, and each trip through the
// pool adds one.
struct CountingCell : CollectionViewCell {
    void prepareForReuse() override {
        // The base class must do its own reset too; the count is an addition to it and not a
        // replacement.
        CollectionViewCell::prepareForReuse();
        ++reuses;
    }
    IndexPath shown;
    int reuses = 0;
};

// Sections of named items; the cell remembers the item it was made for.
struct Source : CollectionViewDataSource, CollectionViewDelegate {
    // Counts are read from the vectors at each call, so a test changes the data by assigning to
    // sections and then tells the view about it.
    long numberOfSections(CollectionView&) override { return static_cast<long>(sections.size()); }
    long numberOfItemsInSection(CollectionView&, long s) override {
        return static_cast<long>(sections[static_cast<std::size_t>(s)].size());
    }
    std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(CollectionView& cv, const IndexPath& p) override {
        // The cast on the next line relies on "cell" being registered with CountingCell, which
        // make() does before the view gets its data source.
        auto cell = cv.dequeueReusableCell("cell", p);
        static_cast<CountingCell&>(*cell).shown = p;
        // Names are keyed by cell address, so a reused cell overwrites its former name and the map
        // tells what the cell shows now.
        names[cell.get()] = sections[static_cast<std::size_t>(p.section)][static_cast<std::size_t>(p.item)];
        ++made;
        return cell;
    }
    std::optional<Size> sizeForItemAtIndexPath(CollectionView&, CollectionViewLayout&, const IndexPath& p) override {
        // An item without an entry returns no size, which leaves the layout's own item size in
        // force.
        if (auto it = sizes.find(p); it != sizes.end()) return it->second;
        return std::nullopt;
    }
    void willDisplayCell(CollectionView&, CollectionViewCell&, const IndexPath&) override { ++displayed; }
    void didEndDisplayingCell(CollectionView&, CollectionViewCell&, const IndexPath&) override { ++ended; }
    void didSelectItemAtIndexPath(CollectionView&, const IndexPath& p) override { selections.push_back(p); }
    void didDeselectItemAtIndexPath(CollectionView&, const IndexPath& p) override { deselections.push_back(p); }

    std::vector<std::vector<std::string>> sections;
    std::map<IndexPath, Size> sizes;
    std::map<const CollectionViewCell*, std::string> names;
    std::vector<IndexPath> selections, deselections;
    // The difference between displayed and ended is the number of cells on screen at that moment.
    int made = 0, displayed = 0, ended = 0;
};

// Counts from zero, so numbered("row", 3) gives row0, row1 and row2 and a name's number equals its
// item index.
std::vector<std::string> numbered(const std::string& prefix, int n) {
    std::vector<std::string> v;
    for (int i = 0; i < n; ++i) v.push_back(prefix + std::to_string(i));
    return v;
}

class CollectionViewTest : public ListsFixture {
protected:
    // The cell class is registered before the data source is set, because the source dequeues by
    // that identifier. Layout runs at the end, so the view comes back with its first cells in
    // place.
    std::shared_ptr<CollectionView> make(const Rect& frame, std::shared_ptr<CollectionViewLayout> layout) {
        auto cv = View::create<CollectionView>(frame, std::move(layout));
        cv->registerClass(CellClass::of<CountingCell>(), "cell");
        cv->setDataSource(source);
        cv->setDelegate(source);
        window->addSubview(cv);
        window->layoutIfNeeded();
        return cv;
    }
    std::string nameAt(CollectionView& cv, IndexPath p) {
        // An item may have no cell at the moment, for instance when it is off screen; the dash
        // then makes a failed comparison readable.
        auto cell = cv.cellForItemAtIndexPath(p);
        return cell ? source->names[cell.get()] : "-";
    }
    std::shared_ptr<Source> source = std::make_shared<Source>();
};

TEST_F(CollectionViewTest, FlowLayoutPlacesItemsInLinesAndSections) {
    struct Case {
        const char* name;
        ScrollDirection direction;
        std::vector<long> counts;
        std::map<IndexPath, Size> sizes;
        std::map<IndexPath, Rect> expected;
        Size contentSize;
    } cases[] = {
        {"vertical: two items a line, wrapping, sections after their insets",
         ScrollDirection::Vertical,
         {3, 1},
         {},
         {{{0, 0}, Rect(5, 5, 100, 50)}, {{0, 1}, Rect(115, 5, 100, 50)}, {{0, 2}, Rect(5, 65, 100, 50)},
          {{1, 0}, Rect(5, 125, 100, 50)}},
         Size(320, 180)},
        {"vertical: items of a line centred on its thickest",
         ScrollDirection::Vertical,
         {2},
         {{{0, 0}, Size(100, 80)}, {{0, 1}, Size(150, 40)}},
         {{{0, 0}, Rect(5, 5, 100, 80)}, {{0, 1}, Rect(115, 25, 150, 40)}},
         Size(320, 90)},
        {"horizontal: items down a column, columns to the right",
         ScrollDirection::Horizontal,
         {5},
         {},
         {{{0, 0}, Rect(5, 5, 100, 50)}, {{0, 1}, Rect(5, 65, 100, 50)}, {{0, 2}, Rect(5, 125, 100, 50)},
          {{0, 3}, Rect(115, 5, 100, 50)}, {{0, 4}, Rect(115, 65, 100, 50)}},
         Size(220, 200)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        source->sections.clear();
        for (long n : c.counts) source->sections.push_back(numbered("x", static_cast<int>(n)));
        // In the second case the line is as thick as its 80-point item. The 40-point item is
        // centred on it, (80 - 40) / 2 = 20 below the line's top at 5, hence y = 25.
        source->sizes = c.sizes;
        auto layout = std::make_shared<CollectionViewFlowLayout>();
        // Horizontally, 190 points of height remain inside the insets. Three items take 50 + 10 +
        // 50 + 10 + 50 = 170 and a fourth would need 230, so it opens a column at x = 5 + 100 + 10
        // = 115. The content is 115 + 100 + 5 = 220 wide.
        layout->setScrollDirection(c.direction);
        layout->setItemSize(Size(100, 50));
        // Vertically, 320 - 10 = 310 points are left for a line. Two items with a gap of 10 take
        // 210 and a third would need 320, so it wraps to y = 5 + 50 + 10 = 65. Section 0 ends at
        // 65 + 50 + 5 = 120, section 1 puts its item at 125, and the content ends at 180.
        layout->setSectionInset(EdgeInsets(5, 5, 5, 5));
        auto cv = make(Rect(0, 0, 320, 200), layout);
        for (const auto& [path, frame] : c.expected) {
            auto a = cv->layoutAttributesForItemAtIndexPath(path);
            ASSERT_TRUE(a) << path;
            EXPECT_EQ(a->frame, frame) << path;
            auto cell = cv->cellForItemAtIndexPath(path);
            // A cell is demanded just for frames that meet the bounds, while attributes must exist
            // for any item, on screen or not.
            if (frame.intersects(cv->bounds())) {
                ASSERT_TRUE(cell) << path;
                EXPECT_EQ(cell->frame(), frame);
            }
        }
        EXPECT_EQ(cv->contentSize(), c.contentSize);
        // The window is shared by the cases, so the view of one must go before the next is added.
        cv->removeFromSuperview();
    }
}

TEST_F(CollectionViewTest, OnlyItemsOnScreenHaveCellsAndCellsAreReused) {
    source->sections = {numbered("row", 100)};
    auto layout = std::make_shared<CollectionViewFlowLayout>();
    layout->setItemSize(Size(375, 44));
    // Without spacing, 440 / 44 gives exactly ten rows. Row 10 starts at 440, and touching the
    // edge does not count as visible.
    layout->setMinimumLineSpacing(0);
    auto cv = make(Rect(0, 0, 375, 440), layout);
    EXPECT_EQ(cv->indexPathsForVisibleItems().size(), 10u);
    EXPECT_EQ(source->displayed, 10);
    const int madeBefore = source->made;
    // The offset is 2222, half way into row 50, and the lower edge at 2662 is half way into row
    // 60. That makes rows 50 to 60, eleven in all, with none left from the first screen.
    cv->setContentOffset(Point(0, 44 * 50 + 22));
    cv->layoutIfNeeded();
    const auto visible = cv->indexPathsForVisibleItems();
    ASSERT_EQ(visible.size(), 11u);  // half rows at both edges
    EXPECT_EQ(visible.front(), (IndexPath{0, 50}));
    EXPECT_EQ(nameAt(*cv, {0, 55}), "row55");
    EXPECT_EQ(source->ended, 10);
    // Nothing overlaps the first screen, so the data source is asked for all eleven cells, whether
    // they come from the pool or are new.
    EXPECT_EQ(source->made - madeBefore, 11);
    // Ten of the new cells came back from the pool, prepared for reuse.
    int reused = 0;
    // The first screen left ten cells to recycle. The eleventh visible cell has to be created and
    // adds zero to the sum.
    for (auto& cell : cv->visibleCells()) reused += static_cast<CountingCell&>(*cell).reuses;
    EXPECT_EQ(reused, 10);
    // Cells that went out of view must not linger as subviews beside the eleven visible ones.
    EXPECT_EQ(cv->subviews().size(), 11u);
}

// A layout that stretches its first item when pulled down beyond the top, drawn above the others.
struct StretchLayout : CollectionViewFlowLayout {
    // The count of calls is how the test sees whether a bounds change led to a new layout pass.
    void prepareLayout() override {
        ++prepares;
        CollectionViewFlowLayout::prepareLayout();
    }
    std::vector<CollectionViewLayoutAttributes> layoutAttributesForElementsInRect(const Rect& rect) override {
        auto list = CollectionViewFlowLayout::layoutAttributesForElementsInRect(rect);
        // The same adjustment is made here and in the query for a single item, since the two must
        // agree on where the first item is.
        for (auto& a : list) fix(a);
        return list;
    }
    std::optional<CollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(const IndexPath& p) override {
        auto a = CollectionViewFlowLayout::layoutAttributesForItemAtIndexPath(p);
        if (a) fix(*a);
        return a;
    }
    bool shouldInvalidateLayoutForBoundsChange(const Rect& b) override {
        // The base class is still asked, so that changes it cares about, such as a new width, keep
        // invalidating the layout.
        return b.origin.y < 0 || CollectionViewFlowLayout::shouldInvalidateLayoutForBoundsChange(b);
    }
    void invalidateLayoutWithContext(const CollectionViewLayoutInvalidationContext& c) override {
        // The context is recorded and then handed on; without the base call the layout would not
        // really be invalidated.
        contexts.push_back(c);
        CollectionViewFlowLayout::invalidateLayoutWithContext(c);
    }
    void fix(CollectionViewLayoutAttributes& a) const {
        if (a.indexPath != IndexPath{0, 0}) return;
        const double o = collectionView()->contentOffset().y;
        // Stretch is the distance pulled beyond the top, and zero otherwise. At offset -40 the
        // first item moves up by 40 and grows by 40, so its frame goes from (0, 100) to (-40, 140)
        // in y and height and its bottom edge stays at 100.
        const double s = o < 0 ? -o : 0;
        a.frame = Rect(a.frame.origin.x, a.frame.origin.y - s, a.frame.size.width, a.frame.size.height + s);
        // Set whether or not the item is stretched, so the first item is drawn above the others at
        // rest too.
        a.zIndex = 10;
    }
    int prepares = 0;
    std::vector<CollectionViewLayoutInvalidationContext> contexts;
};

TEST_F(CollectionViewTest, CustomLayoutInvalidatedByBoundsChangesWithAContext) {
    source->sections = {numbered("row", 30)};
    auto layout = std::make_shared<StretchLayout>();
    layout->setItemSize(Size(375, 100));
    layout->setMinimumLineSpacing(0);
    auto cv = make(Rect(0, 0, 375, 600), layout);
    EXPECT_EQ(layout->prepares, 1);
    // The zIndex of the attributes must arrive at the cell's layer as its zPosition.
    EXPECT_DOUBLE_EQ(cv->cellForItemAtIndexPath({0, 0})->layer().zPosition(), 10);

    // Scrolling down keeps the layout; pulling beyond the top invalidates it with the new bounds.
    cv->setContentOffset(Point(0, 150));
    cv->layoutIfNeeded();
    EXPECT_EQ(layout->prepares, 1);
    cv->setContentOffset(Point(0, -40));
    cv->layoutIfNeeded();
    EXPECT_EQ(layout->prepares, 2);
    ASSERT_FALSE(layout->contexts.empty());
    ASSERT_TRUE(layout->contexts.back().newBounds);
    // The context carries the bounds being moved to: their origin is the new content offset and
    // their size is unchanged.
    EXPECT_EQ(*layout->contexts.back().newBounds, Rect(0, -40, 375, 600));
    EXPECT_EQ(cv->cellForItemAtIndexPath({0, 0})->frame(), Rect(0, -40, 375, 140));
    EXPECT_EQ(cv->cellForItemAtIndexPath({0, 1})->frame(), Rect(0, 100, 375, 100));
    // The stretched item covers y from -40 to 100, so 99 still hits it and 101 falls on its
    // neighbour, which did not move.
    EXPECT_EQ(cv->indexPathForItemAtPoint(Point(10, 99)), (IndexPath{0, 0}));
    EXPECT_EQ(cv->indexPathForItemAtPoint(Point(10, 101)), (IndexPath{0, 1}));

    // A new width invalidates too.
    cv->setFrame(Rect(0, 0, 300, 600));
    cv->layoutIfNeeded();
    EXPECT_EQ(layout->prepares, 3);
}

TEST_F(CollectionViewTest, BatchUpdatesMoveCellsFadeOthersAndCompleteOnce) {
    source->sections = {{"a", "b", "c", "d", "e"}};
    auto layout = std::make_shared<CollectionViewFlowLayout>();
    layout->setItemSize(Size(375, 100));
    layout->setMinimumLineSpacing(0);
    auto cv = make(Rect(0, 0, 375, 600), layout);
    auto cellE = cv->cellForItemAtIndexPath({0, 4});
    auto cellB = cv->cellForItemAtIndexPath({0, 1});
    // Item d is selected before the update, to see whether the selection follows it to its new
    // index.
    cv->selectItemAtIndexPath(IndexPath{0, 3}, false, ScrollPosition::None);

    std::vector<bool> completions;
    cv->performBatchUpdates(
        [&] {
            // a b c d e → e a x c d: delete b, insert x, e moves to the front.
            source->sections = {{"e", "a", "x", "c", "d"}};
            // Deletes and the start of a move use the old indexes, inserts and the end of a move
            // the new ones. So b is old 1, x is new 2, and e goes from old 4 to new 0. The counts
            // agree: 5 - 1 + 1 = 5.
            cv->deleteItemsAtIndexPaths({{0, 1}});
            cv->insertItemsAtIndexPaths({{0, 2}});
            cv->moveItemAtIndexPath({0, 4}, {0, 0});
        },
        [&](bool finished) { completions.push_back(finished); });
    EXPECT_TRUE(cv->isPerformingUpdates());
    // A moved item keeps its very cell, which is not exchanged for another one.
    EXPECT_EQ(cv->cellForItemAtIndexPath({0, 0}), cellE);
    EXPECT_EQ(nameAt(*cv, {0, 1}), "a");
    EXPECT_EQ(nameAt(*cv, {0, 2}), "x");
    EXPECT_EQ(nameAt(*cv, {0, 4}), "d");
    // The insert of x and the arrival of e push d from 3 to 4, and the selection goes with it.
    EXPECT_EQ(cv->indexPathsForSelectedItems(), (std::vector<IndexPath>{IndexPath{0, 4}}));
    EXPECT_EQ(cellE->frame(), Rect(0, 0, 375, 100));  // the model value at once
    step(0.15);
    // The presentation frame is what is drawn during the animation: e is on its way from y = 400
    // to y = 0, although its model frame is already final.
    const Rect midway = cellE->presentationFrame();
    EXPECT_GT(midway.origin.y, 0);
    EXPECT_LT(midway.origin.y, 400);
    EXPECT_GT(cellB->presentationAlpha(), 0);
    EXPECT_LT(cellB->presentationAlpha(), 1);
    EXPECT_EQ(cellB->superview(), cv.get());  // fading out
    // By now 0.45 seconds have passed, enough for the animation to end, the faded cell to leave
    // the view and the completion to run.
    step(0.3);
    EXPECT_EQ(completions, std::vector<bool>{true});
    EXPECT_EQ(cellB->superview(), nullptr);
    EXPECT_FALSE(cv->isPerformingUpdates());
    EXPECT_DOUBLE_EQ(cv->cellForItemAtIndexPath({0, 2})->alpha(), 1);
    // The five items now on screen account for the difference, so the display of x and the end of
    // b must both have been reported.
    EXPECT_EQ(source->displayed - source->ended, 5);
}

TEST_F(CollectionViewTest, BatchUpdateThatDoesNotMatchTheDataSourceReloadsAndLogs) {
    source->sections = {{"a", "b"}, {"c"}};
    auto cv = make(Rect(0, 0, 375, 600), std::make_shared<CollectionViewFlowLayout>());
    std::vector<std::string> log;
    // The handler holds a reference to the local log, so it must be taken off again before the
    // test ends.
    setListLogHandler([&](const std::string& m) { log.push_back(m); });
    std::vector<bool> completions;
    cv->performBatchUpdates(
        [&] {
            // Section 0 grows from two items to three without an insert being told. The view
            // expects two there, finds three, and falls back to a reload.
            source->sections = {{"a", "b", "z"}, {"c"}, {"d"}};
            cv->insertSections({2});  // the item added to section 0 is not told
        },
        [&](bool finished) { completions.push_back(finished); });
    setListLogHandler({});
    pump();
    ASSERT_EQ(log.size(), 1u);
    // False marks an update that was not carried out as described, though the new data is shown
    // all the same.
    EXPECT_EQ(completions, std::vector<bool>{false});
    EXPECT_EQ(cv->numberOfItemsInSection(0), 3);
    EXPECT_EQ(cv->numberOfSections(), 3);
    EXPECT_EQ(nameAt(*cv, {0, 2}), "z");

    // Section moves and deletes together, without animation: applied at once.
    cv->performBatchUpdates(
        [&] {
            source->sections = {{"d"}, {"a", "b", "z"}};
            // Both calls use old section numbers for what leaves: c is old 1 and d is old 2. With
            // c gone and d moved to 0, the section a, b, z slides to 1.
            cv->deleteSections({1});
            cv->moveSection(2, 0);
        },
        [&](bool finished) { completions.push_back(finished); }, false);
    // Read before pump() on purpose: without animation the new arrangement must already be in
    // place when the call returns.
    EXPECT_EQ(nameAt(*cv, {0, 0}), "d");
    EXPECT_EQ(nameAt(*cv, {1, 2}), "z");
    pump();
    EXPECT_EQ(completions, (std::vector<bool>{false, true}));
}

TEST_F(CollectionViewTest, TapsSelectAndSelectionFromCodeIsQuiet) {
    source->sections = {numbered("row", 40)};
    auto layout = std::make_shared<CollectionViewFlowLayout>();
    layout->setItemSize(Size(375, 50));
    layout->setMinimumLineSpacing(0);
    auto cv = make(Rect(0, 0, 375, 600), layout);

    // Rows are 50 points high, so y = 75 falls in row 1 and y = 125 in row 2.
    tap(Point(100, 75));
    tap(Point(100, 125));
    EXPECT_EQ(source->selections, (std::vector<IndexPath>{{0, 1}, {0, 2}}));
    // With single selection the second tap takes the selection away from row 1, and the delegate
    // hears of that as well.
    EXPECT_EQ(source->deselections, (std::vector<IndexPath>{IndexPath{0, 1}}));
    EXPECT_TRUE(cv->cellForItemAtIndexPath({0, 2})->isSelected());
    EXPECT_FALSE(cv->cellForItemAtIndexPath({0, 1})->isSelected());

    cv->selectItemAtIndexPath(IndexPath{0, 5}, false, ScrollPosition::None);
    // Selecting from code replaces the selection but does not call the delegate, so the count
    // stays at the two taps.
    EXPECT_EQ(source->selections.size(), 2u);
    EXPECT_EQ(cv->indexPathsForSelectedItems(), (std::vector<IndexPath>{IndexPath{0, 5}}));

    cv->setAllowsMultipleSelection(true);
    tap(Point(100, 25));
    tap(Point(100, 25));  // again: deselects
    // The first tap adds row 0 beside row 5 and the second takes it off again, leaving row 5
    // untouched.
    EXPECT_EQ(cv->indexPathsForSelectedItems(), (std::vector<IndexPath>{IndexPath{0, 5}}));
    EXPECT_EQ(source->deselections.back(), (IndexPath{0, 0}));

    // A tap that stops a glide selects nothing.
    drag(Point(100, 500), Point(100, 200), 0.2, false, 20);
    step(0.1);
    // The glide must still be running, or the next tap would be an ordinary one and prove nothing.
    ASSERT_TRUE(cv->isDecelerating());
    const auto before = source->selections.size();
    tap(Point(100, 300));
    EXPECT_EQ(source->selections.size(), before);
}

TEST_F(CollectionViewTest, ScrollToItemAtAPosition) {
    source->sections = {numbered("row", 100)};
    auto layout = std::make_shared<CollectionViewFlowLayout>();
    layout->setItemSize(Size(375, 50));
    layout->setMinimumLineSpacing(0);
    auto cv = make(Rect(0, 0, 375, 600), layout);
    // The insets leave 600 - 20 - 10 = 570 points for items, so the middle of that area is 285
    // below its top.
    cv->setContentInset(EdgeInsets(20, 0, 10, 0));
    struct Case {
        unsigned position;
        double expected;
    } cases[] = {
        {ScrollPosition::Top, 40 * 50 - 20},
        {ScrollPosition::CenteredVertically, 40 * 50 + 25 - 20 - 285},
        {ScrollPosition::Bottom, 41 * 50 - 600 + 10},
        {ScrollPosition::None, 41 * 50 - 600 + 10},  // already visible: stays
    };
    // Row 40 spans 2000 to 2050. The offsets are 1980 for the top, 1720 for the centre and 1460
    // for the bottom. The order matters: the last case asks for no position and stays at 1460
    // because the one before it brought the row into view.
    for (const auto& c : cases) {
        cv->scrollToItemAtIndexPath({0, 40}, c.position, false);
        EXPECT_DOUBLE_EQ(cv->contentOffset().y, c.expected) << c.position;
    }
    // Row 99 starts at 4950, so the top position would be 4930, but the content ends earlier and
    // the offset stops at 4410.
    cv->scrollToItemAtIndexPath({0, 99}, ScrollPosition::Top, true);
    step(0.5);
    EXPECT_DOUBLE_EQ(cv->contentOffset().y, 5000 + 10 - 600);  // kept in range
    // Scrolling moves the offset; the layout pass then brings in the cell for the last row.
    window->layoutIfNeeded();
    EXPECT_TRUE(cv->cellForItemAtIndexPath({0, 99}));
}

}  // namespace
}  // namespace kelvra
