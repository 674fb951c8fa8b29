// The informational popup's content: markup, picture height and the stacked layout.

#include <limits>

#include <gtest/gtest.h>

#include "app/form/popups/klv_popup_custom_view.h"
#include "app/styles/fonts.h"

namespace kelvra {
namespace {

// An infinite height lets the text take as many lines as it needs at the given width.
constexpr double kNoBound = std::numeric_limits<double>::infinity();

Image picture(double width, double height) { return Image::withColor(Color::fromHex(0x336699), Size(width, height)); }

// Sizes the popup as a host would: measure at a fixed width with no height limit, take that size
// as the frame, then lay out. The subview frames are valid only after the last step.
std::shared_ptr<KlvPopUpCustomView> laidOutPopup(std::optional<Image> image, const std::string& text, double width) {
    auto view = View::create<KlvPopUpCustomView>(std::move(image), text);
    const Size size = view->sizeThatFits(Size(width, kNoBound));
    view->setFrame(Rect(0, 0, size.width, size.height));
    view->layoutIfNeeded();
    return view;
}

TEST(PopUpCustomView, SingleAsteriskHeadingIsBoldSemiboldWithoutMarkers) {
    const AttributedString s = KlvPopUpCustomView::attributedStringFromString("*Welcome*\nWind ~~today~~ **strong**");
    EXPECT_EQ(s.string(), "Welcome\nWind ~~today~~ strong");

    const TextAttributes& heading = s.attributesAt(0);
    ASSERT_TRUE(heading.font);
    EXPECT_EQ(heading.font, ztmSemiboldFontOfSize(19));
    EXPECT_DOUBLE_EQ(heading.font->pointSize(), 19);
    EXPECT_EQ(heading.foregroundColor, Color::blackColor());
    ASSERT_TRUE(heading.paragraphStyle);
    EXPECT_DOUBLE_EQ(heading.paragraphStyle->lineSpacing, 4);

    // Positions count in the text after the markers are gone: "Welcome" and the line break take 0
    // to 7, so "W" is at 8.
    const TextAttributes& body = s.attributesAt(9);  // "i" of "Wind"; tildes stay plain text
    ASSERT_TRUE(body.font);
    EXPECT_EQ(body.font, ztmFontOfSize(16));
    EXPECT_DOUBLE_EQ(body.font->pointSize(), 16);
    ASSERT_TRUE(body.paragraphStyle);
    EXPECT_DOUBLE_EQ(body.paragraphStyle->lineSpacing, 1.2);

    // The last character belongs to "strong", so double asterisks give the same 19 point semibold
    // as single ones.
    EXPECT_EQ(s.attributesAt(s.string().size() - 1).font, ztmSemiboldFontOfSize(19));
}

TEST(PopUpCustomView, WithoutImageTextStartsTwentyPointsFromTop) {
    auto view = laidOutPopup(std::nullopt, "*Hello*\nSome words", 300);
    // Without an image the height is a tiny positive number and not zero. It pushes the text down
    // by that much, which is why the origin below is compared with a tolerance.
    EXPECT_EQ(view->imageHeightForWidth(260), std::numeric_limits<float>::epsilon());
    EXPECT_NEAR(view->textLabel().frame().origin.y, 20, 1e-6);
    EXPECT_DOUBLE_EQ(view->textLabel().frame().origin.x, 20);
    EXPECT_GT(view->textLabel().frame().size.height, 0);
}

struct ImageCase {
    const char* name;
    double imageWidth, imageHeight, viewWidth, expectedImageHeight;
};

class PopUpCustomViewImage : public ::testing::TestWithParam<ImageCase> {};

TEST_P(PopUpCustomViewImage, HeightFollowsAspectRatioAndStacksWithText) {
    const ImageCase& c = GetParam();
    const std::string text = "*Heading*\nA body line long enough to wrap over more than one line in a narrow popup.";
    auto view = laidOutPopup(picture(c.imageWidth, c.imageHeight), text, c.viewWidth);
    // The 40 is a margin of 20 on each side, and the image and the text both use the width that is
    // left.
    const double inner = c.viewWidth - 40;

    EXPECT_DOUBLE_EQ(view->imageHeightForWidth(inner), c.expectedImageHeight);
    EXPECT_EQ(view->imagesCell().frame(), Rect(20, 0, inner, c.expectedImageHeight));
    EXPECT_DOUBLE_EQ(view->textLabel().frame().origin.y, c.expectedImageHeight + 20);

    const double textHeight = view->textLabel().sizeThatFits(Size(inner, kNoBound)).height;
    const Size fit = view->sizeThatFits(Size(c.viewWidth, kNoBound));
    EXPECT_DOUBLE_EQ(fit.width, c.viewWidth);
    // Here the 40 is vertical: 20 between image and text and 20 below the text.
    EXPECT_DOUBLE_EQ(fit.height, textHeight + c.expectedImageHeight + 40);
    EXPECT_DOUBLE_EQ(view->textLabel().frame().maxY() + 20, fit.height);
}

// The case names become part of the test names, so they must be unique and free of spaces and
// dashes.
INSTANTIATE_TEST_SUITE_P(Cases, PopUpCustomViewImage,
                         ::testing::Values(ImageCase{"PortraitNarrow", 300, 600, 200, 320},
                                           ImageCase{"LandscapeRoundsUp", 300, 100, 300, 87},
                                           ImageCase{"SmallImageScalesUp", 40, 30, 320, 210}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
}  // namespace kelvra
