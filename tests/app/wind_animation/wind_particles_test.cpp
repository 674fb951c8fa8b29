// The particle drawers: the tail drawer against its literal reference (state and pixels), the life
// of tails and heads, the trail drawer's fade-in, rest and respawn, and the overlay's choice of
// drawer by device.

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "app/wind_animation/forecast_animation_texture.h"
#include "app/wind_animation/forecast_animation_view.h"
#include "app/wind_animation/forecast_animation_wind_drawer.h"
#include "app/wind_animation/forecast_animation_wind_tail_drawer.h"
#include "app/wind_animation/particle_image_texture.h"
#include "gl_test_context.h"
#include "platform/foundation/device_profile.h"
#include "platform/ui/screen.h"
#include "tail_drawer_reference.h"

namespace kelvra {
namespace {

// A wind field of the view's points; moves records as the manager does at zoom 4 and over.
class FieldDelegate : public ForecastAnimationViewDelegate {
public:
    std::function<std::pair<float, float>(float x, float y)> field;
    void vertexForFieldPoint(VertexData* v) override {
        std::tie(v->u, v->v) = field(v->x, v->y);
        v->r = 0.7f;
        v->g = 0.5f;
        v->b = 0;
        v->a = 1;
    }
    void newVertexes(VertexData* v, int count, double cf) override {
        for (int i = 0; i < count; ++i) {
            v[i].x = static_cast<float>(v[i].x + v[i].u * cf);
            v[i].y = static_cast<float>(v[i].y - v[i].v * cf);
            vertexForFieldPoint(&v[i]);
        }
    }
};

std::pair<float, float> swirl(float x, float y) {
    if (x < 30) return {0.5f, 0.5f};  // a calm strip: particles spawned there die at once
    return {static_cast<float>(6 + 3 * std::sin(y / 23.0)), static_cast<float>(4 * std::cos(x / 31.0))};
}

std::pair<float, float> uniformWind(float, float) { return {10, 0}; }

class SeededWind : public ::testing::Test {
protected:
    void seed() {
        auto engine = std::make_shared<std::minstd_rand>(7);
        KLVSetWindRandomSource([engine] { return static_cast<int>((*engine)() & 0x7fffffff); });
    }
    void SetUp() override { seed(); }
    void TearDown() override { KLVSetWindRandomSource(nullptr); }

    // A tail drawer without GL over the viewport, its particles made.
    std::unique_ptr<ForecastAnimationWindTailDrawer> tailDrawer(const EdgeInsets& area) {
        auto drawer = std::make_unique<ForecastAnimationWindTailDrawer>(nullptr);
        drawer->delegate = &delegate;
        drawer->setMapViewport(area, {}, 0.25, 0.25, nullptr);
        drawer->createFlightObjectsIfNeeded();
        return drawer;
    }

