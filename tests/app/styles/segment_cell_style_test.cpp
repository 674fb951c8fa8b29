/*
 * Checks the segment bar presets and the grouped date segments in the dark and light themes and on
 * several screens. Presets read the running theme while they are built, so each test starts a
 * screen, switches the theme if it needs to, and only then asks for a record. Some presets are
 * compared with the action style or with each other instead of with literals, which shows which
 * fields a variant keeps and which it replaces.
 */
#include "app/styles/segment_cell_style.h"

#include <gtest/gtest.h>

#include "app/styles/app_theme.h"
#include "style_test_support.h"

namespace kelvra::testing {
namespace {

using Segment = KLVSegmentCellStyle;
using Group = KLVGroupedSegmentCellGroupStyle;

class SegmentStylePresets : public StyleTest {};

// Missing attributes and a missing colour both give an empty optional, so a comparison with a real
// colour fails without dereferencing null.
std::optional<Color> foreground(const TextAttributesRef& a) { return a ? a->foregroundColor : std::nullopt; }
// Returns -1 when there is no font, which no expected size in these tests equals.
double fontSize(const TextAttributesRef& a) { return a && a->font ? a->font->pointSize() : -1; }

TEST_F(SegmentStylePresets, ActionStyleFollowsDarkAndLightTheme) {
    startOnScreen(kPhone375x812);
    const auto dark = Segment::klvSegmentActionStyle();
    EXPECT_EQ(dark->segmentsGap, 6);
    EXPECT_FALSE(dark->normalItemBgImage);
    EXPECT_EQ(colorOf(dark->bgColor), Color::fromHex(0x203747));
    ASSERT_TRUE(dark->dummyImage);
    EXPECT_EQ(dark->dummyImage->size(), Size(30, 10));
    EXPECT_EQ(dark->badgeOffset, Size(1, 1));
    // The radius is the theme's content radius divided by 1.5, so 6 would give 4.
    EXPECT_EQ(dark->cornerRadius, KLVAppTheme::defaultTheme()->contentCornerRadius() / 1.5);

    // The switch has to come before the next preset call. The dark record above stays alive to
    // show that it is left untouched.
    KLVAppTheme::setLightColorThemeEnabled(true);
    const auto colors = KLVAppTheme::colorTheme();
    const auto light = Segment::klvSegmentActionStyle();
    // The light bar closes the gap of 6 between the segments and gives them a background image,
    // which the dark bar does without.
    EXPECT_EQ(light->segmentsGap, 0);
    EXPECT_TRUE(light->normalItemBgImage);
    EXPECT_EQ(light->bgColor, colors->additionalSubstrateColor);
    EXPECT_EQ(foreground(light->normalTitleAttributes), colorOf(colors->mainTintColor));
    // Built before the switch: keeps the dark theme's plate.
    EXPECT_EQ(colorOf(dark->bgColor), Color::fromHex(0x203747));
    KLVAppTheme::setLightColorThemeEnabled(false);
}

TEST_F(SegmentStylePresets, HistoryStylePlate) {
    startOnScreen(kPhone375x812);
    const auto dark = Segment::klvHistorySegmentStyle();
    EXPECT_TRUE(dark->stretchButtons);
    EXPECT_EQ(colorOf(dark->bgColor), Color::fromHex(0x3F5668));
    ASSERT_TRUE(dark->normalItemBgImage);
    const EdgeInsets element = KLVAppTheme::defaultTheme()->elementInsets();
    // Only the sides are halved; top and bottom are the theme's element insets unchanged. Sides of
    // 12 would become 6.
    EXPECT_EQ(dark->contentInsets, EdgeInsets(element.top, element.left / 2, element.bottom, element.right / 2));

    KLVAppTheme::setLightColorThemeEnabled(true);
    const auto light = Segment::klvHistorySegmentStyle();
    // In the light theme there is no plate colour, but the item image stays.
    EXPECT_FALSE(light->bgColor);
    EXPECT_TRUE(light->normalItemBgImage);
    KLVAppTheme::setLightColorThemeEnabled(false);
}

TEST_F(SegmentStylePresets, ReportsTitleSizeFollowsScreen) {
    struct Case {
        Screen screen;
        double size;
    };
    // A width of 320 gives 9 points, while 375 and 768 both give 11. The screen is printed with a
    // failure to tell the cases apart.
    for (const Case& c : {Case{kPhone320x568, 9}, Case{kPhone375x667, 11}, Case{kTablet768x1024, 11}}) {
        startOnScreen(c.screen);
        const auto s = Segment::reportsSegmentStyle();
        EXPECT_EQ(fontSize(s->normalTitleAttributes), c.size) << c.screen;
        EXPECT_EQ(fontSize(s->selectedTitleAttributes), c.size) << c.screen;
        ASSERT_TRUE(s->normalTitleAttributes->shadow) << c.screen;
        EXPECT_EQ(s->normalTitleAttributes->shadow->offset, Size(0.5, 0.5));
        // Only the normal title carries a shadow; the selected one has none.
        EXPECT_FALSE(s->selectedTitleAttributes->shadow);
        EXPECT_EQ(s->cornerRadius, 0);
        EXPECT_FALSE(s->dummyImage);
    }
}

TEST_F(SegmentStylePresets, DerivedPresetsChangeOnlyTheirFields) {
    startOnScreen(kPhone375x667);
    const auto theme = KLVAppTheme::defaultTheme();
    const auto base = Segment::klvSegmentActionStyle();
    const auto old = Segment::klvSegmentActionStyleOld();
    // Two separate records whose checked fields are equal, so a change to one preset's record does
    // not reach the other.
    EXPECT_NE(base, old);
    EXPECT_EQ(old->contentInsets, base->contentInsets);
    EXPECT_EQ(old->segmentsGap, base->segmentsGap);
    // Dereferenced to compare the attributes by value; they need not be the same object.
    EXPECT_EQ(*old->normalTitleAttributes, *base->normalTitleAttributes);

    const auto models = Segment::klvSegmentActionForModelsOnSpot();
    EXPECT_EQ(models->contentInsets, EdgeInsets());
    EXPECT_EQ(models->innerSegmentInsets, EdgeInsets(3, 10, 3, 10));
    EXPECT_EQ(models->cornerRadius, theme->contentCornerRadius());
    // A field this variant does not replace, so it must still equal that of the action style.
    EXPECT_EQ(models->iconGap, base->iconGap);

    const auto settings = Segment::settingsStyle();
    EXPECT_TRUE(settings->stretchButtons);
    EXPECT_EQ(settings->contentInsets, EdgeInsets(2, theme->screenLeftPadding(), 2, theme->screenRightPadding()));
    EXPECT_EQ(fontSize(settings->normalTitleAttributes), 14);
    EXPECT_EQ(settings->segmentsGap, 1);

    const auto map = Segment::mapSettingsStyle();
    // The bar starts 40 further in than the screen padding: a padding of 10 gives 50.
    EXPECT_EQ(map->contentInsets.left, theme->screenLeftPadding() + 40);
    EXPECT_FALSE(map->normalIconColor);
    // Only the selected item is given a background image here.
    EXPECT_FALSE(map->normalItemBgImage);
    EXPECT_TRUE(map->selectedItemBgImage);
    EXPECT_EQ(map->badgeOffset, Size());
}

TEST_F(SegmentStylePresets, WeekendDayDiffersOnlyInTitleColour) {
    startOnScreen(kPhone375x667);
    const auto day = Group::mapDatesStyle();
    const auto weekend = Group::weekendMapDatesStyle();
    EXPECT_EQ(foreground(weekend->titleAttributes), colorOf(KLVAppTheme::colorTheme()->mainAccentColor));
    // The colour must differ while the font size, insets and item titles below stay equal, so a
    // weekend column lines up with a weekday one.
    EXPECT_NE(foreground(weekend->titleAttributes), foreground(day->titleAttributes));
    EXPECT_EQ(fontSize(weekend->titleAttributes), fontSize(day->titleAttributes));
    EXPECT_EQ(weekend->contentInsets, day->contentInsets);
    EXPECT_EQ(*weekend->itemTitleAttributes, *day->itemTitleAttributes);
    EXPECT_EQ(weekend->lineWidth, 1);
    EXPECT_FALSE(weekend->selectedTitleAttributes);

    const auto cell = KLVGroupedSegmentCellStyle::mapDatesStyle();
    ASSERT_TRUE(cell->groupStyle);
    // The second call builds a nested group style of its own, so changing it in one cell record
    // leaves the others alone.
    EXPECT_NE(cell->groupStyle, KLVGroupedSegmentCellStyle::mapDatesStyle()->groupStyle);
    const double T = KLVAppTheme::defaultTheme()->topPadding();
    // The bottom inset is half the top one: a top padding of 10 gives 5.
    EXPECT_EQ(cell->contentInsets, EdgeInsets(T, 0, T * 0.5, 0));
}

}  // namespace
}  // namespace kelvra::testing
