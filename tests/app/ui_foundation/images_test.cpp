// Image operations checked pixel by pixel on small images, and the tinted-icon cache.

#include "app/styles/style_values.h"
#include "app/styles/images.h"
#include "platform/graphics/engine.h"
#include "platform/graphics/graphics_context.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace kelvra {
namespace {

// Pixels as RGBA8 values (0xRRGGBBAA), straight alpha, row by row.
Image imageOf(int width, int height, const std::vector<std::uint32_t>& rgba, double scale = 1) {
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t p : rgba) {
        for (int shift : {24, 16, 8, 0}) bytes.push_back(static_cast<std::uint8_t>(p >> shift));
    }
    return Image::fromRGBA(width, height, bytes, scale);
}

// One pixel as 0xRRGGBBAA (straight alpha, rounded to bytes).
std::uint32_t pixel(const Image& image, int x, int y) {
    const auto c = image.pixelColor(x, y);
    if (!c) return 0xDEADBEEF;
    auto byte = [](double v) { return static_cast<std::uint32_t>(std::lround(v * 255)); };
    return byte(c->red) << 24 | byte(c->green) << 16 | byte(c->blue) << 8 | byte(c->alpha);
}

// Within two steps per channel (drawing engines round differently).
::testing::AssertionResult near(std::uint32_t actual, std::uint32_t expected) {
    for (int shift : {24, 16, 8, 0}) {
        const int a = (actual >> shift) & 0xFF, e = (expected >> shift) & 0xFF;
        // A transparent pixel has no colour to compare.
        if (shift != 0 && (actual & 0xFF) == 0 && (expected & 0xFF) == 0) continue;
        if (std::abs(a - e) > 2) {
            return ::testing::AssertionFailure() << std::hex << "0x" << actual << " is not near 0x" << expected;
        }
    }
    return ::testing::AssertionSuccess();
}

class ImageOperationsTest : public ::testing::Test {
protected:
    void SetUp() override { graphics::setScreenScale(2); }
    // Opaque red, half-transparent green, transparent, opaque white.
    const Image sample = imageOf(2, 2, {0xFF0000FF, 0x00FF0080, 0x00000000, 0xFFFFFFFF});
};

TEST_F(ImageOperationsTest, TintsKeepTheShapeAndReplaceTheColour) {
    const Color blue = Color::fromHex(0x0000FF);
    const struct {
        const char* name;
        Image image;
    } cases[] = {{"source-in tint", klv_tinted(sample, blue)}, {"mask tint", imageWithColor(sample, blue)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.image.size(), sample.size());
        EXPECT_EQ(c.image.scale(), sample.scale());
        EXPECT_TRUE(near(pixel(c.image, 0, 0), 0x0000FFFF));
        EXPECT_TRUE(near(pixel(c.image, 1, 0), 0x0000FF80));
        EXPECT_TRUE(near(pixel(c.image, 0, 1), 0x00000000));
        EXPECT_TRUE(near(pixel(c.image, 1, 1), 0x0000FFFF));
    }
    // An empty image stays empty.
    EXPECT_TRUE(klv_tinted(Image(), blue).isNull());
}

TEST_F(ImageOperationsTest, ScaleCropAndRotate) {
    // Two columns: red and blue.
    const Image columns = imageOf(2, 1, {0xFF0000FF, 0x0000FFFF});
    const Image resized = resize(columns, Size(4, 2));
    EXPECT_EQ(resized.size(), Size(4, 2));
    EXPECT_EQ(resized.pixelWidth(), 8);
    EXPECT_TRUE(near(pixel(resized, 0, 0), 0xFF0000FF));
    EXPECT_TRUE(near(pixel(resized, 7, 3), 0x0000FFFF));

    // A 2x image of 60 × 60 points whose pixels (20, 20, 40, 40) are green, the rest red.
    std::vector<std::uint32_t> px(120 * 120, 0xFF0000FF);
    for (int y = 20; y < 60; ++y)
        for (int x = 20; x < 60; ++x) px[y * 120 + x] = 0x00FF00FF;
    const Image cropped = crop(imageOf(120, 120, px, 2), Rect(10, 10, 20, 20));
    EXPECT_EQ(cropped.scale(), 2);
    EXPECT_EQ(cropped.pixelWidth(), 40);
    EXPECT_EQ(cropped.pixelHeight(), 40);
    EXPECT_TRUE(near(pixel(cropped, 0, 0), 0x00FF00FF));
    EXPECT_TRUE(near(pixel(cropped, 39, 39), 0x00FF00FF));

    // 4 × 2 with a red left column, turned a quarter clockwise: the red edge goes to the top.
    const Image wide = imageOf(4, 2, {0xFF0000FF, 0x0000FFFF, 0x0000FFFF, 0x0000FFFF,  //
                                      0xFF0000FF, 0x0000FFFF, 0x0000FFFF, 0x0000FFFF});
    const Image turned = rotatedImageByRadian(wide, std::numbers::pi / 2);
    EXPECT_EQ(turned.size(), Size(2, 4));
    EXPECT_TRUE(near(pixel(turned, 0, 0), 0xFF0000FF));
    EXPECT_TRUE(near(pixel(turned, 1, 0), 0xFF0000FF));
    EXPECT_TRUE(near(pixel(turned, 0, 3), 0x0000FFFF));
}

