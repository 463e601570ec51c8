#pragma once
// The boundary-representation container with its storage
//: element records live in chunked stores owned by the geometry and are
// never freed one by one; removal flags an element and hides it from the live
// lists, and all memory goes at once with the geometry.
#include <cmath>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "solids/GmElements.h"
#include "solids/GmStore.h"
#include "utilities/math/Mat3.h"
#include "utilities/math/Vec3.h"
#include "solids/SolvaneExport.h"

namespace solvane {

struct GmCavityCarry;
class GmFaceBoxIndex;

struct SOLVANE_API GmBox {
    // Empty until extended: a finite sentinel would clip boxes of models
    // that stand farther out than it.
    Vec3 min{HUGE_VAL, HUGE_VAL, HUGE_VAL};
    Vec3 max{-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    bool empty() const { return min.x > max.x; }
    // Inline: an imprint extends a box by every point of every face it reads.
    void extend(const Vec3 &p)
    {
        min.x = p.x < min.x ? p.x : min.x;
        min.y = p.y < min.y ? p.y : min.y;
        min.z = p.z < min.z ? p.z : min.z;
        max.x = max.x < p.x ? p.x : max.x;
        max.y = max.y < p.y ? p.y : max.y;
        max.z = max.z < p.z ? p.z : max.z;
    }
    void extend(const GmBox &b)
    {
        if (!b.empty()) {
            extend(b.min);
            extend(b.max);
        }
    }
    // Equality allowed. Inline: the octree asks it for every candidate.
    bool overlaps(const GmBox &b) const
    {
        return !(max.x < b.min.x || b.max.x < min.x || max.y < b.min.y || b.max.y < min.y || max.z < b.min.z ||
                 b.max.z < min.z);
    }
    GmBox widened(double t) const
    {
        GmBox r = *this;
        r.min.x -= t;
        r.min.y -= t;
        r.min.z -= t;
        r.max.x += t;
        r.max.y += t;
        r.max.z += t;
        return r;
    }
};

// What a full validity check found of a geometry.
struct SOLVANE_API GmCheckedMeasures {
    double volume = 0.0;
    double area = 0.0;
};

class SOLVANE_API GmGeom {
public:
    // Tolerances are lengths relative to the size of what they measure, so
    // that a part of 20 micrometres cuts as one of 20 metres: a solid gets
    // kDefaultTolerance per kReferenceSize of its largest side when it is
    // built (ToleranceFor), its tolerance follows a scale it is given
    // (transform), and a boolean cuts with the tolerance of the size of
    // where the pair meets (GmImprint), made no coarser than the shortest
    // edges near the cut need (a small void of an operand keeps its
    // corners), worked out from sizes and never scaled from the
    // operands' tolerances: those already carry their sizes, and
    // scaling them again by the pair's size counted the scale twice (a pair
    // 1e-5 across then cut at 1e-16 and lost its faces). A solid's own tolerance
    // is never finer than the doubles of its coordinates can tell apart; a
    // boolean's result takes the finest of its operands' and the pair's, so
    // that nothing the cut made soundly is dropped as a sliver.
    static constexpr double kDefaultTolerance = 1e-6;
    static constexpr double kReferenceSize = 2.0;
    static double ToleranceForSize(double size);
    // Given where a tolerance is asked for: the one of the solid's own size.
    static constexpr double kToleranceOfItsSize = 0.0;
    // The tolerance of a solid whose points span `box` (kDefaultTolerance
    // for an empty one).
    static double ToleranceFor(const GmBox &box);
    // The same for a size at coordinates up to `reach` from the origin.
    static double ToleranceFor(double size, double reach);
    // The finest tolerance at coordinates up to `reach` from the origin.
    static double FinestToleranceAt(double reach);

