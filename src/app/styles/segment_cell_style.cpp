/*
 * Builds the records for segmented controls and for the grouped date picker.
 * `klvSegmentActionStyle` is the base: several presets call it and overwrite a few fields, so a
 * change there spreads to them, while the map settings and reports presets start from an empty
 * record. The grouped cell record carries a group record made by the group class's own preset.
 * Where a look splits by theme, the test is `isDark`, and every theme type but Main takes the
 * other branch.
 */
#include "app/styles/segment_cell_style.h"

#include "app/styles/preset_colors.h"

#include "app/styles/preset_theme.h"
#include "app/styles/images.h"
#include "platform/foundation/device_profile.h"

namespace kelvra {
namespace {

using Theme = KLVPresetTheme;

// A 1 by 1 point picture of the colour, which the item button stretches; none for no colour.
std::optional<Image> fill(const ColorRef& color) {
    // No colour gives no picture at all, not a clear one, and spares the dereference.
    if (!color) return std::nullopt;
    return imageWithColor(*color);
}

using namespace preset_colors;

}  // namespace

using SegmentRef = KLVSegmentCellStyle::Ref;

SegmentRef KLVSegmentCellStyle::klvSegmentActionStyle() {
    const Theme t;
    auto s = std::make_shared<KLVSegmentCellStyle>();
    s->stretchButtons = false;
    s->contentInsets = {5, 5, 5, 9};
    s->itemsContainerContentInsets = {};
    s->innerSegmentInsets = {6, 8, 6, 8};
    // The Main theme spaces the items by 6 and, further down, gives resting items no picture, so
    // the bar's colour shows behind them. Other themes set the items edge to edge and fill them.
    s->segmentsGap = t.isDark() ? 6 : 0;
    s->iconGap = 6;
    s->normalTitleAttributes = textAttributes(ztmMediumFontOfSize(11), t.colors->mainTintColor);
    s->selectedTitleAttributes = textAttributes(ztmMediumFontOfSize(11), t.colors->mainBgColor);
    s->normalIconColor = colorWithAlpha(t.colors->mainTintColor, 0.9);
    s->selectedIconColor = t.colors->mainBgColor;
    s->normalItemBgImage = t.isDark() ? std::nullopt : fill(t.colors->additionalSubstrateColor2);
    s->selectedItemBgImage = fill(t.colors->mainAccentColor);
    s->bgColor = t.isDark() ? colorRefWithHex(0x203747) : t.colors->additionalSubstrateColor;
    // The picture is made only when there is a colour to read; otherwise `dummyImage` keeps its
    // default.
    if (auto dummy = colorWithAlpha(t.colors->mainTintColor, 0.14)) s->dummyImage = imageWithColor(*dummy, Size(30, 10));
    // Two thirds of the theme's radius: 12 gives 8. Presets that need the full radius overwrite
    // this.
    s->cornerRadius = t.r / 1.5;
    s->cornerIsRounded = false;
    s->badgeOffset = Size(1, 1);
    return s;
}

// Forwards to the action preset, so the two looks cannot drift apart.
SegmentRef KLVSegmentCellStyle::klvSegmentActionStyleOld() { return klvSegmentActionStyle(); }

SegmentRef KLVSegmentCellStyle::klvSegmentActionForModelsOnSpot() {
    const Theme t;
    // The base call reads the theme for itself; `t` serves only the radius here. Titles, colours
    // and item pictures stay as the base sets them.
    auto s = klvSegmentActionStyle();
    s->contentInsets = {};
    s->innerSegmentInsets = {3, 10, 3, 10};
    // Cancels the gap of 6 that the base sets for the Main theme, so the items touch in every
    // theme.
    s->segmentsGap = 0;
    s->cornerRadius = t.r;
    return s;
}

SegmentRef KLVSegmentCellStyle::klvSegmentActionForPeriodOnSpot() {
    const Theme t;
    auto s = klvSegmentActionStyle();
    s->contentInsets = {};
    // The one difference from the models preset: 4 on every side in place of 3 and 10.
    s->innerSegmentInsets = {4, 4, 4, 4};
    s->segmentsGap = 0;
    s->cornerRadius = t.r;
    return s;
}

SegmentRef KLVSegmentCellStyle::klvSegmentActionStyleForForecastTable() {
    const Theme t;
    auto s = klvSegmentActionStyle();
    // Only the insets change here; the theme-dependent gap and the reduced corner radius stay as
    // the base sets them.
    s->contentInsets = t.app->elementInsets();
    s->innerSegmentInsets = {10, 8, 10, 8};
    return s;
}

SegmentRef KLVSegmentCellStyle::klvHistorySegmentStyle() {
    const Theme t;
    auto s = klvSegmentActionStyle();
    s->stretchButtons = true;
    // A local copy, so halving the sides leaves the theme alone: side insets of 16 become 8, and
    // the top and bottom pass through.
    EdgeInsets insets = t.app->elementInsets();
    insets.left /= 2;
    insets.right /= 2;
    s->contentInsets = insets;
    s->itemsContainerContentInsets = {};
    s->cornerRadius = t.r / 1.5;
    // Resting items are filled in the Main theme too, unlike in the base. They take the colour the
    // base gives the bar, so the bar needs another one below; in other themes null removes the bar
    // colour the base has set.
    s->normalItemBgImage = t.isDark() ? fill(colorRefWithHex(0x203747)) : fill(t.colors->additionalSubstrateColor2);
    s->bgColor = t.isDark() ? colorRefWithHex(0x3F5668) : nullptr;
    s->segmentsGap = 0;
    return s;
}

SegmentRef KLVSegmentCellStyle::settingsStyle() {
    const Theme t;
    auto s = klvSegmentActionStyle();
    s->innerSegmentInsets = {10, 1, 10, 1};
    s->contentInsets = {2, t.L, 2, t.R};
    s->cornerRadius = t.r;
    s->stretchButtons = true;
    s->segmentsGap = t.isDark() ? 1 : 0;
    // Both titles are replaced whole to go from 11 to 14 points; their colours repeat those of the
    // base and must be kept in step with it by hand.
    s->normalTitleAttributes = textAttributes(ztmMediumFontOfSize(14), t.colors->mainTintColor);
    s->selectedTitleAttributes = textAttributes(ztmMediumFontOfSize(14), t.colors->mainBgColor);
    return s;
}

SegmentRef KLVSegmentCellStyle::mapSettingsStyle() {
    const Theme t;
    // Does not build on the action preset, so the icon colours, the icon gap and the picture of
    // resting items keep the record's defaults.
    auto s = std::make_shared<KLVSegmentCellStyle>();
    s->innerSegmentInsets = {10, 1, 10, 1};
    // Adds 40 to each side padding: a padding of 16 puts the control 56 in from the edge.
    s->contentInsets = {2, t.L + 40, 2, t.R + 40};
    s->cornerRadius = t.r;
    s->stretchButtons = true;
    s->segmentsGap = 2;
    s->normalTitleAttributes = textAttributes(ztmMediumFontOfSize(14), t.colors->mainTintColor);
    s->selectedTitleAttributes = textAttributes(ztmMediumFontOfSize(14), t.colors->mainBgColor);
    s->bgColor = t.isDark() ? colorRefWithHex(0x335567) : t.colors->additionalSubstrateColor2;
    s->selectedItemBgImage = fill(t.colors->mainAccentColor);
    return s;
}

SegmentRef KLVSegmentCellStyle::reportsSegmentStyle() {
    const Theme t;
    const double g = t.app->reportsBaseVerticalGap();
    const DeviceProfile device = DeviceProfile::current();
    // The whole test before the question mark is the condition, so a phone of up to 568 points
    // gets 9 and every other device 11.
    const double size = device.isPhone() && device.longSide() <= 568 ? 9 : 11;

    auto s = std::make_shared<KLVSegmentCellStyle>();
    s->contentInsets = {0, t.L + 5, 0, t.R + 5};
    // The bottom takes twice the gap: a gap of 5 gives 5 above the title and 10 below.
    s->innerSegmentInsets = {g, 0, 2 * g, 0};
    s->segmentsGap = g;
    s->iconGap = 6;
    s->stretchButtons = true;

    // Filled by hand to carry a shadow. Resting titles and icons are white in every theme, while
    // the selected ones follow the theme's accent and are given no shadow here.
    TextAttributes normal;
    normal.font = ztmMediumFontOfSize(size);
    normal.foregroundColor = Color::withWhite(1, 0.9);
    Shadow shadow;
    shadow.color = Color::blackColor().withAlpha(0.7);
    shadow.blurRadius = 1;
    shadow.offset = Size(0.5, 0.5);
    normal.shadow = shadow;
    s->normalTitleAttributes = std::make_shared<const TextAttributes>(normal);
    s->normalIconColor = white(0.9);
    s->selectedTitleAttributes = textAttributes(ztmMediumFontOfSize(size), t.colors->mainAccentColor);
    s->selectedIconColor = t.colors->mainAccentColor;
    s->bgColor = makeColor(Color::clearColor());
    return s;
}

// Grouped segments.

KLVGroupedSegmentCellGroupStyle::Ref KLVGroupedSegmentCellGroupStyle::mapDatesStyle() {
    const Theme t;
    auto s = std::make_shared<KLVGroupedSegmentCellGroupStyle>();
    s->contentInsets = {0, 2 * t.L, 5, 2 * t.R};
    s->titleGap = t.app->verticalGap2();
    s->itemsSpace = t.app->horizontalGap2();
    s->titleAttributes = textAttributes(ztmMediumFontOfSize(18), t.colors->mainTintColor);
    s->itemTitleAttributes = textAttributes(ztmFontOfSize(14), colorWithAlpha(t.colors->mainTintColor, 0.7));
    s->selectedItemTitleAttributes = textAttributes(ztmFontOfSize(14), t.colors->mainBgColor);
    s->selectedItemBgColor = t.colors->mainAccentColor;
    s->selectedCornerRadius = t.r;
    s->lineColor = colorWithAlpha(t.colors->mainTintColor, 0.07);
    s->lineInsets = {};
    s->lineWidth = 1;
    return s;
}

KLVGroupedSegmentCellGroupStyle::Ref KLVGroupedSegmentCellGroupStyle::weekendMapDatesStyle() {
    const Theme t;
    auto s = mapDatesStyle();
    // The attributes are const and replaced whole, so the font is repeated and must match
    // `mapDatesStyle`; only the colour differs, the accent in place of the tint.
    s->titleAttributes = textAttributes(ztmMediumFontOfSize(18), t.colors->mainAccentColor);
    return s;
}

KLVGroupedSegmentCellStyle::Ref KLVGroupedSegmentCellStyle::mapDatesStyle() {
    const Theme t;
    const double T = t.app->topPadding();
    auto s = std::make_shared<KLVGroupedSegmentCellStyle>();
    // The bottom gets half the top padding: 20 above gives 10 below.
    s->contentInsets = {T, 0, T * 0.5, 0};
    // The class name is needed: a bare `mapDatesStyle` here would mean this very function.
    s->groupStyle = KLVGroupedSegmentCellGroupStyle::mapDatesStyle();
    s->bgColor = t.colors->mainBgColor;
    s->detailGap = t.app->verticalGap2();
    s->detailAttributes = textAttributes(ztmFontOfSize(12), colorWithAlpha(t.colors->mainTintColor, 0.7));
    // These lines start one padding in, the groups' content two: with a padding of 16, at 16 and
    // 32.
    s->lineInsets = {0, t.L, 0, t.R};
    return s;
}

}  // namespace kelvra
