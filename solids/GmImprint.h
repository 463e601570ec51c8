#pragma once
// Imprint of intersecting solids, built soundly: the faces of
// both geometries are cut along their intersection so that the pieces of A
// and of B meet along shared edges, node for node.
//
// Faces that no face of the other operand comes near are set aside first,
// whole (GmWholeFaces): nothing can cut them. The nodes of the other faces
// and every intersection point go into one vertex pool that merges points
// closer than the tolerance, so that a point found from A's side and from
// B's side is one node; the corners of the holes of a face of many holes
// that lie off the other operand's box go in without a lookup, as nothing
// the imprint adds comes within a tolerance of them. Candidate face pairs come
// from the octree. A face pair in general position is cut along
// the overlap of the two sections with the other face's plane (vertex
// signs against the tolerance, on-plane vertices perturbed to the positive
// side); a coplanar pair is cut along each other's edges. Each cut face is
// then rebuilt as the planar arrangement of its boundary and its cuts:
// segments are split at every pool node on them and at their crossings,
// regions are traced with the interior on the left, holes are given to the
// smallest region around them, and the regions inside the original face
// become the pieces. A last pass puts into every piece edge the cut nodes
// lying on it, so that no T-junction remains.
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "solids/GmGeom.h"
#include "solids/GmLargeAllocator.h"
#include "solids/GmWindingTree.h"
#include "solids/SolvaneExport.h"

namespace solvane {

class GmFaceBoxIndex;

class SOLVANE_API GmVertexPool {
public:
    explicit GmVertexPool(double tolerance);
    // The index of the first point closer than the tolerance, or a new one.
    int add(const Vec3 &p);
    const Vec3 &operator[](int i) const { return m_points[static_cast<size_t>(i)]; }
    int size() const { return static_cast<int>(m_points.size()); }
    double tolerance() const { return m_tol; }
    // Drops the lookup grid: no point can be added after it.
    void freeze();
    // Room for this many points without growing the grid on the way.
    void reserve(size_t points);
    // Moves point i (lookups find it where it now stands).
    void move(int i, const Vec3 &p);
    // A new point that lookups do not find until it moves: one the caller
    // knows stands far off every point added before or after it (a corner
    // of a hole that no cut comes near), which a lookup could only find
    // itself. Its index follows the points before it, as add() would give.
    int addApart(const Vec3 &p);
    // Whether point i stands where the one add() that made it put it: no
    // later add() found it and it never moved.
    bool once(int i) const { return m_claims[static_cast<size_t>(i)] == 1; }
    // Starts reading the grid where a lookup of p begins (no effect on what
    // add() returns).
    void prefetch(const Vec3 &p) const;

private:
    uint64_t key(int64_t x, int64_t y, int64_t z) const;
    uint64_t keyOf(const Vec3 &p) const;
    // The cell of a coordinate along one axis.
    int64_t cellOf(double v) const;
    // The first point of the cell chain under the key, or -1.
    int head(uint64_t key) const;
    void link(uint64_t key, int id);
    // The slot of the cell `key` (claimed for it when it has none), growing
    // the table first when it is half full.
    size_t claimSlot(uint64_t key);
    void grow(size_t slots = 0);
    double m_tol;
    double m_tol2;
    double m_cell;
    double m_perCell;  // 1 / m_cell
    std::vector<Vec3, GmLargeAllocator<Vec3>> m_points;
    // The lookup grid as flat arrays, not a node map with a vector per
    // cell: an imprint adds a point per node of both operands, and a
    // node-based map pays an allocation and a cache miss for each.
    // Open addressing on the cell key; the points of one cell are chained
    // through m_next.
    struct Slot {
        uint64_t key = 0;
        int head = -1;  // -1: free slot
    };
    std::vector<Slot, GmLargeAllocator<Slot>> m_slots;  // key and head side by side: one cache line per probe
    std::vector<int> m_next;    // per point: the next point of its cell, or -1
    std::vector<uint8_t> m_claims;  // per point: 1 as made, 2 once found again or moved
    size_t m_slotsUsed = 0;
};

// A face of an operand as loops of pool indices.
struct SOLVANE_API GmPolyFace {
    std::vector<std::vector<int>> loops;
    Vec3 normal;
    double d = 0.0;
    GmBox box;
    int operand = 0;
    uint32_t attributes = 0;
    uint32_t group = 0;
    uint8_t mark = 1;
    uint32_t sourceId = 0;  // id of the face it came from
    // Index of its cuts and coplanar faces in the imprint's side table, or
    // -1 while nothing met it. Most faces of a large pair meet nothing: the
    // two lists live apart so that the record, one per input face, stays at
    // two cache lines.
    int32_t met = -1;
};

// What the other operand left on a face: cut segments (pool indices) and
// the faces of the other operand coplanar with it.
struct SOLVANE_API GmFaceMeetings {
    std::vector<std::pair<int, int>> cuts;
    std::vector<int> coplanar;
};

// A piece's loops, the outer first, read in place wherever they are held:
// lists of their own (a face's, or a piece's that a pass changed), or runs
// of the imprint's store of cut pieces' loops.
class SOLVANE_API GmLoopsView {
public:
    class Loop {
    public:
        Loop(const int *ids, size_t n) : m_ids(ids), m_n(n) {}
        const int *begin() const { return m_ids; }
        const int *end() const { return m_ids + m_n; }
        const int *data() const { return m_ids; }
        size_t size() const { return m_n; }
        int operator[](size_t k) const { return m_ids[k]; }
        int front() const { return m_ids[0]; }
        int back() const { return m_ids[m_n - 1]; }

