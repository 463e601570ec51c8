#pragma once
// Generated pairs of operands for the tests that hold a faster path of the
// boolean to the results of a plainer one: shapes of unit size, placed, and
// a result as text that differs wherever a later step could tell them apart.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "SolidTestUtil.h"

namespace solvane::test {

enum class UnitShape { Sphere, Cylinder, Box };

// A shape of unit size about the origin.
inline GmMesh UnitShapeMesh(UnitShape kind, int segments)
{
    switch (kind) {
    case UnitShape::Sphere:
        return uvSphereMesh({0, 0, 0}, 1.0, segments);
    case UnitShape::Cylinder:
        return cylinderMesh({0, 0, -1.0}, 0.5, 2.0, segments);
    case UnitShape::Box:
        break;
    }
    return boxMesh({-0.6, -0.5, -0.7}, {0.6, 0.5, 0.7});
}

// The operand scaled by `size`, turned, then moved.
inline GmMesh PlacedMesh(GmMesh m, double size, Vec3 axis, double angle, const Vec3 &at)
{
    const double rows[3][3] = {{size, 0, 0}, {0, size, 0}, {0, 0, size}};
    transformMesh(m, Mat3(rows), {0, 0, 0});
    axis.Normalize(0.0);
    transformMesh(m, Turn(axis, angle), at);
    return m;
}

// Two shapes and where B stands beside A.
struct ShapePair {
    const char *name;
    UnitShape a, b;
    int segmentsA, segmentsB;
    double size;  // both operands'
    Vec3 axis;    // B's turn
    double angle;
    Vec3 offset;  // B's place beside A (in units of size)
    Vec3 far;     // both moved so far from the origin
    // Whether small faces are crossed from side to side (read where a test
    // counts them); operands on each other, face on face, have no such faces.
    bool crossed = true;
};

// The pair's operands, placed.
inline std::pair<std::unique_ptr<GmGeom>, std::unique_ptr<GmGeom>> PlacedOperands(const ShapePair &c)
{
    return {FromMesh(PlacedMesh(UnitShapeMesh(c.a, c.segmentsA), c.size, {0, 0, 1}, 0.0, c.far)),
            FromMesh(PlacedMesh(UnitShapeMesh(c.b, c.segmentsB), c.size, c.axis, c.angle, c.far + c.offset * c.size))};
}

// Everything of a result a later step could see: each face's loops, their
// points in order, and the volume, as text with every bit of each number.
inline std::string ResultBits(const GmBooleanResult &r)
{
    if (!r.ok) {
        return "refused: " + r.message;
    }
    std::string out;
    auto bits = [&](double v) {
        uint64_t b = 0;
        std::memcpy(&b, &v, sizeof b);
        out += std::to_string(b) + ' ';
    };
    for (const GmFace *f : r.geom->liveFaces()) {
        for (const GmLoop *l : f->loops) {
            for (const GmEdgeRef *u : l->uses) {
                const Vec3 &p = u->start()->position;
                bits(p.x);
                bits(p.y);
                bits(p.z);
            }
            out += "| ";
        }
        out += '\n';
    }
    bits(r.geom->volume());
    return out;
}

}  // namespace solvane::test