    explicit GmGeom(double tolerance = kDefaultTolerance);
    GmGeom(const GmBox &extent, double tolerance);
    // Copy; with unlink false the mates of source nodes and
    // faces name their copies and the other way round.
    GmGeom(const GmGeom &source, bool unlink = true);
    GmGeom &operator=(const GmGeom &) = delete;
    virtual ~GmGeom();
    // Geometries alive in the process: what tests of ownership count.
    static long liveCount();
    // Faces every copy of a geometry took, in the whole process.
    static long copiedFaceCount();
    // Elements of the live lists the purges of the process passed over or
    // sought by their ids: what tidying the lists after an edit costs.
    static long purgeLookCount();
    // Live nodes the geometries of the process walked for their nodeBox().
    static long nodeBoxWalkCount();
    // Faces whose solid angles the copies of the process summed to tell
    // which outer shell each cavity stays in.
    static long cavityWindingFaceCount();
    // Empties this geometry and copies the source into it.
    void assign(const GmGeom &source);
    // Drops everything this geometry holds (its storage included) and takes
    // the source's elements over without copying; the source is left empty.
    // The booleans build into a fresh geometry and hand it over this way,
    // so memory follows the result, not the history of operations.
    void takeOver(GmGeom &&source);
    // Element records held, live or removed: what the geometry's memory
    // grows with.
    size_t storedRecords() const;
    // Whether half as many records again are held as when it was made or
    // last compacted: an edit in place flags what it removes and adds
    // records, and memory would follow the history of its edits. Compacting
    // copies every live record: asked sooner (a chain's steps each remake
    // a face that holds every earlier hole), it is a copy of the whole
    // solid every few steps.
    bool holdsRemovedRecords() const { return storedRecords() > m_recordsMade + m_recordsMade / 2; }
    // Gives the records of removed elements back: the live ones are moved
    // into fresh stores in their order, shells, solids and the check held
    // as they were (smoothing groups renumbered, as a copy does).
    void compact();
    // Gives back the memory its stores hold beyond their records: a
    // boolean's result is complete when made and may stay for long.
    void releaseSpareRoom() noexcept;
    // Room in the element lists and record stores for about this many to be
    // added (a closed surface uses each edge twice; a face has one loop):
    // what a builder that knows the size of what it makes tells first. Each
    // store then takes one block for them, a large one that goes back to be
    // reused by the next result of about the same size.
    void reserve(size_t nodes, size_t faces, size_t edgeUses);
    // The same where the faces have more loops than one each (holes): the
    // loops beyond the faces' count would otherwise fill chunks of their own,
    // in fresh memory each time.
    void reserve(size_t nodes, size_t faces, size_t edgeUses, size_t loops);

    // A boolean's result is checked in full as it is made, and so is an
    // operand the first time a boolean takes it. Each carries what the
    // check found for as long as nothing in it changes (any builder,
    // removal, move or shell rebuild lets it go; a copy takes it along), so
    // that a chain of booleans, each taking the one before as operand, or a
    // tool used again and again, is not walked whole again to be checked.
    void certify(double volume, double area);
    // Null once anything changed since it was certified, or it never was.
    const GmCheckedMeasures *certified() const;
    // What a boolean edits in place puts back when it refuses: the check
    // and the cavity placings A held, which hold again once what the try
    // added is taken away (it took nothing of A away).
    struct CheckState;
    std::shared_ptr<const CheckState> checkState() const;
    void restoreCheckState(const CheckState &state);
    // A boolean that edits this geometry in place cuts at the finest of the
    // operands' and the pair's tolerances: the geometry takes it.
    void refineTolerance(double tolerance);
    // The highest smoothing group a face uses, as far as this geometry
    // counted them (a result taken over counts them; a step in place adds
    // the other operand's as new ones).
    uint32_t groupCount() const { return m_groupCounter; }
    // The cavity placings no longer hold: the shells changed in place.
    void dropCavityPlacements() { m_cavityPlacements = CavityPlacements(); }
    // The index of its faces' boxes an edit in place made or kept up
    // (GmFaceIndex.h): null once anything changed since it was kept, as
    // the check above.
    std::shared_ptr<GmFaceBoxIndex> faceIndex() const;
    // Keeps the index as the geometry now stands.
    void keepFaceIndex(std::shared_ptr<GmFaceBoxIndex> index);

    // ---- booleans ----
    // Each leaves the result in this geometry (the receiver, A) and returns
    // it; B is left as it was. A request that cannot give a sound result
    // throws GmOperationFailed (or GmInternalError) and leaves A unchanged.
    GmGeom *intersect(GmGeom *b);
    GmGeom *subtract(GmGeom *b);
    GmGeom *unite(GmGeom *b);
    // The same as new geometries, both operands left as they are: for a
    // caller that keeps A (a part cut in several ways), which would
    // otherwise copy A whole only to have the copy's content replaced.
    std::unique_ptr<GmGeom> intersected(const GmGeom &b) const;
    std::unique_ptr<GmGeom> subtracted(const GmGeom &b) const;
    std::unique_ptr<GmGeom> united(const GmGeom &b) const;
    // Both geometries cut along each other and kept apart.
    GmGeom *combine(GmGeom *b);
    // B's elements move into A; coincident faces are fused into one that
    // both solids use; shells are rebuilt two-sided.
    GmGeom *glue(GmGeom *b);
    bool canInteract(const GmGeom *b) const;

    double tolerance() const { return m_tolerance; }
    double tolerance2() const { return m_tolerance2; }
    const GmBox &extent() const { return m_extent; }
    // The box of the live nodes, exactly (not widened): kept up as nodes
    // come and go, walked anew only once a node that stood on one of its
    // sides was the last there to go. A boolean frames its operands by it:
    // an edit of a long chain's solid would otherwise walk all of it.
    const GmBox &nodeBox() const;

