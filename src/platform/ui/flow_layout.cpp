/*
 * Places a collection view's items in wrapped lines and answers which items lie in a rectangle.
 * prepareLayout() does the computing: it walks the sections with a running offset along the scroll
 * direction and stores frames, section extents and line ends. The queries read those stored
 * results, so they answer from the last preparation and find nothing before the first. Setters
 * invalidate the layout and leave the stored frames alone. Axes lets both scroll directions share
 * the same arithmetic.
 */
#include "platform/ui/flow_layout.h"

#include <algorithm>

#include "platform/ui/collection_view.h"

namespace kelvra {

namespace {

// The two axes of a flow: "main" along the scroll direction, "cross" across it.
struct Axes {
    // True puts main on y and cross on x; false swaps them.
    bool vertical;
    double main(Size s) const { return vertical ? s.height : s.width; }
    double cross(Size s) const { return vertical ? s.width : s.height; }
    double mainStart(const EdgeInsets& e) const { return vertical ? e.top : e.left; }
    double mainEnd(const EdgeInsets& e) const { return vertical ? e.bottom : e.right; }
    double crossStart(const EdgeInsets& e) const { return vertical ? e.left : e.top; }
    double crossEnd(const EdgeInsets& e) const { return vertical ? e.right : e.bottom; }
    // With a vertical flow, main 60, cross 10, mainSize 50 and crossSize 100 give Rect(10, 60,
    // 100, 50).
    Rect rect(double main, double cross, double mainSize, double crossSize) const {
        return vertical ? Rect(cross, main, crossSize, mainSize) : Rect(main, cross, mainSize, crossSize);
    }
    double minMain(const Rect& r) const { return vertical ? r.minY() : r.minX(); }
    double maxMain(const Rect& r) const { return vertical ? r.maxY() : r.maxX(); }
};

}  // namespace

void CollectionViewFlowLayout::setScrollDirection(ScrollDirection direction) {
    // Setting the value already in place returns early, so it does not invalidate the layout; the
    // other setters follow the same rule.
    if (direction == direction_) return;
    direction_ = direction;
    invalidateLayout();
}

void CollectionViewFlowLayout::setItemSize(Size size) {
    if (size == itemSize_) return;
    itemSize_ = size;
    invalidateLayout();
}

void CollectionViewFlowLayout::setMinimumLineSpacing(double spacing) {
    if (spacing == lineSpacing_) return;
    lineSpacing_ = spacing;
    invalidateLayout();
}

void CollectionViewFlowLayout::setMinimumInteritemSpacing(double spacing) {
    if (spacing == interitemSpacing_) return;
    interitemSpacing_ = spacing;
    invalidateLayout();
}

void CollectionViewFlowLayout::setSectionInset(const EdgeInsets& inset) {
    if (inset == sectionInset_) return;
    sectionInset_ = inset;
    invalidateLayout();
}

Size CollectionViewFlowLayout::sizeForItem(const IndexPath& indexPath) {
    auto* cv = collectionView();
    // No collection view, no delegate or an empty answer all end at the layout's own value; the
    // three functions below resolve theirs the same way.
    if (auto d = cv ? cv->collectionDelegate() : nullptr) {
        if (auto s = d->sizeForItemAtIndexPath(*cv, *this, indexPath)) return *s;
    }
    return itemSize_;
}

EdgeInsets CollectionViewFlowLayout::insetForSection(long section) {
    auto* cv = collectionView();
    if (auto d = cv ? cv->collectionDelegate() : nullptr) {
        if (auto e = d->insetForSectionAtIndex(*cv, *this, section)) return *e;
    }
    return sectionInset_;
}

double CollectionViewFlowLayout::lineSpacingForSection(long section) {
    auto* cv = collectionView();
    if (auto d = cv ? cv->collectionDelegate() : nullptr) {
        if (auto v = d->minimumLineSpacingForSectionAtIndex(*cv, *this, section)) return *v;
    }
    return lineSpacing_;
}

double CollectionViewFlowLayout::interitemSpacingForSection(long section) {
    auto* cv = collectionView();
    if (auto d = cv ? cv->collectionDelegate() : nullptr) {
        if (auto v = d->minimumInteritemSpacingForSectionAtIndex(*cv, *this, section)) return *v;
    }
    return interitemSpacing_;
}

void CollectionViewFlowLayout::prepareLayout() {
    // Old results go first, so a layout without a collection view ends up empty instead of keeping
    // stale frames.
    sections_.clear();
    contentSize_ = {};
    CollectionView* cv = collectionView();
    if (!cv) return;
    const Axes ax{direction_ == ScrollDirection::Vertical};
    const EdgeInsets viewInset = cv->adjustedContentInset();
    const Size viewSize = cv->bounds().size;
    const double crossExtent = std::max(0.0, ax.cross(viewSize) - ax.crossStart(viewInset) - ax.crossEnd(viewInset));

    const long sectionCount = cv->numberOfSections();
    // Sized once before the loop, so the `section` reference taken in it stays valid. A negative
    // count is treated as zero.
    sections_.resize(static_cast<std::size_t>(std::max(0L, sectionCount)));
    double main = 0;
    std::vector<std::pair<std::size_t, Size>> line;  // item index in its section, size
    for (long s = 0; s < sectionCount; ++s) {
        Section& section = sections_[static_cast<std::size_t>(s)];
        const EdgeInsets inset = insetForSection(s);
        const double lineSpacing = lineSpacingForSection(s);
        const double itemSpacing = interitemSpacingForSection(s);
        const double available = crossExtent - ax.crossStart(inset) - ax.crossEnd(inset);
        section.start = main;
        main += ax.mainStart(inset);
        const long count = cv->numberOfItemsInSection(s);
        section.items.reserve(static_cast<std::size_t>(std::max(0L, count)));
        section.lineEnds.reserve(static_cast<std::size_t>(std::max(0L, count)));
        bool anyLine = false;
        double used = 0;
        // Closes the current line. Frames can only be set here because centring needs the
        // thickness of the whole line: a 30 thick item in a 50 thick line starts 10 further along.
        auto flush = [&] {
            if (line.empty()) return;
            double thickness = 0;
            for (auto& [i, size] : line) thickness = std::max(thickness, ax.main(size));
            double cross = ax.crossStart(inset);
            for (auto& [i, size] : line) {
                auto& a = section.items[i];
                a.frame = ax.rect(main + (thickness - ax.main(size)) / 2, cross, ax.main(size), ax.cross(size));
                cross += ax.cross(size) + itemSpacing;
                section.lineEnds[i] = main + thickness;
            }
            // Spacing is added after every line, including the last of the section; the code after
            // the item loop takes that one back.
            main += thickness + lineSpacing;
            anyLine = true;
            line.clear();
            used = 0;
        };
        for (long item = 0; item < count; ++item) {
            const IndexPath path{s, item};
            const Size size = sizeForItem(path);
            // The extent of the line if this item joined it. With 320 available, items 100 wide
            // and spacing 10, the third needs 320 and fits, while the fourth needs 430 and wraps.
            const double need = (line.empty() ? 0 : used + itemSpacing) + ax.cross(size);
            // The tiny tolerance keeps floating-point rounding from wrapping an item that fits
            // exactly. An item wider than the space still gets placed, alone on its line, because
            // an empty line is never flushed.
            if (!line.empty() && need > available + 1e-9) flush();
            // Computed again because flush() may just have emptied the line, in which case the
            // item starts the new one without spacing.
            used = (line.empty() ? 0 : used + itemSpacing) + ax.cross(size);
            section.items.push_back(CollectionViewLayoutAttributes::forCell(path));
            // Placeholder that keeps lineEnds parallel to items until flush() fills in the real
            // end.
            section.lineEnds.push_back(0);
            line.emplace_back(section.items.size() - 1, size);
        }
        // The last line has no following item to push it out.
        flush();
        // A section without items has no trailing spacing to remove, so it takes up just its two
        // insets.
        if (anyLine) main -= lineSpacing;
        main += ax.mainEnd(inset);
        section.end = main;
    }
    // Across the scroll direction the content is as wide as the inset view, even when an item is
    // wider.
    const double crossSize = std::max(0.0, ax.cross(viewSize) - ax.crossStart(viewInset) - ax.crossEnd(viewInset));
    contentSize_ = ax.vertical ? Size(crossSize, main) : Size(main, crossSize);
}

std::vector<CollectionViewLayoutAttributes> CollectionViewFlowLayout::layoutAttributesForElementsInRect(const Rect& rect) {
    std::vector<CollectionViewLayoutAttributes> result;
    const Axes ax{direction_ == ScrollDirection::Vertical};
    const double lo = ax.minMain(rect);
    const double hi = ax.maxMain(rect);
    // Sections are in order along the scroll direction: skip those that end before the rectangle.
    auto first = std::lower_bound(sections_.begin(), sections_.end(), lo,
                                  [](const Section& s, double v) { return s.end < v; });
    for (auto it = first; it != sections_.end() && it->start <= hi; ++it) {
        // Searches line ends, not frame ends: items centred in one line can end at different
        // places, but they share one line end, which keeps the values sorted. With lines ending at
        // 50, 110 and 170, a rectangle starting at 60 begins with the first item of the second
        // line.
        auto from = std::lower_bound(it->lineEnds.begin(), it->lineEnds.end(), lo);
        for (auto i = static_cast<std::size_t>(from - it->lineEnds.begin()); i < it->items.size(); ++i) {
            const auto& a = it->items[i];
            if (ax.minMain(a.frame) > hi) break;
            if (a.frame.intersects(rect)) result.push_back(a);
        }
    }
    return result;
}

std::optional<CollectionViewLayoutAttributes> CollectionViewFlowLayout::layoutAttributesForItemAtIndexPath(
    const IndexPath& indexPath) {
    // Paths outside the prepared sections or items give no value, which covers a layout that has
    // not been prepared yet.
    if (indexPath.section < 0 || indexPath.section >= static_cast<long>(sections_.size())) return std::nullopt;
    const auto& items = sections_[static_cast<std::size_t>(indexPath.section)].items;
    if (indexPath.item < 0 || indexPath.item >= static_cast<long>(items.size())) return std::nullopt;
    return items[static_cast<std::size_t>(indexPath.item)];
}

bool CollectionViewFlowLayout::shouldInvalidateLayoutForBoundsChange(const Rect& newBounds) {
    // Only the size affects wrapping, so a moved origin keeps the prepared frames.
    return newBounds.size != layoutBounds().size;
}

}  // namespace kelvra
