/*
 * Holds two separate users of GL textures. One renderer copies a source texture into a freshly
 * made destination through a framebuffer, rebuilding its GL objects on each render. The world
 * texture uploads a grid and a colour table once each, on the first draw call with a context
 * current. Both remember the context their names were made in, because the names mean nothing in
 * another one and must be deleted there.
 */
#include "app/wind_animation/forecast_animation_texture.h"

#include <cmath>

#include <GLES2/gl2.h>

#include "app/wind_animation/yq_shader.h"
#include "platform/gl/gl_context.h"

namespace kelvra {

namespace {

// A component 0…1 times 255, cut to a byte (out-of-range and NaN components held to 0…255).
std::uint8_t colorTableComponent(double component) {
    const double scaled = component * 255.0;
    // The negated test also catches NaN, for which every comparison is false; casting NaN or a
    // value beyond a byte would be undefined. A component of 0.5 scales to 127.5 and is cut to
    // 127.
    if (!(scaled > 0)) return 0;
    if (scaled >= 255) return 255;
    return static_cast<std::uint8_t>(scaled);
}

void setTextureParameters(GLint filter, GLint wrap) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

}  // namespace

// --- TextureToTextureRenderer

TextureToTextureRenderer::TextureToTextureRenderer() : shader_(YQShader::make<TextureToTextureShader>()) {}

TextureToTextureRenderer::~TextureToTextureRenderer() { deleteObjects(); }

void TextureToTextureRenderer::deleteObjects() {
    GLContext::performInContext(context_, [this] {
        if (destinationTexture_ != 0) glDeleteTextures(1, &destinationTexture_);
        if (framebuffer_ != 0) glDeleteFramebuffers(1, &framebuffer_);
        if (vertexBuffer_ != 0) glDeleteBuffers(1, &vertexBuffer_);
        if (indexBuffer_ != 0) glDeleteBuffers(1, &indexBuffer_);
    });
    // Zero means "not made": without this reset, prepareBuffers would delete the old names again,
    // by then possibly in another context where they stand for other objects.
    destinationTexture_ = framebuffer_ = vertexBuffer_ = indexBuffer_ = 0;
}

// Runs the whole copy: vertices first, since prepareBuffers uploads them, then the buffers, then
// the draw. With no context current and none given, nothing is drawn and destinationTexture()
// keeps its earlier value.
void TextureToTextureRenderer::renderInContext(const std::shared_ptr<GLContext>& context) {
    oldContext_ = GLContext::currentContext();
    if (context) GLContext::setCurrentContext(context);
    const std::shared_ptr<GLContext> drawing = GLContext::currentContext();
    if (drawing) {
        // Names of an earlier render belong to the context they were made in.
        if (!context_.expired() && context_.lock() != drawing) deleteObjects();
        context_ = drawing;
        prepareVertices();
        prepareBuffers();
        draw();
    }
    if (oldContext_) GLContext::setCurrentContext(oldContext_);
}

void TextureToTextureRenderer::prepareVertices() {
    // A triangle strip over the whole clip space, with u = (x + 1) / 2 and v = (y + 1) / 2: the
    // corner (1, -1) reads the source at (1, 0). The order left-bottom, left-top, right-bottom,
    // right-top lets the strip's two triangles share the diagonal.
    vertices_ = {-1, -1, 0, 0,  //
                 -1, 1,  0, 1,  //
                 1,  -1, 1, 0,  //
                 1,  1,  1, 1};
    indices_ = {0, 1, 2, 3};
}

void TextureToTextureRenderer::prepareBuffers() {
    // Each render replaces the destination, so a name taken from destinationTexture() before it is
    // no longer valid afterwards.
    if (destinationTexture_ != 0) glDeleteTextures(1, &destinationTexture_);
    glGenTextures(1, &destinationTexture_);
    glBindTexture(GL_TEXTURE_2D, destinationTexture_);
    // Core OpenGL ES 2 samples a repeating texture only if its sides are powers of two, as in the
    // default 1024 × 1024; keep this in mind when setting another size.
    setTextureParameters(GL_LINEAR, GL_REPEAT);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, static_cast<GLsizei>(destinationTextureSize.width),
                 static_cast<GLsizei>(destinationTextureSize.height), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);

    if (framebuffer_ != 0) glDeleteFramebuffers(1, &framebuffer_);
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, destinationTexture_, 0);

    if (vertexBuffer_ != 0) glDeleteBuffers(1, &vertexBuffer_);
    if (indexBuffer_ != 0) glDeleteBuffers(1, &indexBuffer_);
    glGenBuffers(1, &vertexBuffer_);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    glBufferData(GL_ARRAY_BUFFER, sizeof vertices_, vertices_.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &indexBuffer_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof indices_, indices_.data(), GL_STATIC_DRAW);
}