    // ---- builders ----
    // With lookup, the first live node closer than the tolerance is returned
    // (found set); the search goes through a hash grid, never a linear scan.
    GmNode *add_node(const Vec3 &p, bool mark = true, bool *found = nullptr, bool lookup = true);
    GmEdge *add_edge(GmNode *a, GmNode *b, bool mark = true, bool lookup = true, bool refuseShort = false);
    // The sequence is cut into loops wherever two consecutive nodes are not
    // joined by an edge (build_loops).
    GmFace *add_face(const std::vector<GmNode *> &nodes, bool mark = true);
    // One loop per sequence; missing edges are added (mark 1).
    GmFace *add_face_loops(const std::vector<std::vector<GmNode *>> &loops, bool mark = true);
    // The same with the edges of each loop where the caller knows them
    // (edges[l][i] joins node i and the next of loop l): a null one is
    // looked up or added as above and written back, so that the caller can
    // hand it to the other face of the edge. Returns how many were looked up.
    GmFace *add_face_loops(const std::vector<std::vector<GmNode *>> &loops, std::vector<std::vector<GmEdge *>> &edges,
                           bool mark, size_t &lookedUp);
    // The same for a copy of `planeOf`, loop for loop and corner for corner,
    // each at the very position of its source's: its plane and loop areas
    // are taken from that face rather than summed over the corners again
    // (computed as usual where `planeOf` is null or has no plane worked
    // out; `planeCopied` tells which).
    GmFace *add_face_loops(const std::vector<std::vector<GmNode *>> &loops, std::vector<std::vector<GmEdge *>> &edges,
                           bool mark, size_t &lookedUp, const GmFace *planeOf, bool &planeCopied);
    GmFace *add_triangle(GmNode *a, GmNode *b, GmNode *c, bool mark = true);
    GmFace *add_polygon(int n, GmNode *const *nodes, bool mark = true);
    GmFace *clone_face(GmFace *f);
    // For two triangles sharing e: replaces them by the two triangles on the
    // other diagonal and returns the second; null for any other faces.
    virtual GmFace *flip_edge(GmFace *f1, GmFace *f2, GmEdge *e);
    GmShell *new_shell();
    GmLoop *new_loop(GmFace *f);
    GmEdgeRef *new_edge_ref(GmEdge *e, GmLoop *l, bool reversed);
    GmFaceRef *add_face_use(GmShell *shell, GmFace *face, int side);
    GmSolid *insert(GmShell *shell);
    GmSolid *new_solid();
    void add_shell_to_solid(GmSolid *solid, GmShell *shell);
    // Rebuilds shells from face connectivity and makes solids:
    // mode 0 two-sided, keeping shells of positive volume; mode 1 one-sided on
    // the back side, where each negative shell (a cavity) joins the smallest
    // positive shell around it; mode 3 one-sided on the front side. Returns
    // the number of solids made. `planesCurrent` skips recomputing every face
    // plane first, for a geometry just built whose nodes have not moved.
    // `carry` (a boolean's result) tells how its faces stand to those of
    // its certified operand A, so that cavities the cut left alone keep
    // their place at the cost of what the cut changed (GmShellBuilder.h).
    int build_solids(int mode = 0, bool planesCurrent = false, const GmCavityCarry *carry = nullptr);

    // How the last shell build placed its cavities: for each cavity and
    // each outer shell it was asked about, the shell's winding number about
    // each point of the cavity it asked, in the order asked. Held for as
    // long as nothing changes (a boolean whose result keeps a cavity face
    // for face works the new outer shells' winding numbers out from these
    // and the faces its cut took away and made); a copy does not take it
    // along.
    struct CavityVotes {
        const GmShell *cavity = nullptr;
        const GmShell *outer = nullptr;
        std::vector<int> windings;
    };
    struct CavityPlacements {
        bool held = false;
        std::vector<CavityVotes> cavities;
        uint64_t revision = 0;
    };
    // Null unless the geometry is certified and nothing changed since its
    // shells were built.
    const CavityPlacements *cavityPlacements() const;
    // After removals that leave the shells that remain as they were (thin
    // cavities taken out, elements without uses purged): the placements
    // still hold.
    void keepCavityPlacements();

    // ---- removal ----
    void remove_node(GmNode *n);
    void remove_edge(GmEdge *e);
    void remove_face(GmFace *f);
    void remove_solid(GmSolid *s);
    void remove_dangling(int what);
    void retireSolids();
    // Drops removed elements from the live lists (their records stay).
    void purge();
    // The same where the elements removed since the last purge are known:
    // each is sought by its id (the lists are in the order of their ids),
    // and what stays is moved up, not looked at one by one. A list that
    // holds removed elements beyond those is purged whole.
    void purge(std::vector<GmNode *> nodes, std::vector<GmEdge *> edges, std::vector<GmFace *> faces);
    // Removes every element.
    void clear();