    private:
        const int *m_ids;
        size_t m_n;
    };
    class iterator {
    public:
        iterator(const GmLoopsView *v, size_t k) : m_v(v), m_k(k) {}
        Loop operator*() const { return (*m_v)[m_k]; }
        iterator &operator++()
        {
            ++m_k;
            return *this;
        }
        bool operator!=(const iterator &o) const { return m_k != o.m_k; }

    private:
        const GmLoopsView *m_v;
        size_t m_k;
    };

    explicit GmLoopsView(const std::vector<std::vector<int>> &lists) : m_lists(&lists), m_count(lists.size()) {}
    GmLoopsView(const int *ids, const uint32_t *starts, size_t count) : m_ids(ids), m_starts(starts), m_count(count) {}

    size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    Loop operator[](size_t k) const
    {
        if (m_lists) {
            const std::vector<int> &l = (*m_lists)[k];
            return Loop(l.data(), l.size());
        }
        return Loop(m_ids + m_starts[k], m_starts[k + 1] - m_starts[k]);
    }
    Loop front() const { return (*this)[0]; }
    iterator begin() const { return iterator(this, 0); }
    iterator end() const { return iterator(this, m_count); }
    // The loops as lists of their own (what a pass that changes them and
    // the soup of a result take).
    std::vector<std::vector<int>> lists() const
    {
        std::vector<std::vector<int>> out;
        out.reserve(m_count);
        for (size_t k = 0; k < m_count; ++k) {
            const Loop l = (*this)[k];
            out.emplace_back(l.begin(), l.end());
        }
        return out;
    }

private:
    const std::vector<std::vector<int>> *m_lists = nullptr;
    const int *m_ids = nullptr;
    const uint32_t *m_starts = nullptr;
    size_t m_count = 0;
};

// The loops of the pieces the arrangements cut, one run after another:
// a cut face's pieces took a list per loop and one more per piece, and
// most of them belong to pieces the operation drops.
struct SOLVANE_API GmPieceLoops {
    std::vector<int> ids;
    std::vector<uint32_t> loopStart{0};  // per loop where its ids start, and the end of the last
};

// A piece of a face after the imprint.
struct SOLVANE_API GmPiece {
    // Its own lists of loops (outer loop first, holes after), when it holds
    // them: see sharesFace and storedLoops for the other two places.
    std::vector<std::vector<int>> loops;
    int face = 0;                         // index of its GmPolyFace (own operand)
    // A face nothing cut is its own piece: its loops are the face's and are
    // not copied (loops stays empty) until a pass changes them.
    bool sharesFace = false;
    // A piece an arrangement cut keeps its loops in the imprint's store
    // (GmPieceLoops) from loop firstLoop on, storedLoops of them, until a
    // pass changes them; 0: it holds them itself or shares its face's.
    uint32_t firstLoop = 0;
    uint32_t storedLoops = 0;
    // Per loop, 1 for a hole of the face that no cut came near, given to
    // the piece node for node: its points are the face's and stay, so the
    // faces around that hole need not be made again. Empty: no such loop.
    std::vector<uint8_t> asInFace;

