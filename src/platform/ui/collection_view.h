#pragma once
// The collection view, as the phone's toolkit has it: a scroll view that shows the items of a data
// source in the places its layout gives, with a cell for every item in view and cell reuse.
//
// - Cells are registered by class (CellClass: a name and a factory) under a reuse identifier and
//   dequeued by the data source; a cell taken back from the reuse pool gets prepareForReuse first.
//   Cells that leave the visible rectangle go back to the pool.
// - Every layout pass (layoutSubviews) prepares the layout when it was invalidated, sets the
//   content size, and keeps exactly the items that intersect the bounds on screen: the delegate
//   hears willDisplayCell before a cell joins the visible cells and didEndDisplayingCell after one
//   left them.
// - A change of the bounds (scrolling, resizing) asks the layout whether it invalidates it.
// - Batch updates: inside performBatchUpdates the data source is changed and the changes are told
//   (insert, delete, reload, move of sections and items; deletes, reloads and move sources by old
//   index paths, inserts and move destinations by new ones, everything else keeping its relative
//   order). The counts are checked against the data source; a mismatch is logged and the view
//   reloads instead. Visible cells then move to their new frames, deleted ones fade out and new
//   ones fade in (0.3 s, or at once without animation); the completion runs once afterwards on the
//   main queue, with true when the animations ran to their end.
// - Taps select items (single or multiple selection); a tap that stops a gliding scroll selects
//   nothing.
// Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/ui/collection_view_layout.h"
#include "platform/ui/index_path.h"
#include "platform/ui/reuse_pool.h"
#include "platform/ui/scroll_view.h"

namespace kelvra {

class CollectionView;

// A view that a collection view places from layout attributes.
class CollectionReusableView : public View {
public:
    using View::View;
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    // Called when the view is taken from the reuse pool, before the data source configures it.
    virtual void prepareForReuse() {}
    // Called after the collection view applied frame, alpha, transform, z-order and hidden.
    virtual void applyLayoutAttributes(const CollectionViewLayoutAttributes& /*attributes*/) {}
    std::string debugName() const override { return "CollectionReusableView"; }

private:
    friend class CollectionView;
    template <class>
    friend class ReusePool;
    std::string reuseIdentifier_;
};

// A cell: its content goes into contentView (which fills it); an optional background view sits
// below, and the selected background view shows while the cell is selected.
class CollectionViewCell : public CollectionReusableView {
public:
    CollectionViewCell();
    explicit CollectionViewCell(const Rect& frame);

    View& contentView() { return *contentView_; }
    const std::shared_ptr<View>& backgroundView() const { return backgroundView_; }
    void setBackgroundView(std::shared_ptr<View> view);
    const std::shared_ptr<View>& selectedBackgroundView() const { return selectedBackgroundView_; }
    void setSelectedBackgroundView(std::shared_ptr<View> view);

    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);

    void prepareForReuse() override;
    void layoutSubviews() override;
    std::string debugName() const override { return "CollectionViewCell"; }

private:
    void setUpCell();
    void updateSelectedBackground();
    std::shared_ptr<View> contentView_;
    std::shared_ptr<View> backgroundView_;
    std::shared_ptr<View> selectedBackgroundView_;
    bool selected_ = false;
    bool highlighted_ = false;
};

// A cell class: a name (its identity, e.g. for registration and prototype caches) and a factory
// that makes a new instance with a zero frame.
struct CellClass {
    std::string name;
    std::function<std::shared_ptr<CollectionViewCell>()> make;

    template <class T>
    static CellClass of(std::string name = typeid(T).name()) {
        return {std::move(name), [] { return std::make_shared<T>(); }};
    }
    explicit operator bool() const { return static_cast<bool>(make); }
    friend bool operator==(const CellClass& a, const CellClass& b) { return a.name == b.name; }
};

class CollectionViewDataSource {
public:
    virtual ~CollectionViewDataSource() = default;
    virtual long numberOfSections(CollectionView& /*collectionView*/) { return 1; }
    virtual long numberOfItemsInSection(CollectionView& collectionView, long section) = 0;
    // A cell dequeued from the collection view; null gets an empty cell (and a log line).
    virtual std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(CollectionView& collectionView,
                                                                       const IndexPath& indexPath) = 0;
};

