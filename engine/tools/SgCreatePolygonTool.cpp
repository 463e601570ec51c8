/*
 * Turns a drawn outline into a filled polygon: the inherited polyline tool collects the points,
 * and Finish takes the outline out of the edited object. When the outline has at least three
 * points, Finish adds a polygon with a copy of its coordinates plus a shape-hints property;
 * otherwise it removes the whole object. The base tool's Finish runs last in every started case.
 */
#include "engine/tools/SgCreatePolygonTool.h"

#include "engine/nodes/geometry/SgPolyLine.h"
#include "engine/nodes/geometry/SgPolygon.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/nodes/properties/SgShapeHints.h"

SG_CLASS_SOURCE(SgCreatePolygonTool, SgCreatePolyLineTool, SgFieldMngr, "SgCreatePolygonTool")

namespace {
constexpr int kPolygonShapeType = 2;
constexpr int kMinPolygonPoints = 3;
} // namespace

SgCreatePolygonTool::SgCreatePolygonTool() : SgCreatePolygonTool(Plane(Vec3(0, 0, 1), 0.0)) {}

SgCreatePolygonTool::SgCreatePolygonTool(const Plane &plane) : SgCreatePolyLineTool(plane, SgPolyLine::ClassID())
{
    // Points picked while drawing are projected onto the tool's plane, which is z = 0 unless the
    // caller gives another plane.
    m_bProjectOnPlane = true;
}

void SgCreatePolygonTool::Finish(SgHandleEventAction *action)
{
    if (!m_iStarted)
        return;
    SgObject *object = m_pEditSeparator;
    SgRef<SgPolyLine> outline = m_pPolyline;
    // Read before the outline is deleted; it is also false when there is no outline, and then the
    // object goes too.
    const bool enough = outline && outline->m_coordinates.GetCount() >= kMinPolygonPoints;
    if (object && outline) {
        // The outline is a drawing aid only: the polygon takes its points.
        object->DeleteChild(outline.get());
        if (enough) {
            auto *polygon = new SgPolygon;
            polygon->m_coordinates = outline->m_coordinates;
            auto *hints = new SgShapeHints;
            hints->m_shapeType.Set(kPolygonShapeType);
            object->AddPropertyNode(hints, false);
            object->AddChild(polygon);
            NameAfterFinalCurve(*polygon);
        }
    }
    // Fewer than three points make no polygon, and no empty object stays
    // behind in the scene.
    if (!enough && object)
        RemoveObject();
    SgCreatePolyLineTool::Finish(action);
}
