// The list adapter: one section per object, controllers kept by identifier, diffs applied as batch
// updates, nothing done for the same list, duplicates dropped, rows measured by a prototype at the
// list's width (again when the width changes), display events and pass-through of delegate calls.

#include "platform/ui/flow_layout.h"
#include "platform/ui/label.h"
#include "platform/ui/list_adapter.h"

#include "lists_fixture.h"

#include <map>

namespace kelvra {
namespace {

// The identifier says which row it is, while the text may differ between instances. Tests express
// a change by passing a new instance under the same identifier.
struct Row : ListDiffable {
    Row(std::string id_, std::string text_) : id(std::move(id_)), text(std::move(text_)) {}
    std::string diffIdentifier() const override { return id; }
    std::string id;
    std::string text;
};

std::shared_ptr<Row> row(const std::string& id, const std::string& text = "") {
    // Without a text, row("a") reads "Row a", so an empty text cannot be asked for through this
    // helper.
    return std::make_shared<Row>(id, text.empty() ? "Row " + id : text);
}

// A cell with a wrapping label; its height is the label's at the cell's width, plus padding.
struct TextCell : CollectionViewCell {
    TextCell() {
        label = View::create<Label>();
        // Zero lines means no limit, so the label wraps and the cell's height depends on its
        // width.
        label->setNumberOfLines(0);
        label->setFont(Font::systemFont(15));
        contentView().addSubview(label);
    }
    void configure(const Row& r) {
        label->setText(r.text);
        // Counts how often content was set, which shows whether an update touched a cell that did
        // not need it.
        ++configured;
    }
    Size sizeThatFits(Size size) const override {
        // The label is measured at the width it will really have: 32 is the 16-point margin on
        // both sides and 24 below is 12 above and beneath, the same margins layoutSubviews() uses.
        // If the two differ, wrapped text gets cut.
        const Size text = label->sizeThatFits(Size(size.width - 32, size.height));
        // Rounding up keeps a fractional text height from losing its last line: 17.3 becomes 18,
        // and the cell 42.
        return {size.width, std::ceil(text.height) + 24};
    }
    void layoutSubviews() override {
        CollectionViewCell::layoutSubviews();
        label->setFrame(Rect(16, 12, bounds().size.width - 32, bounds().size.height - 24));
    }
    std::shared_ptr<Label> label;
    int configured = 0;
};

// Shared by the source and its controllers, so their events land in one sequence in the order they
// happened.
struct AdapterLog {
    std::vector<std::string> events;
};

struct RowController : ListSectionController {
    explicit RowController(std::shared_ptr<AdapterLog> log_) : log(std::move(log_)) {}
    Size sizeForItemAtIndex(long) override {
        // One cell is made on first use and kept for measuring. It takes the current object each
        // time, so the size fits the present text, and it is separate from the cells dequeued for
        // display.
        if (!prototype) prototype = std::make_shared<TextCell>();
        // The object must have arrived through didUpdateToObject() by now, since it is used
        // without a check here and when a cell is made.
        prototype->configure(*object);
        return sizeOfPrototypeAtContainerWidth(*prototype);
    }
    std::shared_ptr<CollectionViewCell> cellForItemAtIndex(long index) override {
        // The cell is asked for by class, with no registration in this test, and the cast below
        // relies on that class.
        auto cell = collectionContext()->dequeueReusableCellOfClass(CellClass::of<TextCell>(), *this, index);
        static_cast<TextCell&>(*cell).configure(*object);
        log->events.push_back("cell " + object->id);
        return cell;
    }
    void didUpdateToObject(const ListObject& o) override {
        // The cast is unchecked, so lists given to these controllers may contain nothing but Row
        // and classes derived from it.
        object = std::static_pointer_cast<Row>(o);
        log->events.push_back("update " + object->id);
    }
    void didSelectItemAtIndex(long) override { log->events.push_back("select " + object->id); }
    std::shared_ptr<Row> object;
    std::shared_ptr<TextCell> prototype;
    std::shared_ptr<AdapterLog> log;
};

struct AdapterSource : ListAdapterDataSource, ListAdapterDelegate {
    std::vector<ListObject> objectsForListAdapter(ListAdapter&) override { return objects; }
    std::shared_ptr<ListSectionController> sectionControllerForObject(ListAdapter&, const ListObject& o) override {
        // Logged when the adapter asks for a controller, so the absence of this event shows that
        // an existing one was kept.
        log->events.push_back("controller " + o->diffIdentifier());
        return std::make_shared<RowController>(log);
    }
    void willDisplayObject(ListAdapter&, const ListObject& o, long index) override {
        // The index is the object's section, so "shown 0@0" names the object first and its place
        // second.
        log->events.push_back("shown " + o->diffIdentifier() + "@" + std::to_string(index));
    }
    void didEndDisplayingObject(ListAdapter&, const ListObject& o, long index) override {
        log->events.push_back("gone " + o->diffIdentifier() + "@" + std::to_string(index));
    }
    std::vector<ListObject> objects;
    std::shared_ptr<AdapterLog> log = std::make_shared<AdapterLog>();
};

// Plays the screen's own delegate, which should hear of taps and scrolling although the adapter
// also needs them.
struct AdapterScreen : CollectionViewDelegate {
    void didSelectItemAtIndexPath(CollectionView&, const IndexPath& p) override { selected.push_back(p); }
    void scrollViewDidScroll(ScrollView&) override { ++scrolled; }
    std::vector<IndexPath> selected;
    int scrolled = 0;
};

class ListAdapterTest : public ListsFixture {
protected:
    void SetUp() override {
        collectionView = View::create<CollectionView>(Rect(0, 0, 375, 600), std::make_shared<CollectionViewFlowLayout>());
        window->addSubview(collectionView);
        adapter->setDataSource(source);
        adapter->setDelegate(source);
        // The collection view comes last, when the adapter already has a source to fill it from
        // and a delegate to report to.
        adapter->setCollectionView(collectionView);
    }
    void show(std::vector<ListObject> objects, bool animated = true) {
        source->objects = std::move(objects);
        // Results are added up over all calls in a test, so the number of entries also shows that
        // each call completed once.
        adapter->performUpdatesAnimated(animated, [this](bool finished) { completions.push_back(finished); });
        // Updates are queued, so pump() lets the pending one run. The step then takes the
        // animations to their end and the layout makes the final cells.
        pump();
        step(0.5);
        window->layoutIfNeeded();
    }
    std::vector<std::string> shownIds() {
        std::vector<std::string> ids;
        for (long s = 0; s < collectionView->numberOfSections(); ++s) ids.push_back(adapter->objectAtSection(s)->diffIdentifier());
        return ids;
    }
    // Hands over the events and leaves the log empty, so the next check sees just what happened
    // since this call.
    std::vector<std::string> takeEvents() { return std::exchange(source->log->events, {}); }
    // Returns the controller itself and not a copy, so tests can compare addresses to see whether
    // it was kept. The section must exist.
    RowController& controller(long section) { return static_cast<RowController&>(*adapter->sectionControllerForSection(section)); }

