#include "app/styles/report_compact_cell_style.h"

#include "app/styles/app_theme.h"
#include "app/styles/images.h"

namespace kelvra {

KLVReportCompactCellStyle::Ref KLVReportCompactCellStyle::publicUserReportsWidgetStyle() {
    auto app = KLVAppTheme::defaultTheme();
    auto colors = app->currentColorTheme();
    const double L = app->screenLeftPadding();
    const double R = app->screenRightPadding();
    const ColorRef& tint = colors->mainTintColor;
    auto withBaseline = [](TextAttributesRef attributes, double offset) {
        TextAttributes copy = attributes ? *attributes : TextAttributes{};
        copy.baselineOffset = offset;
        return std::make_shared<const TextAttributes>(std::move(copy));
    };

    auto s = std::make_shared<KLVReportCompactCellStyle>();
    s->bgContentInsets = {0, L, 0, R};
    s->contentInsets = {7.5, 2 * L, 15, 2 * R};
    s->buttonContentInsets = {10, 5, 10, 5};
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
    s->buttonBgImage = imageWithColor(buttonFill ? *buttonFill : Color::clearColor());
    return s;
}

KLVReportCompactCellStyle::Ref KLVReportCompactCellStyle::spotGalleryStyle() {
    auto app = KLVAppTheme::defaultTheme();
    auto colors = app->currentColorTheme();
    const double L = app->screenLeftPadding();
    const double R = app->screenRightPadding();
    const ColorRef& tint = colors->mainTintColor;

    auto s = std::make_shared<KLVReportCompactCellStyle>();
    s->bgContentInsets = {0, 0, 0, 0};
    s->contentInsets = {app->topPadding(), L, 8, R};
    s->buttonContentInsets = {6, 10, 6, 10};
    s->horizontalGap = 10;
    s->buttonSize = {0, 28};
    s->reportMinHeight = 28;
    s->flexReport = true;
    s->reportBgColor = makeColor(Color::clearColor());
    s->bgContentColor = makeColor(Color::clearColor());
    s->selectedBgContentColor = colorWithAlpha(tint, 0.08);
    TextAttributes title = *textAttributes(ztmSemiboldFontOfSize(14), tint);
    title.kern = 0.6;
    s->speedAttributes = std::make_shared<const TextAttributes>(std::move(title));
    TextAttributes button = *textAttributes(ztmMediumFontOfSize(12), tint);
    button.kern = 0.4;
    s->buttonAttributes = std::make_shared<const TextAttributes>(std::move(button));
    s->lineColor = makeColor(Color::clearColor());
    const ColorRef buttonFill = colorWithAlpha(tint, 0.12);
    s->buttonBgImage = imageWithColor(buttonFill ? *buttonFill : Color::clearColor());
    return s;
}

}  // namespace kelvra