    const EdgeInsets viewport{0, 0, 240, 320};
    FieldDelegate delegate;
};

using TailDrawerLife = SeededWind;

TEST_F(TailDrawerLife, HeadsAgesAndOpacitiesEqualTheReferenceAfter200Frames) {
    delegate.field = swirl;
    const auto owned = tailDrawer(viewport);
    auto& drawer = *owned;
    for (int frame = 0; frame < 200; ++frame) drawer.moveFOVertexes();

    seed();
    testing::TailDrawerReference reference(800, viewport, &delegate);
    for (int frame = 0; frame < 200; ++frame) reference.move();
    int grownTails = 0;
    for (int i = 0; i < 800; ++i) {
        const VertexData& head = drawer.heads()[static_cast<std::size_t>(i)];
        const VertexData& expected = reference.point(0, i);
        ASSERT_EQ(head.x, expected.x) << i;
        ASSERT_EQ(head.y, expected.y) << i;
        ASSERT_EQ(head.step, expected.step) << i;
        ASSERT_EQ(head.a, expected.a) << i;
        // The tail places the drawer keeps are the reference's layers.
        for (int layer = 0; layer <= drawer.segmentCount(i); ++layer) {
            ASSERT_EQ(drawer.tailPoint(i, layer), Point(reference.point(layer, i).x, reference.point(layer, i).y))
                << i << " layer " << layer;
        }
        grownTails += drawer.segmentCount(i) == 34;
    }
    EXPECT_GT(grownTails, 100);
}

TEST_F(TailDrawerLife, AFieldBelowTwoKeepsNoParticleForAFrame) {
    delegate.field = [](float, float) { return std::pair<float, float>(1.4f, 1.4f); };  // 1.98
    const auto owned = tailDrawer(viewport);
    auto& drawer = *owned;
    for (int frame = 0; frame < 3; ++frame) {
        drawer.moveFOVertexes();
        for (int i = 0; i < drawer.flightObjectsCount(); ++i) {
            // Respawned this frame: age 0 aged by 4 (its speed is the delegate's colour value 0).
            ASSERT_EQ(drawer.heads()[static_cast<std::size_t>(i)].step, 4) << i;
            ASSERT_EQ(drawer.segmentCount(i), 0) << i;
        }
    }
}

TEST_F(TailDrawerLife, ANewTailGrowsOneSegmentAFrameTo34) {
    delegate.field = uniformWind;
    // Wide enough that a head moving 0.75 pt a frame never leaves it.
    const auto owned = tailDrawer(EdgeInsets{0, 0, 240, 3200});
    auto& drawer = *owned;
    // Follow the first particle to die of age and be born again.
    int fresh = -1;
    for (int frame = 0; frame < 3 && fresh < 0; ++frame) {
        drawer.moveFOVertexes();
        for (int i = 0; i < drawer.flightObjectsCount() && fresh < 0; ++i)
            if (drawer.segmentCount(i) == 0) fresh = i;
    }
    ASSERT_GE(fresh, 0);
    for (int frame = 1; frame <= 40; ++frame) {
        drawer.moveFOVertexes();
        EXPECT_EQ(drawer.segmentCount(fresh), std::min(frame, 34)) << frame;
    }
    // Its tail runs back along the wind, 0.75 pt a segment.
    EXPECT_NEAR(drawer.tailPoint(fresh, 0).x - drawer.tailPoint(fresh, 34).x, 34 * 0.75, 1e-3);
}

// The tails as the overlay's frame draws them (no GL) at scale 2, in a wind of 10 to the east: a
// tail grown to its 34 segments of 0.75 pt is a white ribbon 2 pt wide and 51 px long, fading from
// its head to nothing at its end, and the whole of it fades with its head.
TEST_F(TailDrawerLife, ATailKeepsItsColourFadeAndLengthForAFixedSeed) {
    delegate.field = uniformWind;
    ForecastAnimationWindTailDrawer drawer(nullptr);
    drawer.delegate = &delegate;
    drawer.setFlightObjectsCount(40);
    drawer.setMapViewport(viewport, {}, 0.25, 0.25, nullptr);
    drawer.createFlightObjectsIfNeeded();
    for (int frame = 0; frame < 60; ++frame) drawer.moveFOVertexes();
    const auto pixels = drawer.drawTails(640, 480);
    ASSERT_EQ(pixels.size(), 640u * 480 * 4);
    // (R, G, B, A) of a pixel, GL rows from the bottom.
    const auto at = [&](int column, int row) {
        const std::size_t p = (static_cast<std::size_t>(row) * 640 + static_cast<std::size_t>(column)) * 4;
        return std::array<int, 4>{pixels[p], pixels[p + 1], pixels[p + 2], pixels[p + 3]};
    };
    // Whole tails that no other tail comes near.
    const auto alone = [&](int i) {
        const Point head = drawer.tailPoint(i, 0);
        if (drawer.segmentCount(i) < 34 || head.x < 30 || head.x > 310 || head.y < 4 || head.y > 236) return false;
        for (int j = 0; j < drawer.flightObjectsCount(); ++j) {
            const Point other = drawer.tailPoint(j, 0);
            if (j != i && std::abs(other.y - head.y) < 3 && other.x > head.x - 30 && other.x - 30 < head.x) return false;
        }
        return true;
    };
    int checkedFull = 0, checkedFaded = 0;
    for (int i = 0; i < drawer.flightObjectsCount(); ++i) {
        if (!alone(i)) continue;
        const Point head = drawer.tailPoint(i, 0);
        const float opacity = drawer.heads()[static_cast<std::size_t>(i)].a;
        const int headColumn = static_cast<int>(std::floor(2 * head.x - 0.5));
        const int row = static_cast<int>(480 - 2 * head.y);  // a row inside the ribbon, off its edges
        if (opacity == 1) {
            ++checkedFull;
            // Colour: white as GL blends it over nothing (colour c·a, alpha a·a).
            for (int column = headColumn - 50; column <= headColumn; ++column) {
                const auto pixel = at(column, row);
                ASSERT_EQ(pixel[0], pixel[1]) << i << " " << column;
                ASSERT_EQ(pixel[0], pixel[2]) << i << " " << column;
                ASSERT_NEAR(pixel[3], pixel[0] * pixel[0] / 255.0, 1.0) << i << " " << column;
            }
            // Fade: full at the head, slowly down to 0.85 at 55 % of the length (28 px), then fast
            // to nothing at the end.
            EXPECT_GE(at(headColumn, row)[0], 250) << i;
            EXPECT_NEAR(at(headColumn - 26, row)[0], 219, 4) << i;
            EXPECT_NEAR(at(headColumn - 40, row)[0], 100, 6) << i;
            EXPECT_LE(at(headColumn - 50, row)[0], 12) << i;
            for (int column = headColumn - 50; column < headColumn; ++column)
                EXPECT_LE(at(column, row)[0], at(column + 1, row)[0]) << i << " " << column;
            // Length: 51 px of the row, nothing past either end.
            EXPECT_GT(at(headColumn - 50, row)[0], 0) << i;
            EXPECT_EQ(at(headColumn - 53, row)[3], 0) << i;
            EXPECT_EQ(at(headColumn + 2, row)[3], 0) << i;
            // Width: 2 pt, four rows, nothing beyond.
            const int middle = headColumn - 10;
            EXPECT_GT(at(middle, row - 1)[3] + at(middle, row + 1)[3], 0) << i;
            EXPECT_EQ(at(middle, row - 3)[3] + at(middle, row + 3)[3], 0) << i;
        } else if (opacity > 0.2f && opacity < 0.9f) {
            ++checkedFaded;
            // Colour at the particle's opacity, over a source alpha at that opacity: o² at the head.
            EXPECT_NEAR(at(headColumn, row)[0], 255 * opacity * opacity, 3) << i;
        }
    }
    EXPECT_GE(checkedFull, 3);
    EXPECT_GE(checkedFaded, 1);
}

TEST(TailDrawerOpacity, RisesOver16StepsHoldsTo112AndIsGoneAt160) {
    const struct {
        float step;
        float opacity;
    } cases[] = {{0, 0}, {8, 0.5f}, {16, 1}, {60, 1}, {112, 1}, {136, 0.5f}, {160, 0}};
    for (const auto& c : cases)
        EXPECT_NEAR(ForecastAnimationWindTailDrawer::opacityForStep(c.step), c.opacity, 1e-6) << c.step;
}

using TrailDrawerLife = SeededWind;

TEST_F(TrailDrawerLife, ARespawnFadesInOver43FramesACalmParticleIsInvisibleAndLeavingRespawns) {
    delegate.field = uniformWind;
    ForecastAnimationWindDrawer drawer(nullptr);
    drawer.delegate = &delegate;
    drawer.setMapViewport(viewport, {}, 0.25, 0.25, nullptr);
    drawer.createFOObjectsIfNeeded();
    drawer.steps()[0] = ForecastAnimationWindDrawer::kFlightObjectMaxLifeSteps;
    drawer.moveFOVertexes();
    std::vector<float> opacities;
    for (int frame = 0; frame < 45; ++frame) {
        opacities.push_back(drawer.foVertexes()[0].a);
        drawer.foVertexes()[0].x = 100;  // kept inside
        drawer.moveFOVertexes();
    }
    // Frame k shows the opacity of age k − 1: ages 0 … 42 fade in.
    EXPECT_EQ(opacities[0], 0);
    EXPECT_NEAR(opacities[21], 3 * 20.0 / 130, 1e-6);
    EXPECT_NEAR(opacities[43], 3 * 42.0 / 130, 1e-6);
    EXPECT_EQ(opacities[44], 1);

    // At rest: opacity 0 whatever its age.
    delegate.field = [](float, float) { return std::pair<float, float>(0, 0); };
    drawer.steps()[1] = 60;
    drawer.foVertexes()[1].x = 100;
    drawer.moveFOVertexes();
    EXPECT_EQ(drawer.foVertexes()[1].a, 0);

    // Leaving by more than a tenth of the width: respawned at once with age 0.
    VertexData& leaving = drawer.foVertexes()[2];
    for (const float x : {-32.5f, 352.5f}) {
        drawer.steps()[2] = 50;
        leaving.x = x;
        leaving.y = 100;
        leaving.u = leaving.v = 0;
        drawer.moveFOVertexes();
        EXPECT_EQ(drawer.steps()[2], 0) << x;
    }
    drawer.steps()[2] = 50;
    leaving.x = -31.5f;  // within the widened area
    drawer.moveFOVertexes();
    EXPECT_EQ(drawer.steps()[2], 51);
}

// GL: the drawers in a view of 320 × 240 points at scale 1.
class WindDrawersOnGL : public testing::GLContextTest {
protected:
    void SetUp() override {
        testing::GLContextTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        Screen::mainScreen().setScale(1);
        seed();
        view = GLView::initWithFrame<GLView>(Rect(0, 0, 320, 240));
        ASSERT_TRUE(view);
        view->layoutIfNeeded();
    }
    void TearDown() override {
        KLVSetWindRandomSource(nullptr);
        DeviceProfile::install(std::nullopt);
        Screen::mainScreen().setScale(std::nullopt);
        testing::GLContextTest::TearDown();
    }
    void seed() {
        auto engine = std::make_shared<std::minstd_rand>(11);
        KLVSetWindRandomSource([engine] { return static_cast<int>((*engine)() & 0x7fffffff); });
    }
    static std::vector<std::uint8_t> readTexture(std::uint32_t texture, int width, int height) {
        GLuint framebuffer = 0;
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer);
        return pixels;
    }

