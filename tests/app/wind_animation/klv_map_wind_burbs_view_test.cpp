// The barb grid: its layout by size, the image and rotation of a barb, and when they are touched.

#include "app/wind_animation/klv_map_wind_burbs_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "app/wind_animation/vertex_data.h"
#include "platform/ui/image_view.h"

namespace kelvra {
namespace {

// With barbs of 35 and a margin of 17.5, the counts fit the whole part of (side − 35) / 52.5, and
// the space left over is shared between the barbs. For 375: 340 / 52.5 gives 6 columns, and (340 −
// 6 × 35) / 5 = 26 is the gap. A side of 87.5 is the smallest that holds one barb.
TEST(KLVMapWindBurbsView, GridColumnsRowsAndGapsBySize) {
    const struct {
        Size size;
        int columns, rows;
        double gapX, gapY;
    } cases[] = {
        {Size(375, 667), 6, 12, 26, 212.0 / 11},
        {Size(87.4, 667), 0, 12, 0, 0},
        {Size(87.5, 200), 1, 3, 0, 30},
        {Size(139.9, 87.5), 1, 1, 0, 0},
        {Size(0, 667), 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size.width);
        KLVMapWindBurbsView grid(Size(35, 35), 17.5);
        grid.setFrame(Rect(Point(0, 0), c.size));
        grid.recreateBurbs();
        const auto& burbs = grid.burbs();
        ASSERT_EQ(burbs.size(), static_cast<std::size_t>(c.columns * c.rows));
        // No column or no row means no barbs at all, so there is no first frame to check.
        if (burbs.empty()) continue;
        EXPECT_EQ(burbs[0]->frame(), Rect(17.5, 17.5, 35, 35));
        if (c.columns > 1) {
            EXPECT_NEAR(burbs[1]->frame().origin.x - 17.5 - 35, c.gapX, 1e-9);
            // The outer barbs lie 17.5 from the edges.
            EXPECT_NEAR(burbs.back()->frame().origin.x + 35 + 17.5, c.size.width, 1e-9);
        }
        if (c.rows > 1) {
            // Barbs are stored row by row, so the index equal to the column count is the first
            // barb of the second row.
            EXPECT_NEAR(burbs[static_cast<std::size_t>(c.columns)]->frame().origin.y - 17.5 - 35, c.gapY, 1e-9);
        }
        // The grid takes no touch.
        EXPECT_EQ(grid.hitTest(burbs[0]->center(), nullptr), nullptr);
    }
}

TEST(KLVMapWindBurbView, ImageOfTheSpeedRoundedTo5Knots) {
    const struct {
        // Metres per second become knots, at about 1.94 to one, before rounding: 1.28 is just
        // under 2.5 knots and gives 0, 1.29 is just over and gives 5.
        double speed;
        const char* image;
    } cases[] = {{2.58, "burbs_5"}, {1.28, "burbs_0"}, {1.29, "burbs_5"}, {10, "burbs_20"}, {40, "burbs_80"}};
    for (const auto& c : cases) {
        KLVMapWindBurbView burb;
        burb.setSpeed(c.speed, 0);
        EXPECT_EQ("burbs_" + std::to_string(burb.prevKnotsTrimmed()), c.image) << c.speed;
        EXPECT_TRUE(burb.imageView()->image().has_value()) << c.image;
    }
}

TEST(KLVMapWindBurbView, ImagesAndRotationsAreOnlyTouchedWhenTheirValueChanges) {
    KLVMapWindBurbView burb;
    // A new barb given exactly 0 shows no image: its stored speed is already 0.
    burb.setSpeed(0, 0);
    EXPECT_EQ(burb.imageLoads(), 0);
    EXPECT_FALSE(burb.imageView()->image().has_value());
    burb.setSpeed(5, 0);
    burb.setSpeed(5, 0);
    burb.setSpeed(5.2, 0);  // 10.09 knots: still 10
    EXPECT_EQ(burb.imageLoads(), 1);
    // The exact speed is stored even when the rounded one, and so the image, stays the same.
    EXPECT_EQ(burb.speedMS(), 5.2);
    // About 12.6 knots, which rounds to 15 and needs a second image.
    burb.setSpeed(6.5, 0);
    EXPECT_EQ(burb.imageLoads(), 2);
}

// The wind of one point for every barb.
class ConstantWind : public KLVMapWindBurbsViewDelegate {
public:
    float u = 0, v = 0;
    int asked = 0;
    void vertexForFieldPoint(VertexData* vertex) override {
        ++asked;
        vertex->u = u;
        vertex->v = v;
    }
};

TEST(KLVMapWindBurbsView, AWestWindTurnsTheArrowAFullCircleANorthWindAQuarter) {
    const struct {
        float u, v;
        double direction;
    } cases[] = {{5, 0, 360}, {0, -5, 450}, {0, 0, 450}};  // calm: the turn of 360 + 90
    for (const auto& c : cases) {
        ConstantWind wind;
        wind.u = c.u;
        wind.v = c.v;
        KLVMapWindBurbsView grid(Size(35, 35), 17.5);
        // Set before recreateBurbs, which asks the delegate for the wind of each new barb. A side
        // of 200 holds 3 barbs, so 3 × 3 = 9 questions are expected.
        grid.delegate = &wind;
        grid.setFrame(Rect(0, 0, 200, 200));
        grid.recreateBurbs();
        ASSERT_EQ(wind.asked, 9);
        const auto& burb = *grid.burbs()[3];
        EXPECT_NEAR(burb.directionDeg(), c.direction, 1e-9);
        const double angle = c.direction / 180 * std::numbers::pi;
        // The transform can't tell 450 degrees from 90, as both have b = 1 and a = 0; only
        // directionDeg shows the extra full turn.
        EXPECT_NEAR(burb.arrowView()->transform().b, std::sin(angle), 1e-9) << c.direction;
        EXPECT_NEAR(burb.arrowView()->transform().a, std::cos(angle), 1e-9) << c.direction;
    }
}

}  // namespace
}  // namespace kelvra
