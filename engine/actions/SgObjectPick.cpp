/*
 * Turns a pick hit into a polygon. QueryDragUpon always offers the same drag plane for a hit:
 * direction +Z, offset 0, and the bottom (Z_MIN) face of the bounding box of the hit's object; it
 * leaves the sliding type untouched. ExtractPolygon returns the picked face as a polygon, taken
 * from a polygon's outline, an indexed face of a face set, or a face of any other shape's bounding
 * box.
 */
#include "engine/actions/SgObjectPick.h"

#include "engine/actions/SgBoundingBoxAction.h"
#include "engine/actions/SgPickedPoint.h"
#include "engine/core/SgRef.h"
#include "engine/nodes/geometry/SgFaceSet.h"
#include "engine/nodes/geometry/SgGeometricShape.h"
#include "engine/nodes/geometry/SgPolygon.h"
#include "platform/SgDiagnostics.h"
#include "platform/SgError.h"

bool QueryDragUpon(SgPickedPoint &hit, SgObject::SlidingType &, Vec3 &direction,
                   std::unique_ptr<CPolygon> &polygon, double &offset)
{
    if (hit.m_Path.IsEmpty())
        return false;
    direction = Vec3(0.0, 0.0, 1.0);
    offset = 0.0;
    SgPath path = hit.m_Path;
    // The box is measured for the whole object, not for the node that was hit.
    path.LeaveToObject();
    Range<Vec3f> box = SgBoundingBoxAction::CalcBoundingBox(path);
    polygon = SgObject::ConvertToPolygon(box, Range<Vec3f>::Z_MIN);
    return true;
}

std::unique_ptr<CPolygon> ExtractPolygon(SgPickedPoint &hit)
{
    if (hit.m_Path.IsEmpty())
        return nullptr;
    SgNode *node = hit.m_Path.GetLastElement();
    // The face's corners in the shape's frame: a unit mesh that stands for
    // the shape is taken at the shape's size.
    SgRef<SgShape> sized;
    if (node && node->IsGeometricShape()) {
        // The SgRef keeps the sized shape alive until the polygon has been built from it.
        sized = static_cast<SgGeometricShape *>(node)->GetSizedResult();
        node = sized.get();
    }
    if (!node || !node->IsShape())
        return nullptr;
    // The first pick index selects the face; the polygon branch ignores it.
    const int index = hit.m_Indices[0];
    if (node->IsDerivedFrom(SgPolygon::ClassID())) {
        auto *outline = static_cast<SgPolygon *>(node);
        try {
            const Vec3 *points = outline->GetCoordinates();
            // Only the first loop is taken; null coordinates give n = 0 and a null result.
            const int n = points ? outline->OrigLoopSize(0) : 0;
            return n > 0 ? std::make_unique<CPolygon>(points, n) : nullptr;
        } catch (const SgError &error) {
            SgDiagWarning("Object", "ExtractPolygon: %s", error.what());
            return nullptr;
        }
    }
    if (node->IsDerivedFrom(SgFaceSet::ClassID())) {
        auto *faces = static_cast<SgFaceSet *>(node);
        if (index < 0 || index >= faces->GetFaceCount())
            return nullptr;
        return SgObject::ConvertToPolygon(faces, index);
    }
    // For any other shape the index picks a bounding-box face; an index equal to BOX3_FACES
    // returns null.
    if (index < 0 || index >= Range<Vec3f>::BOX3_FACES)
        return nullptr;
    return SgObject::ConvertToPolygon(static_cast<SgShape *>(node)->BoundingBox(),
                            static_cast<Range<Vec3f>::BOX3_SIZE>(index));
}