    // The texture of the tail drawer over the view after `frames` frames in the field.
    std::shared_ptr<ForecastAnimationTexture> drawTails(ForecastAnimationWindTailDrawer& drawer, int frames) {
        drawer.delegate = &delegate;
        drawer.setMapViewport(viewport, {}, 0.25, 0.25, nullptr);
        std::shared_ptr<ForecastAnimationTexture> texture;
        for (int frame = 0; frame < frames; ++frame) texture = drawer.drawToTexture();
        return texture;
    }

    std::shared_ptr<GLView> view;
    FieldDelegate delegate;
    const EdgeInsets viewport{0, 0, 240, 320};
};

// The reference's ribbons drawn as first described (r, g: texture place, a: opacity), or counted:
// each quad adds 1/255 to the pixels it covers.
GLuint referenceProgram(bool counting) {
    const char* vertex = R"(attribute vec2 Position; attribute vec4 RGBA; uniform mat4 Projection;
        varying vec2 vTexCoord; varying float vAlpha;
        void main() { vTexCoord = RGBA.rg; vAlpha = RGBA.a; gl_Position = Projection * vec4(Position, 0.0, 1.0); })";
    const char* fragment = counting
        ? "precision mediump float; void main() { gl_FragColor = vec4(1.0 / 255.0); }"
        : R"(precision mediump float; uniform sampler2D FlightObjectTexture; varying vec2 vTexCoord; varying float vAlpha;
             void main() { gl_FragColor = texture2D(FlightObjectTexture, vTexCoord) * vAlpha; })";
    const GLuint program = glCreateProgram();
    for (const auto& [type, source] : {std::pair{GL_VERTEX_SHADER, vertex}, std::pair{GL_FRAGMENT_SHADER, fragment}}) {
        const GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
    }
    glBindAttribLocation(program, 0, "RGBA");
    glBindAttribLocation(program, 1, "Position");
    glLinkProgram(program);
    return program;
}

