/*
 * Checks the label cell presets: the bare default record, properties shared by the whole preset
 * list, and values that vary with the screen or the colour theme. Apart from the default record's
 * test, each test first sets up a screen, and sometimes a theme, through startOnScreen and then
 * calls the presets. That order matters because a preset reads the current themes when it is
 * called, and the record keeps what it read. The parameterised suites run one set of checks over a
 * table of screens and over both themes.
 */
#include <set>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "app/styles/app_theme.h"
#include "app/styles/detailed_label_cell_style.h"
#include "style_test_support.h"

namespace kelvra::testing {
namespace {

using Style = KLVDetailedLabelCellStyle;

// Missing attributes or a missing font give -1, which matches no expected size, so the comparison
// fails with a readable value instead of a null dereference.
double labelFontSize(const TextAttributesRef& attributes) {
    return attributes && attributes->font ? attributes->font->pointSize() : -1;
}

class DetailedLabelPresets : public StyleTest {};

TEST_F(DetailedLabelPresets, DefaultRecordIsAllOff) {
    const Style s;
    EXPECT_EQ(s.contentInsets, EdgeInsets());
    EXPECT_EQ(s.alignment, KLVDetailedLabelAlignment::Horizontal);
    EXPECT_EQ(s.textAlignment, TextAlignment::Left);
    EXPECT_FALSE(s.arrowImage);
    EXPECT_FALSE(s.backgroundColor);
    EXPECT_FALSE(s.titleAttributes);
    EXPECT_FALSE(s.dropBgShadow);
    EXPECT_EQ(s.forcedHeight, 0);
    std::ostringstream text;
    text << s;
    // Pins the whole printed text: the alignment is written even at its zero value, while the
    // other fields of a default record leave no trace.
    EXPECT_EQ(text.str(), "  alignment 0\n");
}

TEST_F(DetailedLabelPresets, EveryCallBuildsANewRecord) {
    startOnScreen(kPhone375x667);
    std::set<std::string> names;
    for (const auto& preset : Style::presets()) {
        // The second member of insert's result is false when the name is already in the set, so a
        // duplicate fails under its own name.
        EXPECT_TRUE(names.insert(preset.name).second) << preset.name;
        const auto first = preset.make();
        const auto second = preset.make();
        ASSERT_TRUE(first && second) << preset.name;
        // Compares the two pointers, not the contents, which are expected to match.
        EXPECT_NE(first, second) << preset.name;
        // Every preset names at least its title look.
        EXPECT_TRUE(first->titleAttributes) << preset.name;
    }
    // Adding or removing a preset changes this total, so the number has to be updated along with
    // the list.
    EXPECT_EQ(names.size(), 53u);

    const auto first = Style::spotMenuButtonStyle();
    const auto second = Style::spotMenuButtonStyle();
    // Changes one record in place and then looks at the other: a preset that handed out a shared
    // record would show the 99 and the null colour in both.
    first->contentInsets.left = 99;
    first->bgContentColor = nullptr;
    EXPECT_EQ(second->contentInsets, KLVAppTheme::defaultTheme()->elementDoubleHorizontalInsets());
    EXPECT_EQ(second->bgContentColor, KLVAppTheme::colorTheme()->substrateColor);
}

// The presets whose look depends on the screen, per screen.
struct LabelScreenCase {
    Screen screen;
    double settingsInlineTitle;
    // Factor on the left screen padding that gives the tutorial's left inset; the right inset is
    // 0.7 of that. With a factor of 4 and a padding of 12 the insets are 48 and 33.6.
    double tutorialK;
    double tutorialFont;
    TextAlignment tutorialAlignment;
    double tutorialHeaderTitle;
    EdgeInsets gdprHeaderInsets;
    EdgeInsets mainStyleInsets;  // (2T - CB, L, 0.75 T - CT, R)
};

// gtest prints the parameter of a failing case with this operator, so the screen alone identifies
// the row.
std::ostream& operator<<(std::ostream& os, const LabelScreenCase& c) { return os << c.screen; }

class DetailedLabelPresetsOnScreen : public StyleTest, public ::testing::WithParamInterface<LabelScreenCase> {};

TEST_P(DetailedLabelPresetsOnScreen, ScreenDependentValues) {
    const auto& c = GetParam();
    startOnScreen(c.screen);
    // Read after startOnScreen because the padding itself depends on the screen: 8 on the smallest
    // phone, 12 on the others in the table.
    const double L = KLVAppTheme::defaultTheme()->screenLeftPadding();

    EXPECT_EQ(labelFontSize(Style::settingsInlineStyle()->titleAttributes), c.settingsInlineTitle);
    EXPECT_EQ(Style::settingsInlineStyle()->titleAttributes->font->name(), "GraphikLCG-Semibold");

    const auto tutorial = Style::tutorialDescriptionStyle();
    EXPECT_EQ(tutorial->contentInsets.left, c.tutorialK * L);
    // The factors may be multiplied in another order inside the preset, which can change the last
    // bits, hence a tolerance here and an exact match for the left inset.
    EXPECT_NEAR(tutorial->contentInsets.right, 0.7 * c.tutorialK * L, 1e-9);
    EXPECT_EQ(labelFontSize(tutorial->titleAttributes), c.tutorialFont);
    EXPECT_EQ(labelFontSize(tutorial->detailsAttributes), c.tutorialFont);
    EXPECT_EQ(tutorial->titleAttributes->paragraphStyle->alignment, c.tutorialAlignment);
    EXPECT_EQ(tutorial->titleAttributes->paragraphStyle->lineSpacing, 5);

    EXPECT_EQ(labelFontSize(Style::tutorialDescriptionHeaderStyle()->titleAttributes), c.tutorialHeaderTitle);
    EXPECT_EQ(Style::gdprHeaderStyle()->contentInsets, c.gdprHeaderInsets);

    const auto main = Style::mainStyle()->contentInsets;
    EXPECT_NEAR(main.top, c.mainStyleInsets.top, 1e-9);
    EXPECT_EQ(main.left, c.mainStyleInsets.left);
    EXPECT_NEAR(main.bottom, c.mainStyleInsets.bottom, 1e-9);
    EXPECT_EQ(main.right, c.mainStyleInsets.right);
}

const EdgeInsets kGdprSmall(0, 20, 10, 20);
const EdgeInsets kGdpr(0, 42, 30, 42);
// The formula at mainStyleInsets with T = 8, CT = 8/3 and CB = 16/3: the top is about 10.67 and
// the bottom about 3.33.
const EdgeInsets kMain8(16 - 16.0 / 3, 8, 6 - 8.0 / 3, 8);
// The same formula with T = 12, CT = 4 and CB = 8: 24 - 8 = 16 at the top and 9 - 4 = 5 at the
// bottom.
const EdgeInsets kMain12(16, 12, 5, 12);

// The two phones 320 wide share fonts and the tutorial factor but differ in both inset columns, so
// a rule keyed to width alone would fail one of them. The factor 3.5 belongs to 375x812 alone, and
// centred text to the tablet alone.
INSTANTIATE_TEST_SUITE_P(
    Screens, DetailedLabelPresetsOnScreen,
    ::testing::Values(LabelScreenCase{kPhone320x480, 20, 3, 12, TextAlignment::Left, 18, kGdprSmall, kMain8},
                      LabelScreenCase{kPhone320x568, 20, 3, 12, TextAlignment::Left, 18, kGdpr, kMain12},
                      LabelScreenCase{kPhone375x667, 24, 4, 14, TextAlignment::Left, 22, kGdpr, kMain12},
                      LabelScreenCase{kPhone375x812, 24, 3.5, 14, TextAlignment::Left, 22, kGdpr, kMain12},
                      LabelScreenCase{kPhone414x896, 24, 4, 15, TextAlignment::Left, 22, kGdpr, kMain12},
                      LabelScreenCase{kTablet768x1024, 24, 4, 15, TextAlignment::Center, 22, kGdpr, kMain12},
                      // another phone size: neither 667 nor 812 to 895
                      LabelScreenCase{{360, 740}, 24, 4, 15, TextAlignment::Left, 22, kGdpr, kMain12}));

// Theme-dependent presets, in each colour theme.
class DetailedLabelPresetsInTheme : public StyleTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DetailedLabelPresetsInTheme, ColoursComeFromTheCurrentTheme) {
    const bool light = GetParam();
    startOnScreen(kPhone375x667, light ? "1" : "0");
    const auto colors = KLVAppTheme::colorTheme();
    const double r = KLVAppTheme::defaultTheme()->contentCornerRadius();
    // Stops the test if the setup did not select the requested theme, since each branch below
    // relies on the flag agreeing with the current theme.
    ASSERT_EQ(colors->type, light ? 1u : 0u);