    std::shared_ptr<CollectionView> collectionView;
    std::shared_ptr<ListAdapter> adapter = ListAdapter::create();
    std::shared_ptr<AdapterSource> source = std::make_shared<AdapterSource>();
    std::vector<bool> completions;
};

TEST_F(ListAdapterTest, UpdatesApplyTheDiffAndKeepControllersByIdentifier) {
    show({row("a"), row("b"), row("c"), row("d")});
    EXPECT_EQ(shownIds(), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_TRUE(controller(0).isFirstSection());
    EXPECT_TRUE(controller(3).isLastSection());
    EXPECT_FALSE(controller(1).isFirstSection() || controller(1).isLastSection());
    auto* controllerA = &controller(0);
    auto cellA = collectionView->cellForItemAtIndexPath({0, 0});
    // Kept so that the adapter can be asked about it after it has left the list.
    auto objectB = adapter->objectAtSection(1);
    takeEvents();

    // c changes (a new instance), b goes, e comes, a moves to the end; d stays.
    const auto c2 = row("c", "Row c, changed");
    // The rows d and a are passed as the very instances already shown, so they count as unchanged;
    // c2 is a new instance and counts as changed.
    show({c2, adapter->objectAtSection(3), row("e"), adapter->objectAtSection(0)});
    EXPECT_EQ(shownIds(), (std::vector<std::string>{"c", "d", "e", "a"}));
    // One entry belongs to the first list and one to this update.
    EXPECT_EQ(completions, (std::vector<bool>{true, true}));
    EXPECT_EQ(&controller(3), controllerA);  // kept, moved
    EXPECT_EQ(collectionView->cellForItemAtIndexPath({3, 0}), cellA);  // the same cell moved
    EXPECT_EQ(controller(0).object, c2);
    // The first and last flags must follow the new order: c was third and is now first, a was
    // first and is now last.
    EXPECT_TRUE(controller(0).isFirstSection());
    EXPECT_TRUE(controller(3).isLastSection());
    const auto events = takeEvents();
    auto has = [&](const std::string& e) { return std::find(events.begin(), events.end(), e) != events.end(); };
    EXPECT_TRUE(has("update c"));
    EXPECT_TRUE(has("controller e"));
    EXPECT_TRUE(has("cell c"));  // reconfigured
    // The index is the old one, because b has no section in the new list.
    EXPECT_TRUE(has("gone b@1"));
    // Moving or staying must not hand a row its object again or fill its cell again.
    EXPECT_FALSE(has("update a") || has("update d") || has("cell a") || has("cell d"));
    EXPECT_EQ(static_cast<TextCell&>(*collectionView->cellForItemAtIndexPath({0, 0})).label->text(), "Row c, changed");
    // An object that is no longer in the list is answered with -1.
    EXPECT_EQ(adapter->sectionForObject(objectB), -1);
}

// A loading placeholder replaced by its content under the same identifier: the new kind of row
// gets a controller of its own, the other rows keep theirs.
TEST_F(ListAdapterTest, ARowThatChangesClassGetsANewController) {
    // The same data under another type: the identifier matches while the class differs, and the
    // cast to Row in the controller still holds.
    struct Placeholder : Row {
        using Row::Row;
    };
    show({std::make_shared<Placeholder>("head", "Loading"), row("b")});
    auto* placeholderController = &controller(0);
    auto* controllerB = &controller(1);
    takeEvents();

    show({row("head", "Loaded"), row("b")});
    EXPECT_NE(&controller(0), placeholderController);
    // This row is a new instance too, but its identifier and class are the same, so its controller
    // stays.
    EXPECT_EQ(&controller(1), controllerB);
    const auto events = takeEvents();
    EXPECT_NE(std::find(events.begin(), events.end(), "controller head"), events.end());
    EXPECT_EQ(static_cast<TextCell&>(*collectionView->cellForItemAtIndexPath({0, 0})).label->text(), "Loaded");
}

TEST_F(ListAdapterTest, TheSameListTwiceDoesNothing) {
    show({row("a"), row("b")});
    // Copies the pointers and not the rows, so the lists shown below hold identical instances.
    const auto same = source->objects;
    takeEvents();
    std::map<const CollectionViewCell*, int> configured;
    // The counts are noted per cell, so a later difference would reveal a cell that was needlessly
    // filled again.
    for (auto& cell : collectionView->visibleCells()) configured[cell.get()] = static_cast<TextCell&>(*cell).configured;
    show(same);
    show(same);
    EXPECT_TRUE(takeEvents().empty());
    for (auto& cell : collectionView->visibleCells()) EXPECT_EQ(static_cast<TextCell&>(*cell).configured, configured[cell.get()]);
    // An update with nothing to change still calls its completion with true: one entry for the
    // first list and two for the repeats.
    EXPECT_EQ(completions, (std::vector<bool>{true, true, true}));
}

TEST_F(ListAdapterTest, DuplicateIdentifiersKeepTheFirstAndLog) {
    std::vector<std::string> log;
    setListLogHandler([&](const std::string& m) { log.push_back(m); });
    auto first = row("a", "first");
    // Two rows share the identifier "a". The first keeps the place, the second is left out, and
    // one message is logged.
    show({first, row("b"), row("a", "second")});
    setListLogHandler({});
    EXPECT_EQ(shownIds(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(controller(0).object, first);
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(ListAdapterTest, RowsAreMeasuredAtTheListWidthAgainWhenItChanges) {
    const std::string longText =
        "A north-westerly breeze of twelve knots builds through the afternoon, gusting to twenty near the point.";
    show({row("short", "Calm"), row("long", longText)});
    const Rect shortRow = collectionView->cellForItemAtIndexPath({0, 0})->frame();
    const Rect longRow = collectionView->cellForItemAtIndexPath({1, 0})->frame();
    EXPECT_EQ(shortRow.size.width, 375);
    EXPECT_GT(longRow.size.height, shortRow.size.height);
    // The rows lie in separate sections and follow each other directly, with no gap between them.
    EXPECT_EQ(longRow.origin.y, shortRow.maxY());

    // Narrower: the long text wraps onto more lines; insets narrow the container too.
    collectionView->setFrame(Rect(0, 0, 220, 600));
    window->layoutIfNeeded();
    const Rect narrow = collectionView->cellForItemAtIndexPath({1, 0})->frame();
    EXPECT_EQ(narrow.size.width, 220);
    EXPECT_GT(narrow.size.height, longRow.size.height);
    // Automatic adjustment is turned off so that the insets set next are the only ones: 220 - 10 -
    // 10 = 200 points of width.
    collectionView->setContentInsetAdjustmentBehavior(ContentInsetAdjustmentBehavior::Never);
    collectionView->setContentInset(EdgeInsets(0, 10, 0, 10));
    // The layout is told explicitly that its sizes are out of date, so that the rows are measured
    // at the new container width.
    collectionView->collectionViewLayout().invalidateLayout();
    window->layoutIfNeeded();
    EXPECT_EQ(adapter->containerSize(), Size(200, 600));
    EXPECT_EQ(collectionView->cellForItemAtIndexPath({1, 0})->frame().size.width, 200);
}

TEST_F(ListAdapterTest, DisplayEventsSelectionAndDelegatePassThrough) {
    auto screen = std::make_shared<AdapterScreen>();
    // The same screen takes both roles, one for item events and one for scrolling, to show that
    // the two are passed on.
    adapter->setCollectionViewDelegate(screen);
    adapter->setScrollViewDelegate(screen);
    std::vector<ListObject> rows;
    // Sixty rows are more than the window holds, and each identifier equals its section number,
    // which makes the events easy to predict.
    for (int i = 0; i < 60; ++i) rows.push_back(row(std::to_string(i)));
    show(rows);
    const auto shown = takeEvents();
    EXPECT_NE(std::find(shown.begin(), shown.end(), "shown 0@0"), shown.end());
    EXPECT_EQ(adapter->visibleObjects().front(), rows[0]);
    // Asking the view for its delegate as the screen's type must lead to the screen, even with the
    // adapter in between.
    EXPECT_EQ(collectionView->delegateAs<AdapterScreen>(), screen.get());

    collectionView->setContentOffset(Point(0, 1000));
    window->layoutIfNeeded();
    EXPECT_EQ(screen->scrolled, 1);
    const auto events = takeEvents();
    EXPECT_NE(std::find(events.begin(), events.end(), "gone 0@0"), events.end());
    // Identifier and section are the same number, so the expected event for the first visible row
    // can be built from it alone.
    const long first = collectionView->indexPathsForVisibleItems().front().section;
    EXPECT_NE(std::find(events.begin(), events.end(), "shown " + std::to_string(first) + "@" + std::to_string(first)),
              events.end());

    // The third visible cell is taken because the first may be partly above the top edge after the
    // scroll.
    const auto cell = collectionView->visibleCells()[2];
    const auto path = *collectionView->indexPathForCell(*cell);
    // Taps are given in window coordinates, so the point inside the cell has to be converted
    // first.
    tap(cell->convertPointToView(Point(10, 10), window.get()));
    EXPECT_EQ(screen->selected, std::vector<IndexPath>{path});
    // One tap reaches both listeners: the screen gets the index path and the section's controller
    // its own call.
    EXPECT_EQ(takeEvents(), std::vector<std::string>{"select " + std::to_string(path.section)});
}

TEST_F(ListAdapterTest, ReloadsAndUpdatesAreCoalescedAndCompleteOnce) {
    show({row("a")});
    completions.clear();
    source->objects = {row("a"), row("b")};
    adapter->performUpdatesAnimated(true, [&](bool f) { completions.push_back(f); });
    // The data changes again before the first update has run. Objects are read when the queued
    // work runs, so row b never gets on screen.
    source->objects = {row("c")};
    adapter->reloadDataWithCompletion([&](bool f) { completions.push_back(f); });
    EXPECT_TRUE(adapter->hasPendingUpdates());
    // Until pump() the old list remains, whatever has been asked for.
    EXPECT_EQ(shownIds(), std::vector<std::string>{"a"});
    pump();
    // The two requests end in one pass over the latest data, yet each completion is called once.
    EXPECT_EQ(completions, (std::vector<bool>{true, true}));
    EXPECT_EQ(shownIds(), std::vector<std::string>{"c"});

    // Without a window the list is reloaded; without a collection view the completion says so.
    collectionView->removeFromSuperview();
    show({row("x"), row("y")});
    EXPECT_EQ(shownIds(), (std::vector<std::string>{"x", "y"}));
    adapter->setCollectionView(nullptr);
    completions.clear();
    auto orphan = ListAdapter::create();
    orphan->setDataSource(source);
    // This adapter has a source but no collection view, so nothing can be shown and the completion
    // receives false.
    orphan->performUpdatesAnimated(true, [&](bool f) { completions.push_back(f); });
    pump();
    EXPECT_EQ(completions, std::vector<bool>{false});
}

}  // namespace
}  // namespace kelvra
