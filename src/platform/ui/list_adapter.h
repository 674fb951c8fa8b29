#pragma once
// The diffing list adapter: binds a list of objects to a collection view, one section per object,
// each section answered by a section controller (section_controller.h).
//
// - The data source gives the objects (null objects and later duplicates of an identifier are
//   dropped and logged) and makes the section controller of an object the adapter has not seen
//   under that identifier. Controllers are kept by identifier across updates; a new instance of an
//   object reaches its controller through didUpdateToObject, and its section is reloaded when the
//   new instance is not equal to the shown one (isEqualToDiffableObject).
// - performUpdatesAnimated asks the data source for the objects again, diffs them against the shown
//   ones (list_diff.h) and applies the difference as one batch update of the collection view
//   (animated or not); reloadDataWithCompletion rebuilds the list without a diff. Both are
//   coalesced: they run together on the next turn of the main queue, a reload taking the place of
//   pending diffs, and every completion runs once afterwards (with whether the change ran to its
//   end; false when there is no collection view). A list that is not in a window is reloaded.
//   An update that finds nothing changed touches nothing.
// - The adapter is the collection view's data source and delegate. Sizes, insets and spacings come
//   from the section controllers. Item selection goes to the section controller, then to the
//   collection-view delegate set on the adapter; the scroll view calls go to the scroll-view
//   delegate set on the adapter. The adapter's delegate hears when an object's first cell appears
//   and when its last one leaves the screen.
// Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ui/collection_view.h"
#include "platform/ui/list_diff.h"
#include "platform/ui/section_controller.h"