std::vector<std::uint8_t> drawReference(const std::vector<VertexData>& ribbons, bool counting, GLuint image,
                                        const GLMatrix4& projection) {
    KLVParticleRenderTarget target;
    target.resize(320, 240);
    target.bind();
    const GLuint program = referenceProgram(counting);
    glUseProgram(program);
    glEnable(GL_BLEND);
    if (counting) glBlendFunc(GL_ONE, GL_ONE);
    else glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(VertexData), &ribbons[0].r);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(VertexData), &ribbons[0].x);
    glUniformMatrix4fv(glGetUniformLocation(program, "Projection"), 1, GL_FALSE, projection.data());
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, image);
    glUniform1i(glGetUniformLocation(program, "FlightObjectTexture"), 0);
    std::vector<std::uint32_t> indices;
    for (std::uint32_t c = 0; c < ribbons.size(); c += 4) indices.insert(indices.end(), {c, c + 1, c + 2, c + 1, c + 2, c + 3});
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, indices.data());
    glUseProgram(0);
    glDeleteProgram(program);
    std::vector<std::uint8_t> pixels(320 * 240 * 4);
    glReadPixels(0, 0, 320, 240, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return pixels;
}

TEST_F(WindDrawersOnGL, TailTextureMatchesTheReferenceWhereTailsDoNotCross) {
    delegate.field = swirl;
    ForecastAnimationWindTailDrawer drawer(view);
    const auto texture = drawTails(drawer, 200);
    ASSERT_TRUE(texture);
    const auto drawn = readTexture(texture->texture, 320, 240);

    seed();
    testing::TailDrawerReference reference(800, viewport, &delegate);
    for (int frame = 0; frame < 199; ++frame) reference.move();  // the texture shows the state before the last move
    const auto ribbons = reference.ribbons();
    const auto expected = drawReference(ribbons, false, drawer.oneFlightObjectTexture(), drawer.projection());
    const auto covered = drawReference(ribbons, true, 0, drawer.projection());

    int compared = 0, lit = 0, apart = 0;
    for (std::size_t p = 0; p < drawn.size(); p += 4) {
        if (covered[p] > 1) continue;  // tails crossing: their order of drawing differs
        ++compared;
        lit += expected[p + 3] > 8;
        // The drawer works the ribbon image out where the reference samples it: they agree within
        // the image's 8-bit steps and the filtering's rounding. A segment's far end and one side
        // are decided by the program, not by the rasteriser's rule for a pixel centre on an edge:
        // pixel centres within a hair of them may go the other way.
        bool near = true;
        for (std::size_t c = 0; c < 4; ++c) near = near && std::abs(drawn[p + c] - expected[p + c]) <= 3;
        apart += !near;
    }
    EXPECT_GT(compared, 320 * 240 / 2);
    EXPECT_GT(lit, 2000);
    EXPECT_LE(apart, compared / 500);
}

