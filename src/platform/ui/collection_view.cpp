/*
 * Shows the cells a layout asks for inside the visible bounds and recycles the ones that scroll
 * away. A layout pass reads the item counts from the data source, prepares the layout if it was
 * invalidated, takes over its content size and then tiles cells. Shown cells, selection and cached
 * counts are all keyed by index path, so a reload drops them, while a batch update translates them
 * from old to new index paths and then animates the difference. Counts must be read before the
 * data source changes, or a batch has nothing to compare with.
 */
#include "platform/ui/collection_view.h"

#include <algorithm>
#include <set>

#include "platform/foundation/dispatch.h"
#include "platform/ui/animation.h"
#include "platform/ui/list_diff.h"

namespace kelvra {

namespace {
// The reuse identifier of the empty cells shown where a data source gave none.
const std::string kEmptyCell = "\x01empty";
}  // namespace

// --- Cells

CollectionViewCell::CollectionViewCell() { setUpCell(); }

CollectionViewCell::CollectionViewCell(const Rect& frame) : CollectionReusableView(frame) { setUpCell(); }

// Creates the content view first because setSelectedBackgroundView uses it as the marker to insert
// below, and layoutSubviews uses it without a null check.
void CollectionViewCell::setUpCell() {
    contentView_ = View::create(Rect(Point(), bounds().size));
    addSubview(contentView_);
}

// The old view leaves the cell before the new one goes in at index 0, behind the content and the
// selected background. Passing null just removes the background.
void CollectionViewCell::setBackgroundView(std::shared_ptr<View> view) {
    if (backgroundView_) backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(view);
    if (backgroundView_) insertSubview(backgroundView_, 0);
    setNeedsLayout();
}

// The view sits directly below the content view and so above the plain background. Its alpha is
// brought in line with the current state at once, so a view set on a selected cell shows
// immediately.
void CollectionViewCell::setSelectedBackgroundView(std::shared_ptr<View> view) {
    if (selectedBackgroundView_) selectedBackgroundView_->removeFromSuperview();
    selectedBackgroundView_ = std::move(view);
    if (selectedBackgroundView_) insertSubviewBelow(selectedBackgroundView_, contentView_.get());
    updateSelectedBackground();
    setNeedsLayout();
}

void CollectionViewCell::setSelected(bool selected) {
    selected_ = selected;
    updateSelectedBackground();
}

void CollectionViewCell::setHighlighted(bool highlighted) {
    highlighted_ = highlighted;
    updateSelectedBackground();
}

// The selected background stays in the hierarchy and is switched by alpha alone, so a state change
// made inside an animation block fades. Either flag is enough: a cell that is selected but no
// longer highlighted keeps it at 1.
void CollectionViewCell::updateSelectedBackground() {
    if (selectedBackgroundView_) selectedBackgroundView_->setAlpha(selected_ || highlighted_ ? 1 : 0);
}

// Clears the state left by the item the cell showed before. Animations are turned off because
// recycling can happen while an animation block is running, and the old selection would otherwise
// fade out on the new item.
void CollectionViewCell::prepareForReuse() {
    selected_ = false;
    highlighted_ = false;
    ViewAnimation::performWithoutAnimation([&] { updateSelectedBackground(); });
}

void CollectionViewCell::layoutSubviews() {
    const Rect b(Point(), bounds().size);
    contentView_->setFrame(b);
    if (backgroundView_) backgroundView_->setFrame(b);
    if (selectedBackgroundView_) selectedBackgroundView_->setFrame(b);
}

// --- Collection view

CollectionView::CollectionView(const Rect& frame, std::shared_ptr<CollectionViewLayout> layout)
    : ScrollView(frame), layout_(std::move(layout)) {
    setUpCollectionView();
}

CollectionView::~CollectionView() {
    // The layout is shared and can outlive this view, so its raw back pointer is cleared here. The
    // comparison leaves the pointer alone if another collection view has taken the layout over.
    if (layout_ && layout_->collectionView_ == this) layout_->collectionView_ = nullptr;
}

// Makes layout_ non-null, which the rest of the class relies on without checking;
// setCollectionViewLayout keeps this true by ignoring null. A layout that was already prepared
// elsewhere is marked unprepared so that it computes again for this view.
void CollectionView::setUpCollectionView() {
    if (!layout_) layout_ = std::make_shared<CollectionViewLayout>();
    layout_->collectionView_ = this;
    layout_->prepared_ = false;
    auto tap = std::make_shared<TapGestureRecognizer>([this](GestureRecognizer& g) { handleTap(g); });
    tap->setCancelsTouchesInView(false);
    tap->setDelaysTouchesEnded(false);
    tap_ = tap;
    addGestureRecognizer(tap_);
    // makeCell falls back to this identifier when the data source returns no cell, so it has to be
    // registered before the first layout pass.
    cells_.registerFactory(kEmptyCell, CellClass::of<CollectionViewCell>("CollectionViewCell").make);
}

// Null and the layout already in use are ignored. The old layout is detached before the new one is
// attached, and the new one is invalidated through its back pointer, so that pointer must be set
// first.
void CollectionView::setCollectionViewLayout(std::shared_ptr<CollectionViewLayout> layout) {
    if (!layout || layout == layout_) return;
    if (layout_->collectionView_ == this) layout_->collectionView_ = nullptr;
    layout_ = std::move(layout);
    layout_->collectionView_ = this;
    layout_->invalidateLayout();
}

void CollectionView::setDataSource(std::weak_ptr<CollectionViewDataSource> dataSource) {
    dataSource_ = std::move(dataSource);
    // Counts, cells and selection all belong to the previous data source, so everything is dropped
    // and read again.
    reloadData();
}

// The same object is stored twice: here for the item callbacks and in ScrollView for the scrolling
// ones. The layout is invalidated so that nothing it derived from the previous delegate stays in
// use.
void CollectionView::setDelegate(std::weak_ptr<CollectionViewDelegate> delegate) {
    collectionDelegate_ = delegate;
    ScrollView::setDelegate(std::weak_ptr<ScrollViewDelegate>(delegate));
    layout_->invalidateLayout();
}

void CollectionView::setBackgroundView(std::shared_ptr<View> view) {
    if (backgroundView_) backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(view);
    if (backgroundView_) {
        // Cells get their zIndex as z position, so -1 keeps the background behind every cell with
        // a zIndex of 0 or more, whatever the order of subviews. Interaction is off so that it
        // takes no touches.
        backgroundView_->layer().setZPosition(-1);
        backgroundView_->setUserInteractionEnabled(false);
        insertSubview(backgroundView_, 0);
    }
    setNeedsLayout();
}

void CollectionView::registerClass(const CellClass& cellClass, const std::string& reuseIdentifier) {
    cells_.registerFactory(reuseIdentifier, cellClass.make);
}

// Does not return null: an identifier without a registered class is logged and answered with a
// plain cell that carries the requested identifier.
std::shared_ptr<CollectionViewCell> CollectionView::dequeueReusableCell(const std::string& reuseIdentifier,
                                                                        const IndexPath& indexPath) {
    std::shared_ptr<CollectionViewCell> cell = cells_.dequeue(reuseIdentifier);
    if (!cell) {
        listLog("CollectionView: no cell class registered for \"" + reuseIdentifier + "\" (item " +
                std::to_string(indexPath.item) + " of section " + std::to_string(indexPath.section) +
                "); showing an empty cell");
        cell = View::create<CollectionViewCell>();
        cell->reuseIdentifier_ = reuseIdentifier;
    }
    // Where it will appear, so that it is measured at the right size before the layout places it.
    if (auto a = layout_->layoutAttributesForItemAtIndexPath(indexPath)) {
        // This can run inside an animation block, where setting the frame would make the recycled
        // cell slide over from its old place.
        ViewAnimation::performWithoutAnimation([&] { cell->setFrame(a->frame); });
    }
    return cell;
}

void CollectionView::enqueue(const std::shared_ptr<CollectionViewCell>& cell) { cells_.enqueue(cell); }

// --- Data

void CollectionView::reloadData() {
    auto d = collectionDelegate();
    // The cells are moved out before the delegate is called, so its callbacks already see an empty
    // visible_ and cannot disturb this loop. The clear() that follows is needed because a
    // moved-from map has no guaranteed contents.
    auto visible = std::move(visible_);
    visible_.clear();
    for (auto& [path, cell] : visible) {
        enqueue(cell);
        if (d) d->didEndDisplayingCell(*this, *cell, path);
    }
    // The selection is dropped without didDeselect callbacks. Counts are not read here but on the
    // next query or layout pass, so several reloads in a row cost one read.
    selected_.clear();
    countsLoaded_ = false;
    layout_->invalidateLayout();
    setNeedsLayout();
}

void CollectionView::loadCountsIfNeeded() {
    if (countsLoaded_) return;
    // Set before the data source is asked, so that a data source which calls numberOfSections()
    // from its own methods does not recurse. Such a call sees the counts gathered so far.
    countsLoaded_ = true;
    counts_.clear();
    auto source = dataSource();
    // Without a data source the view has no sections, and that result stays cached until
    // reloadData, which setDataSource calls.
    if (!source) return;
    // Negative answers count as 0, here and for the items below, since the value is converted to
    // an unsigned size.
    const long sections = std::max(0L, source->numberOfSections(*this));
    counts_.resize(static_cast<std::size_t>(sections));
    for (long s = 0; s < sections; ++s) {
        counts_[static_cast<std::size_t>(s)] = std::max(0L, source->numberOfItemsInSection(*this, s));
    }
}

long CollectionView::numberOfSections() {
    loadCountsIfNeeded();
    return static_cast<long>(counts_.size());
}

long CollectionView::numberOfItemsInSection(long section) {
    loadCountsIfNeeded();
    // A section out of range has 0 items, which lets selectItemAtIndexPath reject a bad section
    // through its item check.
    if (section < 0 || section >= static_cast<long>(counts_.size())) return 0;
    return counts_[static_cast<std::size_t>(section)];
}

// --- Layout pass

void CollectionView::prepareLayoutIfNeeded() {
    loadCountsIfNeeded();
    const Rect b = bounds();
    // The bounds include the scroll offset, so scrolling counts as a change as well as resizing.
    // The layout is asked whether it cares; one that says no keeps its prepared attributes.
    if (layout_->prepared_ && b != layout_->layoutBounds_ && layout_->shouldInvalidateLayoutForBoundsChange(b)) {
        layout_->invalidateLayoutWithContext(layout_->invalidationContextForBoundsChange(b));
    }
    if (!layout_->prepared_) {
        // Set before prepareLayout() so that a layout which queries this view while preparing, for
        // example through layoutAttributesForItemAtIndexPath, does not start a second preparation.
        layout_->prepared_ = true;
        layout_->layoutBounds_ = b;
        layout_->prepareLayout();
        setContentSize(layout_->collectionViewContentSize());
    }
    // Recorded even when nothing was invalidated, so the next pass compares with the bounds last
    // seen and not with those of the last preparation.
    layout_->layoutBounds_ = b;
}

void CollectionView::layoutSubviews() {
    ScrollView::layoutSubviews();
    // The frame follows the bounds, whose origin is the scroll offset, so the background stays
    // still on screen while the cells scroll over it.
    if (backgroundView_) backgroundView_->setFrame(bounds());
    prepareLayoutIfNeeded();
    setContentSize(layout_->collectionViewContentSize());
    // While a batch update is animating, cells outside the visible rectangle are kept, since they
    // may be on their way out. The pass requested when the animation ends removes them.
    tileCells(updateAnimations_ == 0);
}

// Scrolling only marks the view as needing layout; cells are exchanged in the next layoutSubviews,
// so several offset changes before it share one tiling.
void CollectionView::contentOffsetDidChange() { setNeedsLayout(); }

// Lets the layout replace the offset at which a scroll would come to rest, for example to stop at
// an item edge.
Point CollectionView::proposedTargetOffset(Point proposed, Point velocity) {
    return layout_->targetContentOffsetForProposedContentOffset(proposed, velocity);
}

// Size and position go through bounds and center instead of the frame, because a view's frame is
// not its untransformed box once a transform is set. The bounds origin is kept. The cell's own
// hook comes last, so it finds the geometry already in place.
void CollectionView::applyAttributes(CollectionViewCell& cell, const CollectionViewLayoutAttributes& a) {
    const Rect f = a.frame.standardized();
    cell.setBounds(Rect(cell.bounds().origin, f.size));
    cell.setCenter(f.center());
    cell.setTransform(a.transform);
    cell.setAlpha(a.alpha);
    cell.setHidden(a.hidden);
    cell.layer().setZPosition(static_cast<double>(a.zIndex));
    cell.applyLayoutAttributes(a);
}

std::shared_ptr<CollectionViewCell> CollectionView::makeCell(const IndexPath& indexPath) {
    std::shared_ptr<CollectionViewCell> cell;
    if (auto source = dataSource()) cell = source->cellForItemAtIndexPath(*this, indexPath);
    if (!cell) {
        listLog("CollectionView: the data source gave no cell for item " + std::to_string(indexPath.item) +
                " of section " + std::to_string(indexPath.section) + "; showing an empty cell");
        cell = dequeueReusableCell(kEmptyCell, indexPath);
    }
    // selected_ is the record of the selection and cells merely show it. A cell made for an item
    // that scrolled away and came back gets its state from here, without a fade.
    const bool selected = std::find(selected_.begin(), selected_.end(), indexPath) != selected_.end();
    if (cell->isSelected() != selected) ViewAnimation::performWithoutAnimation([&] { cell->setSelected(selected); });
    return cell;
}

void CollectionView::removeVisibleCell(std::map<IndexPath, std::shared_ptr<CollectionViewCell>>::iterator it) {
    // The cell and the path are copied because erasing the entry destroys both. The entry goes
    // before the delegate is told, so a lookup from the callback no longer finds the cell.
    auto cell = it->second;
    const IndexPath path = it->first;
    visible_.erase(it);
    enqueue(cell);
    if (auto d = collectionDelegate()) d->didEndDisplayingCell(*this, *cell, path);
}

// Brings visible_ in line with the layout for the current bounds: finds the wanted items,
// optionally recycles the others, then updates cells that exist and creates those that do not.
// Empty bounds want nothing, so with removeOffscreen set every cell is recycled.
void CollectionView::tileCells(bool removeOffscreen) {
    const Rect visibleRect = bounds();
    std::vector<CollectionViewLayoutAttributes> attributes;
    if (!visibleRect.isEmpty()) attributes = layout_->layoutAttributesForElementsInRect(visibleRect);
    std::set<IndexPath> wanted;
    for (const auto& a : attributes) {
        if (!a.isCell()) continue;
        // A layout may still name items the data source no longer has. Asking for a cell there
        // would pass an invalid index path to the data source.
        if (a.indexPath.section < 0 || a.indexPath.section >= static_cast<long>(counts_.size())) continue;
        if (a.indexPath.item < 0 || a.indexPath.item >= counts_[static_cast<std::size_t>(a.indexPath.section)]) continue;
        // A layout may return more than the rectangle asked for, so the frame is tested again. An
        // item with an empty frame is kept if its origin is visible, so that zero-sized items
        // still get a cell.
        if (!a.frame.intersects(visibleRect) && !(a.frame.isEmpty() && visibleRect.contains(a.frame.origin))) continue;
        wanted.insert(a.indexPath);
    }
    // Recycling comes before creation so that cells leaving in this pass can be reused for the
    // ones entering.
    if (removeOffscreen) {
        for (auto it = visible_.begin(); it != visible_.end();) {
            // The successor is taken first because removeVisibleCell erases the entry and
            // invalidates its iterator.
            auto next = std::next(it);
            if (!wanted.count(it->first)) removeVisibleCell(it);
            it = next;
        }
    }
    auto d = collectionDelegate();
    for (const auto& a : attributes) {
        if (!wanted.count(a.indexPath)) continue;
        auto it = visible_.find(a.indexPath);
        if (it != visible_.end()) {
            // Existing cells are updated with animations left as they are, so a layout pass inside
            // an animation block moves them smoothly. New cells below are placed without
            // animation, as they have no earlier position to move from.
            applyAttributes(*it->second, a);
            continue;
        }
        auto cell = makeCell(a.indexPath);
        ViewAnimation::performWithoutAnimation([&] { applyAttributes(*cell, a); });
        if (d) d->willDisplayCell(*this, *cell, a.indexPath);
        visible_[a.indexPath] = cell;
        // A recycled cell may still be a subview from its last use, so it is added only if it is
        // not.
        if (cell->superview() != this) addSubview(cell);
        // If the layout lists the same item twice, the second entry for a cell just created is
        // skipped.
        wanted.erase(a.indexPath);
    }
}

// --- What is on screen

std::vector<std::shared_ptr<CollectionViewCell>> CollectionView::visibleCells() const {
    std::vector<std::shared_ptr<CollectionViewCell>> cells;
    cells.reserve(visible_.size());
    for (auto& [path, cell] : visible_) cells.push_back(cell);
    return cells;
}

std::vector<IndexPath> CollectionView::indexPathsForVisibleItems() const {
    std::vector<IndexPath> paths;
    paths.reserve(visible_.size());
    for (auto& [path, cell] : visible_) paths.push_back(path);
    return paths;
}

std::shared_ptr<CollectionViewCell> CollectionView::cellForItemAtIndexPath(const IndexPath& indexPath) const {
    auto it = visible_.find(indexPath);
    return it == visible_.end() ? nullptr : it->second;
}

std::optional<IndexPath> CollectionView::indexPathForCell(const CollectionViewCell& cell) const {
    // A linear search by identity over the shown cells; a cell that is recycled or leaving in a
    // batch animation has no index path any more.
    for (auto& [path, c] : visible_) {
        if (c.get() == &cell) return path;
    }
    return std::nullopt;
}

std::optional<IndexPath> CollectionView::indexPathForItemAtPoint(Point point) {
    prepareLayoutIfNeeded();
    // Asks the layout for a 1 x 1 square centred on the point, so (100, 50) queries from (99.5,
    // 49.5), and then tests each frame against the exact point. Hidden items cannot be hit, and
    // among equal zIndex values the one listed last wins.
    const auto attributes = layout_->layoutAttributesForElementsInRect(Rect(point.x - 0.5, point.y - 0.5, 1, 1));
    // The topmost item under the point.
    std::optional<CollectionViewLayoutAttributes> best;
    for (const auto& a : attributes) {
        if (!a.isCell() || a.hidden || !a.frame.contains(point)) continue;
        if (!best || a.zIndex >= best->zIndex) best = a;
    }
    if (!best) return std::nullopt;
    return best->indexPath;
}

std::optional<CollectionViewLayoutAttributes> CollectionView::layoutAttributesForItemAtIndexPath(const IndexPath& indexPath) {
    prepareLayoutIfNeeded();
    return layout_->layoutAttributesForItemAtIndexPath(indexPath);
}

// --- Selection

std::vector<IndexPath> CollectionView::indexPathsForSelectedItems() const {
    // selected_ is in the order of selection; callers get a sorted copy.
    auto paths = selected_;
    std::sort(paths.begin(), paths.end());
    return paths;
}

void CollectionView::selectInternal(const IndexPath& indexPath, bool animated, bool notify) {
    if (!allowsMultipleSelection_) {
        // Iterates over a copy, since deselectInternal erases from selected_. The item being
        // selected is skipped, so selecting it again does not deselect it first.
        for (const auto& other : indexPathsForSelectedItems()) {
            if (other != indexPath) deselectInternal(other, animated, notify);
        }
    }
    // Kept free of duplicates, because deselectInternal erases a single entry. An item that is
    // already selected still reaches the delegate below if notify is set.
    if (std::find(selected_.begin(), selected_.end(), indexPath) == selected_.end()) selected_.push_back(indexPath);
    // An item off screen has no cell; it is recorded in selected_ and makeCell applies the state
    // when it appears.
    if (auto cell = cellForItemAtIndexPath(indexPath)) {
        if (animated) {
            ViewAnimation::animate(0.25, [&] { cell->setSelected(true); });
        } else {
            ViewAnimation::performWithoutAnimation([&] { cell->setSelected(true); });
        }
    }
    if (notify) {
        if (auto d = collectionDelegate()) d->didSelectItemAtIndexPath(*this, indexPath);
    }
}

void CollectionView::deselectInternal(const IndexPath& indexPath, bool animated, bool notify) {
    auto it = std::find(selected_.begin(), selected_.end(), indexPath);
    // Deselecting an item that is not selected does nothing, not even a callback.
    if (it == selected_.end()) return;
    selected_.erase(it);
    if (auto cell = cellForItemAtIndexPath(indexPath)) {
        if (animated) {
            ViewAnimation::animate(0.25, [&] { cell->setSelected(false); });
        } else {
            ViewAnimation::performWithoutAnimation([&] { cell->setSelected(false); });
        }
    }
    if (notify) {
        if (auto d = collectionDelegate()) d->didDeselectItemAtIndexPath(*this, indexPath);
    }
}

// Selecting from code does not notify the delegate, unlike a tap. No index path clears the whole
// selection, even while allowsSelection_ is off; an index path outside the current counts is
// ignored.
void CollectionView::selectItemAtIndexPath(const std::optional<IndexPath>& indexPath, bool animated, unsigned scrollPosition) {
    if (!indexPath) {
        for (const auto& p : indexPathsForSelectedItems()) deselectInternal(p, animated, false);
        return;
    }
    if (!allowsSelection_) return;
    if (indexPath->section < 0 || indexPath->item < 0 || indexPath->item >= numberOfItemsInSection(indexPath->section)) {
        return;
    }
    selectInternal(*indexPath, animated, false);
    if (scrollPosition != ScrollPosition::None) scrollToItemAtIndexPath(*indexPath, scrollPosition, animated);
}

void CollectionView::deselectItemAtIndexPath(const IndexPath& indexPath, bool animated) {
    deselectInternal(indexPath, animated, false);
}

void CollectionView::handleTap(GestureRecognizer& tap) {
    if (tap.state() != kGestureRecognized || !allowsSelection_ || touchStoppedMotion()) return;
    const auto path = indexPathForItemAtPoint(tap.locationInView(this));
    if (!path) return;
    auto d = collectionDelegate();
    const bool selected = std::find(selected_.begin(), selected_.end(), *path) != selected_.end();
    // With multiple selection a tap toggles. With single selection a tap on the selected item goes
    // on to selectInternal, so the item stays selected and the delegate hears didSelect again.
    if (allowsMultipleSelection_ && selected) {
        deselectInternal(*path, false, true);
        return;
    }
    // The delegate can refuse a selection, but it is not asked before the deselection above.
    if (d && !d->shouldSelectItemAtIndexPath(*this, *path)) return;
    selectInternal(*path, false, true);
}

// --- Scrolling

void CollectionView::scrollToItemAtIndexPath(const IndexPath& indexPath, unsigned position, bool animated) {
    const auto a = layoutAttributesForItemAtIndexPath(indexPath);
    if (!a) return;
    const Rect f = a->frame;
    const Size b = bounds().size;
    const EdgeInsets e = adjustedContentInset();
    Point offset = contentOffset();
    // Splits the flags by axis. Each axis moves only if exactly one of its flags is set; two
    // vertical flags together match none of the tests below and leave offset.y as it is.
    const unsigned vertical = position & (ScrollPosition::Top | ScrollPosition::CenteredVertically | ScrollPosition::Bottom);
    const unsigned horizontal =
        position & (ScrollPosition::Left | ScrollPosition::CenteredHorizontally | ScrollPosition::Right);
    if (vertical == ScrollPosition::Top) offset.y = f.minY() - e.top;
    // Centres the item in the area left free by the insets. With midY 525, a top inset of 44, no
    // bottom inset and a height of 600 the offset is 525 - 44 - 278 = 203, which puts the item's
    // middle at 322, halfway between 44 and 600.
    if (vertical == ScrollPosition::CenteredVertically) offset.y = f.midY() - e.top - (b.height - e.vertical()) / 2;
    // Lines the item's end up with the start of the bottom inset: maxY 900, height 600 and inset
    // 34 give 334, so the item ends at 566 on screen.
    if (vertical == ScrollPosition::Bottom) offset.y = f.maxY() - b.height + e.bottom;
    if (horizontal == ScrollPosition::Left) offset.x = f.minX() - e.left;
    if (horizontal == ScrollPosition::CenteredHorizontally) offset.x = f.midX() - e.left - (b.width - e.horizontal()) / 2;
    if (horizontal == ScrollPosition::Right) offset.x = f.maxX() - b.width + e.right;
    // With no position given, the view scrolls just to make the item visible instead of aligning
    // it.
    if (vertical == 0 && horizontal == 0) {
        scrollRectToVisible(f, animated);
        return;
    }
    setContentOffset(clampedOffset(offset), animated);
}

// --- Batch updates

void CollectionView::insertSections(const std::vector<long>& sections) {
    // Outside a batch the call wraps itself in an unanimated batch; the inner call then finds
    // batch_ set and records the change. Inserted positions are numbered as they are after the
    // update.
    if (!batch_) return performBatchUpdates([&] { insertSections(sections); }, {}, false);
    batch_->insertedSections.insert(batch_->insertedSections.end(), sections.begin(), sections.end());
}

void CollectionView::deleteSections(const std::vector<long>& sections) {
    // Deleted positions, like reloaded ones, are numbered as they were before the update;
    // mapUpdates checks them against the old counts.
    if (!batch_) return performBatchUpdates([&] { deleteSections(sections); }, {}, false);
    batch_->deletedSections.insert(batch_->deletedSections.end(), sections.begin(), sections.end());
}

void CollectionView::reloadSections(const std::vector<long>& sections) {
    if (!batch_) return performBatchUpdates([&] { reloadSections(sections); }, {}, false);
    batch_->reloadedSections.insert(batch_->reloadedSections.end(), sections.begin(), sections.end());
}

void CollectionView::moveSection(long section, long newSection) {
    if (!batch_) return performBatchUpdates([&] { moveSection(section, newSection); }, {}, false);
    // The first number is a position before the update, the second one after it. Item moves follow
    // the same rule.
    batch_->movedSections.emplace_back(section, newSection);
}

void CollectionView::insertItemsAtIndexPaths(const std::vector<IndexPath>& paths) {
    if (!batch_) return performBatchUpdates([&] { insertItemsAtIndexPaths(paths); }, {}, false);
    batch_->insertedItems.insert(batch_->insertedItems.end(), paths.begin(), paths.end());
}

void CollectionView::deleteItemsAtIndexPaths(const std::vector<IndexPath>& paths) {
    if (!batch_) return performBatchUpdates([&] { deleteItemsAtIndexPaths(paths); }, {}, false);
    batch_->deletedItems.insert(batch_->deletedItems.end(), paths.begin(), paths.end());
}

void CollectionView::reloadItemsAtIndexPaths(const std::vector<IndexPath>& paths) {
    if (!batch_) return performBatchUpdates([&] { reloadItemsAtIndexPaths(paths); }, {}, false);
    batch_->reloadedItems.insert(batch_->reloadedItems.end(), paths.begin(), paths.end());
}

void CollectionView::moveItemAtIndexPath(const IndexPath& from, const IndexPath& to) {
    if (!batch_) return performBatchUpdates([&] { moveItemAtIndexPath(from, to); }, {}, false);
    batch_->movedItems.emplace_back(from, to);
}

// Where every old item goes: its new index path, or none (deleted, or in a deleted section).
// Reloaded items and the items of reloaded sections keep a place but get new cells.
struct CollectionView::Mapping {
    std::vector<std::vector<std::optional<IndexPath>>> items;  // by old section and item
    std::set<IndexPath> reloaded;                                // old index paths

