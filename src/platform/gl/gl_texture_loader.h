#pragma once
// Images into GL textures, as the phone's texture loader does for the particle sprites.

#include <cstdint>
#include <optional>
#include <string>

namespace kelvra {

struct GLTextureInfo {
    std::uint32_t name = 0;  // the texture, owned by the caller
    int width = 0;           // pixels
    int height = 0;
};

// Decodes a PNG file and uploads it into a new RGBA texture of the current context (linear
// filters, clamp to edge, row 0 = the image's top row, straight alpha). Nothing, with one
// diagnostic line, when the file cannot be decoded or no context is current.
std::optional<GLTextureInfo> GLTextureLoadFromFile(const std::string& path);

}  // namespace kelvra
