#include "platform/graphics/image.h"

#include <atomic>
#include <cmath>
#include <numbers>
#include <thread>

#include <gtest/gtest.h>

#include <QFont>
#include <QImage>
#include <QPainter>

#include "platform/graphics/engine.h"
#include "platform/graphics/graphics_context.h"
#include "platform/graphics/image_words.h"

namespace kelvra {
namespace {

Color pixelAt(const Image& image, int x, int y) {
    return image.pixelColor(x, y).value_or(Color(-1, -1, -1, -1));
}

// 2 x 1 pixels: red, blue.
Image redBlue() {
    const std::uint8_t rgba[] = {255, 0, 0, 255, 0, 0, 255, 255};
    return Image::fromRGBA(2, 1, rgba);
}

// Inserts an EXIF block with the orientation tag right after the JPEG's start marker.
std::vector<std::uint8_t> withExifOrientation(std::vector<std::uint8_t> jpeg, std::uint16_t orientation) {
    const std::vector<std::uint8_t> tiff = {'M', 'M', 0, 42, 0, 0, 0, 8,  // big-endian header, first IFD at 8
                                            0, 1,                          // one entry
                                            0x01, 0x12, 0, 3, 0, 0, 0, 1,  // orientation, SHORT, count 1
                                            0, static_cast<std::uint8_t>(orientation), 0, 0,
                                            0, 0, 0, 0};  // no next IFD
    std::vector<std::uint8_t> app1 = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
    app1.insert(app1.end(), tiff.begin(), tiff.end());
    const std::size_t length = app1.size() - 2;
    app1[2] = static_cast<std::uint8_t>(length >> 8);
    app1[3] = static_cast<std::uint8_t>(length & 0xFF);
    jpeg.insert(jpeg.begin() + 2, app1.begin(), app1.end());
    return jpeg;
}

TEST(ImageTest, PngRoundTripKeepsPixelsAndScale) {
    const Image source = redBlue();
    const auto png = source.pngData();
    ASSERT_FALSE(png.empty());
    auto decoded = Image::decode(png, 2);
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    EXPECT_EQ(decoded->pixelWidth(), 2);
    EXPECT_EQ(decoded->size(), Size(1, 0.5));
    EXPECT_TRUE(pixelAt(*decoded, 0, 0).nearlyEquals(Color::redColor()));
    EXPECT_TRUE(pixelAt(*decoded, 1, 0).nearlyEquals(Color::blueColor()));
    EXPECT_FALSE(decoded->pixelColor(2, 0).has_value());
    EXPECT_FALSE(decoded->pixelColor(0, -1).has_value());
    const auto rgba = decoded->rgbaPixels();
    EXPECT_EQ(rgba, (std::vector<std::uint8_t>{255, 0, 0, 255, 0, 0, 255, 255}));
}

TEST(ImageTest, JpegQualityTradesSizeForFidelity) {
    const Image photo = renderImage(Size(64, 64), 1, true, [](GraphicsContext& c) {
        c.drawLinearGradient({{Color::redColor(), Color::blueColor(), Color::greenColor()}, {}}, Point(0, 0), Point(64, 64),
                             GradientDrawing::DrawsBeforeStart | GradientDrawing::DrawsAfterEnd);
        for (int i = 0; i < 8; ++i) {
            c.setFillColor(Color::withWhite(i / 8.0));
            c.fillEllipse(Rect(i * 8, i * 8, 10, 10));
        }
    });
    const auto high = photo.jpegData(0.95);
    const auto low = photo.jpegData(0.1);
    ASSERT_FALSE(high.empty());
    EXPECT_LT(low.size(), high.size());
    auto decoded = Image::decode(high);
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded->size(), Size(64, 64));
    EXPECT_TRUE(pixelAt(*decoded, 1, 1).nearlyEquals(pixelAt(photo, 1, 1), 0.08)) << pixelAt(*decoded, 1, 1) << " vs " << pixelAt(photo, 1, 1);
}

// Map tiles and photos are decoded on the worker threads, many at once: the image readers (the
// PNG one built in, the JPEG one a plugin) give every thread the same pixels.
TEST(ImageTest, DecodingOnManyThreadsAtOnceGivesEachTheSamePixels) {
    const Image tile = renderImage(Size(256, 256), 1, true, [](GraphicsContext& c) {
        c.drawLinearGradient({{Color::redColor(), Color::blueColor(), Color::greenColor()}, {}}, Point(0, 0), Point(256, 256),
                             GradientDrawing::DrawsBeforeStart | GradientDrawing::DrawsAfterEnd);
        c.setFillColor(Color::withWhite(0.9));
        c.fillEllipse(Rect(40, 60, 120, 90));
    });
    const std::vector<std::vector<std::uint8_t>> encoded = {tile.pngData(), tile.jpegData(0.8)};
    std::vector<std::vector<std::uint8_t>> expected;
    for (const auto& bytes : encoded) {
        auto decoded = Image::decode(bytes);
        ASSERT_TRUE(decoded.ok()) << decoded.error();
        expected.push_back(decoded->rgbaPixels());
    }
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 30; ++i) {
                const std::size_t which = static_cast<std::size_t>(t + i) % encoded.size();
                auto decoded = Image::decode(encoded[which]);
                if (!decoded.ok() || decoded->rgbaPixels() != expected[which]) ++mismatches;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}

// Scaling to a pixel size, by up to half (bilinear) and further (area averaging): each side keeps
// its colour, the middle column blends them, and an opaque picture stays opaque to its edges.
TEST(ImageTest, ScaledToPixelsKeepsSidesAndOpacity) {
    struct Case {
        int fromWidth, fromHeight, toWidth, toHeight;
    };
    for (const Case& c : {Case{40, 30, 21, 16}, Case{40, 30, 30, 30}, Case{40, 30, 9, 7}}) {
        SCOPED_TRACE(::testing::Message() << c.fromWidth << " x " << c.fromHeight << " -> " << c.toWidth << " x " << c.toHeight);
        // Left half red, right half blue.
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(c.fromWidth * c.fromHeight) * 4);
        for (int y = 0; y < c.fromHeight; ++y) {
            for (int x = 0; x < c.fromWidth; ++x) {
                std::uint8_t* p = &rgba[static_cast<std::size_t>(y * c.fromWidth + x) * 4];
                p[x < c.fromWidth / 2 ? 0 : 2] = 255;
                p[3] = 255;
            }
        }
        const Image scaled = Image::fromRGBA(c.fromWidth, c.fromHeight, rgba).scaledToPixels(c.toWidth, c.toHeight);
        ASSERT_EQ(scaled.pixelWidth(), c.toWidth);
        ASSERT_EQ(scaled.pixelHeight(), c.toHeight);
        for (int y = 0; y < c.toHeight; ++y) {
            for (int x = 0; x < c.toWidth; ++x) ASSERT_EQ(pixelAt(scaled, x, y).alpha, 1) << x << ", " << y;
        }
        for (int y : {0, c.toHeight - 1}) {
            EXPECT_TRUE(pixelAt(scaled, 0, y).nearlyEquals(Color::redColor())) << pixelAt(scaled, 0, y);
            EXPECT_TRUE(pixelAt(scaled, c.toWidth - 1, y).nearlyEquals(Color::blueColor())) << pixelAt(scaled, c.toWidth - 1, y);
        }
        if (c.toWidth % 2 == 1) {
            const Color middle = pixelAt(scaled, c.toWidth / 2, c.toHeight / 2);
            EXPECT_NEAR(middle.red, 0.5, 0.1) << middle;
            EXPECT_NEAR(middle.blue, 0.5, 0.1) << middle;
        }
    }
}

