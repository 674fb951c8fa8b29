/*
 * Builds preset looks for attribute items, the collection cell, the container cell and the
 * progress cell. Each preset makes a new record, reads the current theme where it needs one, fills
 * in fields and hands the record over; fields it leaves alone keep their default of 0, false or
 * none. Because each call yields its own record, a preset may build on another and change the
 * result, as slopeInfoStyleWithColor does.
 */
#include "app/styles/attributes_cell_styles.h"

#include "app/styles/preset_theme.h"
#include "platform/foundation/device_profile.h"

namespace kelvra {
namespace {

using Theme = KLVPresetTheme;

TextAttributes attributes(const std::optional<Font>& font, const ColorRef& color,
                          const std::optional<ParagraphStyle>& paragraph) {
    // Copies the map, since the item style keeps its attributes by value; that is what lets
    // slopeInfoStyleWithColor recolour them in place.
    return *textAttributes(font, color, paragraph);
}

}  // namespace

namespace KLVAttributeItemStylePresets {

Ref spotInfoStyle() {
    const Theme t;
    auto s = std::make_shared<KLVAttributeItemStyle>();
    const ParagraphStyle spacing = paragraphStyle(2);
    s->titleAttributes = attributes(ztmMediumFontOfSize(16), t.tint(), spacing);
    s->descriptionAttributes = attributes(ztmFontOfSize(12), t.tint(0.7), spacing);
    s->verticalGap = 4;
    s->horizontalGap = 4;
    // 1 puts the title icon after the text; detailsImagePosition stays 0, which means before it.
    s->titleImagePosition = 1;
    s->titleImageSize = Size(25, 25);
    s->titleImageTintColor = colorOf(t.tint(0.6));
    return s;
}

Ref slopeInfoStyleWithColor(const std::optional<Color>& color) {
    auto s = spotInfoStyle();
    // The colour is used as given for both texts, so the details lose their tint(0.7); the icon
    // keeps its tint(0.6).
    if (color) {
        s->titleAttributes.foregroundColor = *color;
        s->descriptionAttributes.foregroundColor = *color;
    }
    return s;
}

Ref liftsStyle() { return spotInfoStyle(); }

Ref contactStyle() {
    const Theme t;
    const DeviceProfile device = DeviceProfile::current();
    // 568 itself still gets the small font; a longer phone, or a device that is not a phone, gets
    // 15.
    const double size = device.isPhone() && device.longSide() <= 568 ? 11 : 15;
    auto s = std::make_shared<KLVAttributeItemStyle>();
    s->titleAttributes = attributes(ztmFontOfSize(size), t.tint(), paragraphStyle(2));
    s->bgColor = t.colors->type != KLVColorThemeType::Main ? colorOf(t.colors->substrateColor) : colorOf(t.tint(0.1));
    s->contentPadding = 8;
    s->contentCornerRadius = t.app->contentCornerRadius() / 2;
    return s;
}

Ref meteostationsDataStyle() {
    const Theme t;
    auto s = std::make_shared<KLVAttributeItemStyle>();
    const ParagraphStyle spacing = paragraphStyle(2);
    s->titleAttributes = attributes(ztmFontOfSize(11), t.tint(0.7), spacing);
    s->descriptionAttributes = attributes(ztmMediumFontOfSize(12), t.tint(), spacing);
    s->verticalGap = 4;
    s->horizontalGap = 4;
    s->titleImagePosition = 1;
    s->detailsImagePosition = 1;
    s->titleImageSize = Size(14, 14);
    return s;
}

}  // namespace KLVAttributeItemStylePresets

KLVAttributesCollectionCellStyle::Ref KLVAttributesCollectionCellStyle::spotInfoStyle() {
    const Theme t;
    auto s = std::make_shared<KLVAttributesCollectionCellStyle>();
    s->bgColor = makeColor(Color::clearColor());
    s->contentInsets = {2 * t.L, 2 * t.L, 2 * t.L, 2 * t.L};
    s->attributesImageSize = Size(35, 35);
    s->imageHorizontalGap = 2 * t.L;
    s->imageTintColor = t.tint(0.6);
    s->horizontalGap = t.L;
    s->verticalGap = 2 * t.L;
    s->flexForWidth = true;
    return s;
}

KLVAttributesCollectionCellStyle::Ref KLVAttributesCollectionCellStyle::meteostationsDataStyle() {
    const Theme t;
    auto s = std::make_shared<KLVAttributesCollectionCellStyle>();
    s->bgColor = t.colors->substrateColor;
    s->dropBgShadow = t.colors->dropSubstrateShadow;
    // The content lies t.L inside the card at left, right and bottom (2 * t.L less t.L) and level
    // with it at the top. The top inset of 0 also means that only the bottom edge is freed for the
    // shadow.
    s->bgContentInsets = {0, t.L, t.L, t.L};
    s->contentInsets = {0, 2 * t.L, 2 * t.L, 2 * t.L};
    s->attributesImageSize = Size(35, 35);
    s->imageHorizontalGap = t.L;
    s->horizontalGap = t.L;
    s->verticalGap = 8;
    s->flexForWidth = true;
    return s;
}

// Reads no theme, so a colour switch does not alter this record. The hosted view lies 10 inside
// the card at left and right (18 less 8) and is 242 high (250 less 8 at the bottom).
KLVVcContainerCellStyle::Ref KLVVcContainerCellStyle::defaultStyle() {
    auto s = std::make_shared<KLVVcContainerCellStyle>();
    s->bgContentColor = makeColor(Color::withWhite(1, 0.07));
    s->bgContentInsets = {0, 8, 0, 8};
    s->contentBGCornerType = KLVCorner::BottomLeft | KLVCorner::BottomRight;
    s->contentInsets = {0, 18, 8, 18};
    s->height = 250;
    s->cornerRadius = 6;
    s->topRightImageInsets = {8, 0, 0, 8};
    s->topRightImageTintColor = makeColor(Color::whiteColor());
    return s;
}

KLVFormProgressCellStyle::Ref KLVFormProgressCellStyle::defaultStyle() {
    const Theme t;
    auto s = std::make_shared<KLVFormProgressCellStyle>();
    s->contentInsets = {23, 30, 23, 30};
    s->contentBgInsets = {t.T * 0.5, t.L, 0, t.R};
    s->switchGap = 4;
    s->verticalGap = 7;
    // Zero heights and a clear line colour leave both lines out, and the title gets no extra
    // offset from the top one.
    s->topLineHeight = 0;
    s->lineHeight = 0;
    s->titleAttributes = textAttributes(ztmSemiboldFontOfSize(22), t.tint(), paragraphStyle(3));
    s->detailsAttributes = textAttributes(ztmFontOfSize(15), t.tint());
    s->lineColor = makeColor(Color::clearColor());
    s->progressDoneColor = t.colors->mainAccentColor;
    s->progressExpectedColor = t.tint();
    s->progressHeight = 5;
    s->backgroundColor = makeColor(Color::clearColor());
    s->contentBgColor = t.colors->substrateColor;
    s->dropBgShadow = t.colors->dropSubstrateShadow;
    return s;
}

}  // namespace kelvra
