#include "app/wind_animation/forecast_animation_background_drawer.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

#include "gl_test_context.h"
#include "wind_test_support.h"

namespace kelvra {
namespace {

std::uint8_t flatRed(std::uint32_t) { return 128; }

// A drawer without a view (the current context serves) over a whole-world frame, its viewport set
// for a map of the size looking at the target.
struct Geometry {
    std::shared_ptr<GFSMapData> frame = testing::windFrame(8, 4, 20, flatRed);
    ForecastAnimationBackgroundDrawer drawer{nullptr};
    map::Projection projection;

    Geometry(Size size, map::Coordinate target, float zoom)
        : projection(map::CameraPosition::cameraWithTarget(target, zoom), size) {
        drawer.setMapViewport(EdgeInsets{0, 0, size.height, size.width}, EdgeInsets{}, 1, 1, frame, projection);
    }
};

TEST(ForecastAnimationBackgroundGeometry, RowsAreOnePointHighUpTo1000ThenTaller) {
    struct Case {
        double height;
        int rows;
        float cell;
    };
    for (const Case& c : {Case{700, 700, 1}, Case{1366, 1000, 2}, Case{1000, 1000, 1}, Case{1.5, 1, 2}}) {
        Geometry g(Size(375, c.height), {45, 10}, 3);
        const auto& d = g.drawer;
        ASSERT_EQ(d.rows(), c.rows) << c.height;
        ASSERT_EQ(d.backgroundVertices().size(), 2u * c.rows) << c.height;
        ASSERT_EQ(d.backgroundIndices().size(), 6u * (c.rows - 1)) << c.height;
        const auto last = d.backgroundVertices()[2 * (c.rows - 1)];
        EXPECT_EQ(last.y, c.cell * (c.rows - 1)) << c.height;
        EXPECT_EQ(d.backgroundVertices()[1].x, 375) << c.height;
        EXPECT_TRUE(d.isReady());
        EXPECT_TRUE(d.shouldRedraw());
    }
    // 1366 points: the last row at 1998, below the view's edge.
    Geometry tall(Size(375, 1366), {45, 10}, 3);
    EXPECT_EQ(tall.drawer.backgroundVertices()[1998].y, 1998);
}

TEST(ForecastAnimationBackgroundGeometry, RowsPairTheirEndsAtTheLeftEndsLatitude) {
    Geometry g(Size(375, 700), {45, 10}, 3);
    const auto& d = g.drawer;
    const auto indices = d.backgroundIndices();
    EXPECT_EQ(std::vector<std::uint32_t>(indices.begin(), indices.begin() + 12),
              (std::vector<std::uint32_t>{0, 2, 1, 2, 3, 1, 2, 4, 3, 4, 5, 3}));
    for (int row : {0, 350, 699}) {
        const auto left = d.backgroundVertices()[2 * row];
        const auto right = d.backgroundVertices()[2 * row + 1];
        const auto at = g.projection.coordinateForPoint({0, left.y});
        const auto [u, v] = g.frame->uvTexForCoordinate(at);
        EXPECT_FLOAT_EQ(left.u, static_cast<float>(u)) << row;
        EXPECT_FLOAT_EQ(left.v, static_cast<float>(v)) << row;
        EXPECT_EQ(right.v, left.v) << row;
        // The right end's longitude is looked up once, at the top.
        const auto [uRight, vTop] =
            g.frame->uvTexForCoordinate({at.latitude, g.projection.coordinateForPoint({375, 0}).longitude});
        EXPECT_FLOAT_EQ(right.u, static_cast<float>(uRight)) << row;
    }
    // The projection maps view points (y down) onto clip space.
    const auto top = GLMatrix4MultiplyPoint(d.projection(), 0, 0, 0);
    EXPECT_FLOAT_EQ(top[1], 1);
}

TEST(ForecastAnimationBackgroundGeometry, TheAntimeridianSplitsTheViewInTwoStrips) {
    Geometry g(Size(375, 700), {0, 180}, 3);
    const auto& d = g.drawer;
    const int rows = 700;
    ASSERT_EQ(d.backgroundVertices().size(), 4u * rows);
    ASSERT_EQ(d.backgroundIndices().size(), 12u * (rows - 1));
    const double x180 = g.projection.pointForCoordinate({g.projection.visibleRegion().nearRight.latitude, 180}).x;
    EXPECT_NEAR(x180, 187.5, 1e-6);
    const auto lookup = [&](double latitude, double longitude) {
        return g.frame->uvTexForCoordinate({latitude, longitude}).first;
    };
    for (int row : {0, 400, 699}) {
        const auto westLeft = d.backgroundVertices()[2 * row];
        const auto westRight = d.backgroundVertices()[2 * row + 1];
        const auto eastLeft = d.backgroundVertices()[2 * rows + 2 * row];
        const auto eastRight = d.backgroundVertices()[2 * rows + 2 * row + 1];
        const double latitude = g.projection.coordinateForPoint({0, westLeft.y}).latitude;
        EXPECT_EQ(westLeft.x, 0);
        EXPECT_FLOAT_EQ(westRight.x, static_cast<float>(x180));
        EXPECT_FLOAT_EQ(eastLeft.x, static_cast<float>(x180));
        EXPECT_EQ(eastRight.x, 375);
        EXPECT_FLOAT_EQ(westRight.u, static_cast<float>(lookup(latitude, 180))) << "the west strip ends at 180";
        EXPECT_FLOAT_EQ(eastLeft.u, static_cast<float>(lookup(latitude, -179.75)))
            << "the east strip starts at -179.75";
        EXPECT_LT(eastLeft.u, eastRight.u);
    }
    // The second strip's indices count on from its own vertices.
    EXPECT_EQ(d.backgroundIndices()[6 * (rows - 1)], 2u * rows);
}

TEST(ForecastAnimationBackgroundGeometry, UnderOnePointHighThereIsNothingToDraw) {
    for (double height : {0.0, 0.5, -3.0, std::nan("")}) {
        Geometry g(Size(375, height), {45, 10}, 3);
        EXPECT_EQ(g.drawer.rows(), 0) << height;
        EXPECT_TRUE(g.drawer.backgroundVertices().empty()) << height;
        EXPECT_TRUE(g.drawer.backgroundIndices().empty()) << height;
        EXPECT_TRUE(g.drawer.isReady());
        EXPECT_FALSE(g.drawer.drawIntoViewport()) << height;
    }
}

class ForecastAnimationBackgroundDrawerTest : public testing::GLContextTest {
protected:
    void SetUp() override {
        testing::GLContextTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        view = GLView::initWithFrame(Rect(0, 0, 120, 80));
        ASSERT_TRUE(view);
        view->layoutIfNeeded();  // the drawable
        drawer = std::make_unique<ForecastAnimationBackgroundDrawer>(view);
    }
    void updateViewport() {
        drawer->setMapViewport(EdgeInsets{0, 0, 80, 120}, EdgeInsets{}, 1, 1, frame,
                               map::Projection(map::CameraPosition::cameraWithTarget({20, 20}, 3), Size(120, 80)));
    }
    // Draws the field into the view's cleared drawable.
    bool draw() {
        view->bindDrawable();
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        return drawer->drawIntoViewport();
    }
    // The field's pixels after a draw (nothing when none was drawn).
    std::vector<std::uint8_t> drawn() {
        if (!draw()) return {};
        const auto pixels = drawer->fieldPixels();
        return {pixels.begin(), pixels.end()};
    }
    // The colour in the middle of the drawable after a draw.
    std::array<std::uint8_t, 4> middle() {
        const auto pixels = drawn();
        if (pixels.empty()) return {};
        const std::size_t at =
            (static_cast<std::size_t>(view->drawableHeight() / 2 * view->drawableWidth() + view->drawableWidth() / 2)) * 4;
        return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
    }

