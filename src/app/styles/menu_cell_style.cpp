/*
 * Fills one side-menu row record from the colour theme and the application theme's corner radius,
 * both read at the moment of the call.
 */
#include "app/styles/menu_cell_style.h"

#include "app/styles/app_theme.h"

namespace kelvra {

KLVMenuCellStyle::Ref KLVMenuCellStyle::defaultStyle() {
    auto colors = KLVAppTheme::colorTheme();
    auto s = std::make_shared<KLVMenuCellStyle>();
    s->contentInsets = {11, 15, 11, 15};
    s->showBottomLine = false;
    s->contentSizedToFit = false;
    s->contentCornerRadius = KLVAppTheme::defaultTheme()->contentCornerRadius();
    s->normalIconColor = colors->mainTintColor;
    s->pressedIconColor = colors->mainTintColor;
    s->normalTitleAttributes = textAttributes(ztmMediumFontOfSize(14), colors->mainTintColor, paragraphStyle(3));
    s->pressedTitleAttributes = textAttributes(ztmMediumFontOfSize(14), colors->mainTintColor, paragraphStyle(3));
    s->normalBgColor = makeColor(Color::clearColor());
    // Within this record a press changes only the row background: the icon tint and the title have
    // the same values for both states.
    s->pressedBgColor = colors->substrateColor;
    return s;
}

}  // namespace kelvra
