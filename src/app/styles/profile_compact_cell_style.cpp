#include "app/styles/profile_compact_cell_style.h"

#include "app/styles/app_theme.h"

namespace kelvra {

KLVProfileCompactCellStyle::Ref KLVProfileCompactCellStyle::menuStyle() {
    auto colors = KLVAppTheme::colorTheme();
    auto s = std::make_shared<KLVProfileCompactCellStyle>();
    s->contentInsets = {24, 22, 16, 15};
    s->avatarSize = 48;
    s->avatarGap = 16;
    s->height = 88;
    s->avatarPlaceholder = imageNamed("menu_avatar_empty", colors->mainTintColor);
    s->avatarBgColor = colorWithAlpha(colors->mainTintColor, 0.12);
    s->nameAttributes = textAttributes(ztmSemiboldFontOfSize(18), colors->mainTintColor);
    s->detailsAttributes = textAttributes(ztmFontOfSize(13), colorWithAlpha(colors->mainTintColor, 0.7));
    s->loginAttributes = textAttributes(ztmMediumFontOfSize(13), colors->accentColor ? colors->accentColor
                                                                                      : colors->mainTintColor);
    s->bottomLineColor = colorWithAlpha(colors->mainTintColor, 0.1);
    return s;
}

}  // namespace kelvra
