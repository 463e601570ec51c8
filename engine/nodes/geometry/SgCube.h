#pragma once
// A plain box of three sizes centred on the origin; it builds no mesh of
// its own.
#include "engine/core/SgTField.h"
#include "engine/core/SgShape.h"
#include "engine/core/NodaraExport.h"

class NODARA_API SgCube : public SgShape {
    SG_CLASS_HEADER(SgCube, SgFieldMngr)

    SgCube();

    // The values of "faceOrder": how the materials of a binding reach the
    // faces. This system's own order takes per face +Z, +X, -Z, -X, +Y, -Y,
    // per part the sides and then top and bottom together, and blends the
    // corners' materials for indexed faces; the interchange order takes one
    // material per face, front, back, left, right, top, bottom, for every
    // per-part and per-face binding, indexed or not.
    enum FaceOrder { kOwnOrder = 0, kInterchangeOrder = 1 };

    // Copies "width", "height", "depth" and "faceOrder".
    SgCube &operator=(const SgCube &other);

    // "width" along x, "depth" along y, "height" along z.
    Range<Vec3f> BoundingBox() override;
    // Half of each size along x, y and z, as magnitudes: a negative size
    // is the box of its magnitude, as the round shapes take a negative
    // radius, never a box turned inside out. What every pass that draws,
    // picks, shadows, exports or makes a solid of the cube reads.
    Vec3 HalfSizes();
    // The unit normal of face 0 to 5: -x, +x, -y, +y, -z, +z; (0, 0, 1) for
    // any other face. Also stored in `normal`.
    Vec3 GetNormal(int face, Vec3 &normal) override;

    SgFDouble m_width;
    SgFDouble m_height;
    SgFDouble m_depth;
    SgFInt m_faceOrder;

protected:
    ~SgCube() override = default;
};
