#pragma once
// Helpers of the solid kernel tests: fixtures as geometries with solids,
// and the oracle checks every boolean test applies.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "solids/GmBoolean.h"
#include "solids/GmGeom.h"
#include "solids/GmMeshBuilder.h"
#include "solids/GmValidity.h"
#include "solids/SgGeomAction.h"
#include "engine/nodes/geometry/SgBoolean.h"
#include "utilities/math/Mat3.h"

namespace solvane::test {

// A turn by `angle` about a unit axis.
inline Mat3 Turn(const Vec3 &axis, double angle)
{
    const double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
    const double x = axis.x, y = axis.y, z = axis.z;
    const double rows[3][3] = {{t * x * x + c, t * x * y - s * z, t * x * z + s * y},
                               {t * x * y + s * z, t * y * y + c, t * y * z - s * x},
                               {t * x * z - s * y, t * y * z + s * x, t * z * z + c}};
    return Mat3(rows);
}

inline std::unique_ptr<GmGeom> Box(const Vec3 &min, const Vec3 &max)
{
    return std::unique_ptr<GmGeom>(geomFromMesh(boxMesh(min, max)));
}

inline std::unique_ptr<GmGeom> FromMesh(const GmMesh &m)
{
    return std::unique_ptr<GmGeom>(geomFromMesh(m));
}

// Runs the boolean at the request boundary with validation on.
inline GmBooleanResult RunBool(GmBoolOp op, const GmGeom &a, const GmGeom &b)
{
    set_boolean_validation(true);
    return boolean_request(op, a, b);
}

// The result is valid and closed; returns its volume.
inline double ClosedVolume(const GmBooleanResult &r)
{
    EXPECT_TRUE(r.ok) << r.message;
    if (!r.ok) {
        return -1.0;
    }
    GmValidityReport v = check_validity(*r.geom);
    EXPECT_TRUE(v.ok) << v.text();
    return v.volume;
}

// A boolean node's evaluated solid's volume, after checking it is a valid
// solid; -1 without one.
inline double EvaluatedVolume(SgBoolean *b)
{
    GmGeom *g = SgGeomAction::EvaluateBoolean(b);
    if (!g || g->faceCount() == 0)
        return -1.0;
    GmValidityReport r = check_validity(*g);
    EXPECT_TRUE(r.ok) << r.text();
    return g->volume();
}

}  // namespace solvane::test