    bool loopAsInFace(size_t li) const { return li < asInFace.size() && asInFace[li] != 0; }
    // Its loops, read where they are: `f` is its face, `store` the
    // imprint's store of cut pieces' loops.
    GmLoopsView loopsIn(const GmPolyFace &f, const GmPieceLoops &store) const
    {
        if (storedLoops > 0) {
            return GmLoopsView(store.ids.data(), store.loopStart.data() + firstLoop, storedLoops);
        }
        return GmLoopsView(sharesFace ? f.loops : loops);
    }
};

// The faces of an operand that no face of the other comes near: nothing
// cuts them, so each is whole in any result, on one side of the other
// operand's surface. Most faces of a large pair are such; they are kept as
// flat loops of point ids, not as a record and a piece each, and a point
// only they use is not put in the pool (it gets an id below zero).
struct SOLVANE_API GmWholeFace {
    uint32_t firstLoop = 0;  // index of its first loop in loopStart
    uint32_t attributes = 0;
    uint32_t group = 0;
    uint8_t mark = 1;
    // Its loops are the source face's, node for node (nothing repeated or
    // too short was dropped): a result that keeps it keeps that face.
    bool verbatim = false;
    // Its box misses the other operand's: it lies on the other operand's
    // outside, a margin away, and so does every point of it.
    bool outside = false;
    // Outside, and no point of it is one of a face the imprint read: no
    // piece shares a point with it.
    bool apart = false;
    const GmFace *source = nullptr;
};

struct SOLVANE_API GmWholeFaces {
    std::vector<GmWholeFace> faces;
    std::vector<uint32_t> loopStart{0};  // per loop where its ids start, and the end of the last
    std::vector<int> ids;
    // Per id: for a verbatim face, the id of its source's edge that leaves
    // that corner (the use's edge), read as the source was walked, so that
    // the result can hand edges between neighbours without walking the
    // source again; 0 for the other faces.
    std::vector<uint32_t> edgeIds;

    size_t size() const { return faces.size(); }
    size_t loopCount(size_t face) const
    {
        const size_t end = face + 1 < faces.size() ? faces[face + 1].firstLoop : loopStart.size() - 1;
        return end - faces[face].firstLoop;
    }
    // The ids of a face's loop `k` (the outer loop first) as [begin, end).
    const int *loopBegin(size_t face, size_t k) const { return ids.data() + loopStart[faces[face].firstLoop + k]; }
    const int *loopEnd(size_t face, size_t k) const { return ids.data() + loopStart[faces[face].firstLoop + k + 1]; }
    // All the ids of a face, loop after loop.
    const int *idsBegin(size_t face) const { return loopBegin(face, 0); }
    const int *idsEnd(size_t face) const { return loopEnd(face, loopCount(face) - 1); }
};

// Whole faces a boolean keeps nothing of, left out of GmWholeFaces: those
// lying outside the other operand's box (GmWholeFace::outside) that are
// triangles of the operand's own nodes alone (no point of them in the
// pool), where the operation drops what lies outside the other operand
// (an intersection, B of a difference). Copied as whole faces they were
// most of what an intersection of a large operand with a small one cost.
// The inside tests still count them (a ray from inside the other operand
// may cross them), from their corners.
struct SOLVANE_API GmFarTriangles {
    struct Triangle {
        GmBox box;  // of its corners, relative to the imprint's origin
        const GmFace *source = nullptr;
        // How many whole faces came before it among the operand's faces
        // (to tell them in the order the operand has them).
        uint32_t wholeBefore = 0;
    };
    std::vector<Triangle> triangles;

