/*
 * A shape that takes a run of its points: "numPoints" of them from "startIndex", or all the rest
 * when that count is negative.
 */
#include "engine/nodes/geometry/SgPointSet.h"

#include "engine/core/SgShapeDescriptor.h"

SgPointSet::SgPointSet()
{
    AddField(m_startIndex, "startIndex", 0);
    AddField(m_numPoints, "numPoints", -1);
}

bool SgPointSet::GetPointRange(int available, int &first, int &count) const
{
    first = m_startIndex.Get(true);
    count = 0;
    // With 10 available, start 7 and numPoints 5, count is clipped to 3; start 10 or -1 gives
    // false.
    if (first < 0 || available <= 0 || first >= available)
        return false;
    const int rest = available - first;
    const int wanted = m_numPoints.Get(true);
    // Any negative count reads as "all the rest".
    count = wanted < 0 || wanted > rest ? rest : wanted;
    return count > 0;
}

SG_SHAPE_SOURCE(SgPointSet, SgShape, "SgPointSet", {.picture = SgShapePicture::kShape})
