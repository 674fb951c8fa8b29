/*
 * Restyles the platform's search bar by walking its whole view tree on each layout pass and
 * changing the parts it recognises by type. The platform's layout runs first and the walk follows,
 * so the look set here has the last word. The icon flag is only stored by its setter and takes
 * effect in the layout pass that the setter requests.
 */
#include "app/ui_foundation/search_bar.h"

#include "app/styles/app_theme.h"
#include "app/ui_foundation/control_design.h"
#include "app/styles/fonts.h"
#include "platform/ui/label.h"

namespace kelvra {

namespace {
// The placeholder's colour: the theme's tint at 70 %.
Color placeholderColor() {
    // Without a theme, or with a theme that has no main tint, the colour is white, still at 70 %.
    auto theme = KLVAppTheme::colorTheme();
    return (theme && theme->mainTintColor ? *theme->mainTintColor : Color::whiteColor()).withAlpha(0.7);
}
}  // namespace

KLVSearchBar::KLVSearchBar() {
    setSearchTextPositionAdjustment(Size(0, 0));
    klvConfigureClearDesign(*this);
}

void KLVSearchBar::setSearchIconHidden(bool hidden) {
    if (hidden == searchIconHidden_) return;
    searchIconHidden_ = hidden;
    setNeedsLayout();
}

void KLVSearchBar::layoutSubviews() {
    SearchBar::layoutSubviews();
    handleSubviews(*this);
}

// Depth first: each subview's own subtree, then the subview.
void KLVSearchBar::handleSubviews(View& view) {
    // A copy of the list: handling a subview can take the icon out of the hierarchy, and the
    // iteration must not depend on a list that changes meanwhile.
    const auto subviews = view.subviews();
    for (const auto& sub : subviews) {
        handleSubviews(*sub);
        handle(*sub);
    }
}

void KLVSearchBar::handle(View& view) {
    if (auto* background = dynamic_cast<SearchBarBackground*>(&view)) {
        background->setHidden(true);
        background->setBackgroundColor(Color::clearColor());
    } else if (auto* field = dynamic_cast<SearchBarTextField*>(&view)) {
        field->setBackgroundColor(Color::clearColor());
        field->setLeftViewMode(searchIconHidden_ ? TextFieldViewMode::Never : TextFieldViewMode::Always);
        // A visible icon takes the bar's full tint, not the 70 % of the placeholder.
        if (const auto& icon = field->leftView()) {
            if (searchIconHidden_) icon->removeFromSuperview();
            else icon->setTintColor(tintColor());
        }
        // The placeholder is drawn by the field: it takes the label look here.
        TextAttributes attributes;
        attributes.font = ztmFontOfSize(14);
        attributes.foregroundColor = placeholderColor();
        field->setAttributedPlaceholder(AttributedString(placeholder(), attributes));
    } else if (auto* label = dynamic_cast<Label*>(&view)) {
        // Without a font from ztmFontOfSize() the label keeps its own.
        if (auto font = ztmFontOfSize(14)) label->setFont(*font);
        label->setTextColor(placeholderColor());
    }
}

}  // namespace kelvra
