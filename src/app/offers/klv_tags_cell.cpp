/*
 * Shows a title above a block of tags and tells the collection view how high that row must be. A
 * new view model or style ends in reload, which refills both subviews. The section controller
 * sizes the row with a prototype cell and shows it with a dequeued one, giving both the same view
 * model and the default style, so that the measured height suits what is displayed. Sizing and
 * layout repeat the same inset and gap arithmetic and must be changed together.
 */
#include "app/offers/klv_tags_cell.h"

#include <algorithm>
#include <limits>

#include "app/ui_foundation/attributed_strings.h"

namespace kelvra {
namespace {
const CellClass& tagsCellClass() {
    static const CellClass cellClass = CellClass::of<KLVTagsCell>("KLVTagsCell");
    return cellClass;
}
}  // namespace

KLVTagsCell::KLVTagsCell() {
    titleLabel_ = View::create<Label>();
    tagsView_ = View::create<KLVSpecialOfferTagsView>();
    contentView().addSubview(titleLabel_);
    contentView().addSubview(tagsView_);
}

void KLVTagsCell::setViewModel(const std::shared_ptr<KLVTagsViewModel>& viewModel) {
    // Compares the pointers, not the contents: setting the same object again after editing it does
    // not reload here.
    if (viewModel == viewModel_) return;
    viewModel_ = viewModel;
    reload();
}

void KLVTagsCell::setStyle(const KLVTagsCellStyle::Ref& style) {
    if (style == style_) return;
    style_ = style;
    tagsView_->setStyle(style_ ? style_->tagsStyle : nullptr);
    reload();
}

void KLVTagsCell::reload() {
    titleLabel_->setAttributedText(
        KLVAttributedString(viewModel_ ? viewModel_->title : std::nullopt, style_ ? style_->titleAttributes : nullptr));
    // Without a view model the empty list removes the labels of the previous row, which matters
    // when a cell is reused.
    tagsView_->setTags(viewModel_ ? viewModel_->tags : std::vector<std::string>{});
    setNeedsLayout();
}

Size KLVTagsCell::sizeThatFits(Size size) const {
    const EdgeInsets in = style_ ? style_->contentInsets : EdgeInsets{};
    const double gap = style_ ? style_->verticalGap : 0;
    const double w = size.width - in.left - in.right;
    const double unbounded = std::numeric_limits<double>::max();
    const double lh = titleLabel_->sizeThatFits(Size(w, unbounded)).height;
    const double th = tagsView_->sizeThatFits(Size(w, unbounded)).height;
    // The width comes back as given; only the height is measured. With insets of 8 above and
    // below, a title 20 high, a gap of 6 and tags 44 high, the result is 86.
    return {size.width, in.top + lh + gap + th + in.bottom};
}

void KLVTagsCell::layoutSubviews() {
    CollectionViewCell::layoutSubviews();
    const EdgeInsets in = style_ ? style_->contentInsets : EdgeInsets{};
    const double gap = style_ ? style_->verticalGap : 0;
    const Rect b = bounds();
    const double w = b.size.width - in.left - in.right;
    const Size title = titleLabel_->sizeThatFits(Size(w, std::numeric_limits<double>::max()));
    titleLabel_->setFrame(Rect(in.left, in.top, std::min(title.width, w), title.height));
    // The tags get the height that is left, never less than 0. With the same insets, title and gap
    // in a cell 60 high, that is 60 - 8 - 8 - 20 - 6 = 18.
    tagsView_->setFrame(Rect(in.left, in.top + title.height + gap, w,
                             std::max(0.0, b.size.height - in.top - in.bottom - title.height - gap)));
}

Size KLVTagsSectionController::sizeForItemAtIndex(long /*index*/) {
    auto* context = collectionContext();
    if (!context) return {};
    auto prototype = std::dynamic_pointer_cast<KLVTagsCell>(prototypeCellForClass(tagsCellClass()));
    if (!prototype) return {};
    // A view model of another type becomes null in the cast, and the cell is then measured with no
    // title text and no tags.
    prototype->setViewModel(std::dynamic_pointer_cast<KLVTagsViewModel>(viewModel()));
    prototype->setStyle(KLVTagsCellStyle::defaultStyle());
    const double width = context->containerSize().width;
    return {width, prototype->sizeThatFits(Size(width, std::numeric_limits<double>::max())).height};
}

std::shared_ptr<CollectionViewCell> KLVTagsSectionController::cellForItemAtIndex(long index) {
    if (!collectionContext()) return nullptr;
    auto cell = std::dynamic_pointer_cast<KLVTagsCell>(
        collectionContext()->dequeueReusableCellOfClass(tagsCellClass(), *this, index));
    if (!cell) return nullptr;
    cell->setViewModel(std::dynamic_pointer_cast<KLVTagsViewModel>(viewModel()));
    cell->setStyle(KLVTagsCellStyle::defaultStyle());
    return cell;
}

}  // namespace kelvra
