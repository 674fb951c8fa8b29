/*
 * Checks how wind speeds become the two textures of the animated field: a colour table of 256 RGBA
 * entries sampled from a colour function, and the grid's own speed bytes. The table tests need no
 * GL, as they call the static builder and read its bytes. The texture tests run on the fixture's
 * context, let drawTextures build both textures and read single pixels back. The last test checks
 * that rendering in another context gives the caller its context back.
 */
#include "app/wind_animation/forecast_animation_texture.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <vector>

#include "gl_test_context.h"
#include "wind_test_support.h"

namespace kelvra {
namespace {

TEST(ForecastAnimationColorTable, EntriesRunFromTheColourOfZeroToTheColourOfSpeedMax) {
    std::vector<double> asked;
    const KLVColorFunctor record = [&](double value) -> std::optional<Color> {
        asked.push_back(value);
        return Color(value / 30.0, 0, 1, 1);
    };
    const auto table = ForecastAnimationWorldTexture::colorTableBytes(30, record);
    ASSERT_EQ(asked.size(), 256u);
    EXPECT_EQ(asked.front(), 0.0);
    EXPECT_EQ(asked.back(), 30.0);
    // Passed as a float: i / 255 × 30 rounded to single precision.
    EXPECT_EQ(asked[100], static_cast<double>(static_cast<float>(100 / 255.0 * 30)));
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[1020], 255);  // entry 255: red of speedMax
    EXPECT_EQ(table[1022], 255);
    EXPECT_EQ(table[1023], 255);
}

TEST(ForecastAnimationColorTable, ComponentsAreCutNotRounded) {
    struct Case {
        double component;
        std::uint8_t byte;
    };
    // A component is limited to 0…1, multiplied by 255 and truncated: 0.999 gives 254.745, hence
    // 254, and 0.5 gives 127.5, hence 127. NaN needs its own case because converting it to an
    // integer is undefined in C++.
    for (const Case& c : {Case{1.0, 255}, Case{0.999, 254}, Case{0.5, 127}, Case{0.0, 0}, Case{1.5, 255}, Case{-0.2, 0},
                          Case{std::nan(""), 0}}) {
        const auto table = ForecastAnimationWorldTexture::colorTableBytes(
            10, testing::solidColor(Color(c.component, c.component, c.component, c.component)));
        EXPECT_EQ(table[4 * 17], c.byte) << c.component;
        EXPECT_EQ(table[4 * 17 + 3], c.byte) << c.component;
    }
}

TEST(ForecastAnimationColorTable, NoFunctionOrNoColourGivesTransparentEntries) {
    const auto none = ForecastAnimationWorldTexture::colorTableBytes(10, nullptr);
    EXPECT_EQ(std::count(none.begin(), none.end(), 0), 1024);
    const auto gaps = ForecastAnimationWorldTexture::colorTableBytes(
        10, [](double v) -> std::optional<Color> { return v < 5 ? std::nullopt : std::optional(Color(1, 1, 1, 1)); });
    // Entry 10 asks for 10 / 255 × 10, about 0.39, which is below 5 and has no colour; entry 200
    // asks for about 7.84 and gets opaque white.
    EXPECT_EQ(gaps[4 * 10 + 3], 0);
    EXPECT_EQ(gaps[4 * 200 + 3], 255);
}

using ForecastAnimationWorldTextureTest = testing::GLContextTest;

TEST_F(ForecastAnimationWorldTextureTest, DrawTexturesBuildsEachTextureOnceAtTheGridSize) {
    // Two columns: red 51 in the west, 204 in the east.
    const auto frame =
        testing::windFrame(2, 2, 20, [](std::uint32_t col) -> std::uint8_t { return col == 0 ? 51 : 204; });
    ASSERT_TRUE(frame);
    ForecastAnimationWorldTexture world(frame->bitmapData(), 2, 2, 20, testing::rampColors(20));
    world.drawTextures();
    ASSERT_NE(world.colorTexture(), 0u);
    ASSERT_NE(world.speedTexture(), 0u);
    EXPECT_EQ(GLContext::currentContext(), context);

    const auto names = std::array{world.colorTexture(), world.speedTexture()};
    world.drawTextures();
    EXPECT_EQ((std::array{world.colorTexture(), world.speedTexture()}), names);

    // The speed texture is the grid as it came: the edge columns' values.
    EXPECT_EQ(testing::texturePixel(world.speedTexture(), 0, 0)[0], 51);
    EXPECT_EQ(testing::texturePixel(world.speedTexture(), 1, 1)[0], 204);
    // The colour table's last entry: (1, 0, 0.25, 1) of speedMax.
    const auto last = testing::texturePixel(world.colorTexture(), 255, 0);
    // Blue is 0.25 × 255 = 63.75, cut to 63 as in the byte table.
    EXPECT_EQ(last, (std::array<std::uint8_t, 4>{255, 0, 63, 255}));
}

TEST_F(ForecastAnimationWorldTextureTest, ABitmapShorterThanTheGridIsNotRead) {
    const std::vector<std::uint8_t> tooShort(8, 255);
    // A 64 × 64 grid needs at least 4096 bytes and gets 8, so a copy sized by the grid would run
    // past the buffer. Both textures must exist all the same.
    ForecastAnimationWorldTexture world(tooShort, 64, 64, 10, nullptr);
    world.drawTextures();
    EXPECT_NE(world.speedTexture(), 0u);
    EXPECT_NE(world.colorTexture(), 0u);
}

TEST_F(ForecastAnimationWorldTextureTest, RendererRestoresTheContextCurrentBefore) {
    auto other = GLContext::create();
    ASSERT_TRUE(other);
    TextureToTextureRenderer renderer;
    EXPECT_EQ(renderer.destinationTextureSize, Size(1024, 1024));
    // The renderer remembers the context it found current, here the fixture's, and makes it
    // current again after drawing in the other one.
    renderer.renderInContext(other);
    EXPECT_EQ(renderer.oldContext(), context);
    EXPECT_EQ(GLContext::currentContext(), context);
    EXPECT_NE(renderer.destinationTexture(), 0u);
}

}  // namespace
}  // namespace kelvra
