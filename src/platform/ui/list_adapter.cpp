/*
 * Feeds a collection view from a list of objects, one section per object, each section run by its
 * own controller. Objects come from the data source, and takeObjects matches them by identifier to
 * the controllers already there and rebuilds the section map. Update requests only set flags and
 * queue one flush on the main queue, which reads the objects again and either reloads the list or
 * applies the difference as a batch update. The collection view's questions and events are routed
 * by section number to the controllers, whose own requests come back through the same map.
 */
#include "platform/ui/list_adapter.h"

#include <algorithm>
#include <typeinfo>
#include <unordered_set>

#include "platform/foundation/dispatch.h"
#include "platform/ui/window.h"

namespace kelvra {

namespace {
// Built on first use and then shared; its name also serves as the reuse identifier under which a
// collection view registers it.
const CellClass& emptyCellClass() {
    static const CellClass empty = CellClass::of<CollectionViewCell>("ListAdapterEmptyCell");
    return empty;
}
}  // namespace

// Adapters are made here so that a shared pointer owns them: setCollectionView, schedule and flush
// need shared_from_this or weak_from_this.
std::shared_ptr<ListAdapter> ListAdapter::create(std::weak_ptr<ViewController> viewController) {
    return std::make_shared<ListAdapter>(Key{}, std::move(viewController));
}

ListAdapter::ListAdapter(Key, std::weak_ptr<ViewController> viewController) : viewController_(std::move(viewController)) {}

ListAdapter::~ListAdapter() {
    // The context is a plain pointer to this adapter, and a controller can outlive it when someone
    // else holds it.
    for (auto& s : sections_) s.controller->context_ = nullptr;
}

// --- Wiring

void ListAdapter::setCollectionView(const std::shared_ptr<CollectionView>& collectionView) {
    // Setting the same list again skips the detaching and only reads the objects and attaches
    // anew. A list that is replaced must let go of this adapter, or both lists would go on asking
    // it for cells.
    if (auto old = collectionView_.lock(); old && old != collectionView) {
        old->setDataSource({});
        old->setDelegate({});
    }
    collectionView_ = collectionView;
    // Without a list the section map stays as it is, so the controllers keep their objects and
    // state for the next one.
    if (!collectionView) return;
    // The objects are read again now that there is a list to show them.
    if (auto source = dataSource()) takeObjects(ListObjectsWithDuplicateIdentifiersRemoved(source->objectsForListAdapter(*this)));
    // The objects are taken before the list is attached, so that its first questions about counts
    // already meet the new section map.
    collectionView->setDelegate(std::static_pointer_cast<CollectionViewDelegate>(shared_from_this()));
    collectionView->setDataSource(std::static_pointer_cast<CollectionViewDataSource>(shared_from_this()));
    updateEmptyView();
}

void ListAdapter::setDataSource(std::weak_ptr<ListAdapterDataSource> dataSource) {
    dataSource_ = std::move(dataSource);
    auto source = dataSource_.lock();
    // A missing data source empties the list. Controllers made for an earlier source are kept
    // where the new one brings an object of the same identifier and class.
    takeObjects(source ? ListObjectsWithDuplicateIdentifiersRemoved(source->objectsForListAdapter(*this))
                       : std::vector<ListObject>{});
    if (auto cv = collectionView()) cv->reloadData();
    updateEmptyView();
}

void ListAdapter::setCollectionViewDelegate(std::weak_ptr<CollectionViewDelegate> delegate) {
    // The adapter itself fills the collection view's delegate slot, so an outside delegate is set
    // here and gets the events passed on.
    collectionViewDelegate_ = std::move(delegate);
}

// --- The section map

void ListAdapter::takeObjects(const std::vector<ListObject>& objects) {
    // The new map is built beside the old one, because the lookups in the loop below still need
    // the old sections. Identifiers must be unique, since the controller map has one entry for
    // each; the callers remove duplicates first.
    std::vector<Section> sections;
    sections.reserve(objects.size());
    std::unordered_map<std::string, std::shared_ptr<ListSectionController>> controllers;
    controllers.reserve(objects.size());
    std::vector<std::pair<std::shared_ptr<ListSectionController>, ListObject>> changed;
    auto source = dataSource();
    for (const auto& object : objects) {
        const std::string id = object->diffIdentifier();
        std::shared_ptr<ListSectionController> controller;
        bool isNew = false;
        // Reusing the controller is what lets a section keep its state across updates, even when
        // its object moves to another position.
        if (auto it = controllers_.find(id); it != controllers_.end() && p_showsObjectOfSameClass(*it->second, *object)) {
            controller = it->second;
        } else if (source) {
            controller = source->sectionControllerForObject(*this, object);
            isNew = true;
        }
        if (!controller) {
            listLog("ListAdapter: no section controller for \"" + id + "\"; showing an empty section");
            controller = std::make_shared<ListSectionController>();
            isNew = true;
        }
        // The context is set before any call to didUpdateToObject, so that a controller can
        // already use it there.
        controller->context_ = this;
        controller->viewController_ = viewController_;
        // A new controller, or a new instance of the object shown, is told.
        const long oldSection = isNew ? -1 : sectionForSectionController(*controller);
        // The pointers are compared, not the contents: an equal object in a new instance still
        // goes to the controller, while the very same instance does not.
        if (isNew || oldSection < 0 || sections_[static_cast<std::size_t>(oldSection)].object != object) {
            changed.emplace_back(controller, object);
        }
        controllers[id] = controller;
        sections.push_back({object, controller});
    }
    for (auto& s : sections_) {
        if (!controllers.count(s.object->diffIdentifier())) {
            s.controller->context_ = nullptr;
            s.controller->section_ = -1;
        }
    }
    sections_ = std::move(sections);
    controllers_ = std::move(controllers);
    objects_ = objects;
    sectionOf_.clear();
    sectionOf_.reserve(sections_.size());
    // Going from objects A, B to B, C moves B's controller from section 1 to 0, where it becomes
    // the first section, and gives C's controller section 1 as the last. A single section is both
    // first and last.
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        auto& c = *sections_[i].controller;
        c.section_ = static_cast<long>(i);
        c.firstSection_ = i == 0;
        c.lastSection_ = i + 1 == sections_.size();
        sectionOf_[&c] = static_cast<long>(i);
    }
    // The controllers are told only after the whole map is in place, so that one asking for its
    // section or its object in didUpdateToObject gets the new answer.
    for (auto& [controller, object] : changed) controller->didUpdateToObject(object);
}

