// 4 x 4 matrices in double, column-major as OpenGL keeps them, for tests that
// work out by hand where the GL's transform chains put a point.
#pragma once

#include <array>
#include <cmath>
#include <initializer_list>
#include <numbers>

using Matrix = std::array<double, 16>;

inline Matrix Multiply(const Matrix& a, const Matrix& b) {
    Matrix m{};
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            for (int k = 0; k < 4; ++k) m[column * 4 + row] += a[k * 4 + row] * b[column * 4 + k];
        }
    }
    return m;
}

inline Matrix Translation(double x, double y, double z) {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
}

inline Matrix Scaling(double s) {
    return {s, 0, 0, 0, 0, s, 0, 0, 0, 0, s, 0, 0, 0, 0, 1};
}

// Counter-clockwise about the X (axis 0), Y (1) or Z (2) axis, by `degrees`.
inline Matrix Rotation(double degrees, int axis) {
    const double a = degrees * std::numbers::pi / 180.0, c = std::cos(a), s = std::sin(a);
    Matrix m = Scaling(1);
    const int i = (axis + 1) % 3, j = (axis + 2) % 3;
    m[i * 4 + i] = c;
    m[j * 4 + j] = c;
    m[i * 4 + j] = s;
    m[j * 4 + i] = -s;
    return m;
}

// The product of `factors` from left to right, as successive GL calls make it.
inline Matrix Chain(std::initializer_list<Matrix> factors) {
    Matrix m = Scaling(1);
    for (const Matrix& factor : factors) m = Multiply(m, factor);
    return m;
}