    // The very objects of the theme go into the record.
    const auto community = Style::mainCommunityButtonStyle();
    EXPECT_EQ(community->bgContentColor, colors->substrateColor);
    EXPECT_EQ(community->highlightedBackgroundColor, colors->substrateColor);
    EXPECT_EQ(community->detailsBgColor, colors->mainAccentColor);
    // An exact comparison of a quotient: the preset has to divide in the same way, as an
    // equivalent formula could differ in the last bit.
    EXPECT_EQ(community->detailedCornerRadius, r / 3);
    EXPECT_EQ(community->forcedHeight, 12 + 52);
    EXPECT_EQ(community->dropBgShadow, colors->dropSubstrateShadow);

    const auto location = Style::mainLocationStyle();
    // In the light theme the tint is derived with a new alpha, so it is compared by value. In the
    // main theme the record holds the theme's own object, so the pointers are compared.
    if (light) {
        EXPECT_EQ(*location->imageTintColor, colors->tintPaleColor->withAlpha(0.85));
    } else {
        EXPECT_EQ(location->imageTintColor, colors->mainTintColor);
    }
    EXPECT_EQ(location->fixedImageSize, Size(18, 18));
    EXPECT_EQ(Style::messageOnMainStyle()->fixedImageSize, Size(0, 0));