// A controller is kept for a new object of its identifier only while the object's class stays the
// same: a row that turns into another kind (a loading placeholder into its content) gets the
// controller its data source makes for the new kind.
bool ListAdapter::p_showsObjectOfSameClass(const ListSectionController& controller, const ListDiffable& object) const {
    const long section = sectionForSectionController(controller);
    // A controller that is not in the section map has no object to compare with, and is kept.
    if (section < 0 || section >= static_cast<long>(sections_.size())) return true;
    const auto& shown = sections_[static_cast<std::size_t>(section)].object;
    if (!shown) return true;
    const ListDiffable& shownObject = *shown;
    // The exact classes are compared, so an object of a derived class counts as another kind.
    return typeid(shownObject) == typeid(object);
}

// Returns a borrowed pointer, good for a short question. Code that calls out to a controller which
// may change the list uses sectionControllerForSection, which shares ownership.
ListSectionController* ListAdapter::controllerAt(long section) const {
    if (section < 0 || section >= static_cast<long>(sections_.size())) return nullptr;
    return sections_[static_cast<std::size_t>(section)].controller.get();
}

ListObject ListAdapter::objectAtSection(long section) const {
    if (section < 0 || section >= static_cast<long>(sections_.size())) return nullptr;
    return sections_[static_cast<std::size_t>(section)].object;
}

// Gives -1 for a controller that is not shown; the methods below take that as the sign to do
// nothing.
long ListAdapter::sectionForSectionController(const ListSectionController& controller) const {
    auto it = sectionOf_.find(&controller);
    return it == sectionOf_.end() ? -1 : it->second;
}

// The lookup goes by identifier, so another instance of a shown object finds its section as well.
long ListAdapter::sectionForObject(const ListObject& object) const {
    if (!object) return -1;
    auto it = controllers_.find(object->diffIdentifier());
    return it == controllers_.end() ? -1 : sectionForSectionController(*it->second);
}

