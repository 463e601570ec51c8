#pragma once
// Coplanar faces of one operand as one face: a shape whose flat cap is
// tessellated into many rings and fans hands the boolean a single polygon
// with the same outline instead, so the cut pays for the outline and not
// for the rings inside it. The solid bounded is the same.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "solids/SolvaneExport.h"

namespace solvane {

struct GmNode;

// A face still to be added: its loops (the first the outer one, counter-
// clockwise about the face's normal) and its group tag.
struct SOLVANE_API GmFaceLoops {
    std::vector<std::vector<GmNode *>> loops;
    uint32_t tag = 0;
};

// Merges each set of one-loop faces joined across shared edges (the edge
// used once each way) that carry the same tag and lie within `tolerance`
// of one plane into one face bounded by the set's outline, holes included.
// A set whose outline touches itself at a corner, or that bends out of the
// plane by more than the tolerance over its whole width, is left as it
// was. Faces keep their order (a merged face stands where its first member
// stood). Returns the number of faces that went. Linear in the corners.
SOLVANE_API size_t merge_coplanar_faces(std::vector<GmFaceLoops> &faces, double tolerance);

}  // namespace solvane
