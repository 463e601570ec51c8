#pragma once
// A perspective projection multiplied onto GL's current matrix: the same
// doubles, to the bit, as GLU's perspective call gives for the same
// arguments, and nothing changed where that call changes nothing (no depth
// range, no angle, no aspect). A frame that only projects need not load
// GLU and the GL dispatch libraries under it for one matrix.
#include <GL/gl.h>

#include <cmath>
#include <numbers>

// The matrix in GL's column order; false where it would change nothing.
inline bool GLPerspectiveMatrix(double heightAngleDegrees, double aspect, double nearDistance, double farDistance,
                                double matrix[16])
{
    // Each step in the order and grouping of that call: another rounding
    // moves edges of the pictures by a pixel here and there.
    const double radians = heightAngleDegrees / 2 * std::numbers::pi / 180;
    const double depth = farDistance - nearDistance;
    const double sine = std::sin(radians);
    if (depth == 0 || sine == 0 || aspect == 0)
        return false;
    const double cotangent = std::cos(radians) / sine;
    for (int i = 0; i < 16; ++i)
        matrix[i] = i % 5 == 0 ? 1.0 : 0.0;
    matrix[0] = cotangent / aspect;
    matrix[5] = cotangent;
    matrix[10] = -(farDistance + nearDistance) / depth;
    matrix[11] = -1;
    matrix[14] = -2 * nearDistance * farDistance / depth;
    matrix[15] = 0;
    return true;
}

inline void GLMultPerspective(double heightAngleDegrees, double aspect, double nearDistance, double farDistance)
{
    double matrix[16];
    if (GLPerspectiveMatrix(heightAngleDegrees, aspect, nearDistance, farDistance, matrix))
        glMultMatrixd(matrix);
}