    size_t size() const { return triangles.size(); }
    const GmBox &boxOf(size_t t) const { return triangles[t].box; }
};

// A record per input face and about one piece per face: the arrays that
// reach megabytes on large pairs.
using GmPolyFaces = std::vector<GmPolyFace, GmLargeAllocator<GmPolyFace>>;
using GmPieces = std::vector<GmPiece, GmLargeAllocator<GmPiece>>;

// How the T-junction search of a cut walks its grid for an edge: by
// default it reads every cell of the edge's box where those hold few nodes
// and follows the edge through a finer grid elsewhere; tests force either
// walk everywhere (the results must not differ).
enum class GmCutNodeWalk { Chosen, WholeBoxes, AlongEdges };
SOLVANE_API void set_cut_node_walk(GmCutNodeWalk walk);

// Cut faces of a few corners that chains of cuts cross from side to
// side are arranged without the general graph, to the same pieces; tests
// turn that off to compare, and count the faces of the whole process that
// took it.
SOLVANE_API void set_direct_arrangement(bool on);
SOLVANE_API long faces_arranged_directly();

// Whole faces the imprints of the whole process copied (GmWholeFaces), far
// triangles not counted: what a boolean pays for the faces nothing cuts.
SOLVANE_API long whole_faces_copied();
// Faces the inside tests of all imprints looked at (each call reads the
// operand's faces, every box once against all its points): the work of
// their rays, which points clear of the operand's faces do not take.
SOLVANE_API long inside_test_face_visits();
// Of those, the faces of A left in place (an edit in place's solid so far).
SOLVANE_API long inside_test_left_face_visits();
// Face boxes whose cells the searches for the faces near the other operand
// (of all imprints of the process) worked out on their grids: once for
// each face of A about the other operand's box and at most twice for each
// of B's, however many of A's faces that is (most of a large operand cut
// by a larger tool).
SOLVANE_API long near_search_boxes_ranged();
// The T-junction searches of the whole process, as chosen (not forced):
// the edges they were asked about near the cut, and the cut nodes' boxes
// they read for those (what the search costs).
SOLVANE_API long cut_node_edges_asked();
SOLVANE_API long cut_node_boxes_read();
// The edges whose cells those searches read (forced walks included): an
// edge asked about again, from the piece on its other side, takes the
// nodes the first search found in its box.
SOLVANE_API long cut_node_edges_searched();
// Node uses of A's faces that the imprints of the whole process read
// again, past their first reading, to take the faces that share a corner
// with what a cut may change: the loops about B, whose nodes' faces are
// looked up; not every loop of a face of many holes for its box, nor every
// face read about B to table it again with those taken.
SOLVANE_API long near_neighbour_uses_read();
// Node uses of the holes of faces that the imprints of the whole process
// met with the plane of the other face of a pair: a face of many holes
// has those about the other face read, not all of them for every pair.
SOLVANE_API long pair_hole_uses_read();
// Uses of A's faces that the imprints of the whole process read and keyed
// by their node (the uses of the holes off B's box on a face of many holes
// are read for their boxes only and go to the pool without a lookup).
SOLVANE_API long operand_a_uses_keyed();
// Faces of A left in place whose boxes the rays of the inside tests of the
// whole process passed (each read to tell whether the ray crosses it).
SOLVANE_API long left_faces_rays_passed();

class SOLVANE_API GmImprint {
public:
    // The imprint works about the centre of both operands' nodes, with the
    // tolerance of the size of where they meet (the overlap of their boxes;
    // GmGeom::ToleranceFor), so that nothing depends on where the pair
    // stands, and a small operand beside a large one keeps its shape: the
    // pool holds coordinates relative to origin(). run() makes it finer
    // where an operand's faces near the cut have shorter edges than it
    // keeps (keepNearFeatures).
    // `toleranceScale` coarsens the tolerance for a second try, or makes it
    // finer (no finer than the doubles where the pair stands tell apart).
    GmImprint(GmGeom &a, GmGeom &b, double toleranceScale = 1.0);

    const Vec3 &origin() const { return m_origin; }
    double tolerance() const { return m_tol; }
    // The pair's own tolerance, which a try's scale made coarser or finer.
    double ownTolerance() const { return m_ownTol; }
    // Whether the operands' features near the cut made the tolerance finer
    // than where they meet asks for (known once run() has begun): the
    // operand whose edge did (0 or 1, -1 for neither) and that edge.
    // `atLimit` when a coarser try would take the same tolerance.
    struct FeatureBound {
        int operand = -1;
        double edge = 0.0;
        bool atLimit = false;
    };
    const FeatureBound &featureBound() const { return m_featureBound; }
    // The tolerance is no coarser than this share of the shortest edge of
    // the faces near the cut, times the scale of a coarser try, up to
    // kFeatureLimit: the corners of a feature stay apart and its faces keep
    // their area.
    static constexpr double kFeatureShare = 0.125;
    static constexpr double kFeatureLimit = 0.25;
    // A point by id: a pool point, or (below zero) a point only whole faces use.
    const Vec3 &point(int id) const { return id >= 0 ? m_pool[id] : m_wholePoints[static_cast<size_t>(-1 - id)]; }
    // A point back where the operands stand.
    Vec3 world(int id) const { return point(id) + m_origin; }
    int wholePointCount() const { return static_cast<int>(m_wholePoints.size()); }
    // Where a result puts a point: a point that stands for one node of an
    // operand, as that node was taken in, which no cut found again and
    // nothing moved, is that node's position bit for bit (taken about the
    // origin and back it would move by a rounding, and step after step of
    // a chain the corners far from every cut would creep); any other point
    // is world(). Asked once the imprint has run.
    Vec3 resultPoint(int id) const;
    // Whether resultPoint() is a node's own position.
    bool atNode(int id) const;
    // The node of an operand a point stands for (the first taken in, where
    // more merged into it), or null for a point a cut made.
    const GmNode *nodeOf(int id) const
    {
        if (id < 0) {
            return m_wholeNodes[static_cast<size_t>(-1 - id)];
        }
        return static_cast<size_t>(id) < m_pointNodes.size() ? m_pointNodes[static_cast<size_t>(id)] : nullptr;
    }