std::shared_ptr<ListSectionController> ListAdapter::sectionControllerForSection(long section) const {
    if (section < 0 || section >= static_cast<long>(sections_.size())) return nullptr;
    return sections_[static_cast<std::size_t>(section)].controller;
}

std::shared_ptr<ListSectionController> ListAdapter::sectionControllerForObject(const ListObject& object) const {
    if (!object) return nullptr;
    auto it = controllers_.find(object->diffIdentifier());
    return it == controllers_.end() ? nullptr : it->second;
}

ListObject ListAdapter::objectForSectionController(const ListSectionController& controller) const {
    return objectAtSection(sectionForSectionController(controller));
}

std::vector<ListObject> ListAdapter::visibleObjects() const {
    std::vector<ListObject> result;
    auto cv = collectionView();
    if (!cv) return result;
    long last = -1;
    for (const auto& path : cv->indexPathsForVisibleItems()) {
        // Only neighbouring paths are compared: items (0,0), (0,1), (2,0) give the objects of
        // sections 0 and 2. This relies on the visible paths being grouped by section.
        if (path.section == last) continue;
        last = path.section;
        if (auto o = objectAtSection(path.section)) result.push_back(o);
    }
    return result;
}

std::vector<std::shared_ptr<ListSectionController>> ListAdapter::visibleSectionControllers() const {
    std::vector<std::shared_ptr<ListSectionController>> result;
    for (const auto& o : visibleObjects()) result.push_back(sectionControllerForObject(o));
    return result;
}

void ListAdapter::scrollToObject(const ListObject& object, unsigned scrollPosition, bool animated) {
    const long section = sectionForObject(object);
    auto cv = collectionView();
    // A section without items has no item 0 to scroll to.
    if (section < 0 || !cv || cv->numberOfItemsInSection(section) == 0) return;
    cv->scrollToItemAtIndexPath({section, 0}, scrollPosition, animated);
}

// --- Updates

void ListAdapter::performUpdatesAnimated(bool animated, Completion completion) {
    // Requests waiting for the same flush share one animation setting, and a single request
    // without animation wins: true, false, true ends as false. flush sets it back to true for the
    // next round.
    pendingAnimated_ = pendingAnimated_ && animated;
    if (completion) completions_.push_back(std::move(completion));
    schedule();
}

void ListAdapter::reloadDataWithCompletion(Completion completion) {
    // The flag stays set until the flush, so one reload among several waiting updates turns them
    // all into a reload.
    pendingReload_ = true;
    if (completion) completions_.push_back(std::move(completion));
    schedule();
}

void ListAdapter::schedule() {
    // However many requests come in before the flush, one block is queued; their completions
    // collect in completions_ and run together.
    if (pending_) return;
    pending_ = true;
    // The queued block does not keep the adapter alive. If the adapter is gone by then, the
    // waiting completions are dropped without being called.
    std::weak_ptr<ListAdapter> weak = weak_from_this();
    MainQueue::shared().async([weak] {
        if (auto self = weak.lock()) self->flush();
    });
}

void ListAdapter::finish(std::vector<Completion> completions, bool finished) {
    for (auto& c : completions) c(finished);
}

