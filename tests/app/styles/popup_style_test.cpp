/*
 * Checks the two pop-up looks against literal colours, and that a call never hands out a record
 * already given away. No screen or theme is started here, so the expected values are written out
 * instead of being read from a theme.
 */
#include "app/styles/popup_style.h"

#include <gtest/gtest.h>

namespace kelvra::testing {
namespace {

TEST(PopUpStyle, LightStyle) {
    const auto style = PopUpViewControllerStyle::lightStyle();
    EXPECT_FALSE(style->needToFitToContentSize);
    EXPECT_EQ(*style->closeButtonTintColor, Color::fromHex(0x0F0F10));
    EXPECT_EQ(*style->titleLabelColor, Color::fromHex(0x27465A));
    // An assertion, because the next lines go through this pointer and EXPECT would carry on past
    // a null one.
    ASSERT_TRUE(style->bgView);
    EXPECT_EQ(style->bgView->kind, KLVBackgroundViewDescription::Kind::Plain);
    EXPECT_EQ(*style->bgView->backgroundColor, Color::whiteColor());
}

TEST(PopUpStyle, DarkBlueStyleIsAVerticalGradient) {
    const auto style = PopUpViewControllerStyle::darkBlueStyle();
    EXPECT_FALSE(style->needToFitToContentSize);
    EXPECT_EQ(*style->closeButtonTintColor, Color::whiteColor());
    EXPECT_EQ(*style->titleLabelColor, Color::whiteColor());
    ASSERT_TRUE(style->bgView);
    const auto& bg = *style->bgView;
    EXPECT_EQ(bg.kind, KLVBackgroundViewDescription::Kind::Gradient);
    // Start and end share x = 0.5 and y runs from 0 to 1, so the colours change only from top to
    // bottom.
    EXPECT_EQ(bg.gradientStart, Point(0.5, 0));
    EXPECT_EQ(bg.gradientEnd, Point(0.5, 1));
    EXPECT_EQ(bg.gradientLocations, (std::vector<double>{0, 1}));
    ASSERT_EQ(bg.gradientColors.size(), 2u);
    EXPECT_EQ(*bg.gradientColors[0], Color::fromHex(0x2C5D72, 0.95));
    EXPECT_EQ(*bg.gradientColors[1], Color::fromHex(0x27465A, 0.95));
    EXPECT_TRUE(bg.backgroundColor->isClear());
    EXPECT_EQ(bg.layerOpacity, 1);
}

TEST(PopUpStyle, EveryCallMakesANewRecordAndBackground) {
    for (auto make : {&PopUpViewControllerStyle::lightStyle, &PopUpViewControllerStyle::darkBlueStyle}) {
        const auto first = make();
        const auto second = make();
        EXPECT_NE(first, second);
        EXPECT_NE(first->bgView, second->bgView);
        // Writing through one record shows that the flag is not shared, which unequal pointers
        // alone would not prove.
        first->needToFitToContentSize = true;
        EXPECT_FALSE(second->needToFitToContentSize);
    }
}

}  // namespace
}  // namespace kelvra::testing
