/*
 * A polyline node that only declares its fields: four index lists and colorPerVertex, which starts
 * at 0.
 */
#include "engine/nodes/geometry/SgIndexedLineSet.h"

#include "engine/core/SgShapeDescriptor.h"

SgIndexedLineSet::SgIndexedLineSet()
{
    AddField(m_coordIndex, "coordIndex");
    AddField(m_colorPerVertex, "colorPerVertex", 0);
    AddField(m_materialIndex, "materialIndex");
    AddField(m_normalIndex, "normalIndex");
    AddField(m_textureCoordIndex, "textureCoordIndex");
}

SG_SHAPE_SOURCE(SgIndexedLineSet, SgShape, "SgIndexedLineSet", {.picture = SgShapePicture::kShape})