void ListAdapter::flush() {
    if (!pending_) return;
    // The waiting state is taken over and reset before any outside code runs. A request made from
    // the data source or from a completion therefore queues a flush of its own instead of getting
    // lost in this one.
    pending_ = false;
    const bool reload = pendingReload_;
    const bool animated = pendingAnimated_;
    pendingReload_ = false;
    pendingAnimated_ = true;
    auto completions = std::move(completions_);
    completions_.clear();

    auto source = dataSource();
    auto cv = collectionView();
    std::vector<ListObject> objects;
    // The objects are read now, not when the update was asked for, so changes made to the data in
    // between are included.
    if (source) objects = ListObjectsWithDuplicateIdentifiersRemoved(source->objectsForListAdapter(*this));
    // The section map is kept up to date even with no list to show it, but the completions are
    // told false.
    if (!cv) {
        takeObjects(objects);
        finish(std::move(completions), false);
        return;
    }
    // A list outside a window has nothing to animate, so it is reloaded. Layout is forced before
    // the completions run, so that they find the new content laid out.
    if (reload || !cv->window()) {
        takeObjects(objects);
        cv->reloadData();
        cv->layoutIfNeeded();
        updateEmptyView();
        finish(std::move(completions), true);
        return;
    }

    // The collection view must know the counts of the list shown before the update changes them.
    cv->numberOfSections();
    const auto diff = ListDiff(objects_, objects);
    if (!diff.hasChanges()) {
        // Equal objects in new instances may still be taken; nothing on screen changes.
        takeObjects(objects);
        finish(std::move(completions), true);
        return;
    }
    // These are positions in the old list, which is why they can be compared with a move's from.
    std::unordered_set<long> updatedOld(diff.updates.begin(), diff.updates.end());
    std::vector<long> deletes = diff.deletes;
    std::vector<long> inserts = diff.inserts;
    std::vector<long> reloads;
    std::vector<ListMove> moves;
    for (const auto& m : diff.moves) {
        if (updatedOld.count(m.from)) {
            // A moved section that also changed is replaced: it cannot move and reload at once.
            deletes.push_back(m.from);
            // If section 2 moves to 0 and its object also changed, 2 joins the deletes, 0 joins
            // the inserts, and 2 leaves the reloads. Deletes count in the old list and inserts in
            // the new one.
            inserts.push_back(m.to);
            updatedOld.erase(m.from);
        } else {
            moves.push_back(m);
        }
    }
    reloads.assign(updatedOld.begin(), updatedOld.end());
    // The map switches to the new objects before the batch starts, so that the list, when it asks
    // for counts and cells during the update, gets those of the new state. The old counts were
    // read above for this reason.
    takeObjects(objects);
    // The completion holds this reference, so the adapter lives until the batch update has ended
    // and the callers' completions have run.
    std::shared_ptr<ListAdapter> keep = shared_from_this();
    cv->performBatchUpdates(
        [&] {
            cv->deleteSections(deletes);
            cv->insertSections(inserts);
            cv->reloadSections(reloads);
            for (const auto& m : moves) cv->moveSection(m.from, m.to);
        },
        [keep, completions = std::move(completions)](bool finished) mutable {
            keep->updateEmptyView();
            keep->finish(std::move(completions), finished);
        },
        animated);
}

// Works at once, without waiting for a flush, and leaves the order of the sections alone. Objects
// that are not shown are skipped, and without a collection view the new instances are not taken
// either.
void ListAdapter::reloadObjects(const std::vector<ListObject>& objects) {
    auto cv = collectionView();
    if (!cv) return;
    std::vector<long> sections;
    for (const auto& o : objects) {
        const long s = sectionForObject(o);
        if (s < 0) continue;
        // The newest instance goes to the controller.
        auto& section = sections_[static_cast<std::size_t>(s)];
        if (section.object != o) {
            section.object = o;
            // sections_ and objects_ run in parallel, index for index. Both must get the new
            // instance, because the next flush compares the data source's objects with objects_.
            objects_[static_cast<std::size_t>(s)] = o;
            section.controller->didUpdateToObject(o);
        }
        sections.push_back(s);
    }
    if (!sections.empty()) cv->reloadSections(sections);
}

void ListAdapter::updateEmptyView() {
    auto cv = collectionView();
    if (!cv) return;
    auto source = dataSource();
    // The data source is asked for the view only while there are no sections. In other cases the
    // result is null, which takes an earlier empty view away again.
    std::shared_ptr<View> empty = sections_.empty() && source ? source->emptyViewForListAdapter(*this) : nullptr;
    if (empty == emptyView_) return;
    emptyView_ = empty;
    cv->setBackgroundView(empty);
}

// --- ListCollectionContext

Size ListAdapter::containerSize() const {
    auto cv = collectionView();
    if (!cv) return {};
    const Size b = cv->bounds().size;
    const EdgeInsets e = cv->adjustedContentInset();
    // A list 375 wide with horizontal insets of 32 in total offers 343. Insets larger than the
    // list give 0, never a negative size.
    return {std::max(0.0, b.width - e.horizontal()), std::max(0.0, b.height - e.vertical())};
}

EdgeInsets ListAdapter::containerInset() const {
    auto cv = collectionView();
    return cv ? cv->adjustedContentInset() : EdgeInsets();
}

