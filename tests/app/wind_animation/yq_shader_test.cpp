/*
 * Checks the vertex layout and the full-screen quad, then the shader classes that link programs
 * and look up their variables. The GL tests share a fixture that supplies a current context and
 * swaps in an in-memory log, so a failed load shows both as an invalid program and as a message. A
 * table pairs program names with factories, and one test walks it to check linking, locations and
 * the current program. The last tests cover a missing resource and deletion while a different
 * context is current.
 */
#include "app/wind_animation/yq_shader.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "app/analytics/klv_log.h"
#include "app/wind_animation/vertex_data.h"
#include "gl_test_context.h"

namespace kelvra {
namespace {

// At 4 bytes a float, u is the third float (offset 8), r the fifth (16) and step the tenth (36),
// 40 bytes in all. Adding or moving a field breaks these offsets.
TEST(VertexData, IsTenFloatsWithPositionUVAndColourAt0_8_16) {
    EXPECT_EQ(sizeof(VertexData), 40u);
    EXPECT_EQ(offsetof(VertexData, x), 0u);
    EXPECT_EQ(offsetof(VertexData, u), 8u);
    EXPECT_EQ(offsetof(VertexData, r), 16u);
    EXPECT_EQ(offsetof(VertexData, step), 36u);

    YQVertex vertex;
    vertex.vertex.x = 1.5f;
    vertex.vertex.a = 0.25f;
    // The text rounds to two decimals and leaves out live and step.
    EXPECT_EQ(vertex.description(), "Vertex x: 1.50, y:0.00, u:0.00, v:0.00, r: 0.00, g:0.00, b:0.00, a:0.25,");
}

TEST(ForecastAnimationHelper, FullScreenQuadIsTwoTrianglesOverClipSpace) {
    const auto& v = ForecastAnimationHelper::fullScreenVertices();
    // Columns are x, y, u, v, with u = (x + 1) / 2 and v = (y + 1) / 2, so corner (-1, 1) has (0,
    // 1). The triangles share the diagonal from (-1, -1) to (1, 1) and wind in opposite
    // directions, so face culling would drop one.
    const float expected[6][4] = {{1, -1, 1, 0},  {-1, -1, 0, 0}, {1, 1, 1, 1},
                                  {-1, -1, 0, 0}, {1, 1, 1, 1},   {-1, 1, 0, 1}};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(v[i].x, expected[i][0]) << i;
        EXPECT_EQ(v[i].y, expected[i][1]) << i;
        EXPECT_EQ(v[i].u, expected[i][2]) << i;
        EXPECT_EQ(v[i].v, expected[i][3]) << i;
        EXPECT_EQ(v[i].r + v[i].g + v[i].b + v[i].a + v[i].live + v[i].step, 0.0f) << i;
    }
    EXPECT_EQ(&v, &ForecastAnimationHelper::fullScreenVertices());
    EXPECT_EQ(ForecastAnimationHelper::fullScreenIndices(), (std::array<std::uint32_t, 6>{0, 1, 2, 3, 4, 5}));
}

class YQShaderTest : public testing::GLContextTest {
protected:
    void SetUp() override {
        testing::GLContextTest::SetUp();
        KlvLog::setDefault(std::make_shared<KlvLog>(log));
    }
    // Undoes SetUp in reverse: the default log is cleared while the context still exists.
    void TearDown() override {
        KlvLog::setDefault(nullptr);
        testing::GLContextTest::TearDown();
    }
    bool logged(const std::string& prefix) const {
        // Searching backwards from position 0 can match only at the start, so a prefix found later
        // in a message does not count.
        for (const auto& r : log->records()) {
            if (r.message.rfind(prefix, 0) == 0) return true;
        }
        return false;
    }
    // A new fixture object is made for each test, so messages from one test cannot satisfy
    // another's check.
    std::shared_ptr<KlgMemoryLog> log = std::make_shared<KlgMemoryLog>();
};

// One program of the table: its name, and the locations its class found for the table's names.
struct ProgramCase {
    std::string name;
    // Makes the shader in the current context and replaces locations with what it found; a failure
    // reports the index into that list.
    std::function<std::unique_ptr<YQShader>(std::vector<int>& locations)> make;
};

std::vector<ProgramCase> programCases() {
    // The tag carries the shader type as an ordinary argument, from which T is read back. The
    // inner lambda captures nothing, so it can outlive this function inside the table.
    auto quad = [](auto tag) {
        using T = typename decltype(tag)::type;
        return [](std::vector<int>& l) {
            auto s = YQShader::make<T>();
            l = {s->position(), s->uv(), s->texture()};
            return std::unique_ptr<YQShader>(std::move(s));
        };
    };
    auto flight = [](auto tag) {
        using T = typename decltype(tag)::type;
        return [](std::vector<int>& l) {
            auto s = YQShader::make<T>();
            l = {s->position(), s->pointSize(), s->projection(), s->flightObjectTexture()};
            return std::unique_ptr<YQShader>(std::move(s));
        };
    };
    return {
        {"ForecastAnimationBackgroundShader",
         [](std::vector<int>& l) {
             auto s = YQShader::make<ForecastAnimationBackgroundShader>();
             l = {s->position(), s->uv(), s->projection(), s->texture(), s->colorTexture()};
             return std::unique_ptr<YQShader>(std::move(s));
         }},
        {"ForecastAnimationFlightObjectShader", flight(std::type_identity<ForecastAnimationFlightObjectShader>{})},
        // Works the ribbon image out instead of sampling it.
        {"ForecastAnimationFlightObjectWithTailShader",
         [](std::vector<int>& l) {
             auto s = YQShader::make<ForecastAnimationFlightObjectWithTailShader>();
             l = {s->position(), s->pointSize(), s->projection(), s->state(), s->headSlot(), s->tailLengthUniform(),
                  s->pixelScale()};
             return std::unique_ptr<YQShader>(std::move(s));
         }},
        {"ForecastAnimationFlightObjectFadeShader",
         quad(std::type_identity<ForecastAnimationFlightObjectFadeShader>{})},
        {"ForecastAnimationFullscreenTextureShader",
         quad(std::type_identity<ForecastAnimationFullscreenTextureShader>{})},
        {"ForecastAnimationFullscreenTextureShader2",
         quad(std::type_identity<ForecastAnimationFullscreenTextureShader2>{})},
        {"TextureToTextureShader", quad(std::type_identity<TextureToTextureShader>{})},
        {"ForecastAnimationWorldBackgroundShader",
         [](std::vector<int>& l) {
             auto s = YQShader::make<ForecastAnimationWorldBackgroundShader>();
             l = {s->rgba(), s->position(), s->projection()};
             return std::unique_ptr<YQShader>(std::move(s));
         }},
    };
}

TEST_F(YQShaderTest, EveryProgramLinksAndFindsItsTableNames) {
    for (const ProgramCase& c : programCases()) {
        std::vector<int> locations;
        const auto shader = c.make(locations);
        EXPECT_EQ(shader->programmName(), c.name);
        ASSERT_TRUE(shader->isValid()) << c.name;
        EXPECT_NE(shader->vertexShader(), 0u) << c.name;
        EXPECT_NE(shader->fragmentShader(), 0u) << c.name;
        // GL gives -1 for a name that is not active in the linked program, so a variable dropped
        // as unused fails here as well as a misspelt one.
        for (std::size_t i = 0; i < locations.size(); ++i) EXPECT_GE(locations[i], 0) << c.name << " #" << i;
        GLint current = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &current);
        EXPECT_EQ(static_cast<GLuint>(current), shader->program()) << c.name << " is made current";
        // The particle passes feed the colour at location 0 without asking.
        const GLint rgba = glGetAttribLocation(shader->program(), "RGBA");
        // Programs without an active RGBA attribute give -1 and skip both checks.
        if (rgba >= 0) {
            EXPECT_EQ(rgba, static_cast<GLint>(YQShader::kColorAttributeLocation)) << c.name;
            EXPECT_NE(glGetAttribLocation(shader->program(), "Position"), 0) << c.name;
        }
    }
    EXPECT_FALSE(logged("Error loading shader"));
}

