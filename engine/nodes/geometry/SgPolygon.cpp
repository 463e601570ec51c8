/*
 * A polyline whose loops are closed from construction. FromSgPolygon puts every stored coordinate
 * into a new CPolygon that the caller owns: all loops go into one list, and no samples are used.
 */
#include "engine/nodes/geometry/SgPolygon.h"

#include "utilities/math/CPolygon.h"
#include "engine/core/SgShapeDescriptor.h"

SgPolygon::SgPolygon()
{
    m_closed.Set(1);
}

CPolygon *SgPolygon::FromSgPolygon()
{
    m_coordinates.EvaluateAll();
    auto *polygon = new CPolygon;
    const std::vector<Vec3> &points = *m_coordinates.GetValueArray();
    polygon->Reserve(int(points.size()));
    for (const Vec3 &p : points)
        polygon->AddPoint(p);
    return polygon;
}

SG_SHAPE_SOURCE(SgPolygon, SgPolyLine, "SgPolygon", {.picture = SgShapePicture::kPolygon})