std::shared_ptr<CollectionViewCell> ListAdapter::dequeueReusableCellOfClass(const CellClass& cellClass,
                                                                            ListSectionController& controller, long index) {
    return dequeueReusableCellOfClass(cellClass, std::string(), controller, index);
}

std::shared_ptr<CollectionViewCell> ListAdapter::dequeueReusableCellOfClass(const CellClass& cellClass,
                                                                            const std::string& reuseIdentifier,
                                                                            ListSectionController& controller, long index) {
    auto cv = collectionView();
    const long section = sectionForSectionController(controller);
    if (!cv || section < 0) return nullptr;
    // The separator keeps the two parts apart: without it, class "Cell" with identifier "AB" and
    // class "CellA" with identifier "B" would share one pool of cells. Registration happens on
    // first use, so controllers need not register anything themselves.
    const std::string identifier = reuseIdentifier.empty() ? cellClass.name : cellClass.name + "\x1f" + reuseIdentifier;
    if (!cv->isRegistered(identifier)) cv->registerClass(cellClass, identifier);
    return cv->dequeueReusableCell(identifier, {section, index});
}

std::shared_ptr<CollectionViewCell> ListAdapter::cellForItemAtIndex(long index,
                                                                    const ListSectionController& controller) const {
    auto cv = collectionView();
    const long section = sectionForSectionController(controller);
    if (!cv || section < 0) return nullptr;
    return cv->cellForItemAtIndexPath({section, index});
}

std::optional<long> ListAdapter::indexForCell(const CollectionViewCell& cell, const ListSectionController& controller) const {
    auto cv = collectionView();
    if (!cv) return std::nullopt;
    auto path = cv->indexPathForCell(cell);
    // A cell that belongs to another section gives nothing. So does a controller that is not
    // shown, because its section is -1.
    if (!path || path->section != sectionForSectionController(controller)) return std::nullopt;
    return path->item;
}

std::vector<std::shared_ptr<CollectionViewCell>> ListAdapter::visibleCellsForSectionController(
    const ListSectionController& controller) const {
    std::vector<std::shared_ptr<CollectionViewCell>> cells;
    auto cv = collectionView();
    const long section = sectionForSectionController(controller);
    if (!cv || section < 0) return cells;
    for (const auto& path : cv->indexPathsForVisibleItems()) {
        if (path.section == section) cells.push_back(cv->cellForItemAtIndexPath(path));
    }
    return cells;
}

void ListAdapter::selectItemAtIndex(long index, ListSectionController& controller, bool animated, unsigned position) {
    auto cv = collectionView();
    const long section = sectionForSectionController(controller);
    if (cv && section >= 0) cv->selectItemAtIndexPath(IndexPath{section, index}, animated, position);
}

void ListAdapter::deselectItemAtIndex(long index, ListSectionController& controller, bool animated) {
    auto cv = collectionView();
    const long section = sectionForSectionController(controller);
    if (cv && section >= 0) cv->deselectItemAtIndexPath({section, index}, animated);
}

namespace {
// Turns a controller's own item numbers into paths of the list: section 2 with indexes 0 and 3
// gives (2,0) and (2,3).
std::vector<IndexPath> pathsIn(long section, const std::vector<long>& indexes) {
    std::vector<IndexPath> paths;
    paths.reserve(indexes.size());
    for (long i : indexes) paths.push_back({section, i});
    return paths;
}
}  // namespace

void ListAdapter::reloadInSectionController(ListSectionController& controller, const std::vector<long>& indexes) {
    auto cv = collectionView();
    const long section = sectionForSectionController(controller);
    if (cv && section >= 0) cv->reloadItemsAtIndexPaths(pathsIn(section, indexes));
}

// The adapter stores no item counts; numberOfItemsInSection asks the controller each time. The
// controller therefore changes its own data, and this call only tells the list which items are
// concerned.
void ListAdapter::insertInSectionController(ListSectionController& controller, const std::vector<long>& indexes) {
    auto cv = collectionView();
    const long section = sectionForSectionController(controller);
    if (cv && section >= 0) cv->insertItemsAtIndexPaths(pathsIn(section, indexes));
}

