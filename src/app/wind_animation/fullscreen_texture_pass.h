#pragma once
// The last step of an overlay frame: a drawer's texture laid over the whole bound drawable.

#include <cstdint>

namespace kelvra {

class YQTextureQuadShader;

// Draws `texture` (premultiplied colours) over the current viewport with the full-screen quad
// (ForecastAnimationHelper), blended over what the framebuffer holds. Nothing with an invalid
// program or without a texture.
void KLVDrawFullScreenTexture(const YQTextureQuadShader& shader, std::uint32_t texture);

}  // namespace kelvra
