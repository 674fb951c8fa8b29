#include "app/form/cells/accounts/klv_profile_compact_cell.h"

#include <algorithm>

#include "app/ui_foundation/attributed_strings.h"
#include "app/ui_foundation/web_image.h"
#include "platform/foundation/localized_strings.h"

namespace kelvra {

KLVProfileCompactCell::KLVProfileCompactCell() {
    avatarView_ = View::create<ImageView>();
    avatarView_->setContentMode(ContentMode::ScaleAspectFill);
    avatarView_->setClipsToBounds(true);
    nameLabel_ = View::create<Label>();
    detailsLabel_ = View::create<Label>();
    lineView_ = View::create<View>();
    for (const auto& v : {std::static_pointer_cast<View>(avatarView_), std::static_pointer_cast<View>(nameLabel_),
                          std::static_pointer_cast<View>(detailsLabel_), lineView_}) {
        contentView().addSubview(v);
    }
}

KLVProfileCompactCell::~KLVProfileCompactCell() { klv_cancelImageLoad(*avatarView_); }

void KLVProfileCompactCell::reload() {
    auto vm = viewModel();
    auto s = style();
    const TextAttributes* nameAttributes = s && s->nameAttributes ? s->nameAttributes.get() : nullptr;
    nameLabel_->setAttributedText(klv_stringWithString(vm ? std::optional<std::string_view>(vm->fullname) : std::nullopt,
                                                       nameAttributes));
    std::optional<std::string> details = vm ? vm->details : std::nullopt;
    const TextAttributes* detailsAttributes = s ? s->detailsAttributes.get() : nullptr;
    if (vm && vm->canLogin) {
        const std::string hint = localizedString(kLoginTextKey);
        if (hint != kLoginTextKey) details = hint;
        if (s && s->loginAttributes) detailsAttributes = s->loginAttributes.get();
    }
    detailsLabel_->setAttributedText(
        klv_stringWithString(details ? std::optional<std::string_view>(*details) : std::nullopt, detailsAttributes));
    detailsLabel_->setHidden(!details || details->empty());
    avatarView_->setBackgroundColor(s && s->avatarBgColor ? std::optional<Color>(*s->avatarBgColor) : std::nullopt);
    lineView_->setBackgroundColor(s && s->bottomLineColor ? std::optional<Color>(*s->bottomLineColor) : std::nullopt);
    lineView_->setHidden(!s || !s->bottomLineColor);
    const std::optional<Image> placeholder = s ? s->avatarPlaceholder : std::nullopt;
    if (vm && vm->imageURL && !isPrototypeCell()) {
        klv_setImageWithURL(*avatarView_, *vm->imageURL, placeholder);
    } else {
        klv_cancelImageLoad(*avatarView_);
        avatarView_->setImage(placeholder);
    }
    setNeedsLayout();
}

Size KLVProfileCompactCell::sizeThatFits(Size size) const {
    auto s = style();
    return {size.width, s ? s->height : 0};
}

void KLVProfileCompactCell::layoutSubviews() {
    KLVFormCell::layoutSubviews();
    auto s = style();
    if (!s) return;
    const Rect b = contentView().bounds();
    const EdgeInsets in = s->contentInsets;
    const double avatarY = in.top + (b.size.height - in.top - in.bottom - s->avatarSize) / 2;
    avatarView_->setFrame(Rect(in.left, avatarY, s->avatarSize, s->avatarSize));
    avatarView_->layer().setCornerRadius(s->avatarSize / 2);
    const double x = in.left + s->avatarSize + s->avatarGap;
    const double width = std::max(0.0, b.size.width - x - in.right);
    const double nameH = nameLabel_->sizeThatFits(Size(width, b.size.height)).height;
    const double detailsH = detailsLabel_->isHidden() ? 0 : detailsLabel_->sizeThatFits(Size(width, b.size.height)).height;
    const double gap = detailsH > 0 ? 2 : 0;
    const double top = avatarY + (s->avatarSize - nameH - gap - detailsH) / 2;
    nameLabel_->setFrame(Rect(x, top, width, nameH));
    detailsLabel_->setFrame(Rect(x, top + nameH + gap, width, detailsH));
    lineView_->setFrame(Rect(25, b.size.height - 0.5, b.size.width - 40, 0.5));
}

}  // namespace kelvra