// JPEG has no alpha: each pixel goes in with its own colour, opaque pictures read in place and
// translucent pixels unpremultiplied (not darkened), wherever in the picture they lie.
TEST(ImageTest, JpegKeepsEachPixelsColourWhateverItsAlpha) {
    struct Case {
        const char* name;
        std::uint8_t cornerAlpha;  // of the red lower right 8 x 8 block
    };
    for (const Case& c : {Case{"opaque", 255}, Case{"translucent corner", 128}}) {
        SCOPED_TRACE(c.name);
        // 16 x 16: blue, its lower right quarter red.
        std::vector<std::uint8_t> rgba(16 * 16 * 4);
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                const bool corner = x >= 8 && y >= 8;
                std::uint8_t* p = &rgba[static_cast<std::size_t>(y * 16 + x) * 4];
                p[0] = corner ? 255 : 0;
                p[2] = corner ? 0 : 255;
                p[3] = corner ? c.cornerAlpha : 255;
            }
        }
        auto decoded = Image::decode(Image::fromRGBA(16, 16, rgba).jpegData(1.0));
        ASSERT_TRUE(decoded.ok()) << decoded.error();
        EXPECT_TRUE(pixelAt(*decoded, 2, 2).nearlyEquals(Color::blueColor(), 0.08)) << pixelAt(*decoded, 2, 2);
        EXPECT_TRUE(pixelAt(*decoded, 13, 13).nearlyEquals(Color::redColor(), 0.08)) << pixelAt(*decoded, 13, 13);
    }
}

