/*
 * Lays one texture over the whole viewport as indexed triangles, with vertices and indices read
 * straight from client memory.
 */
#include "app/wind_animation/fullscreen_texture_pass.h"

#include <GLES2/gl2.h>

#include "app/wind_animation/vertex_data.h"
#include "app/wind_animation/yq_shader.h"

namespace kelvra {

KLVBlendFactors KLVBlendFactors::premultipliedOver() { return both(GL_ONE, GL_ONE_MINUS_SRC_ALPHA); }

void KLVDrawFullScreenTexture(const YQTextureQuadShader& shader, std::uint32_t texture, KLVBlendFactors blend) {
    if (!shader.isValid() || texture == 0) return;
    const auto& vertices = ForecastAnimationHelper::fullScreenVertices();
    const auto& indices = ForecastAnimationHelper::fullScreenIndices();
    glUseProgram(shader.program());
    // With no buffer bound, the pointers passed to glVertexAttribPointer and glDrawElements are
    // client memory addresses. Were a buffer still bound, GL would take them as offsets into it.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    const auto position = static_cast<GLuint>(shader.position());
    const auto uv = static_cast<GLuint>(shader.uv());
    glEnableVertexAttribArray(position);
    glVertexAttribPointer(position, 2, GL_FLOAT, GL_FALSE, sizeof(VertexData), &vertices[0].x);
    glEnableVertexAttribArray(uv);
    glVertexAttribPointer(uv, 2, GL_FLOAT, GL_FALSE, sizeof(VertexData), &vertices[0].u);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    // The sampler takes the number of the texture unit, 0 for GL_TEXTURE0, not the texture's name.
    glUniform1i(shader.texture(), 0);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(blend.sourceColor, blend.destinationColor, blend.sourceAlpha, blend.destinationAlpha);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, indices.data());
    // Only the program is unbound here: blending with its factors, both attribute arrays and the
    // texture binding stay set for whatever draws next.
    glUseProgram(0);
}

}  // namespace kelvra
