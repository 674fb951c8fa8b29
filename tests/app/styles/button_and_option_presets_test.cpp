/*
 * Checks the button, checkbox and checkmark presets: empty defaults, a separate record for every
 * call, insets that depend on the screen, and colors taken from the theme current at the call. The
 * presets read the shared app theme, so a test starts a screen before it builds one. A record
 * keeps its values after a theme switch, so code that wants the new colors has to call the preset
 * again.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/styles/app_theme.h"
#include "app/styles/button_style.h"
#include "app/styles/checkbox_cell_style.h"
#include "style_test_support.h"

namespace kelvra::testing {
namespace {

class ButtonAndOptionPresets : public StyleTest {};

TEST_F(ButtonAndOptionPresets, DefaultRecordsAreAllOff) {
    const KLVButtonCellStyle button;
    EXPECT_EQ(button.contentInsets, EdgeInsets());
    EXPECT_EQ(button.buttonHeight, 0);
    EXPECT_FALSE(button.rounded || button.dropBgShadow || button.unlimitedNumberOfLines);
    EXPECT_FALSE(button.backgroundImage || button.titleAttributes || button.iconTintColor);
    const KLVCheckboxCellStyle checkbox;
    EXPECT_EQ(checkbox.checkboxSize, Size());
    EXPECT_FALSE(checkbox.checkboxOnRight || checkbox.bgColor);
    const KLVCheckmarkCellStyle checkmark;
    EXPECT_FALSE(checkmark.checkmark || checkmark.arrowImage);
}

TEST_F(ButtonAndOptionPresets, EveryCallBuildsANewRecord) {
    startOnScreen(kPhone375x667);
    std::set<std::string> names;
    for (const auto& preset : KLVButtonCellStyle::presets()) {
        // insert reports false in second when the name is already in the set, so two presets with
        // one name fail here.
        EXPECT_TRUE(names.insert(preset.name).second) << preset.name;
        const auto first = preset.make();
        const auto second = preset.make();
        ASSERT_NE(first, second) << preset.name;
        // Writing to one record and reading the other shows that the two share no storage, which
        // goes further than comparing their pointers.
        first->contentInsets.left = 999;
        EXPECT_NE(second->contentInsets.left, 999) << preset.name;
    }
    // The count is fixed, so adding or removing a button preset means changing it here too.
    EXPECT_EQ(names.size(), 16u);
    for (const auto& preset : KLVCheckboxCellStyle::presets()) EXPECT_NE(preset.make(), preset.make()) << preset.name;
    EXPECT_NE(KLVCheckmarkCellStyle::gdprStyle(), KLVCheckmarkCellStyle::gdprStyle());
}

// The insets expected on one screen. Only the presets whose values depend on the screen are
// listed; the reports gap is read from the theme in the test itself.
struct ScreenCase {
    Screen screen;
    EdgeInsets buttonGdpr;
    EdgeInsets checkmarkGdpr;
    EdgeInsets checkmarkGdprCard;
    bool tallBottom;  // reportsMainActionButtonStyle's bottom inset is 1.75 times the gap
};

std::ostream& operator<<(std::ostream& os, const ScreenCase& c) { return os << c.screen; }

class ButtonAndOptionPresetsOnScreen : public StyleTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(ButtonAndOptionPresetsOnScreen, ScreenDependentValues) {
    const auto& c = GetParam();
    startOnScreen(c.screen);
    EXPECT_EQ(KLVButtonCellStyle::gdprStyle()->contentInsets, c.buttonGdpr);
    const auto checkmark = KLVCheckmarkCellStyle::gdprStyle();
    EXPECT_EQ(checkmark->contentInsets, c.checkmarkGdpr);
    EXPECT_EQ(checkmark->bgContentInsets, c.checkmarkGdprCard);

    const double gap = KLVAppTheme::defaultTheme()->reportsBaseVerticalGap();
    // The bottom inset grows on one of the listed screens only. At 375x812 the gap is 12, so the
    // top is 12 and the bottom 12 * 1.75 = 21; at 320x480 both are 8.
    const auto report = KLVButtonCellStyle::reportsMainActionButtonStyle()->contentInsets;
    EXPECT_EQ(report.top, gap);
    EXPECT_EQ(report.bottom, c.tallBottom ? gap * 1.75 : gap);
}

const EdgeInsets kGdprButton(25, 23, 33, 23);
// The mark's side inset is measured from the cell edge, not from the card: 43 is the card's 23
// plus 20 more. On the 320x480 phone the same sum is 10 plus 10.
const EdgeInsets kGdprMark(19, 43, 19, 43);
const EdgeInsets kGdprCard(0, 23, 0, 23);

// The 414x736 phone and the 768x1024 tablet keep the plain bottom gap, so neither a wide phone nor
// a tall screen is enough to get the larger one. The GDPR insets differ only on the 320x480 phone.
INSTANTIATE_TEST_SUITE_P(
    Screens, ButtonAndOptionPresetsOnScreen,
    ::testing::Values(ScreenCase{kPhone320x480, EdgeInsets::uniform(10), {10, 20, 10, 20}, {0, 10, 0, 10}, false},
                      ScreenCase{kPhone320x568, kGdprButton, kGdprMark, kGdprCard, false},
                      ScreenCase{kPhone375x812, kGdprButton, kGdprMark, kGdprCard, true},
                      ScreenCase{{414, 736}, kGdprButton, kGdprMark, kGdprCard, false},
                      ScreenCase{kTablet768x1024, kGdprButton, kGdprMark, kGdprCard, false}));

TEST_F(ButtonAndOptionPresets, MainMoreTintFollowsTheThemeItWasBuiltIn) {
    startOnScreen(kPhone375x667, "0");
    const auto dark = KLVButtonCellStyle::mainMoreStyle();
    EXPECT_EQ(*dark->iconTintColor, Color::fromHex(0x113044));

    // Switches the theme without a new start, so the dark record lives through the change and can
    // be compared afterwards.
    KLVAppTheme::setLightColorThemeEnabled(true);
    const auto light = KLVButtonCellStyle::mainMoreStyle();
    EXPECT_EQ(light->iconTintColor, KLVColorTheme::lightColorTheme()->mainTintColor);
    EXPECT_EQ(light->contentBgColor, KLVColorTheme::lightColorTheme()->substrateColor);
    // The record made before the switch keeps its colours.
    EXPECT_EQ(*dark->iconTintColor, Color::fromHex(0x113044));

    // The light style takes the main theme's blue in either theme.
    EXPECT_EQ(KLVButtonCellStyle::lightStyle()->backgroundColor, KLVColorTheme::mainColorTheme()->mainBlueColor);
    // The choice is process-wide and stored, so it is set back to the main theme before the test
    // ends.
    KLVAppTheme::setLightColorThemeEnabled(false);
}

TEST_F(ButtonAndOptionPresets, TutorialBorderStyleDropsOnlyTheNormalBackground) {
    startOnScreen(kPhone375x667);
    const auto s = KLVButtonCellStyle::tutorialSkipBorderStyle();
    EXPECT_FALSE(s->backgroundImage);
    // The pressed image has to stay: with no normal background, it is the only background image
    // left to show a touch.
    ASSERT_TRUE(s->pressedBackgroundImage);
    EXPECT_EQ(s->borderWidth, 1.5);
    EXPECT_EQ(*s->borderColor, Color::withWhite(1, 0.14));
    const auto next = KLVButtonCellStyle::tutorialNextStyle();
    EXPECT_EQ(next->titleAttributes->foregroundColor, Color::fromHex(0x27465A));
    EXPECT_EQ(next->titleAttributes->paragraphStyle->lineSpacing, 3);
    EXPECT_EQ(next->titleAlignment, KLVButtonTitleAlignment::Center);
}

TEST_F(ButtonAndOptionPresets, ColorThemeCheckboxWithPaddingsOf12) {
    startOnScreen(kPhone375x667);
    // The insets expected below are stated for side paddings of 12. Checking the paddings first
    // makes a changed device table fail here, with a clearer cause than a wrong inset.
    ASSERT_EQ(KLVAppTheme::defaultTheme()->screenLeftPadding(), 12);
    ASSERT_EQ(KLVAppTheme::defaultTheme()->screenRightPadding(), 12);
    const auto s = KLVCheckboxCellStyle::colorTheme();
    EXPECT_EQ(s->forcedCellHeight, 80);
    EXPECT_EQ(s->contentInsets, EdgeInsets(10, 30, 12, 30));
    EXPECT_TRUE(s->checkboxOnRight);

    EXPECT_EQ(KLVCheckboxCellStyle::mapSettingsLayersSelection()->bgContentInsets, EdgeInsets());
    const auto profile = KLVCheckboxCellStyle::userProfileStyle();
    EXPECT_FALSE(profile->checkboxOnRight);
    EXPECT_EQ(profile->imageSize, Size());
}

TEST_F(ButtonAndOptionPresets, MapButtonStyles) {
    // Starts with the light theme stored, so the tint check below would fail for a style that took
    // its color from the main theme.
    startOnScreen(kPhone375x667, "1");
    const auto widget = KLVButtonStyle::klv_weatherMapWidgetStyle();
    EXPECT_EQ(widget->contentEdgeInsets, EdgeInsets(6, 12, 6, 12));
    EXPECT_EQ(widget->tintColor, KLVColorTheme::lightColorTheme()->mainTintColor);
    // The two map styles differ in this: the widget style brings a background image and the simple
    // one must leave it unset.
    ASSERT_TRUE(widget->bgImage);
    const auto simple = KLVButtonStyle::klv_simpleMapDefaultStyle();
    EXPECT_FALSE(simple->bgImage);
    EXPECT_EQ(simple->font->pointSize(), 11);
}

}  // namespace
}  // namespace kelvra::testing
