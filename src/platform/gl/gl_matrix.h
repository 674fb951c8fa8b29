#pragma once
// 4 × 4 matrices for GL: sixteen floats, column-major, as glUniformMatrix4fv takes them.

#include <array>

namespace kelvra {

using GLMatrix4 = std::array<float, 16>;

// The orthographic projection of the box [left, right] × [bottom, top] × [−near, −far] onto clip
// space (glOrtho's matrix), computed in single precision.
GLMatrix4 GLMatrix4MakeOrtho(float left, float right, float bottom, float top, float nearZ, float farZ);

// The matrix applied to (x, y, z, 1): the first three components of the result, divided by w.
std::array<float, 3> GLMatrix4MultiplyPoint(const GLMatrix4& m, float x, float y, float z);

}  // namespace kelvra
