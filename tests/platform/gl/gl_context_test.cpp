/*
 * Checks the GL layer against a real OpenGL ES 2 context: the projection matrix, which context is
 * current, reading a framebuffer back and loading a texture. All but the matrix test use the
 * fixture, which makes its context current before the body runs. The pixel tests depend on row
 * order: GL counts rows from the bottom, images from the top, and each test places a different
 * colour in the rows to tell them apart.
 */
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "gl_test_context.h"
#include "platform/gl/gl_context.h"
#include "platform/gl/gl_framebuffer.h"
#include "platform/gl/gl_matrix.h"
#include "platform/gl/gl_texture_loader.h"
#include "temp_dir.h"

namespace kelvra {
namespace {

using GLContextTest = testing::GLContextTest;

TEST(GLMatrix, OrthoMapsViewPointsOntoClipSpaceWithYDown) {
    // The overlay's projection: left 0, right 375, bottom 812, top 0.
    const GLMatrix4 m = GLMatrix4MakeOrtho(0, 375, 812, 0, -1, 1);
    struct Case {
        float x, y, clipX, clipY;
    };
    // The mapping is clipX = 2x / 375 - 1 and clipY = 1 - 2y / 812, so the view's middle (187.5,
    // 406) lands on (0, 0).
    for (const Case& c : {Case{0, 0, -1, 1}, Case{375, 812, 1, -1}, Case{187.5f, 406, 0, 0}, Case{375, 0, 1, 1}}) {
        const auto p = GLMatrix4MultiplyPoint(m, c.x, c.y, 0);
        EXPECT_NEAR(p[0], c.clipX, 1e-6) << c.x << "," << c.y;
        EXPECT_NEAR(p[1], c.clipY, 1e-6) << c.x << "," << c.y;
        EXPECT_NEAR(p[2], 0, 1e-6);
    }
    // Column-major: the translation sits in the last column.
    EXPECT_FLOAT_EQ(m[12], -1);
    // Positive because the top, 0, is smaller than the bottom, 812: -(0 + 812) / (0 - 812) = 1.
    EXPECT_FLOAT_EQ(m[13], 1);
}

TEST_F(GLContextTest, CurrentContextFollowsSetAndClear) {
    EXPECT_EQ(GLContext::currentContext(), context);
    auto other = GLContext::create();
    ASSERT_TRUE(other);
    ASSERT_TRUE(GLContext::setCurrentContext(other));
    EXPECT_EQ(GLContext::currentContext(), other);
    ASSERT_TRUE(GLContext::setCurrentContext(nullptr));
    EXPECT_EQ(GLContext::currentContext(), nullptr);
    // A context that goes while current leaves none current.
    ASSERT_TRUE(GLContext::setCurrentContext(other));
    // Drops the test's own reference. The check after it holds only if being current does not keep
    // a context alive.
    other.reset();
    EXPECT_EQ(GLContext::currentContext(), nullptr);
}

TEST_F(GLContextTest, PerformInContextRestoresThePreviousContextAndSkipsAGoneOne) {
    auto other = GLContext::create();
    ASSERT_TRUE(other);
    std::shared_ptr<GLContext> seen;
    // The function has to run before the call returns, since its result is read on the next line.
    GLContext::performInContext(other, [&] { seen = GLContext::currentContext(); });
    EXPECT_EQ(seen, other);
    EXPECT_EQ(GLContext::currentContext(), context);

    std::weak_ptr<GLContext> gone = other;
    other.reset();
    // A second owner of the same context: without this reset the weak pointer could still be
    // locked and the function would run.
    seen.reset();
    bool ran = false;
    GLContext::performInContext(gone, [&] { ran = true; });
    EXPECT_FALSE(ran);
    EXPECT_EQ(GLContext::currentContext(), context);
}

TEST_F(GLContextTest, ReadBackFlipsRowsAndTakesPixelsAsPremultiplied) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // A null pointer only allocates storage and leaves the pixels undefined; the full clear below
    // gives every one a value.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    // GL's bottom row: opaque blue; the rows above: red at half opacity, premultiplied.
    glClearColor(0.5f, 0, 0, 0.5f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    // The scissor box limits glClear, so the blue reaches only GL's row 0. The full clear has to
    // come first or it would wipe the blue out.
    glScissor(0, 0, 4, 1);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    const Image image = readFramebufferImage(4, 4, 2);
    ASSERT_EQ(image.pixelWidth(), 4);
    EXPECT_DOUBLE_EQ(image.scale(), 2);
    // Image row 3 is the bottom one, GL's row 0; without the flip the blue would turn up at row 0.
    const Color bottom = *image.pixelColor(1, 3);
    EXPECT_NEAR(bottom.blue, 1, 1e-9);
    EXPECT_NEAR(bottom.red, 0, 1e-9);
    const Color top = *image.pixelColor(1, 0);
    // Stored red 0.5 divided by alpha 0.5 gives full red. The tolerance allows for both having
    // been rounded to 8 bits before the division.
    EXPECT_NEAR(top.red, 1, 2.0 / 255);
    EXPECT_NEAR(top.alpha, 0.5, 1.0 / 255);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &texture);
}

TEST_F(GLContextTest, ReadBackWithoutContextOrSizeIsEmpty) {
    // Runs while the fixture's context is still current, so the zero width alone must give the
    // null image; the second check has a valid size but no context.
    EXPECT_TRUE(readFramebufferImage(0, 4, 1).isNull());
    GLContext::setCurrentContext(nullptr);
    EXPECT_TRUE(readFramebufferImage(4, 4, 1).isNull());
}

TEST_F(GLContextTest, TextureLoaderUploadsAPngWithItsTopRowFirst) {
    testing::TempDir dir;
    // 2 × 2: top row red, bottom row green.
    const std::vector<std::uint8_t> rgba = {255, 0, 0, 255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255};
    const auto png = Image::fromRGBA(2, 2, rgba).pngData();
    const std::filesystem::path path = dir.path() / "sprite.png";
    // The stream is a temporary, destroyed at the end of this statement, which flushes and closes
    // the file before the loader opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));

    const auto info = GLTextureLoadFromFile(path.string());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->width, 2);
    EXPECT_EQ(info->height, 2);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, info->name, 0);
    std::uint8_t first[4] = {};
    // Reads through plain glReadPixels, which does no flipping: red here means the image's top row
    // was uploaded as texture row 0. An upload turned upside down would give green.
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, first);  // texture row 0
    EXPECT_EQ(first[0], 255);
    EXPECT_EQ(first[1], 0);
    glDeleteFramebuffers(1, &framebuffer);
    // The test deletes the loaded texture itself, through the name the loader returned.
    glDeleteTextures(1, &info->name);

    // A file that does not exist gives an empty result that the caller can test.
    EXPECT_FALSE(GLTextureLoadFromFile((dir.path() / "missing.png").string()));
}

}  // namespace
}  // namespace kelvra
