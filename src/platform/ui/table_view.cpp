/*
 * Shows a scrolling list of rows, making cells for the rows in view and handling taps, row
 * dragging, swipe actions and animated row changes. Row counts and heights are read from the data
 * source and the delegate into `heights_` and `tops_`, and stay in use until `loaded_` is cleared.
 * A layout pass then calls `tileCells`, which recycles cells that left the view and has `makeCell`
 * supply the ones that came in; `visible_` maps each shown row to its cell. `reorder_` and
 * `swipe_` hold the one drag and the one open row, and tiling, taps and gesture checks consult
 * both. Row updates must agree with the counts the data source gives after the change, otherwise
 * the table reloads completely.
 */
#include "platform/ui/table_view.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/foundation/dispatch.h"
#include "platform/ui/animation.h"
#include "platform/ui/button.h"
#include "platform/ui/list_diff.h"

namespace kelvra {

namespace {
// The constructor registers a factory under this key, so that `makeCell` has something to fall
// back on when the data source gives no cell.
const std::string kEmptyCell = "\x01empty";
// Lower limit for a swipe button's width. A title 30 wide gives 30 + 30 = 60 and is raised to 74,
// while a title 60 wide gives 90 and keeps it.
constexpr double kActionMinimumWidth = 74;
constexpr double kReorderAnimationDuration = 0.2;
constexpr double kSwipeAnimationDuration = 0.3;
}  // namespace

Color ContextualAction::backgroundColor() const {
    if (backgroundColor_) return *backgroundColor_;
    return style_ == Style::Destructive ? Color::systemRedColor() : Color(0.78, 0.78, 0.8, 1);
}

// State of a row drag, alive from `beginReorder` until the drop. `from` stays fixed, and
// `heights_` and `tops_` keep the old order until `endReorder`; `to` is the index the row will
// have after the move.
struct TableView::Reorder {
    IndexPath from;
    IndexPath to;
    std::shared_ptr<TableViewCell> cell;
    double grab = 0;  // the finger's y less the cell's top, when lifted
};

// State of the one row whose actions are open. Callbacks compare the address of this object with
// `swipe_` to tell whether their swipe is still the current one.
struct TableView::Swipe {
    IndexPath path;
    std::shared_ptr<TableViewCell> cell;
    SwipeActionsConfiguration configuration;
    std::shared_ptr<View> actionsView;
    std::vector<std::shared_ptr<Button>> buttons;
    double actionsWidth = 0;
    // How far the row was already open when the pan began, so that dragging an open row continues
    // from there.
    double startOffset = 0;
    // Set while an action runs or a full swipe slides out; taps, pans and further actions on the
    // row are ignored meanwhile.
    bool performing = false;
};

TableView::TableView(const Rect& frame) : ScrollView(frame) {
    setAlwaysBounceVertical(false);
    setBackgroundColor(Color::whiteColor());
    // The recognizers' lambdas hold a plain `this`, so none of them may fire once the table is
    // destroyed.
    auto tap = std::make_shared<TapGestureRecognizer>([this](GestureRecognizer& g) { handleTap(g); });
    tap->setCancelsTouchesInView(false);
    tap->setDelaysTouchesEnded(false);
    tap_ = tap;
    addGestureRecognizer(tap_);
    swipePan_ = std::make_shared<PanGestureRecognizer>([this](GestureRecognizer& g) { handleSwipePan(g); });
    addGestureRecognizer(swipePan_);
    reorderPan_ = std::make_shared<PanGestureRecognizer>([this](GestureRecognizer& g) { handleReorderPan(g); });
    addGestureRecognizer(reorderPan_);
    reorderPress_ = std::make_shared<LongPressGestureRecognizer>([this](GestureRecognizer& g) { handleReorderPress(g); });
    addGestureRecognizer(reorderPress_);
    cells_.registerFactory(kEmptyCell, [] { return std::make_shared<TableViewCell>(); });
}

TableView::~TableView() = default;

void TableView::setDataSource(std::weak_ptr<TableViewDataSource> dataSource) {
    dataSource_ = std::move(dataSource);
    reloadData();
}

// The same object serves as table delegate and as the scroll view's delegate, so both pointers
// have to be replaced together. The reload is needed because row heights come from the delegate.
void TableView::setDelegate(std::weak_ptr<TableViewDelegate> delegate) {
    tableDelegate_ = delegate;
    ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(delegate));
    reloadData();
}

// Applies to rows for which the delegate gives no height. Clearing `loaded_` makes the next layout
// measure every row again; cells on screen are kept and get new frames there.
void TableView::setRowHeight(double height) {
    rowHeight_ = std::max(0.0, height);
    loaded_ = false;
    setNeedsLayout();
}

void TableView::setSeparatorStyle(TableViewSeparatorStyle style) {
    separatorStyle_ = style;
    // Only cells on screen need the change here, since `makeCell` sets the separator on each cell
    // it hands out.
    for (auto& [path, cell] : visible_) cell->setShowsSeparator(style == TableViewSeparatorStyle::SingleLine);
}

// --- Cells

void TableView::registerFactory(CellFactory factory, const std::string& reuseIdentifier) {
    cells_.registerFactory(reuseIdentifier, std::move(factory));
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& reuseIdentifier) {
    return cells_.dequeue(reuseIdentifier);
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& reuseIdentifier, const IndexPath& indexPath) {
    auto cell = dequeueReusableCell(reuseIdentifier);
    if (!cell) {
        listLog("TableView: no cell class registered for \"" + reuseIdentifier + "\" (row " + std::to_string(indexPath.item) +
                " of section " + std::to_string(indexPath.section) + "); showing an empty cell");
        // The caller still gets a usable cell when nothing is registered, so a wrong identifier
        // shows as an empty row and a log line and not as a null pointer.
        cell = std::make_shared<TableViewCell>(reuseIdentifier);
    }
    // Gives the cell its row's size before the data source fills it in. `validPath` checks against
    // the loaded model, so a path outside it leaves the frame alone.
    if (validPath(indexPath)) {
        ViewAnimation::performWithoutAnimation([&] { cell->setFrame(modelRect(indexPath)); });
    }
    return cell;
}

void TableView::enqueue(const std::shared_ptr<TableViewCell>& cell) {
    // A cell going back to the pool takes its swipe with it. There is no closing animation,
    // because the row is no longer shown.
    if (swipe_ && swipe_->cell == cell) swipe_.reset();
    cells_.enqueue(cell);
}

// The path is the one the row had while it was displayed; after a batch update that means the old
// numbering. Callers take the cell out of `visible_` first.
void TableView::endDisplaying(const std::shared_ptr<TableViewCell>& cell, const IndexPath& path) {
    enqueue(cell);
    if (auto d = tableDelegate()) d->didEndDisplayingCell(*this, *cell, path);
}

// --- Data

