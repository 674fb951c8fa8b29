#pragma once
// Three vertical flow layouts that list screens set on their list view instead of the plain one.
// They change only the frames (and, for pinned rows, the stacking order) of the flow layout's items;
// row sizes come from the list as usual. Each asks its questions of a delegate: the one set with
// setLayoutDelegate, else the first object along the collection view's delegate chain
// (CollectionViewDelegate::forwardingTarget) that adopts the layout's delegate interface.
//
// - KLVPinnedCollectionViewLayout keeps chosen rows stuck to the top of the visible area while the
//   list scrolls under them, until a following pinned row or a stop row pushes them away.
// - KLVFullscreenCollectionViewLayout stretches chosen free-space rows so that the content fills
//   exactly the list's height, moving the rows below them down.
// - KLVStretchCollectionViewLayout stretches the first row when the list is pulled down beyond
//   its top.
//
// Main thread only.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "platform/ui/collection_view.h"
#include "platform/ui/flow_layout.h"

namespace kelvra {

class KLVPinnedCollectionViewLayoutDelegate {
public:
    virtual ~KLVPinnedCollectionViewLayoutDelegate() = default;
    // True to pin the row.
    virtual bool pinItemAtIndexPath(CollectionView& /*collectionView*/, CollectionViewLayout& /*layout*/,
                                    const IndexPath& /*indexPath*/) {
        return false;
    }
    // True when the row pushes pinned rows away.
    virtual bool stopPinOnItemAtIndexPath(CollectionView& /*collectionView*/, CollectionViewLayout& /*layout*/,
                                          const IndexPath& /*indexPath*/) {
        return false;
    }
};

class KLVFullscreenCollectionViewLayoutDelegate {
public:
    virtual ~KLVFullscreenCollectionViewLayoutDelegate() = default;
    // True when the row takes up free space.
    virtual bool isFreeSpaceForIndexPath(CollectionView& collectionView, CollectionViewLayout& layout,
                                         const IndexPath& indexPath) = 0;
    // True when the row's height must not count as filled content.
    virtual bool isExludeInCalculationForIndexPath(CollectionView& /*collectionView*/, CollectionViewLayout& /*layout*/,
                                                   const IndexPath& /*indexPath*/) {
        return false;
    }
    // Told the flow layout's own content size.
    virtual void filledSpaceSize(CollectionView& /*collectionView*/, CollectionViewLayout& /*layout*/, Size /*size*/) {}
};

namespace detail {
// The explicit delegate when set, else the first one along the collection view's delegate chain.
template <class Interface>
Interface* findLayoutDelegate(CollectionView* collectionView, const std::weak_ptr<Interface>& explicitDelegate) {
    if (auto d = explicitDelegate.lock()) return d.get();
    return collectionView ? collectionView->delegateAs<Interface>() : nullptr;
}
}  // namespace detail

class KLVPinnedCollectionViewLayout : public CollectionViewFlowLayout {
public:
    // Pulled down beyond its top, a pinned first row stays at the top edge.
    bool disableOverscrollingForFirstItem = false;

    void setLayoutDelegate(std::weak_ptr<KLVPinnedCollectionViewLayoutDelegate> delegate) { delegate_ = delegate; }

    bool canUseCachedPinnedIndexPath() const { return canUseCachedPinnedIndexPath_; }
    const std::vector<IndexPath>& pinnedIndexPaths() const { return pinnedIndexPaths_; }
    const std::vector<IndexPath>& stopIndexPaths() const { return stopIndexPaths_; }
    // The row that limits the pinned row at `indexPath`: the next pinned row, else the last stop
    // row after it.
    std::optional<IndexPath> nextIndexPathAfterIndexPath(const IndexPath& indexPath) const;

    void prepareLayout() override;
    std::vector<CollectionViewLayoutAttributes> layoutAttributesForElementsInRect(const Rect& rect) override;
    std::optional<CollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(const IndexPath& indexPath) override;
    bool shouldInvalidateLayoutForBoundsChange(const Rect& newBounds) override;
    void invalidateLayoutWithContext(const CollectionViewLayoutInvalidationContext& context) override;
    void invalidateLayout() override;

private:
    bool isPinned(const IndexPath& indexPath) const;
    void fixPinnedAttributes(CollectionViewLayoutAttributes& attributes);
    std::vector<IndexPath> collect(bool pinned, KLVPinnedCollectionViewLayoutDelegate& delegate);

    std::weak_ptr<KLVPinnedCollectionViewLayoutDelegate> delegate_;
    bool canUseCachedPinnedIndexPath_ = false;
    std::vector<IndexPath> pinnedIndexPaths_;  // ascending
    std::vector<IndexPath> stopIndexPaths_;    // ascending
};

class KLVFullscreenCollectionViewLayout : public CollectionViewFlowLayout {
public:
    void setLayoutDelegate(std::weak_ptr<KLVFullscreenCollectionViewLayoutDelegate> delegate) { delegate_ = delegate; }

    const std::map<IndexPath, float>& calculatedHeight() const { return calculatedHeight_; }
    const std::map<IndexPath, float>& additionalY() const { return additionalY_; }
    const std::set<IndexPath>& indexPathsWithAdditionalY() const { return indexPathsWithAdditionalY_; }

    void prepareLayout() override;
    std::vector<CollectionViewLayoutAttributes> layoutAttributesForElementsInRect(const Rect& rect) override;
    std::optional<CollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(const IndexPath& indexPath) override;
    Size collectionViewContentSize() override { return contentSize_; }
    bool shouldInvalidateLayoutForBoundsChange(const Rect& newBounds) override;

private:
    std::optional<CollectionViewLayoutAttributes> adjusted(std::optional<CollectionViewLayoutAttributes> attributes) const;

    std::weak_ptr<KLVFullscreenCollectionViewLayoutDelegate> delegate_;
    std::map<IndexPath, float> calculatedHeight_;
    std::map<IndexPath, float> additionalY_;
    std::set<IndexPath> indexPathsWithAdditionalY_;
    Size contentSize_;
};

class KLVStretchCollectionViewLayout : public CollectionViewFlowLayout {
public:
    std::vector<CollectionViewLayoutAttributes> layoutAttributesForElementsInRect(const Rect& rect) override;
    std::optional<CollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(const IndexPath& indexPath) override;
    // Only while the list is pulled down beyond its top.
    bool shouldInvalidateLayoutForBoundsChange(const Rect& newBounds) override;

private:
    void stretch(CollectionViewLayoutAttributes& attributes) const;
};

}  // namespace kelvra
