/*
 * Fills the style records of three kinds of picture rows with fixed numbers, theme paddings,
 * colours and device measurements. Each preset allocates its own record, sets only the fields in
 * which it departs from the defaults, and hands it out still writable. The two photo preview
 * presets share one geometry helper and add their own texts and button look on top. Theme and
 * device are read during the call, so a style must be requested again to pick up a change.
 */
#include "app/styles/images_cell_styles.h"

#include "app/styles/preset_colors.h"

#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "app/styles/images.h"
#include "platform/foundation/device_profile.h"

namespace kelvra {
namespace {

using namespace preset_colors;

// Medium 13 pt black, tightened and lowered a little: the community rows' text.
TextAttributesRef communityAttributes() {
    TextAttributes attributes;
    attributes.font = ztmMediumFontOfSize(13);
    attributes.foregroundColor = Color::blackColor();
    attributes.kern = -0.1;
    attributes.baselineOffset = -0.5;
    return std::make_shared<const TextAttributes>(attributes);
}

// The part the photo preview presets have in common: insets, gaps, corner radii and picture size.
// Text attributes and the button's background or border are left unset for the caller to fill in.
// Since the record is new on each call, callers may write to it without affecting one another.
KLVPhotoPreviewCellStyle::Ref previewGeometry() {
    auto app = KLVAppTheme::defaultTheme();
    auto s = std::make_shared<KLVPhotoPreviewCellStyle>();
    s->contentInsets = {10, app->screenLeftPadding(), 10, app->screenRightPadding()};
    s->imageGap = 15;
    s->buttonGap = 15;
    s->buttonInsets = {7, 21, 7, 21};
    s->imageCornerRadius = app->contentCornerRadius();
    s->buttonCornerRadius = app->contentCornerRadius();
    s->imagePreviewSize = {50, 50};
    s->labelsInsets = {5, 0, 5, 0};
    return s;
}

}  // namespace

KLVImagesCellStyle::Ref KLVImagesCellStyle::kbk_postPhotoStyle() {
    auto s = std::make_shared<KLVImagesCellStyle>();
    s->bgColor = clear();
    s->imageContentMode = 2;
    return s;
}

KLVImagesCellStyle::Ref KLVImagesCellStyle::userProfileStyle() {
    auto s = std::make_shared<KLVImagesCellStyle>();
    // Only the Light type gets the solid colour; any other theme type falls to the clear
    // background.
    const bool light = KLVAppTheme::colorTheme()->type == KLVColorThemeType::Light;
    s->bgColor = light ? colorRefWithHex(0x142835) : clear();
    s->imageContentMode = 2;
    return s;
}

KLVImagesCellStyle::Ref KLVImagesCellStyle::pushStepPushStyle() {
    auto app = KLVAppTheme::defaultTheme();
    const DeviceProfile device = DeviceProfile::current();
    auto s = std::make_shared<KLVImagesCellStyle>();
    s->bgColor = clear();
    s->shadowRadius = 20;
    s->shadowMaxOpacity = 0.15;
    s->shadowFadeSpeed = 1.5;
    // The side insets are twice the screen padding and must be set before the height below, which
    // is computed from them.
    s->contentInsets = {20, 2 * app->screenLeftPadding(), 10, 2 * app->screenRightPadding()};
    const double width = device.isPad() ? 400 : device.screenWidth;
    // A third of the width left between the insets: with paddings of 15 on an iPad this is (400 -
    // 30 - 30) * 0.33 = 112.2. The iPad width is fixed at 400, so the items do not grow with its
    // screen.
    s->itemHeight = (width - s->contentInsets.left - s->contentInsets.right) * 0.33;
    s->itemsGap = 20;
    s->imageContentMode = 1;
    return s;
}

KLVImagesCellStyle::Ref KLVImagesCellStyle::spotInfoStyle() {
    const DeviceProfile device = DeviceProfile::current();
    auto s = std::make_shared<KLVImagesCellStyle>();
    s->itemsGap = 0;
    // Off the iPad the height follows the screen width: 400 points wide gives 264.
    s->itemHeight = device.isPad() ? 396 : 0.66 * device.screenWidth;
    s->imageContentMode = 2;
    s->scrollDirection = 1;
    s->needPagingForHorizontalScrollDirection = true;
    s->needAutoScrolling = true;
    s->animationEnabled = true;
    return s;
}

KLVImagesCellStyle::Ref KLVImagesCellStyle::noInfoStyle() {
    const double L = KLVAppTheme::defaultTheme()->screenLeftPadding();
    auto s = std::make_shared<KLVImagesCellStyle>();
    // The top inset grows with the theme's padding: L = 15 gives 3 * 15 + 50 = 95.
    s->contentInsets = {3 * L + 50, 0, 20, 0};
    s->itemHeight = 260;
    s->imageContentMode = 1;
    s->scrollDirection = 1;
    s->needPagingForHorizontalScrollDirection = true;
    s->needAutoScrolling = true;
    s->animationEnabled = true;
    return s;
}

KLVPhotoPreviewCellStyle::Ref KLVPhotoPreviewCellStyle::reportsStyle() {
    auto s = previewGeometry();
    s->titleAttributes = textAttributes(ztmMediumFontOfSize(13), white());
    s->detailsAttributes = textAttributes(ztmFontOfSize(12), white(0.9));
    TextAttributes button;
    button.font = ztmMediumFontOfSize(14);
    button.foregroundColor = Color::whiteColor();
    button.kern = 0.4;
    s->buttonAttributes = std::make_shared<const TextAttributes>(button);
    // This preset marks the button with a faint fill and leaves the border width at 0;
    // kbk_photosPreviewStyle does the reverse, with a border and no background image.
    s->buttonBgImage = imageWithColor(Color::whiteColor().withAlpha(0.1));
    return s;
}

KLVPhotoPreviewCellStyle::Ref KLVPhotoPreviewCellStyle::kbk_photosPreviewStyle() {
    auto s = previewGeometry();
    s->titleAttributes = communityAttributes();
    s->detailsAttributes = communityAttributes();
    s->buttonAttributes = communityAttributes();
    s->buttonBorderWidth = 1;
    s->buttonBorderColor = black();
    return s;
}

KLVImageStackCellStyle::Ref KLVImageStackCellStyle::tutorialStyle() {
    auto app = KLVAppTheme::defaultTheme();
    auto s = std::make_shared<KLVImageStackCellStyle>();
    s->contentInsets = {0, app->screenLeftPadding(), 0, app->screenRightPadding()};
    s->scaleEnabled = true;
    s->animationEnabled = true;
    return s;
}

// Same flags as tutorialStyle, but the content insets stay zero, so the theme's paddings play no
// part.
KLVImageStackCellStyle::Ref KLVImageStackCellStyle::tutorialFullscreenStyle() {
    auto s = std::make_shared<KLVImageStackCellStyle>();
    s->scaleEnabled = true;
    s->animationEnabled = true;
    return s;
}

}  // namespace kelvra
