#include "app/wind_animation/overlay_pixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <vector>

namespace kelvra {
namespace {

using Pixel = std::array<std::uint8_t, 4>;

std::vector<std::uint8_t> pixels(std::initializer_list<Pixel> list) {
    std::vector<std::uint8_t> out;
    for (const Pixel& p : list) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// 3 × 2 pixels numbered 1 … 6 in their red channel: the shifted content's red at each place (0
// where the shift uncovered it and the old pixel is left).
TEST(OverlayPixels, AShiftMovesTheContentAndLeavesTheUncoveredPixels) {
    struct Case {
        int dx, dy;
        std::array<std::uint8_t, 6> red;
    };
    const Case cases[] = {
        {0, 0, {1, 2, 3, 4, 5, 6}},   {1, 0, {1, 1, 2, 4, 4, 5}},  {-2, 0, {3, 2, 3, 6, 5, 6}},
        {0, 1, {1, 2, 3, 1, 2, 3}},   {0, -1, {4, 5, 6, 4, 5, 6}}, {1, 1, {1, 2, 3, 4, 1, 2}},
        {3, 0, {1, 2, 3, 4, 5, 6}},   {0, -2, {1, 2, 3, 4, 5, 6}},  // a whole side or more: nothing kept
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> image;
        for (std::uint8_t i = 1; i <= 6; ++i) image.insert(image.end(), {i, 0, 0, 255});
        KLVShiftPixels(image, 3, 2, c.dx, c.dy);
        std::array<std::uint8_t, 6> red{};
        for (std::size_t i = 0; i < 6; ++i) red[i] = image[i * 4];
        EXPECT_EQ(red, c.red) << c.dx << ", " << c.dy;
    }
}

// A premultiplied pixel as the frame keeps it (0xAARRGGBB).
std::uint32_t word(const Pixel& p) {
    return static_cast<std::uint32_t>(p[3]) << 24 | static_cast<std::uint32_t>(p[0]) << 16 |
           static_cast<std::uint32_t>(p[1]) << 8 | p[2];
}

// One pixel of particles P over one of field F (both premultiplied): P × P.a + F × F.a, clamped,
// premultiplied; a field without particles as it is, or squared under the particles' layer.
TEST(OverlayPixels, ParticlesComposeOverTheFieldAsTheGLCompositionDid) {
    struct Case {
        const char* name;
        Pixel particle, field, framed;
    };
    const Case cases[] = {
        {"no particle: the field as shown under particles", {0, 0, 0, 0}, {100, 50, 0, 128}, {50, 25, 0, 64}},
        {"opaque field, no particle", {0, 0, 0, 0}, {10, 20, 30, 255}, {10, 20, 30, 255}},
        {"particle over nothing", {128, 128, 128, 128}, {0, 0, 0, 0}, {64, 64, 64, 64}},
        {"particle over an opaque field, clamped", {255, 255, 255, 255}, {200, 0, 0, 255}, {255, 255, 255, 255}},
        {"half particle over an opaque field", {64, 64, 64, 128}, {100, 0, 0, 255}, {132, 32, 32, 255}},
        {"colour past the alpha, clamped to it", {200, 0, 0, 100}, {0, 0, 0, 0}, {39, 0, 0, 39}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto field = pixels({c.field});
        std::vector<std::uint32_t> shown(1), frame(1);
        KLVShowField(field, shown, 1, 1, {0, 0, 1, 1}, true);
        KLVComposeParticles(pixels({c.particle}), shown, frame, 1, 1);
        EXPECT_EQ(frame[0], word(c.framed));
    }
    std::vector<std::uint32_t> shown(1), frame(1);
    KLVShowField(pixels({{100, 50, 0, 128}}), shown, 1, 1, {0, 0, 1, 1}, false);
    EXPECT_EQ(shown[0], word({100, 50, 0, 128})) << "without particles, as it is";
    KLVComposeParticles(pixels({{128, 128, 128, 128}}), {}, frame, 1, 1);
    EXPECT_EQ(frame[0], word({64, 64, 64, 64})) << "no field at all";
}

// Every premultiplied colour is kept as it is; a colour past its alpha (no valid premultiplied
// pixel, which images would show wrongly) is clamped to the alpha.
TEST(OverlayPixels, EveryFieldColourIsKeptAndNoneExceedsItsAlpha) {
    std::vector<std::uint32_t> shown(1);
    for (unsigned a = 0; a < 256; ++a) {
        for (unsigned c = 0; c < 256; ++c) {
            const auto field = pixels({{static_cast<std::uint8_t>(c), 0, static_cast<std::uint8_t>(a / 2),
                                        static_cast<std::uint8_t>(a)}});
            KLVShowField(field, shown, 1, 1, {0, 0, 1, 1}, false);
            ASSERT_EQ(shown[0], word({static_cast<std::uint8_t>(std::min(c, a)), 0, static_cast<std::uint8_t>(a / 2),
                                      static_cast<std::uint8_t>(a)}))
                << c << " / " << a;
        }
    }
}

// Empty stretches of the layer are skipped in blocks: a particle just after a skipped block, at
// the end of a block, or in the short run after the last whole block is composed all the same.
TEST(OverlayPixels, ParticlesAtTheEdgesOfSkippedBlocksAreComposed) {
    constexpr int width = 27;  // three blocks of eight and three more
    const std::vector<std::vector<int>> cases = {{8, 17, 26}, {7, 15}, {0, 26}, {24}};
    for (const auto& lit : cases) {
        std::vector<std::uint8_t> particles(width * 4, 0);
        for (int x : lit) std::fill_n(particles.begin() + x * 4, 4, 255);  // white
        const std::vector<std::uint32_t> shown(width, word({0, 0, 100, 255}));
        // Also told the columns drawn (the first and last lit), which starts and ends mid-block.
        const std::int32_t first[] = {*std::min_element(lit.begin(), lit.end())};
        const std::int32_t last[] = {*std::max_element(lit.begin(), lit.end())};
        const KLVDrawnColumns drawn{first, last};
        for (const KLVDrawnColumns* columns : {static_cast<const KLVDrawnColumns*>(nullptr), &drawn}) {
            std::vector<std::uint32_t> frame(width);
            KLVComposeParticles(particles, shown, frame, width, 1, columns);
            for (int x = 0; x < width; ++x) {
                const bool isLit = std::find(lit.begin(), lit.end(), x) != lit.end();
                EXPECT_EQ(frame[static_cast<std::size_t>(x)], isLit ? word({255, 255, 255, 255}) : word({0, 0, 100, 255}))
                    << "pixel " << x << " of case starting " << lit.front() << (columns ? " with columns" : "");
            }
        }
    }
}

// Blocks of eight are composed together, single pixels one by one: both give the same words for
// any premultiplied particle over any premultiplied field (clamping included).
TEST(OverlayPixels, BlocksComposeAsSinglePixelsDo) {
    std::minstd_rand random(7);
    const auto premultiplied = [&random] {
        const auto a = static_cast<std::uint8_t>(random() % 256);
        Pixel p{0, 0, 0, a};
        for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(random() % (a + 1u));
        return p;
    };
    for (int round = 0; round < 2000; ++round) {
        std::vector<std::uint8_t> particles;
        std::vector<std::uint32_t> shown;
        for (int i = 0; i < 8; ++i) {
            const Pixel p = premultiplied();
            particles.insert(particles.end(), p.begin(), p.end());
            shown.push_back(word(premultiplied()));
        }
        std::vector<std::uint32_t> block(8);
        KLVComposeParticles(particles, shown, block, 8, 1);
        for (std::size_t i = 0; i < 8; ++i) {
            std::vector<std::uint32_t> single(1);
            KLVComposeParticles(std::span(particles).subspan(i * 4, 4), std::span(shown).subspan(i, 1), single, 1, 1);
            ASSERT_EQ(block[i], single[0]) << "round " << round << ", pixel " << i;
        }
    }
}

// GL's rows run up, the frame's down; a rectangle of the field is shown and nothing else.
TEST(OverlayPixels, TheFrameIsTheFieldUpsideDownAndOnlyTheGivenRectangleIsShown) {
    const auto field = pixels({{1, 0, 0, 255}, {2, 0, 0, 255}, {3, 0, 0, 255}, {4, 0, 0, 255}});  // 2 × 2
    std::vector<std::uint32_t> shown(4, 9);
    KLVShowField(field, shown, 2, 2, {1, 0, 1, 1}, false);
    EXPECT_EQ(shown, (std::vector<std::uint32_t>{9, 9, 9, word({2, 0, 0, 255})}));
    KLVShowField(field, shown, 2, 2, {0, 0, 2, 2}, false);
    std::vector<std::uint32_t> frame(4);
    KLVComposeParticles(std::vector<std::uint8_t>(16, 0), shown, frame, 2, 2);
    EXPECT_EQ(frame, (std::vector<std::uint32_t>{word({3, 0, 0, 255}), word({4, 0, 0, 255}), word({1, 0, 0, 255}),
                                                 word({2, 0, 0, 255})}));
}

}  // namespace
}  // namespace kelvra