TEST_F(ImageOperationsTest, RotatesAboutHalfTheFrameSizeOfTheContext) {
    // Red in the top-left quarter of a 100 × 100 image, turned half a circle in a frame whose
    // origin (50, 50) is ignored: the red lands in the bottom-right quarter.
    const Image quarter = renderImage(Size(100, 100), 1, false, [](GraphicsContext& c) {
        c.setFillColor(Color::redColor());
        c.fillRect(Rect(0, 0, 50, 50));
    });
    const Image drawn = renderImage(Size(100, 100), 1, false, [&](GraphicsContext& c) {
        rotateByRadian(quarter, std::numbers::pi, Rect(50, 50, 100, 100), c);
        // The state is restored: this fill is not rotated.
        c.setFillColor(Color::blueColor());
        c.fillRect(Rect(0, 0, 10, 10));
    });
    EXPECT_TRUE(near(pixel(drawn, 75, 75), 0xFF0000FF));
    EXPECT_TRUE(near(pixel(drawn, 25, 25), 0x00000000));
    EXPECT_TRUE(near(pixel(drawn, 5, 5), 0x0000FFFF));
}

TEST_F(ImageOperationsTest, ScaleDownToAMaximumDimension) {
    const Image large = Image::withColor(Color::redColor(), Size(400, 300), 1);
    const Image smaller = cropWithMaxDimension(large, 100);
    EXPECT_EQ(smaller.size(), Size(100, 75));
    EXPECT_EQ(smaller.scale(), 1);
    EXPECT_TRUE(near(pixel(smaller, 99, 74), 0xFF0000FF));
    // Sideways photos come out upright: 300 × 400 as shown.
    const Image sideways = cropWithMaxDimension(large.withOrientation(ImageOrientation::Right), 100);
    EXPECT_EQ(smaller.orientation(), ImageOrientation::Up);
    EXPECT_EQ(sideways.size(), Size(75, 100));
    EXPECT_EQ(sideways.orientation(), ImageOrientation::Up);
    // Small enough already: the same image.
    const Image small = Image::withColor(Color::redColor(), Size(80, 60), 1);
    EXPECT_TRUE(cropWithMaxDimension(small, 100).isSameImage(small));
    EXPECT_TRUE(cropWithMaxDimension(small, 0).isSameImage(small));

    EXPECT_EQ(thumbnailWithSide(large, 40).size(), Size(40, 30));
    EXPECT_EQ(thumbnailWithSide(small, 100).size(), Size(80, 60));
}

