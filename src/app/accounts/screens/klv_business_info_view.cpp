/*
 * Builds a static information panel from a picture, a title and a text, and sizes it with a
 * flexbox. The constructor first creates the subviews and then sets their box rules; measuring and
 * layout later run that same box, so a height reported to the parent matches what is drawn at that
 * width. After the box has placed the children, layout moves the picture once more, by hand.
 */
#include "app/accounts/screens/klv_business_info_view.h"

#include <cfloat>

#include "app/styles/images.h"
#include "app/styles/style_values.h"
#include "app/ui_foundation/attributed_strings.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/text.h"
#include "platform/ui/yoga_layout.h"

namespace kelvra {

KLVBusinessInfoView::KLVBusinessInfoView(const Rect& frame) : View(frame) {
    p_setupViews();
    // Must follow p_setupViews(), because it dereferences the subviews created there.
    p_setupLayout();
}

void KLVBusinessInfoView::p_setupViews() {
    headerImageView_ = View::create<ImageView>();
    headerImageView_->setImage(imageNamed("business_info_header"));
    headerImageView_->setContentMode(ContentMode::ScaleAspectFit);

    titleLabel_ = View::create<Label>();
    titleLabel_->setText(text::uppercase(localizedString("text_title_what_is_business_profile")));
    titleLabel_->setNumberOfLines(1);
    titleLabel_->setAdjustsFontSizeToFitWidth(true);
    // The title stays on one line, so a long translation shrinks, down to a tenth of the font
    // size, instead of wrapping.
    titleLabel_->setMinimumScaleFactor(0.1);
    titleLabel_->setTextColor(Color::whiteColor());
    // The font lookup may yield nothing; the label then keeps its default font.
    if (const auto font = ztmSemiboldFontOfSize(16)) titleLabel_->setFont(*font);
    titleLabel_->setTextAlignment(TextAlignment::Center);

    descriptionLabel_ = View::create<Label>();
    descriptionLabel_->setNumberOfLines(0);
    const auto attributes = textAttributes(ztmFontOfSize(14), makeColor(Color::whiteColor()), paragraphStyle(3));
    descriptionLabel_->setAttributedText(
        klv_stringWithString(localizedString("text_what_is_business_profile"), attributes.get()));

    addSubview(headerImageView_);
    addSubview(titleLabel_);
    addSubview(descriptionLabel_);
}

void KLVBusinessInfoView::p_setupLayout() {
    YogaLayout& box = yoga();
    box.setIsEnabled(true);
    box.setFlexDirection(FlexDirection::Column);
    box.setJustifyContent(FlexJustify::Center);
    box.setAlignItems(FlexAlign::Center);
    // With a width of 320 this leaves 320 - 2 * 23 = 274 for the children, and the labels' own
    // padding of 15 takes another 30 from their text.
    box.setPadding(23);

    YogaLayout& header = headerImageView_->yoga();
    header.setIsEnabled(true);
    header.setMaxHeight(static_cast<float>(kHeaderMaxHeight));
    header.setMarginTop(15);
    header.setMarginBottom(30);

    for (Label* label : {titleLabel_.get(), descriptionLabel_.get()}) {
        label->yoga().setIsEnabled(true);
        label->yoga().setPadding(15);
    }
}

Size KLVBusinessInfoView::sizeThatFits(Size size) const {
    // yoga() is not const, hence the cast; the pass calculates sizes and leaves applying the
    // frames to layoutSubviews().
    auto& self = const_cast<KLVBusinessInfoView&>(*this);
    // The practically unlimited height lets the description take as many lines as the width
    // demands.
    const Size fit = self.yoga().calculateLayoutWithSize(Size(size.width, DBL_MAX));
    return {size.width, fit.height};
}

void KLVBusinessInfoView::layoutSubviews() {
    View::layoutSubviews();
    yoga().applyLayoutPreservingOrigin(true);
    // The header sits centred in the space above the title.
    Rect header = headerImageView_->frame();
    // Needs the frames just applied. With a header 100 high at the natural height, the title
    // starts at 23 + 15 + 100 + 30 = 168, so the header moves from 38 to (168 - 100) / 2 = 34.
    header.origin.y = (titleLabel_->frame().origin.y - header.size.height) / 2;
    headerImageView_->setFrame(header);
}

}  // namespace kelvra
