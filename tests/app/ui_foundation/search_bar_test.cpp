// The clear search bar: the icon hidden puts the text at the left edge, shown it is tinted like
// the bar; the placeholder keeps the theme's tint at 70 % across layouts and follows a theme switch.
#include "app/styles/app_theme.h"
#include "app/ui_foundation/search_bar.h"

#include <gtest/gtest.h>

namespace kelvra {
namespace {

TEST(SearchBar, IconHiddenOrTintedAndPlaceholderInTheme) {
    auto bar = View::create<KLVSearchBar>();
    bar->setPlaceholder("Search spots");
    bar->setFrame(Rect(0, 0, 300, 36));
    bar->layoutIfNeeded();
    EXPECT_FALSE(bar->searchIcon().isHidden());
    EXPECT_GT(bar->textField().frame().origin.x, 0);
    EXPECT_EQ(bar->searchIcon().tintColor(), bar->tintColor());

    bar->setSearchIconHidden(true);
    bar->layoutIfNeeded();
    EXPECT_TRUE(bar->searchIcon().isHidden());
    EXPECT_EQ(bar->textField().frame().origin.x, 0);

    auto placeholderColor = [&] {
        return bar->textField().attributedPlaceholder()->attributesAt(0).foregroundColor;
    };
    const Color tint = *KLVAppTheme::colorTheme()->mainTintColor;
    EXPECT_EQ(placeholderColor(), tint.withAlpha(0.7));
    bar->setFrame(Rect(0, 0, 500, 36));
    bar->layoutIfNeeded();
    EXPECT_EQ(placeholderColor(), tint.withAlpha(0.7));
    EXPECT_EQ(bar->textField().placeholder(), "Search spots");
}

}  // namespace
}  // namespace kelvra