// The collection view's delegate: also its scroll view delegate. The flow layout's questions are
// optional: nullopt means "not answered" and the layout's own value applies.
class CollectionViewDelegate : public ScrollViewDelegate {
public:
    virtual bool shouldSelectItemAtIndexPath(CollectionView& /*collectionView*/, const IndexPath& /*indexPath*/) {
        return true;
    }
    virtual void didSelectItemAtIndexPath(CollectionView& /*collectionView*/, const IndexPath& /*indexPath*/) {}
    virtual void didDeselectItemAtIndexPath(CollectionView& /*collectionView*/, const IndexPath& /*indexPath*/) {}
    virtual void willDisplayCell(CollectionView& /*collectionView*/, CollectionViewCell& /*cell*/,
                                 const IndexPath& /*indexPath*/) {}
    virtual void didEndDisplayingCell(CollectionView& /*collectionView*/, CollectionViewCell& /*cell*/,
                                      const IndexPath& /*indexPath*/) {}

    virtual std::optional<Size> sizeForItemAtIndexPath(CollectionView& /*collectionView*/,
                                                       CollectionViewLayout& /*layout*/, const IndexPath& /*indexPath*/) {
        return std::nullopt;
    }
    virtual std::optional<EdgeInsets> insetForSectionAtIndex(CollectionView& /*collectionView*/,
                                                             CollectionViewLayout& /*layout*/, long /*section*/) {
        return std::nullopt;
    }
    virtual std::optional<double> minimumLineSpacingForSectionAtIndex(CollectionView& /*collectionView*/,
                                                                      CollectionViewLayout& /*layout*/, long /*section*/) {
        return std::nullopt;
    }
    virtual std::optional<double> minimumInteritemSpacingForSectionAtIndex(CollectionView& /*collectionView*/,
                                                                           CollectionViewLayout& /*layout*/,
                                                                           long /*section*/) {
        return std::nullopt;
    }

    // A delegate that passes the calls it does not handle on to another one (the list adapter to
    // the screen's delegate) names it here, so that layouts can find optional interfaces behind it.
    virtual CollectionViewDelegate* forwardingTarget() const { return nullptr; }
};

namespace ScrollPosition {
constexpr unsigned None = 0;
constexpr unsigned Top = 1u << 0;
constexpr unsigned CenteredVertically = 1u << 1;
constexpr unsigned Bottom = 1u << 2;
constexpr unsigned Left = 1u << 3;
constexpr unsigned CenteredHorizontally = 1u << 4;
constexpr unsigned Right = 1u << 5;
}  // namespace ScrollPosition

class CollectionView : public ScrollView {
public:
    static constexpr double kUpdateAnimationDuration = 0.3;

    CollectionView(const Rect& frame, std::shared_ptr<CollectionViewLayout> layout);
    ~CollectionView() override;

    CollectionViewLayout& collectionViewLayout() const { return *layout_; }
    const std::shared_ptr<CollectionViewLayout>& layoutPointer() const { return layout_; }
    // Replaces the layout (without animation).
    void setCollectionViewLayout(std::shared_ptr<CollectionViewLayout> layout);

    std::shared_ptr<CollectionViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(std::weak_ptr<CollectionViewDataSource> dataSource);
    std::shared_ptr<CollectionViewDelegate> collectionDelegate() const { return collectionDelegate_.lock(); }
    // Also the scroll view delegate.
    void setDelegate(std::weak_ptr<CollectionViewDelegate> delegate);
    // The delegate, or a delegate behind it (forwardingTarget), that is a T; null when none is.
    template <class T>
    T* delegateAs() const {
        auto d = collectionDelegate_.lock();
        for (CollectionViewDelegate* p = d.get(); p; p = p->forwardingTarget()) {
            if (auto* t = dynamic_cast<T*>(p)) return t;
        }
        return nullptr;
    }

    const std::shared_ptr<View>& backgroundView() const { return backgroundView_; }
    void setBackgroundView(std::shared_ptr<View> view);

    // --- Cells.
    void registerClass(const CellClass& cellClass, const std::string& reuseIdentifier);
    bool isRegistered(const std::string& reuseIdentifier) const { return cells_.isRegistered(reuseIdentifier); }
    // A cell from the reuse pool (prepared for reuse) or a new one of the registered class; an
    // unregistered identifier gets a plain cell and a log line.
    std::shared_ptr<CollectionViewCell> dequeueReusableCell(const std::string& reuseIdentifier, const IndexPath& indexPath);

    // --- Data.
    // Drops every cell and asks the data source again at the next layout pass.
    void reloadData();
    long numberOfSections();
    long numberOfItemsInSection(long section);

