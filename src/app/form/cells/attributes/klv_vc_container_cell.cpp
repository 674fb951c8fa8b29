/*
 * Hosts a view controller's view inside a row and hands it over as cells are reused.
 * setViewModel() parks the previous view model in a member while the base class stores the new one
 * and calls reload(), which can then take out the old view before adding the new one.
 * layoutSubviews() touches the hosted view only while it sits in this cell's content view, so a
 * cell that has lost it to another leaves its frame alone.
 */
#include "app/form/cells/attributes/klv_vc_container_cell.h"

#include "app/form/cells/klv_card_shadow.h"
#include "app/ui_foundation/gradient_views.h"

namespace kelvra {

namespace {

}  // namespace

CellClass KLVVcContainerViewModel::defaultCellClass() const {
    return CellClass::of<KLVVcContainerCell>("KLVVcContainerCell");
}

KLVVcContainerCell::KLVVcContainerCell() {
    shadowView_ = View::create<View>();
    contentView().addSubview(shadowView_);
    bgView_ = View::create<KLVBackgroundContentView>();
    contentView().addSubview(bgView_);
    topRightImageView_ = View::create<ImageView>();
    addSubview(topRightImageView_);
}

std::shared_ptr<View> KLVVcContainerCell::hostedView(const std::shared_ptr<KLVVcContainerViewModel>& vm) {
    return vm && vm->vc ? vm->vc->view() : nullptr;
}

void KLVVcContainerCell::setViewModel(const KLVBaseViewModelPtr& viewModel) {
    if (viewModel == baseViewModel()) return;
    const auto old = this->viewModel();
    // The base stores the object and runs reload(); the previous view model is handed over here.
    pendingOld_ = old;
    hasPendingOld_ = true;
    KLVFormCell::setViewModel(viewModel);
    // Cleared so that a later reload() removes nothing; the reset below keeps the cell from
    // holding the previous view model alive.
    hasPendingOld_ = false;
    pendingOld_.reset();
}

void KLVVcContainerCell::reload() {
    reloadWithOld(hasPendingOld_ ? pendingOld_ : nullptr);
}

void KLVVcContainerCell::reloadWithOld(const std::shared_ptr<KLVVcContainerViewModel>& old) {
    // A sizing prototype stops before hostedView(), so it neither asks for the view nor pulls it
    // out of a visible cell.
    if (isPrototypeCell()) return;
    View& content = contentView();
    // isViewLoaded() comes first so that view() is not called just to remove a view that was never
    // created. When both view models share a controller, its view is removed here and added again
    // below.
    if (old && old->vc && old->vc->isViewLoaded()) {
        auto oldView = old->vc->view();
        if (oldView->superview() == &content) oldView->removeFromSuperview();
    }
    if (auto view = hostedView(viewModel()); view && view->superview() != &content) {
        content.addSubview(view);
        setNeedsLayout();
    }
    const auto s = style();
    bgView_->setBackgroundColor(s ? colorOf(s->bgContentColor) : std::nullopt);
    bgView_->setCornerType(s ? s->contentBGCornerType : 0);

    const auto vm = viewModel();
    const ColorRef tint = s ? s->topRightImageTintColor : nullptr;
    topRightImageView_->setImage(vm ? vm->topRightImage : std::nullopt);
    // A tint needs template mode to colour the image; without one the mode goes back to Automatic,
    // undoing what an earlier style set.
    topRightImageView_->setRenderingMode(tint ? ImageRenderingMode::AlwaysTemplate : ImageRenderingMode::Automatic);
    topRightImageView_->setTintColor(colorOf(tint));
    setNeedsLayout();
}

Size KLVVcContainerCell::sizeThatFits(Size size) const {
    const auto s = style();
    return {size.width, s ? s->height : 0};
}

void KLVVcContainerCell::layoutSubviews() {
    KLVFormCell::layoutSubviews();
    const Rect B = bounds();
    const auto s = style();
    const KLVVcContainerCellStyle fallback;
    const KLVVcContainerCellStyle& st = s ? *s : fallback;
    const Rect card = B.inset(st.bgContentInsets);
    bgView_->setFrame(card);
    contentView().layer().setCornerRadius(st.cornerRadius);
    contentView().setClipsToBounds(true);

    const Rect H = B.inset(st.contentInsets);
    const auto vm = viewModel();
    if (auto view = vm && vm->vc && vm->vc->isViewLoaded() ? vm->vc->view() : nullptr;
        view && view->superview() == &contentView()) {
        view->setFrame(H);
        view->layer().setCornerRadius(st.cornerRadius);
        view->setClipsToBounds(true);
    }
    const Size image = topRightImageView_->sizeThatFits(B.size);
    // With the hosted area ending at x 350, an image 24 wide and a right inset of 8, the image
    // starts at 318.
    topRightImageView_->setFrame(Rect(H.maxX() - image.width - st.topRightImageInsets.right,
                                      H.minY() + st.topRightImageInsets.top, image.width, image.height));

    // The shadow follows the view model's own style only.
    const auto own = vm ? vm->style : nullptr;
    const bool drop = own && own->dropBgShadow;
    KLVCardShadow::Appearance shadow;
    if (own) shadow = {own->shadowRadius, static_cast<double>(static_cast<float>(own->shadowOpacity)),
                       colorOf(own->shadowColor)};
    KLVCardShadow::update(*shadowView_, B, card, drop, {3.5, 0}, cachedBgViewFrame_, shadow);
}

}  // namespace kelvra
