/*
 * Registers four fields for the box's sizes and face order, and answers size questions straight
 * from the fields, with no mesh built. BoundingBox and HalfSizes both take magnitudes, so a
 * negative size gives the same box as its positive value.
 */
#include "engine/nodes/geometry/SgCube.h"

#include <cmath>

#include "engine/core/SgShapeDescriptor.h"

SgCube::SgCube()
{
    AddField(m_width, "width", 1.0);
    AddField(m_height, "height", 1.0);
    AddField(m_depth, "depth", 1.0);
    AddField(m_faceOrder, "faceOrder", static_cast<int>(kOwnOrder));
}

SgCube &SgCube::operator=(const SgCube &other)
{
    if (this != &other) {
        m_width = other.m_width;
        m_height = other.m_height;
        m_depth = other.m_depth;
        m_faceOrder = other.m_faceOrder;
    }
    return *this;
}

Range<Vec3f> SgCube::BoundingBox()
{
    // Example: a width of -2 gives x = 1, so the box runs from -1 to 1 along x.
    const float x = float(0.5 * std::fabs(m_width.Get()));
    const float y = float(0.5 * std::fabs(m_depth.Get()));
    const float z = float(0.5 * std::fabs(m_height.Get()));
    return Range<Vec3f>(Vec3f(-x, -y, -z), Vec3f(x, y, z));
}

Vec3 SgCube::HalfSizes()
{
    return Vec3(0.5 * std::fabs(m_width.Get(true)), 0.5 * std::fabs(m_depth.Get(true)),
                0.5 * std::fabs(m_height.Get(true)));
}

Vec3 SgCube::GetNormal(int face, Vec3 &normal)
{
    static const Vec3 kNormals[6] = {{-1.0, 0.0, 0.0}, {1.0, 0.0, 0.0},  {0.0, -1.0, 0.0},
                                     {0.0, 1.0, 0.0},  {0.0, 0.0, -1.0}, {0.0, 0.0, 1.0}};
    normal = face >= 0 && face < 6 ? kNormals[face] : Vec3(0.0, 0.0, 1.0);
    return normal;
}

SG_SHAPE_SOURCE(SgCube, SgShape, "SgCube", {.picture = SgShapePicture::kShape})
