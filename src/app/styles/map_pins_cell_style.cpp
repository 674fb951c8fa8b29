/*
 * Builds map pins records that take only the side paddings and the corner radius from the
 * application theme, leaving colours, images and text at their defaults; one builder serves all
 * three presets, and its flag only adds the button background's radius.
 */
#include "app/styles/map_pins_cell_style.h"

#include "app/styles/app_theme.h"

namespace kelvra {
namespace {

KLVMapPinsCellStyle::Ref business(bool editable) {
    auto app = KLVAppTheme::defaultTheme();
    auto s = std::make_shared<KLVMapPinsCellStyle>();
    s->contentInsets = {0, app->screenLeftPadding(), 0, app->screenRightPadding()};
    s->cornerRadius = app->contentCornerRadius();
    if (editable) s->topRightButtonBgCornerRadius = app->contentCornerRadius();
    return s;
}

}  // namespace

KLVMapPinsCellStyle::Ref KLVMapPinsCellStyle::publicBusinessStyle() { return business(false); }
KLVMapPinsCellStyle::Ref KLVMapPinsCellStyle::editableBusinessStyle() { return business(true); }
KLVMapPinsCellStyle::Ref KLVMapPinsCellStyle::editableBusinessNoCoordinateStyle() { return business(true); }

}  // namespace kelvra
