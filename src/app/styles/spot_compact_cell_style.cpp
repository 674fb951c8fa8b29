/*
 * Builds the compact spot row's look from the application and colour themes, with one base preset
 * that the others copy and adjust. The shared getters build a record on first use and hand the
 * same object to later callers until a reset empties the slots. The remaining presets return a
 * fresh record per call, which is what lets the inset helpers change it in place. A mutex guards
 * the two slots, not the contents of the records handed out.
 */
#include "app/styles/spot_compact_cell_style.h"

#include <mutex>

#include "app/styles/app_theme.h"
#include "app/styles/preset_colors.h"

namespace kelvra {
namespace {

struct SharedSpotCompactStyles {
    std::mutex mutex;
    KLVSpotCompactCellStyle::Ref spot;
    KLVSpotCompactCellStyle::Ref meteostation;
};

// A function-local static is constructed on first use, and the language makes that safe when
// several threads arrive together.
SharedSpotCompactStyles& sharedSpotCompactStyles() {
    static SharedSpotCompactStyles shared;
    return shared;
}

// `slot` picks which of the two kept records to use, and `make` fills it when empty. `make` runs
// with the mutex held, so it must not call a shared getter or the reset: std::mutex is not
// recursive, and the thread would block on itself.
KLVSpotCompactCellStyle::Ref keptSpotCompactStyle(KLVSpotCompactCellStyle::Ref SharedSpotCompactStyles::*slot,
                                                  KLVSpotCompactCellStyle::Ref (*make)()) {
    auto& shared = sharedSpotCompactStyles();
    std::lock_guard lock(shared.mutex);
    auto& style = shared.*slot;
    if (!style) style = make();
    return style;
}

// Changes the record it is given, so pass a fresh one; a shared record would grow with each call.
// With topPadding 12, d is 4: onTop adds 4 to both top insets, and onBottom sets the card's bottom
// to 8 and adds 8 to the content's bottom.
KLVSpotCompactCellStyle::Ref withAdditionalInsets(KLVSpotCompactCellStyle::Ref s, bool onTop, bool onBottom) {
    const double d = KLVAppTheme::defaultTheme()->topPadding() / 3;
    if (onTop) {
        s->bgContentInsets.top += d;
        s->contentInsets.top += d;
    }
    if (onBottom) {
        s->bgContentInsets.bottom = 2 * d;
        s->contentInsets.bottom += 2 * d;
    }
    return s;
}

}  // namespace

KLVSpotCompactCellStyle::Ref KLVSpotCompactCellStyle::spotStyle() {
    const auto theme = KLVAppTheme::defaultTheme();
    const auto colors = KLVAppTheme::colorTheme();
    const bool light = colors->type == KLVColorThemeType::Light;
    auto s = std::make_shared<KLVSpotCompactCellStyle>();
    s->dropBgShadow = colors->dropSubstrateShadow;
    // The content's left inset is twice the card's, so the content begins one screenLeftPadding
    // inside the card's left edge.
    s->contentInsets = {theme->topPadding(), 2 * theme->screenLeftPadding(), theme->topPadding(),
                        2 * theme->screenLeftPadding()};
    s->bgContentInsets = {0, theme->screenLeftPadding(), 0, theme->screenRightPadding()};
    s->iconToTitleGap = 10;
    s->starToFavGap = 4;
    s->titleToStarGap = 15;
    s->favToDistGap = 3;
    s->favWidth = 35;
    s->distWidth = 40;
    s->iconWidth = 18;
    s->bgColor = preset_colors::clear();
    s->bgContentColor = colors->substrateColor;
    s->selectedBgContentColor = light ? colors->additionalSubstrateColor : colorWithAlpha(colors->mainTintColor, 0.14);
    s->titleAttributes = textAttributes(ztmMediumFontOfSize(15), colors->mainTintColor, paragraphStyle(3));
    s->favAttributes = textAttributes(ztmNumberFontOfSize(13), colorWithAlpha(colors->mainTintColor, 0.7));
    s->distAttributes = textAttributes(ztmNumberFontOfSize(13), colorWithAlpha(colors->mainTintColor, 0.7),
                                       paragraphStyle(0, TextAlignment::Right));
    s->iconImage = imageNamed("favorite_spot_compact_spot");
    s->favStarImage = imageNamed("spot_compact_fav_star", colorWithAlpha(colors->mainTintColor, 0.5));
    s->favIconTintColor = colors->mainAccentColor;
    s->normalIconTintColor = light ? colorWithAlpha(colors->tintPaleColor, 0.85) : colors->tintPaleColor;
    return s;
}

KLVSpotCompactCellStyle::Ref KLVSpotCompactCellStyle::meteostationStyle() {
    // Starts from the spot preset, so a change there reaches this one too; only the icon differs.
    auto s = spotStyle();
    s->iconImage = imageNamed("favorite_spot_compact_meteostation");
    return s;
}

KLVSpotCompactCellStyle::Ref KLVSpotCompactCellStyle::sharedSpotStyle() {
    return keptSpotCompactStyle(&SharedSpotCompactStyles::spot, &spotStyle);
}

KLVSpotCompactCellStyle::Ref KLVSpotCompactCellStyle::sharedMeteostationStyle() {
    return keptSpotCompactStyle(&SharedSpotCompactStyles::meteostation, &meteostationStyle);
}

// Rows that already hold a shared record keep it alive and unchanged. The next shared call builds
// from the themes in force then, so reset after the theme has switched, or the old colours could
// be kept again.
void KLVSpotCompactCellStyle::resetSharedSpotStyles() {
    auto& shared = sharedSpotCompactStyles();
    std::lock_guard lock(shared.mutex);
    shared.spot.reset();
    shared.meteostation.reset();
}

KLVSpotCompactCellStyle::Ref KLVSpotCompactCellStyle::spotStyleWithAdditionalInsets(bool onTop, bool onBottom) {
    return withAdditionalInsets(spotStyle(), onTop, onBottom);
}

KLVSpotCompactCellStyle::Ref KLVSpotCompactCellStyle::meteostationStyleWithAdditionalInsets(bool onTop,
                                                                                          bool onBottom) {
    return withAdditionalInsets(meteostationStyle(), onTop, onBottom);
}

KLVSpotCompactCellStyle::Ref KLVSpotCompactCellStyle::userProfileReportsWidgetSpotStyle() {
    auto style = spotStyle();
    const double side = 2 * KLVAppTheme::defaultTheme()->screenLeftPadding();
    // Replaces the content insets only; the card's own insets stay as the base preset set them.
    style->contentInsets = EdgeInsets(15, side, 7.5, side);
    return style;
}

}  // namespace kelvra
