// Presets of the loading, line, link, logo, tags, gap and compact report rows.

#include <gtest/gtest.h>

#include "app/styles/app_theme.h"
#include "app/styles/line_cell_style.h"
#include "app/styles/report_compact_cell_style.h"
#include "app/styles/small_cell_styles.h"
#include "app/styles/throbber_cell_style.h"
#include "style_test_support.h"

namespace kelvra::testing {
namespace {

// Gives -1 for missing attributes or a missing font, so a check against a real size fails instead
// of crashing.
double rowFontSize(const TextAttributesRef& attributes) {
    return attributes && attributes->font ? attributes->font->pointSize() : -1;
}
// Missing attributes and attributes without a colour both give an empty optional.
std::optional<Color> textColor(const TextAttributesRef& attributes) {
    return attributes ? attributes->foregroundColor : std::nullopt;
}
// Reads the theme on each call, so the result follows a theme switch made during a test.
Color tint() { return *KLVAppTheme::colorTheme()->mainTintColor; }

// Starts every test on the 375x667 phone and keeps the theme and its side paddings at hand, as
// most expected insets are built from them.
class SmallRowPresets : public StyleTest {
protected:
    // The base set-up comes first, then the screen, and only then are the theme and paddings read,
    // because starting a screen resets the theme. Read earlier, they would belong to the previous
    // one.
    void SetUp() override {
        StyleTest::SetUp();
        startOnScreen(kPhone375x667);
        app = KLVAppTheme::defaultTheme();
        L = app->screenLeftPadding();
        R = app->screenRightPadding();
    }
    std::shared_ptr<KLVAppTheme> app;
    double L = 0;
    double R = 0;
};

TEST_F(SmallRowPresets, LinePresetsGiveTheirInsetsThicknessAndColour) {
    // One row of the table: the preset's name for failure messages, the record, and the values
    // expected of it.
    struct Case {
        const char* name;
        KLVLineCellStyle::Ref style;
        EdgeInsets insets;
        double lineHeight;
        double lineAlpha;
    };
    // The records are built here, after the set-up, so they use the screen's theme. Invisible
    // lines come in two kinds: thickness 0, or thickness 1 with alpha 0. In the settings line the
    // insets of -0.5 above and below add up to -1, which cancels its thickness of 1.
    const Case cases[] = {
        {"defaultStyle", KLVLineCellStyle::defaultStyle(), {0, 0, 12, 0}, 1, 0.15},
        {"defaultEmptyStyle", KLVLineCellStyle::defaultEmptyStyle(), {}, 0, 0},
        {"reportsEmptyStyle", KLVLineCellStyle::reportsEmptyStyle(), {}, 0, 0},
        {"mainEmptyStyle", KLVLineCellStyle::mainEmptyStyle(), {0, 0, 20, 0}, 1, 0},
        {"reportsViewOnePixelLine", KLVLineCellStyle::reportsViewOnePixelLine(), {5, 20, 5, 20}, 1, 0.3},
        {"themeSideInsetsStyle", KLVLineCellStyle::themeSideInsetsStyle(), {0, L, 0, L}, 1, 0.15},
        {"themeOneAndHalfSideInsetsStyle", KLVLineCellStyle::themeOneAndHalfSideInsetsStyle(),
         {0, 1.5 * L, 0, 1.5 * L}, 1, 0.15},
        {"appSettingsStyle", KLVLineCellStyle::appSettingsStyle(), {-0.5, 2.5 * L, -0.5, 2.5 * L}, 1, 0.15},
        {"appSettingsEmptyStyle", KLVLineCellStyle::appSettingsEmptyStyle(), {0, 2.5 * L, 0, 2.5 * L}, 1, 0},
    };
    for (const auto& c : cases) {
        // Adds the preset's name to each failure in this pass, as the loop's line number alone
        // would not tell which row failed.
        SCOPED_TRACE(c.name);
        // Both colours are dereferenced below, so a missing one has to end the test here.
        ASSERT_TRUE(c.style->lineColor && c.style->backgroundColor);
        EXPECT_EQ(c.style->contentInsets, c.insets);
        EXPECT_EQ(c.style->lineHeight, c.lineHeight);
        // A small tolerance, so that rounding in the stored alpha does not count as a difference.
        EXPECT_NEAR(c.style->lineColor->alpha, c.lineAlpha, 1e-9);
        EXPECT_EQ(*c.style->backgroundColor, Color::clearColor());
        EXPECT_FALSE(c.style->dropBgShadow);
    }
    // The tinted lines take the theme's main tint.
    EXPECT_EQ(*KLVLineCellStyle::defaultStyle()->lineColor, tint().withAlpha(0.15));
}

TEST_F(SmallRowPresets, BgContentLineFollowsTheColourTheme) {
    // Built under the dark theme and kept until after the switch, to be compared with its light
    // counterpart.
    auto dark = KLVLineCellStyle::defaultBgContentEmptyStyle();
    EXPECT_EQ(dark->lineHeight, 1);
    EXPECT_EQ(dark->dropBgShadow, KLVAppTheme::colorTheme()->dropSubstrateShadow);
    EXPECT_EQ(dark->contentInsets, (EdgeInsets{0, L, 0, R}));

    KLVAppTheme::setLightColorThemeEnabled(true);
    auto light = KLVLineCellStyle::defaultBgContentEmptyStyle();
    // The light theme draws this line at 1.5 where the dark one uses 1.
    EXPECT_EQ(light->lineHeight, 1.5);
    EXPECT_TRUE(light->dropBgShadow);
    EXPECT_EQ(light->lineColor, KLVAppTheme::colorTheme()->contentSeparatorColor);
    // A record keeps what it got: the earlier one still has the dark theme's thickness.
    EXPECT_EQ(dark->lineHeight, 1);
    KLVAppTheme::setLightColorThemeEnabled(false);
}

TEST_F(SmallRowPresets, ThrobberPresets) {
    auto plain = KLVThrobberCellStyle::defaultStyle();
    EXPECT_EQ(plain->contentInsets, (EdgeInsets{32, 16, 32, 16}));
    EXPECT_EQ(plain->verticalGap, 16);
    EXPECT_TRUE(plain->throbberInCenter && plain->canFitToScreen);
    // No colour is set for the indicator here; the white variant below differs in exactly this.
    EXPECT_FALSE(plain->throbberColor);
    EXPECT_EQ(rowFontSize(plain->titleAttributes), 16);

    // The white variant only colours the indicator: the text stays black.
    auto white = KLVThrobberCellStyle::defaultWhiteStyle();
    ASSERT_TRUE(white->throbberColor);
    EXPECT_EQ(*white->throbberColor, tint());
    EXPECT_EQ(textColor(white->titleAttributes), Color::blackColor());
    EXPECT_EQ(white->contentInsets, plain->contentInsets);

    auto withBg = KLVThrobberCellStyle::defaultWhiteWithWhiteBgStyle();
    EXPECT_EQ(withBg->forcedHeight, 180);
    EXPECT_EQ(withBg->bgCornerType, 15u);
    // The top inset comes from the content padding and the bottom one from the general top
    // padding, so the two are not interchangeable.
    EXPECT_EQ(withBg->bgContentInset, (EdgeInsets{app->contentTopPadding(), L, app->topPadding(), R}));
    EXPECT_EQ(rowFontSize(withBg->titleAttributes), 13);
    EXPECT_EQ(textColor(withBg->titleAttributes), tint());

    auto onMain = KLVThrobberCellStyle::weatherOnMainStyle();
    EXPECT_EQ(onMain->forcedHeight, 210);
    EXPECT_FALSE(onMain->canFitToScreen);
    EXPECT_EQ(onMain->bgCornerType, 12u);
    // The bottom inset is the difference of two paddings: 20 and 8 would give 12. The top inset is
    // 0.
    EXPECT_EQ(onMain->bgContentInset, (EdgeInsets{0, L, app->topPadding() - app->contentTopPadding(), R}));

    EXPECT_EQ(KLVThrobberCellStyle::spotInfoStyle()->contentInsets, (EdgeInsets{80, 30, 32, 30}));
    // No preset built here centres the indicator in its background, not even the two with
    // background insets.
    for (auto s : {plain, white, withBg, onMain, KLVThrobberCellStyle::spotInfoStyle()}) EXPECT_FALSE(s->throbberInCenterOfBg);
}

TEST_F(SmallRowPresets, EveryCallBuildsANewRecord) {
    auto a = KLVThrobberCellStyle::defaultStyle();
    auto b = KLVThrobberCellStyle::defaultStyle();
    ASSERT_NE(a, b);
    // Changing the first record must leave the second at 0, the value the preset gives.
    a->forcedHeight = 99;
    EXPECT_EQ(b->forcedHeight, 0);
    EXPECT_NE(KLVLineCellStyle::mainEmptyStyle(), KLVLineCellStyle::mainEmptyStyle());
    auto t1 = KLVTagsCellStyle::defaultStyle();
    auto t2 = KLVTagsCellStyle::defaultStyle();
    ASSERT_TRUE(t1->tagsStyle && t2->tagsStyle);
    // The nested tag style has to be new as well; two fresh outer records could still point to one
    // shared inner style.
    EXPECT_NE(t1->tagsStyle, t2->tagsStyle);
}

TEST_F(SmallRowPresets, LinkLogoTagsAndGapPresets) {
    auto link = KLVLinkCellStyle::defaultStyle();
    // These insets are fixed numbers and do not follow the screen paddings, unlike those of the
    // address link for businesses.
    EXPECT_EQ(link->contentInsets, (EdgeInsets{8, 16, 8, 16}));
    EXPECT_EQ(link->iconSide, 20);
    EXPECT_EQ(link->horizontalGap, 16);
    EXPECT_EQ(*link->iconColor, Color::fromHex(0x2A4559));
    EXPECT_EQ(textColor(link->titleAttributes), Color::fromHex(0x2A4559));

    auto logo = KLVLogoCellStyle::defaultStyle();
    EXPECT_EQ(logo->maxLogoSize, (Size{204, 204}));
    EXPECT_EQ(*logo->borderColor, Color::fromHex(0x8DC6E0));
    EXPECT_EQ(logo->borderWidth, 6);
    EXPECT_EQ(logo->contentInsets, (EdgeInsets{0, 20, 20, 20}));
    EXPECT_FALSE(logo->tintColor);
    // A height of 0 is what the preset leaves when no custom height is given.
    EXPECT_EQ(logo->customHeight, 0);

    auto tags = KLVTagsCellStyle::defaultStyle();
    EXPECT_EQ(tags->contentInsets, (EdgeInsets{8, 16, 8, 16}));
    EXPECT_EQ(tags->verticalGap, 8);

    // The three gap rows put their whole height into the top inset and differ only in which of the
    // theme's vertical gaps they take.
    EXPECT_EQ(KLVGapCellStyle::defaultVerticalSectionsGapStyle()->contentInsets, (EdgeInsets{app->verticalGap4(), 0, 0, 0}));
    EXPECT_EQ(KLVGapCellStyle::defaultVerticalElementsGapStyle()->contentInsets, (EdgeInsets{app->verticalGap2(), 0, 0, 0}));
    EXPECT_EQ(KLVGapCellStyle::defaultHalfVerticalElementsGapStyle()->contentInsets,
              (EdgeInsets{app->verticalGap1(), 0, 0, 0}));
}

TEST_F(SmallRowPresets, PublicUserReportsWidgetStyle) {
    auto s = KLVReportCompactCellStyle::publicUserReportsWidgetStyle();
    EXPECT_EQ(s->bgContentInsets, (EdgeInsets{0, L, 0, R}));
    // The content sits at twice the side paddings and its plate at one, which leaves one padding
    // between the plate's edge and the content. The top inset of 7.5 is half the bottom one.
    EXPECT_EQ(s->contentInsets, (EdgeInsets{7.5, 2 * L, 15, 2 * R}));
    EXPECT_EQ(s->buttonContentInsets, (EdgeInsets{10, 5, 10, 5}));
    // The button is hidden, yet its insets, text and background image are still filled in and are
    // checked below.
    EXPECT_TRUE(s->buttonHidden);
    EXPECT_EQ(s->horizontalGap, 18);
    EXPECT_EQ(s->gustIconSize, (Size{20, 20}));
    EXPECT_EQ(s->kiteSizeIconSize, (Size{29, 29}));
    EXPECT_EQ(*s->reportBgColor, Color::clearColor());
    EXPECT_EQ(*s->selectedBgContentColor, tint().withAlpha(0.14));
    EXPECT_EQ(rowFontSize(s->speedAttributes), 26);
    ASSERT_TRUE(s->dateAttributes && s->speedUnitsAttributes && s->buttonAttributes);
    EXPECT_EQ(s->dateAttributes->baselineOffset, 1.0);
    EXPECT_EQ(s->speedUnitsAttributes->baselineOffset, 1.0);
    EXPECT_EQ(s->buttonAttributes->kern, 0.4);
    EXPECT_EQ(*s->lineColor, tint().withAlpha(0.1));
    ASSERT_TRUE(s->buttonBgImage);
    // The background is an image of a single point.
    EXPECT_EQ(s->buttonBgImage->size(), (Size{1, 1}));
    // The check fails as soon as one of the three is set, and the message does not say which.
    EXPECT_FALSE(s->flexReport || s->dropBgShadow || s->buttonsEqualToReport);
    EXPECT_EQ(s->contentBGCornerType, 0u);
}

}  // namespace
}  // namespace kelvra::testing
