#pragma once
// The flow layout: items in lines, as the phone's flow layout places them. Along the scroll
// direction the sections follow each other, each starting a new line after its inset; within a
// section items run across the view (left to right for a vertical layout, top to bottom for a
// horizontal one) and wrap to a new line when the next one would not fit in the width left by the
// collection view's adjusted content inset and the section's inset. Items of a line sit
// `minimumInteritemSpacing` apart from its start and are centred across the line, whose thickness
// is its thickest item; lines are `minimumLineSpacing` apart.
//
// Sizes, insets and spacings come from the collection view's delegate where it answers them
// (CollectionViewDelegate's flow questions), else from the layout's own values. Every preparation
// asks again (nothing is cached across invalidations); a change of the bounds size invalidates.

#include <vector>

#include "platform/ui/collection_view_layout.h"

namespace kelvra {

enum class ScrollDirection { Vertical, Horizontal };

class CollectionViewFlowLayout : public CollectionViewLayout {
public:
    ScrollDirection scrollDirection() const { return direction_; }
    void setScrollDirection(ScrollDirection direction);
    Size itemSize() const { return itemSize_; }
    void setItemSize(Size size);
    double minimumLineSpacing() const { return lineSpacing_; }
    void setMinimumLineSpacing(double spacing);
    double minimumInteritemSpacing() const { return interitemSpacing_; }
    void setMinimumInteritemSpacing(double spacing);
    EdgeInsets sectionInset() const { return sectionInset_; }
    void setSectionInset(const EdgeInsets& inset);

    void prepareLayout() override;
    std::vector<CollectionViewLayoutAttributes> layoutAttributesForElementsInRect(const Rect& rect) override;
    std::optional<CollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(const IndexPath& indexPath) override;
    Size collectionViewContentSize() override { return contentSize_; }
    // True when the size changes (scrolling alone keeps the layout).
    bool shouldInvalidateLayoutForBoundsChange(const Rect& newBounds) override;

protected:
    // The answers used for the current preparation: the delegate's, else the layout's values.
    Size sizeForItem(const IndexPath& indexPath);
    EdgeInsets insetForSection(long section);
    double lineSpacingForSection(long section);
    double interitemSpacingForSection(long section);

private:
    struct Section {
        double start = 0;  // along the scroll direction
        double end = 0;
        std::vector<CollectionViewLayoutAttributes> items;
        std::vector<double> lineEnds;  // per item: where its line ends along the scroll direction
    };
    std::vector<Section> sections_;
    Size contentSize_;
    ScrollDirection direction_ = ScrollDirection::Vertical;
    Size itemSize_{50, 50};
    double lineSpacing_ = 10;
    double interitemSpacing_ = 10;
    EdgeInsets sectionInset_;
};

}  // namespace kelvra
