#pragma once
// The validity checker of solid geometry: every edge used by exactly two
// face uses of a shell, in opposite directions; every loop closed; shells
// closed and consistently oriented; Euler characteristic per shell; no
// zero-area face; positive signed volume. Run after every boolean (at the
// request boundary, in every build unless switched off) and in the tests.
// Edges where two shells touch (a union of cubes sharing an edge) are
// counted per shell, so such contacts are valid.
#include <optional>
#include <string>
#include <vector>
#include "solids/SolvaneExport.h"

namespace solvane {

class GmGeom;
struct GmCavityCarry;

struct SOLVANE_API GmValidityReport {
    bool ok = true;
    std::vector<std::string> problems;
    int shells = 0;
    int solids = 0;
    double volume = 0.0;
    // The sums GmGeom::volume() and area() give, to the last bit, made on
    // the way: a caller that checks a geometry need not walk it again.
    double shellVolumeSum = 0.0;
    double faceArea = 0.0;
    std::vector<int> euler;  // V - E + F - (L - F) per shell: 2 - 2 genus

    std::string text() const;
};

SOLVANE_API GmValidityReport check_validity(GmGeom &g);

// The check of a boolean's result, its shells built, at the cost of what
// the cut changed rather than of the whole result: `carry` tells which of
// its faces are copies, node for node, of faces of its operand A (checked
// whole before, or so worked out, and certified since, its area
// `areaOfA`), which were made and which of A's went. A copy's loops and its
// edges among copies are A's, which the check of A found sound; the faces
// made are checked as check_validity checks them, the edges they use and
// those of copies that a face of A which went used, one by one, and each
// shell's Euler characteristic is that of the shell of A it was cut from
// with what went and what was made told apart. The report is the one
// check_validity gives (the area summed in another order). Nothing when
// that does not hold (shells of A joined or split, edges met by more than
// two faces, a problem found): check_validity then tells what is wrong.
SOLVANE_API std::optional<GmValidityReport> check_validity_around(GmGeom &result, const GmCavityCarry &carry,
                                                                  double areaOfA);

// Faces whose loops the checks above walked, in the whole process; and
// results check_validity_around checked.
SOLVANE_API long validity_faces_walked();
SOLVANE_API long validity_checks_around();

// Why the faces cannot stand as an operand of a boolean ("is empty", "is
// open", "is flat"), or null when they close around a volume. The volume is
// taken about the faces' own centre and compared with their size, so the
// answer does not depend on where they stand.
SOLVANE_API const char *operand_defect(const GmGeom &g);

// What is wrong with a coordinate that a solid is drawn and exported with
// (in float), to follow "a coordinate that": "is not finite (nan)", "no
// float holds (1e+39)"; empty when nothing is.
SOLVANE_API std::string coordinate_problem(double value);
// The same for the first live node of the geometry with such a coordinate.
SOLVANE_API std::string coordinate_problem(const GmGeom &g);

// The report's first problem and the number of the others: one line for a
// user, where text() lists element ids for a developer.
SOLVANE_API std::string summary(const GmValidityReport &r);

}  // namespace solvane