    // --- What is on screen.
    std::vector<std::shared_ptr<CollectionViewCell>> visibleCells() const;
    std::vector<IndexPath> indexPathsForVisibleItems() const;
    // The visible cell of the item; null when it is not on screen.
    std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(const IndexPath& indexPath) const;
    std::optional<IndexPath> indexPathForCell(const CollectionViewCell& cell) const;
    // The item under a point in content coordinates.
    std::optional<IndexPath> indexPathForItemAtPoint(Point point);
    std::optional<CollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(const IndexPath& indexPath);

    // --- Selection.
    bool allowsSelection() const { return allowsSelection_; }
    void setAllowsSelection(bool allows) { allowsSelection_ = allows; }
    bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
    void setAllowsMultipleSelection(bool allows) { allowsMultipleSelection_ = allows; }
    std::vector<IndexPath> indexPathsForSelectedItems() const;
    // Selects without telling the delegate (as the phone does for calls from code); scrolls the
    // item to `scrollPosition` unless it is None.
    void selectItemAtIndexPath(const std::optional<IndexPath>& indexPath, bool animated, unsigned scrollPosition);
    void deselectItemAtIndexPath(const IndexPath& indexPath, bool animated);

    // --- Scrolling.
    void scrollToItemAtIndexPath(const IndexPath& indexPath, unsigned scrollPosition, bool animated);

    // --- Batch updates.
    // Without `animated` (or with animations disabled) the changes apply at once.
    void performBatchUpdates(const std::function<void()>& updates, std::function<void(bool finished)> completion = {},
                             bool animated = true);
    void insertSections(const std::vector<long>& sections);
    void deleteSections(const std::vector<long>& sections);
    void reloadSections(const std::vector<long>& sections);
    void moveSection(long section, long newSection);
    void insertItemsAtIndexPaths(const std::vector<IndexPath>& indexPaths);
    void deleteItemsAtIndexPaths(const std::vector<IndexPath>& indexPaths);
    void reloadItemsAtIndexPaths(const std::vector<IndexPath>& indexPaths);
    void moveItemAtIndexPath(const IndexPath& indexPath, const IndexPath& newIndexPath);
    bool isPerformingUpdates() const { return updateAnimations_ > 0; }

    void layoutSubviews() override;
    std::string debugName() const override { return "CollectionView"; }

protected:
    void contentOffsetDidChange() override;
    Point proposedTargetOffset(Point proposed, Point velocity) override;

private:
    struct Updates {
        std::vector<long> insertedSections, deletedSections, reloadedSections;
        std::vector<std::pair<long, long>> movedSections;
        std::vector<IndexPath> insertedItems, deletedItems, reloadedItems;
        std::vector<std::pair<IndexPath, IndexPath>> movedItems;
    };
    struct Mapping;

    void setUpCollectionView();
    void loadCountsIfNeeded();
    void prepareLayoutIfNeeded();
    void tileCells(bool removeOffscreen);
    std::shared_ptr<CollectionViewCell> makeCell(const IndexPath& indexPath);
    void applyAttributes(CollectionViewCell& cell, const CollectionViewLayoutAttributes& attributes);
    void enqueue(const std::shared_ptr<CollectionViewCell>& cell);
    void removeVisibleCell(std::map<IndexPath, std::shared_ptr<CollectionViewCell>>::iterator it);
    void handleTap(GestureRecognizer& tap);
    std::optional<Mapping> mapUpdates(const Updates& updates, const std::vector<long>& oldCounts,
                                      const std::vector<long>& newCounts) const;
    void selectInternal(const IndexPath& indexPath, bool animated, bool notify);
    void deselectInternal(const IndexPath& indexPath, bool animated, bool notify);

    std::shared_ptr<CollectionViewLayout> layout_;
    std::weak_ptr<CollectionViewDataSource> dataSource_;
    std::weak_ptr<CollectionViewDelegate> collectionDelegate_;
    std::shared_ptr<View> backgroundView_;
    ReusePool<CollectionViewCell> cells_;
    std::map<IndexPath, std::shared_ptr<CollectionViewCell>> visible_;
    std::vector<IndexPath> selected_;
    std::vector<long> counts_;
    bool countsLoaded_ = false;
    bool allowsSelection_ = true;
    bool allowsMultipleSelection_ = false;
    std::unique_ptr<Updates> batch_;
    int updateAnimations_ = 0;
    std::shared_ptr<GestureRecognizer> tap_;
};

}  // namespace kelvra
