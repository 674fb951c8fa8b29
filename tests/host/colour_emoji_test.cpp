// Colour emoji on the desktop: text in the program's faces falls back to Noto Color Emoji
// (fonts-noto-color-emoji), which Qt's raster engine draws in colour.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/graphics/attributed_string.h"
#include "platform/graphics/engine.h"
#include "platform/graphics/graphics_context.h"

namespace kelvra {
namespace {

// Pixels that are clearly coloured (not grey): the channels differ by more than a third.
int colouredPixels(const Image& image) {
    int coloured = 0;
    for (int y = 0; y < image.pixelHeight(); ++y) {
        for (int x = 0; x < image.pixelWidth(); ++x) {
            const auto c = image.pixelColor(x, y);
            if (!c || c->alpha < 0.5) continue;
            const double high = std::max({c->red, c->green, c->blue}), low = std::min({c->red, c->green, c->blue});
            if (high - low > 0.35) ++coloured;
        }
    }
    return coloured;
}

TEST(ColourEmojiTest, AnEmojiInTheTextFaceIsDrawnInColour) {
    graphics::ensureInitialized();
    for (const char* face : {"GraphikLCG-Regular", "PTSans-Narrow"}) {
        SCOPED_TRACE(face);
        auto font = Font::named(face, 24);
        ASSERT_TRUE(font);
        TextAttributes attributes;
        attributes.font = *font;
        attributes.foregroundColor = Color(0, 0, 0, 1);
        ImageContext canvas(Size(120, 40), false, 2);
        canvas.context().drawText(AttributedString("Wind \xF0\x9F\x8C\x8A\xF0\x9F\x98\x80", attributes), Point(4, 4));
        EXPECT_GT(colouredPixels(canvas.image()), 200) << "the wave and the face are drawn in colour";
        ImageContext plain(Size(120, 40), false, 2);
        plain.context().drawText(AttributedString("Wind", attributes), Point(4, 4));
        EXPECT_EQ(colouredPixels(plain.image()), 0);
    }
}

}  // namespace
}  // namespace kelvra
