#pragma once
// The last step of an overlay frame: a drawer's texture laid over the whole bound drawable.

#include <cstdint>

namespace kelvra {

class YQTextureQuadShader;

// GL blend factors: colour source and destination, then alpha source and destination.
struct KLVBlendFactors {
    std::uint32_t sourceColor;
    std::uint32_t destinationColor;
    std::uint32_t sourceAlpha;
    std::uint32_t destinationAlpha;
    // Premultiplied colours over what is there: (ONE, ONE_MINUS_SRC_ALPHA) for both.
    static KLVBlendFactors premultipliedOver();
    // The same factors for colour and alpha.
    static KLVBlendFactors both(std::uint32_t source, std::uint32_t destination) {
        return {source, destination, source, destination};
    }
};

// Draws `texture` over the current viewport with the full-screen quad (ForecastAnimationHelper),
// blended with `blend` into what the framebuffer holds. Nothing with an invalid program or without
// a texture.
void KLVDrawFullScreenTexture(const YQTextureQuadShader& shader, std::uint32_t texture,
                              KLVBlendFactors blend = KLVBlendFactors::premultipliedOver());

}  // namespace kelvra
