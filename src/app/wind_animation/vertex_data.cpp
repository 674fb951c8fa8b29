/*
 * Formats a vertex record as text and supplies the shared full-screen quad, whose six corners are
 * written out in full so that its indices simply count up.
 */
#include "app/wind_animation/vertex_data.h"

#include "platform/foundation/format.h"

namespace kelvra {

std::string YQVertex::description() const {
    // `live` and `step` are left out of the text.
    return stringWithFormat("Vertex x: %.2f, y:%.2f, u:%.2f, v:%.2f, r: %.2f, g:%.2f, b:%.2f, a:%.2f,",
                            {vertex.x, vertex.y, vertex.u, vertex.v, vertex.r, vertex.g, vertex.b, vertex.a});
}

const std::array<VertexData, 6>& ForecastAnimationHelper::fullScreenVertices() {
    static const std::array<VertexData, 6> vertices = [] {
        // Each row is x, y, u, v, with u = (x + 1) / 2 and v = (y + 1) / 2: corner (−1, 1) gets
        // (0, 1). The first triangle winds clockwise and the second counter-clockwise, so the quad
        // draws whole only with face culling off.
        const float corners[6][4] = {{1, -1, 1, 0}, {-1, -1, 0, 0}, {1, 1, 1, 1},
                                     {-1, -1, 0, 0}, {1, 1, 1, 1}, {-1, 1, 0, 1}};
        std::array<VertexData, 6> out{};
        for (std::size_t i = 0; i < out.size(); ++i) {
            out[i].x = corners[i][0];
            out[i].y = corners[i][1];
            out[i].u = corners[i][2];
            out[i].v = corners[i][3];
        }
        return out;
    }();
    return vertices;
}

const std::array<std::uint32_t, 6>& ForecastAnimationHelper::fullScreenIndices() {
    static const std::array<std::uint32_t, 6> indices{0, 1, 2, 3, 4, 5};
    return indices;
}

}  // namespace kelvra