    // Cuts both operands. Throws GmOperationFailed on data it cannot handle.
    void run();

    GmVertexPool &pool() { return m_pool; }
    GmPolyFaces &faces(int operand) { return m_faces[operand]; }
    GmPieces &pieces(int operand) { return m_pieces[operand]; }
    const GmWholeFaces &wholeFaces(int operand) const { return m_whole[operand]; }
    // Asked before run(): the operand's whole faces outside the other
    // operand that are triangles of its own nodes alone go to
    // farTriangles() instead (the operation keeps none of them).
    void dropFarTriangles(int operand) { m_dropFar[operand] = true; }
    const GmFarTriangles &farTriangles(int operand) const { return m_far[operand]; }
    // Asked before run() by an edit of A in place, which keeps what it
    // does not change: A's faces whose boxes lie off the other operand's
    // by more than the margin (GmWholeFace::outside, of plain loops, with
    // area) are left where they are, neither read nor kept as whole faces;
    // the inside tests find those their rays pass through the index.
    void leaveFarFacesOfA(std::shared_ptr<const GmFaceBoxIndex> index);
    // How many of the operand's faces were so left (only A's may be).
    size_t leftFaceCount(int operand) const { return operand == 0 && m_leftIndex ? m_leftCount : 0; }
    // Whether a face of A was so left.
    bool leftInPlace(const GmFace *f) const;
    // The operand's faces that came near the other (every one, those
    // dropped as degenerate included): what a result keeps no copy of.
    const std::vector<const GmFace *> &nearSources(int operand) const { return m_nearSources[operand]; }
    // The face each of the operand's faces (GmPolyFace) was read from, by
    // index: kept when the work is released.
    const std::vector<const GmFace *> &polySources(int operand) const { return m_polySources[operand]; }
    // Whether two nodes of A became one point of the pool.
    bool nodesOfAMerged() const { return m_nodesOfAMerged; }
    // The loops of a piece of the operand (its face's when it shares them).
    GmLoopsView loopsOf(int operand, const GmPiece &piece) const
    {
        return piece.loopsIn(m_faces[operand][static_cast<size_t>(piece.face)], m_pieceLoops);
    }
    // The piece's loops as lists of its own, taken out of its face or the
    // store first if they are there: for a pass that changes them.
    std::vector<std::vector<int>> &ownLoops(int operand, GmPiece &piece);
    // The piece's loops as lists, for a result's soup: moved out of the
    // piece (or its face, the face's only piece), copied out of the store.
    std::vector<std::vector<int>> takeLoops(int operand, GmPiece &piece);
    // Undirected pool edges that lie on the other operand's surface.
    bool isCutEdge(int a, int b) const;
    static uint64_t edgeKey(int a, int b);

