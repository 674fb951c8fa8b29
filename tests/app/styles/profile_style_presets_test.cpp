/*
 * Checks the presets of the profile pages: buttons, contact items, the description editor, maps,
 * the address link and the contacts row. Each test first starts the theme on a chosen screen and
 * only then builds presets, because the expected insets and colours are read from that same
 * running theme. Most insets are therefore written as multiples of the screen paddings, and a
 * changed padding moves both sides of the comparison together. The fixture's tear-down removes the
 * screen and the stored theme choice again.
 */
#include <gtest/gtest.h>

#include "app/styles/app_theme.h"
#include "app/styles/attributes_cell_styles.h"
#include "app/styles/button_style.h"
#include "app/styles/map_pins_cell_style.h"
#include "app/styles/small_cell_styles.h"
#include "app/styles/text_cell_styles.h"
#include "style_test_support.h"

namespace kelvra::testing {
namespace {

class ProfileStylePresets : public StyleTest {};

TEST_F(ProfileStylePresets, EveryCallGivesAnIndependentButtonRecord) {
    startOnScreen(kPhone375x812);
    // All three presets have the same signature, so one loop over function pointers covers them.
    for (auto make : {&KLVButtonCellStyle::logoutStyle, &KLVButtonCellStyle::businessStyle,
                      &KLVButtonCellStyle::businessInfoStyle}) {
        const auto first = make();
        const auto second = make();
        ASSERT_NE(first, second);
        // Read before the first record is changed: if the two shared their insets, the second
        // would now show half of this value.
        const double left = second->contentInsets.left;
        first->contentInsets.left /= 2;
        EXPECT_DOUBLE_EQ(second->contentInsets.left, left);
        EXPECT_DOUBLE_EQ(first->buttonHeight, 50);
    }
}

TEST_F(ProfileStylePresets, ButtonInsetsAndFills) {
    startOnScreen(kPhone375x812);
    const auto app = KLVAppTheme::defaultTheme();
    const auto colors = KLVAppTheme::colorTheme();
    const double L = app->screenLeftPadding(), R = app->screenRightPadding();
    const double T = app->contentTopPadding(), B = app->contentBottomPadding();

    const auto logout = KLVButtonCellStyle::logoutStyle();
    // The order is top, left, bottom, right.
    EXPECT_EQ(logout->contentInsets, EdgeInsets(T, L, B, R));
    EXPECT_EQ(logout->contentBgInsets, EdgeInsets(T, L, B, R));
    EXPECT_FALSE(logout->contentBgColor);
    ASSERT_TRUE(logout->titleAttributes && logout->titleAttributes->foregroundColor);
    EXPECT_EQ(*logout->titleAttributes->foregroundColor, colors->mainTintColor->withAlpha(0.9));
    EXPECT_EQ(logout->titleAttributes->kern, 0.4);
    EXPECT_EQ(logout->dropBgShadow, colors->dropSubstrateShadow);

    const auto business = KLVButtonCellStyle::businessStyle();
    // The bottom inset comes from the left padding and not from the bottom one: a left padding of
    // 20 gives 30 here.
    EXPECT_EQ(business->contentInsets, EdgeInsets(T, L, 1.5 * L, R));
    EXPECT_EQ(business->contentBgColor, colors->mainAccentColor);
    EXPECT_EQ(business->contentBgCornerType, 15u);
    EXPECT_EQ(business->titleAttributes->foregroundColor, *colors->mainBgColor);

    const auto info = KLVButtonCellStyle::businessInfoStyle();
    // The text starts at twice the left padding and the plate at one, so the text sits one padding
    // inside the plate's left edge. With a padding of 20 that is 40 against 20.
    EXPECT_EQ(info->contentInsets, EdgeInsets(T, 2 * L, 1.5 * L, R));
    EXPECT_EQ(info->contentBgInsets, EdgeInsets(T, L, 1.5 * L, R));
    EXPECT_EQ(info->buttonContentInsets, EdgeInsets());
}

TEST_F(ProfileStylePresets, ContactItemsShrinkOnASmallPhone) {
    // Only the 320 wide phone gets the smaller phone font and icon; the 375 wide phone and the
    // tablet share the larger pair, so the size does not go on growing with the screen.
    const struct {
        Screen screen;
        double phoneFont;
        double icon;
    } cases[] = {{kPhone320x568, 12, 14}, {kPhone375x667, 15, 18}, {kTablet768x1024, 15, 18}};
    for (const auto& c : cases) {
        startOnScreen(c.screen);
        const auto phone = KLVAttributeItemStylePresets::contactsPhoneStyle();
        ASSERT_TRUE(phone->titleAttributes.font);
        EXPECT_DOUBLE_EQ(phone->titleAttributes.font->pointSize(), c.phoneFont) << c.screen;
        EXPECT_EQ(phone->titleImageSize, Size()) << c.screen;
        const auto social = KLVAttributeItemStylePresets::contactsSocialStyle();
        EXPECT_EQ(social->titleImageSize, Size(c.icon, c.icon)) << c.screen;
        EXPECT_EQ(social->titleImagePosition, 1u);
        // Unlike the phone number's font, this one stays at 18 on all three screens.
        EXPECT_DOUBLE_EQ(social->titleAttributes.font->pointSize(), 18) << c.screen;
    }
}

TEST_F(ProfileStylePresets, DescriptionBackgroundFollowsTheTheme) {
    // The stored choice "1" starts the light theme and "0" below the dark one. The start has to
    // come before the preset, which takes its colours while it is being built.
    startOnScreen(kPhone375x667, "1");
    const auto light = KLVTextViewCellStyle::descriptionEditStyle();
    ASSERT_TRUE(light->normalBgColor);
    EXPECT_EQ(*light->normalBgColor, *KLVAppTheme::colorTheme()->checkboxColor);
    EXPECT_EQ(*light->activeBgColor, *light->normalBgColor);

    // Starts the theme again while the light record is still held, so that the last check can show
    // the record does not follow the change.
    startOnScreen(kPhone375x667, "0");
    const auto main = KLVTextViewCellStyle::descriptionEditStyle();
    EXPECT_EQ(*main->normalBgColor, Color::blackColor().withAlpha(0.18));
    EXPECT_EQ(*main->activeBgColor, *main->normalBgColor);
    EXPECT_DOUBLE_EQ(main->maxHeight, 150);
    EXPECT_EQ(main->keyboardReturnKeyType, ReturnKeyType::Done);
    // The light record keeps the colour it was made with.
    EXPECT_EQ(*light->normalBgColor, *KLVColorTheme::lightColorTheme()->checkboxColor);
}

TEST_F(ProfileStylePresets, BusinessMapsDifferInButtonAndInfoBox) {
    startOnScreen(kPhone375x812);
    const auto colors = KLVAppTheme::colorTheme();
    const double L = KLVAppTheme::defaultTheme()->screenLeftPadding();
    const auto publicMap = KLVMapPinsCellStyle::publicBusinessStyle();
    // The public map has neither a corner button nor an info text, while both editable maps below
    // have the button.
    EXPECT_FALSE(publicMap->topRightButtonImage);
    EXPECT_FALSE(publicMap->infoTextAttributes);
    EXPECT_EQ(publicMap->contentInsets.top, 0);
    EXPECT_TRUE(publicMap->pinImage);

    const auto withPin = KLVMapPinsCellStyle::editableBusinessStyle();
    const auto noPin = KLVMapPinsCellStyle::editableBusinessNoCoordinateStyle();
    // What the two editable maps have in common; the checks after the loop cover the button colour
    // and info font, in which they differ.
    for (const auto& s : {withPin, noPin}) {
        EXPECT_EQ(s->contentInsets, EdgeInsets(15, L, 20, KLVAppTheme::defaultTheme()->screenRightPadding()));
        EXPECT_TRUE(s->topRightButtonImage);
        EXPECT_EQ(s->infoBgInsets, EdgeInsets(10, 10, 10, 10));
    }
    EXPECT_EQ(withPin->topRightButtonImageColor, colors->mainTintColor);
    EXPECT_DOUBLE_EQ(withPin->infoTextAttributes->font->pointSize(), 15);
    EXPECT_EQ(noPin->topRightButtonImageColor, colors->mainBgColor);
    EXPECT_DOUBLE_EQ(noPin->infoBgCornerRadius, 2);
    EXPECT_DOUBLE_EQ(noPin->infoTextAttributes->font->pointSize(), 18);
}

TEST_F(ProfileStylePresets, AddressLinkAndContactsRowScaleWithThePadding) {
    startOnScreen(kPhone320x480);
    const double L = KLVAppTheme::defaultTheme()->screenLeftPadding();
    const auto link = KLVLinkCellStyle::businessAddressStyle();
    EXPECT_EQ(link->contentInsets, EdgeInsets(2 * L, L, 20, KLVAppTheme::defaultTheme()->screenRightPadding()));
    EXPECT_DOUBLE_EQ(link->iconSide, 20);
    const auto contacts = KLVAttributesCollectionCellStyle::userContactsStyle();
    // The right inset is taken from the left padding too, not from the right one. With a padding
    // of 10 the row gets 30, 10, 20, 10.
    EXPECT_EQ(contacts->contentInsets, EdgeInsets(3 * L, L, 2 * L, L));
    EXPECT_DOUBLE_EQ(contacts->imageHorizontalGap, 2 * L);
    EXPECT_EQ(contacts->attributesImageSize, Size(35, 35));
}

}  // namespace
}  // namespace kelvra::testing
