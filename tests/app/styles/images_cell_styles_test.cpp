// The picture rows' style records: defaults, the theme- and screen-dependent presets.

#include <gtest/gtest.h>

#include "app/styles/color_theme.h"
#include "app/styles/images_cell_styles.h"
#include "style_test_support.h"

namespace kelvra {
namespace {

using testing::kPhone375x812;
using testing::kTablet768x1024;
using testing::startOnScreen;

class ImagesCellStyles : public testing::StyleTest {};

TEST_F(ImagesCellStyles, DefaultRecordIsAStillVerticalStripWithNoHeight) {
    const KLVImagesCellStyle s;
    // 0 stands for vertical scrolling; the paged gallery preset uses 1.
    EXPECT_EQ(s.scrollDirection, 0);
    EXPECT_EQ(s.itemHeight, 0);
    EXPECT_EQ(s.itemsGap, 0);
    EXPECT_EQ(s.shadowMaxOpacity, 0);
    EXPECT_FALSE(s.needPagingForHorizontalScrollDirection);
    EXPECT_FALSE(s.needAutoScrolling);
    EXPECT_FALSE(s.bgColor);
}

TEST_F(ImagesCellStyles, PushStepItemHeightFollowsThePhoneWidthAndIsFixedOnATablet) {
    startOnScreen(kPhone375x812);
    // The literal numbers below hold only for a padding of 12, so another value stops the test
    // here rather than failing each of them.
    ASSERT_EQ(KLVAppTheme::defaultTheme()->screenLeftPadding(), 12);
    auto phone = KLVImagesCellStyle::pushStepPushStyle();
    // The screen width less twice both side paddings, times 0.33: 375 - 24 - 24 = 327, and 327 *
    // 0.33 = 107.91.
    EXPECT_NEAR(phone->itemHeight, 107.91, 1e-9);
    // The outer parentheses are needed because the preprocessor would otherwise split the macro's
    // arguments at the commas inside the braces.
    EXPECT_EQ(phone->contentInsets, (EdgeInsets{20, 24, 10, 24}));
    EXPECT_EQ(phone->imageContentMode, 1);
    EXPECT_EQ(phone->itemsGap, 20);

    startOnScreen(kTablet768x1024);
    const double L = KLVAppTheme::defaultTheme()->screenLeftPadding();
    const double R = KLVAppTheme::defaultTheme()->screenRightPadding();
    // On the tablet 400 takes the place of the screen width of 768, so the items do not grow with
    // the screen. With paddings of 12 this gives 352 * 0.33 = 116.16.
    EXPECT_NEAR(KLVImagesCellStyle::pushStepPushStyle()->itemHeight, (400 - 2 * L - 2 * R) * 0.33, 1e-9);
}

TEST_F(ImagesCellStyles, SpotGalleryIsPagedAndSizedByDevice) {
    startOnScreen(kPhone375x812);
    auto phone = KLVImagesCellStyle::spotInfoStyle();
    EXPECT_NEAR(phone->itemHeight, 0.66 * 375, 1e-9);
    EXPECT_EQ(phone->scrollDirection, 1);
    EXPECT_TRUE(phone->needPagingForHorizontalScrollDirection && phone->needAutoScrolling && phone->animationEnabled);
    EXPECT_EQ(phone->imageContentMode, 2);
    startOnScreen(kTablet768x1024);
    // The height here does not follow the phone's rule, which would give 0.66 * 768 = 506.88.
    EXPECT_EQ(KLVImagesCellStyle::spotInfoStyle()->itemHeight, 396);
}

TEST_F(ImagesCellStyles, UserProfileBackgroundIsNavyOnlyUnderTheLightTheme) {
    startOnScreen(kPhone375x812, "0");
    auto dark = KLVImagesCellStyle::userProfileStyle();
    EXPECT_EQ(*dark->bgColor, Color::clearColor());
    // Switches the theme while the first record is still held, so the checks below can tell a
    // colour fixed at creation from one looked up later.
    KLVAppTheme::setLightColorThemeEnabled(true);
    auto light = KLVImagesCellStyle::userProfileStyle();
    EXPECT_EQ(*light->bgColor, Color::fromHex(0x142835));
    EXPECT_EQ(*dark->bgColor, Color::clearColor());  // built before the switch
    // Switches back so that the light theme is not left on for whatever runs next.
    KLVAppTheme::setLightColorThemeEnabled(false);
}

TEST_F(ImagesCellStyles, PhotoPreviewPresetsShareGeometryAndDifferInButton) {
    startOnScreen(kPhone375x812);
    auto reports = KLVPhotoPreviewCellStyle::reportsStyle();
    auto posts = KLVPhotoPreviewCellStyle::kbk_photosPreviewStyle();
    for (const auto& s : {reports, posts}) {
        EXPECT_EQ(s->contentInsets, (EdgeInsets{10, 12, 10, 12}));
        EXPECT_EQ(s->imagePreviewSize, Size(50, 50));
        EXPECT_EQ(s->buttonInsets, (EdgeInsets{7, 21, 7, 21}));
    }
    EXPECT_TRUE(reports->buttonBgImage.has_value());
    // The two buttons are told apart by their look: the reports one has a background picture, the
    // posts one has none and a border of width 1.
    EXPECT_FALSE(posts->buttonBgImage.has_value());
    EXPECT_EQ(posts->buttonBorderWidth, 1);
    ASSERT_TRUE(posts->buttonAttributes);
    EXPECT_EQ(posts->buttonAttributes->kern, -0.1);
    EXPECT_EQ(posts->buttonAttributes->baselineOffset, -0.5);
    EXPECT_EQ(reports->buttonAttributes->kern, 0.4);
}

}  // namespace
}  // namespace kelvra
