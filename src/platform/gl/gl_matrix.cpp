/*
 * Builds an orthographic projection and applies a matrix to a point, with element (row, column)
 * stored at column * 4 + row.
 */
#include "platform/gl/gl_matrix.h"

namespace kelvra {

GLMatrix4 GLMatrix4MakeOrtho(float left, float right, float bottom, float top, float nearZ, float farZ) {
    const float ral = right + left;
    const float rsl = right - left;
    const float tab = top + bottom;
    const float tsb = top - bottom;
    const float fan = farZ + nearZ;
    const float fsn = farZ - nearZ;
    // Opposite bounds must differ, as each difference is a divisor. With left 0 and right 320, x =
    // 320 gives 2 - 1 = 1.
    return {2.0f / rsl, 0, 0, 0,  //
            0, 2.0f / tsb, 0, 0,  //
            0, 0, -2.0f / fsn, 0,  //
            -ral / rsl, -tab / tsb, -fan / fsn, 1.0f};
}

std::array<float, 3> GLMatrix4MultiplyPoint(const GLMatrix4& m, float x, float y, float z) {
    std::array<float, 4> r{};
    for (int row = 0; row < 4; ++row) r[row] = m[row] * x + m[4 + row] * y + m[8 + row] * z + m[12 + row];
    const float w = r[3] != 0 ? r[3] : 1.0f;
    return {r[0] / w, r[1] / w, r[2] / w};
}

}  // namespace kelvra
