#pragma once
// Shell building from face connectivity: face uses reachable
// across edges (in radial order where more than two faces meet) are gathered
// into shells, with their signed volume.
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "solids/GmElements.h"
#include "solids/SolvaneExport.h"

namespace solvane {

class GmGeom;
struct GmCavityCarry;

class SOLVANE_API GmShellBuilder {
public:
    explicit GmShellBuilder(GmGeom &g) : m_g(g) {}

    // Every face gives its front use and then its back use.
    std::vector<GmShell *> buildTwoSided();
    // Every face gives the use of the given side (0 front, 1 back). With
    // `carry` (a boolean's result, side 1), the faces the result keeps of A
    // stay together as A's shells had them: only the faces the cut made and
    // the kept faces beside them are walked (the others, the most of a
    // large solid, are not asked for their neighbours), and where that
    // cannot tell which of them are together, every face is walked.
    std::vector<GmShell *> buildOneSided(int side, const GmCavityCarry *carry = nullptr);
    // Whether a shell of the last build has an edge use that reaches no
    // face use of it (a gap, or a neighbour turned the other way).
    bool isOpen(const GmShell *shell) const;

private:
    std::vector<GmShell *> build(bool twoSided, int side, const GmCavityCarry *carry);
    GmGeom &m_g;
    std::vector<GmShell *> m_open;  // sorted
};

// How a boolean's result stands to its operand A, for placing the result's
// cavities (GmGeom::build_solids): A certified, the faces of A the result
// keeps node for node (a copy each), the others.
struct SOLVANE_API GmCavityCarry {
    const GmGeom *a = nullptr;
    // By the result's face id: the face of A it is a copy of, or null.
    std::vector<const GmFace *> sourceOf;
    // Faces of A of which the result keeps no copy.
    std::vector<const GmFace *> goneFromA;
    // By A's face id: the result's copy of it, or null; and how many.
    std::vector<GmFace *> copyOf;
    size_t copies = 0;
    // Faces of the result that are no copy of a face of A, and the face of
    // A each was cut from or made again of (null for one of B's).
    std::vector<GmFace *> madeFaces;
    std::vector<const GmFace *> madeFrom;

    const GmFace *source(const GmFace *f) const { return f->id < sourceOf.size() ? sourceOf[f->id] : nullptr; }
    GmFace *copy(const GmFace *f) const { return f->id < copyOf.size() ? copyOf[f->id] : nullptr; }

    // Takes the faces made again of a face of A that are that face node for
    // node (loop for loop, use for use, at the same points, each edge of two
    // uses as there) for copies of it: a cut near a face takes its nodes
    // into the imprint and the face is made again as it was (the walls of
    // every hole of a face the cut passes by), not copied.
    void takeRemadeAsCopies();

    // The loops of the result's faces made again of a face of A that went
    // (madeFrom) that stand in for a loop of that face, and those loops of
    // A: about each edge of such a loop are two faces, its own and a copy,
    // as about the edge of A in its place were the face that went and the
    // copy's original, running the same ways. (A face with holes the cut
    // left alone, cut elsewhere, keeps them so.) Whatever looks across the
    // cut from such a loop finds what A's check found; it is left alone.
    // Found at the first asking about the result, and again once its faces
    // changed.
    const std::unordered_set<const GmLoop *> &standIns(const GmGeom &result) const;

private:
    mutable std::unordered_set<const GmLoop *> m_standIns;
    mutable int m_standInFaces = -1;
    mutable uint32_t m_standInIds = 0;
};

// Generalised winding number of a closed set of face uses about p: about 1
// inside a shell of positive volume, 0 outside.
SOLVANE_API double winding_number(const std::vector<GmFaceRef *> &faces, const Vec3 &p);

// Faces and corner triangles of outer shells the process looked at placing
// cavities in their solids: what pins that work to the shells near each
// cavity rather than to every face of its outer shell.
SOLVANE_API long cavity_placing_visits();
// Faces the shell builds of the process walked across their edges (asked
// for their radial neighbours): what pins a boolean's shell build to the
// faces its cut made and those beside them rather than to the whole result.
SOLVANE_API long shell_faces_walked();
// Shell builds of a boolean's result that took A's shells over (carried)
// rather than walking every face.
SOLVANE_API long shell_builds_carried();
// Cavities placed from their operand's placing (GmCavityCarry) rather than
// asked about afresh, in the whole process.
SOLVANE_API long cavity_placings_carried();
// Edge uses of a boolean's result and of its A that the cavity placing
// looked across (markChanged): pins that work to the loops the cut changed.
SOLVANE_API long cavity_placing_uses_read();

}  // namespace solvane
