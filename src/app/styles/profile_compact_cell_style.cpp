/*
 * Fills the side menu's profile row for both of its faces, the avatar with its text and the log-in
 * row, and tightens the horizontal measures on small phones.
 */
#include "app/styles/profile_compact_cell_style.h"

#include "app/styles/app_theme.h"
#include "platform/foundation/device_profile.h"

namespace kelvra {

KLVProfileCompactCellStyle::Ref KLVProfileCompactCellStyle::menuStyle() {
    const auto colors = KLVAppTheme::colorTheme();
    const DeviceProfile device = DeviceProfile::current();
    // A longer side of exactly 568 still counts as small, 667 does not. Small phones get side
    // insets of 15 for 24, an avatar gap of 10 for 20 and log-in text of 14 for 16; the name and
    // details keep their sizes.
    const bool small = device.isPhone() && device.longSide() <= 568;
    auto s = std::make_shared<KLVProfileCompactCellStyle>();
    const double side = small ? 15 : 24;
    s->contentInsets = {33, side, 33, side};
    s->imageRightGap = small ? 10 : 20;
    s->nameAttributes = textAttributes(ztmSemiboldFontOfSize(16), colors->mainTintColor);
    s->detailsAttributes = textAttributes(ztmFontOfSize(13), colors->mainTintColor);
    s->placeholderImage = imageNamed("menu_avatar_empty", colors->mainTintColor);
    s->buttonAttributes = textAttributes(ztmSemiboldFontOfSize(small ? 14 : 16), colors->mainTintColor);
    s->loginBgColor = colors->substrateColor;
    s->dropBgShadow = colors->dropSubstrateShadow;
    s->lineColor = colorWithAlpha(colors->mainTintColor, 0.1);
    s->lineHeight = 1;
    s->loginArrowImage = imageNamed("cmn_arrow_right_type2", colors->mainTintColor);
    return s;
}

}  // namespace kelvra
