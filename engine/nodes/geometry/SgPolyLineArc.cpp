/*
 * A polyline with added "arcs" and "baldge" fields; SgPolygonArc is registered as a kind of it.
 */
#include "engine/nodes/geometry/SgPolyLineArc.h"

#include "engine/core/SgShapeDescriptor.h"

SgPolyLineArc::SgPolyLineArc()
{
    AddField(m_arcs, "arcs");
    AddField(m_baldge, "baldge");
}

SG_SHAPE_SOURCE(SgPolyLineArc, SgPolyLine, "SgPolyLineArc", {.picture = SgShapePicture::kPolyLine})
SG_SHAPE_SOURCE(SgPolygonArc, SgPolyLineArc, "SgPolygonArc", {.picture = SgShapePicture::kPolyLine})