void TextureToTextureRenderer::draw() {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glViewport(0, 0, static_cast<GLsizei>(destinationTextureSize.width),
               static_cast<GLsizei>(destinationTextureSize.height));
    glClearColor(1, 0, 0, 1);
    // The clear to opaque red comes before the shader check, so with an invalid shader the
    // destination is plain red rather than undefined memory.
    glClear(GL_COLOR_BUFFER_BIT);
    if (!shader_->isValid()) return;
    glEnable(GL_BLEND);
    // One and zero make the source replace the destination, alpha included, so the copy is not
    // blended with the red clear.
    glBlendFunc(GL_ONE, GL_ZERO);
    glUseProgram(shader_->program());
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    glBufferData(GL_ARRAY_BUFFER, sizeof vertices_, vertices_.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof indices_, indices_.data(), GL_STATIC_DRAW);
    // A vertex is four floats, 16 bytes: the position starts at byte 0 and the texture coordinates
    // at byte 8.
    constexpr GLsizei stride = 4 * sizeof(float);
    glEnableVertexAttribArray(static_cast<GLuint>(shader_->position()));
    glVertexAttribPointer(static_cast<GLuint>(shader_->position()), 2, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(static_cast<GLuint>(shader_->uv()));
    glVertexAttribPointer(static_cast<GLuint>(shader_->uv()), 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(2 * sizeof(float)));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, sourceTexture);
    glUniform1i(shader_->texture(), 0);
    // 32-bit indices come with OES_element_index_uint, which every driver here has.
    glDrawElements(GL_TRIANGLE_STRIP, static_cast<GLsizei>(indices_.size()), GL_UNSIGNED_INT, nullptr);
    // Only the program is unbound. The framebuffer, viewport, buffers, attribute arrays and
    // blending stay as set here, so later drawing in this context must set its own.
    glUseProgram(0);
}

// --- ForecastAnimationWorldTexture

ForecastAnimationWorldTexture::ForecastAnimationWorldTexture(std::span<const std::uint8_t> bitmapData, int width,
                                                             int height, float speedMax, KLVColorFunctor colorFunctor)
    : bitmapData_(bitmapData),
      width_(width),
      height_(height),
      speedMax_(speedMax),
      colorFunctor_(std::move(colorFunctor)) {}

ForecastAnimationWorldTexture::~ForecastAnimationWorldTexture() {
    GLContext::performInContext(context_, [this] {
        if (speedTexture_ != 0) glDeleteTextures(1, &speedTexture_);
        if (colorTexture_ != 0) glDeleteTextures(1, &colorTexture_);
    });
}

std::array<std::uint8_t, 1024> ForecastAnimationWorldTexture::colorTableBytes(float speedMax,
                                                                              const KLVColorFunctor& colorFunctor) {
    std::array<std::uint8_t, 1024> table{};
    // Without a colour function the table stays all zero, which is fully transparent.
    if (!colorFunctor) return table;
    for (int i = 0; i < 256; ++i) {
        // The division is done in double before the cast to float: with speedMax 51, entry 100
        // asks for the colour of 20.
        const float value = static_cast<float>(i / 255.0 * speedMax);
        const std::optional<Color> color = colorFunctor(value);
        if (!color) continue;
        std::uint8_t* entry = table.data() + i * 4;
        entry[0] = colorTableComponent(color->red);
        entry[1] = colorTableComponent(color->green);
        entry[2] = colorTableComponent(color->blue);
        entry[3] = colorTableComponent(color->alpha);
    }
    return table;
}

// Needs a current context. The zero checks make later calls cheap, and since the speed maximum and
// the colour function cannot be changed, a new colour scale takes a new object.
void ForecastAnimationWorldTexture::drawTextures() {
    if (context_.expired()) context_ = GLContext::currentContext();
    if (colorTexture_ == 0) prepareColorTexture();
    if (speedTexture_ == 0) prepareWorldTexture();
}

void ForecastAnimationWorldTexture::prepareColorTexture() {
    const std::array<std::uint8_t, 1024> table = colorTableBytes(speedMax_, colorFunctor_);
    glActiveTexture(GL_TEXTURE0);
    glGenTextures(1, &colorTexture_);
    glBindTexture(GL_TEXTURE_2D, colorTexture_);
    setTextureParameters(GL_LINEAR, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 256, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, table.data());
}

void ForecastAnimationWorldTexture::prepareWorldTexture() {
    glActiveTexture(GL_TEXTURE0);
    glGenTextures(1, &speedTexture_);
    glBindTexture(GL_TEXTURE_2D, speedTexture_);
    // The field's shader blends the grid points itself and reads each at its centre: the nearest
    // texel is that point, without the texture unit's filtering of four texels a read.
    setTextureParameters(GL_NEAREST, GL_CLAMP_TO_EDGE);
    // Negative sides count as 0, and the product is taken in size_t so that a large grid cannot
    // overflow int. A grid of 1440 × 721 needs 4,152,960 bytes.
    const std::size_t needed =
        static_cast<std::size_t>(std::max(width_, 0)) * static_cast<std::size_t>(std::max(height_, 0)) * 4;
    // A buffer shorter than the grid is not read: the texture is made without content.
    const std::uint8_t* pixels = needed > 0 && bitmapData_.size() >= needed ? bitmapData_.data() : nullptr;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, std::max(width_, 0), std::max(height_, 0), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 pixels);
    // glTexImage2D has copied the pixels by the time it returns, so the bytes' owner may free them
    // from here on. The texture name is now set, so the upload is not tried again, even if it had
    // no content.
    bitmapData_ = {};
}

}  // namespace kelvra