TEST_F(ImageOperationsTest, PixelColourOpacityAndSwatches) {
    // Premultiplied, as a premultiplied context reads it; nothing outside.
    const auto half = colorAtPixel(sample, Point(1.7, 0.2));
    ASSERT_TRUE(half);
    EXPECT_NEAR(half->green, 128 / 255.0, 1.5 / 255);
    EXPECT_NEAR(half->alpha, 128 / 255.0, 1.5 / 255);
    EXPECT_EQ(colorAtPixel(sample, Point(0, 0)), Color(1, 0, 0, 1));
    EXPECT_FALSE(colorAtPixel(sample, Point(2, 0)));
    EXPECT_FALSE(colorAtPixel(sample, Point(-0.5, 1)));

    EXPECT_TRUE(near(pixel(imageByApplyingAlpha(sample, 0.5), 0, 0), 0xFF000080));

    const Image swatch = imageWithColor(Color::fromHex(0x336699), Size(3, 2));
    EXPECT_EQ(swatch.pixelWidth(), 6);
    EXPECT_EQ(swatch.pixelHeight(), 4);
    EXPECT_TRUE(near(pixel(swatch, 5, 3), 0x336699FF));
    EXPECT_EQ(imageWithColor(Color::redColor()).size(), Size(1, 1));

    const Image upright = imageWithFixedOrientation(imageOf(2, 1, {0xFF0000FF, 0x0000FFFF}).withOrientation(ImageOrientation::Down));
    EXPECT_EQ(upright.orientation(), ImageOrientation::Up);
    EXPECT_TRUE(near(pixel(upright, 0, 0), 0x0000FFFF));
    EXPECT_TRUE(imageWithFixedOrientation(sample).isSameImage(sample));
}

TEST(ImageLoaderTest, CachesTintedIconsByNameAndColour) {
    auto loader = std::make_shared<KLVImageLoader>();
    const Color blue = Color::fromHex(0x2F80ED);
    const auto first = loader->imageNamed("cmn_close", blue);
    ASSERT_TRUE(first);
    const auto again = loader->imageNamed("cmn_close", blue);
    ASSERT_TRUE(again);
    EXPECT_TRUE(first->isSameImage(*again));
    // Differences below 1/255 share the key.
    const auto close = loader->imageNamed("cmn_close", Color(blue.red + 0.001, blue.green, blue.blue, 1));
    EXPECT_TRUE(close && close->isSameImage(*first));
    // Another colour and no colour are entries of their own.
    const auto red = loader->imageNamed("cmn_close", Color::redColor());
    const auto plain = loader->imageNamed("cmn_close", std::nullopt);
    ASSERT_TRUE(red && plain);
    EXPECT_FALSE(red->isSameImage(*first));
    EXPECT_FALSE(plain->isSameImage(*first));
    EXPECT_TRUE(loader->imageCache()->object("cmn_close"));
    EXPECT_TRUE(loader->imageCache()->object("cmn_close" + KLVImageLoader::p_keyForColor(blue)));
    // The tint fills the icon's shape.
    const Image tinted = *first;
    bool sawBlue = false;
    for (int y = 0; y < tinted.pixelHeight() && !sawBlue; ++y)
        for (int x = 0; x < tinted.pixelWidth() && !sawBlue; ++x)
            sawBlue = pixel(tinted, x, y) == 0x2F80EDFF;
    EXPECT_TRUE(sawBlue);

    // No built-in image: nothing, and nothing cached.
    EXPECT_FALSE(loader->imageNamed("no_such_icon", blue));
    EXPECT_FALSE(loader->imageCache()->object("no_such_icon" + KLVImageLoader::p_keyForColor(blue)));
}

TEST(ImageLoaderTest, ColourKeyIsRedBlueGreenAlphaTruncated) {
    EXPECT_EQ(KLVImageLoader::p_keyForColor(Color(1, 0.5, 0.25, 1)), "-255-63-127-255");
    EXPECT_EQ(KLVImageLoader::p_keyForColor(Color(0.999, 0, 0, 0.5)), "-254-0-0-127");
}

TEST(ImageLoaderTest, SharedLoaderServesTheStyleCatalogue) {
    auto loader = std::make_shared<KLVImageLoader>();
    setImageLoader(loader);
    const ColorRef tint = colorRefWithHex(0xFF9500);
    const Image a = imageNamed("gear", tint);
    const Image b = imageNamed("gear", colorRefWithHex(0xFF9500));
    EXPECT_TRUE(a.isSameImage(b));
    EXPECT_TRUE(loader->imageCache()->object("gear" + KLVImageLoader::p_keyForColor(*tint)));
    // A missing image stays visible in the styles.
    EXPECT_TRUE(imageNamed("no_such_icon").isPlaceholder());
    setImageLoader(nullptr);
    EXPECT_NE(imageLoader(), loader);
    EXPECT_EQ(imageLoader(), imageLoader());
}

}  // namespace
}  // namespace kelvra
