/*
 * A shape sized by width, height and depth, whose box is centred on the origin.
 */
#include "engine/nodes/geometry/SgVolume.h"

#include "engine/core/SgShapeDescriptor.h"

SgVolume::SgVolume()
{
    AddField(m_width, "width", 1.0);
    AddField(m_height, "height", 1.0);
    AddField(m_depth, "depth", 1.0);
    AddField(m_dims, "dims", Vec3(256.0, 256.0, 256.0));
}

// Depth spans y and height z; each size is halved, so the defaults give -0.5..0.5.
Range<Vec3f> SgVolume::BoundingBox()
{
    const double w = m_width.Get(true) / 2.0;
    const double d = m_depth.Get(true) / 2.0;
    const double h = m_height.Get(true) / 2.0;
    return Range<Vec3f>(Vec3f(float(-w), float(-d), float(-h)), Vec3f(float(w), float(d), float(h)));
}

SG_SHAPE_SOURCE(SgVolume, SgShape, "SgVolume", {.picture = SgShapePicture::kShape})
