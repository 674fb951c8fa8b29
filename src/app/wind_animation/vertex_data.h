#pragma once
// The vertex record of the wind animation's particles, quads and wind look-ups, and the shared
// full-screen quad.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kelvra {

// Ten floats, 40 bytes. Buffers of it are read with a stride of 40: position at byte 0, texture
// coordinates (or the wind vector) at byte 8, colour at byte 16.
struct VertexData {
    float x = 0;  // view points (full-screen quad: clip space)
    float y = 0;
    float u = 0;  // wind vector east and north (full-screen quad: texture coordinates)
    float v = 0;
    float r = 0;  // colour; `a` is the particle's opacity
    float g = 0;
    float b = 0;
    float a = 0;
    float live = 0;  // tail drawer: 1 for a point that ages, 0 for a placeholder
    float step = 0;  // tail drawer: age in steps
};
static_assert(sizeof(VertexData) == 40, "VertexData is ten packed floats");
static_assert(offsetof(VertexData, u) == 8 && offsetof(VertexData, r) == 16, "VertexData field offsets");

// One record as an object (all zero when made).
class YQVertex {
public:
    VertexData vertex;
    // "Vertex x: %.2f, y:%.2f, u:%.2f, v:%.2f, r: %.2f, g:%.2f, b:%.2f, a:%.2f,"
    std::string description() const;
};

class ForecastAnimationHelper {
public:
    ForecastAnimationHelper() = delete;
    // Two triangles over the clip-space square, texture coordinates 0…1, colours zero; built once.
    static const std::array<VertexData, 6>& fullScreenVertices();
    // 0, 1, 2, 3, 4, 5.
    static const std::array<std::uint32_t, 6>& fullScreenIndices();
};

}  // namespace kelvra
