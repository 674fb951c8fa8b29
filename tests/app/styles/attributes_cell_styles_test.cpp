/*
 * Checks the style records for attribute items, collection cells and the form progress cell. A
 * preset reads the current app theme when it is called and returns a record filled with colors,
 * fonts and insets, so the tests call startOnScreen before they ask for one. The expected values
 * are worked out from the same theme or from another preset, which ties the records to each other
 * and to the screen padding.
 */
#include "app/styles/attributes_cell_styles.h"

#include <gtest/gtest.h>

#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "style_test_support.h"

namespace kelvra::testing {
namespace {

namespace Item = KLVAttributeItemStylePresets;

class AttributesCellStyles : public StyleTest {};

TEST_F(AttributesCellStyles, DefaultRecordsAreAllOff) {
    const KLVAttributesCollectionCellStyle collection;
    // For an optional color EXPECT_FALSE means that no value is set, which is different from a
    // color that is fully transparent.
    EXPECT_FALSE(collection.bgColor);
    EXPECT_FALSE(collection.flexForWidth);
    EXPECT_EQ(collection.contentInsets, EdgeInsets());
    const KLVVcContainerCellStyle container;
    EXPECT_EQ(container.height, 0);
    EXPECT_FALSE(container.topRightImageTintColor);
    const KLVFormProgressCellStyle progress;
    EXPECT_FALSE(progress.titleAttributes);
    EXPECT_EQ(progress.progressHeight, 0);
}

TEST_F(AttributesCellStyles, SlopeStyleOnlyRecoloursTheTexts) {
    startOnScreen(kPhone375x667);
    const auto spot = Item::spotInfoStyle();
    // Without a color the slope preset must match the spot preset, texts and image tint included.
    const auto same = Item::slopeInfoStyleWithColor(std::nullopt);
    EXPECT_EQ(same->titleAttributes, spot->titleAttributes);
    EXPECT_EQ(same->descriptionAttributes, spot->descriptionAttributes);
    EXPECT_EQ(same->titleImageTintColor, spot->titleImageTintColor);

    const Color red(1, 0, 0);
    const auto slope = Item::slopeInfoStyleWithColor(red);
    EXPECT_EQ(slope->titleAttributes.foregroundColor, red);
    EXPECT_EQ(slope->descriptionAttributes.foregroundColor, red);
    // Puts the spot color back into a copy and compares the whole attribute set, so any difference
    // besides the foreground color makes the test fail.
    auto title = slope->titleAttributes;
    title.foregroundColor = spot->titleAttributes.foregroundColor;
    EXPECT_EQ(title, spot->titleAttributes);
    EXPECT_EQ(slope->descriptionAttributes.paragraphStyle, spot->descriptionAttributes.paragraphStyle);
    EXPECT_EQ(slope->titleImageSize, Size(25, 25));
    EXPECT_EQ(Item::liftsStyle()->titleAttributes, spot->titleAttributes);
    EXPECT_NE(Item::spotInfoStyle(), spot);  // a new record on every call
}

TEST_F(AttributesCellStyles, ContactStyleFollowsScreenAndTheme) {
    // The theme column is the raw stored setting, 0 for main and 1 for light, and the light flag
    // has to agree with it. The font size is 11 on the 320x568 phone and 15 on the two larger
    // screens.
    const struct {
        Screen screen;
        const char* theme;
        double fontSize;
        bool light;
    } cases[] = {
        {kPhone320x568, "0", 11, false},
        {kPhone375x667, "0", 15, false},
        {kTablet768x1024, "1", 15, true},
    };
    for (const auto& c : cases) {
        startOnScreen(c.screen, c.theme);
        const auto colors = KLVAppTheme::colorTheme();
        const auto s = Item::contactStyle();
        ASSERT_TRUE(s->titleAttributes.font) << c.screen;
        EXPECT_DOUBLE_EQ(s->titleAttributes.font->pointSize(), c.fontSize) << c.screen;
        // The light theme uses its solid substrate color, the main theme its tint at a tenth of
        // full opacity.
        const Color expected = c.light ? *colors->substrateColor : colors->mainTintColor->withAlpha(0.1);
        EXPECT_EQ(s->bgColor, expected) << c.screen;
        // With the theme's corner radius of 6 this comes to 3.
        EXPECT_DOUBLE_EQ(s->contentCornerRadius, KLVAppTheme::defaultTheme()->contentCornerRadius() / 2);
        EXPECT_DOUBLE_EQ(s->contentPadding, 8);
    }
}

TEST_F(AttributesCellStyles, CollectionPresetsScaleWithTheScreenPadding) {
    const struct {
        Screen screen;
        double L;
    } cases[] = {{kPhone320x480, 8}, {kPhone375x812, 12}};
    for (const auto& c : cases) {
        startOnScreen(c.screen);
        // Checks the L column against the theme first, so a changed device table stops the test
        // here and not in the insets derived from L.
        ASSERT_DOUBLE_EQ(KLVAppTheme::defaultTheme()->screenLeftPadding(), c.L);
        const auto spot = KLVAttributesCollectionCellStyle::spotInfoStyle();
        const double d = 2 * c.L;
        EXPECT_EQ(spot->contentInsets, EdgeInsets(d, d, d, d)) << c.screen;
        EXPECT_DOUBLE_EQ(spot->verticalGap, d) << c.screen;
        EXPECT_TRUE(spot->flexForWidth);
        const auto station = KLVAttributesCollectionCellStyle::meteostationsDataStyle();
        // The background is inset by L and the content by 2 * L, which leaves the content L inside
        // the background at the sides and bottom. With L at 12 that is 12 and 24; the top stays 0
        // for both.
        EXPECT_EQ(station->bgContentInsets, EdgeInsets(0, c.L, c.L, c.L)) << c.screen;
        EXPECT_EQ(station->contentInsets, EdgeInsets(0, d, d, d)) << c.screen;
        EXPECT_EQ(station->bgColor, KLVAppTheme::colorTheme()->substrateColor);
        const auto progress = KLVFormProgressCellStyle::defaultStyle();
        // Only the top follows topPadding: half of it, so 4 on the first screen and 6 on the
        // second.
        EXPECT_EQ(progress->contentBgInsets, EdgeInsets(KLVAppTheme::defaultTheme()->topPadding() / 2, c.L, 0, c.L));
    }
}

TEST_F(AttributesCellStyles, PresetsKeepTheColoursTheyWereMadeWith) {
    startOnScreen(kPhone375x667, "0");
    const auto before = KLVFormProgressCellStyle::defaultStyle();
    startOnScreen(kPhone375x667, "1");
    const auto after = KLVFormProgressCellStyle::defaultStyle();
    // Read after the second start on purpose: the older record must still hold the main theme's
    // color although the light theme is now current.
    EXPECT_EQ(before->contentBgColor, KLVColorTheme::mainColorTheme()->substrateColor);
    EXPECT_EQ(after->contentBgColor, KLVColorTheme::lightColorTheme()->substrateColor);
    EXPECT_EQ(after->progressDoneColor, KLVColorTheme::lightColorTheme()->mainAccentColor);
}

}  // namespace
}  // namespace kelvra::testing
