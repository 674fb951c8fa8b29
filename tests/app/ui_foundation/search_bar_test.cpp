// The clear search bar: the icon hidden puts the text at the field's left edge and shown it is
// tinted like the bar; the placeholder keeps the theme's tint at 70 % across layouts; the clear
// look's label and field settings reach search bars made later, and only those.
#include "app/styles/app_theme.h"
#include "app/ui_foundation/control_design.h"
#include "app/styles/fonts.h"
#include "app/ui_foundation/search_bar.h"

#include <gtest/gtest.h>

namespace kelvra {
namespace {

// Bars take their defaults from the static SearchBar::appearance(), which klvConfigureClearDesign
// fills. It is emptied before and after each test so that one test's look cannot leak into the
// next.
class SearchBarTest : public ::testing::Test {
protected:
    void SetUp() override { SearchBar::appearance() = {}; }
    void TearDown() override {
        SearchBar::appearance() = {};
        KLVAppTheme::setLightColorThemeEnabled(false);
    }
    // Reads the current theme on each call, so the same expression gives the new colour after a
    // theme switch.
    static Color tint() { return *KLVAppTheme::colorTheme()->mainTintColor; }
};

TEST_F(SearchBarTest, IconHiddenOrTintedLikeTheBar) {
    auto bar = View::create<KLVSearchBar>();
    bar->setFrame(Rect(0, 0, 300, 56));
    bar->layoutIfNeeded();
    SearchBarTextField& field = bar->searchTextField();
    // Holding the icon keeps it alive while it is out of the field, so the same object can be
    // checked again on its return.
    auto icon = field.leftView();
    ASSERT_TRUE(icon);
    const Rect fieldBounds = field.bounds();
    EXPECT_EQ(icon->superview(), &field);
    EXPECT_FALSE(icon->isHidden());
    EXPECT_EQ(icon->tintColor(), bar->tintColor());
    EXPECT_EQ(bar->tintColor(), tint());
    EXPECT_GE(field.textRectForBounds(fieldBounds).minX(), icon->frame().maxX());
    EXPECT_TRUE(bar->backgroundView().isHidden());
    EXPECT_EQ(field.backgroundColor(), Color::clearColor());

    bar->setSearchIconHidden(true);
    bar->layoutIfNeeded();
    // Hiding takes the icon out of the field instead of setting its hidden flag.
    EXPECT_EQ(icon->superview(), nullptr);
    EXPECT_EQ(field.leftViewMode(), TextFieldViewMode::Never);
    EXPECT_EQ(field.textRectForBounds(fieldBounds).minX(), SearchBarTextField::kLeftPadding);

    bar->setSearchIconHidden(false);
    bar->layoutIfNeeded();
    EXPECT_EQ(icon->superview(), &field);
    EXPECT_FALSE(icon->isHidden());
    EXPECT_EQ(icon->tintColor(), bar->tintColor());
}

TEST_F(SearchBarTest, PlaceholderKeepsTheThemeAtSeventyPercentAcrossLayouts) {
    auto bar = View::create<KLVSearchBar>();
    bar->setPlaceholder("Search spots");
    // Reads the colour afresh on each call. It looks at the first character, so the placeholder
    // must not be empty.
    auto placeholderColor = [&] {
        return bar->searchTextField().attributedPlaceholder()->attributesAt(0).foregroundColor;
    };
    // The width changes each time to bring about a new layout. The alpha must be set from the
    // theme and not multiplied onto the last colour, or the second pass would give 0.49.
    for (double width : {300.0, 500.0, 320.0}) {
        bar->setFrame(Rect(0, 0, width, 56));
        bar->layoutIfNeeded();
        EXPECT_EQ(placeholderColor(), tint().withAlpha(0.7)) << width;
    }
    EXPECT_EQ(bar->searchTextField().placeholder(), "Search spots");
    // The next layout pass after a theme switch takes the new theme.
    KLVAppTheme::setLightColorThemeEnabled(true);
    // The frame is unchanged here, so the layout pass has to be requested.
    bar->setNeedsLayout();
    bar->layoutIfNeeded();
    EXPECT_EQ(placeholderColor(), tint().withAlpha(0.7));
}

TEST_F(SearchBarTest, ClearLookReachesBarsMadeLaterOnly) {
    // The order of creation is the point: one bar before the styling call, the styled one, and one
    // after it.
    auto before = View::create<SearchBar>();
    auto styled = View::create<SearchBar>();
    klvConfigureClearDesign(*styled);
    auto later = View::create<SearchBar>();  // never styled itself
    later->setPlaceholder("Find");
    const Font font = *ztmFontOfSize(14);
    for (auto* bar : {styled.get(), later.get()}) {
        EXPECT_EQ(bar->searchTextField().textColor(), tint());
        EXPECT_EQ(bar->searchTextField().font(), font);
        EXPECT_EQ(bar->searchTextField().defaultTextAttributes().foregroundColor, tint());
    }
    // A plain SearchBar gets the full tint here, without the 70 % of KLVSearchBar.
    EXPECT_EQ(later->searchTextField().attributedPlaceholder()->attributesAt(0).foregroundColor, tint());
    EXPECT_NE(before->searchTextField().textColor(), tint());
    // The bar tint is set on the styled bar itself and does not travel through the shared
    // appearance.
    EXPECT_FALSE(later->barTintColor());
    EXPECT_EQ(styled->barTintColor(), tint());
    EXPECT_TRUE(styled->imageForSearchBarIcon(SearchBarIcon::Search));
    EXPECT_TRUE(styled->imageForSearchBarIcon(SearchBarIcon::Clear));
}

}  // namespace
}  // namespace kelvra