    // Point strictly inside a piece (its plane is that of its face).
    Vec3 interiorPoint(const GmPiece &piece, const GmPolyFace &face) const;
    // Point strictly inside a whole face.
    Vec3 interiorPointOfWhole(int operand, size_t face) const;
    // Whether a point of the face's plane lies inside the face (strictly).
    bool insideFace(const GmPolyFace &face, const Vec3 &p) const;
    // Winding number of the operand's original surface about p.
    double winding(int operand, const Vec3 &p) const;
    // The same by the signed crossings of a ray along +x, or nothing when
    // the ray passes too close to an edge or a face to tell.
    std::optional<int> rayWinding(int operand, const Vec3 &p) const;
    // The same along +y (axis 1) or +z (axis 2): asked where the ray along
    // x passed too close to an edge or a face, before the solid angles of
    // every face are summed.
    std::optional<int> rayWindingAlong(int axis, int operand, const Vec3 &p) const;
    template <int Axis>
    std::optional<int> rayWindingOn(int operand, const Vec3 &p) const;
    // Whether p lies inside the operand's surface.
    bool inside(int operand, const Vec3 &p) const;
    // The same for several points at once (1: inside), in one pass over
    // the operand's faces. Where more than kWindingsSummedWhole rays cannot
    // tell, those points are asked of a tree of the faces (GmWindingTree),
    // which sums the near faces one by one.
    std::vector<uint8_t> insideEach(int operand, const std::vector<Vec3> &points) const;
    static constexpr size_t kWindingsSummedWhole = 16;
    // Faces whose solid angle about a point the inside tests have summed,
    // one by one: what they cost where rays cannot tell.
    size_t solidAnglesSummed() const { return m_solidAnglesSummed; }
    int pairCount() const { return m_pairs; }
    // Searches for the pairs of faces to cut that took a tree of B's faces
    // rather than a grid (faces of very different sizes).
    int pairTreeSearches() const { return m_pairTreeSearches; }
    // Element pairs compared while arranging the cut faces: near linear in
    // the cuts, however they crowd a face.
    size_t arrangeTests() const { return m_arrangeTests; }
    // Boundary and cut segments the arrangements of cut faces took in.
    size_t arrangedSegments() const { return m_arrangedSegments; }
    // The faces of the other operand coplanar with a face (by its index).
    const std::vector<int> &coplanarOf(int operand, int face) const;
    // The first of those (in their order) whose plane p lies on, within the
    // tolerance, and which holds p; -1 for none. Asked for the pieces of
    // one face after another: a face with many coplanar faces gets an index
    // of their boxes, kept while its pieces are asked about.
    int coplanarFaceAt(int operand, int face, const Vec3 &p);
    // Lets the faces, pieces and cuts go once what is kept has been copied
    // out; the pool's points and the whole faces stay.
    void releaseWork();

private:
    // With the origin and tolerance of the pair's frame.
    struct Start {
        Vec3 origin;
        double tolerance;  // of this try
        double own;        // of the pair
    };
    GmImprint(GmGeom &a, GmGeom &b, const Start &start);
    // The faces of an operand as flat arrays, read from its topology once
    // (on a large operand every walk through it misses the cache): the id
    // of each use's node, loop by loop, and the nodes by id.
    struct FaceTable {
        std::vector<uint32_t> faceLoops{0};  // per face where its loops start, and the end
        std::vector<uint32_t> loopUses{0};   // per loop where its uses start, and the end
        std::vector<uint32_t> nodeIds;       // per use
        std::vector<uint32_t> edgeIds;       // per use: its edge's id
        std::vector<const GmNode *> byId;    // per node id
        std::vector<GmBox> loopBoxes;        // per loop: the box of its corners, about the origin
        // Where nodes are keyed by the order the faces meet them: each
        // node's key by its id (until tableAlso() merges faces in).
        std::unordered_map<uint32_t, uint32_t> keys;
        // The holes of A's faces of many holes whose boxes miss B's
        // (m_aboutB): a cut never comes near them and they go to the
        // piece around them as they are (GmPiece::asInFace), so their
        // uses are not keyed: each holds kFarUse and an index into these,
        // and their corners go to the pool without a lookup
        // (GmVertexPool::addApart). A face drilled step after step of a
        // chain holds such a hole for most steps before.
        std::vector<const GmNode *> farNodes;
        std::vector<uint32_t> farNodeIds;  // the nodes' ids: a node a face read shares is its key's
        std::vector<Vec3> farPoints;       // about the origin
        // Per face: the shortest edge of its far holes, squared (HUGE_VAL:
        // none), which keepNearFeatures() takes as it takes the others'.
        std::vector<double> farEdge2;
    };
    static constexpr uint32_t kFarUse = 0x80000000u;
    static bool farUse(uint32_t entry) { return (entry & kFarUse) != 0; }
    // Whether a face's holes may be tabled apart (tableFaces): only while
    // nothing asked for every loop keyed (a face holding far holes that
    // the imprint keeps as a whole face, which reads them by key).
    bool m_holesApartInTable = true;
    // Tables a face of A of many loops, where A's far faces are left: its
    // plain holes whose boxes miss B's (m_aboutB) as far uses, the other
    // loops by key.
    void tableFaceApart(const GmFace *f, FaceTable &table, double &farEdge2);
    // The pool point of a use of the table (a key, or a far use), with
    // `nodeIds` the pool points by key and `farIds` by far use (-1: none
    // yet). `apart` counts the far corners added without a lookup.
    int poolIdOf(int operand, uint32_t entry, std::vector<int> &nodeIds, std::vector<int> &farIds, size_t &apart);
    // Fills live[0] first where A's far faces are left (the faces about
    // B only, in A's order).
    void findNearFaces(std::vector<GmFace *> (&live)[2], std::vector<uint8_t> (&near)[2]);
    void tableFaces(const std::vector<GmFace *> &live, int operand, double margin, std::vector<GmBox, GmLargeAllocator<GmBox>> &boxes,
                    GmBox &all, double &faceSize);
    void takeNeighboursOfNear(std::vector<GmFace *> &live, std::vector<uint8_t> &near, const GmBox &nearB);
    // The table of A's faces with `extra` (ascending ids, none of them
    // tabled) merged in by id, as tableFaces() would make it of all of
    // them: only the extra faces are read from A.
    void tableAlso(const std::vector<GmFace *> &live, const std::vector<GmFace *> &extra);
    // A face of A whose holes were tabled apart but that is kept whole
    // (read, yet near no face of B) is read by key: the table of A is then
    // made again with every hole keyed.
    void keyHolesOfWholeFaces(const std::vector<GmFace *> &live, const std::vector<uint8_t> &near);
    bool leaving(int operand) const { return operand == 0 && m_leftIndex != nullptr; }
    // Calls visit(face) for each face of A left in place whose box may meet
    // `box` (about the origin), and for a few more.
    template <typename Visit>
    void forLeftFaces(const GmBox &box, Visit &&visit) const;
    // The faces of A left in place, in A's order: made when every face's
    // solid angle is summed.
    const std::vector<const GmFace *> &leftFaces() const;
    // insideEach()'s pass over the faces left in place whose boxes the
    // rays from the points in `span` (null: not all finite) may meet:
    // visit(box, meets) for each, meets(p) its ray's crossing.
    template <int Dir, typename Visit>
    void visitLeftFaces(const GmBox *span, double margin, Visit &&visit) const;
    void addLeftSolidAngle(const GmFace *f, const Vec3 &p, double &total) const;
    void keepNearFeatures(const std::vector<uint8_t> (&near)[2]);
    void extract(const std::vector<GmFace *> &live, const std::vector<uint8_t> &near, int operand);
    void keepWhole(const GmFace *f, int operand, size_t face, std::vector<int> &nodeIds, std::vector<int> &wholeIds);
    // Takes a whole face as a far triangle when it is one (true), also one
    // without area, which is dropped as keepWhole() drops it.
    bool keepFar(const GmFace *f, int operand, size_t face, const std::vector<int> &nodeIds);
    // A far triangle's corners, relative to the origin as whole points
    // hold them, read from its source when an inside test comes near it
    // (most never are); false when it has no area, which leaves it out as
    // keepWhole() leaves such a face out.
    bool farCorners(int operand, size_t triangle, Vec3 (&corners)[3]) const;
    // The pool point of an operand's node.
    int addNode(const GmNode *node);
    void addNodesInFirstUseOrder(const std::vector<uint8_t> &near, int operand, std::vector<int> &nodeIds,
                                 std::vector<int> &farIds, size_t &apart);
    // Whether a face with this Newell sum (normal times twice the area)
    // has more area than a tolerance lets pass.
    static bool hasArea(const Vec3 &newellNormal, double tolerance);
    // The face pairs whose boxes meet in `search`, ascending in B for each
    // face of A.
    // B's boxes widened by `widen` first.
    void findPairs(const GmBox &search, std::vector<std::pair<int, int>> &pairs, double widen = 0.0) const;
    void meetFaces(const GmBox &search);
    // Lays faces tilted by a slight angle through a face of the other
    // operand's plane, within a few tolerances of it, into that plane.
    // `cutPairs` are the pairs to cut; true when a face moved. Throws when
    // such a face is left (the pair cannot be cut at this tolerance).
    bool snapNearCoplanar(const std::vector<std::pair<int, int>> &cutPairs, const GmBox &search);
    void intersectPair(int ia, int ib);
    // Cuts a coplanar pair along each other's edges; false when the two
    // are apart in their plane (nothing cut, nothing shared).
    bool coplanarPair(GmPolyFace &f, GmPolyFace &g);
    void arrange(int operand, int face);
    bool arrangeDirect(int operand, int face);
    // Adds the solid angle of the operand's face about p to total: its
    // records first, then its whole faces (index past the records), then
    // its far triangles.
    void addSolidAngle(int operand, size_t face, const Vec3 &p, double &total) const;
    void addFarSolidAngle(int operand, size_t triangle, const Vec3 &p, double &total) const;
    // The operand's faces as a winding tree takes them, in the order
    // addSolidAngle numbers them.
    std::vector<GmWindingTree::Face> windingFaces(int operand) const;
    void fixTJunctions();
    // The cut edges, gathered, made into their table by lower point.
    void tableCutEdges();
    GmFaceMeetings &meetingsOf(GmPolyFace &f);

