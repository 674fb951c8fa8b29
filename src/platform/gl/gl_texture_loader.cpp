/*
 * Decodes an image file, turns it upright and uploads its pixels as a texture, which is still
 * bound to GL_TEXTURE_2D on return. Both early exits come before glGenTextures, so a failed load
 * leaves no texture name behind.
 */
#include "platform/gl/gl_texture_loader.h"

#include <GLES2/gl2.h>

#include <vector>

#include "platform/foundation/diagnostic_log.h"
#include "platform/gl/gl_context.h"
#include "platform/graphics/image.h"

namespace kelvra {

std::optional<GLTextureInfo> GLTextureLoadFromFile(const std::string& path) {
    if (!GLContext::currentContext()) {
        diagnosticLog(DiagnosticLevel::error, "GL: no current context to load " + path);
        return std::nullopt;
    }
    auto image = Image::fromFile(path);
    if (!image || image->isNull()) {
        diagnosticLog(DiagnosticLevel::error, "GL: cannot load texture " + path);
        return std::nullopt;
    }
    const Image upright = image->withFixedOrientation();
    const std::vector<std::uint8_t> pixels = upright.rgbaPixels();
    // The size comes from the upright image, not the decoded one, to match the pixels uploaded
    // below.
    GLTextureInfo info{0, upright.pixelWidth(), upright.pixelHeight()};
    glGenTextures(1, &info.name);
    glBindTexture(GL_TEXTURE_2D, info.name);
    // GL's default minifying filter needs mipmaps; with level 0 alone the texture would be
    // incomplete and sample as black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, info.width, info.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return info;
}

}  // namespace kelvra
