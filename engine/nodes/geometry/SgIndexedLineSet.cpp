#include "engine/nodes/geometry/SgIndexedLineSet.h"

#include "engine/core/SgShapeDescriptor.h"

SgIndexedLineSet::SgIndexedLineSet()
{
    AddField(m_coordIndex, "coordIndex");
    AddField(m_colorPerVertex, "colorPerVertex", 0);
}

SG_SHAPE_SOURCE(SgIndexedLineSet, SgShape, "SgIndexedLineSet", {.picture = SgShapePicture::kShape})
