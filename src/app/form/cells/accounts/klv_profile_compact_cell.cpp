/*
 * Shows a profile row: an avatar beside either the name and details or a log-in row. The views are
 * built once in the constructor; reload() then fills them from the view model and style, chooses
 * which of the two blocks is visible and repeats the layout setup. Measuring and placing both rest
 * on the same Yoga tree, so the height is right only for the content last reloaded.
 * layoutSubviews() applies that tree first and then sets what depends on the resulting frames: the
 * avatar's rounding, the line and the shadow.
 */
#include "app/form/cells/accounts/klv_profile_compact_cell.h"

#include <cfloat>
#include <cmath>

#include "app/form/cells/klv_card_shadow.h"
#include "app/styles/app_theme.h"
#include "app/ui_foundation/attributed_strings.h"
#include "app/ui_foundation/screens/klv_image_ref.h"
#include "app/ui_foundation/view_helpers.h"
#include "platform/foundation/localized_strings.h"
#include "platform/ui/yoga_layout.h"

namespace kelvra {

KLVProfileCompactCell::KLVProfileCompactCell() { p_setupViews(); }

KLVProfileCompactCell::~KLVProfileCompactCell() {
    // The reference is null until the first reload(). Cancelling here ends interest in an image
    // that no longer has a cell to appear in.
    if (avatarImageRef_) avatarImageRef_->cancelLoading();
}

void KLVProfileCompactCell::p_setupViews() {
    shadowView_ = View::create<View>();
    shadowView_->setClipsToBounds(true);
    shadowView_->setUserInteractionEnabled(false);
    avatarImageView_ = View::create<ImageView>();
    avatarImageView_->setContentMode(ContentMode::ScaleAspectFill);
    avatarImageView_->setClipsToBounds(true);
    labelsContainer_ = View::create<View>();
    nameLabel_ = View::create<Label>();
    nameLabel_->setNumberOfLines(1);
    detailsLabel_ = View::create<Label>();
    detailsLabel_->setNumberOfLines(0);
    labelsContainer_->addSubview(nameLabel_);
    labelsContainer_->addSubview(detailsLabel_);
    loginContainer_ = View::create<View>();
    loginLabel_ = View::create<Label>();
    loginLabel_->setTextAlignment(TextAlignment::Left);
    loginArrowView_ = View::create<ImageView>();
    loginContainer_->addSubview(loginLabel_);
    loginContainer_->addSubview(loginArrowView_);
    line_ = View::create<View>();
    // The shadow view is added first so that it lies beneath the others. The cast is needed
    // because a braced list in a range-for must hold a single type, and the avatar is a shared_ptr
    // to ImageView.
    for (const auto& v : {shadowView_, std::static_pointer_cast<View>(avatarImageView_), labelsContainer_,
                          loginContainer_, line_}) {
        contentView().addSubview(v);
    }
    p_setupLayout();
}

// Runs from the constructor and again from every reload(), so each setting is assigned outright
// and nothing accumulates. Without a style the insets and the gap are zero.
void KLVProfileCompactCell::p_setupLayout() {
    const auto s = style();
    const EdgeInsets insets = s ? s->contentInsets : EdgeInsets();
    const float gap = static_cast<float>(s ? s->imageRightGap : 0);

    YogaLayout& content = contentView().yoga();
    content.setIsEnabled(true);
    content.setFlexDirection(FlexDirection::Row);
    content.setJustifyContent(FlexJustify::Center);
    content.setFlexShrink(1);
    klvSetPaddingInsets(content, insets);

    // These two get their frames by hand in layoutSubviews(); included in the layout, they would
    // take up room in the row.
    for (View* v : {shadowView_.get(), line_.get()}) {
        v->yoga().setIsEnabled(true);
        v->yoga().setIsIncludedInLayout(false);
    }

    YogaLayout& avatar = avatarImageView_->yoga();
    avatar.setIsEnabled(true);
    avatar.setWidth(static_cast<float>(kAvatarSide));
    avatar.setHeight(static_cast<float>(kAvatarSide));  // square
    avatar.setMarginRight(gap);

    YogaLayout& labels = labelsContainer_->yoga();
    labels.setIsEnabled(true);
    // The labels and the log-in row both grow, so whichever is included takes the width left
    // beside the avatar.
    labels.setFlexGrow(1);
    labels.setFlexShrink(1);
    labels.setFlexDirection(FlexDirection::Column);
    labels.setJustifyContent(FlexJustify::FlexStart);
    labels.setAlignSelf(FlexAlign::Center);
    // Hiding a view does not by itself free its space here, so inclusion is copied from the hidden
    // flag. The flag must therefore be set before this method runs.
    labels.setIsIncludedInLayout(!labelsContainer_->isHidden());

    nameLabel_->yoga().setIsEnabled(true);
    nameLabel_->yoga().setFlexGrow(0);
    nameLabel_->yoga().setFlexShrink(1);
    detailsLabel_->yoga().setIsEnabled(true);
    detailsLabel_->yoga().setFlexGrow(0);
    detailsLabel_->yoga().setFlexShrink(1);
    detailsLabel_->yoga().setMarginTop(3);

    YogaLayout& login = loginContainer_->yoga();
    login.setIsEnabled(true);
    login.setFlexGrow(1);
    // A long log-in text shrinks the row instead of pushing the avatar out of the cell.
    login.setFlexShrink(1);
    // The gap counts twice in the log-in row: as the avatar's margin outside the background, and
    // as padding inside it. With a gap of 12 the background starts 12 after the avatar and the
    // text at least 24 after it.
    login.setPaddingLeft(gap);
    login.setFlexDirection(FlexDirection::Row);
    login.setJustifyContent(FlexJustify::Center);
    login.setIsIncludedInLayout(!loginContainer_->isHidden());

    loginLabel_->yoga().setIsEnabled(true);
    loginLabel_->yoga().setFlexGrow(0);
    loginLabel_->yoga().setFlexShrink(1);
    loginLabel_->yoga().setMarginRight(10);
    loginLabel_->yoga().setAlignSelf(FlexAlign::Center);
    loginArrowView_->yoga().setIsEnabled(true);
    loginArrowView_->yoga().setFlexGrow(0);
    loginArrowView_->yoga().setAlignSelf(FlexAlign::Center);
}

void KLVProfileCompactCell::reload() {
    const auto vm = viewModel();
    const auto s = style();

    // Must come before the reference is replaced; otherwise a load started for the previous view
    // model could still deliver its image into this same avatar view.
    if (avatarImageRef_) avatarImageRef_->cancelLoading();
    const std::optional<Image> placeholder = s ? s->placeholderImage : std::nullopt;
    auto placeholderRef = std::make_shared<KLVImageRefImage>(placeholder);
    if (vm && vm->imageURL) {
        avatarImageRef_ = std::make_shared<KLVImageRefMulticast>(std::vector<std::shared_ptr<KLVImageRefI>>{
            std::make_shared<KLVImageRefUrl>(*vm->imageURL), placeholderRef});
    } else {
        avatarImageRef_ = placeholderRef;
    }
    // A prototype cell skips the load. Its height is unaffected, because the avatar has a fixed
    // width and height whatever the image.
    if (!isPrototypeCell()) {
        // The block holds the image view weakly, so a pending load does not keep it alive and an
        // image arriving after its end is dropped.
        std::weak_ptr<ImageView> avatar = avatarImageView_;
        avatarImageRef_->imageWithSuccessBlock(
            [avatar](const std::optional<Image>& image) {
                if (auto view = avatar.lock()) view->setImage(image);
            },
            nullptr);
    }

    // Both texts are set even when there is no value, so that a reused cell does not keep the
    // previous profile's text.
    nameLabel_->setAttributedText(klv_stringWithString(
        vm ? std::optional<std::string_view>(vm->fullname) : std::nullopt, s ? s->nameAttributes.get() : nullptr));
    detailsLabel_->setAttributedText(
        klv_stringWithString(vm && vm->details ? std::optional<std::string_view>(*vm->details) : std::nullopt,
                             s ? s->detailsAttributes.get() : nullptr));

    // Exactly one of the two blocks is visible. Without a view model it is the labels, with no
    // text.
    const bool canLogin = vm && vm->canLogin;
    loginContainer_->setHidden(!canLogin);
    labelsContainer_->setHidden(canLogin);

    loginLabel_->setAttributedText(
        klv_stringWithString(localizedString(kLoginTextKey), s ? s->buttonAttributes.get() : nullptr));
    loginLabel_->setTextAlignment(TextAlignment::Left);
    loginContainer_->setBackgroundColor(s ? colorOf(s->loginBgColor) : std::nullopt);
    loginContainer_->layer().setCornerRadius(KLVAppTheme::defaultTheme()->contentCornerRadius());

    line_->setBackgroundColor(s ? colorOf(s->lineColor) : std::nullopt);
    loginArrowView_->setImage(s ? s->loginArrowImage : std::nullopt);

    // Has to follow the setHidden() calls above, whose flags it reads, and it also picks up the
    // insets and gap of a changed style.
    p_setupLayout();
    setNeedsLayout();
}

Size KLVProfileCompactCell::sizeThatFits(Size size) const {
    auto& self = const_cast<KLVProfileCompactCell&>(*this);
    // The width is fixed and the height left practically unbounded, so Yoga wraps the details text
    // at that width and reports the height needed. The given width is returned even if the content
    // is narrower.
    const Size fit = self.contentView().yoga().calculateLayoutWithSize(Size(size.width, DBL_MAX));
    return {size.width, fit.height};
}

void KLVProfileCompactCell::layoutSubviews() {
    KLVFormCell::layoutSubviews();
    contentView().yoga().applyLayoutPreservingOrigin(true);
    // Reads the frame that Yoga has just applied; half the height of the square avatar makes it a
    // circle, rounded down, so a side of 45 would give 22.
    avatarImageView_->layer().setCornerRadius(std::floor(avatarImageView_->frame().size.height / 2));

    const Rect B = bounds();
    // The line sits inside the bottom edge: in a cell 80 high, a line of 1 starts at 79. Without a
    // style its height is zero and nothing shows.
    const double lineHeight = style() ? style()->lineHeight : 0;
    line_->setFrame(Rect(0, B.size.height - lineHeight, B.size.width, lineHeight));

    // The shadow follows the view model's own style, and only under a visible log-in row.
    const auto vm = viewModel();
    const bool drops = vm && vm->style && vm->style->dropBgShadow && vm->canLogin;
    // Called on every pass, also when `drops` is false, so the helper learns when the shadow no
    // longer applies. It needs the log-in row's frame from the Yoga pass above.
    KLVCardShadow::update(*shadowView_, B, loginContainer_->frame(), drops, {3, 0}, cachedBgViewFrame_);
}

}  // namespace kelvra