void TableView::reloadData() {
    // The map is moved out before the loop, so delegate calls made from `endDisplaying` already
    // see no visible rows and cannot disturb the iteration. Counts and heights are not read here
    // but at the next layout or query.
    auto visible = std::move(visible_);
    visible_.clear();
    if (reorder_) reorder_.reset();
    // Has to come before the cells are recycled: closing takes the actions view off the cell,
    // whereas `enqueue` merely drops the swipe state.
    closeSwipeActions(false);
    for (auto& [path, cell] : visible) endDisplaying(cell, path);
    // The selection is dropped without telling the delegate.
    selected_.reset();
    loaded_ = false;
    setNeedsLayout();
}

void TableView::loadIfNeeded() {
    if (loaded_) return;
    // Set before the data source is asked, so that a data source which calls back into the table,
    // for instance `numberOfSections`, does not start the load again. Such a call sees just the
    // sections read so far.
    loaded_ = true;
    heights_.clear();
    tops_.clear();
    auto source = dataSource();
    auto d = tableDelegate();
    const long sections = source ? std::max(0L, source->numberOfSections(*this)) : 0;
    // `y` runs on across sections, so `tops_` holds positions in the whole content. Heights 44, 60
    // and 44 give tops 0, 44 and 104 and a content height of 148.
    double y = 0;
    for (long s = 0; s < sections; ++s) {
        const long rows = std::max(0L, source->numberOfRowsInSection(*this, s));
        std::vector<double> heights(static_cast<std::size_t>(rows));
        std::vector<double> tops(static_cast<std::size_t>(rows));
        for (long r = 0; r < rows; ++r) {
            std::optional<double> h;
            if (d) h = d->heightForRowAtIndexPath(*this, {s, r});
            // Without a height from the delegate `rowHeight_` is used. Negative heights become 0,
            // which keeps the tops in ascending order for the binary search in
            // `indexPathForRowAtPoint`.
            heights[static_cast<std::size_t>(r)] = std::max(0.0, h.value_or(rowHeight_));
            tops[static_cast<std::size_t>(r)] = y;
            y += heights[static_cast<std::size_t>(r)];
        }
        heights_.push_back(std::move(heights));
        tops_.push_back(std::move(tops));
    }
    setContentSize(Size(bounds().size.width, y));
}

long TableView::numberOfSections() {
    loadIfNeeded();
    return static_cast<long>(heights_.size());
}

long TableView::numberOfRowsInSection(long section) {
    loadIfNeeded();
    if (section < 0 || section >= static_cast<long>(heights_.size())) return 0;
    return static_cast<long>(heights_[static_cast<std::size_t>(section)].size());
}

// Checks against the model as it stands and does not load it, so callers that may run before the
// first layout call `loadIfNeeded` first.
bool TableView::validPath(const IndexPath& p) const {
    return p.section >= 0 && p.section < static_cast<long>(heights_.size()) && p.item >= 0 &&
           p.item < static_cast<long>(heights_[static_cast<std::size_t>(p.section)].size());
}

// The row's place in the settled order, ignoring any drag. An invalid path gives an empty
// rectangle.
Rect TableView::modelRect(const IndexPath& p) const {
    if (!validPath(p)) return Rect();
    const auto s = static_cast<std::size_t>(p.section);
    const auto r = static_cast<std::size_t>(p.item);
    return Rect(0, tops_[s][r], bounds().size.width, heights_[s][r]);
}

// The row's place as shown now, which differs from `modelRect` only in the section of a running
// drag. With four rows of 44, `from` 0 and `to` 2, the order is 1, 2, 0, 3, so row 1 is at 0, row
// 2 at 44, row 0 at 88 and row 3 at 132.
Rect TableView::displayedRect(const IndexPath& p) const {
    if (!reorder_ || p.section != reorder_->from.section || !validPath(p)) return modelRect(p);
    // The section's rows in the order shown: the dragged row taken out and put in at its target.
    const auto& heights = heights_[static_cast<std::size_t>(p.section)];
    std::vector<long> order;
    for (long r = 0; r < static_cast<long>(heights.size()); ++r) {
        if (r != reorder_->from.item) order.push_back(r);
    }
    // `to` counts positions in the list without the dragged row, so it may equal the size of
    // `order`, which puts the row at the end. `moveReorder` keeps it below the section's row
    // count, and the insert relies on that.
    order.insert(order.begin() + reorder_->to.item, reorder_->from.item);
    double y = tops_[static_cast<std::size_t>(p.section)].empty() ? 0 : tops_[static_cast<std::size_t>(p.section)][0];
    for (long r : order) {
        if (r == p.item) return Rect(0, y, bounds().size.width, heights[static_cast<std::size_t>(r)]);
        y += heights[static_cast<std::size_t>(r)];
    }
    return modelRect(p);
}

Rect TableView::rectForRowAtIndexPath(const IndexPath& indexPath) {
    loadIfNeeded();
    return modelRect(indexPath);
}

// Searches the model positions, so during a drag it answers for the order before the move. Points
// beside the table or below the last row give none.
std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point point) {
    loadIfNeeded();
    if (point.x < 0 || point.x >= bounds().size.width) return std::nullopt;
    for (long s = 0; s < static_cast<long>(heights_.size()); ++s) {
        const auto& tops = tops_[static_cast<std::size_t>(s)];
        const auto& heights = heights_[static_cast<std::size_t>(s)];
        // Finds the first top beyond the point and steps one row back: with tops 0, 44 and 88 and
        // y = 50 it stops at 88 and gives row 1. Of rows sharing a top it gives the last, so a row
        // of height 0 is never hit.
        auto it = std::upper_bound(tops.begin(), tops.end(), point.y);
        // The section is empty or starts below the point.
        if (it == tops.begin()) continue;
        const auto r = static_cast<std::size_t>(std::distance(tops.begin(), it) - 1);
        if (point.y < tops[r] + heights[r]) return IndexPath{s, static_cast<long>(r)};
    }
    return std::nullopt;
}

// --- Layout

void TableView::layoutSubviews() {
    // Recomputes the content size on each pass because the width may have changed since the model
    // was loaded, then fits the cells to the current bounds.
    ScrollView::layoutSubviews();
    loadIfNeeded();
    double height = 0;
    // Looks backwards for the last section that has rows, since an empty one has no last top to
    // read. Decrementing inside the test lets the unsigned index stop at 0 without wrapping.
    for (std::size_t s = heights_.size(); s-- > 0;) {
        if (!heights_[s].empty()) {
            height = tops_[s].back() + heights_[s].back();
            break;
        }
    }
    setContentSize(Size(bounds().size.width, height));
    tileCells();
}

// Scrolling only requests a layout; `layoutSubviews` then tiles the rows for the new bounds.
void TableView::contentOffsetDidChange() { setNeedsLayout(); }

