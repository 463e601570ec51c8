#pragma once
// Boolean operations on solids, built on the imprint, the
// classification of the pieces against the other operand and the shell
// building.
//
// Selection (checked against the oracle of volumes and closedness; rules
// that combine membership marks of mated elements alone can delete, in a
// difference, the faces of B that bound the cavity of A - B):
//   union:        A's pieces outside B, B's outside A; coincident faces with
//                 the same orientation once, with opposite orientation never;
//   intersection: A's pieces inside B, B's inside A; coincident faces with the
//                 same orientation once;
//   difference:   A's pieces outside B, B's pieces inside A reversed;
//                 coincident faces of opposite orientation kept from A.
#include <memory>
#include <string>

#include "solids/GmGeom.h"
#include "solids/SolvaneExport.h"

namespace solvane {

enum class GmBoolOp { Union, Intersection, Difference };

struct SOLVANE_API GmBooleanStats {
    int facePairs = 0;
    int piecesA = 0;
    int piecesB = 0;
    size_t arrangeTests = 0;  // element pairs compared arranging the cut faces
    size_t arrangedSegments = 0;  // boundary and cut segments those arrangements took in
    int sliverShells = 0;     // shells thinner than the tolerance, removed from the result
    // Edges the classification bucketed to join what lies on one side of
    // the other operand: the pieces' only (whole faces are joined by their
    // points), so that it follows the cut, not the operands' size.
    size_t classifiedEdges = 0;
    int wholeFaces = 0;  // faces of either operand that nothing came near (in piecesA and piecesB)
    // Searches for the face pairs to cut that took a tree rather than a
    // grid: none where the faces are of like sizes, however many.
    int pairTreeSearches = 0;
};

// Shells thinner than the tolerance that booleans of the process removed
// from their results (RemoveSliverShells in the source says which).
SOLVANE_API long removed_sliver_shells();

// Faces of operands the booleans of the process checked in full, and
// operand checks spared because the operand was a certified result
// (GmGeom::certify): what pins a chain's checks to its operands' size.
SOLVANE_API long operand_faces_checked();
SOLVANE_API long operand_checks_skipped();

// Whole faces (faces nothing of the other operand came near) whose points
// the booleans of the process joined to tell their side of the other
// operand: those within its box, whose side is not known beforehand. What
// pins the classification of a chain's step to where its operand stands,
// not to the solid so far.
SOLVANE_API long whole_faces_classified();

// Edges of the faces kept whole that the booleans of the process looked up
// among their nodes' edges as they made the result: a face copied as its
// source was takes the edges its neighbour made, so that each edge is
// looked up once at most, and not at all by its second face.
SOLVANE_API long whole_face_edges_looked_up();

// Whole faces (faces nothing of the other operand came near) that the
// booleans of the process made again rather than kept as they were, for
// sharing a point that a cut changed: what a chain of cuts into one face
// that holds every earlier hole must keep to the holes it changed.
SOLVANE_API long whole_faces_made_again();

// Faces kept whole whose plane the booleans of the process worked out from
// their corners as they made the result: a face of A copied corner for
// corner takes its source's plane, so that a step of a chain works out the
// planes of what its cut made and of its operand's faces, not of the solid
// so far.
SOLVANE_API long whole_face_planes_worked_out();

// What a step of a chain spends on the solid so far rather than on its
// cut, in the whole process: faces of A the booleans' imprints read (near
// the cut or not), faces of A their results were built of again (kept as
// they were or made again of their loops), and loops of A's faces near
// the cut that the imprints read (a face that holds every earlier hole of
// a chain brings all of them each time it is cut).
SOLVANE_API long operand_a_faces_read();
SOLVANE_API long operand_a_faces_rebuilt();
SOLVANE_API long near_face_loops_of_a_read();

// GmGeom::subtract and unite edit their receiver in place where they can:
// the faces the cut did not change stay, those it changed go, and what it
// made is added and checked around the cut (a refusal leaves the receiver
// as it was and the boolean is made anew). How many were, and how many
// tried and were made anew, in the whole process; tests turn it off to
// compare.
SOLVANE_API long booleans_edited_in_place();
SOLVANE_API long booleans_not_edited_in_place();
SOLVANE_API void set_booleans_in_place(bool on);
// An edit in place leaves A's faces off B's box where they are, found
// through an index of A's face boxes it keeps up (on unless turned off;
// tests turn it off to compare).
SOLVANE_API void set_far_faces_left_in_place(bool on);

// Element records the booleans of the process added to their receivers
// editing them in place, and records those receivers' compactions copied
// to give back the records the edits removed: a compaction copies all of
// A, so that it must come seldom enough to cost a step no more than a
// small multiple of what the step added.
SOLVANE_API long in_place_records_added();
SOLVANE_API long in_place_records_compacted();

// Loops the booleans of the process edited in place made, checked and
// measured: those of the faces made and those left in the faces that
// went. A hole of a cut face that no cut came near is handed over to the
// face made of its piece as it is, and counts with neither: a face that
// holds a hole for most earlier steps of a chain does not bring them all.
// Holes handed over so, in the whole process.
SOLVANE_API long in_place_loops_worked();
SOLVANE_API long in_place_holes_handed_over();
// Uses of the loops of faces made in place that the edits of the process
// looked across for the shells the faces made join: of a hole handed over
// as it was, one (the faces across a loop no cut came near are of one
// shell, the one of the face it was cut from).
SOLVANE_API long in_place_shell_uses_looked_across();
// Uses the walks of the edits in place looked across to tell whether a cut
// split a shell: each walk stops at the use that takes it past its bound
// or to a face another walk met, not at the end of the face it is on.
SOLVANE_API long in_place_patch_walk_uses();

// Nodes of results the booleans of the process looked through for the
// operands' corners they must keep (the nodes at or near each corner):
// of a result made in place, those about what the cut changed.
SOLVANE_API long corner_guard_result_nodes();

// Nodes of the operands the booleans of the process looked at for the
// corners about the other operand that their results must keep: of A
// edited in place, the corners of its faces whose boxes meet B's, not
// every node of A.
SOLVANE_API long corner_guard_operand_nodes();

// Faces of A left in place (an edit in place reads only A's faces about
// B) that the rays of the booleans of the process passed asking which of
// B's corners lie inside A: none for a corner whose side B's pieces and
// whole faces about it tell, as the imprint classified them.
SOLVANE_API long corner_guard_left_faces_passed();

// Grids of a result's faces that the booleans of the process made to tell
// whether an operand's corner the result keeps lies on them: made only
// for a corner that is no node of the result and stands off every node
// by more than a few tolerances.
SOLVANE_API long result_face_grids_for_corners();

// How a boolean's result is checked: by default around what the cut
// changed where the operand A's check tells the rest (check_validity_around),
// whole otherwise; tests and measurements ask for the whole check always,
// or for both, the boolean failing with an internal error where their
// reports differ (soundness, shells, solids, Euler characteristics, volume).
enum class GmResultCheck { Chosen, Whole, Compared };
SOLVANE_API void set_result_check(GmResultCheck check);

// Computes the result as a new geometry; the operands are not changed.
// Throws GmOperationFailed when the result is not a valid closed solid.
SOLVANE_API std::unique_ptr<GmGeom> boolean_evaluate(GmBoolOp op, const GmGeom &a, const GmGeom &b, GmBooleanStats *stats = nullptr);

// Cheap identities every result keeps: a union holds at least the larger
// operand's volume and at most both; an intersection at most the smaller;
// a difference at most A and at least A less B. Returns what is broken (one
// line), or an empty string. `tolerance` is the length two points may be
// apart and still be one; volumes may move by that much times the area.
SOLVANE_API std::string check_identities(GmBoolOp op, GmGeom &a, GmGeom &b, GmGeom &result, double tolerance);

// The request boundary: every error of the kernel is caught here and
// reported; the process goes on and no half-built geometry is handed out.
struct SOLVANE_API GmBooleanResult {
    bool ok = false;
    std::unique_ptr<GmGeom> geom;
    std::string message;
};
SOLVANE_API GmBooleanResult boolean_request(GmBoolOp op, const GmGeom &a, const GmGeom &b);

// Whether the validity checker runs after every boolean of the calling
// thread (on unless turned off, so that a result that is not a valid closed
// solid is reported as a failure). A document's boolean evaluation puts the
// document's own setting in force for its length (GmValidationScope), so two
// documents never share it; benchmarks switch it off inside their timing.
SOLVANE_API void set_boolean_validation(bool on);
SOLVANE_API bool boolean_validation();

class SOLVANE_API GmValidationScope {
public:
    explicit GmValidationScope(bool on);
    ~GmValidationScope();
    GmValidationScope(const GmValidationScope &) = delete;
    GmValidationScope &operator=(const GmValidationScope &) = delete;

private:
    bool m_previous;
};

}  // namespace solvane
