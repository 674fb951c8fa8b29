/*
 * Builds the preset records for a checkbox row and for a check-mark row. A checkbox preset reads
 * the theme into a local, has makeCheckbox fill in the shared colours and gap, and then sets its
 * own insets, sizes and title attributes on top. presets() pairs the names of the checkbox presets
 * with their functions, so a record is built only when such a function is called.
 */
#include "app/styles/checkbox_cell_style.h"

#include "app/styles/preset_theme.h"
#include "platform/foundation/device_profile.h"

namespace kelvra {
namespace {

using CheckboxRef = KLVCheckboxCellStyle::Ref;

using Theme = KLVPresetTheme;

// The fields every checkbox preset shares.
CheckboxRef makeCheckbox(const Theme& t) {
    auto s = std::make_shared<KLVCheckboxCellStyle>();
    s->bgColor = t.colors->substrateColor;
    s->checkboxColor = t.colors->checkboxColor;
    s->checkmarkColor = t.colors->mainAccentColor;
    s->horizontalGap = 15;
    return s;
}

}  // namespace

CheckboxRef KLVCheckboxCellStyle::userProfileStyle() {
    const Theme t;
    auto s = makeCheckbox(t);
    s->dropBgShadow = t.colors->dropSubstrateShadow;
    s->contentInsets = {2 * t.T, 30, 2 * t.T, 30};
    const EdgeInsets element = t.app->elementInsets();
    // Half a point stays free above and below the card, so two stacked rows show 1 point between
    // their cards, and at the forced height of 60 a card is 59 high.
    s->bgContentInsets = {0.5, element.left, 0.5, element.right};
    s->checkboxSize = {24, 24};
    s->forcedCellHeight = 60;
    s->titleAttributes = textAttributes(ztmMediumFontOfSize(14), colorWithAlpha(t.colors->mainTintColor, 0.9));
    return s;
}

CheckboxRef KLVCheckboxCellStyle::mapSettingsLayersSelection() {
    const Theme t;
    auto s = makeCheckbox(t);
    // Shadow and card insets are not set in this preset: they stay false and 0 in both themes.
    s->forcedCellHeight = 56;
    s->contentInsets = t.app->elementDoubleHorizontalInsets();
    s->checkboxSize = {21, 21};
    s->imageSize = {20, 20};
    s->imageTintColor = t.colors->mainTintColor;
    s->checkboxOnRight = true;
    s->titleAttributes = textAttributes(ztmFontOfSize(15), t.colors->mainTintColor);
    return s;
}

CheckboxRef KLVCheckboxCellStyle::klv_defaultOnWhiteBgStyle() {
    const Theme t;
    auto s = makeCheckbox(t);
    s->dropBgShadow = t.colors->dropSubstrateShadow;
    s->bgContentInsets = {t.CT, t.L, t.app->contentBottomPadding(), t.T};
    s->contentInsets = {t.T + t.CT, 2 * t.L, 2 * t.R - t.CT, 2 * t.T};
    // Without a forced height the row follows its content, which is at least as high as this 20.
    s->checkboxSize = {20, 20};
    s->checkboxOnRight = true;
    s->titleAttributes = textAttributes(t.app->buttonTitleFont1(), t.colors->mainTintColor);
    return s;
}

CheckboxRef KLVCheckboxCellStyle::colorTheme() {
    const Theme t;
    auto s = makeCheckbox(t);
    s->dropBgShadow = t.colors->dropSubstrateShadow;
    s->bgContentInsets = {10, t.L, t.L, t.R};
    s->contentInsets = {10, 2.5 * t.L, t.L, 2.5 * t.R};
    // Replaces the 15 from makeCheckbox, so it has to come after that call.
    s->horizontalGap = 13;
    s->checkboxSize = {20, 20};
    // The card lies 10 below the top and t.L above the bottom, so its height is t.L + 68 - 10 -
    // t.L = 58 for any t.L. The content insets use the same two values and give the content that
    // height too.
    s->forcedCellHeight = t.L + 68;
    s->bgCornerRadius = t.app->contentCornerRadius();
    s->imageSize = {18, 18};
    s->imageTintColor = t.colors->mainTintColor;
    s->checkboxOnRight = true;
    s->titleAttributes = textAttributes(ztmMediumFontOfSize(14), t.colors->mainTintColor);
    return s;
}

const std::vector<KLVCheckboxCellStyle::Preset>& KLVCheckboxCellStyle::presets() {
    static const std::vector<Preset> list = {
        {"userProfileStyle", &userProfileStyle},
        {"mapSettingsLayersSelection", &mapSettingsLayersSelection},
        {"klv_defaultOnWhiteBgStyle", &klv_defaultOnWhiteBgStyle},
        {"colorTheme", &colorTheme},
    };
    return list;
}

KLVCheckmarkCellStyle::Ref KLVCheckmarkCellStyle::gdprStyle() {
    auto s = std::make_shared<KLVCheckmarkCellStyle>();
    const DeviceProfile device = DeviceProfile::current();
    // Strictly below 568: a phone of exactly 568 takes the wide insets, as does a device that is
    // no phone. The content then starts 43 - 23 = 20 inside the card, on a small phone 20 - 10 =
    // 10.
    const bool small = device.isPhone() && device.longSide() < 568;
    s->contentInsets = small ? EdgeInsets(10, 20, 10, 20) : EdgeInsets(19, 43, 19, 43);
    s->bgContentInsets = small ? EdgeInsets(0, 10, 0, 10) : EdgeInsets(0, 23, 0, 23);
    // Card, title and arrow follow the current theme through this tint; the colours of the mark
    // and its box are fixed.
    const auto tint = KLVAppTheme::colorTheme()->mainTintColor;
    s->bgContentColor = colorWithAlpha(tint, 0.07);
    s->titleAttributes = textAttributes(ztmMediumFontOfSize(13), tint);
    s->checkmarkSize = {14, 11};
    s->checkmarkBgSize = {24, 24};
    s->checkmark = imageNamed("cmn_checkmark");
    // The arrow is not tinted by the cell: the image itself is drawn in the theme's tint.
    s->arrowImage = imageNamed("cmn_arrow_right", tint);
    s->checkmarkTintColor = colorRefWithHex(0x00FEB5);
    s->checkmarkBgColor = makeColor(Color::blackColor().withAlpha(0.25));
    s->horizontalGap = 25;
    s->arrowSize = {18, 18};
    return s;
}

}  // namespace kelvra
