#pragma once
// The layout of a collection view, as the phone's toolkit has it: an object that places the
// collection view's items (cells) and answers where they are.
//
// The collection view calls `prepareLayout` once after every invalidation, before it asks anything
// else, then asks for the content size and for the attributes of the elements in the visible
// rectangle; a subclass overrides those. Scrolling and resizing change the collection view's
// bounds: the layout is asked whether that invalidates it (`shouldInvalidateLayoutForBoundsChange`,
// with the new bounds, while `layoutBounds()` still holds the bounds it was last laid out for); when
// it does, it is invalidated with the context that `invalidationContextForBoundsChange` makes.
// Attributes are plain values; a subclass may copy and change the ones its base class made.
// Main thread only.

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "platform/geometry/geometry.h"
#include "platform/ui/index_path.h"

namespace kelvra {

class CollectionView;

enum class CollectionElementCategory { Cell, SupplementaryView, DecorationView };

struct CollectionViewLayoutAttributes {
    IndexPath indexPath;
    CollectionElementCategory representedElementCategory = CollectionElementCategory::Cell;
    // The kind of a supplementary or decoration view (empty for cells).
    std::string representedElementKind;
    Rect frame;
    double alpha = 1;
    AffineTransform transform;
    // Stacking order among the collection view's items: higher draws above.
    long zIndex = 0;
    bool hidden = false;

    static CollectionViewLayoutAttributes forCell(const IndexPath& indexPath, const Rect& frame = {}) {
        CollectionViewLayoutAttributes a;
        a.indexPath = indexPath;
        a.frame = frame;
        return a;
    }
    Point center() const { return frame.center(); }
    Size size() const { return frame.size; }
    bool isCell() const { return representedElementCategory == CollectionElementCategory::Cell; }

    friend bool operator==(const CollectionViewLayoutAttributes&, const CollectionViewLayoutAttributes&) = default;
};
std::ostream& operator<<(std::ostream& os, const CollectionViewLayoutAttributes& attributes);

struct CollectionViewLayoutInvalidationContext {
    bool invalidateEverything = false;
    // The numbers of sections or items may have changed.
    bool invalidateDataSourceCounts = false;
    std::vector<IndexPath> invalidatedItemIndexPaths;
    Point contentOffsetAdjustment;
    Size contentSizeAdjustment;
    // The bounds the collection view takes, for a context made for a bounds change.
    std::optional<Rect> newBounds;
};

class CollectionViewLayout {
public:
    CollectionViewLayout() = default;
    virtual ~CollectionViewLayout() = default;
    CollectionViewLayout(const CollectionViewLayout&) = delete;
    CollectionViewLayout& operator=(const CollectionViewLayout&) = delete;

    // The collection view that uses the layout (null before one does).
    CollectionView* collectionView() const { return collectionView_; }
    // The collection view's bounds when the layout was last prepared or validated.
    Rect layoutBounds() const { return layoutBounds_; }

    virtual void prepareLayout() {}
    virtual std::vector<CollectionViewLayoutAttributes> layoutAttributesForElementsInRect(const Rect& rect);
    virtual std::optional<CollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(const IndexPath& indexPath);
    virtual Size collectionViewContentSize() { return {}; }

    virtual bool shouldInvalidateLayoutForBoundsChange(const Rect& newBounds);
    virtual CollectionViewLayoutInvalidationContext invalidationContextForBoundsChange(const Rect& newBounds);
    // Marks the layout for a new preparation and asks the collection view for a layout pass.
    // Subclasses that keep state of their own override it and call the base.
    virtual void invalidateLayoutWithContext(const CollectionViewLayoutInvalidationContext& context);
    // Everything: the same as a context with invalidateEverything.
    virtual void invalidateLayout();
    bool isPrepared() const { return prepared_; }

    // Where a drag that would come to rest at `proposed` ends instead (snapping); the proposal by
    // default.
    virtual Point targetContentOffsetForProposedContentOffset(Point proposed, Point /*velocity*/) { return proposed; }

    // Where an item inserted by a batch update appears from, and where a deleted one goes; none:
    // its final (initial) frame, fully transparent.
    virtual std::optional<CollectionViewLayoutAttributes> initialLayoutAttributesForAppearingItemAtIndexPath(
        const IndexPath& /*indexPath*/) {
        return std::nullopt;
    }
    virtual std::optional<CollectionViewLayoutAttributes> finalLayoutAttributesForDisappearingItemAtIndexPath(
        const IndexPath& /*indexPath*/) {
        return std::nullopt;
    }

private:
    friend class CollectionView;
    CollectionView* collectionView_ = nullptr;
    Rect layoutBounds_;
    bool prepared_ = false;
};

}  // namespace kelvra
