#pragma once
// A list row showing a small table of attributes: an optional leading image, then the items laid
// out in a fixed number of columns, row after row (item i in column i mod n). Items of one row get
// the height of the tallest, measured at the column width, so the grid stays even; a short last
// row leaves its right-hand columns empty. Each item may react to a tap through its own onTap.
//
// The column width comes from the width the row is given (measured or laid out): that width less
// the content insets, the gaps between columns and the leading image with its gap, shared by the
// columns (unbounded with `unlockColumnWidth`). The grid is rebuilt on every reload and its row
// heights again whenever that width changes, so a resized window lays out right.

#include <memory>
#include <vector>

#include "app/form/klv_form_cell.h"
#include "app/styles/attributes_cell_styles.h"
#include "app/ui_foundation/attribute_item_view.h"
#include "platform/graphics/image.h"
#include "platform/ui/image_view.h"

namespace kelvra {

class KLVBackgroundContentView;

class KLVAttributesCollectionViewModel : public KLVBaseViewModel {
public:
    std::vector<std::shared_ptr<KLVAttributeItemViewModel>> itemViewModels;
    // 0 counts as 1.
    long numberOfColumns = 0;
    // KLVCorner bits of the background card.
    unsigned bgCornerType = 0;
    // Left of the columns.
    std::optional<Image> image;
    // Columns without a width limit; items measured with unbounded width.
    bool unlockColumnWidth = false;
    KLVAttributesCollectionCellStyle::Ref style;

    CellClass defaultCellClass() const override;
};

class KLVAttributesCollectionCell
    : public KLVFormCell<KLVAttributesCollectionViewModel, KLVAttributesCollectionCellStyle> {
public:
    KLVAttributesCollectionCell();

    // (proposed width, the height of the content's flexbox layout for that width).
    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;

    // The width of one column for a row of `rowWidth` (the largest finite double when unlocked).
    double columnWidthForRowWidth(double rowWidth) const;

    const std::shared_ptr<KLVBackgroundContentView>& bgView() const { return bgView_; }
    const std::shared_ptr<View>& shadowView() const { return shadowView_; }
    const std::shared_ptr<ImageView>& imageContainerView() const { return imageContainerView_; }
    const std::shared_ptr<View>& columnsContainerView() const { return columnsContainerView_; }
    const std::vector<std::shared_ptr<View>>& columnViews() const { return columnViews_; }
    const std::vector<std::shared_ptr<KLVAttributeItemView>>& itemViews() const { return itemViews_; }
    Rect cachedBgViewFrame() const { return cachedBgViewFrame_; }

    std::string debugName() const override { return "KLVAttributesCollectionCell"; }

protected:
    void reload() override;

private:
    long columnCount() const;
    // Sets the column widths and the items' row heights for a row of `rowWidth`.
    void fitGrid(double rowWidth);

    std::shared_ptr<KLVBackgroundContentView> bgView_;
    std::shared_ptr<View> shadowView_;
    std::shared_ptr<ImageView> imageContainerView_;
    std::shared_ptr<View> columnsContainerView_;
    std::vector<std::shared_ptr<View>> columnViews_;
    std::vector<std::shared_ptr<KLVAttributeItemView>> itemViews_;
    Rect cachedBgViewFrame_;
    // The row width the grid was last fitted to; NaN before the first fit after a reload.
    double fittedWidth_;
};

}  // namespace kelvra
