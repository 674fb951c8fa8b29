/*
 * Builds the records for the compact favourites row from the theme and colours in force, and keeps
 * one shared spot record and one shared station record. The station preset starts from the spot
 * preset and changes the bottom insets and the icon; the variant without forecast copies a given
 * record and takes only the station's insets. The shared getters go through one helper that fills
 * an empty slot under a mutex, and the reset empties both slots so that the next getter builds
 * anew.
 */
#include "app/styles/favorite_spot_compact_cell_style.h"

#include <mutex>

#include "app/styles/app_theme.h"
#include "app/styles/preset_colors.h"

namespace kelvra {
namespace {

struct SharedFavoriteCompactStyles {
    std::mutex mutex;
    KLVFavoriteSpotCompactCellStyle::Ref spot;
    KLVFavoriteSpotCompactCellStyle::Ref meteostation;
};

SharedFavoriteCompactStyles& sharedFavoriteCompactStyles() {
    static SharedFavoriteCompactStyles shared;
    return shared;
}

// The slot is a pointer to member, so one function serves both records. `make` runs with the mutex
// held and must not reach the shared getters or the reset: std::mutex is not recursive.
KLVFavoriteSpotCompactCellStyle::Ref keptFavoriteCompactStyle(
    KLVFavoriteSpotCompactCellStyle::Ref SharedFavoriteCompactStyles::*slot, KLVFavoriteSpotCompactCellStyle::Ref (*make)()) {
    auto& shared = sharedFavoriteCompactStyles();
    std::lock_guard lock(shared.mutex);
    auto& style = shared.*slot;
    if (!style) style = make();
    return style;
}

}  // namespace

KLVFavoriteSpotCompactCellStyle::Ref KLVFavoriteSpotCompactCellStyle::spotStyle() {
    const auto theme = KLVAppTheme::defaultTheme();
    const auto colors = KLVAppTheme::colorTheme();
    auto s = std::make_shared<KLVFavoriteSpotCompactCellStyle>();
    s->iconWidth = 18;
    s->iconToTitleGap = 10;
    s->horizontalGap = 5;
    s->tempWidth = 55;
    s->windWidth = 55;
    s->bgColor = preset_colors::clear();
    s->bgContentColor = colors->substrateColor;
    s->dropBgShadow = colors->dropSubstrateShadow;
    // The content sits twice the left screen padding from both edges, while the card itself sits
    // one padding in. With a padding of 8 the card starts at 8 and the content at 16, which leaves
    // 8 inside the card.
    const double side = 2 * theme->screenLeftPadding();
    s->contentInsets = {theme->topPadding() + theme->contentTopPadding(), side, 0, side};
    s->bgContentInsets = {theme->contentTopPadding(), theme->screenLeftPadding(), 0, theme->screenRightPadding()};
    s->titleAttributes = textAttributes(ztmMediumFontOfSize(15), colors->mainTintColor, paragraphStyle(3));
    s->subtitleAttributes = textAttributes(ztmFontOfSize(14), colors->tintPaleColor, paragraphStyle(3));
    s->temperatureAttributes = textAttributes(ztmMediumFontOfSize(15), colors->mainTintColor,
                                              paragraphStyle(0, TextAlignment::Center));
    s->windAttributes = s->temperatureAttributes;
    s->iconImage = imageNamed("favorite_spot_compact_spot");
    s->favIconTintColor = colors->mainAccentColor;
    s->normalIconTintColor = colorRefWithHex(0x8DC6E0);
    s->pinIconSize = Size(15, 15);
    s->pinIconInsets = {7, 7, 7, 7};
    return s;
}

KLVFavoriteSpotCompactCellStyle::Ref KLVFavoriteSpotCompactCellStyle::meteostationStyle() {
    const auto theme = KLVAppTheme::defaultTheme();
    auto s = spotStyle();
    // With a top padding of 10 and a content top padding of 4 this gives 2 * 10 - 4 = 16.
    s->contentInsets.bottom = 2 * theme->topPadding() - theme->contentTopPadding();
    s->bgContentInsets.bottom = theme->contentBottomPadding();
    s->iconImage = imageNamed("favorite_spot_compact_meteostation");
    return s;
}

KLVFavoriteSpotCompactCellStyle::Ref KLVFavoriteSpotCompactCellStyle::noForecastSpotStyleFromStyle(const Ref& style) {
    // The copy leaves the caller's record untouched, which matters because it may be a shared one.
    // A null style starts from a default-made record, so only the insets end up set.
    auto s = style ? std::make_shared<KLVFavoriteSpotCompactCellStyle>(*style)
                   : std::make_shared<KLVFavoriteSpotCompactCellStyle>();
    const auto station = meteostationStyle();
    s->contentInsets = station->contentInsets;
    s->bgContentInsets = station->bgContentInsets;
    return s;
}

KLVFavoriteSpotCompactCellStyle::Ref KLVFavoriteSpotCompactCellStyle::sharedSpotStyle() {
    return keptFavoriteCompactStyle(&SharedFavoriteCompactStyles::spot, &spotStyle);
}

KLVFavoriteSpotCompactCellStyle::Ref KLVFavoriteSpotCompactCellStyle::sharedMeteostationStyle() {
    return keptFavoriteCompactStyle(&SharedFavoriteCompactStyles::meteostation, &meteostationStyle);
}

void KLVFavoriteSpotCompactCellStyle::resetSharedSpotStyles() {
    auto& shared = sharedFavoriteCompactStyles();
    std::lock_guard lock(shared.mutex);
    // This releases only the slots' own references: whoever still holds a record keeps it alive
    // with its old colours until asking again.
    shared.spot.reset();
    shared.meteostation.reset();
}

}  // namespace kelvra