    std::shared_ptr<GFSMapData> frame = testing::windFrame(8, 4, 20, flatRed);
    std::shared_ptr<GLView> view;
    std::unique_ptr<ForecastAnimationBackgroundDrawer> drawer;
};

TEST_F(ForecastAnimationBackgroundDrawerTest, NothingBeforeAViewportThenTheFieldIsKeptUntilTheNextUpdate) {
    drawer->setBgColorFunctor(testing::solidColor(Color(1, 0, 0, 1)));
    EXPECT_FALSE(draw());
    updateViewport();
    EXPECT_TRUE(drawer->shouldRedraw());
    EXPECT_EQ(middle(), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
    EXPECT_FALSE(drawer->shouldRedraw());
    EXPECT_EQ(middle(), (std::array<std::uint8_t, 4>{255, 0, 0, 255})) << "a later frame without an update";
    EXPECT_FALSE(drawer->lastChange().changed);
    // The drawable stays bound with its viewport.
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    std::array<GLint, 4> viewport{};
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    view->bindDrawable();
    GLint drawable = -2;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &drawable);
    EXPECT_EQ(bound, drawable);
    EXPECT_EQ(viewport, (std::array<GLint, 4>{0, 0, view->drawableWidth(), view->drawableHeight()}));
    ASSERT_TRUE(drawer->worldTexture());
    EXPECT_EQ(drawer->worldTexture()->speedTexture() != 0, true);
}

TEST_F(ForecastAnimationBackgroundDrawerTest, ANewColourFunctionShowsAtTheNextViewportUpdate) {
    drawer->setBgColorFunctor(testing::solidColor(Color(1, 0, 0, 1)));
    updateViewport();
    ASSERT_EQ(middle()[0], 255);
    drawer->setBgColorFunctor(testing::solidColor(Color(0, 0, 1, 1)));
    EXPECT_EQ(drawer->worldTexture(), nullptr) << "dropped";
    EXPECT_EQ(middle(), (std::array<std::uint8_t, 4>{255, 0, 0, 255})) << "not before the update";
    updateViewport();
    EXPECT_EQ(middle(), (std::array<std::uint8_t, 4>{0, 0, 255, 255}));
}

TEST_F(ForecastAnimationBackgroundDrawerTest, HalfTransparentColoursArePremultiplied) {
    drawer->setBgColorFunctor(testing::solidColor(Color(1, 1, 0, 0.5)));
    updateViewport();
    const auto pixel = middle();
    // Blended over transparent with colour factors (SRC_ALPHA, ONE_MINUS_SRC_ALPHA), alpha (ONE, ...).
    EXPECT_NEAR(pixel[0], 127.5, 1.5);
    EXPECT_NEAR(pixel[1], 127.5, 1.5);
    EXPECT_NEAR(pixel[3], 127.5, 1.5);
}

TEST_F(ForecastAnimationBackgroundDrawerTest, FramesWithoutAnUpdateShowTheFieldAsDrawn) {
    // A ramp across the longitudes, half transparent: every pixel differs from its neighbours.
    frame = testing::windFrame(64, 32, 20, [](std::uint32_t column) { return static_cast<std::uint8_t>(column * 4); });
    drawer->setBgColorFunctor([](double value) -> std::optional<Color> { return Color(value / 20, 0.5, 1 - value / 20, 0.5); });
    updateViewport();
    const auto first = drawn();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(drawn(), first) << "kept";
    view->setFrame(Rect(0, 0, 100, 60));
    view->layoutIfNeeded();
    EXPECT_NEAR(middle()[3], 127.5, 1.5) << "drawn again at the drawable's new size";
}

// A pan moves the kept field by whole pixels and draws only the strips it uncovered, in line with
// the moved pixels: the result is the field drawn whole at the camera moved by those whole pixels
// (within half a pixel of the map's own), even across the sharp edges of a stepped colour function.
TEST_F(ForecastAnimationBackgroundDrawerTest, APanMovesTheKeptFieldAndDrawsTheUncoveredStrips) {
    // Values that change along both axes: 32 × 16 cells of a world at zoom 3 are 64 points square.
    constexpr std::uint32_t columns = 32, rows = 16;
    std::vector<std::uint8_t> rgba;
    for (std::uint32_t row = 0; row < rows; ++row)
        for (std::uint32_t col = 0; col < columns; ++col)
            rgba.insert(rgba.end(), {static_cast<std::uint8_t>((col * 37 + row * 61) % 256), 0, 0, 255});
    const auto header = testing::gridHeader(-180, 180, -90, 90, 360.0f / columns, 180.0f / rows, 20, 360, 0);
    frame = GFSMapData::initWithPNGData(testing::encodeFrame(columns, rows, rgba, header)).value();
    const auto stepped = [](double value) -> std::optional<Color> {
        return value < 10 ? Color(1, 0, 0, 1) : Color(0, 0, 1, 1);
    };
    drawer->setBgColorFunctor(stepped);
    const Size size(120, 80);
    const map::Projection before(map::CameraPosition::cameraWithTarget({20, 20}, 3), size);
    const auto moved = [&](double east, double south) {
        return map::Projection(
            map::CameraPosition::cameraWithTarget(before.coordinateForPoint({60 + east, 40 + south}), 3), size);
    };
    const auto fieldAt = [&](ForecastAnimationBackgroundDrawer& d, const map::Projection& p) {
        d.setMapViewport(EdgeInsets{0, 0, 80, 120}, EdgeInsets{}, 1, 1, frame, p);
        view->bindDrawable();
        EXPECT_TRUE(d.drawIntoViewport());
        const auto pixels = d.fieldPixels();
        return std::vector<std::uint8_t>(pixels.begin(), pixels.end());
    };
    fieldAt(*drawer, before);
    // The camera goes 13.3 points east and 7.6 south: the field goes as far west and north.
    const auto kept = fieldAt(*drawer, moved(13.3, 7.6));
    const auto& change = drawer->lastChange();
    const int w = view->drawableWidth(), h = view->drawableHeight();
    const double pixelsPerPoint = w / 120.0;
    const int east = static_cast<int>(std::lround(13.3 * pixelsPerPoint));
    const int south = static_cast<int>(std::lround(7.6 * pixelsPerPoint));
    EXPECT_TRUE(change.changed);
    EXPECT_EQ(change.shiftX, -east);
    EXPECT_EQ(change.shiftY, south) << "GL's rows run up";
    // The rows end a point above the bottom edge (they start at 0, one point apart): the strip
    // below them is drawn again as well.
    const int below = static_cast<int>(std::lround(pixelsPerPoint));
    EXPECT_EQ(change.drawn, (std::vector<KLVPixelRect>{{w - east, 0, east, h}, {0, 0, w, south + below}}));

    ForecastAnimationBackgroundDrawer whole(view);
    whole.setBgColorFunctor(stepped);
    const auto expected = fieldAt(whole, moved(east / pixelsPerPoint, south / pixelsPerPoint));
    ASSERT_EQ(kept.size(), expected.size());
    int differing = 0;
    for (std::size_t i = 0; i < kept.size(); ++i) differing += std::abs(kept[i] - expected[i]) > 3;
    EXPECT_EQ(differing, 0);

    // Another zoom, or a new colour function, draws the field whole again.
    fieldAt(*drawer, map::Projection(map::CameraPosition::cameraWithTarget({20, 20}, 4), size));
    EXPECT_EQ(drawer->lastChange().drawn, (std::vector<KLVPixelRect>{{0, 0, w, h}}));
    drawer->setBgColorFunctor(testing::rampColors(10));
    fieldAt(*drawer, map::Projection(map::CameraPosition::cameraWithTarget({20, 21}, 4), size));
    EXPECT_EQ(drawer->lastChange().drawn, (std::vector<KLVPixelRect>{{0, 0, w, h}}));
}

TEST_F(ForecastAnimationBackgroundDrawerTest, OnlyAnotherFrameDropsTheWorldTexture) {
    drawer->setBgColorFunctor(testing::solidColor(Color(1, 0, 0, 1)));
    updateViewport();
    draw();
    const auto world = drawer->worldTexture();
    ASSERT_TRUE(world);
    drawer->setMapData(frame);
    EXPECT_EQ(drawer->worldTexture(), world);
    drawer->setMapData(testing::windFrame(8, 4, 20, flatRed));
    EXPECT_EQ(drawer->worldTexture(), nullptr);
}

TEST_F(ForecastAnimationBackgroundDrawerTest, BuffersAreMadeInTheViewsContextWhateverIsCurrent) {
    drawer->setBgColorFunctor(testing::solidColor(Color(1, 0, 0, 1)));
    updateViewport();
    // Another context current (the view's drawing passes rely on theirs, so draw there).
    auto other = GLContext::create();
    ASSERT_TRUE(GLContext::setCurrentContext(other));
    drawer->switchToMainEAGLContext();
    EXPECT_EQ(GLContext::currentContext(), view->context());
    drawer->switchToOldEAGLContext();
    EXPECT_EQ(GLContext::currentContext(), other);
    GLContext::setCurrentContext(view->context());
    ASSERT_TRUE(draw());
    EXPECT_EQ(GLContext::currentContext(), view->context());
}

}  // namespace
}  // namespace kelvra