    const auto badge = Style::spotMenuButtonWithLightBadgeStyle();
    if (light) {
        EXPECT_EQ(*badge->detailsBgColor, colors->mainTintColor->withAlpha(0.1));
    } else {
        EXPECT_EQ(badge->detailsBgColor, colors->substrateColor);
    }
    EXPECT_EQ(badge->detailedCornerRadius, r / 1.5);

    // The bright badge keeps the base title font and takes the theme's background colour.
    const auto base = Style::spotMenuButtonStyle();
    const auto bright = Style::spotMenuButtonWithBrightBadgeStyle();
    EXPECT_EQ(bright->titleAttributes->font, base->titleAttributes->font);
    EXPECT_EQ(bright->titleAttributes->foregroundColor, *colors->mainBgColor);
    EXPECT_EQ(bright->bgContentColor, colors->mainAccentColor);
    EXPECT_EQ(*bright->detailsBgColor, Color::clearColor());
    const auto orange = Style::spotMenuButtonOrangeStyle();
    EXPECT_EQ(orange->titleAttributes->foregroundColor, Color::fromHex(0x291F0F));
    EXPECT_EQ(orange->detailsAttributes->foregroundColor, Color::fromHex(0x291F0F));
    EXPECT_EQ(*orange->bgContentColor, Color::fromHex(0xFFB843));

    // The chat button always casts its shadow; its right inset gets 5 more.
    const auto chat = Style::spotChatButtonStyle();
    EXPECT_TRUE(chat->dropBgShadow);
    EXPECT_EQ(chat->contentInsets, EdgeInsets(12 + 4, 24, 24 - 4, 24 + 5));
    EXPECT_EQ(chat->forcedHeight, 12 + 50);
}

// The name generator replaces the index in the test name with Light or Main, so a filter can pick
// one theme.
INSTANTIATE_TEST_SUITE_P(Themes, DetailedLabelPresetsInTheme, ::testing::Values(false, true),
                         [](const auto& testInfo) { return testInfo.param ? "Light" : "Main"; });

TEST_F(DetailedLabelPresets, RecordsKeepTheirColoursAfterASwitch) {
    startOnScreen(kPhone375x667);
    const auto before = Style::mainStyle();
    // The switch has to fall between the two calls: the first record then shows that its colours
    // were taken when it was built, and the second that a new call sees the new theme.
    KLVAppTheme::setLightColorThemeEnabled(true);
    const auto after = Style::mainStyle();
    EXPECT_EQ(before->titleAttributes->foregroundColor, Color::whiteColor());
    EXPECT_EQ(after->titleAttributes->foregroundColor, *KLVColorTheme::lightColorTheme()->mainTintColor);
}

}  // namespace
}  // namespace kelvra::testing