namespace kelvra {

class ListAdapter;

class ListAdapterDataSource {
public:
    virtual ~ListAdapterDataSource() = default;
    virtual std::vector<ListObject> objectsForListAdapter(ListAdapter& adapter) = 0;
    virtual std::shared_ptr<ListSectionController> sectionControllerForObject(ListAdapter& adapter,
                                                                              const ListObject& object) = 0;
    // Shown as the collection view's background while the list is empty.
    virtual std::shared_ptr<View> emptyViewForListAdapter(ListAdapter& /*adapter*/) { return nullptr; }
};

class ListAdapterDelegate {
public:
    virtual ~ListAdapterDelegate() = default;
    virtual void willDisplayObject(ListAdapter& /*adapter*/, const ListObject& /*object*/, long /*index*/) {}
    virtual void didEndDisplayingObject(ListAdapter& /*adapter*/, const ListObject& /*object*/, long /*index*/) {}
};

class ListAdapter : public CollectionViewDataSource,
                    public CollectionViewDelegate,
                    public ListCollectionContext,
                    public std::enable_shared_from_this<ListAdapter> {
public:
    using Completion = std::function<void(bool finished)>;

    static std::shared_ptr<ListAdapter> create(std::weak_ptr<ViewController> viewController = {});
    struct Key {};
    ListAdapter(Key, std::weak_ptr<ViewController> viewController);
    ~ListAdapter() override;

    // --- Wiring. The adapter holds none of these strongly.
    std::shared_ptr<CollectionView> collectionView() const { return collectionView_.lock(); }
    // Makes the adapter the collection view's data source and delegate and reloads.
    void setCollectionView(const std::shared_ptr<CollectionView>& collectionView);
    void setDataSource(std::weak_ptr<ListAdapterDataSource> dataSource);
    std::shared_ptr<ListAdapterDataSource> dataSource() const { return dataSource_.lock(); }
    void setDelegate(std::weak_ptr<ListAdapterDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<ListAdapterDelegate> delegate() const { return delegate_.lock(); }
    void setCollectionViewDelegate(std::weak_ptr<CollectionViewDelegate> delegate);
    std::shared_ptr<CollectionViewDelegate> collectionViewDelegate() const { return collectionViewDelegate_.lock(); }
    void setScrollViewDelegate(std::weak_ptr<ScrollViewDelegate> delegate) { scrollViewDelegate_ = std::move(delegate); }
    std::shared_ptr<ScrollViewDelegate> scrollViewDelegate() const { return scrollViewDelegate_.lock(); }
    std::shared_ptr<ViewController> viewController() const { return viewController_.lock(); }

    // --- Changing the list.
    void performUpdatesAnimated(bool animated, Completion completion = {});
    void reloadDataWithCompletion(Completion completion = {});
    // Reloads the sections of these objects (by identifier) at once.
    void reloadObjects(const std::vector<ListObject>& objects);
    bool hasPendingUpdates() const { return pending_; }

    // --- What is shown.
    const std::vector<ListObject>& objects() const { return objects_; }
    ListObject objectAtSection(long section) const;
    long sectionForObject(const ListObject& object) const;
    long sectionForSectionController(const ListSectionController& sectionController) const;
    std::shared_ptr<ListSectionController> sectionControllerForSection(long section) const;
    std::shared_ptr<ListSectionController> sectionControllerForObject(const ListObject& object) const;
    ListObject objectForSectionController(const ListSectionController& sectionController) const;
    std::vector<ListObject> visibleObjects() const;
    std::vector<std::shared_ptr<ListSectionController>> visibleSectionControllers() const;
    void scrollToObject(const ListObject& object, unsigned scrollPosition, bool animated);

    // --- ListCollectionContext.
    Size containerSize() const override;
    EdgeInsets containerInset() const override;
    std::shared_ptr<CollectionViewCell> dequeueReusableCellOfClass(const CellClass& cellClass,
                                                                   ListSectionController& sectionController,
                                                                   long index) override;
    std::shared_ptr<CollectionViewCell> dequeueReusableCellOfClass(const CellClass& cellClass,
                                                                   const std::string& reuseIdentifier,
                                                                   ListSectionController& sectionController,
                                                                   long index) override;
    std::shared_ptr<CollectionViewCell> cellForItemAtIndex(long index,
                                                           const ListSectionController& sectionController) const override;
    std::optional<long> indexForCell(const CollectionViewCell& cell,
                                     const ListSectionController& sectionController) const override;
    std::vector<std::shared_ptr<CollectionViewCell>> visibleCellsForSectionController(
        const ListSectionController& sectionController) const override;
    void selectItemAtIndex(long index, ListSectionController& sectionController, bool animated,
                           unsigned scrollPosition) override;
    void deselectItemAtIndex(long index, ListSectionController& sectionController, bool animated) override;
    void reloadInSectionController(ListSectionController& sectionController, const std::vector<long>& indexes) override;
    void insertInSectionController(ListSectionController& sectionController, const std::vector<long>& indexes) override;
    void deleteInSectionController(ListSectionController& sectionController, const std::vector<long>& indexes) override;
    void invalidateLayoutForSectionController(ListSectionController& sectionController) override;
    void scrollToSectionController(ListSectionController& sectionController, long index, unsigned scrollPosition,
                                   bool animated) override;

    // --- CollectionViewDataSource.
    long numberOfSections(CollectionView& collectionView) override;
    long numberOfItemsInSection(CollectionView& collectionView, long section) override;
    std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(CollectionView& collectionView,
                                                               const IndexPath& indexPath) override;

    // --- CollectionViewDelegate.
    bool shouldSelectItemAtIndexPath(CollectionView& collectionView, const IndexPath& indexPath) override;
    void didSelectItemAtIndexPath(CollectionView& collectionView, const IndexPath& indexPath) override;
    void didDeselectItemAtIndexPath(CollectionView& collectionView, const IndexPath& indexPath) override;
    void willDisplayCell(CollectionView& collectionView, CollectionViewCell& cell, const IndexPath& indexPath) override;
    void didEndDisplayingCell(CollectionView& collectionView, CollectionViewCell& cell, const IndexPath& indexPath) override;
    std::optional<Size> sizeForItemAtIndexPath(CollectionView& collectionView, CollectionViewLayout& layout,
                                               const IndexPath& indexPath) override;
    std::optional<EdgeInsets> insetForSectionAtIndex(CollectionView& collectionView, CollectionViewLayout& layout,
                                                     long section) override;
    std::optional<double> minimumLineSpacingForSectionAtIndex(CollectionView& collectionView,
                                                              CollectionViewLayout& layout, long section) override;
    std::optional<double> minimumInteritemSpacingForSectionAtIndex(CollectionView& collectionView,
                                                                   CollectionViewLayout& layout, long section) override;
    CollectionViewDelegate* forwardingTarget() const override { return collectionViewDelegate_.lock().get(); }

    // --- ScrollViewDelegate (passed on to the scroll-view delegate).
    void scrollViewDidScroll(ScrollView& scrollView) override;
    void scrollViewWillBeginDragging(ScrollView& scrollView) override;
    void scrollViewWillEndDragging(ScrollView& scrollView, Point velocity, Point& targetContentOffset) override;
    void scrollViewDidEndDragging(ScrollView& scrollView, bool willDecelerate) override;
    void scrollViewWillBeginDecelerating(ScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(ScrollView& scrollView) override;
    void scrollViewDidEndScrollingAnimation(ScrollView& scrollView) override;
    void scrollViewDidChangeAdjustedContentInset(ScrollView& scrollView) override;

private:
    struct Section {
        ListObject object;
        std::shared_ptr<ListSectionController> controller;
    };
    struct Displayed {
        std::shared_ptr<ListSectionController> controller;
        ListObject object;
        long section = 0;
        long item = 0;
    };

    void schedule();
    void flush();
    // Takes the objects into the section map and tells controllers of new instances.
    void takeObjects(const std::vector<ListObject>& objects);
    void updateEmptyView();
    void finish(std::vector<Completion> completions, bool finished);
    ListSectionController* controllerAt(long section) const;
    // Whether the controller's current object is of the same class as `object` (true when it shows none).
    bool p_showsObjectOfSameClass(const ListSectionController& controller, const ListDiffable& object) const;

    std::weak_ptr<ViewController> viewController_;
    std::weak_ptr<CollectionView> collectionView_;
    std::weak_ptr<ListAdapterDataSource> dataSource_;
    std::weak_ptr<ListAdapterDelegate> delegate_;
    std::weak_ptr<CollectionViewDelegate> collectionViewDelegate_;
    std::weak_ptr<ScrollViewDelegate> scrollViewDelegate_;

    std::vector<ListObject> objects_;
    std::vector<Section> sections_;
    std::unordered_map<std::string, std::shared_ptr<ListSectionController>> controllers_;
    std::unordered_map<const ListSectionController*, long> sectionOf_;
    std::unordered_map<const CollectionViewCell*, Displayed> displayed_;
    std::unordered_map<const ListSectionController*, int> displayCount_;

    bool pending_ = false;
    bool pendingReload_ = false;
    bool pendingAnimated_ = true;
    std::vector<Completion> completions_;
    std::shared_ptr<View> emptyView_;
};

}  // namespace kelvra