// Collects what the row allows in editing mode. Without a data source rows count as editable,
// without a delegate an editable row gets the Delete style and is indented, but moving needs a
// data source that permits it.
void TableView::configureForEditing(TableViewCell& cell, const IndexPath& path, bool animated) {
    auto source = dataSource();
    auto d = tableDelegate();
    const bool canEdit = !source || source->canEditRowAtIndexPath(*this, path);
    const auto style = canEdit && d ? d->editingStyleForRowAtIndexPath(*this, path)
                                    : (canEdit ? TableViewCellEditingStyle::Delete : TableViewCellEditingStyle::None);
    const bool canMove = source && source->canMoveRowAtIndexPath(*this, path);
    const bool indent = canEdit && (!d || d->shouldIndentWhileEditingRowAtIndexPath(*this, path));
    cell.setEditingValues(style, canMove, indent);
    // An animated call on a cell already in the right mode is skipped; a call without animation
    // applies the mode regardless, which brings a recycled cell into line.
    if (cell.isEditing() != editing_ || !animated) cell.setEditing(editing_, animated);
}

// Returns a cell fully set up for the row, but neither records it in `visible_` nor adds it to the
// table; both are left to the caller.
std::shared_ptr<TableViewCell> TableView::makeCell(const IndexPath& path) {
    std::shared_ptr<TableViewCell> cell;
    if (auto source = dataSource()) cell = source->cellForRowAtIndexPath(*this, path);
    if (!cell) {
        listLog("TableView: the data source gave no cell for row " + std::to_string(path.item) + " of section " +
                std::to_string(path.section) + "; showing an empty cell");
        cell = dequeueReusableCell(kEmptyCell, path);
    }
    // Layout may run inside someone else's animation block. Without this guard a recycled cell
    // would visibly travel from its former row's frame and state to the new ones, and so would its
    // subviews, hence the layout inside the block.
    ViewAnimation::performWithoutAnimation([&] {
        cell->setSelected(selected_ == path);
        cell->setShowsSeparator(separatorStyle_ == TableViewSeparatorStyle::SingleLine);
        cell->setFrame(displayedRect(path));
        configureForEditing(*cell, path, false);
        cell->layoutIfNeeded();
    });
    return cell;
}

// Brings `visible_` in line with the bounds: works out the wanted rows, releases the others, then
// places or creates the wanted ones.
void TableView::tileCells() {
    const Rect visibleRect = bounds();
    std::set<IndexPath> wanted;
    if (!visibleRect.isEmpty()) {
        for (long s = 0; s < static_cast<long>(heights_.size()); ++s) {
            for (long r = 0; r < static_cast<long>(heights_[static_cast<std::size_t>(s)].size()); ++r) {
                // With bounds from y = 100 to 500 and rows of 44, row 2 (88 to 132) and row 11
                // (484 to 528) are wanted, while row 1, ending at 88, and row 12, starting at 528,
                // are not. Rows of height 0 get no cell.
                const Rect f = displayedRect({s, r});
                if (f.minY() >= visibleRect.maxY()) break;
                if (f.maxY() > visibleRect.minY() && f.size.height > 0) wanted.insert({s, r});
            }
        }
    }
    // While a batch update animates, cells are neither released nor moved, because the animation
    // owns their frames. Its completion requests another layout that catches up.
    const bool updating = updateAnimations_ > 0;
    if (!updating) {
        for (auto it = visible_.begin(); it != visible_.end();) {
            // Taken before the erase below, which invalidates `it`.
            auto next = std::next(it);
            // The dragged cell and the swiped one stay even when their rows are out of view, since
            // the gesture and the open actions still work on them.
            const bool dragged = reorder_ && reorder_->cell == it->second;
            const bool swiped = swipe_ && swipe_->cell == it->second;
            if (!wanted.count(it->first) && !dragged && !swiped) {
                auto cell = it->second;
                const IndexPath path = it->first;
                visible_.erase(it);
                endDisplaying(cell, path);
            }
            it = next;
        }
    }
    auto d = tableDelegate();
    for (const auto& path : wanted) {
        auto it = visible_.find(path);
        if (it != visible_.end()) {
            const bool dragged = reorder_ && reorder_->cell == it->second;
            // A cell still animating is left to reach its target; setting its frame here would
            // interfere with a drop or with rows sliding aside.
            if (!updating && !dragged && !it->second->hasAnimations()) it->second->setFrame(displayedRect(path));
            continue;
        }
        auto cell = makeCell(path);
        // The delegate hears this before the cell is in `visible_`, so `cellForRowAtIndexPath`
        // does not find the cell yet during the call.
        if (d) d->willDisplayCell(*this, *cell, path);
        visible_[path] = cell;
        // A recycled cell may still be a subview of this table.
        if (cell->superview() != this) addSubview(cell);
    }
    // Cells added above would otherwise cover the row being dragged.
    if (reorder_ && reorder_->cell) bringSubviewToFront(reorder_->cell.get());
}

