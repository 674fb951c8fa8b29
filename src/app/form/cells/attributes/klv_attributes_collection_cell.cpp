/*
 * Builds the attribute table in two stages. reload() recreates the column and item views and sets
 * what doesn't depend on the row's width; fitGrid() then sets the column widths and item sizes for
 * one given width. fittedWidth_ joins the two: reload() resets it to NaN, and both sizeThatFits()
 * and layoutSubviews() refit when their width differs from it. Flexbox places the image, columns
 * and items from those numbers, while the card and its shadow take their frames from the cell's
 * bounds.
 */
#include "app/form/cells/attributes/klv_attributes_collection_cell.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "app/form/cells/klv_card_shadow.h"
#include "app/ui_foundation/gradient_views.h"
#include "app/ui_foundation/view_helpers.h"
#include "platform/ui/yoga_layout.h"

namespace kelvra {

namespace {

// Suits the finite sizes of styles and items. The column width goes through flexLengthFromDouble()
// instead, as it can be DBL_MAX, which is out of a float's range.
float f(double v) { return static_cast<float>(v); }

}  // namespace

CellClass KLVAttributesCollectionViewModel::defaultCellClass() const {
    return CellClass::of<KLVAttributesCollectionCell>("KLVAttributesCollectionCell");
}

KLVAttributesCollectionCell::KLVAttributesCollectionCell() : fittedWidth_(std::numeric_limits<double>::quiet_NaN()) {
    // The order of adding sets the stacking: shadow at the back, then the card, with the image and
    // the columns in front.
    shadowView_ = View::create<View>();
    contentView().addSubview(shadowView_);
    bgView_ = View::create<KLVBackgroundContentView>();
    contentView().addSubview(bgView_);
    imageContainerView_ = View::create<ImageView>();
    imageContainerView_->setContentMode(View::ContentMode::ScaleAspectFit);
    contentView().addSubview(imageContainerView_);
    columnsContainerView_ = View::create<View>();
    contentView().addSubview(columnsContainerView_);
}

// No view model, zero and negative counts all give 1, so callers can divide by the result.
long KLVAttributesCollectionCell::columnCount() const {
    const auto& vm = viewModel();
    const long n = vm ? vm->numberOfColumns : 0;
    return n > 0 ? n : 1;
}

double KLVAttributesCollectionCell::columnWidthForRowWidth(double rowWidth) const {
    const auto s = style();
    const KLVAttributesCollectionCellStyle fallback;
    const KLVAttributesCollectionCellStyle& st = s ? *s : fallback;
    const auto& vm = viewModel();
    // With DBL_MAX no item counts as too wide in fitGrid(), so each keeps its natural size.
    if (vm && vm->unlockColumnWidth) return DBL_MAX;
    const long n = columnCount();
    // For a 320 wide row with insets of 16, a gap of 8 and 2 columns: 320 - 16 - 8 - 16 = 280, so
    // 140 each. An image 40 wide with a gap of 12 leaves 228, so 114 each.
    double w = rowWidth - st.contentInsets.left - st.horizontalGap * (n > 1 ? n - 1 : 0) - st.contentInsets.right;
    if (vm && vm->image) w -= st.attributesImageSize.width + st.imageHorizontalGap;
    return w / static_cast<double>(n);
}

void KLVAttributesCollectionCell::reload() {
    // The old views must leave their parents before the vectors are cleared; otherwise the
    // previous grid would stay in the view tree under the new one.
    for (auto& item : itemViews_) item->removeFromSuperview();
    for (auto& column : columnViews_) column->removeFromSuperview();
    itemViews_.clear();
    columnViews_.clear();

    const auto s = style();
    // Without a style the default values apply. `st` refers to either `*s` or `fallback`, so both
    // have to live as long as it is used.
    const KLVAttributesCollectionCellStyle fallback;
    const KLVAttributesCollectionCellStyle& st = s ? *s : fallback;
    const auto vm = viewModel();

    bgView_->setCornerType(vm ? vm->bgCornerType : 0);
    bgView_->setBackgroundColor(colorOf(st.bgColor));

    const bool hasImage = vm && vm->image;
    // A row without an image clears the one set for an earlier view model. Its zero size and
    // margin below let the columns start right at the left inset.
    imageContainerView_->setImage(hasImage ? vm->image : std::nullopt);
    imageContainerView_->setRenderingMode(st.imageTintColor ? ImageRenderingMode::AlwaysTemplate
                                                            : ImageRenderingMode::Automatic);
    if (st.imageTintColor) imageContainerView_->setTintColor(*st.imageTintColor);

    // The card and its shadow are framed by hand.
    for (View* v : {static_cast<View*>(bgView_.get()), shadowView_.get()}) {
        v->yoga().setIsEnabled(true);
        // Left in the layout, these two would take up room in the row beside the image and the
        // columns.
        v->yoga().setIsIncludedInLayout(false);
    }
    YogaLayout& content = contentView().yoga();
    content.setIsEnabled(true);
    content.setFlexDirection(FlexDirection::Row);
    content.setJustifyContent(FlexJustify::FlexStart);
    klvSetPaddingInsets(content, st.contentInsets);

    YogaLayout& image = imageContainerView_->yoga();
    image.setIsEnabled(true);
    image.setWidth(hasImage ? f(st.attributesImageSize.width) : 0.f);
    image.setHeight(hasImage ? f(st.attributesImageSize.height) : 0.f);
    image.setMarginRight(hasImage ? f(st.imageHorizontalGap) : 0.f);

    YogaLayout& columns = columnsContainerView_->yoga();
    columns.setIsEnabled(true);
    columns.setFlexDirection(FlexDirection::Row);
    columns.setJustifyContent(st.needCenteredColumnsContent ? FlexJustify::SpaceAround : FlexJustify::SpaceBetween);
    columns.setFlexGrow(st.flexForWidth ? 1.f : 0.f);

    const long n = columnCount();
    for (long c = 0; c < n; ++c) {
        auto column = View::create<View>();
        YogaLayout& layout = column->yoga();
        layout.setIsEnabled(true);
        layout.setFlexDirection(FlexDirection::Column);
        layout.setJustifyContent(FlexJustify::FlexStart);
        layout.setAlignItems(st.needCenteredColumnsContent ? FlexAlign::Center : FlexAlign::FlexStart);
        layout.setFlexGrow(1);
        // The first column gets no gap, which matches the n - 1 gaps subtracted in
        // columnWidthForRowWidth().
        if (c > 0) layout.setMarginLeft(f(st.horizontalGap));
        columnViews_.push_back(column);
        columnsContainerView_->addSubview(column);
    }
    if (vm) {
        for (std::size_t i = 0; i < vm->itemViewModels.size(); ++i) {
            auto item = View::create<KLVAttributeItemView>();
            item->setViewModel(vm->itemViewModels[i]);
            item->yoga().setIsEnabled(true);
            // The item is placed as one box measured by its own size-that-fits.
            item->containerView()->yoga().setIsIncludedInLayout(false);
            // With 3 columns, items 0 to 2 form the first row and have no gap above; item 3 is the
            // first to get one.
            if (static_cast<long>(i) >= n) item->yoga().setMarginTop(f(st.verticalGap));
            itemViews_.push_back(item);
            columnViews_[i % static_cast<std::size_t>(n)]->addSubview(item);
        }
    }
    // The new items have no sizes yet, even if the row's width is the same as before. NaN is
    // unequal to every number, so the next measuring or layout pass fits them, unless the cell
    // already has a width and that happens here.
    fittedWidth_ = std::numeric_limits<double>::quiet_NaN();
    if (bounds().size.width > 0) fitGrid(bounds().size.width);
    setNeedsLayout();
}

void KLVAttributesCollectionCell::fitGrid(double rowWidth) {
    fittedWidth_ = rowWidth;
    const auto s = style();
    const bool flexForWidth = s && s->flexForWidth;
    const double W = columnWidthForRowWidth(rowWidth);
    for (auto& column : columnViews_) {
        column->yoga().setMaxWidth(flexLengthFromDouble(W));
        // Without flexForWidth an empty value replaces any width from an earlier fit, and W acts
        // just as the upper limit.
        column->yoga().setWidth(flexForWidth ? FlexValue(flexLengthFromDouble(W)) : FlexValue());
    }
    const std::size_t n = columnViews_.size();
    double rowHeight = 0;
    for (std::size_t i = 0; i < itemViews_.size(); ++i) {
        // An item takes its natural width, at most the column width, and the height it needs there.
        KLVAttributeItemView& item = *itemViews_[i];
        // An item 200 wide in a 140 wide column is measured again at 140, since its text may wrap
        // and need more height than the first measurement gave.
        Size fit = item.sizeThatFits(Size(DBL_MAX, DBL_MAX));
        if (fit.width > W) fit = Size(W, item.sizeThatFits(Size(W, DBL_MAX)).height);
        item.yoga().setWidth(f(fit.width));
        rowHeight = std::max(rowHeight, fit.height);
        // Items exist only after reload() has made at least one column, so n isn't zero here.
        const std::size_t c = i % n;
        // A row ends at its last column or at the last item. With 3 columns and 5 items that is at
        // i = 2 and i = 4; at 4, c is 1, so k runs over items 3 and 4.
        if ((i + 1) % n == 0 || i + 1 == itemViews_.size()) {
            for (std::size_t k = i - c; k <= i; ++k) itemViews_[k]->yoga().setHeight(f(rowHeight));
            rowHeight = 0;
        }
    }
}

Size KLVAttributesCollectionCell::sizeThatFits(Size size) const {
    // Measuring writes sizes into the flexbox nodes, which is why a const method needs a mutable
    // cell.
    auto& self = const_cast<KLVAttributesCollectionCell&>(*this);
    if (size.width != fittedWidth_) self.fitGrid(size.width);
    const Size fit = self.contentView().yoga().calculateLayoutWithSize(Size(size.width, DBL_MAX));
    return {size.width, fit.height};
}

void KLVAttributesCollectionCell::layoutSubviews() {
    KLVFormCell::layoutSubviews();
    const Rect B = bounds();
    // The final width can differ from the measured one. The refit has to come before the layout is
    // applied, or the items would be placed with sizes for the other width.
    if (B.size.width != fittedWidth_) fitGrid(B.size.width);
    contentView().yoga().applyLayoutPreservingOrigin(true);

    const auto s = style();
    const KLVAttributesCollectionCellStyle fallback;
    const KLVAttributesCollectionCellStyle& st = s ? *s : fallback;
    const Rect card = B.inset(st.bgContentInsets);
    bgView_->setFrame(card);

    // The shadow reads the view model's own style.
    const auto& vm = viewModel();
    // Without a view model or a style of its own, `drop` is false and both offsets are -10.
    const auto own = vm ? vm->style : nullptr;
    const bool drop = own && own->dropBgShadow;
    const double top = own && own->bgContentInsets.top != 0 ? 3.5 : -10;
    const double bottom = own && own->bgContentInsets.bottom != 0 ? 0 : -10;
    KLVCardShadow::update(*shadowView_, B, card, drop, {top, bottom}, cachedBgViewFrame_);
}

}  // namespace kelvra
