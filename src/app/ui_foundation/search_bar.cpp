#include "app/ui_foundation/search_bar.h"

#include "app/styles/app_theme.h"
#include "app/ui_foundation/fonts.h"

namespace kelvra {

namespace {
Color tintOfTheme() {
    auto theme = KLVAppTheme::colorTheme();
    return theme && theme->mainTintColor ? *theme->mainTintColor : Color::whiteColor();
}
}  // namespace

KLVSearchBar::KLVSearchBar() : textField_(View::create<TextField>()), searchIcon_(View::create<ImageView>()) {
    searchIcon_->setContentMode(ContentMode::ScaleAspectFit);
    searchIcon_->setImage(Image::namedOrPlaceholder("main_search_icon"));
    addSubview(searchIcon_);
    addSubview(textField_);
    configureClearDesign();
}

void KLVSearchBar::configureClearDesign() {
    const Color tint = tintOfTheme();
    setBackgroundColor(Color::clearColor());
    setTintColor(tint);
    textField_->setBackgroundColor(Color::clearColor());
    if (auto font = ztmFontOfSize(14)) textField_->setFont(*font);
    textField_->setTextColor(tint);
    restyle();
}

void KLVSearchBar::setSearchIconHidden(bool hidden) {
    if (hidden == searchIconHidden_) return;
    searchIconHidden_ = hidden;
    setNeedsLayout();
}

void KLVSearchBar::setPlaceholder(const std::string& placeholder) {
    placeholder_ = placeholder;
    restyle();
}

void KLVSearchBar::restyle() {
    const Color tint = tintOfTheme();
    textField_->setBackgroundColor(Color::clearColor());
    searchIcon_->setHidden(searchIconHidden_);
    searchIcon_->setTintColor(tintColor());
    TextAttributes attributes;
    attributes.font = ztmFontOfSize(14);
    attributes.foregroundColor = tint.withAlpha(0.7);
    textField_->setAttributedPlaceholder(AttributedString(placeholder_, attributes));
}

void KLVSearchBar::layoutSubviews() {
    View::layoutSubviews();
    restyle();
    const Size size = bounds().size;
    double x = 0;
    if (!searchIconHidden_) {
        searchIcon_->setFrame(Rect(0, (size.height - kIconSize) / 2, kIconSize, kIconSize));
        x = kIconSize + kIconGap;
    }
    textField_->setFrame(Rect(x, 0, std::max(0.0, size.width - x), size.height));
}

Size KLVSearchBar::sizeThatFits(Size size) const { return Size(size.width, kHeight); }

}  // namespace kelvra