// --- What is on screen

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() const {
    // Can include a dragged or swiped cell that has scrolled out of the bounds, because
    // `tileCells` keeps those.
    std::vector<std::shared_ptr<TableViewCell>> cells;
    for (auto& [path, cell] : visible_) cells.push_back(cell);
    return cells;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() const {
    std::vector<IndexPath> paths;
    for (auto& [path, cell] : visible_) paths.push_back(path);
    return paths;
}

// Gives null for a row that has no cell at the moment; it does not create one.
std::shared_ptr<TableViewCell> TableView::cellForRowAtIndexPath(const IndexPath& indexPath) const {
    auto it = visible_.find(indexPath);
    return it == visible_.end() ? nullptr : it->second;
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell& cell) const {
    for (auto& [path, c] : visible_) {
        if (c.get() == &cell) return path;
    }
    return std::nullopt;
}

void TableView::scrollToRowAtIndexPath(const IndexPath& indexPath, bool animated) {
    loadIfNeeded();
    if (!validPath(indexPath)) return;
    scrollRectToVisible(modelRect(indexPath), animated);
}

// --- Selection

void TableView::selectRowAtIndexPath(const std::optional<IndexPath>& indexPath, bool animated) {
    // Selects from code, so the delegate is not told. None clears the selection, and an invalid
    // path clears it too when another row was selected.
    loadIfNeeded();
    if (selected_ && selected_ != indexPath) deselectRowAtIndexPath(*selected_, animated);
    if (!indexPath || !validPath(*indexPath)) return;
    // Remembered even when the row is off screen; `makeCell` shows the selection once the row
    // scrolls into view.
    selected_ = indexPath;
    if (auto cell = cellForRowAtIndexPath(*indexPath)) cell->setSelected(true, animated);
}

void TableView::deselectRowAtIndexPath(const IndexPath& indexPath, bool animated) {
    if (selected_ != indexPath) return;
    selected_.reset();
    if (auto cell = cellForRowAtIndexPath(indexPath)) cell->setSelected(false, animated);
}

void TableView::handleTap(GestureRecognizer& tap) {
    // A tap that stopped the scrolling, or one made during a drag, selects nothing.
    if (tap.state() != kGestureRecognized || touchStoppedMotion() || reorder_) return;
    const Point at = tap.locationInView(this);
    // While a row is open, a tap anywhere in the table closes it and does nothing else; during a
    // running action it is ignored.
    if (swipe_) {
        if (!swipe_->performing) closeSwipeActions(true);
        return;
    }
    const auto path = indexPathForRowAtPoint(at);
    if (!path) return;
    if (editing_) {
        if (auto cell = cellForRowAtIndexPath(*path)) {
            // Widens the touch area by 8 points on every side. The frame is in the cell's
            // coordinates, so the tap is converted before the test.
            const Rect control = cell->editingControlFrame().insetBy(-8, -8);
            if (!control.isEmpty() && control.contains(cell->convertPointFromView(at, this))) {
                if (cell->editingStyle() == TableViewCellEditingStyle::Insert) {
                    if (auto source = dataSource()) source->commitEditingStyle(*this, TableViewCellEditingStyle::Insert, *path);
                } else if (beginSwipe(*path)) {
                    setSwipeOffset(swipe_->actionsWidth, true);
                }
                // The tap is used up by the control even when the row offers no actions, so it
                // never selects the row as well.
                return;
            }
        }
        if (!allowsSelectionDuringEditing_) return;
    }
    if (!allowsSelection_) return;
    auto d = tableDelegate();
    // The delegate may send the selection to another row or refuse it with none. Its answer is
    // checked again, since it may name a row that does not exist.
    std::optional<IndexPath> target = *path;
    if (d) target = d->willSelectRowAtIndexPath(*this, *path);
    if (!target || !validPath(*target)) return;
    if (selected_ && selected_ != target) {
        // Copied because deselecting clears `selected_`, and the delegate still needs the old path
        // afterwards.
        const IndexPath old = *selected_;
        deselectRowAtIndexPath(old, false);
        if (d) d->didDeselectRowAtIndexPath(*this, old);
    }
    selected_ = target;
    if (auto cell = cellForRowAtIndexPath(*target)) cell->setSelected(true, false);
    // Also called when the tapped row was already selected; in that case no deselection is
    // reported before it.
    if (d) d->didSelectRowAtIndexPath(*this, *target);
}

// --- Editing

void TableView::setEditing(bool editing, bool animated) {
    if (editing == editing_) return;
    closeSwipeActions(animated);
    // Has to be set before the loop, since `configureForEditing` reads it.
    editing_ = editing;
    for (auto& [path, cell] : visible_) {
        configureForEditing(*cell, path, animated);
        cell->setEditing(editing, animated);
    }
}

// Gives the row when the point lies on the reorder handle of a cell in editing mode, else none.
// Both the gesture check and the start of the pan rely on it.
std::optional<IndexPath> TableView::movableRowWithHandleAt(Point p) {
    const auto path = indexPathForRowAtPoint(p);
    if (!path) return std::nullopt;
    auto cell = cellForRowAtIndexPath(*path);
    if (!cell || !cell->showsReorderControl() || !cell->isEditing()) return std::nullopt;
    if (!cell->reorderControlFrame().contains(cell->convertPointFromView(p, this))) return std::nullopt;
    return path;
}

bool TableView::gestureRecognizerShouldBegin(GestureRecognizer& recognizer) {
    if (&recognizer == swipePan_.get()) {
        if (editing_ || reorder_) return false;
        const Point t = swipePan_->translationInView(this);
        // Only mainly horizontal drags count as swipes; the rest is left to scrolling.
        if (std::abs(t.x) <= std::abs(t.y)) return false;
        // An open row may be dragged either way; a closed one, below, opens to the left only.
        if (swipe_) return !swipe_->performing;
        // Current position less the distance moved gives the touch-down point: at (180, 100) after
        // a move of (-20, 5) it is (200, 95). The row under that point is meant, even if the
        // finger has since left it.
        const Point start = swipePan_->locationInView(this) - t;
        if (t.x >= 0) return false;
        const auto path = indexPathForRowAtPoint(start);
        // Asks for the configuration just to learn whether there are actions. `beginSwipe` asks
        // again, so the delegate must expect more than one call per swipe.
        return path && swipeConfiguration(*path).has_value();
    }
    if (&recognizer == reorderPan_.get()) {
        if (!editing_ || reorder_) return false;
        const Point start = reorderPan_->locationInView(this) - reorderPan_->translationInView(this);
        return movableRowWithHandleAt(start).has_value();
    }
    if (&recognizer == reorderPress_.get()) {
        // Lifting by long press works without editing mode and without a handle; the data source's
        // permission is enough.
        if (!reordersOnLongPress_ || reorder_ || swipe_) return false;
        const auto path = indexPathForRowAtPoint(reorderPress_->locationInView(this));
        auto source = dataSource();
        return path && source && source->canMoveRowAtIndexPath(*this, *path);
    }
    if (&recognizer == &panGestureRecognizer()) {
        // A drag that starts on a reorder handle moves the row, not the content.
        const Point start = panGestureRecognizer().locationInView(this) - panGestureRecognizer().translationInView(this);
        if (editing_ && movableRowWithHandleAt(start)) return false;
        const bool begins = ScrollView::gestureRecognizerShouldBegin(recognizer);
        // Scrolling closes an open row, except while its action is still running.
        if (begins && swipe_ && !swipe_->performing) closeSwipeActions(true);
        return begins;
    }
    return ScrollView::gestureRecognizerShouldBegin(recognizer);
}

// --- Reordering

std::optional<IndexPath> TableView::reorderingIndexPath() const {
    // The row's original place, not the one it currently hovers over.
    if (!reorder_) return std::nullopt;
    return reorder_->from;
}

void TableView::handleReorderPan(GestureRecognizer& g) {
    auto& pan = static_cast<PanGestureRecognizer&>(g);
    const Point at = pan.locationInView(this);
    switch (pan.state()) {
        case GestureRecognizerState::Began: {
            const Point start = at - pan.translationInView(this);
            // The finger has already moved by the time the pan is recognized, so the row is lifted
            // at the touch-down point and then moved to catch up.
            if (auto path = movableRowWithHandleAt(start); path && beginReorder(*path, start)) moveReorder(at);
            break;
        }
        case GestureRecognizerState::Changed:
            if (reorder_) moveReorder(at);
            break;
        // A cancelled pan ends like a finished one: the row settles at the last target and does
        // not return to its start.
        default:
            if (reorder_) endReorder();
            break;
    }
}

void TableView::handleReorderPress(GestureRecognizer& press) {
    const Point at = press.locationInView(this);
    switch (press.state()) {
        case GestureRecognizerState::Began:
            if (auto path = indexPathForRowAtPoint(at)) beginReorder(*path, at);
            break;
        case GestureRecognizerState::Changed:
            if (reorder_) moveReorder(at);
            break;
        default:
            if (reorder_) endReorder();
            break;
    }
}

// Lifts a row that has a cell on screen and returns false otherwise. Nothing moves until
// `moveReorder` is called.
bool TableView::beginReorder(const IndexPath& path, Point location) {
    auto cell = cellForRowAtIndexPath(path);
    if (!cell) return false;
    closeSwipeActions(false);
    reorder_ = std::make_unique<Reorder>();
    reorder_->from = reorder_->to = path;
    reorder_->cell = cell;
    // Keeps the row from jumping under the finger: with the cell's top at 88 and the finger at 100
    // this is 12, so a finger at 150 puts the top at 138.
    reorder_->grab = location.y - cell->frame().minY();
    bringSubviewToFront(cell.get());
    ViewAnimation::animate(kReorderAnimationDuration, [&] {
        cell->layer().setShadowOpacity(0.25);
        cell->layer().setShadowRadius(6);
        cell->layer().setShadowOffset(Size(0, 2));
        cell->setAlpha(0.95);
    });
    // Lets the shadow show outside the cell's bounds; `endReorder` turns clipping on again.
    cell->setClipsToBounds(false);
    return true;
}

// Needs a running drag. Moves the lifted cell with the finger, works out the target index and
// slides the other rows of the section aside.
void TableView::moveReorder(Point location) {
    auto& r = *reorder_;
    const long section = r.from.section;
    const auto& heights = heights_[static_cast<std::size_t>(section)];
    const auto& tops = tops_[static_cast<std::size_t>(section)];
    const double h = heights[static_cast<std::size_t>(r.from.item)];
    const double top = tops.front();
    const double bottom = tops.back() + heights.back();
    // Keeps the row inside its section. The inner `max` guards `std::clamp`, which is undefined
    // when the upper bound is below the lower, as rounding could make it for a section of a single
    // row.
    const double y = std::clamp(location.y - r.grab, top, std::max(top, bottom - h));
    ViewAnimation::performWithoutAnimation([&] {
        r.cell->setFrame(Rect(0, y, bounds().size.width, h));
    });
    // The place: rows above it stay above while its top is below their middles; rows below it
    // come above once its bottom passes their middles (so it changes place at half a row).
    long proposed = 0;
    // Counts the rows that end up above the dragged one, using their places before the move, so
    // rows sliding aside cannot change the result. With four rows of 44, row 1 dragged to y = 70
    // passes the middle of row 0 (22) and, with its bottom at 114, that of row 2 (110) but not row
    // 3 (154): target 2.
    for (long i = 0; i < static_cast<long>(heights.size()); ++i) {
        const double mid = tops[static_cast<std::size_t>(i)] + heights[static_cast<std::size_t>(i)] / 2;
        if ((i < r.from.item && y >= mid) || (i > r.from.item && y + h > mid)) ++proposed;
    }
    IndexPath target{section, proposed};
    if (auto d = tableDelegate()) {
        const IndexPath asked = d->targetIndexPathForMove(*this, r.from, target);
        // The delegate may redirect the drop within the section; an answer in another section or
        // out of range is ignored.
        if (asked.section == section && asked.item >= 0 && asked.item < static_cast<long>(heights.size())) target = asked;
    }
    // Most finger movements do not change the target, and this keeps the sliding animation from
    // restarting each time.
    if (target == r.to) return;
    r.to = target;
    ViewAnimation::animate(kReorderAnimationDuration, [&] {
        for (auto& [path, cell] : visible_) {
            if (cell != r.cell && path.section == section) cell->setFrame(displayedRect(path));
        }
    });
    // Rows sliding aside may bring others into view that have no cell yet.
    setNeedsLayout();
}

void TableView::endReorder() {
    // The drag state is taken out first, so `displayedRect` and anything the data source asks
    // below already see a table without a drag.
    auto r = std::move(reorder_);
    reorder_.reset();
    const long section = r->from.section;
    const long from = r->from.item;
    const long to = r->to.item;
    auto cell = r->cell;
    cell->setClipsToBounds(true);
    if (from != to) {
        // The model follows the move: heights, tops, cells on screen and the selection.
        auto& heights = heights_[static_cast<std::size_t>(section)];
        const double h = heights[static_cast<std::size_t>(from)];
        // Removing and then inserting matches what `displayedRect` showed: heights 44, 60 and 50
        // with row 0 moved to 2 become 60, 50 and 44, and the tops 0, 60 and 110.
        heights.erase(heights.begin() + from);
        heights.insert(heights.begin() + to, h);
        auto& tops = tops_[static_cast<std::size_t>(section)];
        double y = tops.empty() ? 0 : tops.front();
        for (std::size_t i = 0; i < heights.size(); ++i) {
            tops[i] = y;
            y += heights[i];
        }
        // Maps an old row index to the new one. Moving 1 to 3 gives 1→3, 2→1 and 3→2; moving 3 to
        // 1 gives 3→1, 1→2 and 2→3; rows outside that range keep their index.
        auto newIndex = [&](long i) {
            if (i == from) return to;
            if (from < to && i > from && i <= to) return i - 1;
            if (to < from && i >= to && i < from) return i + 1;
            return i;
        };
        // Built as a new map, because changing keys one by one would overwrite rows not yet moved.
        std::map<IndexPath, std::shared_ptr<TableViewCell>> moved;
        for (auto& [path, c] : visible_) {
            moved[path.section == section ? IndexPath{section, newIndex(path.item)} : path] = c;
        }
        visible_ = std::move(moved);
        if (selected_ && selected_->section == section) selected_->item = newIndex(selected_->item);
    }
    ViewAnimation::animate(kReorderAnimationDuration, [&] {
        cell->setFrame(modelRect({section, to}));
        cell->layer().setShadowOpacity(0);
        cell->setAlpha(1);
        for (auto& [path, c] : visible_) {
            if (path.section == section) c->setFrame(modelRect(path));
        }
    });
    if (from != to) {
        // The data source must make the same move in its own data. The table has already
        // rearranged its model and does not read the counts or heights again here.
        if (auto source = dataSource()) source->moveRowAtIndexPath(*this, {section, from}, {section, to});
    }
    setNeedsLayout();
}

// --- Swipe actions

std::optional<IndexPath> TableView::swipedIndexPath() const {
    if (!swipe_) return std::nullopt;
    // Follows the row through batch updates, so it may differ from the path the swipe began with.
    return swipe_->path;
}

std::vector<std::shared_ptr<Button>> TableView::swipeActionButtons() const {
    if (!swipe_) return {};
    return swipe_->buttons;
}

// The delegate's configuration comes first. If it gives none, a Delete action is built for rows
// that can be deleted; if it gives one without actions, the row cannot be swiped and no default
// steps in.
std::optional<SwipeActionsConfiguration> TableView::swipeConfiguration(const IndexPath& path) {
    auto d = tableDelegate();
    auto source = dataSource();
    std::optional<SwipeActionsConfiguration> configuration;
    if (d) configuration = d->trailingSwipeActionsConfiguration(*this, path);
    if (!configuration) {
        configuration.emplace();
        const bool canEdit = source && source->commitsEditingStyles() && source->canEditRowAtIndexPath(*this, path);
        const auto style = d ? d->editingStyleForRowAtIndexPath(*this, path) : TableViewCellEditingStyle::Delete;
        if (canEdit && style == TableViewCellEditingStyle::Delete) {
            // Held weakly because the action may outlive the table.
            std::weak_ptr<View> weak = weak_from_this();
            configuration->actions.push_back(ContextualAction::make(
                ContextualAction::Style::Destructive, "Delete",
                [weak, path](ContextualAction&, View&, const ContextualAction::Completion& done) {
                    auto self = std::static_pointer_cast<TableView>(weak.lock());
                    if (self) {
                        // The row where it is now (rows above it may have come or gone meanwhile).
                        const IndexPath at = self->swipedIndexPath().value_or(path);
                        if (auto s = self->dataSource()) s->commitEditingStyle(*self, TableViewCellEditingStyle::Delete, at);
                    }
                    // Committing normally removes the row and its swipe; `done` then finds a
                    // different `swipe_` and leaves it alone.
                    done(true);
                }));
        }
    }
    if (configuration->actions.empty()) return std::nullopt;
    return configuration;
}

// Attaches the row's actions to its cell but leaves the row closed; the caller opens it with
// `setSwipeOffset`. When it returns false nothing has changed, and another open row stays open.
bool TableView::beginSwipe(const IndexPath& path) {
    auto cell = cellForRowAtIndexPath(path);
    if (!cell) return false;
    auto configuration = swipeConfiguration(path);
    if (!configuration) return false;
    closeSwipeActions(false);
    swipe_ = std::make_unique<Swipe>();
    swipe_->path = path;
    swipe_->cell = cell;
    swipe_->configuration = std::move(*configuration);
    swipe_->actionsView = View::create();
    swipe_->actionsView->setClipsToBounds(true);
    const auto& actions = swipe_->configuration.actions;
    for (std::size_t i = 0; i < actions.size(); ++i) {
        auto button = Button::withType(Button::Type::Custom);
        button->setTitle(actions[i]->title(), ControlState::Normal);
        button->setTitleColor(Color::whiteColor(), ControlState::Normal);
        button->titleLabel().setFont(Font::systemFont(15));
        button->setBackgroundColor(actions[i]->backgroundColor());
        const double natural = std::max(kActionMinimumWidth, std::ceil(button->titleLabel().sizeThatFits(Size()).width) + 30);
        // The natural width, which the cell's layout shares the revealed width by.
        button->setTag(static_cast<long>(natural));
        // The sum is how far the row opens at rest.
        swipe_->actionsWidth += natural;
        std::weak_ptr<View> weakTable = weak_from_this();
        // The button knows its action by index, which holds because the configuration's list is
        // not changed while the swipe lives.
        button->addAction(
            [weakTable, i](Control&, unsigned) {
                if (auto self = std::static_pointer_cast<TableView>(weakTable.lock())) self->performAction(i);
            },
            ControlEvent::TouchUpInside);
        swipe_->buttons.push_back(button);
    }
    // The first action sits at the trailing edge.
    for (auto it = swipe_->buttons.rbegin(); it != swipe_->buttons.rend(); ++it) swipe_->actionsView->addSubview(*it);
    ViewAnimation::performWithoutAnimation([&] { cell->setActionsView(swipe_->actionsView); });
    return true;
}

// Moves the open row by `offset` to the left. With no swipe the completion is dropped uncalled;
// without animation it runs before this returns.
void TableView::setSwipeOffset(double offset, bool animated, std::function<void(bool)> completion) {
    if (!swipe_) return;
    auto cell = swipe_->cell;
    if (animated) {
        ViewAnimation::animate(kSwipeAnimationDuration, 0, AnimationOptions::withCurve(AnimationCurve::EaseOut),
                               [&] { cell->setSwipeOffset(offset); }, std::move(completion));
    } else {
        ViewAnimation::performWithoutAnimation([&] { cell->setSwipeOffset(offset); });
        if (completion) completion(true);
    }
}

void TableView::closeSwipeActions(bool animated) {
    if (!swipe_) return;
    // `swipe_` is empty from here on, so another row can open while this one still slides shut.
    // The shared pointer keeps the old state alive until the animation finishes.
    auto s = std::shared_ptr<Swipe>(std::move(swipe_));
    auto cell = s->cell;
    auto finish = [s](bool) {
        // If the same cell was swiped open again meanwhile, it already carries a new actions view,
        // which this late completion must not remove.
        if (s->cell->actionsView_ == s->actionsView) s->cell->setActionsView(nullptr);
    };
    if (animated) {
        ViewAnimation::animate(kSwipeAnimationDuration, 0, AnimationOptions::withCurve(AnimationCurve::EaseOut),
                               [&] { cell->setSwipeOffset(0); }, finish);
    } else {
        ViewAnimation::performWithoutAnimation([&] { cell->setSwipeOffset(0); });
        finish(true);
    }
}

// Runs an action of the open row. `performing` stays set until `done` closes the swipe, so a
// handler that takes its time must call `done` in the end, or the row remains open and ignores
// taps.
void TableView::performAction(std::size_t index) {
    if (!swipe_ || swipe_->performing || index >= swipe_->configuration.actions.size()) return;
    swipe_->performing = true;
    // Held locally, because the handler may delete the row and with it the whole swipe state.
    auto action = swipe_->configuration.actions[index];
    auto button = swipe_->buttons[index];
    // Used for comparison only and never dereferenced, since the swipe may be destroyed before
    // `done` is called.
    Swipe* identity = swipe_.get();
    std::weak_ptr<View> weak = weak_from_this();
    ContextualAction::Completion done = [weak, identity](bool) {
        auto self = std::static_pointer_cast<TableView>(weak.lock());
        // Only the swipe that performed the action closes (the row may be gone with its swipe).
        if (self && self->swipe_.get() == identity) self->closeSwipeActions(true);
    };
    if (action->handler()) {
        action->handler()(*action, *button, done);
    } else {
        // An action without a handler just closes the row.
        done(false);
    }
}

void TableView::handleSwipePan(GestureRecognizer& g) {
    auto& pan = static_cast<PanGestureRecognizer&>(g);
    const Point t = pan.translationInView(this);
    switch (pan.state()) {
        case GestureRecognizerState::Began: {
            const Point start = pan.locationInView(this) - t;
            const auto path = indexPathForRowAtPoint(start);
            // A pan that starts on another row closes the open one and does no more; the later
            // Changed events find no swipe and return.
            if (swipe_ && (!path || *path != swipe_->path)) {
                closeSwipeActions(true);
                return;
            }
            if (!swipe_ && !(path && beginSwipe(*path))) return;
            // The fall-through then applies the distance moved before the pan was recognized.
            swipe_->startOffset = swipe_->cell->swipeOffset();
            [[fallthrough]];
        }
        case GestureRecognizerState::Changed: {
            if (!swipe_ || swipe_->performing) return;
            // Moving left makes `t.x` negative and the offset larger. A row open by 74 and dragged
            // 30 to the right is left open by 44; the offset does not go below 0.
            double offset = std::max(0.0, swipe_->startOffset - t.x);
            const bool full = swipe_->configuration.performsFirstActionWithFullSwipe;
            // Beyond the buttons the row resists the pull, unless a full swipe is allowed, in
            // which case it follows the finger all the way.
            if (offset > swipe_->actionsWidth && !full) {
                offset = swipe_->actionsWidth + rubberBandDistance(offset - swipe_->actionsWidth, bounds().size.width);
            }
            setSwipeOffset(offset, false);
            break;
        }
        case GestureRecognizerState::Ended: {
            if (!swipe_ || swipe_->performing) return;
            const double offset = swipe_->cell->swipeOffset();
            const double width = bounds().size.width;
            // Negative to the left. With buttons 148 wide, a release at 80 without speed opens the
            // row (past half), a release at 60 with -400 opens it as a flick, and one at 100 with
            // 400 closes it.
            const double velocity = pan.velocityInView(this).x;
            if (swipe_->configuration.performsFirstActionWithFullSwipe && offset > width * kFullSwipeFraction) {
                // Blocks taps and pans while the row slides out. The completion clears it first,
                // because `performAction` refuses to run while it is set.
                swipe_->performing = true;
                Swipe* identity = swipe_.get();
                std::weak_ptr<View> weak = weak_from_this();
                setSwipeOffset(width, true, [weak, identity](bool) {
                    auto self = std::static_pointer_cast<TableView>(weak.lock());
                    if (!self || self->swipe_.get() != identity) return;
                    self->swipe_->performing = false;
                    self->performAction(0);
                });
            } else if (velocity < -300 || (offset > swipe_->actionsWidth / 2 && velocity <= 300)) {
                setSwipeOffset(swipe_->actionsWidth, true);
            } else {
                closeSwipeActions(true);
            }
            break;
        }
        case GestureRecognizerState::Cancelled:
            closeSwipeActions(true);
            break;
        default:
            break;
    }
}

// --- Updates

void TableView::insertRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation animation) {
    // Outside a batch the call wraps itself in one, and the inner call then finds `batch_` set and
    // records the rows. Paths are places after the update; the animation of the last call in a
    // batch applies to all inserted rows.
    if (!batch_) return performBatchUpdates([&] { insertRowsAtIndexPaths(paths, animation); });
    batch_->inserted.insert(batch_->inserted.end(), paths.begin(), paths.end());
    batch_->insertAnimation = animation;
}