    GmGeom &m_a;
    GmGeom &m_b;
    Vec3 m_origin;
    double m_tol;
    double m_ownTol;
    double m_scale = 1.0;
    FeatureBound m_featureBound;
    GmVertexPool m_pool;
    GmPolyFaces m_faces[2];
    GmPieces m_pieces[2];
    GmPieceLoops m_pieceLoops;  // of both operands' pieces
    GmWholeFaces m_whole[2];
    std::vector<const GmFace *> m_nearSources[2];
    std::vector<const GmFace *> m_polySources[2];
    bool m_nodesOfAMerged = false;
    FaceTable m_table[2];  // until the extraction
    // Per face of an operand, by its place among the live faces: whether its
    // box misses the other operand's (until the extraction).
    std::vector<uint8_t> m_outsideOther[2];
    bool m_dropFar[2] = {false, false};
    std::shared_ptr<const GmFaceBoxIndex> m_leftIndex;
    std::vector<uint32_t> m_readOfA;  // ids of A's faces read, ascending, where faces are left
    size_t m_leftCount = 0;
    // insideEach() of points a ray from which may meet a face.
    std::vector<uint8_t> insideEachOf(int operand, const std::vector<Vec3> &points) const;
    // The same by rays along one direction (0..2: +x, +y, +z; 3..5: -x,
    // -y, -z).
    template <int Dir>
    std::vector<uint8_t> insideEachAlong(int operand, const std::vector<Vec3> &points) const;
    // Its answers from each point's crossings (`winding`), those whose ray
    // along the axis `rayAxis` (-1: none of the positive axes) could not
    // tell (`unclear`) asked again by rays along the other positive axes,
    // then by the solid angles.
    std::vector<uint8_t> answers(int operand, int rayAxis, const std::vector<Vec3> &asked,
                                 const std::vector<int> &winding, const std::vector<uint8_t> &unclear) const;
    GmBox m_aboutB;  // B's faces' boxes, widened twice by the margin, where A's far faces are left
    // Each operand's faces' boxes together, about the origin and widened
    // past the tolerances its points may move by (findNearFaces): a ray
    // from a point beyond it on y, z or the far side of x meets none of
    // them (empty until then).
    GmBox m_facesAbout[2];
    mutable std::vector<const GmFace *> m_leftList;
    mutable bool m_leftListed = false;
    GmFarTriangles m_far[2];
    std::vector<Vec3> m_wholePoints;  // relative to origin(), as the pool's
    std::vector<const GmNode *> m_wholeNodes;  // per whole point: its node
    // Per pool point made for a node: that node (the first taken in, where
    // later ones merged with it); nullptr for points a cut made.
    std::vector<const GmNode *> m_pointNodes;
    std::vector<GmFaceMeetings> m_met[2];
    // The cut edges' keys as the arrangements make them (an edge once per
    // face it cuts), until the cut is done; then, by lower point, the upper
    // points of the distinct ones (m_cutStart[p] to m_cutStart[p + 1] in
    // m_cutUpper, ascending). A large cut asks about every edge of its
    // pieces: a scan of a few entries of a flat array, where a hash set cost
    // a node allocated per edge and a cache miss per question.
    std::vector<uint64_t> m_cutEdges;
    std::vector<uint32_t> m_cutStart;
    std::vector<uint32_t> m_cutUpper;
    std::vector<int> m_cutNodes;
    int m_pairs = 0;
    mutable int m_pairTreeSearches = 0;
    // Faces at a slight angle are laid into each other's planes at the
    // pair's own tolerance only: a coarser try takes them for coplanar.
    bool m_layIntoPlanes = true;
    struct CoplanarIndex;
    std::shared_ptr<CoplanarIndex> m_coplanarIndex;
    struct Arrangement;
    std::shared_ptr<Arrangement> m_arrangement;
    struct Crossings;
    std::shared_ptr<Crossings> m_crossings;
    mutable size_t m_solidAnglesSummed = 0;
    // Per whole face of an operand, the box of its outer loop, made by the
    // first inside test after the cut: the tests (four or more per boolean)
    // each pass over all the whole faces, and made them anew.
    mutable std::vector<GmBox> m_wholeBoxes[2];
    const std::vector<GmBox> &wholeBoxes(int operand) const;
    size_t m_arrangeTests = 0;
    size_t m_arrangedSegments = 0;
};

}  // namespace solvane
