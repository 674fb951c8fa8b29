// The compact spot row: its style follows the view model, the alert bell, the hidden favourite
// count, the card's shadow and the shared styles' theme switch.

#include <gtest/gtest.h>

#include <memory>

#include "app/form/cells/klv_card_shadow.h"
#include "app/search/klv_spot_compact_cell.h"
#include "app/styles/app_theme.h"
#include "app/ui_foundation/gradient_views.h"
#include "platform/ui/yoga_layout.h"

namespace kelvra {
namespace {

// Measures first and then lays out at the measured size, so frames read by the tests come from a
// cell exactly as tall as it asked to be. The view model must be set before measuring because the
// height is asked of a filled cell.
std::shared_ptr<KLVSpotCompactCell> compactCellFor(const KLVSpotCompactViewModelPtr& vm, double width = 375) {
    auto cell = View::create<KLVSpotCompactCell>();
    cell->setViewModel(vm);
    const Size size = cell->sizeThatFits(Size(width, 1000));
    cell->setFrame(Rect(0, 0, size.width, size.height));
    cell->layoutIfNeeded();
    return cell;
}

// A row with every text filled in; the tests change single fields afterwards. The shadow test
// edits the style in place, so it counts on spotStyle() not handing out an object that other tests
// read.
KLVSpotCompactViewModelPtr compactRow(const std::string& title) {
    auto vm = std::make_shared<KLVSpotCompactViewModel>();
    vm->title = title;
    vm->favCount = "12";
    vm->dist = "3 km";
    vm->style = KLVSpotCompactCellStyle::spotStyle();
    return vm;
}

TEST(SpotCompactCell, ViewModelStyleOverridesTheCellsOwn) {
    auto vm = compactRow("Tarifa");
    auto own = KLVSpotCompactCellStyle::meteostationStyle();
    auto cell = compactCellFor(vm);
    // The cell gets its own style while the view model still carries one, and the view model's
    // must win; the cell's only shows once the other is null.
    cell->setStyle(own);
    EXPECT_EQ(cell->style(), vm->style);
    vm->style = nullptr;
    // The same view model object was edited in place, so the cell is told to reload before its
    // icon is compared.
    cell->reloadWithViewModel(vm);
    EXPECT_EQ(cell->style(), own);
    ASSERT_TRUE(cell->iconImageView()->image());
    EXPECT_TRUE(cell->iconImageView()->image()->isSameImage(*own->iconImage));
}

TEST(SpotCompactCell, AlertBellEndsTheTitleInTheFavouriteTint) {
    auto vm = compactRow("Tarifa");
    vm->haveAlert = true;
    vm->isFavorite = false;
    const auto text = KLVSpotCompactCell::titleText(*vm, vm->style.get());
    const std::string plain = text.string();
    // Six letters, a space and at least one character for the bell make 8.
    ASSERT_GE(text.length(), 8u);
    EXPECT_EQ(plain.substr(0, 7), "Tarifa ");
    // The bell is an attachment on the last character, so its attributes are read at length - 1.
    const auto& bell = text.attributesAt(text.length() - 1);
    ASSERT_TRUE(bell.attachment);
    // isFavorite is false here, so the bell takes this tint whether or not the spot is a
    // favourite.
    EXPECT_EQ(bell.foregroundColor, colorOf(vm->style->favIconTintColor));
    EXPECT_EQ(bell.attachment->bounds, Rect(-1, -1.5, 12, 12));

    vm->haveAlert = false;
    // Without an alert the separating space goes too, not just the bell.
    EXPECT_EQ(KLVSpotCompactCell::titleText(*vm, vm->style.get()).string(), "Tarifa");
}

TEST(SpotCompactCell, HiddenFavouritesLeaveTheRow) {
    auto shown = compactCellFor(compactRow("Tarifa"));
    auto vm = compactRow("Tarifa");
    vm->favHidden = true;
    auto hidden = compactCellFor(vm);
    EXPECT_TRUE(hidden->starImageView()->isHidden());
    // A view that is merely hidden could still hold its place, so the label is checked for having
    // left the layout.
    EXPECT_FALSE(hidden->favLabel()->yoga().isIncludedInLayout());
    EXPECT_FALSE(shown->starImageView()->isHidden());
    // Both cells have the same title and the same width of 375, so a wider title can only come
    // from the hidden favourites.
    EXPECT_GT(hidden->titleLabel()->frame().size.width, shown->titleLabel()->frame().size.width)
        << "the title takes the room of the star and the count";
}

TEST(SpotCompactCell, FlushCardCastsAShadowTwentyPointsTaller) {
    auto vm = compactRow("Tarifa");
    // Zero top and bottom insets make the card flush with the cell's edges there; only the sides
    // keep 16.
    vm->style->bgContentInsets = {0, 16, 0, 16};
    vm->style->dropBgShadow = true;
    auto cell = compactCellFor(vm);
    const auto& path = KLVCardShadow::caster(*cell->shadowView()).layer().shadowPath();
    ASSERT_TRUE(path);
    const Rect card = cell->bgContentView()->frame();
    // The path starts 10 above the card and is 20 taller, which leaves 10 below it as well.
    EXPECT_EQ(path->bounds().origin.y, card.origin.y - 10);
    EXPECT_EQ(path->bounds().size.height, card.size.height + 20);

    vm->style->dropBgShadow = false;
    cell->reloadWithViewModel(vm);
    cell->layoutIfNeeded();
    // Switching the shadow off has to remove the path on a cell that already had one, as happens
    // when a cell is reused.
    EXPECT_FALSE(KLVCardShadow::caster(*cell->shadowView()).layer().shadowPath());
}

TEST(SpotCompactCell, EveryDistanceTextFitsItsLabel) {
    for (const char* dist : {"? km", "0.6 km", "13 km", "130 km", "9.8k km", "13.0k km", "54 nm", "125 mi"}) {
        SCOPED_TRACE(dist);
        // The long name competes for the row's width; a short one would leave the distance enough
        // room whatever the layout did.
        auto vm = compactRow("A spot with a name long enough to wrap onto a second line");
        vm->favCount = "2K";
        vm->dist = dist;
        const auto cell = compactCellFor(vm);
        const auto& label = *cell->distLabel();
        // A label narrower than its intrinsic width would cut its text.
        EXPECT_LE(label.intrinsicContentSize().width, label.frame().size.width);
        EXPECT_GT(cell->titleLabel()->frame().size.width, 100) << "the name gives way";
    }
}

TEST(SpotCompactCellStyle, SharedStylesAreRebuiltAfterAReset) {
    // Holding the first style keeps it alive through the reset, so the rebuilt one cannot land on
    // the same address and the inequality below means something.
    const auto spot = KLVSpotCompactCellStyle::sharedSpotStyle();
    EXPECT_EQ(KLVSpotCompactCellStyle::sharedSpotStyle(), spot);
    EXPECT_NE(KLVSpotCompactCellStyle::sharedMeteostationStyle(), spot);
    KLVSpotCompactCellStyle::resetSharedSpotStyles();
    const auto rebuilt = KLVSpotCompactCellStyle::sharedSpotStyle();
    EXPECT_NE(rebuilt, spot);
    EXPECT_EQ(rebuilt->bgContentColor, KLVAppTheme::colorTheme()->substrateColor);
}

}  // namespace
}  // namespace kelvra
