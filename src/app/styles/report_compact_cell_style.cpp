/*
 * Builds the looks of the compact report row. Three presets start from an empty record, while
 * `reportStyleOnWhiteBg` starts from `reportsStyle` and overwrites what differs, so a change to
 * the plain row reaches it too. Text attributes are shared as const, so a baseline offset or a
 * kern is put into a copy before it is shared.
 */
#include "app/styles/report_compact_cell_style.h"

#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "app/styles/fonts.h"
#include "app/styles/images.h"

namespace kelvra {

KLVReportCompactCellStyle::Ref KLVReportCompactCellStyle::publicUserReportsWidgetStyle() {
    auto app = KLVAppTheme::defaultTheme();
    auto colors = app->currentColorTheme();
    const double L = app->screenLeftPadding();
    const double R = app->screenRightPadding();
    // A reference into the theme record; `colors` keeps that record alive until the function
    // returns.
    const ColorRef& tint = colors->mainTintColor;
    // Works on a copy, as the shared attributes are const. Null attributes give a record that
    // holds only the offset.
    auto withBaseline = [](TextAttributesRef attributes, double offset) {
        TextAttributes copy = attributes ? *attributes : TextAttributes{};
        copy.baselineOffset = offset;
        return std::make_shared<const TextAttributes>(std::move(copy));
    };

    auto s = std::make_shared<KLVReportCompactCellStyle>();
    s->bgContentInsets = {0, L, 0, R};
    // The content sits one more padding inside the background box: with paddings of 16, the box
    // starts at 16 and the content at 32.
    s->contentInsets = {7.5, 2 * L, 15, 2 * R};
    s->buttonContentInsets = {10, 5, 10, 5};
    // The button's insets, text and picture are still filled below, so code that clears this flag
    // finds them set.
    s->buttonHidden = true;
    s->horizontalGap = 18;
    s->gustIconSize = {20, 20};
    s->kiteSizeIconSize = {29, 29};
    s->reportBgColor = makeColor(Color::clearColor());
    s->bgContentColor = colors->substrateColor;
    s->selectedBgContentColor = colorWithAlpha(tint, 0.14);
    s->speedAttributes = textAttributes(ztmSemiboldFontOfSize(26), tint);
    s->speedUnitsAttributes = withBaseline(textAttributes(ztmFontOfSize(15), tint), 1);
    s->dateAttributes = withBaseline(textAttributes(ztmFontOfSize(15), tint), 1);
    TextAttributes button = *textAttributes(ztmMediumFontOfSize(14), tint);
    button.kern = 0.4;
    s->buttonAttributes = std::make_shared<const TextAttributes>(std::move(button));
    s->lineColor = colorWithAlpha(tint, 0.1);
    const ColorRef buttonFill = colorWithAlpha(tint, 0.1);
    // Without a tint there may be no fill colour; the clear colour then stands in for it, and null
    // is not dereferenced.
    s->buttonBgImage = imageWithColor(buttonFill ? *buttonFill : Color::clearColor());
    return s;
}

namespace {

TextAttributesRef compactReportAttributes(const std::optional<Font>& font, const ColorRef& color,
                                          std::optional<double> baselineOffset, std::optional<double> kern) {
    // An absent option leaves the field as `textAttributes` made it, which is not the same as
    // passing 0. Callers use this to set an offset or a kern without the other.
    TextAttributes attributes = *textAttributes(font, color);
    if (baselineOffset) attributes.baselineOffset = *baselineOffset;
    if (kern) attributes.kern = *kern;
    return std::make_shared<const TextAttributes>(std::move(attributes));
}

// Returns a picture even for a null colour, so `buttonBgImage` is never left empty by the presets
// that use it.
Image compactReportPlainImage(const ColorRef& color) { return imageWithColor(color ? *color : Color::clearColor()); }

}  // namespace

KLVReportCompactCellStyle::Ref KLVReportCompactCellStyle::reportsStyle() {
    auto app = KLVAppTheme::defaultTheme();
    auto colors = KLVAppTheme::colorTheme();
    const ColorRef& tint = colors->mainTintColor;
    auto s = std::make_shared<KLVReportCompactCellStyle>();
    s->contentInsets = {10, app->screenLeftPadding(), 5, app->screenRightPadding()};
    s->buttonContentInsets = {10, 5, 10, 5};
    s->horizontalGap = 7;
    s->gustIconSize = {20, 20};
    s->kiteSizeIconSize = {29, 29};
    s->speedAttributes = textAttributes(ztmSemiboldFontOfSize(26), tint);
    s->speedUnitsAttributes = compactReportAttributes(ztmFontOfSize(14), colorWithAlpha(tint, 0.7), 1, std::nullopt);
    s->dateAttributes = compactReportAttributes(ztmFontOfSize(14), colorWithAlpha(tint, 0.7), 1, std::nullopt);
    s->buttonAttributes = compactReportAttributes(app->buttonTitleFont1(), tint, std::nullopt, 0.4);
    s->lineColor = colorWithAlpha(tint, 0.1);
    s->buttonBgImage = compactReportPlainImage(colors->substrateColor);
    s->reportBgColor = makeColor(Color::clearColor());
    s->bgContentColor = makeColor(Color::clearColor());
    return s;
}

KLVReportCompactCellStyle::Ref KLVReportCompactCellStyle::reportStyleOnWhiteBg() {
    auto app = KLVAppTheme::defaultTheme();
    // This call comes first because it makes the record that the lines below overwrite. The fonts,
    // icon sizes, gap, line and button picture stay as the plain row has them.
    auto s = reportsStyle();
    s->contentInsets = app->elementOnlyHorizontalInsets();
    s->buttonContentInsets = {10, 10, 10, 10};
    // Replaces the clear report background of the plain row; the insets and the corner radius set
    // next shape this visible block.
    s->reportBgColor = KLVAppTheme::colorTheme()->substrateColor;
    s->reportContentInsets = app->elementInsets();
    s->reportCornerRadius = app->contentCornerRadius();
    s->flexReport = true;
    s->buttonsEqualToReport = true;
    return s;
}

KLVReportCompactCellStyle::Ref KLVReportCompactCellStyle::spotGalleryStyle() {
    auto app = KLVAppTheme::defaultTheme();
    auto colors = KLVAppTheme::colorTheme();
    const ColorRef& tint = colors->mainTintColor;
    const double L = app->screenLeftPadding();
    const double R = app->screenRightPadding();
    // Starts from an empty record and not from `reportsStyle`, so the icon sizes and the gap stay
    // zero and the units and date attributes stay null.
    auto s = std::make_shared<KLVReportCompactCellStyle>();
    s->contentInsets = {app->contentTopPadding(), L, app->contentBottomPadding(), R};
    s->buttonContentInsets = {10, L, 10, R};
    s->speedAttributes = compactReportAttributes(ztmSemiboldFontOfSize(14), tint, -2.5, std::nullopt);
    s->buttonAttributes = compactReportAttributes(ztmMediumFontOfSize(11), tint, std::nullopt, 0.4);
    s->lineColor = makeColor(Color::clearColor());
    s->buttonBgImage = compactReportPlainImage(colors->substrateColor);
    s->reportBgColor = makeColor(Color::clearColor());
    s->bgContentColor = makeColor(Color::clearColor());
    // The other presets here leave this flag off; this one follows the theme, so whether a shadow
    // appears depends on the theme in force.
    s->dropBgShadow = colors->dropSubstrateShadow;
    return s;
}

}  // namespace kelvra