TEST(ImageTest, ExifOrientationIsReadAndFixed) {
    // 2 x 1 stored pixels, red then blue, tagged "rotate 90° clockwise to show" (orientation 6).
    const Image wide = renderImage(Size(20, 10), 1, true, [](GraphicsContext& c) {
        c.setFillColor(Color::redColor());
        c.fillRect(Rect(0, 0, 10, 10));
        c.setFillColor(Color::blueColor());
        c.fillRect(Rect(10, 0, 10, 10));
    });
    struct Case {
        std::uint16_t exif;
        ImageOrientation orientation;
        Size shown;
        bool redFirst;  // red at the top (sideways) or left (upright)
    };
    const Case cases[] = {
        {1, ImageOrientation::Up, Size(20, 10), true},
        {3, ImageOrientation::Down, Size(20, 10), false},
        {6, ImageOrientation::Right, Size(10, 20), true},
        {8, ImageOrientation::Left, Size(10, 20), false},
        {2, ImageOrientation::UpMirrored, Size(20, 10), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exif);
        auto decoded = Image::decode(withExifOrientation(wide.jpegData(1.0), c.exif));
        ASSERT_TRUE(decoded.ok()) << decoded.error();
        EXPECT_EQ(decoded->orientation(), c.orientation);
        EXPECT_EQ(decoded->size(), c.shown);
        EXPECT_EQ(decoded->pixelWidth(), 20);  // stored as it was
        const Image upright = decoded->withFixedOrientation();
        EXPECT_EQ(upright.orientation(), ImageOrientation::Up);
        EXPECT_EQ(upright.pixelWidth(), static_cast<int>(c.shown.width));
        const Color first = pixelAt(upright, 2, 2);
        EXPECT_EQ(first.red > 0.5, c.redFirst) << first;
        EXPECT_EQ(first.blue > 0.5, !c.redFirst) << first;
    }
    // An upright image is returned as it is.
    EXPECT_TRUE(wide.withFixedOrientation().isSameImage(wide));
}

TEST(ImageTest, DecodesSvgAtItsScaleAndRefusesGarbage) {
    const std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="6"><rect width="10" height="6" fill="#00ff00"/></svg>)";
    auto image = Image::decode(std::string_view(svg), 3);
    ASSERT_TRUE(image.ok()) << image.error();
    EXPECT_EQ(image->size(), Size(10, 6));
    EXPECT_EQ(image->pixelWidth(), 30);
    EXPECT_TRUE(pixelAt(*image, 15, 9).nearlyEquals(Color::greenColor()));
    for (const std::string& bad : {std::string(), std::string("not an image"), std::string("\x89PNG\r\n\x1a\n\0\0\0", 11),
                                  std::string("<svg broken")}) {
        const auto r = Image::decode(std::string_view(bad));
        EXPECT_FALSE(r.ok());
        if (!r.ok()) {
            EXPECT_FALSE(r.error().description.empty());
        }
    }
    EXPECT_TRUE(Image::fromRGBA(2, 2, std::vector<std::uint8_t>(15)).isNull());  // too few bytes
    // A tiny file that asks for a huge canvas is refused before anything is allocated.
    const std::string huge = R"(<svg xmlns="http://www.w3.org/2000/svg" width="100000" height="100000"></svg>)";
    EXPECT_FALSE(Image::decode(std::string_view(huge)).ok());
}