void ListAdapter::deleteInSectionController(ListSectionController& controller, const std::vector<long>& indexes) {
    auto cv = collectionView();
    const long section = sectionForSectionController(controller);
    if (cv && section >= 0) cv->deleteItemsAtIndexPaths(pathsIn(section, indexes));
}

void ListAdapter::invalidateLayoutForSectionController(ListSectionController& controller) {
    auto cv = collectionView();
    if (!cv || sectionForSectionController(controller) < 0) return;
    // Only the items of this section are named as invalid, so the layout is told exactly which
    // part changed.
    CollectionViewLayoutInvalidationContext context;
    for (long i = 0; i < controller.numberOfItems(); ++i) {
        context.invalidatedItemIndexPaths.push_back({controller.section(), i});
    }
    cv->collectionViewLayout().invalidateLayoutWithContext(context);
}

void ListAdapter::scrollToSectionController(ListSectionController& controller, long index, unsigned position,
                                            bool animated) {
    auto cv = collectionView();
    const long section = sectionForSectionController(controller);
    if (cv && section >= 0) cv->scrollToItemAtIndexPath({section, index}, position, animated);
}

// --- CollectionViewDataSource

long ListAdapter::numberOfSections(CollectionView&) { return static_cast<long>(sections_.size()); }

long ListAdapter::numberOfItemsInSection(CollectionView&, long section) {
    auto* c = controllerAt(section);
    // A negative count from a controller is taken as no items, and so is a section outside the
    // map.
    return c ? std::max(0L, c->numberOfItems()) : 0;
}

std::shared_ptr<CollectionViewCell> ListAdapter::cellForItemAtIndexPath(CollectionView& cv, const IndexPath& path) {
    std::shared_ptr<CollectionViewCell> cell;
    if (auto* c = controllerAt(path.section)) cell = c->cellForItemAtIndex(path.item);
    if (!cell) {
        // A section controller without a cell shows an empty one.
        if (!cv.isRegistered(emptyCellClass().name)) cv.registerClass(emptyCellClass(), emptyCellClass().name);
        cell = cv.dequeueReusableCell(emptyCellClass().name, path);
    }
    return cell;
}

// --- CollectionViewDelegate

bool ListAdapter::shouldSelectItemAtIndexPath(CollectionView& cv, const IndexPath& path) {
    // The outside delegate alone decides; without one every item can be selected.
    if (auto d = collectionViewDelegate()) return d->shouldSelectItemAtIndexPath(cv, path);
    return true;
}

void ListAdapter::didSelectItemAtIndexPath(CollectionView& cv, const IndexPath& path) {
    // The controller hears of the selection before the outside delegate does. The shared pointer
    // keeps it alive through the call, even if its reaction makes the adapter take new objects.
    if (auto c = sectionControllerForSection(path.section)) c->didSelectItemAtIndex(path.item);
    if (auto d = collectionViewDelegate()) d->didSelectItemAtIndexPath(cv, path);
}

void ListAdapter::didDeselectItemAtIndexPath(CollectionView& cv, const IndexPath& path) {
    if (auto c = sectionControllerForSection(path.section)) c->didDeselectItemAtIndex(path.item);
    if (auto d = collectionViewDelegate()) d->didDeselectItemAtIndexPath(cv, path);
}

void ListAdapter::willDisplayCell(CollectionView& cv, CollectionViewCell& cell, const IndexPath& path) {
    auto controller = sectionControllerForSection(path.section);
    if (!controller) return;
    auto object = objectAtSection(path.section);
    // What the cell showed is remembered by the cell itself, because by the time it disappears the
    // section may have moved or be gone.
    displayed_[&cell] = {controller, object, path.section, path.item};
    controller->willDisplayCell(cell, path.item);
    // Counts the visible cells of each controller. With three cells appearing one after another,
    // the section and its object are announced only for the first, when the count was still 0.
    if (displayCount_[controller.get()]++ == 0) {
        controller->willDisplaySectionController();
        if (auto d = delegate()) d->willDisplayObject(*this, object, path.section);
    }
    if (auto d = collectionViewDelegate()) d->willDisplayCell(cv, cell, path);
}

