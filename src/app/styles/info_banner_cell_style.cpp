#include "app/styles/info_banner_cell_style.h"

#include "app/styles/app_theme.h"

namespace kelvra {

KLVInfoBannerCellStyle::Ref KLVInfoBannerCellStyle::mainStyle() {
    auto app = KLVAppTheme::defaultTheme();
    auto colors = app->currentColorTheme();
    auto s = std::make_shared<KLVInfoBannerCellStyle>();
    s->bgContentInsets = {app->contentTopPadding(), app->screenLeftPadding(), app->contentBottomPadding(),
                          app->screenRightPadding()};
    s->contentInsets = {16, 16, 16, 16};
    s->verticalGap = 8;
    s->bgContentColor = colors->substrateColor;
    s->bgCornerRadius = app->contentCornerRadius();
    s->titleAttributes = textAttributes(ztmSemiboldFontOfSize(17), colors->mainTintColor);
    s->detailsAttributes = textAttributes(ztmFontOfSize(14), colors->mainTintColor);
    s->buttonAttributes = textAttributes(ztmMediumFontOfSize(14), colors->mainTintColor);
    s->buttonBgColor = colorWithAlpha(colors->mainTintColor, 0.1);
    s->buttonHeight = 36;
    return s;
}

}  // namespace kelvra