// Premultiplied words are shown as they are, without a copy, and come back once no copy of the
// image is left (a frame's memory reused for the next one).
TEST(ImageTest, PremultipliedWordsAreKeptAndHandedBackWhenTheLastCopyGoes) {
    std::vector<std::vector<std::uint32_t>> handedBack;
    const auto release = [&handedBack](std::vector<std::uint32_t> argb) { handedBack.push_back(std::move(argb)); };
    std::vector<std::uint32_t> words = {0x33330000u, 0xff0000ffu};  // red at alpha 51, opaque blue
    const std::uint32_t* memory = words.data();
    {
        const Image image = imageFromPremultipliedWords(2, 1, std::move(words), 2, release);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), Size(1, 0.5));
        EXPECT_EQ(image.rgbaPixels(), (std::vector<std::uint8_t>{255, 0, 0, 51, 0, 0, 255, 255}));
        {
            const Image copy = image;
            EXPECT_TRUE(copy.isSameImage(image));
        }
        EXPECT_TRUE(handedBack.empty()) << "the image still shows them";
    }
    ASSERT_EQ(handedBack.size(), 1u);
    EXPECT_EQ(handedBack[0].data(), memory) << "the same memory, never copied";
    EXPECT_EQ(handedBack[0], (std::vector<std::uint32_t>{0x33330000u, 0xff0000ffu}));

    EXPECT_TRUE(imageFromPremultipliedWords(2, 2, std::vector<std::uint32_t>(3), 1, release).isNull());
    ASSERT_EQ(handedBack.size(), 2u) << "too few words come back at once";
    EXPECT_EQ(handedBack[1].size(), 3u);
}

TEST(ImageTest, NamedImagesFromSvgAndIconFont) {
    graphics::setScreenScale(2);
    const auto arrow = Image::named("windArrow");
    ASSERT_TRUE(arrow.has_value());
    EXPECT_EQ(arrow->size(), Size(24, 24));
    EXPECT_EQ(arrow->scale(), 2);
    // Drawn from the icon font, black; the extension of the old file name is ignored.
    const auto close = Image::named("cmn_close.png");
    ASSERT_TRUE(close.has_value());
    EXPECT_GT(pixelAt(*close, 24, 24).alpha, 0.9);  // the cross's centre
    EXPECT_LT(pixelAt(*close, 1, 24).alpha, 0.1);
    // Kept: the second request gives the same image.
    EXPECT_TRUE(Image::named("cmn_close")->isSameImage(*close));
    // Missing: nothing, or a visible placeholder.
    EXPECT_FALSE(Image::named("no_such_icon").has_value());
    const Image placeholder = Image::namedOrPlaceholder("no_such_icon");
    EXPECT_TRUE(placeholder.isPlaceholder());
    EXPECT_FALSE(placeholder.isNull());
}

