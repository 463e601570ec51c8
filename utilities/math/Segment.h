#pragma once
// The part of a line between its two points: a pick ray runs from the near to
// the far clipping plane.
#include "utilities/math/Line.h"
#include "utilities/BrannicExport.h"

class BRANNIC_API Segment : public Line {
public:
    Segment() = default;
    Segment(const Vec3 &start, const Vec3 &end) : Line(start, end) {}
};