TEST_F(YQShaderTest, ParticleProgramsNeverLookUpTheirColourOrFadeTexture) {
    const auto shader = YQShader::make<ForecastAnimationFlightObjectShader>();
    EXPECT_EQ(shader->rgba(), 0);
    EXPECT_EQ(shader->fadeTexture(), 0);
    // The location GL reports equals the 0 that rgba() returns, so the colour needs no lookup.
    EXPECT_EQ(glGetAttribLocation(shader->program(), "RGBA"), 0);
}

// Its name matches no shader resource, so loading already fails at the vertex source, whose name
// is the program's plus _V.
class MissingShader : public YQShader {
public:
    std::string programmName() const override { return "NoSuchShader"; }
};

TEST_F(YQShaderTest, AMissingResourceIsLoggedAndLeavesTheProgramInvalid) {
    const auto shader = YQShader::make<MissingShader>();
    EXPECT_FALSE(shader->isValid());
    EXPECT_EQ(shader->program(), 0u);
    EXPECT_TRUE(logged("Error loading shader: NoSuchShader_V path: ")) << "and the process goes on";
}

TEST_F(YQShaderTest, DeletesItsObjectsInItsOwnContext) {
    auto shader = YQShader::make<TextureToTextureShader>();
    const GLuint program = shader->program();
    ASSERT_TRUE(glIsProgram(program));
    glUseProgram(0);  // a program in use is only flagged for deletion
    // Released while another context is current: the names are deleted in the shader's context.
    auto other = GLContext::create();
    ASSERT_TRUE(GLContext::setCurrentContext(other));
    shader.reset();
    // Deleting in the shader's context must still leave the caller's context current.
    EXPECT_EQ(GLContext::currentContext(), other);
    // glIsProgram asks the current context, so the shader's own must be current again for the
    // answer to tell anything about the deletion.
    ASSERT_TRUE(GLContext::setCurrentContext(context));
    EXPECT_FALSE(glIsProgram(program));
    EXPECT_TRUE(logged("Shader TextureToTextureShader deallocated"));
}

}  // namespace
}  // namespace kelvra
