// The favourites widget's cells: the compact row's spinner, pin mark, pin tint, shadow and diffing
// equality; the days row's columns, marks and shadow; the compact style's presets.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/form/cells/klv_card_shadow.h"
#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "app/ui_foundation/gradient_views.h"
#include "app/widgets/favorites/klv_favorite_spot_compact_cell.h"
#include "app/widgets/favorites/klv_favorites_widget_days_cell.h"
#include "platform/ui/screen.h"
#include "platform/ui/yoga_layout.h"

namespace kelvra {
namespace {

// Follows the order a cell needs: bind the view model, measure at the given width, set the frame
// to the measured size, then lay out. Frames read before the last step would be out of date.
template <class Cell, class VM>
std::shared_ptr<Cell> laidOut(const std::shared_ptr<VM>& vm, double width = 375) {
    auto cell = View::create<Cell>();
    cell->setViewModel(vm);
    const Size size = cell->sizeThatFits(Size(width, 1000));
    cell->setFrame(Rect(0, 0, size.width, size.height));
    cell->layoutIfNeeded();
    return cell;
}

// Both blocks are filled and there is no subtitle, so tests take away or add what they need. Some
// write to `vm->style`, which must therefore not be the object from `sharedSpotStyle()` that other
// callers hold too.
KLVFavoriteSpotCompactViewModelPtr compactRow(const std::string& id = "row") {
    auto vm = std::make_shared<KLVFavoriteSpotCompactViewModel>();
    vm->setIdentifier(id);
    vm->title = "Tarifa";
    vm->temperature = "+21°C";
    vm->wind = "12 kn";
    vm->style = KLVFavoriteSpotCompactCellStyle::spotStyle();
    return vm;
}

// Puts the colour theme back as the test found it.
class ThemeGuard {
public:
    // The theme is process-wide state. Restoring it in the destructor also works when a failed
    // ASSERT leaves the test early.
    ThemeGuard() : light_(KLVAppTheme::colorTheme()->type == KLVColorThemeType::Light) {}
    ~ThemeGuard() { KLVAppTheme::setLightColorThemeEnabled(light_); }

private:
    bool light_;
};

TEST(FavoriteSpotCompactCell, LoadingRowShowsTheSpinnerInPlaceOfBothBlocks) {
    auto vm = compactRow();
    // Temperature and wind stay set, so it is the flag alone that hides the two blocks.
    vm->isLoading = true;
    auto cell = laidOut<KLVFavoriteSpotCompactCell>(vm);
    const auto& insets = vm->style->contentInsets;
    // The spinner is 35 points square and starts 45 points left of the content's right edge, which
    // leaves 10 points between its own right side and that edge.
    EXPECT_EQ(cell->spinner()->frame(), Rect(375 - insets.right - 45, insets.top, 35, 35));
    EXPECT_FALSE(cell->spinner()->isHidden());
    EXPECT_TRUE(cell->spinner()->isAnimating());
    EXPECT_TRUE(cell->weatherContainer()->isHidden());
    EXPECT_TRUE(cell->windContainer()->isHidden());

    vm->isLoading = false;
    // The same view model object was changed in place. The cell must read it again and not skip
    // the work because the pointer is equal.
    cell->reloadWithViewModel(vm);
    cell->layoutIfNeeded();
    EXPECT_TRUE(cell->spinner()->isHidden());
    EXPECT_FALSE(cell->spinner()->isAnimating());
    EXPECT_FALSE(cell->weatherContainer()->isHidden());
}

TEST(FavoriteSpotCompactCell, AbsentBlocksLeaveTheLayoutToTheTitle) {
    auto full = laidOut<KLVFavoriteSpotCompactCell>(compactRow());
    auto station = compactRow();
    station->temperature.reset();
    station->subtitle = "5 min ago";
    auto stationCell = laidOut<KLVFavoriteSpotCompactCell>(station);
    // Being hidden is not enough here: a hidden view that still took part in the layout would keep
    // its space and push the wind block away from the edge.
    EXPECT_FALSE(stationCell->weatherContainer()->yoga().isIncludedInLayout());
    EXPECT_TRUE(stationCell->subtitleLabel()->yoga().isIncludedInLayout());
    const auto& insets = station->style->contentInsets;
    EXPECT_DOUBLE_EQ(stationCell->windContainer()->frame().maxX(), 375 - insets.right)
        << "the wind block sits at the right edge";

    auto bare = compactRow();
    bare->temperature.reset();
    bare->wind.reset();
    auto bareCell = laidOut<KLVFavoriteSpotCompactCell>(bare);
    EXPECT_FALSE(bareCell->windContainer()->yoga().isIncludedInLayout());
    EXPECT_FALSE(bareCell->subtitleLabel()->yoga().isIncludedInLayout());
    // Both rows have the same title and width, so the gain of more than 100 points is the space
    // freed by the two missing blocks.
    EXPECT_GT(bareCell->titleLabel()->frame().size.width, full->titleLabel()->frame().size.width + 100);
}

TEST(FavoriteSpotCompactCell, PinMarkSitsBelowTheTopLeftOfTheCardsRightEdge) {
    auto vm = compactRow();
    vm->isPinned = true;
    auto cell = laidOut<KLVFavoriteSpotCompactCell>(vm);
    const double cardRight = 375 - vm->style->bgContentInsets.right;
    // Measured from the card and not from the cell: 7 points in from the card's right edge, 7 down
    // from the top and 15 square, so x is `cardRight` - 22.
    EXPECT_EQ(cell->pinImageView()->frame(), Rect(cardRight - 7 - 15, 7, 15, 15));
    EXPECT_FALSE(cell->pinImageView()->isHidden());

    vm->isPinned = false;
    cell->reloadWithViewModel(vm);
    cell->layoutIfNeeded();
    EXPECT_TRUE(cell->pinImageView()->isHidden());
    // An unpinned row also resets the mark's frame to zero, so no place from the pinned state is
    // left behind.
    EXPECT_EQ(cell->pinImageView()->frame(), Rect());
}

TEST(FavoriteSpotCompactCell, PinTintFollowsTheColourTheme) {
    ThemeGuard guard;
    KLVAppTheme::setLightColorThemeEnabled(true);
    auto light = laidOut<KLVFavoriteSpotCompactCell>(compactRow());
    EXPECT_EQ(light->pinImageView()->tintColor(), Color::fromHex(0x76A8BC));
    KLVAppTheme::setLightColorThemeEnabled(false);
    // A new cell is made after the switch, so this covers the tint chosen for a fresh cell and not
    // the recolouring of one already shown.
    auto dark = laidOut<KLVFavoriteSpotCompactCell>(compactRow());
    EXPECT_EQ(dark->pinImageView()->tintColor(),
              *colorOf(colorWithAlpha(KLVAppTheme::colorTheme()->mainTintColor, 0.5)));
}

TEST(FavoriteSpotCompactCell, ShadowPathDependsOnTheCardsBottomInset) {
    struct Case {
        double bottomInset;
        double extraHeight;
    };
    // The path starts 3.5 points below the card's top in both cases. With no bottom inset it is
    // 6.5 higher than the card and ends 3.5 + 6.5 = 10 points below it; with an inset of 8 it is
    // 3.5 shorter and ends level with the card's bottom.
    for (const Case c : {Case{0, 6.5}, Case{8, -3.5}}) {
        auto vm = compactRow();
        vm->style->dropBgShadow = true;
        vm->style->bgContentInsets.bottom = c.bottomInset;
        auto cell = laidOut<KLVFavoriteSpotCompactCell>(vm);
        const auto& path = KLVCardShadow::caster(*cell->shadowView()).layer().shadowPath();
        ASSERT_TRUE(path) << c.bottomInset;
        const Rect card = cell->bgContentView()->frame();
        EXPECT_DOUBLE_EQ(path->bounds().origin.y, card.origin.y + 3.5) << c.bottomInset;
        EXPECT_DOUBLE_EQ(path->bounds().size.height, card.size.height + c.extraHeight) << c.bottomInset;
        // The cell keeps the card frame that belongs to its shadow. Without a shadow the kept
        // frame stays empty, as the plain row below shows.
        EXPECT_EQ(cell->cachedBgViewFrame(), card);
    }
    auto plain = compactRow();
    plain->style->dropBgShadow = false;
    auto cell = laidOut<KLVFavoriteSpotCompactCell>(plain);
    EXPECT_EQ(cell->cachedBgViewFrame(), Rect());
}

TEST(FavoriteSpotCompactViewModel, EqualOnlyWhileBothAreLoading) {
    auto a = compactRow("x");
    auto b = compactRow("x");
    // An object equals itself even when loaded. Two separate objects are equal only with the same
    // identifier and both loading, so loaded rows count as changed even when their texts match.
    EXPECT_TRUE(a->isEqualToDiffableObject(*a));
    EXPECT_FALSE(a->isEqualToDiffableObject(*b)) << "loaded rows redraw at each publish";
    b->isLoading = true;
    EXPECT_FALSE(a->isEqualToDiffableObject(*b)) << "loading and loaded";
    a->isLoading = true;
    EXPECT_TRUE(a->isEqualToDiffableObject(*b));
    auto other = compactRow("y");
    other->isLoading = true;
    EXPECT_FALSE(a->isEqualToDiffableObject(*other));
}

TEST(FavoriteSpotCompactCellStyle, PresetsDifferInTheBottomAndTheIcon) {
    const auto theme = KLVAppTheme::defaultTheme();
    const auto spot = KLVFavoriteSpotCompactCellStyle::spotStyle();
    const auto station = KLVFavoriteSpotCompactCellStyle::meteostationStyle();
    EXPECT_EQ(spot->contentInsets.bottom, 0);
    EXPECT_EQ(spot->bgContentInsets.bottom, 0);
    EXPECT_DOUBLE_EQ(station->contentInsets.bottom, 2 * theme->topPadding() - theme->contentTopPadding());
    EXPECT_DOUBLE_EQ(station->bgContentInsets.bottom, theme->contentBottomPadding());
    EXPECT_DOUBLE_EQ(spot->contentInsets.top, theme->topPadding() + theme->contentTopPadding());
    EXPECT_EQ(spot->pinIconSize, Size(15, 15));
    EXPECT_FALSE(spot->iconImage->isSameImage(*station->iconImage));
    EXPECT_EQ(*spot->normalIconTintColor, Color::fromHex(0x8DC6E0));

    // Returns a copy in which only the two sets of insets take the station's values. The icon
    // comes from the given style, which has to stay as it was because other rows may hold it.
    const auto lone = KLVFavoriteSpotCompactCellStyle::noForecastSpotStyleFromStyle(spot);
    EXPECT_NE(lone, spot);
    EXPECT_EQ(lone->contentInsets, station->contentInsets);
    EXPECT_EQ(lone->bgContentInsets, station->bgContentInsets);
    EXPECT_TRUE(lone->iconImage->isSameImage(*spot->iconImage)) << "everything else stays";
    EXPECT_EQ(spot->contentInsets.bottom, 0) << "the given style is not changed";
}

TEST(FavoriteSpotCompactCellStyle, ThemeSwitchRebuildsTheSharedStyles) {
    ThemeGuard guard;
    // Dark is set first so that the later call is a real switch, whichever theme the test began
    // with.
    KLVAppTheme::setLightColorThemeEnabled(false);
    const auto spot = KLVFavoriteSpotCompactCellStyle::sharedSpotStyle();
    EXPECT_EQ(KLVFavoriteSpotCompactCellStyle::sharedSpotStyle(), spot);
    KLVAppTheme::setLightColorThemeEnabled(true);
    const auto rebuilt = KLVFavoriteSpotCompactCellStyle::sharedSpotStyle();
    // `spot` still holds the old style, so its memory can't be reused and a different pointer
    // really means a new object.
    EXPECT_NE(rebuilt, spot);
    EXPECT_EQ(rebuilt->bgContentColor, KLVAppTheme::colorTheme()->substrateColor);
}

// `condition` applies to the first day only and the others get 0, so one row shows a marked day
// beside unmarked ones.
KLVFavoritesWidgetDaysViewModelPtr daysRow(int count, std::uint64_t condition = 0) {
    auto vm = std::make_shared<KLVFavoritesWidgetDaysViewModel>();
    for (int i = 0; i < count; ++i) {
        vm->daysAttributedStrings.emplace_back("D" + std::to_string(i));
        vm->conditionsForDays.push_back(i == 0 ? condition : 0);
    }
    return vm;
}

TEST(FavoritesWidgetDaysCell, ColumnWidthComesFromTheScreensShorterSide) {
    // Seven columns of 45 take 315 of the 375 points and leave 60 for the padding.
    EXPECT_DOUBLE_EQ(KLVFavoritesWidgetDaysCell::columnWidth(375, 10), 45);
    auto cell = laidOut<KLVFavoritesWidgetDaysCell>(daysRow(8));
    const Size screen = Screen::mainScreen().bounds().size;
    // The shorter side is the same in portrait and landscape, so the width of a column does not
    // change when the screen turns.
    const double expected =
        KLVFavoritesWidgetDaysCell::columnWidth(std::min(screen.width, screen.height), cell->padding());
    ASSERT_EQ(cell->columns().size(), 7u);
    for (const auto& column : cell->columns()) EXPECT_NEAR(column->frame().size.width, expected, 0.5) << "pixel-rounded";
}

TEST(FavoritesWidgetDaysCell, ShowsSevenTextsAndKeepsOldOnesWhenGivenFewer) {
    auto cell = laidOut<KLVFavoritesWidgetDaysCell>(daysRow(8));
    ASSERT_EQ(cell->labels().size(), 7u);
    EXPECT_EQ(cell->labels()[6]->attributedText()->string(), "D6") << "the eighth text is ignored";
    // One text and no conditions at all: the cell must not read past the end of either list.
    // Labels without a new text keep the one they had.
    auto fewer = std::make_shared<KLVFavoritesWidgetDaysViewModel>();
    fewer->daysAttributedStrings.emplace_back("X");
    cell->setViewModel(fewer);
    EXPECT_EQ(cell->labels()[0]->attributedText()->string(), "X");
    EXPECT_EQ(cell->labels()[1]->attributedText()->string(), "D1");
}

TEST(FavoritesWidgetDaysCell, RainMarksPrecedeTheWeekdayInTheThemesTint) {
    ThemeGuard guard;
    KLVAppTheme::setLightColorThemeEnabled(true);
    auto cell = laidOut<KLVFavoritesWidgetDaysCell>(daysRow(8, KLVFavoritesDayConditionRain));
    const auto& mark = cell->imageViews()[0];
    ASSERT_TRUE(mark->image());
    EXPECT_EQ(mark->frame().size, Size(7, 9));
    EXPECT_LT(mark->frame().maxX(), cell->labels()[0]->frame().origin.x);
    EXPECT_EQ(mark->tintColor(), Color::fromHex(0x2D9CDB));
    EXPECT_FALSE(cell->imageViews()[1]->image());
    // The missing mark has to leave the layout as well, or its 7 points would shift the weekday
    // off the column's centre.
    EXPECT_FALSE(cell->imageViews()[1]->yoga().isIncludedInLayout());
    const Rect column = cell->columns()[1]->bounds();
    EXPECT_NEAR(cell->labels()[1]->frame().midX(), column.midX(), 0.5) << "a day without a mark is centred";

    KLVAppTheme::setLightColorThemeEnabled(false);
    // The row is built again under the dark theme, where the tint is the theme's main colour in
    // place of the fixed one of the light theme.
    cell = laidOut<KLVFavoritesWidgetDaysCell>(daysRow(8, KLVFavoritesDayConditionSnow));
    EXPECT_EQ(cell->imageViews()[0]->tintColor(), *colorOf(KLVAppTheme::colorTheme()->mainTintColor));
}

TEST(FavoritesWidgetDaysCell, ShadowFollowsTheThemesSubstrateShadow) {
    auto cell = laidOut<KLVFavoritesWidgetDaysCell>(daysRow(8));
    const Rect card = cell->bgView()->frame();
    EXPECT_EQ(cell->bgView()->cornerType(), 12u);
    // The test sets no theme, so it takes the branch of the one in force. With a shadow the path
    // begins 10 points above the card, and without one no frame is kept.
    if (KLVAppTheme::colorTheme()->dropSubstrateShadow) {
        const auto& path = KLVCardShadow::caster(*cell->shadowView()).layer().shadowPath();
        ASSERT_TRUE(path);
        EXPECT_DOUBLE_EQ(path->bounds().origin.y, card.origin.y - 10);
        EXPECT_EQ(cell->cachedBgViewFrame(), card);
    } else {
        EXPECT_EQ(cell->cachedBgViewFrame(), Rect());
    }
}

}  // namespace
}  // namespace kelvra
