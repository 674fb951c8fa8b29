// The looks of the spot information page: heading, map row, photo strip and the empty page.

#include <gtest/gtest.h>

#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "app/styles/detailed_label_cell_style.h"
#include "app/styles/images_cell_styles.h"
#include "style_test_support.h"

namespace kelvra {
namespace {

using testing::kPhone320x480;
using testing::kPhone375x812;
using testing::startOnScreen;
using LabelStyle = KLVDetailedLabelCellStyle;

// Takes its set-up and tear-down from the shared fixture; the tests start the screen themselves,
// since one of them needs two.
class SpotInfoPresets : public testing::StyleTest {};

// Gives -1 when there is no font, so a missing one fails the check against a real size.
double infoFontSize(const TextAttributesRef& attributes) {
    return attributes && attributes->font ? attributes->font->pointSize() : -1;
}

// A missing colour comes back as clear, which differs from the tints it is compared with here.
Color colorOf(const TextAttributesRef& attributes) {
    return attributes && attributes->foregroundColor ? *attributes->foregroundColor : Color::clearColor();
}

TEST_F(SpotInfoPresets, InsetsFollowTheScreenPadding) {
    // Two screens, to show that the insets are worked out from the padding and not fixed for one
    // size.
    for (const auto& screen : {kPhone320x480, kPhone375x812}) {
        SCOPED_TRACE(screen);
        startOnScreen(screen);
        // Read again after each start, because starting a screen resets the theme and the paddings
        // may change with it.
        const double p = KLVAppTheme::defaultTheme()->screenLeftPadding();
        const double q = KLVAppTheme::defaultTheme()->screenRightPadding();
        EXPECT_EQ(LabelStyle::spopInfoTitleStyle()->contentInsets, (EdgeInsets{2 * p, 2 * p, 0, 2 * p}));
        const auto map = LabelStyle::spotInfoMapButtonStyle();
        EXPECT_EQ(map->bgContentInsets, (EdgeInsets{2 * p, p, 2 * p, p}));
        // The content lies one padding inside its plate on all four sides: a padding of 10 puts
        // the plate at 20, 10, 20, 10 and the content at 30, 20, 30, 20.
        EXPECT_EQ(map->contentInsets, (EdgeInsets{3 * p, 2 * p, 3 * p, 2 * p}));
        // The only insets here that take the right side from the right padding; top and bottom are
        // fixed.
        EXPECT_EQ(LabelStyle::noInfoStyle()->contentInsets, (EdgeInsets{25, 3 * p, 20, 3 * q}));
        // The top inset adds a fixed 50 to three paddings, so a padding of 10 gives 80.
        EXPECT_EQ(KLVImagesCellStyle::noInfoStyle()->contentInsets, (EdgeInsets{3 * p + 50, 0, 20, 0}));
    }
}

TEST_F(SpotInfoPresets, TextsAndCardsComeFromTheCurrentTheme) {
    startOnScreen(kPhone375x812, "0");
    for (const bool light : {false, true}) {
        SCOPED_TRACE(light);
        // Has to precede both the theme lookup and the preset calls, so that the expected colours
        // and the records come from the same theme.
        KLVAppTheme::setLightColorThemeEnabled(light);
        const auto theme = KLVAppTheme::colorTheme();
        const Color tint = *theme->mainTintColor;

        const auto title = LabelStyle::spopInfoTitleStyle();
        EXPECT_EQ(infoFontSize(title->titleAttributes), 22);
        EXPECT_EQ(colorOf(title->detailsAttributes), tint.withAlpha(0.7));
        EXPECT_EQ(*title->backgroundColor, Color::clearColor());

        const auto map = LabelStyle::spotInfoMapButtonStyle();
        // Compared with the current theme in both passes, so a plate colour fixed for one theme
        // would fail in the other.
        EXPECT_EQ(map->bgContentColor, theme->substrateColor);
        EXPECT_EQ(map->dropBgShadow, theme->dropSubstrateShadow);
        EXPECT_EQ(map->bgContentCorner, KLVAppTheme::defaultTheme()->contentCornerRadius());
        EXPECT_TRUE(map->arrowImage);
        EXPECT_EQ(map->fixedArrowImageWidth, 20);
        EXPECT_EQ(map->alignment, KLVDetailedLabelAlignment::Vertical);

        const auto empty = LabelStyle::noInfoStyle();
        // The paragraph style is reached through two pointers, so both are asserted before the
        // lines below use them.
        ASSERT_TRUE(empty->titleAttributes && empty->titleAttributes->paragraphStyle);
        EXPECT_EQ(empty->titleAttributes->paragraphStyle->alignment, TextAlignment::Center);
        EXPECT_EQ(empty->titleAttributes->paragraphStyle->lineSpacing, 3);
        // Title and details must agree in their paragraph style, so the centring and line spacing
        // checked above hold for the details too.
        EXPECT_EQ(empty->titleAttributes->paragraphStyle, empty->detailsAttributes->paragraphStyle);
        EXPECT_EQ(colorOf(empty->detailsAttributes), tint);
    }
    // Leaves the dark theme in force once both passes are done.
    KLVAppTheme::setLightColorThemeEnabled(false);
}

TEST_F(SpotInfoPresets, EmptyPagePictureIsAFixedHorizontalStrip) {
    startOnScreen(kPhone375x812);
    const auto a = KLVImagesCellStyle::noInfoStyle();
    EXPECT_EQ(a->itemHeight, 260);
    EXPECT_EQ(a->imageContentMode, 1);
    EXPECT_EQ(a->scrollDirection, 1);
    EXPECT_TRUE(a->needPagingForHorizontalScrollDirection && a->needAutoScrolling && a->animationEnabled);
    EXPECT_NE(KLVImagesCellStyle::noInfoStyle(), a);  // a new record on every call
}

}  // namespace
}  // namespace kelvra