// Paths are places before the update, even when the same batch also inserts rows.
void TableView::deleteRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation animation) {
    if (!batch_) return performBatchUpdates([&] { deleteRowsAtIndexPaths(paths, animation); });
    batch_->deleted.insert(batch_->deleted.end(), paths.begin(), paths.end());
    batch_->deleteAnimation = animation;
}

// Paths are places before the update. The old cell leaves and a new one appears, so the animation
// is set for both directions.
void TableView::reloadRowsAtIndexPaths(const std::vector<IndexPath>& paths, TableViewRowAnimation animation) {
    if (!batch_) return performBatchUpdates([&] { reloadRowsAtIndexPaths(paths, animation); });
    batch_->reloaded.insert(batch_->reloaded.end(), paths.begin(), paths.end());
    batch_->insertAnimation = batch_->deleteAnimation = animation;
}

// Compares the counts before and after `updates`, moves the cells that stay, and animates the
// change. Once the model is loaded the data source may change before this call or inside
// `updates`, as the old counts come from the cached model.
void TableView::performBatchUpdates(const std::function<void()>& updates, std::function<void(bool)> completion) {
    const bool hadData = loaded_;
    loadIfNeeded();
    std::vector<long> oldCounts;
    for (const auto& h : heights_) oldCounts.push_back(static_cast<long>(h.size()));
    // A batch already being collected is put aside, so that a nested call gathers its own rows and
    // the outer one then goes on.
    auto outer = std::move(batch_);
    batch_ = std::make_unique<Updates>();
    if (updates) updates();
    auto u = std::move(batch_);
    batch_ = std::move(outer);

    auto finish = [completion = std::move(completion)](bool finished) {
        // Posted to the main queue, so the completion does not run inside this call, even when
        // nothing is animated.
        if (completion) MainQueue::shared().async([completion, finished] { completion(finished); });
    };
    // A running drag is dropped, because its paths may no longer name the same rows; the data
    // source is not told of a move.
    if (reorder_) {
        reorder_->cell->setClipsToBounds(true);
        reorder_.reset();
    }
    loaded_ = false;
    loadIfNeeded();
    // Without a model loaded beforehand the old counts may already include the change, so there is
    // nothing reliable to compare and the table reloads.
    if (!hadData) {
        reloadData();
        layoutIfNeeded();
        return finish(true);
    }

    // Where every old row goes: its new row, or none (deleted or reloaded).
    const long sections = static_cast<long>(heights_.size());
    // Sections cannot be added or removed in a batch; a different number of them leads to a
    // reload.
    bool valid = sections == static_cast<long>(oldCounts.size());
    std::vector<std::vector<std::optional<long>>> map(oldCounts.size());
    // Places before the update, while `fresh` holds places after it. Reloaded rows also get an
    // entry in `map`, so it is `gone` that marks them as leaving.
    std::set<IndexPath> gone(u->deleted.begin(), u->deleted.end());
    gone.insert(u->reloaded.begin(), u->reloaded.end());
    std::set<IndexPath> fresh(u->inserted.begin(), u->inserted.end());
    for (long s = 0; valid && s < sections; ++s) {
        const long oldCount = oldCounts[static_cast<std::size_t>(s)];
        const long newCount = static_cast<long>(heights_[static_cast<std::size_t>(s)].size());
        long deleted = 0, inserted = 0;
        for (const auto& p : u->deleted) {
            if (p.section != s) continue;
            if (p.item < 0 || p.item >= oldCount) valid = false;
            ++deleted;
        }
        for (const auto& p : u->inserted) {
            if (p.section != s) continue;
            if (p.item < 0 || p.item >= newCount) valid = false;
            ++inserted;
        }
        // Five rows with two deleted and one inserted must now be four. Reloaded rows do not
        // change the count.
        if (!valid || oldCount - deleted + inserted != newCount) {
            valid = false;
            break;
        }
        auto& m = map[static_cast<std::size_t>(s)];
        m.resize(static_cast<std::size_t>(oldCount));
        // Surviving rows keep their order and fill the places no inserted row takes. With four
        // rows, row 1 deleted and a row inserted at 0, the old rows 0, 2 and 3 go to 1, 2 and 3.
        long slot = 0;
        for (long i = 0; i < oldCount; ++i) {
            if (u->deleted.end() != std::find(u->deleted.begin(), u->deleted.end(), IndexPath{s, i})) continue;
            while (fresh.count({s, slot})) ++slot;
            m[static_cast<std::size_t>(i)] = slot++;
        }
    }
    // A row listed twice is counted twice above although only one row leaves, so matching counts
    // would prove nothing.
    if (valid && std::set<IndexPath>(u->deleted.begin(), u->deleted.end()).size() != u->deleted.size()) valid = false;
    if (!valid) {
        listLog("TableView: the row updates do not match the data source's counts; reloading instead");
        reloadData();
        layoutIfNeeded();
        return finish(false);
    }
    auto mapPath = [&](const IndexPath& p) -> std::optional<IndexPath> {
        if (p.section < 0 || p.section >= static_cast<long>(map.size())) return std::nullopt;
        const auto& m = map[static_cast<std::size_t>(p.section)];
        if (p.item < 0 || p.item >= static_cast<long>(m.size()) || !m[static_cast<std::size_t>(p.item)]) return std::nullopt;
        return IndexPath{p.section, *m[static_cast<std::size_t>(p.item)]};
    };

    // The open row keeps its swipe under its new path, or loses it when the row is deleted or
    // reloaded.
    if (swipe_) {
        auto to = mapPath(swipe_->path);
        if (!to || gone.count(swipe_->path)) {
            swipe_.reset();
        } else {
            swipe_->path = *to;
        }
    }
    // Visible cells are split into those leaving, kept with their old paths for
    // `didEndDisplayingCell`, and those staying, filed under their new paths.
    std::vector<std::pair<std::shared_ptr<TableViewCell>, IndexPath>> leaving;
    std::map<IndexPath, std::shared_ptr<TableViewCell>> moved;
    for (auto& [path, cell] : visible_) {
        auto to = mapPath(path);
        if (!to || gone.count(path)) {
            leaving.emplace_back(cell, path);
        } else {
            moved[*to] = cell;
        }
    }
    visible_ = std::move(moved);
    if (selected_) {
        auto to = mapPath(*selected_);
        // A reloaded row loses its selection just as a deleted one does, without a call to the
        // delegate.
        selected_ = gone.count(*selected_) ? std::nullopt : to;
    }
    // Reloaded rows come back as new rows in their new places.
    for (const auto& p : u->reloaded) {
        if (auto to = mapPath(p)) fresh.insert(*to);
    }
    // With fewer rows the offset may lie past the end. It is corrected before the rows in view are
    // worked out below, but not while a finger or a running deceleration controls it.
    if (!isDragging()) {
        const Point clamped = clampedOffset(contentOffset());
        if (clamped != contentOffset() && !isDecelerating()) applyContentOffset(clamped);
    }

    const bool animate = ViewAnimation::areAnimationsEnabled() &&
                         !(u->deleteAnimation == TableViewRowAnimation::None && u->insertAnimation == TableViewRowAnimation::None);
    auto d = tableDelegate();
    if (!animate) {
        ViewAnimation::performWithoutAnimation([&] {
            for (auto& [cell, path] : leaving) endDisplaying(cell, path);
            for (auto& [path, cell] : visible_) cell->setFrame(modelRect(path));
            tileCells();
        });
        return finish(true);
    }

    const double width = bounds().size.width;
    // Horizontal distance for the sliding styles; the others give 0 and the row just fades.
    auto slide = [width](TableViewRowAnimation a) {
        if (a == TableViewRowAnimation::Left) return -width;
        if (a == TableViewRowAnimation::Right) return width;
        return 0.0;
    };
    // Rows coming into view start transparent (or beside the table) at their places.
    std::vector<std::shared_ptr<TableViewCell>> appearing;
    const Rect visibleRect = bounds();
    for (long s = 0; s < sections; ++s) {
        for (long r = 0; r < static_cast<long>(heights_[static_cast<std::size_t>(s)].size()); ++r) {
            const IndexPath p{s, r};
            const Rect f = modelRect(p);
            // Rows kept from before have their cells already. What remains are inserted or
            // reloaded rows and old ones pulled into view by the change; the latter stand at their
            // places at once, as they are not in `fresh`.
            if (visible_.count(p) || !f.intersects(visibleRect)) continue;
            auto cell = makeCell(p);
            ViewAnimation::performWithoutAnimation([&] {
                if (fresh.count(p) && u->insertAnimation != TableViewRowAnimation::None) {
                    cell->setAlpha(0);
                    cell->setFrame(f.offsetBy(slide(u->insertAnimation), 0));
                }
            });
            if (d) d->willDisplayCell(*this, *cell, p);
            visible_[p] = cell;
            // Put behind the other cells, so that rows moving to their new places pass over it.
            if (cell->superview() != this) insertSubview(cell, 0);
            appearing.push_back(cell);
        }
    }
    const auto deleteAnimation = u->deleteAnimation;
    if (deleteAnimation == TableViewRowAnimation::None) {
        for (auto& [cell, path] : leaving) endDisplaying(cell, path);
        leaving.clear();
    }
    // A counter and not a flag, because a second update may start before the first one's animation
    // ends; tiling resumes fully when the last is done.
    ++updateAnimations_;
    std::weak_ptr<View> weak = weak_from_this();
    ViewAnimation::animate(
        kUpdateAnimationDuration, 0, AnimationOptions::withCurve(AnimationCurve::EaseInOut),
        [&] {
            // These cells are no longer in `visible_`; the completion's copy of `leaving` is what
            // still leads to them.
            for (auto& [cell, path] : leaving) {
                cell->setAlpha(0);
                const double dx = slide(deleteAnimation);
                if (dx != 0) cell->setFrame(cell->frame().offsetBy(dx, 0));
            }
            for (auto& [path, cell] : visible_) {
                cell->setFrame(modelRect(path));
                cell->setAlpha(1);
            }
        },
        [weak, leaving, finish](bool finished) {
            auto self = std::static_pointer_cast<TableView>(weak.lock());
            if (!self) return finish(finished);
            for (auto& [cell, path] : leaving) {
                // Faded cells return to the pool, and the next row to use one would otherwise be
                // transparent.
                ViewAnimation::performWithoutAnimation([&cell = cell] { cell->setAlpha(1); });
                self->endDisplaying(cell, path);
            }
            --self->updateAnimations_;
            // Releases the cells that moved out of view while `tileCells` was holding back.
            self->setNeedsLayout();
            finish(finished);
        });
}

}  // namespace kelvra
