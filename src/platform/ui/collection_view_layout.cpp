/*
 * Supplies the defaults a layout falls back on: no elements, no attributes and no reaction to
 * bounds changes, so a subclass overrides what it needs. Both ways of invalidating end in one
 * overridable method, which clears the prepared flag and requests a layout pass rather than
 * preparing anything itself.
 */
#include "platform/ui/collection_view_layout.h"

#include <ostream>

#include "platform/ui/collection_view.h"

namespace kelvra {

std::ostream& operator<<(std::ostream& os, const CollectionViewLayoutAttributes& a) {
    os << "Attributes(" << a.indexPath << " " << a.frame;
    if (a.alpha != 1) os << " alpha " << a.alpha;
    if (a.zIndex != 0) os << " z " << a.zIndex;
    if (a.hidden) os << " hidden";
    if (!a.isCell()) os << " " << a.representedElementKind;
    return os << ")";
}

std::vector<CollectionViewLayoutAttributes> CollectionViewLayout::layoutAttributesForElementsInRect(const Rect&) {
    return {};
}

std::optional<CollectionViewLayoutAttributes> CollectionViewLayout::layoutAttributesForItemAtIndexPath(const IndexPath&) {
    return std::nullopt;
}

bool CollectionViewLayout::shouldInvalidateLayoutForBoundsChange(const Rect&) { return false; }

CollectionViewLayoutInvalidationContext CollectionViewLayout::invalidationContextForBoundsChange(const Rect& newBounds) {
    CollectionViewLayoutInvalidationContext context;
    // invalidateEverything stays false here, which lets an override tell a bounds change from a
    // full invalidation.
    context.newBounds = newBounds;
    return context;
}

void CollectionViewLayout::invalidateLayoutWithContext(const CollectionViewLayoutInvalidationContext&) {
    prepared_ = false;
    if (collectionView_) collectionView_->setNeedsLayout();
}

void CollectionViewLayout::invalidateLayout() {
    CollectionViewLayoutInvalidationContext context;
    context.invalidateEverything = true;
    // Virtual call, so a subclass that overrides just the context method also sees full
    // invalidations.
    invalidateLayoutWithContext(context);
}

}  // namespace kelvra