// Icon-font images are the glyph drawn as a line of text of the icon font centred in the square:
// the same glyph, size and place at every size the mapping uses.
TEST(ImageTest, IconFontImagesAreTheirGlyphCentredAsText) {
    graphics::setScreenScale(2);
    struct Case {
        const char* name;
        char32_t glyph;
        int pixels;
    };
    for (const Case& c : {Case{"main_menu", 0xe5d2, 48}, Case{"cmn_checkmark", 0xe5ca, 28},
                          Case{"spot_compact_fav_star", 0xe838, 24}, Case{"spot_info_height", 0xe564, 70},
                          Case{"no_info_icon", 0xe575, 240}}) {
        SCOPED_TRACE(c.name);
        const auto image = Image::named(c.name);
        ASSERT_TRUE(image.has_value());
        ASSERT_EQ(image->pixelWidth(), c.pixels);
        ASSERT_EQ(image->pixelHeight(), c.pixels);

        QImage text(c.pixels, c.pixels, QImage::Format_ARGB32_Premultiplied);
        text.fill(Qt::transparent);
        {
            QPainter p(&text);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.setRenderHint(QPainter::TextAntialiasing);
            QFont font("Material Icons");
            font.setPixelSize(c.pixels);
            font.setHintingPreference(QFont::PreferNoHinting);
            p.setFont(font);
            p.setPen(Qt::black);
            const char32_t glyph[2] = {c.glyph, 0};
            p.drawText(QRectF(0, 0, c.pixels, c.pixels), Qt::AlignCenter, QString::fromUcs4(glyph, 1));
        }
        int inked = 0, differing = 0;
        for (int y = 0; y < c.pixels; ++y) {
            for (int x = 0; x < c.pixels; ++x) {
                const int expected = qAlpha(text.pixel(x, y));
                const int alpha = static_cast<int>(std::lround(pixelAt(*image, x, y).alpha * 255));
                if (expected > 0) ++inked;
                if (alpha != expected) ++differing;
            }
        }
        EXPECT_GT(inked, c.pixels);
        EXPECT_EQ(differing, 0);
    }
}

TEST(ImageTest, CropScaleRotateAndBlur) {
    const Image big = Image::withColor(Color::redColor(), Size(50, 40), 2);
    EXPECT_EQ(big.pixelWidth(), 100);
    // On a 2x image the rectangle in points is doubled in pixels.
    const Image part = big.cropped(Rect(10, 10, 20, 20));
    EXPECT_EQ(part.pixelWidth(), 40);
    EXPECT_EQ(part.size(), Size(20, 20));
    EXPECT_TRUE(big.cropped(Rect(100, 100, 5, 5)).isNull());

    const Image photo = Image::withColor(Color::whiteColor(), Size(4000, 3000), 1);
    const Image smaller = photo.scaledDownToMaxPixels(1000);
    EXPECT_EQ(smaller.pixelWidth(), 1000);
    EXPECT_EQ(smaller.pixelHeight(), 750);
    const Image small = Image::withColor(Color::whiteColor(), Size(800, 600), 1);
    EXPECT_TRUE(small.scaledDownToMaxPixels(1000).isSameImage(small));

    graphics::setScreenScale(2);
    EXPECT_EQ(big.scaledToSize(Size(10, 30)).size(), Size(10, 30));
    const Image turned = Image::withColor(Color::redColor(), Size(20, 10), 1).rotated(std::numbers::pi / 2);
    EXPECT_EQ(turned.pixelWidth(), 10);
    EXPECT_EQ(turned.pixelHeight(), 20);
    EXPECT_NEAR(Image::withColor(Color::redColor(), Size(10, 10), 1).withAlpha(0.25).pixelColor(5, 5)->alpha, 0.25, 0.01);

    // A sharp edge becomes a ramp; far from it the colours stay.
    const Image edge = renderImage(Size(40, 10), 1, true, [](GraphicsContext& c) {
        c.setFillColor(Color::whiteColor());
        c.fillRect(Rect(0, 0, 20, 10));
    });
    const Image blurred = edge.blurred(2);
    EXPECT_EQ(blurred.size(), edge.size());
    EXPECT_NEAR(pixelAt(blurred, 19, 5).red, 0.6, 0.15);
    EXPECT_NEAR(pixelAt(blurred, 20, 5).red, 0.4, 0.15);
    EXPECT_GT(pixelAt(blurred, 2, 5).red, 0.98);
    EXPECT_LT(pixelAt(blurred, 37, 5).red, 0.02);
    EXPECT_EQ(pixelAt(blurred, 0, 0).alpha, 1);  // edges are not faded
}

}  // namespace
}  // namespace kelvra