void ListAdapter::didEndDisplayingCell(CollectionView& cv, CollectionViewCell& cell, const IndexPath& path) {
    auto it = displayed_.find(&cell);
    // A cell without a record was never reported as displayed, so its end is not reported either.
    if (it == displayed_.end()) return;
    // The record is moved out and erased before the callbacks run, so they find it already
    // settled. Its shared pointer keeps the controller alive until the end, also when the
    // controller has left the list.
    Displayed shown = std::move(it->second);
    displayed_.erase(it);
    const long now = sectionForSectionController(*shown.controller);
    // A section shown at 3 that now stands at 1 is reported as 1 with its current object. If it
    // has left the list, the remembered 3 and the remembered object are reported.
    const long section = now >= 0 ? now : shown.section;
    shown.controller->didEndDisplayingCell(cell, path.item);
    auto count = displayCount_.find(shown.controller.get());
    // The last visible cell to go ends the display of the whole section, and erasing the entry
    // lets the next appearance start again from 0.
    if (count != displayCount_.end() && --count->second <= 0) {
        displayCount_.erase(count);
        shown.controller->didEndDisplayingSectionController();
        if (auto d = delegate()) d->didEndDisplayingObject(*this, now >= 0 ? objectAtSection(now) : shown.object, section);
    }
    if (auto d = collectionViewDelegate()) d->didEndDisplayingCell(cv, cell, path);
}

std::optional<Size> ListAdapter::sizeForItemAtIndexPath(CollectionView&, CollectionViewLayout&, const IndexPath& path) {
    auto* c = controllerAt(path.section);
    // An unknown section answers with a zero size rather than with no value; the inset and spacing
    // methods below do likewise.
    if (!c) return Size();
    return c->sizeForItemAtIndex(path.item);
}

std::optional<EdgeInsets> ListAdapter::insetForSectionAtIndex(CollectionView&, CollectionViewLayout&, long section) {
    auto* c = controllerAt(section);
    return c ? c->inset() : EdgeInsets();
}

std::optional<double> ListAdapter::minimumLineSpacingForSectionAtIndex(CollectionView&, CollectionViewLayout&, long section) {
    auto* c = controllerAt(section);
    return c ? c->minimumLineSpacing() : 0.0;
}

std::optional<double> ListAdapter::minimumInteritemSpacingForSectionAtIndex(CollectionView&, CollectionViewLayout&,
                                                                            long section) {
    auto* c = controllerAt(section);
    return c ? c->minimumInteritemSpacing() : 0.0;
}

// --- ScrollViewDelegate

void ListAdapter::scrollViewDidScroll(ScrollView& s) {
    // Scroll events are not used by the adapter itself. They are passed on because it occupies the
    // delegate slot in which a scroll delegate would otherwise sit.
    if (auto d = scrollViewDelegate()) d->scrollViewDidScroll(s);
}
void ListAdapter::scrollViewWillBeginDragging(ScrollView& s) {
    if (auto d = scrollViewDelegate()) d->scrollViewWillBeginDragging(s);
}
void ListAdapter::scrollViewWillEndDragging(ScrollView& s, Point velocity, Point& target) {
    // The target goes on by reference, so a delegate can change where the scrolling comes to rest.
    if (auto d = scrollViewDelegate()) d->scrollViewWillEndDragging(s, velocity, target);
}
void ListAdapter::scrollViewDidEndDragging(ScrollView& s, bool willDecelerate) {
    if (auto d = scrollViewDelegate()) d->scrollViewDidEndDragging(s, willDecelerate);
}
void ListAdapter::scrollViewWillBeginDecelerating(ScrollView& s) {
    if (auto d = scrollViewDelegate()) d->scrollViewWillBeginDecelerating(s);
}
void ListAdapter::scrollViewDidEndDecelerating(ScrollView& s) {
    if (auto d = scrollViewDelegate()) d->scrollViewDidEndDecelerating(s);
}
void ListAdapter::scrollViewDidEndScrollingAnimation(ScrollView& s) {
    if (auto d = scrollViewDelegate()) d->scrollViewDidEndScrollingAnimation(s);
}
void ListAdapter::scrollViewDidChangeAdjustedContentInset(ScrollView& s) {
    if (auto d = scrollViewDelegate()) d->scrollViewDidChangeAdjustedContentInset(s);
}

}  // namespace kelvra