    // ---- geometry ----
    void set_position(GmNode *n, const Vec3 &p);
    void transform(const Mat3 &m, const Vec3 *t = nullptr);
    void translate(const Vec3 &t);
    void compute_bbox();
    const GmBox &get_bbox();
    // Recomputes every face plane and loop area.
    void update();
    double volume();  // sum over the shells of all solids
    double area();    // sum of face areas
    void mergeSolids();

    // ---- element lists (live elements, creation order) ----
    std::vector<GmNode *> liveNodes() const;
    std::vector<GmEdge *> liveEdges() const;
    std::vector<GmFace *> liveFaces() const;
    std::vector<GmSolid *> liveSolids() const;
    int nodeCount() const { return m_liveNodes; }
    int edgeCount() const { return m_liveEdges; }
    int faceCount() const { return m_liveFaces; }
    int solidCount() const { return m_liveSolids; }
    int shellCount() const;
    // Every element's id is below this: a table by id needs no more room.
    uint32_t idLimit() const { return m_nextId; }

    // Faces and edges made by splitting or cloning.
    std::vector<GmBaseElm *> &split_pieces() { return m_splitPieces; }
    void release_pieces();

    // ---- element registry ----
    // Links a (of this geometry) and b (of other) as mates and records each
    // in its geometry's registry.
    void register_pair(GmBaseElm *a, GmGeom &other, GmBaseElm *b);
    // a becomes its own mate and is recorded.
    void register_self(GmBaseElm *a);
    // Clears the mates of the registered elements, removes registered solids,
    // and faces without shell use, edges without loop use and nodes without
    // edges; survivors lose their mark. Empties the registry when `clear`.
    void clean_registry(bool clear);
    const std::vector<GmBaseElm *> &registry() const { return m_registry; }

    // Smoothing groups are renumbered per geometry on copy, so the 22-bit
    // group field never overflows in long sessions.
    uint32_t nextGroup() { return ++m_groupCounter; }

private:
    friend class GmShellBuilder;
    void register_in_grid(GmNode *n);
    void unregister_from_grid(GmNode *n);
    void build_grid();
    uint64_t gridKey(int64_t ix, int64_t iy, int64_t iz) const;
    void init();
    void copyFrom(const GmGeom &source, bool unlink);
    void swapContents(GmGeom &other);

    double m_tolerance;
    double m_tolerance2;
    GmBox m_extent;
    GmBox m_bbox;
    bool m_bboxValid = false;
    // nodeBox(), and how many live nodes stand on each of its sides (min x,
    // y, z, then max): where one goes to none, the box may shrink.
    struct NodeBox {
        GmBox box;
        uint32_t onSide[6] = {};
        bool valid = false;
        void add(const Vec3 &p);
        void remove(const Vec3 &p);
    };
    mutable NodeBox m_nodeBox;
    uint32_t m_nextId = 1;
    uint32_t m_groupCounter = 0;
    size_t m_recordsMade = 0;  // stored records when made, taken over or compacted
    // Bumped by everything that changes the elements or where they stand.
    uint64_t m_revision = 0;
    struct Certificate {
        GmCheckedMeasures measures;
        uint64_t revision = 0;
        uint32_t nextId = 0;  // 0: none
    } m_certificate;
    CavityPlacements m_cavityPlacements;
    struct HeldFaceIndex {
        std::shared_ptr<GmFaceBoxIndex> index;
        uint64_t revision = 0;
        uint32_t nextId = 0;  // 0: none
    } m_faceIndex;

    GmStore<GmNode> m_nodeStore;
    GmStore<GmEdge> m_edgeStore;
    GmStore<GmFace> m_faceStore;
    GmStore<GmSolid> m_solidStore;
    GmStore<GmLoop> m_loopStore;
    GmStore<GmEdgeRef> m_edgeRefStore;
    GmStore<GmFaceRef> m_faceRefStore;
    GmStore<GmShell> m_shellStore;

    std::vector<GmNode *> m_nodes;
    std::vector<GmEdge *> m_edges;
    std::vector<GmFace *> m_faces;
    std::vector<GmSolid *> m_solids;
    std::vector<GmSolid *> m_retiredSolids;
    std::vector<GmBaseElm *> m_splitPieces;
    std::vector<GmBaseElm *> m_registry;
    int m_liveNodes = 0;
    int m_liveEdges = 0;
    int m_liveFaces = 0;
    int m_liveSolids = 0;

    double m_gridCell;
    // Built at the first lookup: geometries filled without lookups (copies,
    // boolean results) never pay for it.
    bool m_gridBuilt = false;
    // A cell holds a node or two: inline, without a block of its own each.
    std::unordered_map<uint64_t, GmSmallList<GmNode *, 2>> m_grid;
};

}  // namespace solvane
