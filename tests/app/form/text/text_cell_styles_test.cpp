/*
 * Checks the preset cell styles and the report texts against exact numbers, fonts and colours.
 * Each test starts by choosing a screen and fetches its presets only afterwards, because paddings
 * and heights follow the screen and colours follow the theme. A test that covers several screens
 * therefore starts again and fetches again for each one, and never reuses a style from the screen
 * before.
 */
#include "app/styles/text_cell_styles.h"

#include <gtest/gtest.h>

#include "../../styles/style_test_support.h"
#include "app/styles/app_theme.h"
#include "platform/graphics/image.h"

namespace kelvra::testing {
namespace {

class TextCellStyles : public StyleTest {};

TEST_F(TextCellStyles, TextInputPresetsFollowTheScreenPadding) {
    startOnScreen(kPhone375x667);
    // The side insets expected below rest on this padding, so the test stops here if it is
    // another: 12 gives background insets of 12 left and right.
    ASSERT_EQ(KLVAppTheme::defaultTheme()->screenLeftPadding(), 12);
    const auto name = KLVTextInputCellStyle::nameEditStyle();
    EXPECT_EQ(name->bgContentInsets, EdgeInsets(18, 12, 8, 12));
    EXPECT_EQ(name->forcedCellHeight, 86);
    EXPECT_EQ(name->contentInsets, EdgeInsets(18, 30, 8, 30));
    EXPECT_EQ(name->keyboardReturnKeyType, ReturnKeyType::Done);
    EXPECT_EQ(name->keyboardAppearance, KeyboardAppearance::Dark);
    EXPECT_FALSE(name->disableAutocapitalization);
    EXPECT_EQ(*name->bgColor, Color::blackColor().withAlpha(0.18));  // the main colour theme

    startOnScreen(kPhone320x480);
    ASSERT_EQ(KLVAppTheme::defaultTheme()->screenLeftPadding(), 8);
    const auto contacts = KLVTextInputCellStyle::contactsUserProfileStyle();
    EXPECT_EQ(contacts->forcedCellHeight, 62);
    EXPECT_TRUE(contacts->disableAutocapitalization);
    EXPECT_EQ(contacts->iconFixedSize, Size(20, 20));

    startOnScreen(kPhone375x667, "1");  // the light colour theme
    EXPECT_EQ(KLVTextInputCellStyle::nameEditStyle()->bgColor, KLVAppTheme::colorTheme()->checkboxColor);
}

TEST_F(TextCellStyles, DescriptionAreaIsShorterOnSmallPhonesOnly) {
    const struct {
        Screen screen;
        // The 375 by 667 phone counts as small along with the 320 by 568 one, while the large
        // phone and the tablet both get 102.
        double height;
    } cases[] = {{kPhone375x667, 72}, {kPhone414x896, 102}, {kTablet768x1024, 12 + 90}, {kPhone320x568, 72}};
    for (const auto& c : cases) {
        startOnScreen(c.screen);
        // Only printed when a height is wrong; the expected heights don't use it.
        const double L = KLVAppTheme::defaultTheme()->screenLeftPadding();
        const auto s = KLVTextViewCellStyle::kbk_addDescriptionStyle();
        EXPECT_DOUBLE_EQ(s->maxHeight, c.height) << c.screen << " L " << L;
        EXPECT_EQ(s->maxCharactersCount, 750u);
    }
    startOnScreen(kPhone375x812);
    // This is an empty optional, which means no limit at all.
    EXPECT_FALSE(KLVTextViewCellStyle::reportsStyle()->maxCharactersCount);
}

TEST_F(TextCellStyles, FormattedLabelPresets) {
    startOnScreen(kPhone375x667);
    const auto plain = KLVFormattedLabelCellStyle::reportsStyle();
    const auto gust = KLVFormattedLabelCellStyle::reportsGustStyle();
    // The label starts at the same place in both.
    EXPECT_EQ(plain->iconWidth + plain->iconGap, gust->iconWidth + gust->iconGap);
    // The icon width isn't pinned by itself, only its sum with the gap.
    EXPECT_EQ(gust->iconGap, 13);
    for (const auto& s : {KLVFormattedLabelCellStyle::brandSpotStyle(), KLVFormattedLabelCellStyle::klv_defaultStyleForDetails()}) {
        ASSERT_TRUE(s->markdownStyle);
        EXPECT_TRUE(s->markdownStyle->regular() && s->markdownStyle->bold());
        EXPECT_FALSE(s->markdownStyle->strike());  // tildes are never markup in these texts
    }
    EXPECT_FALSE(plain->markdownStyle);
}

TEST_F(TextCellStyles, ReportTexts) {
    startOnScreen(kPhone375x667);
    const struct {
        float value;
        // Halves round away from zero: 12.5 gives 13, where rounding to even would give 12, and
        // -0.5 gives -1, where adding a half and flooring would give 0.
        const char* shown;
    } winds[] = {{12.5f, "13 kn"}, {-0.5f, "-1 kn"}, {12.4f, "12 kn"}};
    for (const auto& w : winds) {
        const auto text = KLVFormattedLabelCellStyle::reportStyleViewWindSpeed("kn", w.value);
        EXPECT_EQ(text.string(), w.shown);
        EXPECT_EQ(text.attributesAt(0).font, ztmBoldFontOfSize(34));
        // The last character belongs to the unit, which has a smaller and lighter font than the
        // number.
        EXPECT_EQ(text.attributesAt(text.length() - 1).font, ztmMediumFontOfSize(14));
    }
    EXPECT_EQ(KLVFormattedLabelCellStyle::reportStyleViewGust("gust 20").string(), "GUST 20");
    EXPECT_EQ(KLVFormattedLabelCellStyle::reportStyleViewKiteSize(9).string(), "9 m²");

    // Day title and time, then the user name only when there is one.
    const Date date = Date::fromTimeIntervalSince1970(1700000000);
    // The day's wording isn't compared; the two texts are only checked against each other and for
    // their separators.
    const std::string bare = KLVFormattedLabelCellStyle::reportStyleViewDate(date, 3600, "").string();
    const std::string named = KLVFormattedLabelCellStyle::reportStyleViewDate(date, 3600, "Mia").string();
    EXPECT_EQ(named, bare + ", Mia");
    EXPECT_NE(bare.find(", "), std::string::npos);
    // A separator left over from the missing name would end the text in a space.
    EXPECT_NE(bare.back(), ' ');
}

TEST_F(TextCellStyles, KiteBadgeIsTheTintedKiteWithItsSize) {
    startOnScreen(kPhone375x667);
    const Color red(1, 0, 0, 1);
    const Image badge = KLVFormattedLabelCellStyle::reportStyleViewImageWithKiteColor(red, 12);
    EXPECT_EQ(badge.size(), Size(30, 30));
    // Some pixel is the kite's colour, and some are left clear.
    bool sawKite = false, sawClear = false;
    // The badge's size is in points, so it is multiplied by the scale to walk every row of pixels.
    for (int y = 0; y < static_cast<int>(badge.size().height * badge.scale()); ++y) {
        for (int x = 0; x < badge.pixelWidth(); ++x) {
            const Color c = badge.pixelColor(x, y).value_or(Color());
            if (c.alpha == 0) sawClear = true;
            // The limits leave room for rounding of the colour, and the alpha limit keeps
            // half-covered edge pixels from counting as the kite.
            if (c.red > 0.9 && c.green < 0.1 && c.alpha > 0.9) sawKite = true;
        }
    }
    EXPECT_TRUE(sawKite);
    EXPECT_TRUE(sawClear);
}

}  // namespace
}  // namespace kelvra::testing