    // An index path outside the old counts is treated like a deleted item, so callers need no
    // range check.
    std::optional<IndexPath> map(const IndexPath& old) const {
        if (old.section < 0 || old.section >= static_cast<long>(items.size())) return std::nullopt;
        const auto& s = items[static_cast<std::size_t>(old.section)];
        if (old.item < 0 || old.item >= static_cast<long>(s.size())) return std::nullopt;
        return s[static_cast<std::size_t>(old.item)];
    }
};

// Works out where each old section and item ends up, or returns nothing if the recorded changes
// cannot turn the old counts into the new ones; the caller then reloads. Sections are placed
// first, because items can only be matched once it is known which old section each new one came
// from.
std::optional<CollectionView::Mapping> CollectionView::mapUpdates(const Updates& u, const std::vector<long>& oldCounts,
                                                                  const std::vector<long>& newCounts) const {
    const long oldSections = static_cast<long>(oldCounts.size());
    const long newSections = static_cast<long>(newCounts.size());
    auto inOld = [&](long s) { return s >= 0 && s < oldSections; };
    auto inNew = [&](long s) { return s >= 0 && s < newSections; };

    // Sections.
    std::vector<long> sectionMap(static_cast<std::size_t>(oldSections), -2);  // -2: not placed yet
    // Marks the new positions already claimed by an insertion or a move. A second claim to the
    // same position makes the update invalid.
    std::vector<char> newTaken(static_cast<std::size_t>(newSections), 0);
    std::vector<char> newInserted(static_cast<std::size_t>(newSections), 0);
    std::vector<char> oldReloaded(static_cast<std::size_t>(oldSections), 0);
    for (long s : u.deletedSections) {
        if (!inOld(s)) return std::nullopt;
        sectionMap[static_cast<std::size_t>(s)] = -1;
    }
    for (long s : u.reloadedSections) {
        if (!inOld(s)) return std::nullopt;
        oldReloaded[static_cast<std::size_t>(s)] = 1;
    }
    for (long s : u.insertedSections) {
        if (!inNew(s) || newTaken[static_cast<std::size_t>(s)]) return std::nullopt;
        newTaken[static_cast<std::size_t>(s)] = 1;
        newInserted[static_cast<std::size_t>(s)] = 1;
    }
    for (auto [from, to] : u.movedSections) {
        // A section that was deleted or already moved no longer has -2 and cannot be moved again.
        if (!inOld(from) || !inNew(to) || sectionMap[static_cast<std::size_t>(from)] != -2 ||
            newTaken[static_cast<std::size_t>(to)]) {
            return std::nullopt;
        }
        sectionMap[static_cast<std::size_t>(from)] = to;
        newTaken[static_cast<std::size_t>(to)] = 1;
    }
    {
        // Sections without a change of their own fill the free positions in order. With 4 sections
        // before and after, 1 deleted and 0 inserted, old 0 goes to 1, old 2 to 2 and old 3 to 3.
        long slot = 0;
        for (long s = 0; s < oldSections; ++s) {
            if (sectionMap[static_cast<std::size_t>(s)] != -2) continue;
            while (slot < newSections && newTaken[static_cast<std::size_t>(slot)]) ++slot;
            if (slot >= newSections) return std::nullopt;
            sectionMap[static_cast<std::size_t>(s)] = slot;
            newTaken[static_cast<std::size_t>(slot)] = 1;
        }
        // Every new position must be filled. Had only section 1 been deleted, with the data source
        // still reporting 4, position 3 would stay free and the update would be rejected.
        if (std::count(newTaken.begin(), newTaken.end(), 1) != newSections) return std::nullopt;
    }
    // The inverse of sectionMap: the old section behind each new one, or -1 for an inserted
    // section.
    std::vector<long> newOrigin(static_cast<std::size_t>(newSections), -1);
    for (long s = 0; s < oldSections; ++s) {
        const long t = sectionMap[static_cast<std::size_t>(s)];
        if (t >= 0) newOrigin[static_cast<std::size_t>(t)] = s;
    }

    Mapping m;
    m.items.resize(static_cast<std::size_t>(oldSections));
    for (long s = 0; s < oldSections; ++s) m.items[static_cast<std::size_t>(s)].resize(static_cast<std::size_t>(oldCounts[static_cast<std::size_t>(s)]));

    // Items: what leaves each old section and what takes fixed places in each new one.
    std::vector<std::vector<char>> oldGone(static_cast<std::size_t>(oldSections));
    for (long s = 0; s < oldSections; ++s) oldGone[static_cast<std::size_t>(s)].assign(static_cast<std::size_t>(oldCounts[static_cast<std::size_t>(s)]), 0);
    std::vector<std::vector<char>> newFixed(static_cast<std::size_t>(newSections));
    for (long t = 0; t < newSections; ++t) newFixed[static_cast<std::size_t>(t)].assign(static_cast<std::size_t>(newCounts[static_cast<std::size_t>(t)]), 0);
    auto validOld = [&](const IndexPath& p) {
        return inOld(p.section) && p.item >= 0 && p.item < oldCounts[static_cast<std::size_t>(p.section)];
    };
    auto validNew = [&](const IndexPath& p) {
        return inNew(p.section) && p.item >= 0 && p.item < newCounts[static_cast<std::size_t>(p.section)];
    };
    for (const auto& p : u.deletedItems) {
        if (!validOld(p)) return std::nullopt;
        oldGone[static_cast<std::size_t>(p.section)][static_cast<std::size_t>(p.item)] = 1;
    }
    for (const auto& p : u.insertedItems) {
        if (!validNew(p) || newFixed[static_cast<std::size_t>(p.section)][static_cast<std::size_t>(p.item)]) return std::nullopt;
        newFixed[static_cast<std::size_t>(p.section)][static_cast<std::size_t>(p.item)] = 1;
    }
    for (const auto& [from, to] : u.movedItems) {
        if (!validOld(from) || !validNew(to) || newFixed[static_cast<std::size_t>(to.section)][static_cast<std::size_t>(to.item)]) {
            return std::nullopt;
        }
        // An item cannot be moved out of a section that is deleted in the same update.
        if (sectionMap[static_cast<std::size_t>(from.section)] < 0) return std::nullopt;
        oldGone[static_cast<std::size_t>(from.section)][static_cast<std::size_t>(from.item)] = 1;
        newFixed[static_cast<std::size_t>(to.section)][static_cast<std::size_t>(to.item)] = 1;
        m.items[static_cast<std::size_t>(from.section)][static_cast<std::size_t>(from.item)] = to;
    }
    for (const auto& p : u.reloadedItems) {
        if (!validOld(p)) return std::nullopt;
        m.reloaded.insert(p);
    }
    // The remaining items of each surviving section keep their order in the free places.
    for (long t = 0; t < newSections; ++t) {
        const long s = newOrigin[static_cast<std::size_t>(t)];
        const auto& fixed = newFixed[static_cast<std::size_t>(t)];
        const long free = static_cast<long>(std::count(fixed.begin(), fixed.end(), 0));
        if (s < 0 || oldReloaded[static_cast<std::size_t>(s)]) {
            // A new or reloaded section: every item is new; nothing to check.
            if (s >= 0) {
                // The items are marked as reloaded so that their cells are replaced, but those
                // that fit keep their index, which preserves their selection. If the section
                // shrinks from 5 items to 3, items 0 to 2 stay and 3 and 4 map to nothing.
                for (long i = 0; i < oldCounts[static_cast<std::size_t>(s)]; ++i) m.reloaded.insert({s, i});
                auto& items = m.items[static_cast<std::size_t>(s)];
                for (long i = 0; i < static_cast<long>(items.size()); ++i) {
                    if (!oldGone[static_cast<std::size_t>(s)][static_cast<std::size_t>(i)] && i < newCounts[static_cast<std::size_t>(t)]) {
                        items[static_cast<std::size_t>(i)] = IndexPath{t, i};
                    }
                }
            }
            continue;
        }
        const auto& gone = oldGone[static_cast<std::size_t>(s)];
        const long staying = static_cast<long>(std::count(gone.begin(), gone.end(), 0));
        // The items that stay must exactly fill the places not taken by insertions and moves. This
        // equality also keeps the search for a free slot below inside the section.
        if (staying != free) return std::nullopt;
        // With 5 items before and 4 after, 0 and 3 deleted and 2 inserted, old 1 goes to 0, old 2
        // to 1, and old 4 skips the inserted place and goes to 3.
        long slot = 0;
        for (long i = 0; i < oldCounts[static_cast<std::size_t>(s)]; ++i) {
            if (gone[static_cast<std::size_t>(i)]) continue;
            while (fixed[static_cast<std::size_t>(slot)]) ++slot;
            m.items[static_cast<std::size_t>(s)][static_cast<std::size_t>(i)] = IndexPath{t, slot++};
        }
    }
    // Items of deleted sections go with them.
    for (long s = 0; s < oldSections; ++s) {
        if (sectionMap[static_cast<std::size_t>(s)] < 0) {
            for (auto& p : m.items[static_cast<std::size_t>(s)]) p.reset();
        }
    }
    // An item that was both deleted and moved ends up deleted.
    for (const auto& p : u.deletedItems) m.items[static_cast<std::size_t>(p.section)][static_cast<std::size_t>(p.item)].reset();
    return m;
}

void CollectionView::performBatchUpdates(const std::function<void()>& updates, std::function<void(bool)> completion,
                                         bool animated) {
    // Counts never read: nothing was shown, so there is nothing to animate from.
    const bool hadCounts = countsLoaded_;
    // Has to happen before updates() runs, since that is where the caller changes the data;
    // afterwards the old counts could no longer be read.
    loadCountsIfNeeded();
    const std::vector<long> oldCounts = counts_;
    auto outer = std::move(batch_);
    batch_ = std::make_unique<Updates>();
    if (updates) updates();
    auto u = std::move(batch_);
    batch_ = std::move(outer);

    countsLoaded_ = false;
    loadCountsIfNeeded();
    // The completion goes through the main queue, so it does not run inside this call even when
    // the update finishes at once.
    auto finish = [completion = std::move(completion)](bool finished) {
        if (completion) MainQueue::shared().async([completion, finished] { completion(finished); });
    };
    if (!hadCounts) {
        reloadData();
        layoutIfNeeded();
        finish(true);
        return;
    }
    auto mapping = mapUpdates(*u, oldCounts, counts_);
    if (!mapping) {
        listLog("CollectionView: the batch update does not match the data source's counts; reloading instead");
        reloadData();
        layoutIfNeeded();
        finish(false);
        return;
    }

    // Cells and selection move to their new index paths; the others leave.
    std::vector<std::pair<std::shared_ptr<CollectionViewCell>, IndexPath>> leaving;
    std::map<IndexPath, std::shared_ptr<CollectionViewCell>> moved;
    for (auto& [path, cell] : visible_) {
        // Three outcomes: an item with a new place takes its cell along, a deleted one loses it,
        // and a reloaded one gives up its cell although it has a place, so that a fresh one is
        // made.
        const auto to = mapping->map(path);
        if (!to || mapping->reloaded.count(path)) {
            leaving.emplace_back(cell, path);
        } else {
            moved[*to] = cell;
        }
    }
    visible_ = std::move(moved);
    std::vector<IndexPath> selected;
    for (const auto& p : selected_) {
        // Reloaded items are not excluded here, so they stay selected; makeCell passes the state
        // on to the new cell.
        if (auto to = mapping->map(p)) selected.push_back(*to);
    }
    selected_ = std::move(selected);

    CollectionViewLayoutInvalidationContext context;
    context.invalidateEverything = true;
    context.invalidateDataSourceCounts = true;
    // The layout must be prepared again with the new counts before anything below asks it for
    // positions.
    layout_->invalidateLayoutWithContext(context);
    prepareLayoutIfNeeded();
    setContentSize(layout_->collectionViewContentSize());
    // Fewer items can leave the offset beyond the end of the content. It is corrected at once,
    // except during a drag or a deceleration, which are still moving the offset themselves.
    if (!isDragging()) {
        const Point offset = contentOffset();
        const Point clamped = clampedOffset(offset);
        if (clamped != offset && !isDecelerating()) applyContentOffset(clamped);
    }

    const bool animate = animated && ViewAnimation::areAnimationsEnabled();
    auto d = collectionDelegate();
    if (!animate) {
        ViewAnimation::performWithoutAnimation([&] {
            for (auto& [cell, path] : leaving) {
                // Leaving cells are handed back before tiling, so that reloaded and new items can
                // reuse them.
                enqueue(cell);
                if (d) d->didEndDisplayingCell(*this, *cell, path);
            }
            tileCells(true);
        });
        finish(true);
        return;
    }

    // Appearing cells start from their initial attributes (by default: in place, transparent).
    for (const auto& a : layout_->layoutAttributesForElementsInRect(bounds())) {
        if (!a.isCell() || visible_.count(a.indexPath) || !a.frame.intersects(bounds())) continue;
        if (a.indexPath.section >= static_cast<long>(counts_.size()) ||
            a.indexPath.item >= counts_[static_cast<std::size_t>(a.indexPath.section)]) {
            continue;
        }
        auto cell = makeCell(a.indexPath);
        auto initial = layout_->initialLayoutAttributesForAppearingItemAtIndexPath(a.indexPath);
        if (!initial) {
            initial = a;
            initial->alpha = 0;
        }
        // The starting state is applied without animation; the animation block below then moves
        // the cell from there to its final attributes.
        ViewAnimation::performWithoutAnimation([&] { applyAttributes(*cell, *initial); });
        if (d) d->willDisplayCell(*this, *cell, a.indexPath);
        visible_[a.indexPath] = cell;
        if (cell->superview() != this) addSubview(cell);
    }

    // Counts running update animations, as they may overlap. Until it is back at 0, layoutSubviews
    // does not recycle cells outside the bounds.
    ++updateAnimations_;
    // A weak reference, so the animation does not keep the view alive. If the view is gone by the
    // end, the completion is still reported.
    std::weak_ptr<View> weak = weak_from_this();
    ViewAnimation::animate(
        kUpdateAnimationDuration, 0, AnimationOptions::withCurve(AnimationCurve::EaseInOut),
        [&] {
            for (auto& [cell, path] : leaving) {
                // Leaving cells are no longer in visible_ and are addressed by their old index
                // path. Without final attributes from the layout they fade out in place.
                if (auto last = layout_->finalLayoutAttributesForDisappearingItemAtIndexPath(path)) {
                    applyAttributes(*cell, *last);
                } else {
                    cell->setAlpha(0);
                }
            }
            // Covers both the cells that changed index path and the ones just added in their
            // initial state.
            for (auto& [path, cell] : visible_) {
                if (auto a = layout_->layoutAttributesForItemAtIndexPath(path)) applyAttributes(*cell, *a);
            }
        },
        [weak, leaving, finish](bool finished) {
            auto self = weak.lock();
            if (!self) return finish(finished);
            auto& cv = static_cast<CollectionView&>(*self);
            auto delegate = cv.collectionDelegate();
            for (auto& [cell, path] : leaving) {
                // Undoes the fade before the cell goes back for reuse. The capture names cell
                // again because C++17 lambdas cannot capture a structured binding directly.
                ViewAnimation::performWithoutAnimation([&cell = cell] { cell->setAlpha(1); });
                cv.enqueue(cell);
                if (delegate) delegate->didEndDisplayingCell(cv, *cell, path);
            }
            --cv.updateAnimations_;
            // The next pass, with no other update still animating, recycles the cells that ended
            // up outside the bounds.
            cv.setNeedsLayout();
            finish(finished);
        });
}

}  // namespace kelvra
