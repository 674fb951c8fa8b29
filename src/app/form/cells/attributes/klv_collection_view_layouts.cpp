/*
 * Changes item frames after the flow layout has computed them: each class calls the base method
 * and then edits the attributes it returns. The pinned and full-screen layouts question their
 * delegate in prepareLayout() and keep the answers for the attribute calls that follow, while the
 * stretch layout keeps nothing and reads the scroll offset each time. A changed frame can enter a
 * rectangle for which the flow layout didn't report the item, so the first two look for such rows
 * separately.
 */
#include "app/form/cells/attributes/klv_collection_view_layouts.h"

#include <algorithm>
#include <cmath>

namespace kelvra {

// --- Pinned.

std::vector<IndexPath> KLVPinnedCollectionViewLayout::collect(bool pinned, KLVPinnedCollectionViewLayoutDelegate& d) {
    std::vector<IndexPath> result;
    CollectionView& cv = *collectionView();
    const long sections = cv.numberOfSections();
    // Going through sections and then items yields ascending paths, which the binary searches in
    // isPinned() and nextIndexPathAfterIndexPath() depend on.
    for (long s = 0; s < sections; ++s) {
        const long items = cv.numberOfItemsInSection(s);
        for (long i = 0; i < items; ++i) {
            const IndexPath ip{s, i};
            if (pinned ? d.pinItemAtIndexPath(cv, *this, ip) : d.stopPinOnItemAtIndexPath(cv, *this, ip))
                result.push_back(ip);
        }
    }
    return result;
}

void KLVPinnedCollectionViewLayout::prepareLayout() {
    CollectionViewFlowLayout::prepareLayout();
    // The delegate's answers are reused until an invalidation clears the flag.
    if (canUseCachedPinnedIndexPath_) return;
    auto* d = detail::findLayoutDelegate(collectionView(), delegate_);
    if (!d) {
        // Without a delegate nothing is pinned. The flag stays false, so a delegate set later is
        // found at the next prepare.
        pinnedIndexPaths_.clear();
        stopIndexPaths_.clear();
        return;
    }
    canUseCachedPinnedIndexPath_ = true;
    pinnedIndexPaths_ = collect(true, *d);
    stopIndexPaths_ = collect(false, *d);
}

bool KLVPinnedCollectionViewLayout::isPinned(const IndexPath& indexPath) const {
    return std::binary_search(pinnedIndexPaths_.begin(), pinnedIndexPaths_.end(), indexPath);
}

std::optional<IndexPath> KLVPinnedCollectionViewLayout::nextIndexPathAfterIndexPath(const IndexPath& indexPath) const {
    // With pinned rows 0 and 5 and stop rows 3 and 9 in one section, row 0 is limited by row 5,
    // although stop row 3 is nearer, and row 5 by row 9.
    const auto it = std::lower_bound(pinnedIndexPaths_.begin(), pinnedIndexPaths_.end(), indexPath);
    if (it != pinnedIndexPaths_.end() && *it == indexPath && it + 1 != pinnedIndexPaths_.end()) return *(it + 1);
    // The last stop row after it (not the first).
    if (!stopIndexPaths_.empty() && stopIndexPaths_.back() > indexPath) return stopIndexPaths_.back();
    return std::nullopt;
}

void KLVPinnedCollectionViewLayout::fixPinnedAttributes(CollectionViewLayoutAttributes& attributes) {
    CollectionView* cv = collectionView();
    if (!cv) return;
    const Rect frame = attributes.frame;
    const double o = cv->contentOffset().y;
    const double t = cv->contentInset().top;
    // How far the row lies below the top visible edge, which is the offset plus the top inset;
    // negative once it has scrolled past. A row at 200 with offset 250 and no inset gives -50 and
    // moves to 250.
    const double d = frame.origin.y - o - t;
    double y = frame.origin.y;
    if (d < 0) {
        y = o + t;
    } else if (o < 0 && disableOverscrollingForFirstItem && attributes.indexPath == IndexPath{0, 0}) {
        y = o + t;
    }
    if (const auto next = nextIndexPathAfterIndexPath(attributes.indexPath)) {
        // This calls the override below, so a pinned next row comes back already fixed, which in
        // turn asks for the row after it. The recursion ends because each next path is greater
        // than the one before.
        if (const auto nextAttributes = layoutAttributesForItemAtIndexPath(*next)) {
            const double nextY = nextAttributes->frame.origin.y;
            // A row 50 high held at 250 would end at 300. If the next row starts at 280, it is
            // pushed up to 230 so that the two touch without overlapping.
            if (y + frame.size.height >= nextY) y = nextY - frame.size.height;
        }
    }
    attributes.frame = Rect(frame.origin.x, y, frame.size.width, frame.size.height);
    // Keeps the pinned row in front of the rows scrolling beneath it.
    attributes.zIndex = 1024;
}

std::vector<CollectionViewLayoutAttributes> KLVPinnedCollectionViewLayout::layoutAttributesForElementsInRect(
    const Rect& rect) {
    std::vector<CollectionViewLayoutAttributes> result = CollectionViewFlowLayout::layoutAttributesForElementsInRect(rect);
    std::set<IndexPath> fixed;
    for (auto& attributes : result) {
        if (!attributes.isCell() || !isPinned(attributes.indexPath)) continue;
        fixPinnedAttributes(attributes);
        fixed.insert(attributes.indexPath);
    }
    // A pinned row may lie far above the rectangle in the flow layout, as one at 0 does with the
    // list scrolled to 2000, and so be absent from the base result. It is added if its fixed frame
    // is visible there.
    for (const IndexPath& ip : pinnedIndexPaths_) {
        if (fixed.count(ip)) continue;
        auto attributes = layoutAttributesForItemAtIndexPath(ip);
        if (!attributes) continue;
        // The attributes were already fixed by the call above. A second pass doesn't move them, as
        // the top edge and the next row limit them in the same way again.
        fixPinnedAttributes(*attributes);
        if (attributes->frame.intersects(rect)) result.push_back(*attributes);
    }
    return result;
}

std::optional<CollectionViewLayoutAttributes> KLVPinnedCollectionViewLayout::layoutAttributesForItemAtIndexPath(
    const IndexPath& indexPath) {
    auto attributes = CollectionViewFlowLayout::layoutAttributesForItemAtIndexPath(indexPath);
    if (attributes && isPinned(indexPath)) fixPinnedAttributes(*attributes);
    return attributes;
}

// Pinned frames depend on the scroll offset, so each scroll step needs a new layout.
bool KLVPinnedCollectionViewLayout::shouldInvalidateLayoutForBoundsChange(const Rect&) { return true; }

void KLVPinnedCollectionViewLayout::invalidateLayoutWithContext(const CollectionViewLayoutInvalidationContext& context) {
    CollectionViewFlowLayout::invalidateLayoutWithContext(context);
    // Rows may have been added, removed or renumbered, so both ways of invalidating drop the
    // stored answers.
    canUseCachedPinnedIndexPath_ = false;
}

void KLVPinnedCollectionViewLayout::invalidateLayout() {
    CollectionViewFlowLayout::invalidateLayout();
    canUseCachedPinnedIndexPath_ = false;
}

// --- Full screen.

void KLVFullscreenCollectionViewLayout::prepareLayout() {
    CollectionViewFlowLayout::prepareLayout();
    // Cleared before the early returns below, so without a delegate or free rows adjusted() finds
    // no entries and the plain flow layout remains, with its own content size.
    calculatedHeight_.clear();
    additionalY_.clear();
    indexPathsWithAdditionalY_.clear();
    const Size flowSize = CollectionViewFlowLayout::collectionViewContentSize();
    contentSize_ = flowSize;
    CollectionView* cv = collectionView();
    auto* d = detail::findLayoutDelegate(cv, delegate_);
    if (!cv || !d) return;

    std::vector<IndexPath> all;
    const long sections = cv->numberOfSections();
    for (long s = 0; s < sections; ++s) {
        const long items = cv->numberOfItemsInSection(s);
        for (long i = 0; i < items; ++i) all.push_back({s, i});
    }
    float freeTotal = 0;
    float filledTotal = 0;
    std::vector<IndexPath> freeRows;
    for (const IndexPath& ip : all) {
        const bool isFree = d->isFreeSpaceForIndexPath(*cv, *this, ip);
        // An excluded row adds to neither total, but it is still moved if it follows a free row.
        const bool excluded = d->isExludeInCalculationForIndexPath(*cv, *this, ip);
        const float h = static_cast<float>(sizeForItem(ip).height);
        if (isFree) {
            freeTotal += h;
            freeRows.push_back(ip);
        } else if (!excluded) {
            filledTotal += h;
        }
    }
    if (freeRows.empty()) return;

    const double n = static_cast<double>(freeRows.size());
    const double H = cv->bounds().size.height;
    // With a list 600 high, 400 filled and one free row of 20, q is 200 and e is 180, so the
    // content grows from 420 to 600. If the filled rows alone exceed the list, q is 0: the free
    // row collapses, e is -20 and the rows after it move up.
    const float q = static_cast<float>(std::max((H - static_cast<double>(filledTotal)) / n, 0.0));
    for (const IndexPath& ip : freeRows) calculatedHeight_[ip] = q;
    const float nf = static_cast<float>(freeRows.size());
    const float e = std::floor((q * nf - freeTotal) / nf);

    std::size_t k = 0;
    for (const IndexPath& ip : all) {
        // `freeRows` was filled in the same order as `all`, so one index is enough. k counts the
        // free rows passed so far: a row after two of them moves by 2e.
        if (k < freeRows.size() && freeRows[k] == ip) {
            ++k;
            continue;
        }
        if (k > 0) {
            additionalY_[ip] = e * static_cast<float>(k);
            indexPathsWithAdditionalY_.insert(ip);
        }
    }
    // Sent only when there is at least one free row, and without the height added by stretching.
    d->filledSpaceSize(*cv, *this, flowSize);
    contentSize_ = Size(flowSize.width, flowSize.height + static_cast<double>(e * nf));
}

std::optional<CollectionViewLayoutAttributes> KLVFullscreenCollectionViewLayout::adjusted(
    std::optional<CollectionViewLayoutAttributes> attributes) const {
    if (!attributes || !attributes->isCell()) return attributes;
    const IndexPath& ip = attributes->indexPath;
    // A path is in at most one of the two maps: a free row changes height where it stands, another
    // row only moves. Absent attributes and those of anything but cells pass through unchanged.
    if (auto h = calculatedHeight_.find(ip); h != calculatedHeight_.end()) {
        attributes->frame.size.height = h->second;
    } else if (auto a = additionalY_.find(ip); a != additionalY_.end()) {
        attributes->frame.origin.y += a->second;
    }
    return attributes;
}

std::optional<CollectionViewLayoutAttributes> KLVFullscreenCollectionViewLayout::layoutAttributesForItemAtIndexPath(
    const IndexPath& indexPath) {
    return adjusted(CollectionViewFlowLayout::layoutAttributesForItemAtIndexPath(indexPath));
}

std::vector<CollectionViewLayoutAttributes> KLVFullscreenCollectionViewLayout::layoutAttributesForElementsInRect(
    const Rect& rect) {
    std::vector<CollectionViewLayoutAttributes> result;
    std::set<IndexPath> answered;
    for (auto& attributes : CollectionViewFlowLayout::layoutAttributesForElementsInRect(rect)) {
        if (attributes.isCell()) answered.insert(attributes.indexPath);
        // adjusted() returns an empty value only for an empty input, so the result can be
        // dereferenced here.
        result.push_back(*adjusted(attributes));
    }
    // With a shift of 180, a row the flow layout puts at 400 is shown at 580, so a rectangle
    // starting at 500 needs it although the base call may have left it out. `answered` prevents
    // duplicates.
    for (const IndexPath& ip : indexPathsWithAdditionalY_) {
        if (answered.count(ip)) continue;
        if (auto attributes = layoutAttributesForItemAtIndexPath(ip); attributes && attributes->frame.intersects(rect))
            result.push_back(*attributes);
    }
    return result;
}

// The free height depends on the list's height, so a resize needs a new layout; scrolling triggers
// one as well.
bool KLVFullscreenCollectionViewLayout::shouldInvalidateLayoutForBoundsChange(const Rect&) { return true; }

// --- Stretch.

void KLVStretchCollectionViewLayout::stretch(CollectionViewLayoutAttributes& attributes) const {
    if (!attributes.isCell() || attributes.indexPath != IndexPath{0, 0} || !collectionView()) return;
    const double o = collectionView()->contentOffset().y;
    // Pulled down by 50, a first row at 0 with height 200 becomes -50 and 250. Its bottom edge
    // stays at 200, so the rows below needn't move.
    const double s = o < 0 ? -o : 0;
    attributes.frame.origin.y -= s;
    attributes.frame.size.height += s;
}

std::vector<CollectionViewLayoutAttributes> KLVStretchCollectionViewLayout::layoutAttributesForElementsInRect(
    const Rect& rect) {
    auto result = CollectionViewFlowLayout::layoutAttributesForElementsInRect(rect);
    // Safe to call on each element, since stretch() leaves everything but the first cell as it is.
    for (auto& attributes : result) stretch(attributes);
    return result;
}

std::optional<CollectionViewLayoutAttributes> KLVStretchCollectionViewLayout::layoutAttributesForItemAtIndexPath(
    const IndexPath& indexPath) {
    auto attributes = CollectionViewFlowLayout::layoutAttributesForItemAtIndexPath(indexPath);
    if (attributes) stretch(*attributes);
    return attributes;
}

bool KLVStretchCollectionViewLayout::shouldInvalidateLayoutForBoundsChange(const Rect& newBounds) {
    return newBounds.origin.y < 0;
}

}  // namespace kelvra