TEST_F(WindDrawersOnGL, EveryOneOfThe800TailsIsDrawn) {
    delegate.field = uniformWind;
    ForecastAnimationWindTailDrawer drawer(view);
    drawTails(drawer, 19);
    int grownSegments = 0;
    for (int i = 0; i < 800; ++i) grownSegments += drawer.segmentCount(i);
    const auto texture = drawTails(drawer, 1);
    ASSERT_TRUE(texture);
    // Grown segments only, less those wholly outside the view.
    EXPECT_LE(drawer.drawnSegmentCount(), grownSegments);
    EXPECT_GT(drawer.drawnSegmentCount(), grownSegments / 2);
    EXPECT_GT(grownSegments, 800 * 10);
    const auto pixels = readTexture(texture->texture, 320, 240);
    // Each tail of some length shows next to its head (the drawer has moved once since drawing).
    int checked = 0;
    for (int i = 0; i < 800; ++i) {
        const VertexData& head = drawer.heads()[static_cast<std::size_t>(i)];
        if (drawer.segmentCount(i) < 4 || head.a < 0.5f) continue;
        if (head.x < 3 || head.x > 319 || head.y < 2 || head.y > 238) continue;
        const int x = static_cast<int>(head.x - 2), y = static_cast<int>(240 - head.y);
        ++checked;
        EXPECT_GT(pixels[(static_cast<std::size_t>(y) * 320 + x) * 4 + 3], 0) << "particle " << i;
    }
    EXPECT_GT(checked, 300);
}

TEST_F(WindDrawersOnGL, TrailsBuildUpOverFramesAndStartAgainAtANewDrawableSize) {
    delegate.field = uniformWind;
    ForecastAnimationWindDrawer drawer(view);
    drawer.delegate = &delegate;
    drawer.setMapViewport(viewport, {}, 0.25, 0.25, nullptr);
    const auto litPixels = [&](int frames) {
        std::shared_ptr<ForecastAnimationTexture> texture;
        for (int frame = 0; frame < frames; ++frame) texture = drawer.drawToTexture();
        const auto pixels = readTexture(texture->texture, drawer.lastTextureWidth(), drawer.lastTextureHeight());
        int lit = 0;
        for (std::size_t p = 3; p < pixels.size(); p += 4) lit += pixels[p] > 0;
        return lit;
    };
    const int first = litPixels(1);
    EXPECT_GT(first, 400) << "800 sprites";
    EXPECT_GT(litPixels(20), first * 2) << "the faded frames before stay as trails";
    view->setFrame(Rect(0, 0, 160, 120));
    view->layoutIfNeeded();
    EXPECT_LT(litPixels(1), first) << "new, empty textures at the new size";
    EXPECT_EQ(drawer.lastTextureWidth(), 160);
}

TEST_F(WindDrawersOnGL, OldDevicesGetTheTrailDrawerOthersTheTailDrawerAndTouchesPassThrough) {
    const struct {
        const char* model;
        bool old;
    } cases[] = {{"iPad4,6", true}, {"iPad4,7", false}, {"iPhone5,4", true}, {"x86_64", false}};
    for (const auto& c : cases) {
        DeviceProfile profile = DeviceProfile::defaultProfile();
        profile.machineIdentifier = c.model;
        DeviceProfile::install(profile);
        const auto overlay = GLView::initWithFrame<ForecastAnimationView>(Rect(0, 0, 100, 100));
        ASSERT_TRUE(overlay);
        EXPECT_EQ(overlay->windDrawer() != nullptr, c.old) << c.model;
        EXPECT_EQ(overlay->windWithTailDrawer() != nullptr, !c.old) << c.model;
        EXPECT_EQ(overlay->hitTest(Point(50, 50), nullptr), nullptr);
    }
}

}  // namespace
}  // namespace kelvra
