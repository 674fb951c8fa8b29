// A picture drawn through a projective map. Maps that keep the picture's columns upright (a turn
// about a vertical axis) are filled by the context itself; the same drawing under a clip that is
// not a plain rectangle goes through the painter's general projective fill, which is the
// reference the pixels are held to.

#include "platform/graphics/graphics_context.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

namespace kelvra {
namespace {

// Stripes across and along, in shades: a picture placed a pixel off shows it everywhere.
Image stripedPicture(bool opaque) {
    return renderImage(Size(60, 80), 1, opaque, [opaque](GraphicsContext& c) {
        for (int i = 0; i < 10; ++i) {
            c.setFillColor(Color(0.1 * i, 0.8, 1 - 0.1 * i, opaque ? 1.0 : 0.6));
            c.fillRect(Rect(i * 6, 0, 3, 80));
        }
        c.setFillColor(Color(0.9, 0.2, 0.1, 1));
        for (int j = 0; j < 10; ++j) c.fillRect(Rect(0, j * 8 + 2, 60, 2));
    });
}

// The face of a cube turned by `radians` about its left edge, seen from 200 points in front.
std::array<double, 9> turnedFace(double radians) {
    const double eye = 200;
    const double c = std::cos(radians), s = std::sin(radians);
    // x' = eye·(x·c) / (eye + x·s), y' = eye·y / (eye + x·s), about the point (10, 5).
    return {eye * c, 0, 10 * (eye), 0, eye, 5 * (eye), s, 0, eye};
}

struct Scene {
    std::string name;
    std::array<double, 9> projection;
    double alpha = 1;
    bool opaquePicture = true;
    bool inLayer = false;
    Rect clip = Rect(0, 0, 100, 100);
};

// `general`: the clip gains a sliver outside the image, which leaves the pixels as they are but
// sends the drawing through the painter's general projective fill.
Image drawScene(const Scene& scene, const Image& picture, bool general) {
    return renderImage(Size(100, 100), 1, true, [&](GraphicsContext& c) {
        c.setFillColor(Color(0.2, 0.2, 0.2, 1));
        c.fillRect(Rect(0, 0, 100, 100));
        Path clip = Path::rect(scene.clip);
        if (general) {
            clip.moveTo(Point(-30, -30));
            clip.lineTo(Point(-20, -30));
            clip.lineTo(Point(-30, -20));
            clip.close();
        }
        c.clip(clip);
        if (scene.inLayer) c.beginTransparencyLayer();
        c.setAlpha(scene.alpha);
        c.drawImage(picture, Rect(0, 0, 60, 80), scene.projection);
        if (scene.inLayer) c.endTransparencyLayer();
    });
}

TEST(PerspectiveImageTest, UprightColumnsMatchThePaintersProjectiveFill) {
    const Scene scenes[] = {
        {"flat", {1, 0, 10, 0, 1, 5, 0, 0, 1}},
        {"turned away", turnedFace(0.6)},
        {"turned towards", turnedFace(-0.5)},
        {"half transparent, in a layer", turnedFace(0.4), 0.5, true, true},
        {"transparent picture, clipped", turnedFace(0.3), 1, false, false, Rect(20, 12, 50, 61)},
        {"shrunk and mirrored", {-0.5, 0, 80, 0.1, 0.7, 10, 0.002, 0, 1}},
    };
    for (const Scene& scene : scenes) {
        const Image picture = stripedPicture(scene.opaquePicture);
        const auto own = drawScene(scene, picture, false).rgbaPixels();
        const auto reference = drawScene(scene, picture, true).rgbaPixels();
        ASSERT_EQ(own.size(), reference.size());
        double total = 0;
        int far = 0;
        for (std::size_t i = 0; i < own.size(); ++i) {
            const int difference = std::abs(int(own[i]) - int(reference[i]));
            total += difference;
            if (difference > 24) ++far;
        }
        // Sampling and edge coverage round a little differently; a misplaced row or column, a
        // lost opacity or clip shows as large differences along every stripe.
        EXPECT_LT(total / double(own.size()), 1.5) << scene.name;
        EXPECT_LT(far, 40) << scene.name;
    }
}

TEST(PerspectiveImageTest, FlatMapLandsPixelOnPixel) {
    const Image picture = stripedPicture(true);
    const Image drawn = renderImage(Size(60, 80), 1, true, [&](GraphicsContext& c) {
        c.drawImage(picture, Rect(0, 0, 60, 80), {1, 0, 0, 0, 1, 0, 0, 0, 1});
    });
    EXPECT_TRUE(drawn.rgbaPixels() == picture.rgbaPixels());
}

// A large fill is shared out in bands of rows, and a row is filled two pixels at a time with a
// single one where a run ends. Drawn at once, and again strip by strip under clips too short to
// be split or too narrow to pair the same pixels, every pixel must come out the same: a band
// that lost or doubled a row, an edge row blended twice where two bands meet, or a pair that
// differs from a lone pixel shows as a difference.
TEST(PerspectiveImageTest, LargeFillMatchesTheSameFillStripByStrip) {
    const Size size(420, 360);
    const Image picture = renderImage(Size(300, 340), 1, false, [](GraphicsContext& c) {
        for (int i = 0; i < 30; ++i) {
            c.setFillColor(Color(0.03 * i, 0.5, 1 - 0.03 * i, i % 3 == 0 ? 0.5 : 1.0));
            c.fillRect(Rect(i * 10, 0, 5, 340));
        }
        c.setFillColor(Color(0.9, 0.2, 0.1, 1));
        for (int j = 0; j < 34; ++j) c.fillRect(Rect(0, j * 10 + 3, 300, 2));
    });
    struct Case {
        std::string name;
        std::array<double, 9> projection;
        double alpha;
    };
    // About the point (40, 10) with the eye 400 points away; the near edge grows past the
    // picture's height, the far edge shrinks, so the top and bottom rows cross many bands.
    auto turned = [](double radians) {
        const double eye = 400, c = std::cos(radians), s = std::sin(radians);
        return std::array<double, 9>{eye * c, 0, 40 * eye, 0, eye, 10 * eye, s, 0, eye};
    };
    const Case cases[] = {
        {"turned away", turned(0.7), 1},
        {"turned towards, half transparent", turned(-0.45), 0.6},
        {"shrunk and mirrored", {-1.1, 0, 380, 0.05, 0.95, 12, 0.0015, 0, 1}, 1},
    };
    for (const Case& test : cases) {
        auto draw = [&](Size strip) {
            return renderImage(size, 1, true, [&](GraphicsContext& c) {
                c.setFillColor(Color(0.2, 0.25, 0.3, 1));
                c.fillRect(Rect(Point(0, 0), size));
                c.setAlpha(test.alpha);
                for (double top = 0; top < size.height; top += strip.height) {
                    for (double left = 0; left < size.width; left += strip.width) {
                        c.save();
                        c.clipToRect(Rect(left, top, strip.width, strip.height));
                        c.drawImage(picture, Rect(0, 0, 300, 340), test.projection);
                        c.restore();
                    }
                }
            }).rgbaPixels();
        };
        const auto whole = draw(size);
        // Strips of 7 rows (the smallest band is larger) meeting on every kind of row; strips of
        // 3 columns pair each column with the other neighbour, or with none.
        for (const Size strip : {Size(size.width, 7), Size(3, size.height)}) {
            const auto strips = draw(strip);
            ASSERT_EQ(whole.size(), strips.size()) << test.name;
            std::size_t differing = 0;
            for (std::size_t i = 0; i < whole.size(); ++i) differing += whole[i] != strips[i];
            EXPECT_EQ(differing, 0u) << test.name << ", strips " << strip.width << " x " << strip.height;
        }
    }
}

}  // namespace
}  // namespace kelvra
