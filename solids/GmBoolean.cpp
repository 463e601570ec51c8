#include "solids/GmBoolean.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <functional>
#include <cmath>
#include <map>
#include <iterator>
#include <limits>
#include <numeric>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "platform/SgHeap.h"
#include "solids/GmError.h"
#include "solids/GmFaceIndex.h"
#include "solids/GmHeal.h"
#include "solids/GmImprint.h"
#include "solids/GmPredicates.h"
#include "solids/GmShellBuilder.h"
#include "solids/GmTopology.h"
#include "solids/GmValidity.h"

namespace solvane {

namespace {
// On in every build: a result that fails the checker is reported as a
// failure at the request boundary, never handed out. Per thread: the
// setting in force is the caller's (a document's, through a scope).
thread_local bool g_validate = true;
// Shells RemoveSliverShells took out of results, in the whole process.
std::atomic<long> g_sliverShells{0};
// Operand checks: faces walked, and checks a certificate spared.
std::atomic<long> g_operandFacesChecked{0};
std::atomic<long> g_operandChecksSkipped{0};
std::atomic<long> g_wholeFacesClassified{0};
std::atomic<long> g_wholeEdgesLookedUp{0};
std::atomic<long> g_wholeFacesMadeAgain{0};
std::atomic<long> g_wholeFacePlanes{0};
std::atomic<long> g_aFacesRead{0};
std::atomic<long> g_aFacesRebuilt{0};
std::atomic<long> g_nearLoopsOfA{0};
std::atomic<long> g_inPlaceEdits{0};
std::atomic<long> g_inPlaceRecordsAdded{0};
std::atomic<long> g_inPlaceLoopsWorked{0};
std::atomic<long> g_inPlaceHolesHandedOver{0};
std::atomic<long> g_inPlaceShellUsesLooked{0};
std::atomic<long> g_inPlacePatchWalkUses{0};
std::atomic<long> g_inPlaceRecordsCompacted{0};
std::atomic<long> g_guardNodes{0};
std::atomic<long> g_guardOperandNodes{0};
std::atomic<long> g_guardLeftFacesPassed{0};
std::atomic<long> g_inPlaceRefusals{0};
std::atomic<bool> g_inPlaceOn{true};
std::atomic<bool> g_leaveFarFaces{true};
std::atomic<long> g_resultFaceGrids{0};
std::atomic<GmResultCheck> g_resultCheck{GmResultCheck::Chosen};

enum PieceClass { CLS_UNKNOWN, CLS_IN, CLS_OUT, CLS_ON_SAME, CLS_ON_OPP };


// The side of the other operand's surface of every piece and of every
// whole face of an operand.
struct Classes {
    std::vector<int> pieces;
    std::vector<int> whole;
    size_t edges = 0;  // edges bucketed
};

// A set of faces by address, open addressed: the walks of an edit in place
// meet thousands of faces a step (those across the holes of a face cut),
// each a node of its own in a standard set.
class FaceSet {
public:
    bool insert(const GmFace *f)
    {
        if (2 * (m_size + 1) > m_slots.size()) {
            grow();
        }
        for (size_t at = slotOf(f);; at = (at + 1) & (m_slots.size() - 1)) {
            if (m_slots[at] == f) {
                return false;
            }
            if (!m_slots[at]) {
                m_slots[at] = f;
                ++m_size;
                return true;
            }
        }
    }
    bool count(const GmFace *f) const
    {
        if (m_slots.empty()) {
            return false;
        }
        for (size_t at = slotOf(f);; at = (at + 1) & (m_slots.size() - 1)) {
            if (m_slots[at] == f) {
                return true;
            }
            if (!m_slots[at]) {
                return false;
            }
        }
    }
    size_t size() const { return m_size; }

private:
    size_t slotOf(const GmFace *f) const
    {
        // Face records are a few words apart: mix the address's bits.
        uint64_t h = reinterpret_cast<uintptr_t>(f);
        h ^= h >> 29;
        h *= 0xbf58476d1ce4e5b9ull;
        h ^= h >> 32;
        return static_cast<size_t>(h) & (m_slots.size() - 1);
    }
    void grow()
    {
        std::vector<const GmFace *> old(std::max<size_t>(64, 2 * m_slots.size()), nullptr);
        old.swap(m_slots);
        m_size = 0;
        for (const GmFace *f : old) {
            if (f) {
                insert(f);
            }
        }
    }

    std::vector<const GmFace *> m_slots;
    size_t m_size = 0;
};

// Union-find over node indices; a component's root is its lowest node.
struct Components {
    std::vector<uint32_t> parent;

    explicit Components(size_t nodes) : parent(nodes) { std::iota(parent.begin(), parent.end(), 0u); }
    size_t root(size_t x)
    {
        while (parent[x] != x) {
            parent[x] = parent[parent[x]];
            x = parent[x];
        }
        return x;
    }
    void join(size_t x, size_t y)
    {
        size_t ra = root(x), rb = root(y);
        if (ra != rb) {
            parent[std::max(ra, rb)] = static_cast<uint32_t>(std::min(ra, rb));
        }
    }
};

// Joins the pieces of the operand (nodes 0 to pieces-1) that share an edge
// not on the other surface, leaving out those already classified. The
// edges are bucketed by their lower point (a counting sort over the pool's
// points, which are all a piece uses), so that the pieces sharing an edge
// are found in flat arrays rather than through a hash map entry per edge.
// Returns how many edges it bucketed.
size_t JoinPiecesAcrossEdges(GmImprint &im, int op, const std::vector<int> &cls, Components &components)
{
    const GmPieces &pieces = im.pieces(op);
    const size_t poolSize = static_cast<size_t>(im.pool().size());
    std::vector<uint32_t> bucketStart(poolSize + 1, 0);
    auto forEachEdge = [&](auto &&visit) {
        for (size_t i = 0; i < pieces.size(); ++i) {
            if (cls[i] != CLS_UNKNOWN) {
                continue;
            }
            for (const auto &l : im.loopsOf(op, pieces[i])) {
                for (size_t k = 0; k < l.size(); ++k) {
                    int a = l[k], b = l[(k + 1 == l.size() ? 0 : k + 1)];
                    if (im.isCutEdge(a, b)) {
                        continue;
                    }
                    visit(static_cast<size_t>(std::min(a, b)), static_cast<size_t>(std::max(a, b)), i);
                }
            }
        }
    };
    forEachEdge([&](size_t lo, size_t, size_t) { ++bucketStart[lo + 1]; });
    for (size_t k = 0; k < poolSize; ++k) {
        bucketStart[k + 1] += bucketStart[k];
    }
    std::vector<std::pair<uint32_t, uint32_t>> bucketed(bucketStart[poolSize]);  // (upper point, piece)
    {
        std::vector<uint32_t> fill(bucketStart.begin(), bucketStart.end() - 1);
        forEachEdge([&](size_t lo, size_t hi, size_t i) {
            bucketed[fill[lo]++] = {static_cast<uint32_t>(hi), static_cast<uint32_t>(i)};
        });
    }
    for (size_t k = 0; k < poolSize; ++k) {
        const uint32_t from = bucketStart[k], to = bucketStart[k + 1];
        if (to - from > 32) {
            // A point many edges meet (the tip of a fan): sorted, so that
            // the uses of one edge lie side by side.
            std::sort(bucketed.begin() + from, bucketed.begin() + to);
            for (uint32_t x = from + 1; x < to; ++x) {
                if (bucketed[x].first == bucketed[x - 1].first) {
                    components.join(bucketed[x - 1].second, bucketed[x].second);
                }
            }
            continue;
        }
        for (uint32_t x = from; x < to; ++x) {
            // The first use of the same edge in the bucket.
            uint32_t first = from;
            while (bucketed[first].first != bucketed[x].first) {
                ++first;
            }
            if (first != x) {
                components.join(bucketed[first].second, bucketed[x].second);
            }
        }
    }
    return bucketed.size();
}

Classes Classify(GmImprint &im, int op)
{
    auto &pieces = im.pieces(op);
    auto &faces = im.faces(op);
    auto &others = im.faces(1 - op);
    const GmWholeFaces &whole = im.wholeFaces(op);
    std::vector<int> cls(pieces.size(), CLS_UNKNOWN);
    for (size_t i = 0; i < pieces.size(); ++i) {
        const GmPolyFace &f = faces[static_cast<size_t>(pieces[i].face)];
        if (im.coplanarOf(op, pieces[i].face).empty()) {
            continue;
        }
        const int gi = im.coplanarFaceAt(op, pieces[i].face, im.interiorPoint(pieces[i], f));
        if (gi >= 0) {
            cls[i] = f.normal.Dot(others[static_cast<size_t>(gi)].normal) > 0.0 ? CLS_ON_SAME : CLS_ON_OPP;
        }
    }
    // Pieces joined across edges that are not on the other surface share
    // their side of it. A whole face lies a margin away from the other
    // surface, and so does each of its points: a face or a piece that has
    // such a point is on that point's side. Whole faces are joined through
    // their points, then, not their edges: a few unions per face, where
    // bucketing every edge of every whole face was most of the cost of the
    // classification on a large pair. Nodes of the union: the pieces, then
    // every point by its dense id (the pool's, then those only whole faces
    // use); a component's root is its lowest node.
    const size_t poolSize = static_cast<size_t>(im.pool().size());
    const size_t points = poolSize + static_cast<size_t>(im.wholePointCount());
    const size_t firstPoint = pieces.size();
    auto pointNode = [poolSize, firstPoint](int id) {
        return firstPoint + (id >= 0 ? static_cast<size_t>(id) : poolSize + static_cast<size_t>(-1 - id));
    };
    Components components(firstPoint + points);
    auto root = [&](size_t x) { return components.root(x); };
    auto join = [&](size_t x, size_t y) { components.join(x, y); };
    // A whole face outside the other operand's box (GmWholeFace::outside)
    // is outside that operand: it is neither joined nor asked about, and a
    // piece or face it would have joined is asked about on its own. Only
    // where the other operand is the smaller: each ask of a larger one reads
    // all its faces (or builds a tree of them), where joining the faces of
    // the smaller costs little.
    const bool skipOutside = others.size() + im.wholeFaces(1 - op).size() + im.farTriangles(1 - op).size() +
                                 im.leftFaceCount(1 - op) <=
                             faces.size() + whole.size() + im.farTriangles(op).size() + im.leftFaceCount(op);
    auto known = [&](size_t f) { return skipOutside && whole.faces[f].outside; };
    // Per pool point: whether a whole face of this operand uses it.
    std::vector<uint8_t> wholePoint(poolSize, 0);
    long walked = 0;
    for (size_t f = 0; f < whole.size(); ++f) {
        if (known(f)) {
            continue;
        }
        ++walked;
        const int *ids = whole.idsBegin(f), *end = whole.idsEnd(f);
        const size_t first = pointNode(ids[0]);
        for (const int *id = ids; id != end; ++id) {
            if (*id >= 0) {
                wholePoint[static_cast<size_t>(*id)] = 1;
            }
            if (id != ids) {
                join(first, pointNode(*id));
            }
        }
    }
    const size_t bucketedEdges = JoinPiecesAcrossEdges(im, op, cls, components);
    // A piece with a point of a whole face is on that face's side.
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (cls[i] != CLS_UNKNOWN) {
            continue;
        }
        for (const auto &l : im.loopsOf(op, pieces[i])) {
            for (int id : l) {
                if (wholePoint[static_cast<size_t>(id)]) {
                    join(i, pointNode(id));
                }
            }
        }
    }
    Classes out;
    out.whole.assign(whole.size(), CLS_UNKNOWN);
    // A point inside the first element of each component (the pieces in
    // order, then the whole faces), all asked about in one pass over the
    // other operand's faces; a component is found by its root in a flat
    // table, not a tree.
    std::vector<int32_t> componentOf(components.parent.size(), -1);  // by root: index in `asked`
    std::vector<Vec3> asked;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (cls[i] != CLS_UNKNOWN) {
            continue;
        }
        int32_t &slot = componentOf[root(i)];
        if (slot < 0) {
            slot = static_cast<int32_t>(asked.size());
            asked.push_back(im.interiorPoint(pieces[i], faces[static_cast<size_t>(pieces[i].face)]));
        }
    }
    for (size_t f = 0; f < whole.size(); ++f) {
        if (known(f)) {
            continue;
        }
        int32_t &slot = componentOf[root(pointNode(*whole.idsBegin(f)))];
        if (slot < 0) {
            slot = static_cast<int32_t>(asked.size());
            asked.push_back(im.interiorPointOfWhole(op, f));
        }
    }
    const std::vector<uint8_t> in = im.insideEach(1 - op, asked);
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (cls[i] == CLS_UNKNOWN) {
            cls[i] = in[static_cast<size_t>(componentOf[root(i)])] ? CLS_IN : CLS_OUT;
        }
    }
    for (size_t f = 0; f < whole.size(); ++f) {
        if (known(f)) {
            out.whole[f] = CLS_OUT;
            continue;
        }
        out.whole[f] = in[static_cast<size_t>(componentOf[root(pointNode(*whole.idsBegin(f)))])] ? CLS_IN : CLS_OUT;
    }
    g_wholeFacesClassified += walked;
    out.pieces = std::move(cls);
    out.edges = bucketedEdges;
    return out;
}

// What the identities of a boolean compare of a solid.
struct Measures {
    bool hasSolids = false;
    double volume = 0.0;
    double area = 0.0;
};

Measures MeasuresOf(GmGeom &g)
{
    return Measures{g.solidCount() > 0, g.volume(), g.area()};
}

// The operand's measures, as its validity check found them (a geometry
// without faces has none to check and measures nothing).
Measures CheckOperand(const GmGeom &g, int side)
{
    GmGeom &m = const_cast<GmGeom &>(g);
    if (m.faceCount() == 0) {
        return Measures{m.solidCount() > 0, 0.0, 0.0};
    }
    // The result of the boolean before, unchanged since its own check.
    if (const GmCheckedMeasures *checked = m.certified()) {
        ++g_operandChecksSkipped;
        return Measures{m.solidCount() > 0, checked->volume, checked->area};
    }
    g_operandFacesChecked += m.faceCount();
    GmValidityReport r = check_validity(m);
    if (!r.ok) {
        throw GmOperandRefused(side, "boolean: ", " is not a valid solid: " + summary(r));
    }
    // An operand used again unchanged (a tool cut into many parts, a copy
    // of it cut in place) is not checked again.
    m.certify(r.shellVolumeSum, r.faceArea);
    return Measures{m.solidCount() > 0, r.shellVolumeSum, r.faceArea};
}

std::string BrokenIdentity(GmBoolOp op, const Measures &a, const Measures &b, double vr, double tolerance)
{
    if (!a.hasSolids || !b.hasSolids) {
        return "";  // faces without solids bound no volume to compare
    }
    const double va = a.volume, vb = b.volume;
    const double slack = 8.0 * tolerance * (a.area + b.area) + 1e-9 * std::max(std::abs(va), std::abs(vb));
    auto text = [](const char *what, double v, const char *bound, double w) {
        char buffer[160];
        std::snprintf(buffer, sizeof buffer, "%s (volume %.9g) %s (%.9g)", what, v, bound, w);
        return std::string(buffer);
    };
    switch (op) {
    case GmBoolOp::Union:
        if (vr < std::max(va, vb) - slack) {
            return text("the union", vr, "is smaller than an operand", std::max(va, vb));
        }
        if (vr > va + vb + slack) {
            return text("the union", vr, "is larger than both operands together", va + vb);
        }
        break;
    case GmBoolOp::Intersection:
        if (vr > std::min(va, vb) + slack) {
            return text("the intersection", vr, "is larger than an operand", std::min(va, vb));
        }
        break;
    case GmBoolOp::Difference:
        if (vr > va + slack) {
            return text("the difference", vr, "is larger than A", va);
        }
        if (vr < va - vb - slack) {
            return text("the difference", vr, "is smaller than A less B", va - vb);
        }
        break;
    }
    return "";
}
}  // namespace

std::string check_identities(GmBoolOp op, GmGeom &a, GmGeom &b, GmGeom &result, double tolerance)
{
    if (a.solidCount() == 0 || b.solidCount() == 0) {
        return "";
    }
    return BrokenIdentity(op, MeasuresOf(a), MeasuresOf(b), result.volume(), tolerance);
}

long removed_sliver_shells() { return g_sliverShells.load(); }
long operand_faces_checked() { return g_operandFacesChecked.load(); }
long operand_checks_skipped() { return g_operandChecksSkipped.load(); }
long whole_faces_classified() { return g_wholeFacesClassified.load(); }
long whole_face_edges_looked_up() { return g_wholeEdgesLookedUp.load(); }
long whole_faces_made_again() { return g_wholeFacesMadeAgain.load(); }
long whole_face_planes_worked_out() { return g_wholeFacePlanes.load(); }
long operand_a_faces_read() { return g_aFacesRead.load(); }
long operand_a_faces_rebuilt() { return g_aFacesRebuilt.load(); }
long near_face_loops_of_a_read() { return g_nearLoopsOfA.load(); }
long booleans_edited_in_place() { return g_inPlaceEdits.load(); }
long in_place_records_added() { return g_inPlaceRecordsAdded.load(); }
long in_place_loops_worked() { return g_inPlaceLoopsWorked.load(); }
long in_place_holes_handed_over() { return g_inPlaceHolesHandedOver.load(); }
long in_place_shell_uses_looked_across() { return g_inPlaceShellUsesLooked.load(); }
long in_place_patch_walk_uses() { return g_inPlacePatchWalkUses.load(); }
long in_place_records_compacted() { return g_inPlaceRecordsCompacted.load(); }
long corner_guard_result_nodes() { return g_guardNodes.load(); }
long corner_guard_operand_nodes() { return g_guardOperandNodes.load(); }
long corner_guard_left_faces_passed() { return g_guardLeftFacesPassed.load(); }
long booleans_not_edited_in_place() { return g_inPlaceRefusals.load(); }
void set_booleans_in_place(bool on) { g_inPlaceOn = on; }
void set_far_faces_left_in_place(bool on) { g_leaveFarFaces = on; }
long result_face_grids_for_corners() { return g_resultFaceGrids.load(); }

void set_result_check(GmResultCheck check) { g_resultCheck = check; }

void set_boolean_validation(bool on) { g_validate = on; }
bool boolean_validation() { return g_validate; }

GmValidationScope::GmValidationScope(bool on) : m_previous(g_validate) { g_validate = on; }
GmValidationScope::~GmValidationScope() { g_validate = m_previous; }

namespace {
// Whether a piece of operand `o` (0: A, 1: B) of class `c` is part of the
// result; a face both operands share goes into it once, as A's.
bool BooleanKeepsPiece(GmBoolOp op, int o, int c)
{
    switch (op) {
    case GmBoolOp::Union:
        return c == CLS_OUT || (o == 0 && c == CLS_ON_SAME);
    case GmBoolOp::Intersection:
        return c == CLS_IN || (o == 0 && c == CLS_ON_SAME);
    case GmBoolOp::Difference:
        return o == 0 ? (c == CLS_OUT || c == CLS_ON_OPP) : c == CLS_IN;
    }
    return false;
}

// Points by a dense id once the imprint is done: the pool's, then those
// only whole faces use.
struct DenseIds {
    size_t poolSize;
    size_t points;

    explicit DenseIds(GmImprint &im)
        : poolSize(static_cast<size_t>(im.pool().size())),
          points(poolSize + static_cast<size_t>(im.wholePointCount()))
    {
    }
    int dense(int id) const { return id >= 0 ? id : static_cast<int>(poolSize) + (-1 - id); }
    int id(int dense) const
    {
        return static_cast<size_t>(dense) < poolSize ? dense : -1 - (dense - static_cast<int>(poolSize));
    }
};

// What a boolean keeps: pieces as a soup to heal (with the whole faces that
// share a point with a changed piece, so that the heal sees every face
// around that point), and the other kept whole faces, which go into the
// result as they are.
struct KeptFaces {
    std::vector<GmSoupFace> soup;
    std::vector<size_t> whole[2];
    // Smoothing groups of the two operands never meet: each (operand,
    // group) gets a fresh dense number in the result.
    std::map<uint64_t, uint32_t> groups;
    size_t classifiedEdges = 0;
    // The faces of one group mostly come one after another (a primitive's
    // faces, kept whole step after step of a chain): the last one asked
    // for is looked up without the map, which on a long chain holds a
    // group for every step.
    uint64_t lastKey = 0;
    uint32_t lastGroup = 0;

    uint32_t groupOf(int o, uint32_t group)
    {
        if (group == 0) {
            return 0;
        }
        auto key = (static_cast<uint64_t>(o) << 32) | group;
        if (key == lastKey && lastGroup != 0) {
            return lastGroup;
        }
        auto it = groups.find(key);
        if (it == groups.end()) {
            it = groups.emplace(key, static_cast<uint32_t>(groups.size() + 1)).first;
        }
        lastKey = key;
        lastGroup = it->second;
        return it->second;
    }
};

// A difference keeps B's faces inside A, turned to face out of the result.
bool Reversed(GmBoolOp op, int o) { return op == GmBoolOp::Difference && o == 1; }

// `classes` are the operands' pieces and whole faces classified (Classify),
// before any loop is taken out: the classification reads the other
// operand's faces.
KeptFaces CollectKept(GmBoolOp op, GmImprint &im, const DenseIds &ids, const Classes (&classes)[2])
{
    KeptFaces kept;
    // Room for every piece at once: grown by doubling, the soup would be
    // written into fresh memory about twice over.
    kept.soup.reserve(im.pieces(0).size() + im.pieces(1).size());
    kept.classifiedEdges = classes[0].edges + classes[1].edges;
    // The points of the kept pieces that a cut changed, of both operands
    // (a point may be both's), before the soup takes any loop.
    std::vector<uint8_t> changedPoint(ids.points, 0);
    for (int o = 0; o < 2; ++o) {
        const GmPieces &pieces = im.pieces(o);
        for (size_t i = 0; i < pieces.size(); ++i) {
            if (pieces[i].sharesFace || !BooleanKeepsPiece(op, o, classes[o].pieces[i])) {
                continue;
            }
            // A hole the cut did not come near keeps its points: the faces
            // around it stay whole (on a face drilled step after step of a
            // chain, every earlier hole's walls were made again each step).
            const GmLoopsView loops = im.loopsOf(o, pieces[i]);
            for (size_t li = 0; li < loops.size(); ++li) {
                if (pieces[i].loopAsInFace(li)) {
                    continue;
                }
                for (int id : loops[li]) {
                    changedPoint[static_cast<size_t>(id)] = 1;
                }
            }
        }
    }
    // Operand by operand, the pieces and then the whole faces: the soup's
    // origins ascend, as the heal expects of a boolean.
    long madeAgain = 0;
    for (int o = 0; o < 2; ++o) {
        GmPieces &pieces = im.pieces(o);
        GmPolyFaces &faces = im.faces(o);
        for (size_t i = 0; i < pieces.size(); ++i) {
            if (!BooleanKeepsPiece(op, o, classes[o].pieces[i])) {
                continue;
            }
            GmPolyFace &f = faces[static_cast<size_t>(pieces[i].face)];
            GmSoupFace of;
            // Taken, not copied, where the piece holds lists (a piece that
            // shares its face's loops is the face's only piece, so they are
            // taken from the face); copied out of the store for the pieces
            // an arrangement cut, which only the kept ones pay for.
            of.changed = !pieces[i].sharesFace;
            of.loops = im.takeLoops(o, pieces[i]);
            of.normal = Reversed(op, o) ? -f.normal : f.normal;
            if (Reversed(op, o)) {
                for (auto &l : of.loops) {
                    std::reverse(l.begin(), l.end());
                }
            }
            of.attributes = f.attributes;
            of.group = kept.groupOf(o, f.group);
            of.mark = f.mark;
            of.loopAsBefore = std::move(pieces[i].asInFace);
            of.origin = (static_cast<uint64_t>(o) << 32) | static_cast<uint64_t>(pieces[i].face);
            kept.soup.push_back(std::move(of));
        }
        const GmWholeFaces &whole = im.wholeFaces(o);
        for (size_t k = 0; k < whole.size(); ++k) {
            if (!BooleanKeepsPiece(op, o, classes[o].whole[k])) {
                continue;
            }
            // A face apart has no point of a piece, changed or not.
            if (whole.faces[k].apart) {
                kept.whole[o].push_back(k);
                continue;
            }
            if (std::none_of(whole.idsBegin(k), whole.idsEnd(k),
                             [&](int id) { return id >= 0 && changedPoint[static_cast<size_t>(id)]; })) {
                kept.whole[o].push_back(k);
                continue;
            }
            const GmWholeFace &wf = whole.faces[k];
            GmSoupFace of;
            // Sized from the start: grown a corner at a time, a triangle's
            // loop was three allocations and the list of loops one more.
            of.loops.reserve(whole.loopCount(k));
            for (size_t li = 0; li < whole.loopCount(k); ++li) {
                std::vector<int> &l = of.loops.emplace_back();
                l.reserve(static_cast<size_t>(whole.loopEnd(k, li) - whole.loopBegin(k, li)));
                for (const int *id = whole.loopBegin(k, li); id != whole.loopEnd(k, li); ++id) {
                    l.push_back(ids.dense(*id));
                }
                if (Reversed(op, o)) {
                    std::reverse(l.begin(), l.end());
                }
            }
            of.attributes = wf.attributes;
            of.group = kept.groupOf(o, wf.group);
            of.mark = wf.mark;
            of.changed = false;
            of.origin = (static_cast<uint64_t>(o) << 32) | static_cast<uint64_t>(faces.size() + k);
            kept.soup.push_back(std::move(of));
            ++madeAgain;
        }
    }
    g_wholeFacesMadeAgain += madeAgain;
    return kept;
}

KeptFaces CollectKept(GmBoolOp op, GmImprint &im, const DenseIds &ids)
{
    const Classes classes[2] = {Classify(im, 0), Classify(im, 1)};
    return CollectKept(op, im, ids, classes);
}

// Loops of the operand's faces the imprint read near the cut (before the
// kept pieces take them).
long LoopsOfNearFaces(GmImprint &im, int operand)
{
    long loops = 0;
    for (const GmPolyFace &f : im.faces(operand)) {
        loops += static_cast<long>(f.loops.size());
    }
    return loops;
}

// What the boolean spent on A beyond its cut: every face of A read, and
// the faces of A the result is built of again that the cut did not change.
// In place (`rebuiltInPlace` given), the faces of A kept stay where they
// are: only those made again count.
void CountWorkOnA(GmImprint &im, const KeptFaces &kept, long nearLoopsOfA, const long *rebuiltInPlace = nullptr)
{
    long rebuilt = static_cast<long>(kept.whole[0].size());
    for (const GmSoupFace &f : kept.soup) {
        rebuilt += (f.origin >> 32) == 0 && !f.changed;
    }
    rebuilt = rebuiltInPlace ? *rebuiltInPlace : rebuilt;
    g_aFacesRead += static_cast<long>(im.nearSources(0).size() + im.wholeFaces(0).size() + im.farTriangles(0).size());
    g_aFacesRebuilt += rebuilt;
    g_nearLoopsOfA += nearLoopsOfA;
}

// The face of A a soup face was cut from or is made again of, by its
// origin (the operand, then the index of its face, whole faces after
// those the imprint read); null for one of B's.
const GmFace *SoupFaceOfA(const GmImprint &im, uint64_t origin)
{
    if ((origin >> 32) != 0) {
        return nullptr;
    }
    const size_t index = static_cast<size_t>(origin & 0xFFFFFFFFu);
    const std::vector<const GmFace *> &read = im.polySources(0);
    if (index < read.size()) {
        return read[index];
    }
    const GmWholeFaces &whole = im.wholeFaces(0);
    return index - read.size() < whole.size() ? whole.faces[index - read.size()].source : nullptr;
}

// The faces kept whole, of either operand, added to the result. A face kept
// whole as its source was, node for node, has that face's edges: the result's
// edge for one of them is made (or found) by the first face that uses it and
// handed to the second, by the source edge's id, not looked up again among its
// node's edges. Nothing adds an edge between two nodes that one joins already,
// so it is the edge the lookup would have found. `idLimits`: the operands'
// (every source edge's id lies below its operand's).
template <class AddFace, class CarryWhole>
void AddWholeFaces(GmBoolOp op, GmImprint &im, const DenseIds &ids, KeptFaces &kept,
                   const std::vector<GmNode *> &nodes, std::vector<std::vector<GmNode *>> &loops, GmGeom &result,
                   std::vector<GmFace *> &degenerate, const uint32_t (&idLimits)[2], AddFace &&addFace,
                   CarryWhole &&carryWhole)
{
    // The edge handed on, by the source edge's id, over every id of the
    // operand: an entry counts where its bit in `handed` is set, and the
    // rest are never written. Filled with nulls, and grown by doubling as
    // ids came, the table cost a pass over megabytes per operation on a
    // large operand, most of it for ids that are no edge of a kept face.
    std::unique_ptr<GmEdge *[]> edgeOf;
    size_t edgeOfSize = 0;
    std::vector<uint64_t> handed;
    std::vector<std::vector<GmEdge *>> edges;
    size_t lookedUp = 0, planesWorkedOut = 0;
    for (int o = 0; o < 2; ++o) {
        const GmWholeFaces &whole = im.wholeFaces(o);
        const size_t limit = idLimits[o];
        if (limit > edgeOfSize) {
            edgeOf.reset(new GmEdge *[limit]);
            edgeOfSize = limit;
        }
        handed.assign((limit + 63) / 64, 0);
        auto handedOn = [&](uint32_t id) -> GmEdge * {
            return id < limit && ((handed[id >> 6] >> (id & 63)) & 1) != 0 ? edgeOf[id] : nullptr;
        };
        for (size_t k : kept.whole[o]) {
            const GmWholeFace &wf = whole.faces[k];
            loops.resize(whole.loopCount(k));
            for (size_t li = 0; li < loops.size(); ++li) {
                loops[li].clear();
                for (const int *id = whole.loopBegin(k, li); id != whole.loopEnd(k, li); ++id) {
                    loops[li].push_back(nodes[static_cast<size_t>(ids.dense(*id))]);
                }
                if (Reversed(op, o)) {
                    std::reverse(loops[li].begin(), loops[li].end());
                }
            }
            // Verbatim, the face has its source's loops and uses, one for
            // one, and the source's edge ids were read as the imprint walked
            // it: the source is not walked again.
            const bool sourceEdges = wf.verbatim && wf.source;
            // Turned, a loop's edge i joins its source's nodes m - 1 - i
            // and m - 2 - i: the source's use m - 2 - i (the last, for the
            // last).
            const bool turned = Reversed(op, o);
            auto sourceUse = [turned](size_t i, size_t m) { return turned ? (2 * m - 2 - i) % m : i; };
            if (!sourceEdges) {
                GmFace *face = addFace(wf.mark, wf.attributes, kept.groupOf(o, wf.group));
                lookedUp += face->ref_count;
                ++planesWorkedOut;
                carryWhole(o, wf, face);
                continue;
            }
            auto sourceEdgeIds = [&](size_t li) {
                return whole.edgeIds.data() + (whole.loopBegin(k, li) - whole.ids.data());
            };
            edges.resize(loops.size());
            for (size_t li = 0; li < loops.size(); ++li) {
                const uint32_t *edgeIds = sourceEdgeIds(li);
                const size_t m = loops[li].size();
                edges[li].resize(m);
                for (size_t i = 0; i < m; ++i) {
                    const uint32_t id = edgeIds[sourceUse(i, m)];
                    edges[li][i] = handedOn(id);
                }
            }
            // Corner for corner where its source's stand, the face has its
            // source's plane (one turned over would need it turned as well).
            // Every corner a point of the whole face alone is its node; one
            // shared with a near face is unless a cut or another node met it.
            const GmFace *planeOf =
                !turned && std::all_of(whole.idsBegin(k), whole.idsEnd(k), [&](int id) { return im.atNode(id); })
                    ? wf.source
                    : nullptr;
            bool planeCopied = false;
            GmFace *face = result.add_face_loops(loops, edges, wf.mark != 0, lookedUp, planeOf, planeCopied);
            planesWorkedOut += !planeCopied;
            face->attributes = wf.attributes;
            face->setGroup(kept.groupOf(o, wf.group));
            if (face->loops.empty() || face->loops[0]->uses.size() < 3 || face_area(face) <= result.tolerance2()) {
                degenerate.push_back(face);
            }
            for (size_t li = 0; li < loops.size(); ++li) {
                const uint32_t *edgeIds = sourceEdgeIds(li);
                const size_t m = loops[li].size();
                for (size_t i = 0; i < m; ++i) {
                    const uint32_t id = edgeIds[sourceUse(i, m)];
                    if (id < limit) {
                        edgeOf[id] = edges[li][i];
                        handed[id >> 6] |= uint64_t{1} << (id & 63);
                    }
                }
            }
            carryWhole(o, wf, face);
        }
    }
    g_wholeEdgesLookedUp += static_cast<long>(lookedUp);
    g_wholeFacePlanes += static_cast<long>(planesWorkedOut);
}

// The result's nodes and faces from what is kept (the soup is emptied on
// the way); faces found degenerate are told in `degenerate`.
// `firstWhole` receives the id of the first face an operand gave whole (all
// later faces are whole too), or the largest id when there is none.
std::unique_ptr<GmGeom> BuildKept(GmBoolOp op, GmImprint &im, const DenseIds &ids, KeptFaces &kept,
                                  const GmGeom &a, const GmGeom &b, std::vector<GmFace *> &degenerate,
                                  uint32_t &firstWhole, GmCavityCarry *carry)
{
    firstWhole = std::numeric_limits<uint32_t>::max();
    // The finest of the operands' tolerances and the imprint's: the faces
    // of either that nothing cut go into the result as they are, and must
    // not be taken for slivers by the other's coarser one; nor may the
    // pieces the imprint cut at its own tolerance (an operand far from the
    // origin has a coarser one, set by what its coordinates tell apart, and
    // the result of two parts a millimetre across ten kilometres out lost
    // its small pieces to it and was left open).
    auto result = std::make_unique<GmGeom>(a.extent(), std::min({a.tolerance(), b.tolerance(), im.tolerance()}));
    std::vector<GmNode *> nodes(ids.points, nullptr);
    // The points the kept faces use, made into nodes in ascending order (a
    // flag per point rather than sorting every use).
    std::vector<uint8_t> used(nodes.size(), 0);
    size_t usedCount = 0, useCount = 0, faceCount = kept.soup.size(), loopCount = 0;
    auto markUsed = [&](int dense) {
        usedCount += used[static_cast<size_t>(dense)] == 0;
        used[static_cast<size_t>(dense)] = 1;
    };
    for (const GmSoupFace &f : kept.soup) {
        loopCount += f.loops.size();
        for (const auto &l : f.loops) {
            useCount += l.size();
            for (int id : l) {
                markUsed(id);
            }
        }
    }
    for (int o = 0; o < 2; ++o) {
        const GmWholeFaces &whole = im.wholeFaces(o);
        faceCount += kept.whole[o].size();
        for (size_t k : kept.whole[o]) {
            loopCount += whole.loopCount(k);
            useCount += static_cast<size_t>(whole.idsEnd(k) - whole.idsBegin(k));
            for (const int *id = whole.idsBegin(k); id != whole.idsEnd(k); ++id) {
                markUsed(ids.dense(*id));
            }
        }
    }
    result->reserve(usedCount, faceCount, useCount, loopCount);
    for (size_t id = 0; id < used.size(); ++id) {
        if (used[id]) {
            nodes[id] = result->add_node(im.resultPoint(ids.id(static_cast<int>(id))), true, nullptr, false);
        }
    }
    // One buffer for the loops of every face: no allocation per face.
    std::vector<std::vector<GmNode *>> loops;
    auto addFace = [&](uint8_t mark, uint32_t attributes, uint32_t group) {
        GmFace *face = result->add_face_loops(loops, mark != 0);
        face->attributes = attributes;
        face->setGroup(group);
        // What remove_degenerate_faces() would remove, told while the face
        // is at hand: the passes over the whole result that clean up after
        // removals are needed only when there were any.
        if (face->loops.empty() || face->loops[0]->uses.size() < 3 || face_area(face) <= result->tolerance2()) {
            degenerate.push_back(face);
        }
        return face;
    };
    for (GmSoupFace &f : kept.soup) {
        loops.resize(f.loops.size());
        for (size_t li = 0; li < f.loops.size(); ++li) {
            loops[li].clear();
            for (int id : f.loops[li]) {
                loops[li].push_back(nodes[static_cast<size_t>(id)]);
            }
        }
        GmFace *face = addFace(f.mark, f.attributes, f.group);
        if (carry) {
            carry->madeFaces.push_back(face);
            carry->madeFrom.push_back(SoupFaceOfA(im, f.origin));
        }
        // Each soup face goes as soon as it is built: the soup and the
        // result are never both whole at once.
        std::vector<std::vector<int>>().swap(f.loops);
    }
    auto carryWhole = [&](int o, const GmWholeFace &wf, GmFace *face) {
        firstWhole = std::min(firstWhole, face->id);
        if (!carry) {
            return;
        }
        if (o == 0 && wf.verbatim) {
            if (face->id >= carry->sourceOf.size()) {
                carry->sourceOf.resize(static_cast<size_t>(face->id) + 1 + carry->sourceOf.size() / 2, nullptr);
            }
            carry->sourceOf[face->id] = wf.source;
            carry->copyOf[wf.source->id] = face;
            ++carry->copies;
        } else {
            carry->madeFaces.push_back(face);
            carry->madeFrom.push_back(o == 0 ? wf.source : nullptr);
            if (o == 0) {
                carry->goneFromA.push_back(wf.source);
            }
        }
    };
    std::vector<GmSoupFace>().swap(kept.soup);
    const uint32_t idLimits[2] = {a.idLimit(), b.idLimit()};
    AddWholeFaces(op, im, ids, kept, nodes, loops, *result, degenerate, idLimits, addFace, carryWhole);
    return result;
}

// A cut along surfaces about a tolerance apart may leave a shell of a few
// faces between them, thinner than the tolerance (a cavity of -2e-5 in a
// solid of 150): nothing a user made, and one that breaks the next boolean
// that meets it. A cavity (a shell turned inside out in a solid of more
// shells) thinner than the tolerance on average (its volume below half its
// area times the tolerance, the two sides a tolerance apart) goes, faces
// and all (its edges and nodes go with the cleanup after it). A thin outer
// shell stays, a part of the result however thin; and a shell turned
// inside out alone is left to the checker, which refuses the cut and has
// it made again at a coarser tolerance. A cavity all of whose faces came
// whole from an operand, the cut touching none, was that operand's; it
// goes only when it is thin for its own size as well (a sheet, not a void
// a millionth of the pair that the pair's tolerance finds small).
int RemoveSliverShells(GmGeom &g, double tolerance, uint32_t firstWhole)
{
    // A cavity whose thickness (twice its volume over its area) is at
    // least this share of its largest side is no sheet: a cube's is a third.
    constexpr double kSheetThickness = 0.02;
    int removed = 0;
    for (GmSolid *solid : g.liveSolids()) {
        for (size_t k = 0; k < solid->shells.size();) {
            GmShell *shell = solid->shells[k];
            // The area only of a cavity: summed over every shell, it was a
            // walk of the whole result at every step of a chain.
            if (!(solid->shells.size() > 1 && shell->volume <= 0.0)) {
                ++k;
                continue;
            }
            double area = 0.0;
            for (const GmFaceRef *use : shell->faces) {
                area += face_area(use->face);
            }
            if (!(-shell->volume <= 0.5 * tolerance * area)) {
                ++k;
                continue;
            }
            const bool whole = std::all_of(shell->faces.begin(), shell->faces.end(),
                                           [&](const GmFaceRef *use) { return use->face->id >= firstWhole; });
            if (whole) {
                GmBox box;
                for (const GmFaceRef *use : shell->faces) {
                    for (const GmLoop *l : use->face->loops) {
                        for (const GmEdgeRef *u : l->uses) {
                            box.extend(u->start()->position);
                        }
                    }
                }
                const double side = std::max({box.max.x - box.min.x, box.max.y - box.min.y, box.max.z - box.min.z});
                if (-2.0 * shell->volume >= kSheetThickness * side * area) {
                    ++k;
                    continue;
                }
            }
            const std::vector<GmFaceRef *> uses = shell->faces;
            for (GmFaceRef *use : uses) {
                g.remove_face(use->face);
            }
            solid->shells.erase(solid->shells.begin() + static_cast<std::ptrdiff_t>(k));
            shell->solid = nullptr;
            ++removed;
        }
        if (solid->shells.empty()) {
            g.remove_solid(solid);
        }
    }
    g_sliverShells += removed;
    return removed;
}

// What lies outside the other operand an intersection keeps of neither
// operand, a difference not of B: those operands' far triangles are left
// out of the whole faces.
void DropFarTriangles(GmBoolOp op, GmImprint &im)
{
    for (int o = 0; o < 2; ++o) {
        if (!BooleanKeepsPiece(op, o, CLS_OUT)) {
            im.dropFarTriangles(o);
        }
    }
}

// The operand's faces nothing came near: whole faces and far triangles.
size_t WholeCount(const GmImprint &im, int o) { return im.wholeFaces(o).size() + im.farTriangles(o).size(); }

// A's whole faces a result does not keep (`keptWhole`, ascending) and its
// far triangles, added to `gone` in A's order: a far triangle before the
// whole faces that came after it.
void AddWholeFacesGone(const GmImprint &im, const std::vector<size_t> &keptWhole, std::vector<const GmFace *> &gone)
{
    const GmWholeFaces &whole = im.wholeFaces(0);
    const std::vector<GmFarTriangles::Triangle> &far = im.farTriangles(0).triangles;
    const size_t farCount = far.size();
    size_t t = 0;
    for (size_t k = 0, at = 0; k < whole.size(); ++k) {
        for (; t < farCount && far[t].wholeBefore == k; ++t) {
            gone.push_back(far[t].source);
        }
        if (at < keptWhole.size() && keptWhole[at] == k) {
            ++at;
        } else {
            gone.push_back(whole.faces[k].source);
        }
    }
    for (; t < farCount; ++t) {
        gone.push_back(far[t].source);
    }
}

// Whether a result of which `gone` faces of A went and `copies` were kept
// node for node is checked around its cut. That check walks the faces made
// and every face of A that went, the whole check the faces made and the
// copies: where more of A went than the result keeps (an intersection with
// a cap of a fine solid), the whole check is the shorter walk. Compared,
// every result is checked around its cut too.
bool AroundTheCut(GmResultCheck how, size_t gone, size_t copies)
{
    return how == GmResultCheck::Compared || (how == GmResultCheck::Chosen && gone < copies);
}

// A result whose surface is closed and whose volume keeps every identity
// between the operations' volumes can still be wrong: a cut that did not
// close where two surfaces run a few tolerances apart lets the inside and
// the outside of an operand be taken for one side (a sphere and its copy
// moved by forty tolerances gave the sphere for their union, nothing for
// their difference), and a coarser try takes surfaces up to its tolerance
// apart for one, welding away the solid between them. So a result is held
// to the operands' corners: a corner of one operand clear of the other's
// surface by more than kWeldReach of the pair's own tolerances lies on the
// result's surface, within that reach, when the operation keeps it there
// (outside the other for a union and for A of a difference, inside it for
// an intersection and for B of a difference). Corners are taken evenly up
// to kGuardCorners per operand: a side taken wrongly is a region of faces.
constexpr double kWeldReach = 4.0;
constexpr size_t kGuardCorners = 256;

double PointSegmentDistance(const Vec3 &p, const Vec3 &a, const Vec3 &b)
{
    const Vec3 ab = b - a;
    const double length2 = ab.Dot(ab);
    double t = length2 > 0.0 ? (p - a).Dot(ab) / length2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const Vec3 q = a + ab * t;
    return (p - q).Length();
}

// Whether p lies within `reach` of the face.
bool FaceWithin(const GmFace *f, const Vec3 &p, double reach)
{
    const double h = f->normal.Dot(p - f->anchor);
    if (!(std::abs(h) <= reach)) {
        return false;
    }
    if (point_in_face(f, p - f->normal * h)) {
        return true;
    }
    for (const GmLoop *loop : f->loops) {
        for (const GmEdgeRef *u : loop->uses) {
            if (PointSegmentDistance(p, u->start()->position, u->end()->position) <= reach) {
                return true;
            }
        }
    }
    return false;
}

// The faces of a geometry whose boxes meet a box, bucketed in a uniform grid
// of about as many cells as faces (the distances asked are a few
// tolerances: a point's cell holds what can be that near). A face over
// more than kSpreadCells cells is asked about at every point instead.
class FacesNear {
public:
    static constexpr size_t kSpreadCells = 64;

    // Faces `leftOut` tells are passed over (of a geometry edited in place:
    // those that go, or those added).
    FacesNear(const GmGeom &g, const GmBox &within, double reach,
              const std::function<bool(const GmFace *)> &leftOut = nullptr)
        : m_box(within)
    {
        std::vector<GmBox> boxes;
        const std::vector<GmFace *> live = g.liveFaces();
        m_faces.reserve(live.size());
        boxes.reserve(live.size());
        for (GmFace *f : live) {
            if (leftOut && leftOut(f)) {
                continue;
            }
            GmBox box;
            for (const GmLoop *loop : f->loops) {
                for (const GmEdgeRef *u : loop->uses) {
                    box.extend(u->start()->position);
                }
            }
            if (!box.empty() && box.overlaps(within)) {
                m_faces.push_back(f);
                boxes.push_back(box.widened(reach));
            }
        }
        const int n = std::clamp(static_cast<int>(std::cbrt(static_cast<double>(m_faces.size()))), 1, 96);
        for (int k = 0; k < 3; ++k) {
            const double size = m_box.max[k] - m_box.min[k];
            m_cells[k] = size > 0.0 ? n : 1;
            m_scale[k] = size > 0.0 ? n / size : 0.0;
        }
        m_start.assign(static_cast<size_t>(m_cells[0]) * m_cells[1] * m_cells[2] + 1, 0);
        // Counted, then filled: two passes over the boxes.
        for (int pass = 0; pass < 2; ++pass) {
            for (size_t i = 0; i < boxes.size(); ++i) {
                int lo[3], hi[3];
                for (int k = 0; k < 3; ++k) {
                    lo[k] = cell(k, boxes[i].min[k]);
                    hi[k] = cell(k, boxes[i].max[k]);
                }
                const size_t spread = static_cast<size_t>(hi[0] - lo[0] + 1) * (hi[1] - lo[1] + 1) * (hi[2] - lo[2] + 1);
                if (spread > kSpreadCells) {
                    if (pass == 0) {
                        m_everywhere.push_back(static_cast<uint32_t>(i));
                    }
                    continue;
                }
                for (int x = lo[0]; x <= hi[0]; ++x) {
                    for (int y = lo[1]; y <= hi[1]; ++y) {
                        for (int z = lo[2]; z <= hi[2]; ++z) {
                            const size_t c = index(x, y, z);
                            if (pass == 0) {
                                ++m_start[c + 1];
                            } else {
                                m_items[m_fill[c]++] = static_cast<uint32_t>(i);
                            }
                        }
                    }
                }
            }
            if (pass == 0) {
                for (size_t c = 1; c < m_start.size(); ++c) {
                    m_start[c] += m_start[c - 1];
                }
                m_items.resize(m_start.back());
                m_fill.assign(m_start.begin(), m_start.end() - 1);
            }
        }
    }

    // Whether p lies within `reach` (as given above) of one of the faces.
    bool within(const Vec3 &p, double reach) const
    {
        for (uint32_t i : m_everywhere) {
            if (FaceWithin(m_faces[i], p, reach)) {
                return true;
            }
        }
        const size_t c = index(cell(0, p.x), cell(1, p.y), cell(2, p.z));
        for (uint32_t k = m_start[c]; k < m_start[c + 1]; ++k) {
            if (FaceWithin(m_faces[m_items[k]], p, reach)) {
                return true;
            }
        }
        return false;
    }

private:
    int cell(int k, double v) const
    {
        const double c = (v - m_box.min[k]) * m_scale[k];
        return c <= 0.0 ? 0 : c >= m_cells[k] - 1 ? m_cells[k] - 1 : static_cast<int>(c);
    }
    size_t index(int x, int y, int z) const
    {
        return (static_cast<size_t>(x) * m_cells[1] + static_cast<size_t>(y)) * m_cells[2] + static_cast<size_t>(z);
    }

    GmBox m_box;
    int m_cells[3] = {1, 1, 1};
    double m_scale[3] = {0.0, 0.0, 0.0};
    std::vector<GmFace *> m_faces;
    std::vector<uint32_t> m_start, m_fill, m_items, m_everywhere;
};

GmBox BoxOf(const GmGeom &g)
{
    GmBox box;
    for (const GmNode *n : g.liveNodes()) {
        box.extend(n->position);
    }
    return box;
}

bool Holds(const GmBox &box, const Vec3 &q)
{
    return !(q.x < box.min.x || q.x > box.max.x || q.y < box.min.y || q.y > box.max.y || q.z < box.min.z ||
             q.z > box.max.z);
}

// The nodes of a geometry that a face uses (a point no face uses bounds
// nothing) lying in `where`, in the order of their ids.
std::vector<const GmNode *> CornersOf(const GmGeom &g, const GmBox &where)
{
    const std::vector<GmNode *> nodes = g.liveNodes();
    g_guardOperandNodes += static_cast<long>(nodes.size());
    std::vector<const GmNode *> corners;
    for (const GmNode *n : nodes) {
        if (!n->edges.empty() && Holds(where, n->position)) {
            corners.push_back(n);
        }
    }
    return corners;
}

// Which of B's corners `asked` (corners[i * stride], about the imprint's
// origin) lie inside A, where the imprint classified B's pieces and whole
// faces: a corner of a whole face of B lies a margin off A's surface, on
// that face's side; a corner of pieces of B classified in or out alone,
// and all alike, lies on their side (off A's surface, its pieces about it
// are on its side; on it, within a tolerance, a result keeps it or not
// alike, as it lies on A's faces). Only the others are asked of A by rays,
// each of which passes every face of A along it to A's far side: across
// a long solid, those of every earlier step of a chain in a row with it.
std::vector<uint8_t> SidesOfCorners(const GmImprint &im, const Classes &classesOfB,
                                    const std::vector<const GmNode *> &corners, size_t stride,
                                    const std::vector<Vec3> &asked)
{
    enum : uint8_t { kUnknown = 0, kIn = 1, kOut = 2, kBoth = 3 };
    std::unordered_map<const GmNode *, size_t> askedAt;
    askedAt.reserve(asked.size());
    for (size_t i = 0; i < asked.size(); ++i) {
        askedAt.emplace(corners[i * stride], i);
    }
    std::vector<uint8_t> side(asked.size(), kUnknown);
    auto take = [&](int id, int cls) {
        const GmNode *n = im.nodeOf(id);
        const auto at = n ? askedAt.find(n) : askedAt.end();
        if (at != askedAt.end()) {
            side[at->second] |= cls == CLS_IN ? kIn : kOut;
        }
    };
    GmImprint &imprint = const_cast<GmImprint &>(im);
    const GmPieces &pieces = imprint.pieces(1);
    for (size_t i = 0; i < pieces.size(); ++i) {
        const int cls = classesOfB.pieces[i];
        if (cls != CLS_IN && cls != CLS_OUT) {
            continue;  // on A's surface: so are its corners
        }
        for (const auto &l : imprint.loopsOf(1, pieces[i])) {
            for (int id : l) {
                take(id, cls);
            }
        }
    }
    const GmWholeFaces &whole = im.wholeFaces(1);
    for (size_t k = 0; k < whole.size(); ++k) {
        const int cls = classesOfB.whole[k];
        if (cls != CLS_IN && cls != CLS_OUT) {
            continue;
        }
        for (const int *id = whole.idsBegin(k); id != whole.idsEnd(k); ++id) {
            take(*id, cls);
        }
    }
    std::vector<Vec3> rays;
    std::vector<size_t> rayOf;
    for (size_t i = 0; i < asked.size(); ++i) {
        if (side[i] != kIn && side[i] != kOut) {
            rays.push_back(asked[i]);
            rayOf.push_back(i);
        }
    }
    std::vector<uint8_t> in(asked.size(), 0);
    for (size_t i = 0; i < asked.size(); ++i) {
        in[i] = side[i] == kIn;
    }
    if (!rays.empty()) {
        const std::vector<uint8_t> byRays = im.insideEach(0, rays);
        for (size_t k = 0; k < rays.size(); ++k) {
            in[rayOf[k]] = byRays[k];
        }
    }
    return in;
}

// A face of more holes than this (the top of a slab a chain drills step
// after step) is looked at along its outer loop only.
constexpr size_t kHolesWalkedAlways = 8;

// The same of a solid whose face boxes `index` holds: a node in `where`
// that a face uses is a corner of a face whose box meets `where`, and
// only those faces' nodes are looked at. The holes of a face of many are
// not: each edge of a hole is the edge of a face beside it too (the wall
// of the hole), whose box meets `where` where the edge's node lies there,
// and whose outer loop holds the edge (a face holding it in a hole of its
// own as well would be a second face of many holes, meeting the first
// along that hole).
std::vector<const GmNode *> CornersOfFacesAbout(const GmFaceBoxIndex &index, const GmBox &where)
{
    std::vector<const GmNode *> corners;
    long looked = 0;
    index.query(where, [&](const GmFace *f) {
        const size_t loops = f->loops.size() > kHolesWalkedAlways + 1 ? 1 : f->loops.size();
        for (size_t k = 0; k < loops; ++k) {
            const GmLoop *l = f->loops[k];
            looked += static_cast<long>(l->uses.size());
            for (const GmEdgeRef *u : l->uses) {
                if (Holds(where, u->start()->position)) {
                    corners.push_back(u->start());
                }
            }
        }
    });
    g_guardOperandNodes += looked;
    std::sort(corners.begin(), corners.end(), [](const GmNode *p, const GmNode *q) { return p->id < q->id; });
    corners.erase(std::unique(corners.begin(), corners.end()), corners.end());
    return corners;
}

// The operands' corners a result must hold, asked while the imprint still
// has its faces: B's, and A's where B may have changed A.
struct CornerGuard {
    const GmGeom *operands[2];
    std::vector<Vec3> keep[2];  // by operand
    GmBox where;                // where they are
    double reach = 0.0;
    std::vector<const GmNode *> keptNodesOfA;  // the nodes of A's corners kept (B's are none of the result's)
    // Compared with A's nodes about B (GmResultCheck::Compared), those of
    // the faces the index found differ.
    bool cornersOfADiffer = false;
    // Compared with rays (GmResultCheck::Compared), the side of A that B's
    // pieces tell differs for a corner of B off A's surface.
    bool sidesOfBDiffer = false;

    // With `indexOfA`, A's corners are sought among the nodes of the faces
    // whose boxes meet B's, not among all of A's nodes; with `classesOfB`,
    // the side of A each of B's corners lies on is taken from the pieces
    // and whole faces of B about it (SidesOfCorners).
    CornerGuard(GmBoolOp op, const GmGeom &a, const GmGeom &b, const GmImprint &im,
                const GmFaceBoxIndex *indexOfA = nullptr, const Classes *classesOfB = nullptr)
        : operands{&a, &b}
    {
        reach = kWeldReach * im.ownTolerance();
        const GmBox boxB = BoxOf(b);
        if (boxB.empty()) {
            return;
        }
        where = boxB.widened(im.tolerance() + reach);
        for (int operand = 0; operand < 2; ++operand) {
            const std::vector<const GmNode *> corners =
                operand == 0 && indexOfA ? CornersOfFacesAbout(*indexOfA, where) : CornersOf(*operands[operand], where);
            if (operand == 0 && indexOfA && g_resultCheck.load() == GmResultCheck::Compared) {
                cornersOfADiffer = corners != CornersOf(a, where);
            }
            const size_t stride = std::max<size_t>(1, (corners.size() + kGuardCorners - 1) / kGuardCorners);
            std::vector<Vec3> asked;
            asked.reserve(corners.size() / stride + 1);
            for (size_t i = 0; i < corners.size(); i += stride) {
                asked.push_back(corners[i]->position - im.origin());
            }
            const long passedBefore = left_faces_rays_passed();
            const std::vector<uint8_t> in = operand == 1 && classesOfB
                                                ? SidesOfCorners(im, *classesOfB, corners, stride, asked)
                                                : im.insideEach(1 - operand, asked);
            g_guardLeftFacesPassed += left_faces_rays_passed() - passedBefore;
            if (operand == 1 && classesOfB && g_resultCheck.load() == GmResultCheck::Compared) {
                sidesOfBDiffer = SidesDifferOffA(im, a, asked, in);
            }
            const bool keptInside = op == GmBoolOp::Intersection || (op == GmBoolOp::Difference && operand == 1);
            keep[operand].reserve(asked.size());
            for (size_t i = 0; i < asked.size(); ++i) {
                if ((in[i] != 0) == keptInside) {
                    keep[operand].push_back(asked[i] + im.origin());
                    if (operand == 0) {
                        keptNodesOfA.push_back(corners[i * stride]);
                    }
                }
            }
            // Sorted once here, for every result a try checks against them.
            std::sort(keep[operand].begin(), keep[operand].end(), Before);
        }
    }

    // Whether a point lies where the corners are.
    bool holds(const Vec3 &q) const { return Holds(where, q); }

    // Whether the sides `in` of B's corners `asked` (about the imprint's
    // origin) differ from those rays through A tell at a corner farther
    // than `reach` from A's faces (nearer, a result keeps it or not alike).
    bool SidesDifferOffA(const GmImprint &im, const GmGeom &a, const std::vector<Vec3> &asked,
                         const std::vector<uint8_t> &in) const
    {
        const std::vector<uint8_t> byRays = im.insideEach(0, asked);
        std::optional<FacesNear> ofA;
        for (size_t i = 0; i < asked.size(); ++i) {
            if ((in[i] != 0) == (byRays[i] != 0)) {
                continue;
            }
            if (!ofA) {
                ofA.emplace(a, where, reach);
            }
            if (!ofA->within(asked[i] + im.origin(), reach)) {
                return true;
            }
        }
        return false;
    }

    static bool Before(const Vec3 &p, const Vec3 &q)
    {
        return p.x < q.x || (p.x == q.x && (p.y < q.y || (p.y == q.y && p.z < q.z)));
    }

    // The first corner the result lost, if any. Most kept corners are the
    // result's own nodes where they stood, found by their coordinates;
    // only the others are asked of the result's faces, and only a corner
    // off those whether it is clear of the other operand's (where the
    // inside test above could not tell).
    // With `going`, the result is A edited in place, whose faces in that
    // set are still there but go: a node only they use is none of the
    // result's, and they hold no corner; A as an operand is then its faces
    // with ids below `madeFrom` (those added are the result's).
    // With `among`, the result's nodes looked at are those (A edited in
    // place: the nodes of the faces that may go, of those made and of the
    // corners), not all of the result's: a node elsewhere stands where no
    // kept corner is, or where a face the cut did not change lies, which
    // the test of the faces below finds.
    std::optional<Vec3> lost(const GmGeom &result, const std::unordered_set<const GmFace *> *going = nullptr,
                             uint32_t madeFrom = std::numeric_limits<uint32_t>::max(),
                             const std::vector<const GmNode *> *among = nullptr) const
    {
        if (among) {
            return lostAmong(*among, result, going, madeFrom);
        }
        const std::vector<GmNode *> nodes = result.liveNodes();
        return lostAmong(nodes, result, going, madeFrom);
    }

    template <typename Nodes>
    std::optional<Vec3> lostAmong(const Nodes &nodes, const GmGeom &result,
                                  const std::unordered_set<const GmFace *> *going, uint32_t madeFrom) const
    {
        g_guardNodes += static_cast<long>(nodes.size());
        auto ofResult = [going](const GmNode *n) {
            if (!going) {
                return true;
            }
            for (const GmEdge *e : n->edges) {
                for (const GmEdgeRef *u : e->uses) {
                    if (!going->count(u->loop->face)) {
                        return true;
                    }
                }
            }
            return false;
        };
        const std::vector<Vec3>(&asked)[2] = keep;
        std::vector<uint8_t> found[2] = {std::vector<uint8_t>(asked[0].size(), 0),
                                         std::vector<uint8_t>(asked[1].size(), 0)};
        if (asked[0].empty() && asked[1].empty()) {
            return std::nullopt;
        }
        for (const GmNode *n : nodes) {
            const Vec3 &q = n->position;
            if (q.x < where.min.x || q.x > where.max.x || q.y < where.min.y || q.y > where.max.y ||
                q.z < where.min.z || q.z > where.max.z) {
                continue;  // every corner asked lies in `where`
            }
            for (int operand = 0; operand < 2; ++operand) {
                const auto at = std::lower_bound(asked[operand].begin(), asked[operand].end(), n->position, Before);
                if (at != asked[operand].end() && *at == n->position && ofResult(n)) {
                    found[operand][static_cast<size_t>(at - asked[operand].begin())] = 1;
                }
            }
        }
        nearNodes(nodes, found, ofResult);
        std::optional<FacesNear> near;
        for (int operand = 0; operand < 2; ++operand) {
            std::optional<FacesNear> other;
            for (size_t i = 0; i < asked[operand].size(); ++i) {
                const Vec3 &p = asked[operand][i];
                if (found[operand][i]) {
                    continue;
                }
                if (!near) {
                    near.emplace(result, where, reach, [going](const GmFace *f) { return going && going->count(f); });
                    ++g_resultFaceGrids;
                }
                if (near->within(p, reach)) {
                    continue;
                }
                if (!other) {
                    other.emplace(*operands[1 - operand], where, reach,
                                  [operand, madeFrom](const GmFace *f) { return operand == 1 && f->id >= madeFrom; });
                }
                if (!other->within(p, reach)) {
                    return p;
                }
            }
        }
        return std::nullopt;
    }

    // Marks found too the corners not found where a node of the result
    // lies within reach of them: that node lies on the result's faces
    // about it, and so the corner within reach of them. A corner a cut
    // found again (or a merge moved) stands a rounding off its node: on a
    // large result a pass over its nodes, where the grid of its faces the
    // corners were asked of was a tenth of an intersection.
    template <typename Nodes, typename OfResult>
    void nearNodes(const Nodes &nodes, std::vector<uint8_t> (&found)[2], OfResult &&ofResult) const
    {
        std::vector<std::pair<double, size_t>> left;  // (x, operand and index), by x
        for (int operand = 0; operand < 2; ++operand) {
            for (size_t i = 0; i < keep[operand].size(); ++i) {
                if (!found[operand][i]) {
                    left.emplace_back(keep[operand][i].x, 2 * i + static_cast<size_t>(operand));
                }
            }
        }
        if (left.empty()) {
            return;
        }
        std::sort(left.begin(), left.end());
        for (const GmNode *n : nodes) {
            const Vec3 &q = n->position;
            // Within `where`, as the faces the corners were asked of, and
            // on a face.
            if (n->edges.empty() || q.x < where.min.x || q.x > where.max.x || q.y < where.min.y ||
                q.y > where.max.y || q.z < where.min.z || q.z > where.max.z) {
                continue;
            }
            auto at = std::lower_bound(left.begin(), left.end(), std::make_pair(q.x - reach, size_t{0}));
            for (; at != left.end() && at->first <= q.x + reach; ++at) {
                const int operand = static_cast<int>(at->second & 1);
                const size_t i = at->second >> 1;
                if (!found[operand][i] && (keep[operand][i] - q).Length() <= reach && ofResult(n)) {
                    found[operand][i] = 1;
                }
            }
        }
    }

    // Fails the try of this scale when the result lost a corner.
    void check(const GmGeom &result, double toleranceScale) const
    {
        if (const std::optional<Vec3> p = lost(result)) {
            char why[160];
            std::snprintf(why, sizeof why,
                          "boolean: the result lost the operands' corner at (%.9g, %.9g, %.9g) (cut at %g times the "
                          "tolerance)",
                          p->x, p->y, p->z, toleranceScale);
            throw GmOperationFailed(why);
        }
    }
};

// The result's check: around the cut when A was checked before, the carry
// follows it and AroundTheCut says so; where faces went (thin cavities,
// degenerate faces) whole. A result that is not a valid solid fails the try.
GmValidityReport CheckedResult(GmResultCheck how, GmGeom &result, const GmCavityCarry *carry, bool facesWent,
                               double areaOfA)
{
    std::optional<GmValidityReport> around;
    if (carry && !facesWent && AroundTheCut(how, carry->goneFromA.size(), carry->copies)) {
        around = check_validity_around(result, *carry, areaOfA);
    }
    if (around && how == GmResultCheck::Compared) {
        const GmValidityReport whole = check_validity(result);
        if (!whole.ok || whole.shells != around->shells || whole.solids != around->solids ||
            whole.euler != around->euler || whole.shellVolumeSum != around->shellVolumeSum ||
            whole.volume != around->volume) {
            throw GmInternalError("boolean: the check around the cut differs from the whole check: " + whole.text() +
                                  " against " + around->text());
        }
    }
    GmValidityReport r = around ? std::move(*around) : check_validity(result);
    if (!r.ok) {
        throw GmOperationFailed("boolean: the result is not a valid solid: " + summary(r));
    }
    return r;
}

// `operands` are the measures of A and B their checks found; the result is
// checked when they are given.
// `bound` receives what the operands' features did to the imprint's
// tolerance, also when the try fails. A finer try (`finerThan` given) is
// made only when its tolerance is finer than both the pair's own and
// *finerThan, which it then sets to its own.
std::unique_ptr<GmGeom> EvaluateOnce(GmBoolOp op, const GmGeom &a, const GmGeom &b, GmBooleanStats *stats,
                                     double toleranceScale, const Measures *operands,
                                     GmImprint::FeatureBound *bound = nullptr, double *finerThan = nullptr)
{
    GmGeom &A = const_cast<GmGeom &>(a);
    GmGeom &B = const_cast<GmGeom &>(b);
    GmImprint im(A, B, toleranceScale);
    DropFarTriangles(op, im);
    if (finerThan) {
        if (!(im.tolerance() < std::min(*finerThan, im.ownTolerance()))) {
            throw GmOperationFailed("boolean: no finer tolerance where the operands stand");
        }
        *finerThan = im.tolerance();
    }
    struct TellBound {
        const GmImprint &im;
        GmImprint::FeatureBound *out;
        ~TellBound()
        {
            if (out) {
                *out = im.featureBound();
            }
        }
    } tellBound{im, bound};
    im.run();
    if (stats) {
        stats->facePairs = im.pairCount();
        stats->piecesA = static_cast<int>(im.pieces(0).size() + WholeCount(im, 0));
        stats->piecesB = static_cast<int>(im.pieces(1).size() + WholeCount(im, 1));
        stats->wholeFaces = static_cast<int>(WholeCount(im, 0) + WholeCount(im, 1));
        stats->arrangeTests = im.arrangeTests();
        stats->arrangedSegments = im.arrangedSegments();
        stats->pairTreeSearches = im.pairTreeSearches();
    }
    // Asked of the imprint before it lets its faces go.
    std::optional<CornerGuard> guard;
    if (operands) {
        guard.emplace(op, a, b, im);
    }
    const DenseIds ids(im);
    const long nearLoopsOfA = LoopsOfNearFaces(im, 0);
    KeptFaces kept = CollectKept(op, im, ids);
    CountWorkOnA(im, kept, nearLoopsOfA);
    if (stats) {
        stats->classifiedEdges = kept.classifiedEdges;
    }
    // The kept pieces are copied out: the faces and pieces of the imprint
    // go before the result is built, so both are not held at once.
    im.releaseWork();
    // Pieces of one original face that stay side by side merge again, and
    // nodes left in the middle of straight edges go (heal).
    heal_soup(kept.soup, [&](int dense) -> const Vec3 & { return im.point(ids.id(dense)); }, im.tolerance());
    // What of A the result keeps as it was and what not, told on the way:
    // where A's cavities were placed (A certified since) carries over to
    // those of the result that are A's, face for face, and the check of the
    // result takes the faces it keeps as A's check found them.
    std::optional<GmCavityCarry> carry;
    const bool placedCavities = A.cavityPlacements() && !A.cavityPlacements()->cavities.empty();
    const GmResultCheck how = g_resultCheck.load();
    // At least the near faces and the whole faces not kept go from A, at
    // most the whole faces kept are copied: where no fewer go, the record of
    // copies serves only the placing of A's cavities.
    const size_t goneAtLeast = im.nearSources(0).size() + WholeCount(im, 0) - kept.whole[0].size();
    const bool mayCheckAround = operands && A.certified() && AroundTheCut(how, goneAtLeast, kept.whole[0].size());
    if ((placedCavities || mayCheckAround) && !im.nodesOfAMerged() &&
        im.nearSources(0).size() + WholeCount(im, 0) == static_cast<size_t>(A.faceCount())) {
        carry.emplace();
        carry->a = &A;
        carry->copyOf.assign(A.idLimit(), nullptr);
        carry->goneFromA = im.nearSources(0);
        AddWholeFacesGone(im, kept.whole[0], carry->goneFromA);
    }
    std::vector<GmFace *> degenerate;
    uint32_t firstWhole = 0;
    std::unique_ptr<GmGeom> result =
        BuildKept(op, im, ids, kept, a, b, degenerate, firstWhole, carry ? &*carry : nullptr);
    for (GmFace *face : degenerate) {
        if (carry) {
            if (const GmFace *source = carry->source(face)) {
                carry->goneFromA.push_back(source);
                carry->sourceOf[face->id] = nullptr;
                carry->copyOf[source->id] = nullptr;
                --carry->copies;
            }
        }
        result->remove_face(face);
    }
    if (carry) {
        carry->takeRemadeAsCopies();
    }
    // Every face's plane was computed as it was added, and no node moved.
    result->build_solids(1, true, carry ? &*carry : nullptr);
    // The solids take the attribute word of A's first solid (B's when A has
    // none), as an inserted solid takes its origin's word.
    uint32_t solidWord = 0;
    if (!A.liveSolids().empty()) {
        solidWord = A.liveSolids().front()->attributes;
    } else if (!B.liveSolids().empty()) {
        solidWord = B.liveSolids().front()->attributes;
    }
    for (GmSolid *s : result->liveSolids()) {
        s->attributes = solidWord;
    }
    // At the pair's own tolerance, not a coarser one a retry cuts with: a
    // crescent between spheres 1e-5 apart is no sliver. As finer as the
    // operands' features made the try's tolerance (a void a millionth of
    // its operand is none either).
    const int slivers =
        RemoveSliverShells(*result, std::min(im.ownTolerance(), im.tolerance() / toleranceScale), firstWhole);
    if (stats) {
        stats->sliverShells = slivers;
    }
    if (!degenerate.empty() || slivers > 0) {
        // Every edge and node made has a use until a face goes.
        result->remove_dangling(1);
        result->remove_dangling(0);
        result->purge();
    }
    double checkedVolume = 0.0, checkedArea = 0.0;
    if (operands) {
        const GmValidityReport r = CheckedResult(how, *result, carry ? &*carry : nullptr,
                                                 !degenerate.empty() || slivers > 0, operands[0].area);
        if (guard) {
            guard->check(*result, toleranceScale);
        }
        // A finer try is held to the pair's own tolerance, not its own.
        const std::string broken = BrokenIdentity(op, operands[0], operands[1], r.shellVolumeSum,
                                                  std::max(im.tolerance(), im.ownTolerance()));
        if (!broken.empty()) {
            throw GmOperationFailed("boolean: " + broken);
        }
        checkedVolume = r.shellVolumeSum;
        checkedArea = r.faceArea;
    }
    result->releaseSpareRoom();
    if (operands) {
        // Only thin cavities and what no face uses went since the shells
        // were built: the placing of those left stands.
        result->keepCavityPlacements();
        result->certify(checkedVolume, checkedArea);
    }
    return result;
}

// ------------------------------------------------------------------ in place
//
// A step of a chain owns its solid A (GmGeom::subtract and unite leave the
// result in A) and may edit it rather than build the result anew: the faces
// of A the cut did not change stay where they are, those it changed go, and
// the faces it made are added, stitched to the faces kept along the edges
// they share (their nodes are A's where the cut left a node of A where it
// was). What the result must hold is checked around the cut while the faces
// that go are still there: every edge the cut came near used once each way
// by the faces that stay and those added, each shell's Euler characteristic
// and volume worked out from what went and what came, the identities of the
// operation and the operands' corners. Only then does anything of A go, so
// that a refusal takes back what was added and leaves A as it was; the
// boolean is then made as a new geometry, as before. A shell the cut
// splits is split where walks of bounded length from the faces it made
// tell the pieces apart (sortPatches); shells the cut joins become one
// (joinShells), their solids one solid; a new outer shell takes the
// cavities it holds, asked of its own faces (placeShells); a new cavity
// none of whose faces was A's goes into the solid a ray from it tells
// (solidAround). Faces left degenerate, slivers and what none of those
// tells are left to that path. A step so made builds again none of the
// faces of A far from its cut; it still reads them all through the
// imprint.

class InPlaceEdit {
public:
    InPlaceEdit(GmGeom &a, GmGeom &b) : m_a(a), m_b(b), m_firstNew(a.idLimit()), m_recordsBefore(a.storedRecords())
    {
    }

    // Leaves the result in A and returns true; false (or a throw) when it
    // was not made in place, with only additions to take back (undo()).
    bool run(GmBoolOp op, const Measures *operands);

    // What the edit found amiss in the kernel itself, to be thrown once
    // A is as it was (empty: nothing).
    const std::string &internalError() const { return m_internalError; }

    // Takes back every element added since the edit began, and gives the
    // hole loops made faces took back to the faces of A they came from.
    void undo()
    {
        for (auto it = m_gave.rbegin(); it != m_gave.rend(); ++it) {
            GiveBack(*it);
        }
        m_gave.clear();
        for (const auto &[face, own] : m_ownLoops) {
            GmFace *f = const_cast<GmFace *>(face);
            while (f->loops.size() > own) {
                f->loops.pop_back();
            }
        }
        m_ownLoops.clear();
        for (GmFace *f : m_a.liveFaces()) {
            if (f->id >= m_firstNew) {
                m_a.remove_face(f);
            }
        }
        for (GmEdge *e : m_a.liveEdges()) {
            if (e->id >= m_firstNew) {
                m_a.remove_edge(e);
            }
        }
        for (GmNode *n : m_a.liveNodes()) {
            if (n->id >= m_firstNew) {
                m_a.remove_node(n);
            }
        }
        m_a.purge();
    }

private:
    // What a shell of A or a new one becomes.
    struct ShellChange {
        GmShell *shell = nullptr;  // null: a new shell
        std::vector<GmFace *> gone;
        std::vector<GmFace *> made;
        // Kept faces of a shell of A that a cut split off it: they leave
        // that shell (movedOut) for a new one (movedIn).
        std::vector<GmFace *> movedIn;
        std::vector<GmFace *> movedOut;
        GmShell *splitFrom = nullptr;  // of a shell split off: the shell of A it was of
        GmSolid *solid = nullptr;      // of a new cavity: the solid it goes into
        // Shells of A a patch of made faces meets two of become one: the
        // one of most faces takes the kept faces of the others (the fewest
        // move). Of each other: the change of that one; of that one, the
        // changes joined into it and the nodes its parts shared before,
        // which its Euler characteristic counts once.
        size_t joinedInto = SIZE_MAX;
        std::vector<size_t> joined;
        long sharedNodes = 0;
        // Of a new cavity: the new outer shell (its change) that holds it.
        size_t heldBy = SIZE_MAX;
        bool vanishes = false;     // a shell of A all of whose faces go
        double volume = 0.0;       // after the edit
        int euler = GmShell::kEulerUnknown;
    };

    // A face of A that gave hole loops to faces made: its loops, use count
    // and measure before, for undo(); the faces that took them.
    struct GaveLoops {
        GmFace *from = nullptr;
        std::vector<GmLoop *> loopsBefore;
        int refCountBefore = 0;
        double areaBefore = 0.0;
        bool areaValidBefore = false;
        std::vector<GmFace *> to;
    };
    static void GiveBack(const GaveLoops &g)
    {
        g.from->loops.clear();
        for (GmLoop *l : g.loopsBefore) {
            l->face = g.from;
            g.from->loops.push_back(l);
        }
        g.from->ref_count = g.refCountBefore;
        g.from->area = g.areaBefore;
        g.from->area_valid = g.areaValidBefore;
    }

    bool made(const GmFace *f) const { return f->id >= m_firstNew; }
    // The loops of a face the edit made or changed, or of a face that goes:
    // of a made face, those it was made of, not the holes it took as they
    // were from the face it was cut from (their uses, edges and nodes are
    // as they were, in the same shell: nothing about them changes).
    size_t ownLoops(const GmFace *f) const
    {
        auto it = m_ownLoops.find(f);
        return it == m_ownLoops.end() ? f->loops.size() : it->second;
    }
    std::vector<GmLoop *> holesAsTheyAre(GmImprint &im, const DenseIds &ids, const GmSoupFace &f,
                                         const GmFace *source, size_t &own) const;
    void takeHoles(GmFace *from, GmFace *to, const std::vector<GmLoop *> &holes, size_t own);
    void measureHolesTaken();
    // The shell a shell of A becomes: itself, or the one it is joined to.
    GmShell *joinedShell(GmShell *s) const
    {
        auto it = m_joinedTo.find(s);
        return it == m_joinedTo.end() ? s : it->second;
    }
    // The solid a solid of A becomes: itself, or the one it merges into.
    GmSolid *mergedSolid(GmSolid *s) const
    {
        for (auto it = m_solidInto.find(s); it != m_solidInto.end(); it = m_solidInto.find(s)) {
            s = it->second;
        }
        return s;
    }
    bool counts(const GmFace *f) const { return !f->removed && !m_going.count(f); }
    static GmShell *BackShell(const GmFace *f) { return f->back && !f->front ? f->back->shell : nullptr; }
    // The other use of an edge checked to have two uses that count.
    const GmEdgeRef *otherUse(const GmEdgeRef *u) const
    {
        for (const GmEdgeRef *v : u->edge->uses) {
            if (v != u && counts(v->loop->face)) {
                return v;
            }
        }
        return nullptr;
    }
    void sortFacesOfA(GmImprint &im, const DenseIds &ids, const KeptFaces &kept, long nearLoopsOfA,
                      std::vector<size_t> &rebuiltWhole, std::vector<uint8_t> &soupMade);
    bool addMadeFaces(GmBoolOp op, GmImprint &im, const DenseIds &ids, KeptFaces &kept,
                      const std::vector<size_t> &rebuiltWhole, const std::vector<uint8_t> &soupMade);
    bool sortShells(std::vector<ShellChange> &changes);
    bool joinShells(const std::vector<std::pair<GmShell *, GmShell *>> &joins, std::vector<ShellChange> &changes);
    bool measureShells(std::vector<ShellChange> &changes);
    bool placeShells(std::vector<ShellChange> &changes);
    std::vector<const GmFace *> facesAfter(const GmShell *shell, const std::vector<ShellChange> &changes) const;
    GmSolid *solidAround(const ShellChange &cavity) const;
    bool shellsHold(const std::vector<ShellChange> &changes, double sliver);
    bool edgesClose(double tolerance2);
    bool sortPatches(GmShell *shell, size_t changeOfShell, const std::vector<size_t> &roots, Components &patches,
                   const std::unordered_map<const GmFace *, uint32_t> &madeIndex, std::vector<ShellChange> &changes,
                   std::unordered_map<size_t, size_t> &splitOff);
    bool eulerOf(ShellChange &change, const std::vector<ShellChange> &changes,
                 const std::function<bool(const GmFace *)> &inAfter);
    void commit(std::vector<ShellChange> &changes, double tolerance, double volume, double area);
    void commitShells(std::vector<ShellChange> &changes);

    GmGeom &m_a;
    GmGeom &m_b;
    uint32_t m_firstNew;
    size_t m_recordsBefore;  // A's stored records when the edit began
    std::vector<GmFace *> m_gone;
    std::unordered_set<const GmFace *> m_going;
    std::vector<GmFace *> m_made;
    std::vector<const GmFace *> m_madeFrom;  // per made face: the face of A it was cut from, or null
    std::unordered_set<const GmFace *> m_moved;
    std::vector<const GmFace *> m_mayGo;  // faces of A the imprint read or the result does not keep as they are
    // Faces of A whose far holes made faces took as they were, and per made
    // face that took some, how many of its loops (the first) it was made of.
    std::vector<GaveLoops> m_gave;
    std::unordered_map<const GmFace *, size_t> m_gaveOf;  // by face of A: its entry in m_gave
    std::unordered_map<const GmFace *, size_t> m_ownLoops;
    std::unordered_map<GmShell *, size_t> m_changeOf;  // by shell of A: its change
    std::unordered_map<const GmShell *, GmShell *> m_joinedTo;  // shells of A joined to another
    std::unordered_map<GmSolid *, GmSolid *> m_solidInto;       // solids of A merged into another
    // Cavities of A that go into the solid of a new outer shell (its change).
    std::vector<std::pair<GmShell *, size_t>> m_cavitiesMoved;
    double m_volumeChange = 0.0;
    double m_areaChange = 0.0;
    GmCheckedMeasures m_before;  // A's, as its check found them
    // The index of A's faces the imprint found the faces about B by, kept
    // up by the commit.
    std::shared_ptr<GmFaceBoxIndex> m_index;
    std::string m_internalError;
};

// Whether the faces of A the imprint left in place (GmImprint::
// leaveFarFacesOfA) are as the result keeps them: each of their corners
// that is a point of the pool is its node, where it stood. A point a cut
// moved or merged would have made such a face again; the edit is then
// left to the whole path.
bool LeftFacesKeepTheirCorners(const GmImprint &im)
{
    if (im.leftFaceCount(0) == 0) {
        return true;
    }
    const GmVertexPool &pool = const_cast<GmImprint &>(im).pool();
    for (int id = 0; id < pool.size(); ++id) {
        const GmNode *n = im.nodeOf(id);
        if (!n || im.atNode(id)) {
            continue;
        }
        for (const GmEdge *e : n->edges) {
            for (const GmEdgeRef *u : e->uses) {
                if (im.leftInPlace(u->loop->face)) {
                    return false;
                }
            }
        }
    }
    return true;
}

bool InPlaceEdit::edgesClose(double tolerance2)
{
    std::unordered_set<const GmEdge *> edges;
    for (GmFace *f : m_made) {
        if (f->loops.empty() || f->loops[0]->uses.size() < 3 || f->ref_count < 3 || face_area(f) <= tolerance2) {
            return false;  // degenerate: left to the whole path, which removes it
        }
        // The holes it took as they were close as they did.
        g_inPlaceLoopsWorked += static_cast<long>(ownLoops(f));
        for (size_t li = 0, own = ownLoops(f); li < own; ++li) {
            const GmLoop *l = f->loops[li];
            for (size_t i = 0; i < l->uses.size(); ++i) {
                const GmEdgeRef *u = l->uses[i], *v = l->uses[i + 1 == l->uses.size() ? 0 : i + 1];
                if (u->edge->removed || u->end() != v->start()) {
                    return false;
                }
                edges.insert(u->edge);
            }
        }
    }
    for (const GmFace *f : m_gone) {
        g_inPlaceLoopsWorked += static_cast<long>(f->loops.size());
        for (const GmLoop *l : f->loops) {
            for (const GmEdgeRef *u : l->uses) {
                edges.insert(u->edge);
            }
        }
    }
    // Each use of one side (one-sided shells on the back): along node1 to
    // node2 or against.
    for (const GmEdge *e : edges) {
        int along = 0, against = 0;
        for (const GmEdgeRef *u : e->uses) {
            if (counts(u->loop->face)) {
                (u->reversed ? against : along) += 1;
            }
        }
        if (!((along == 1 && against == 1) || (along == 0 && against == 0))) {
            return false;
        }
    }
    return true;
}

// Sorts the patches of made faces that meet one shell of A (`roots`) by
// whether the faces of that shell after the edit join them across their
// edges, walked from each patch not yet reached for at most a bound that
// follows the cut. Each walk gathers a group of patches: a walk that ends
// within the bound found all of its group's faces (it is a shell of its
// own); one that meets a face the walk that passed the bound met is of
// that walk's group. Where there are several groups, the cut split the
// shell: the group whose walk passed the bound (at most one may), or else
// the first, stays the shell; each other is a new shell of its patches and
// the kept faces its walk met, which leave the shell. False where that
// does not hold.
bool InPlaceEdit::sortPatches(GmShell *shell, size_t changeOfShell, const std::vector<size_t> &roots,
                            Components &patches, const std::unordered_map<const GmFace *, uint32_t> &madeIndex,
                            std::vector<ShellChange> &changes, std::unordered_map<size_t, size_t> &splitOff)
{
    const size_t budget = 8 * (m_made.size() + m_gone.size()) + 4096;
    struct Group {
        std::vector<size_t> roots;
        std::vector<const GmFace *> faces;
    };
    std::vector<Group> groups;
    std::unordered_set<size_t> sorted;
    FaceSet openSeen;  // met by the walk that passed the bound
    size_t open = SIZE_MAX;
    for (size_t from : roots) {
        if (!sorted.insert(from).second) {
            continue;
        }
        Group group;
        group.roots.push_back(from);
        FaceSet seen;
        std::vector<const GmFace *> &queue = group.faces;
        for (size_t i = 0; i < m_made.size(); ++i) {
            if (patches.root(i) == from) {
                seen.insert(m_made[i]);
                queue.push_back(m_made[i]);
            }
        }
        // The bound and the meeting are asked at each use, not at each face:
        // a face made of a cut face of many holes (the slab's top, holding
        // one for most earlier steps) brings a face across each of its
        // holes, as many as the steps before.
        bool passed = seen.size() > budget, meetsOpen = false;
        for (size_t next = 0; next < queue.size() && !meetsOpen && !passed; ++next) {
            for (const GmLoop *l : queue[next]->loops) {
                for (const GmEdgeRef *u : l->uses) {
                    ++g_inPlacePatchWalkUses;
                    const GmEdgeRef *v = otherUse(u);
                    const GmFace *g = v ? v->loop->face : nullptr;
                    if (!g || seen.count(g) || (!made(g) && joinedShell(BackShell(g)) != shell)) {
                        continue;
                    }
                    if (openSeen.count(g)) {
                        meetsOpen = true;
                    }
                    if (made(g)) {
                        const size_t root = patches.root(madeIndex.at(g));
                        if (sorted.insert(root).second) {
                            group.roots.push_back(root);
                        }
                    }
                    seen.insert(g);
                    queue.push_back(g);
                    passed = seen.size() > budget;
                    if (meetsOpen || passed) {
                        break;
                    }
                }
                if (meetsOpen || passed) {
                    break;
                }
            }
        }
        if (meetsOpen) {
            Group &into = groups[open];
            into.roots.insert(into.roots.end(), group.roots.begin(), group.roots.end());
            continue;
        }
        if (passed) {
            if (open != SIZE_MAX) {
                return false;  // two walks past the bound that did not meet
            }
            open = groups.size();
            openSeen = std::move(seen);
        }
        groups.push_back(std::move(group));
    }
    if (groups.size() == 1) {
        return true;
    }
    const size_t stays = open != SIZE_MAX ? open : 0;
    for (size_t k = 0; k < groups.size(); ++k) {
        if (k == stays) {
            continue;
        }
        const size_t at = changes.size();
        changes.emplace_back().splitFrom = shell;
        for (const GmFace *g : groups[k].faces) {
            if (!made(g)) {
                GmFace *kept = const_cast<GmFace *>(g);
                changes[at].movedIn.push_back(kept);
                // Of the shell it leaves, one of those joined where the cut joined some.
                changes[kept->back->shell == shell ? changeOfShell : m_changeOf.at(kept->back->shell)]
                    .movedOut.push_back(kept);
                m_moved.insert(kept);
            }
        }
        for (size_t root : groups[k].roots) {
            splitOff[root] = at;
        }
    }
    return true;
}

// V - E + 2F - L of the shell after the edit, from its value before and
// the elements whose membership the edit changed (the edges of the faces
// that went and came, and their nodes); a new shell's from its faces.
bool InPlaceEdit::eulerOf(ShellChange &change, const std::vector<ShellChange> &changes,
                          const std::function<bool(const GmFace *)> &inAfter)
{
    const GmShell *shell = change.shell;
    // The shells it is made of: its own and those joined into it, whose
    // Euler characteristics add but for the nodes they shared.
    long before = shell ? -change.sharedNodes : 0;
    std::vector<const ShellChange *> parts{&change};
    for (size_t k : change.joined) {
        parts.push_back(&changes[k]);
    }
    for (const ShellChange *part : parts) {
        if (part->shell && part->shell->euler == GmShell::kEulerUnknown) {
            return false;
        }
        before += part->shell ? part->shell->euler : 0;
    }
    auto inBefore = [&](const GmFace *f) {
        if (!shell || made(f) || f->removed) {
            return false;
        }
        const GmShell *of = BackShell(f);
        return of == shell || (of && !change.joined.empty() && m_joinedTo.count(of) && m_joinedTo.at(of) == shell);
    };
    std::unordered_set<const GmEdge *> edges;
    std::unordered_set<const GmNode *> nodes;
    long faces = 0, loops = 0;
    auto takeLoops = [&](const GmFace *f, size_t from, size_t to, int sign) {
        loops += sign * static_cast<long>(to - from);
        for (size_t li = from; li < to; ++li) {
            for (const GmEdgeRef *u : f->loops[li]->uses) {
                if (edges.insert(u->edge).second) {
                    nodes.insert(u->edge->node1);
                    nodes.insert(u->edge->node2);
                }
            }
        }
    };
    // A hole a made face took as it was is a loop its face of A gave away:
    // counted with neither, its edges and nodes stay as they were, where
    // the face made is of the shell that face was of. A face made of a
    // shell split off takes its holes out of that shell into the new one.
    std::unordered_set<const GmFace *> madeHere(change.made.begin(), change.made.end());
    auto take = [&](const std::vector<GmFace *> &list, int sign) {
        for (const GmFace *f : list) {
            faces += sign;
            takeLoops(f, 0, ownLoops(f), sign);
        }
    };
    for (size_t i = 0; i < m_made.size(); ++i) {
        const GmFace *f = m_made[i];
        const size_t own = ownLoops(f);
        if (own == f->loops.size()) {
            continue;
        }
        const bool holesWereHere = m_madeFrom[i] && joinedShell(BackShell(m_madeFrom[i])) == shell && shell;
        if (madeHere.count(f) && !holesWereHere) {
            takeLoops(f, own, f->loops.size(), +1);
        } else if (!madeHere.count(f) && holesWereHere) {
            takeLoops(f, own, f->loops.size(), -1);
        }
    }
    for (const ShellChange *part : parts) {
        take(part->gone, -1);
        take(part->movedOut, -1);
    }
    take(change.made, +1);
    take(change.movedIn, +1);
    auto edgeIn = [&](const GmEdge *e, const std::function<bool(const GmFace *)> &in, bool before) {
        for (const GmEdgeRef *u : e->uses) {
            const GmFace *f = u->loop->face;
            if ((before || counts(f)) && in(f)) {
                return true;
            }
        }
        return false;
    };
    long edgeDelta = 0, nodeDelta = 0;
    for (const GmEdge *e : edges) {
        edgeDelta += static_cast<long>(edgeIn(e, inAfter, false)) - static_cast<long>(edgeIn(e, inBefore, true));
    }
    for (const GmNode *n : nodes) {
        bool before = false, after = false;
        for (const GmEdge *e : n->edges) {
            before = before || edgeIn(e, inBefore, true);
            after = after || edgeIn(e, inAfter, false);
        }
        nodeDelta += static_cast<long>(after) - static_cast<long>(before);
    }
    const long chi = before + nodeDelta - edgeDelta + 2 * faces - loops;
    if (chi > 2 || chi % 2 != 0) {
        return false;
    }
    change.euler = static_cast<int>(chi);
    return true;
}

bool InPlaceEdit::run(GmBoolOp op, const Measures *operands)
{
    GmGeom &A = m_a;
    if (const GmCheckedMeasures *checked = A.certified()) {
        m_before = *checked;
    } else {
        return false;
    }
    GmImprint im(A, m_b, 1.0);
    // Where B is the smaller, A's faces off its box are outside it and
    // stay as they are: the imprint reads only those about B.
    if (g_leaveFarFaces && m_b.faceCount() <= A.faceCount()) {
        m_index = GmFaceBoxIndex::Of(A);
        im.leaveFarFacesOfA(m_index);
    }
    im.run();
    if (im.nodesOfAMerged() || !LeftFacesKeepTheirCorners(im)) {
        return false;
    }
    // Classified before the guard asks B's corners, which takes their
    // sides from B's pieces and whole faces.
    const Classes classes[2] = {Classify(im, 0), Classify(im, 1)};
    const CornerGuard guard(op, A, m_b, im, m_index.get(), &classes[1]);
    if (guard.cornersOfADiffer) {
        m_internalError = "boolean: the corners of A's faces about B differ from A's nodes about B";
        return false;
    }
    if (guard.sidesOfBDiffer) {
        m_internalError = "boolean: the sides of A B's pieces tell of B's corners differ from those rays tell";
        return false;
    }
    const DenseIds ids(im);
    const long nearLoopsOfA = LoopsOfNearFaces(im, 0);
    KeptFaces kept = CollectKept(op, im, ids, classes);
    im.releaseWork();
    heal_soup(kept.soup, [&](int dense) -> const Vec3 & { return im.point(ids.id(dense)); }, im.tolerance());
    const double tolerance = std::min({A.tolerance(), m_b.tolerance(), im.tolerance()});
    std::vector<size_t> rebuiltWhole;
    std::vector<uint8_t> soupMade;
    sortFacesOfA(im, ids, kept, nearLoopsOfA, rebuiltWhole, soupMade);
    // Closed around the cut, each edge once each way.
    if (!addMadeFaces(op, im, ids, kept, rebuiltWhole, soupMade) || !edgesClose(tolerance * tolerance)) {
        return false;
    }
    std::vector<ShellChange> changes;
    if (!sortShells(changes) || !measureShells(changes) || !placeShells(changes) ||
        !shellsHold(changes, 0.5 * std::min(im.ownTolerance(), im.tolerance()))) {
        return false;
    }
    const double volume = m_before.volume + m_volumeChange;
    const double area = m_before.area + m_areaChange;
    if (!BrokenIdentity(op, operands[0], operands[1], volume, std::max(im.tolerance(), im.ownTolerance())).empty()) {
        return false;
    }
    // The nodes of A a kept corner may be found at, where the corners
    // are: a node of the faces that may go or of those made, or one of A's
    // corners; the others are of faces of A the cut did not change, which
    // keep them. (A node of B is none of the result's.)
    std::vector<const GmNode *> among = guard.keptNodesOfA;
    auto nodesOf = [&among, &guard, this](const GmFace *f) {
        for (size_t li = 0, own = ownLoops(f); li < own; ++li) {
            for (const GmEdgeRef *u : f->loops[li]->uses) {
                if (guard.holds(u->start()->position)) {
                    among.push_back(u->start());
                }
            }
        }
    };
    std::for_each(m_mayGo.begin(), m_mayGo.end(), nodesOf);
    std::for_each(m_made.begin(), m_made.end(), nodesOf);
    std::sort(among.begin(), among.end());
    among.erase(std::unique(among.begin(), among.end()), among.end());
    if (guard.lost(A, &m_going, m_firstNew, &among)) {
        return false;
    }
    commit(changes, tolerance, volume, area);
    return true;
}

// The faces of A that go (m_gone) and those that stay though the imprint
// read them: a piece of A that is its face corner for corner is that face.
// `rebuiltWhole` receives the whole faces of A kept that are made again,
// `soupMade` which kept pieces are made (not staying).
void InPlaceEdit::sortFacesOfA(GmImprint &im, const DenseIds &ids, const KeptFaces &kept, long nearLoopsOfA,
                               std::vector<size_t> &rebuiltWhole, std::vector<uint8_t> &soupMade)
{
    // The faces of A that may go: those the imprint read near the cut, the
    // whole faces the result does not keep as they are, and those it keeps
    // that are not their source corner for corner.
    const GmWholeFaces &whole = im.wholeFaces(0);
    m_mayGo = im.nearSources(0);
    {
        size_t at = 0;
        const std::vector<size_t> &keptWhole = kept.whole[0];
        for (size_t k = 0; k < whole.size(); ++k) {
            if (at < keptWhole.size() && keptWhole[at] == k) {
                ++at;
                const GmWholeFace &wf = whole.faces[k];
                if (!wf.verbatim ||
                    (!wf.apart && !std::all_of(whole.idsBegin(k), whole.idsEnd(k), [&](int id) { return im.atNode(id); }))) {
                    m_mayGo.push_back(wf.source);
                    rebuiltWhole.push_back(k);
                }
                continue;
            }
            m_mayGo.push_back(whole.faces[k].source);
        }
    }
    // A piece of A that is its face corner for corner is that face: it stays.
    std::unordered_set<const GmFace *> staying;
    auto sameAsSource = [&](const GmSoupFace &f, const GmFace *source) {
        if (!source || source->loops.size() != f.loops.size() || f.attributes != source->attributes ||
            f.mark != source->mark) {
            return false;
        }
        for (size_t li = 0; li < f.loops.size(); ++li) {
            const GmLoop *l = source->loops[li];
            if (l->uses.size() != f.loops[li].size()) {
                return false;
            }
            for (size_t i = 0; i < l->uses.size(); ++i) {
                const int id = ids.id(f.loops[li][i]);
                if (!im.atNode(id) || im.nodeOf(id) != l->uses[i]->start()) {
                    return false;
                }
            }
        }
        return true;
    };
    soupMade.assign(kept.soup.size(), 1);
    for (size_t i = 0; i < kept.soup.size(); ++i) {
        const GmSoupFace &f = kept.soup[i];
        const GmFace *source = SoupFaceOfA(im, f.origin);
        if (source && sameAsSource(f, source) && staying.insert(source).second) {
            soupMade[i] = 0;
        }
    }
    for (const GmFace *f : m_mayGo) {
        if (!staying.count(f) && m_going.insert(f).second) {
            m_gone.push_back(const_cast<GmFace *>(f));
        }
    }
    {
        long rebuilt = static_cast<long>(rebuiltWhole.size());
        for (size_t i = 0; i < kept.soup.size(); ++i) {
            rebuilt += soupMade[i] && (kept.soup[i].origin >> 32) == 0 && !kept.soup[i].changed;
        }
        CountWorkOnA(im, kept, nearLoopsOfA, &rebuilt);
    }
}

// The faces made, added beside A's: the pieces kept that do not stay,
// the whole faces of A made again and B's whole faces kept. Their nodes
// are A's where a point is a node of A a face that may go uses, where it
// stood; new ones elsewhere. False where a piece of A tells no face.
bool InPlaceEdit::addMadeFaces(GmBoolOp op, GmImprint &im, const DenseIds &ids, KeptFaces &kept,
                               const std::vector<size_t> &rebuiltWhole, const std::vector<uint8_t> &soupMade)
{
    GmGeom &A = m_a;
    const GmWholeFaces &whole = im.wholeFaces(0);
    // The nodes of A a face made may use: those of the faces that may go
    // (every point of A the imprint pooled is one of a face read near the
    // cut, and every other point of A a made face uses, of a whole face
    // made again).
    // Asked of a node by the faces about it, not gathered from every loop
    // of those faces: a face that holds a hole for most earlier steps of a
    // chain would bring all of their nodes. A use in a face made here is of
    // a node already found so, or of a hole taken from a face that may go.
    // (A node the imprint gives may be B's, whose faces' ids say nothing.)
    std::unordered_set<const GmFace *> mayGo(m_mayGo.begin(), m_mayGo.end());
    auto ofFaceThatMayGo = [&](const GmNode *n) {
        for (const GmEdge *e : n->edges) {
            for (const GmEdgeRef *u : e->uses) {
                if (mayGo.count(u->loop->face)) {
                    return true;
                }
            }
        }
        return false;
    };
    std::unordered_map<int, GmNode *> nodes;
    auto nodeFor = [&](int dense) {
        auto [it, fresh] = nodes.try_emplace(dense, nullptr);
        if (fresh) {
            const int id = ids.id(dense);
            const GmNode *n = im.atNode(id) ? im.nodeOf(id) : nullptr;
            it->second = n && ofFaceThatMayGo(n) ? const_cast<GmNode *>(n)
                                                : A.add_node(im.resultPoint(id), true, nullptr, false);
        }
        return it->second;
    };
    // B's smoothing groups become new ones of A; A's faces keep theirs.
    uint32_t topGroup = A.groupCount();
    if (topGroup == 0) {
        for (const GmFace *f : A.liveFaces()) {
            topGroup = std::max(topGroup, f->group());
        }
    }
    std::unordered_map<uint32_t, uint32_t> groupsOfB;  // by the soup's number
    auto groupOfB = [&](uint32_t soupGroup) -> uint32_t {
        if (soupGroup == 0) {
            return 0;
        }
        auto [it, fresh] = groupsOfB.try_emplace(soupGroup, 0);
        if (fresh) {
            uint32_t g = A.nextGroup();
            while (g <= topGroup) {
                g = A.nextGroup();
            }
            it->second = g;
        }
        return it->second;
    };

    // The faces made, added beside A's.
    std::vector<std::vector<GmNode *>> loops;
    auto addFace = [&](const std::vector<std::vector<int>> &denseLoops, bool reversed, uint8_t mark,
                       uint32_t attributes, uint32_t group, const GmFace *from, size_t own = SIZE_MAX) {
        loops.resize(std::min(own, denseLoops.size()));
        for (size_t li = 0; li < loops.size(); ++li) {
            loops[li].clear();
            for (int dense : denseLoops[li]) {
                loops[li].push_back(nodeFor(dense));
            }
            if (reversed) {
                std::reverse(loops[li].begin(), loops[li].end());
            }
        }
        GmFace *face = A.add_face_loops(loops, mark != 0);
        face->attributes = attributes;
        face->setGroup(group);
        m_made.push_back(face);
        m_madeFrom.push_back(from);
        mayGo.insert(face);
        return face;
    };
    for (size_t i = 0; i < kept.soup.size(); ++i) {
        if (!soupMade[i]) {
            continue;
        }
        const GmSoupFace &f = kept.soup[i];
        const bool ofA = (f.origin >> 32) == 0;
        const GmFace *source = ofA ? SoupFaceOfA(im, f.origin) : nullptr;
        if (ofA && !source) {
            return false;
        }
        size_t own = f.loops.size();
        const std::vector<GmLoop *> holes = ofA ? holesAsTheyAre(im, ids, f, source, own) : std::vector<GmLoop *>();
        GmFace *face = addFace(f.loops, false, f.mark, f.attributes, ofA ? source->group() : groupOfB(f.group), source,
                               own);
        if (!holes.empty()) {
            takeHoles(const_cast<GmFace *>(source), face, holes, own);
        }
    }
    std::vector<std::vector<int>> denseLoops;
    auto wholeLoops = [&](const GmWholeFaces &w, size_t k) {
        denseLoops.resize(w.loopCount(k));
        for (size_t li = 0; li < denseLoops.size(); ++li) {
            denseLoops[li].clear();
            for (const int *id = w.loopBegin(k, li); id != w.loopEnd(k, li); ++id) {
                denseLoops[li].push_back(ids.dense(*id));
            }
        }
        return denseLoops;
    };
    for (size_t k : rebuiltWhole) {
        const GmWholeFace &wf = whole.faces[k];
        addFace(wholeLoops(whole, k), false, wf.mark, wf.attributes, wf.source ? wf.source->group() : 0, wf.source);
    }
    const GmWholeFaces &wholeB = im.wholeFaces(1);
    for (size_t k : kept.whole[1]) {
        const GmWholeFace &wf = wholeB.faces[k];
        addFace(wholeLoops(wholeB, k), Reversed(op, 1), wf.mark, wf.attributes, groupOfB(kept.groupOf(1, wf.group)),
                nullptr);
    }
    measureHolesTaken();
    return true;
}

// The holes a kept piece of A holds as they were in its face (`source`),
// found among that face's loops: the trailing run of the piece's loops the
// imprint gave it node for node (GmSoupFace::loopAsBefore), each found from
// its first node. `own` receives how many loops before them the piece is
// made of. None where a loop is not found as it was, or the first would go.
std::vector<GmLoop *> InPlaceEdit::holesAsTheyAre(GmImprint &im, const DenseIds &ids, const GmSoupFace &f,
                                                 const GmFace *source, size_t &own) const
{
    own = f.loops.size();
    while (own > 1 && own - 1 < f.loopAsBefore.size() && f.loopAsBefore[own - 1]) {
        --own;
    }
    std::vector<GmLoop *> holes;
    if (own == f.loops.size() || !m_going.count(source)) {
        own = f.loops.size();
        return holes;  // a face of A that stays keeps its loops
    }
    // The piece holds its holes in the order its face does: the face's
    // loops are looked through from where the last was found, before the
    // uses about the first node are (the nodes of a face of many holes
    // are far apart in memory).
    size_t next = 1;
    for (size_t li = own; li < f.loops.size(); ++li) {
        const std::vector<int> &loop = f.loops[li];
        const int id = ids.id(loop.front());
        const GmNode *n = im.atNode(id) ? im.nodeOf(id) : nullptr;
        GmLoop *found = nullptr;
        for (size_t k = next; n && k < source->loops.size(); ++k) {
            GmLoop *l = source->loops[k];
            if (l->uses.size() == loop.size() && l->uses.front()->start() == n) {
                found = l;
                next = k + 1;
                break;
            }
        }
        for (size_t k = 0; n && !found && k < n->edges.size(); ++k) {
            for (const GmEdgeRef *u : n->edges[k]->uses) {
                if (u->loop->face == source && u->start() == n && u->loop->uses.size() == loop.size() &&
                    u->loop->uses.front() == u) {
                    found = u->loop;
                }
            }
        }
        // Node for node what the face made of the piece would be given: the
        // heal may have merged pieces or dropped a node since the imprint
        // flagged the loop.
        for (size_t k = 1; found && k < loop.size(); ++k) {
            const int at = ids.id(loop[k]);
            if (!im.atNode(at) || im.nodeOf(at) != found->uses[k]->start()) {
                found = nullptr;
            }
        }
        if (!found) {
            own = f.loops.size();
            return {};
        }
        holes.push_back(found);
    }
    return holes;
}

// Hands the loop records of `holes` from the face of A they are of over to
// the face made of its piece, which holds them after its `own` loops: their
// uses stay in their edges, so the faces around them stay beside it and
// nothing about them is made, checked or measured again.
void InPlaceEdit::takeHoles(GmFace *from, GmFace *to, const std::vector<GmLoop *> &holes, size_t own)
{
    auto [at, fresh] = m_gaveOf.try_emplace(from, m_gave.size());
    if (fresh) {
        GaveLoops &g = m_gave.emplace_back();
        g.from = from;
        g.loopsBefore.assign(from->loops.begin(), from->loops.end());
        g.refCountBefore = from->ref_count;
        g.areaValidBefore = from->area_valid;
        g.areaBefore = from->area;
        face_area(from);  // the whole face's, before it gives any hole away
    }
    GaveLoops &g = m_gave[at->second];
    g.to.push_back(to);
    m_ownLoops.emplace(to, own);
    g_inPlaceHolesHandedOver += static_cast<long>(holes.size());
    // The loops given, sorted by address: one block, where a standard set
    // takes a node for each hole handed over.
    std::vector<const GmLoop *> given(holes.begin(), holes.end());
    std::sort(given.begin(), given.end());
    for (GmLoop *l : holes) {
        l->face = to;
        to->loops.push_back(l);
        to->ref_count += static_cast<int>(l->uses.size());
        from->ref_count -= static_cast<int>(l->uses.size());
    }
    auto &left = from->loops;
    size_t kept = 0;
    for (size_t li = 0; li < left.size(); ++li) {
        if (!std::binary_search(given.begin(), given.end(), left[li])) {
            left[kept++] = left[li];
        }
    }
    while (left.size() > kept) {
        left.pop_back();
    }
}

// The areas of the faces that took holes as they were: what their face of
// A gave is its area before less that of the loops it keeps, so that the
// holes given are not measured again (their areas are those their face
// had). A face of A that gave holes keeps its area with them, as the face
// that goes: the holes are in what went and in what came. One that gave
// holes to several pieces has them summed.
void InPlaceEdit::measureHolesTaken()
{
    for (GaveLoops &g : m_gave) {
        const double whole = face_area(g.from);  // taken before any went
        double left = 0.0;
        for (GmLoop *l : g.from->loops) {
            left += loop_area(l);
        }
        for (GmFace *to : g.to) {
            const size_t own = m_ownLoops.at(to);
            double area = 0.0;
            for (size_t li = 0; li < (g.to.size() == 1 ? own : to->loops.size()); ++li) {
                area += loop_area(to->loops[li]);
            }
            to->area = g.to.size() == 1 ? area + (whole - left) : area;
            to->area_valid = true;
        }
    }
}

// The shells after the edit, as changes of A's (`changes`): each made
// face joins the faces made across its edges and the shell of A of each
// kept face across one; a shell the made faces split is split
// (sortPatches). False where made faces join two shells of A, or a shell
// is split in ways the walks cannot tell.
bool InPlaceEdit::sortShells(std::vector<ShellChange> &changes)
{
    // The shells: each made face joins the faces made across its edges and
    // the shell of A of each kept face across one.
    std::unordered_map<const GmFace *, uint32_t> madeIndex;
    for (size_t i = 0; i < m_made.size(); ++i) {
        madeIndex.emplace(m_made[i], static_cast<uint32_t>(i));
    }
    Components patches(m_made.size());
    std::vector<std::pair<uint32_t, GmShell *>> besideKept;
    // Across one use: false where nothing counts there.
    auto across = [&](size_t i, const GmEdgeRef *u) {
        ++g_inPlaceShellUsesLooked;
        const GmEdgeRef *v = otherUse(u);
        if (!v) {
            return false;
        }
        const GmFace *g = v->loop->face;
        if (made(g)) {
            patches.join(i, madeIndex.at(g));
        } else if (GmShell *shell = BackShell(g)) {
            if (besideKept.empty() || besideKept.back() != std::make_pair(static_cast<uint32_t>(i), shell)) {
                besideKept.emplace_back(static_cast<uint32_t>(i), shell);
            }
        } else {
            return false;
        }
        return true;
    };
    for (size_t i = 0; i < m_made.size(); ++i) {
        const GmFace *f = m_made[i];
        const size_t own = ownLoops(f);
        for (size_t li = 0; li < f->loops.size(); ++li) {
            const GmLoop *l = f->loops[li];
            // A hole taken as it was is one use across: its edges are A's as
            // they were, so each kept face across it was beside the face it
            // was cut from along an edge of the loop, of that face's shell
            // (shells that touch along an edge are the exception, which the
            // walk of every use would only have refused), and a face made
            // across one holds that edge in a loop of its own (a loop of a
            // plane face is a hole of no other), whose walk joins the two.
            // Where its first use meets a face made or an edge of more
            // uses, it is walked whole.
            if (li >= own && !l->uses.empty()) {
                const GmEdgeRef *u = l->uses.front();
                const GmEdgeRef *v = u->edge->uses.size() == 2 ? otherUse(u) : nullptr;
                if (v && !made(v->loop->face)) {
                    if (!across(i, u)) {
                        return false;
                    }
                    continue;
                }
            }
            for (const GmEdgeRef *u : l->uses) {
                if (!across(i, u)) {
                    return false;
                }
            }
        }
    }
    std::unordered_map<GmShell *, size_t> &changeOf = m_changeOf;
    auto changeFor = [&](GmShell *shell) -> ShellChange & {
        auto [it, fresh] = changeOf.try_emplace(shell, changes.size());
        if (fresh) {
            changes.emplace_back().shell = shell;
        }
        return changes[it->second];
    };
    for (GmFace *f : m_gone) {
        GmShell *shell = BackShell(f);
        if (!shell || !shell->solid) {
            return false;
        }
        changeFor(shell).gone.push_back(f);
    }
    // Per patch (by its root): the shell of A it joins. A patch that meets
    // two shells of A joins them into one.
    std::unordered_map<size_t, GmShell *> shellOfPatch;
    std::vector<std::pair<GmShell *, GmShell *>> joins;
    for (const auto &[i, shell] : besideKept) {
        if (!changeOf.count(shell)) {
            return false;  // a shell that lost nothing cannot meet a made face
        }
        auto [it, fresh] = shellOfPatch.try_emplace(patches.root(i), shell);
        if (!fresh && it->second != shell) {
            joins.emplace_back(it->second, shell);
        }
    }
    if (!joins.empty()) {
        if (!joinShells(joins, changes)) {
            return false;
        }
        for (auto &[root, shell] : shellOfPatch) {
            shell = joinedShell(shell);
        }
    }
    // A shell of A met by patches of the made faces that do not meet each
    // other may have been split by the cut (sortPatches). Patches by shell, in
    // the order of their first made face.
    std::unordered_map<GmShell *, std::vector<size_t>> patchesOfShell;
    std::vector<GmShell *> shellsWithPatches;
    for (size_t i = 0; i < m_made.size(); ++i) {
        const size_t root = patches.root(i);
        auto it = shellOfPatch.find(root);
        if (it == shellOfPatch.end()) {
            continue;
        }
        std::vector<size_t> &roots = patchesOfShell[it->second];
        if (roots.empty()) {
            shellsWithPatches.push_back(it->second);
        }
        if (std::find(roots.begin(), roots.end(), root) == roots.end()) {
            roots.push_back(root);
        }
    }
    std::unordered_map<size_t, size_t> splitOff;  // by root: index in changes
    for (GmShell *shell : shellsWithPatches) {
        const std::vector<size_t> &roots = patchesOfShell[shell];
        changeFor(shell);
        if (roots.size() > 1 &&
            !sortPatches(shell, changeOf.at(shell), roots, patches, madeIndex, changes, splitOff)) {
            return false;  // split more ways than told
        }
    }
    std::unordered_map<size_t, size_t> newShellOfPatch;  // by root: index in changes
    for (size_t i = 0; i < m_made.size(); ++i) {
        const size_t root = patches.root(i);
        if (auto split = splitOff.find(root); split != splitOff.end()) {
            changes[split->second].made.push_back(m_made[i]);
            continue;
        }
        auto it = shellOfPatch.find(root);
        if (it != shellOfPatch.end()) {
            changeFor(it->second).made.push_back(m_made[i]);
            continue;
        }
        auto [at, fresh] = newShellOfPatch.try_emplace(root, changes.size());
        if (fresh) {
            changes.emplace_back();
        }
        changes[at->second].made.push_back(m_made[i]);
    }
    return true;
}

// Joins the shells of A that patches of made faces meet two of (`joins`,
// pairs) into one each: the one of most faces of each group takes the
// others' kept faces. Shells of a geometry may share nodes (a cavity that
// touches its outer shell at a corner): the joined shell counts each once,
// so they are counted here. False where two of them share an edge, which
// the joined shell would use twice each way.
bool InPlaceEdit::joinShells(const std::vector<std::pair<GmShell *, GmShell *>> &joins,
                             std::vector<ShellChange> &changes)
{
    // The few shells joined, grouped (a flat list: a handful at a step).
    std::vector<GmShell *> shells;
    std::vector<size_t> parent;
    auto indexOf = [&](GmShell *s) {
        const size_t at = static_cast<size_t>(std::find(shells.begin(), shells.end(), s) - shells.begin());
        if (at == shells.size()) {
            shells.push_back(s);
            parent.push_back(at);
        }
        return at;
    };
    auto root = [&](size_t x) {
        while (parent[x] != x) {
            x = parent[x] = parent[parent[x]];
        }
        return x;
    };
    for (const auto &[first, second] : joins) {
        const size_t x = root(indexOf(first)), y = root(indexOf(second));
        if (x != y) {
            parent[std::max(x, y)] = std::min(x, y);
        }
    }
    for (size_t g = 0; g < shells.size(); ++g) {
        if (root(g) != g) {
            continue;
        }
        std::vector<GmShell *> group;
        for (size_t k = 0; k < shells.size(); ++k) {
            if (root(k) == g) {
                group.push_back(shells[k]);
            }
        }
        GmShell *into = *std::max_element(group.begin(), group.end(), [](const GmShell *x, const GmShell *y) {
            return x->faces.size() < y->faces.size();
        });
        const size_t intoChange = m_changeOf.at(into);
        for (GmShell *s : group) {
            if (s != into) {
                m_joinedTo[s] = into;
                changes[m_changeOf.at(s)].joinedInto = intoChange;
                changes[intoChange].joined.push_back(m_changeOf.at(s));
            }
        }
        // Each node of the shells that take no faces, in how many of the
        // group's shells it was; an edge of two of them ends the edit.
        auto inGroup = [&](const GmShell *s) {
            return s && (s == into || (m_joinedTo.count(s) && m_joinedTo.at(s) == into));
        };
        std::unordered_set<const GmNode *> counted;
        std::vector<const GmShell *> of;
        for (GmShell *s : group) {
            if (s == into) {
                continue;
            }
            for (const GmFaceRef *use : s->faces) {
                for (const GmLoop *l : use->face->loops) {
                    for (const GmEdgeRef *u : l->uses) {
                        for (const GmEdgeRef *v : u->edge->uses) {
                            const GmFace *g2 = v->loop->face;
                            if (g2 != use->face && !made(g2) && !g2->removed && BackShell(g2) != s &&
                                inGroup(BackShell(g2))) {
                                return false;
                            }
                        }
                        const GmNode *n = u->start();
                        if (!counted.insert(n).second) {
                            continue;
                        }
                        of.clear();
                        for (const GmEdge *e : n->edges) {
                            for (const GmEdgeRef *v : e->uses) {
                                const GmFace *g2 = v->loop->face;
                                const GmShell *sh = made(g2) || g2->removed ? nullptr : BackShell(g2);
                                if (inGroup(sh) && std::find(of.begin(), of.end(), sh) == of.end()) {
                                    of.push_back(sh);
                                }
                            }
                        }
                        changes[intoChange].sharedNodes += static_cast<long>(of.size()) - 1;
                    }
                }
            }
        }
    }
    return true;
}

// The solid whose material holds a new cavity made of faces none of which
// was cut from A's (an operand hollowed out of one of several solids), or
// null. From a point of the cavity a ray along an axis crosses the faces
// of A about it, found through A's face index: each solid's signed
// crossings are its winding number about the point, one for the solid
// that holds it and none for the others. A crossing too near an edge or
// the point, or of a face the edit moves or makes, tells nothing: the next
// axis is asked.
GmSolid *InPlaceEdit::solidAround(const ShellChange &cavity) const
{
    if (cavity.made.empty()) {
        return nullptr;
    }
    const GmLoop *first = cavity.made.front()->loops.front();
    if (first->uses.size() < 3) {
        return nullptr;
    }
    const Vec3 p =
        (first->uses[0]->start()->position + first->uses[1]->start()->position + first->uses[2]->start()->position) /
        3.0;
    const double near = m_a.tolerance();
    const std::unordered_set<const GmFace *> own(cavity.made.begin(), cavity.made.end());
    for (int axis = 0; axis < 3; ++axis) {
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        bool unsure = false;
        // The signed crossings of the loops' corner fans (a fan of a loop
        // that is not convex crosses the ray as often each way outside it).
        auto crossings = [&](const GmFace *f) {
            int sum = 0;
            for (const GmLoop *l : f->loops) {
                if (l->uses.size() < 3) {
                    continue;
                }
                const Vec3 &a = l->uses[0]->start()->position;
                for (size_t i = 1; i + 1 < l->uses.size() && !unsure; ++i) {
                    const Vec3 &b = l->uses[i]->start()->position, &c = l->uses[i + 1]->start()->position;
                    const double dc = orient2d(a[u], a[v], b[u], b[v], p[u], p[v]);
                    const double da = orient2d(b[u], b[v], c[u], c[v], p[u], p[v]);
                    const double db = orient2d(c[u], c[v], a[u], a[v], p[u], p[v]);
                    const bool anyBelow = dc < 0.0 || da < 0.0 || db < 0.0, anyAbove = dc > 0.0 || da > 0.0 || db > 0.0;
                    if (anyBelow && anyAbove) {
                        continue;  // the ray passes beside it
                    }
                    if (dc == 0.0 || da == 0.0 || db == 0.0) {
                        unsure = true;  // along an edge, or in the plane of a face edge-on
                        continue;
                    }
                    const double hit = (da * a[axis] + db * b[axis] + dc * c[axis]) / (da + db + dc);
                    if (hit > p[axis] + near) {
                        sum += anyAbove ? 1 : -1;
                    } else if (hit >= p[axis] - near) {
                        unsure = true;  // the point is on it
                    }
                }
            }
            return sum;
        };
        for (const GmFace *f : m_made) {
            if (!own.count(f) && crossings(f) != 0) {
                unsure = true;
            }
        }
        std::unordered_map<GmSolid *, int> winding;
        auto cross = [&](const GmFace *f) {
            if (unsure || !counts(f) || made(f)) {
                return;
            }
            const int sum = crossings(f);
            if (sum == 0) {
                return;
            }
            GmShell *shell = BackShell(f);
            if (!shell || !shell->solid || m_moved.count(f) || m_joinedTo.count(shell)) {
                unsure = true;
                return;
            }
            winding[shell->solid] += sum;
        };
        // The faces about the ray, where A's are indexed; all of A's where
        // the imprint read them all (A had no more faces than B).
        if (m_index) {
            GmBox ray;
            ray.extend(p);
            Vec3 end = p;
            end[axis] = std::max(p[axis], m_index->all().max[axis]) + 1.0;
            ray.extend(end);
            m_index->query(ray.widened(near), cross);
        } else {
            for (const GmFace *f : m_a.liveFaces()) {
                cross(f);
            }
        }
        if (unsure) {
            continue;
        }
        GmSolid *holds = nullptr;
        bool plain = true;
        for (const auto &[solid, w] : winding) {
            if (w == 1 && !holds) {
                holds = solid;
            } else if (w != 0) {
                plain = false;
            }
        }
        if (plain) {
            return holds;
        }
    }
    return nullptr;
}

// Each changed shell's volume, about its own reference point, and Euler
// characteristic after the edit, and the solid a new cavity goes into;
// the change of the whole volume and area on the way.
bool InPlaceEdit::measureShells(std::vector<ShellChange> &changes)
{
    GmGeom &A = m_a;
    // Volumes, about each shell's own reference point, and each shell's
    // Euler characteristic.
    double &volumeChange = m_volumeChange, &areaChange = m_areaChange;
    for (const GmFace *f : m_gone) {
        areaChange -= face_area(const_cast<GmFace *>(f));
    }
    for (GmFace *f : m_made) {
        areaChange += face_area(f);
    }
    std::unordered_map<const GmFace *, const GmFace *> fromOfMade;
    for (size_t i = 0; i < m_made.size(); ++i) {
        fromOfMade.emplace(m_made[i], m_madeFrom[i]);
    }
    for (size_t k = 0; k < changes.size(); ++k) {
        ShellChange &c = changes[k];
        if (c.joinedInto != SIZE_MAX) {
            continue;  // measured with the shell it is joined to
        }
        if (c.shell && c.made.empty() && c.movedIn.empty() && c.joined.empty() &&
            c.gone.size() + c.movedOut.size() == c.shell->faces.size()) {
            // Every face of it goes (a cavity a difference took whole).
            c.vanishes = true;
            volumeChange -= c.shell->volume;
            continue;
        }
        if (!c.shell && c.made.empty() && c.movedIn.empty()) {
            return false;
        }
        Vec3 reference;
        if (c.shell) {
            reference = c.shell->reference;
        } else {
            const GmFace *first = !c.made.empty() ? c.made.front() : c.movedIn.front();
            reference = first->loops.front()->uses.front()->start()->position;
        }
        // What went and came is no closed surface of its own: all of it is
        // taken about one point, also for the parts of a joined shell.
        double sum = 0.0, before = c.shell ? c.shell->volume : 0.0;
        for (const auto *list : {&c.made, &c.movedIn}) {
            for (GmFace *f : *list) {
                sum += face_moment(f, reference);
            }
        }
        auto takeGone = [&](const ShellChange &part) {
            for (const auto *list : {&part.gone, &part.movedOut}) {
                for (GmFace *f : *list) {
                    sum -= face_moment(f, reference);
                }
            }
        };
        takeGone(c);
        for (size_t j : c.joined) {
            takeGone(changes[j]);
            before += changes[j].shell->volume;
        }
        c.volume = before + sum / 3.0;
        volumeChange += c.volume - before;
        const GmShell *shell = c.shell;
        std::unordered_set<const GmFace *> joining(c.made.begin(), c.made.end());
        joining.insert(c.movedIn.begin(), c.movedIn.end());
        auto inAfter = [&](const GmFace *f) {
            if (made(f) || joining.count(f)) {
                return joining.count(f) != 0;
            }
            GmShell *of = BackShell(f);
            return shell && of && joinedShell(of) == shell && counts(f) && !m_moved.count(f);
        };
        // A new cavity goes into the solid of the shell it was split off,
        // or of the face of A it was cut from, or A's only one.
        if (!c.shell && c.volume < 0.0) {
            c.solid = c.splitFrom ? c.splitFrom->solid : nullptr;
            for (GmFace *f : c.made) {
                if (c.solid) {
                    break;
                }
                const GmFace *from = fromOfMade.at(f);
                if (GmShell *s = from ? BackShell(from) : nullptr) {
                    c.solid = s->solid;
                }
            }
            if (!c.solid && A.solidCount() == 1) {
                c.solid = A.liveSolids().front();
            }
            if (!c.solid) {
                c.solid = solidAround(c);
            }
            if (!c.solid) {
                return false;  // a cavity whose solid is not told
            }
        }
        if (!eulerOf(c, changes, inAfter)) {
            return false;
        }
    }
    return true;
}

// The faces a shell of A has after the edit: those it keeps, those of the
// shells joined into it, and those it is given.
std::vector<const GmFace *> InPlaceEdit::facesAfter(const GmShell *shell, const std::vector<ShellChange> &changes) const
{
    std::vector<const GmFace *> faces;
    auto kept = [&](const GmShell *s) {
        for (const GmFaceRef *use : s->faces) {
            if (counts(use->face) && !m_moved.count(use->face)) {
                faces.push_back(use->face);
            }
        }
    };
    kept(shell);
    auto it = m_changeOf.find(const_cast<GmShell *>(shell));
    if (it != m_changeOf.end()) {
        const ShellChange &c = changes[it->second];
        for (size_t j : c.joined) {
            kept(changes[j].shell);
        }
        faces.insert(faces.end(), c.made.begin(), c.made.end());
        faces.insert(faces.end(), c.movedIn.begin(), c.movedIn.end());
    }
    return faces;
}

// Where the shells go after the edit. Shells joined are of one solid: a
// joined outer shell's solid takes the solids of its parts, their
// cavities with them (two solids a union bridges are one, a cavity a
// difference opened to the outside is none); a joined cavity stays in the
// solid of the cavities it joined (a solid in a cavity bridged to its wall
// goes into the solid around). A new outer shell is a solid of its own,
// and takes the cavities of A and the new ones that lie inside it: each
// cavity with a point in its box is asked at points of its faces, by the
// new shell's winding number about them (the new shell is of the faces
// the cut made and those its walk met, not of the far parts of A). False
// where that does not tell.
bool InPlaceEdit::placeShells(std::vector<ShellChange> &changes)
{
    for (ShellChange &c : changes) {
        if (c.joined.empty()) {
            continue;
        }
        std::vector<const ShellChange *> parts{&c};
        for (size_t j : c.joined) {
            parts.push_back(&changes[j]);
        }
        GmSolid *ofKind = nullptr;
        for (const ShellChange *part : parts) {
            const bool outer = part->shell->volume > 0.0;
            if (outer != (c.volume > 0.0)) {
                continue;
            }
            if (!ofKind) {
                ofKind = part->shell->solid;
            } else if (c.volume < 0.0 && part->shell->solid != ofKind) {
                return false;  // cavities of two solids joined
            }
        }
        if (!ofKind || c.volume == 0.0) {
            return false;  // of a kind none of its parts was
        }
        // A joined cavity's solid takes the others (its outer shell is none
        // of the parts: it stays); a joined outer shell's own solid does.
        GmSolid *into = c.volume < 0.0 ? ofKind : c.shell->solid;
        for (const ShellChange *part : parts) {
            GmSolid *from = mergedSolid(part->shell->solid), *to = mergedSolid(into);
            if (from != to) {
                m_solidInto[from] = to;
            }
        }
    }
    const double near = m_a.tolerance();
    std::unordered_set<const GmShell *> moved;
    for (size_t k = 0; k < changes.size(); ++k) {
        const ShellChange &n = changes[k];
        if (n.shell || !(n.volume > 0.0)) {
            continue;
        }
        std::vector<GmFaceRef> uses;
        GmBox box;
        for (const auto *list : {&n.made, &n.movedIn}) {
            for (GmFace *f : *list) {
                uses.push_back(GmFaceRef{f, nullptr, 1});
                for (const GmLoop *l : f->loops) {
                    for (const GmEdgeRef *u : l->uses) {
                        box.extend(u->start()->position);
                    }
                }
            }
        }
        std::vector<GmFaceRef *> refs;
        for (GmFaceRef &use : uses) {
            refs.push_back(&use);
        }
        box = box.widened(near);
        auto inBox = [&box](const Vec3 &p) {
            return box.min.x <= p.x && p.x <= box.max.x && box.min.y <= p.y && p.y <= box.max.y &&
                   box.min.z <= p.z && p.z <= box.max.z;
        };
        // Whether the cavity of these faces lies inside the new shell: a
        // point off its box is out; the others vote by the winding number,
        // a whole turn in, none out (a point on the shell, where a cavity
        // touches it, votes neither way). Votes both ways, or none, tell
        // nothing.
        constexpr int kVotes = 3;
        auto holds = [&](const std::vector<const GmFace *> &faces) -> std::optional<bool> {
            int in = 0, out = 0;
            for (const GmFace *f : faces) {
                const GmLoop *l = f->loops.empty() ? nullptr : f->loops.front();
                if (!l || l->uses.size() < 3) {
                    continue;
                }
                const Vec3 p =
                    (l->uses[0]->start()->position + l->uses[1]->start()->position + l->uses[2]->start()->position) /
                    3.0;
                if (!inBox(p)) {
                    ++out;
                } else {
                    const double w = winding_number(refs, p);
                    in += std::abs(w - 1.0) < 0.25;
                    out += std::abs(w) < 0.25;
                }
                if (in > 0 && out > 0) {
                    return std::nullopt;
                }
                if (in + out >= kVotes) {
                    break;
                }
            }
            if (in + out == 0) {
                return std::nullopt;
            }
            return in > 0;
        };
        for (GmSolid *solid : m_a.liveSolids()) {
            for (GmShell *shell : solid->shells) {
                const auto it = m_changeOf.find(shell);
                const ShellChange *c = it == m_changeOf.end() ? nullptr : &changes[it->second];
                if (c ? c->vanishes || c->joinedInto != SIZE_MAX || !(c->volume < 0.0) : !(shell->volume < 0.0)) {
                    continue;
                }
                // A cavity the cut left alone is asked first at a corner:
                // most lie off the box.
                if (!c && !inBox(shell->faces.front()->face->loops.front()->uses.front()->start()->position)) {
                    continue;
                }
                const std::optional<bool> inside = holds(facesAfter(shell, changes));
                if (!inside || (*inside && !moved.insert(shell).second)) {
                    return false;
                }
                if (*inside) {
                    m_cavitiesMoved.emplace_back(shell, k);
                }
            }
        }
        for (ShellChange &cavity : changes) {
            if (cavity.shell || !(cavity.volume < 0.0)) {
                continue;
            }
            std::vector<const GmFace *> faces(cavity.made.begin(), cavity.made.end());
            faces.insert(faces.end(), cavity.movedIn.begin(), cavity.movedIn.end());
            const std::optional<bool> inside = holds(faces);
            if (!inside || (*inside && cavity.heldBy != SIZE_MAX)) {
                return false;
            }
            if (*inside) {
                cavity.heldBy = k;
            }
        }
    }
    return true;
}

// Outer shells stay outer and cavities cavities (a joined shell is of the
// kind placeShells found), no cavity is a sliver, and every solid keeps a
// positive volume (or goes whole), the new ones with the cavities they
// take.
bool InPlaceEdit::shellsHold(const std::vector<ShellChange> &changes, double sliver)
{
    const std::unordered_map<GmShell *, size_t> &changeOf = m_changeOf;
    for (const ShellChange &c : changes) {
        if (c.vanishes || c.joinedInto != SIZE_MAX) {
            continue;
        }
        const bool outerBefore = c.shell ? c.shell->volume > 0.0 : c.volume > 0.0;
        if (((c.volume > 0.0) != outerBefore && c.joined.empty()) || c.volume == 0.0) {
            return false;
        }
        if (c.volume < 0.0) {
            double area = 0.0;
            if (c.shell) {
                for (const GmFace *f : facesAfter(c.shell, changes)) {
                    area += face_area(const_cast<GmFace *>(f));
                }
            } else {
                for (const auto *list : {&c.made, &c.movedIn}) {
                    for (GmFace *f : *list) {
                        area += face_area(f);
                    }
                }
            }
            if (-c.volume <= sliver * area) {
                return false;
            }
        }
    }
    // The volume of each solid after the edit, and whether any of its
    // shells stays: a solid all of whose shells go goes with them.
    std::unordered_map<const GmShell *, size_t> movedTo(m_cavitiesMoved.begin(), m_cavitiesMoved.end());
    auto volumeAfter = [&](const GmShell *shell) {
        auto it = changeOf.find(const_cast<GmShell *>(shell));
        return it == changeOf.end() ? shell->volume : changes[it->second].volume;
    };
    std::unordered_set<GmSolid *> touched;
    for (const ShellChange &c : changes) {
        if (c.shell) {
            touched.insert(c.shell->solid);
        } else if (c.volume < 0.0 && c.heldBy == SIZE_MAX) {
            touched.insert(c.solid);
        }
    }
    for (const auto &[shell, k] : m_cavitiesMoved) {
        touched.insert(shell->solid);
    }
    std::unordered_map<const GmSolid *, std::pair<double, bool>> after;
    for (GmSolid *s : touched) {
        auto &[v, stays] = after[mergedSolid(s)];
        for (const GmShell *shell : s->shells) {
            auto it = changeOf.find(const_cast<GmShell *>(shell));
            const ShellChange *c = it == changeOf.end() ? nullptr : &changes[it->second];
            if (movedTo.count(shell) || (c && (c->vanishes || c->joinedInto != SIZE_MAX))) {
                continue;
            }
            v += volumeAfter(shell);
            stays = true;
        }
    }
    std::vector<double> newSolids(changes.size(), 0.0);
    for (size_t k = 0; k < changes.size(); ++k) {
        const ShellChange &c = changes[k];
        if (c.shell) {
            continue;
        }
        if (c.volume > 0.0) {
            newSolids[k] += c.volume;
        } else if (c.heldBy != SIZE_MAX) {
            newSolids[c.heldBy] += c.volume;
        } else {
            auto &[v, stays] = after[mergedSolid(c.solid)];
            v += c.volume;
            stays = true;
        }
    }
    for (const auto &[shell, k] : m_cavitiesMoved) {
        newSolids[k] += volumeAfter(shell);
    }
    for (const auto &[solid, measure] : after) {
        if (measure.second && !(measure.first > 0.0)) {
            return false;
        }
    }
    for (size_t k = 0; k < changes.size(); ++k) {
        if (!changes[k].shell && changes[k].volume > 0.0 && !(newSolids[k] > 0.0)) {
            return false;
        }
    }
    return true;
}

// The shells and solids after the edit, the faces that went gone: the
// made faces join their shells, joined shells become one, new shells are
// made, new outer shells take the cavities they hold, and the solids of
// joined shells become one.
void InPlaceEdit::commitShells(std::vector<ShellChange> &changes)
{
    GmGeom &A = m_a;
    const uint32_t solidWord = A.liveSolids().empty() ? 0 : A.liveSolids().front()->attributes;
    auto leaveSolid = [&A](GmShell *shell) {
        GmSolid *s = shell->solid;
        s->shells.erase(std::remove(s->shells.begin(), s->shells.end(), shell), s->shells.end());
        shell->solid = nullptr;
        if (s->shells.empty()) {
            A.remove_solid(s);
        }
    };
    for (ShellChange &c : changes) {
        if (c.joinedInto != SIZE_MAX) {
            // Its kept faces go over to the shell it is joined to, uses and all.
            GmShell *into = changes[c.joinedInto].shell;
            for (GmFaceRef *use : c.shell->faces) {
                use->shell = into;
                into->faces.push_back(use);
            }
            c.shell->faces.clear();
            leaveSolid(c.shell);
            continue;
        }
        if (c.shell) {
            for (GmFace *f : c.made) {
                f->back = A.add_face_use(c.shell, f, 1);
            }
            if (c.vanishes || c.shell->faces.empty()) {
                leaveSolid(c.shell);
                continue;
            }
            c.shell->volume = c.volume;
            c.shell->euler = c.euler;
        }
    }
    // New outer shells first: their solids take the cavities in them.
    std::vector<GmSolid *> solidOf(changes.size(), nullptr);
    for (int outer = 1; outer >= 0; --outer) {
        for (size_t k = 0; k < changes.size(); ++k) {
            ShellChange &c = changes[k];
            if (c.shell || (c.volume > 0.0) != (outer == 1)) {
                continue;
            }
            GmShell *shell = A.new_shell();
            for (const auto *list : {&c.made, &c.movedIn}) {
                for (GmFace *f : *list) {
                    A.add_face_use(shell, f, 1);
                }
            }
            shell->volume = c.volume;
            shell->euler = c.euler;
            if (outer) {
                solidOf[k] = A.insert(shell);
                solidOf[k]->attributes = solidWord;
            } else {
                A.add_shell_to_solid(c.heldBy != SIZE_MAX ? solidOf[c.heldBy] : mergedSolid(c.solid), shell);
            }
        }
    }
    for (const auto &[shell, k] : m_cavitiesMoved) {
        leaveSolid(shell);
        A.add_shell_to_solid(solidOf[k], shell);
    }
    // Solids of joined shells become one, with all their shells.
    for (const auto &[from, unused] : m_solidInto) {
        GmSolid *into = mergedSolid(from);
        for (GmShell *shell : from->shells) {
            into->shells.push_back(shell);
            shell->solid = into;
        }
        from->shells.clear();
        if (!from->removed) {
            A.remove_solid(from);
        }
    }
}

void InPlaceEdit::commit(std::vector<ShellChange> &changes, double tolerance, double volume, double area)
{
    GmGeom &A = m_a;
    A.refineTolerance(tolerance);
    // The faces that took all the holes of a face of A as they were but a
    // few, told to the face index by the few, while their face is there.
    std::vector<GmFaceBoxIndex::HolesTaken> taken;
    for (const GaveLoops &g : m_gave) {
        if (m_index && g.to.size() == 1) {
            taken.push_back({g.to.front(), m_ownLoops.at(g.to.front()), g.from, GmFaceBoxIndex::HoleBoxes(g.from)});
        }
    }
    // The faces that go leave their shells in one pass per shell, then go.
    // Each is of its shell by its back use (sortShells), which is what
    // leaves: the pass compares the uses' addresses, where a look at each
    // use's face would be a cache miss per face of a large shell.
    std::vector<const GmFaceRef *> leaving;
    for (ShellChange &c : changes) {
        if (c.shell && (!c.gone.empty() || !c.movedOut.empty())) {
            leaving.clear();
            for (const auto *list : {&c.gone, &c.movedOut}) {
                for (const GmFace *f : *list) {
                    leaving.push_back(f->back);
                }
            }
            std::sort(leaving.begin(), leaving.end());
            leaving.erase(std::unique(leaving.begin(), leaving.end()), leaving.end());
            auto &uses = c.shell->faces;
            const size_t before = uses.size();
            uses.erase(std::remove_if(uses.begin(), uses.end(),
                                      [&](const GmFaceRef *use) {
                                          return std::binary_search(leaving.begin(), leaving.end(), use);
                                      }),
                       uses.end());
            if (before - uses.size() != leaving.size()) {
                // A use not where its face's back tells: the faces decide.
                uses.erase(std::remove_if(uses.begin(), uses.end(),
                                          [&](const GmFaceRef *use) {
                                              return m_going.count(use->face) != 0 || m_moved.count(use->face) != 0;
                                          }),
                           uses.end());
            }
        }
    }
    for (const GmFace *f : m_moved) {
        const_cast<GmFace *>(f)->back = nullptr;
    }
    std::vector<GmEdge *> edgesOfGone, edgesGone;
    std::vector<GmNode *> nodesGone;
    for (GmFace *f : m_gone) {
        f->back = nullptr;
        f->front = nullptr;
        for (const GmLoop *l : f->loops) {
            for (const GmEdgeRef *u : l->uses) {
                edgesOfGone.push_back(u->edge);
            }
        }
        A.remove_face(f);
    }
    for (GmEdge *e : edgesOfGone) {
        if (!e->removed && e->uses.empty()) {
            A.remove_edge(e);
            edgesGone.push_back(e);
            for (GmNode *n : {e->node1, e->node2}) {
                if (!n->removed && n->edges.empty()) {
                    A.remove_node(n);
                    nodesGone.push_back(n);
                }
            }
        }
    }
    commitShells(changes);
    // What went is known: the lists are tidied without a look at the
    // records of what stays.
    A.purge(std::move(nodesGone), std::move(edgesGone), m_gone);
    A.dropCavityPlacements();
    A.certify(volume, area);
    if (m_index) {
        m_index->update(m_gone, m_made, taken);
        A.keepFaceIndex(m_index);
    }
    const size_t stored = A.storedRecords();
    g_inPlaceRecordsAdded += static_cast<long>(stored > m_recordsBefore ? stored - m_recordsBefore : 0);
    if (A.holdsRemovedRecords()) {
        A.compact();
        g_inPlaceRecordsCompacted += static_cast<long>(A.storedRecords());
    }
}

// Makes the boolean in A where it can (see above); false where A is to be
// made anew, as it was.
bool EditInPlace(GmBoolOp op, GmGeom &a, GmGeom &b)
{
    const GmResultCheck how = g_resultCheck.load();
    if (!g_inPlaceOn || !g_validate || how == GmResultCheck::Whole || &a == &b || op == GmBoolOp::Intersection ||
        !a.certified() || a.solidCount() == 0 || b.solidCount() == 0 || b.faceCount() == 0) {
        return false;
    }
    KeepFreedHeapForReuse();
    const Measures operands[2] = {CheckOperand(a, 0), CheckOperand(b, 1)};
    const std::shared_ptr<const GmGeom::CheckState> state = a.checkState();
    InPlaceEdit edit(a, b);
    bool done = false;
    try {
        done = edit.run(op, operands);
    } catch (const SgError &) {
        done = false;
    }
    if (!done) {
        edit.undo();
        a.restoreCheckState(*state);
        if (!edit.internalError().empty()) {
            throw GmInternalError(edit.internalError());
        }
        ++g_inPlaceRefusals;
        return false;
    }
    ++g_inPlaceEdits;
    if (how == GmResultCheck::Compared) {
        const GmCheckedMeasures *worked = a.certified();
        const GmValidityReport whole = check_validity(a);
        const double slack = 1e-9 * std::max(1.0, std::abs(whole.shellVolumeSum));
        if (!whole.ok || !worked || std::abs(whole.shellVolumeSum - worked->volume) > slack ||
            std::abs(whole.faceArea - worked->area) > 1e-9 * std::max(1.0, whole.faceArea)) {
            throw GmInternalError("boolean: the result made in place differs from its whole check: " + whole.text());
        }
    }
    return true;
}
}  // namespace

std::unique_ptr<GmGeom> boolean_evaluate(GmBoolOp op, const GmGeom &a, const GmGeom &b, GmBooleanStats *stats)
{
    // A boolean frees its imprint and its operands' copies and the next one
    // takes as much again: kept by the heap, that memory is not faulted in
    // afresh page by page each time.
    KeepFreedHeapForReuse();
    if (!g_validate) {
        return EvaluateOnce(op, a, b, stats, 1.0, nullptr);
    }
    const Measures operands[2] = {CheckOperand(a, 0), CheckOperand(b, 1)};
    // A try at the pair's own tolerance first. Surfaces a few tolerances
    // apart (a shape and its copy turned a little: near the turn's axis
    // their corners lie a few tolerances from each other's faces) are told
    // apart consistently by a finer one, which keeps the crescents between
    // them. Surfaces about a tolerance apart cut each other into slivers
    // that may not close, at any finer tolerance too; with a coarser one
    // they meet as one surface. That welds what lies within the coarser
    // tolerance, so it comes last: a crescent thicker than the pair's own
    // tolerance welded away is a wrong result that no check can tell from
    // a sound one. Each try is checked. A try whose tolerance an operand's
    // fine features held down to the coarsest that keeps them is not made
    // again coarser: that would weld the features and drop them.
    const double scales[] = {1.0, 1.0 / 64, 1.0 / 4096, 8.0, 64.0};
    double finest = HUGE_VAL;
    std::exception_ptr refusal;  // once no coarser try is to be made
    for (size_t i = 0; i < std::size(scales); ++i) {
        const double scale = scales[i];
        if (scale > 1.0 && refusal) {
            break;
        }
        GmImprint::FeatureBound bound;
        try {
            return EvaluateOnce(op, a, b, stats, scale, operands, &bound, scale < 1.0 ? &finest : nullptr);
        } catch (const GmOperationFailed &e) {
            if (scale < 1.0) {
                continue;
            }
            if (bound.operand >= 0 && (bound.atLimit || i + 1 == std::size(scales))) {
                char why[128];
                std::snprintf(why, sizeof why, " has edges of %.3g near the cut, which a coarser cut would lose)",
                              bound.edge);
                refusal = std::make_exception_ptr(
                    GmOperandRefused(bound.operand == 0 ? 0 : 1, e.what() + std::string(" ("), why));
            } else if (i + 1 == std::size(scales)) {
                refusal = std::current_exception();
            }
        }
    }
    std::rethrow_exception(refusal);
}

GmBooleanResult boolean_request(GmBoolOp op, const GmGeom &a, const GmGeom &b)
{
    GmBooleanResult r;
    try {
        r.geom = boolean_evaluate(op, a, b);
        r.ok = true;
    } catch (const SgError &e) {
        r.message = e.what();
    } catch (const std::bad_alloc &) {
        r.message = "boolean: out of memory";
    }
    return r;
}

// ------------------------------------------------------- GmGeom members

bool GmGeom::canInteract(const GmGeom *b) const
{
    bool sa = solidCount() > 0, sb = b->solidCount() > 0;
    if (sa && sb) {
        return true;
    }
    if (sa) {
        return b->faceCount() > 0;
    }
    if (sb) {
        return faceCount() > 0;
    }
    return false;
}

GmGeom *GmGeom::intersect(GmGeom *b)
{
    if (!canInteract(b)) {
        clear();
        return this;
    }
    std::unique_ptr<GmGeom> r = boolean_evaluate(GmBoolOp::Intersection, *this, *b);
    takeOver(std::move(*r));
    return this;
}

GmGeom *GmGeom::subtract(GmGeom *b)
{
    if (!canInteract(b)) {
        return this;
    }
    if (EditInPlace(GmBoolOp::Difference, *this, *b)) {
        return this;
    }
    std::unique_ptr<GmGeom> r = boolean_evaluate(GmBoolOp::Difference, *this, *b);
    takeOver(std::move(*r));
    return this;
}

GmGeom *GmGeom::unite(GmGeom *b)
{
    if (EditInPlace(GmBoolOp::Union, *this, *b)) {
        return this;
    }
    std::unique_ptr<GmGeom> r = boolean_evaluate(GmBoolOp::Union, *this, *b);
    takeOver(std::move(*r));
    return this;
}

std::unique_ptr<GmGeom> GmGeom::intersected(const GmGeom &b) const
{
    if (!canInteract(&b)) {
        return std::make_unique<GmGeom>(m_extent, m_tolerance);
    }
    return boolean_evaluate(GmBoolOp::Intersection, *this, b);
}

std::unique_ptr<GmGeom> GmGeom::subtracted(const GmGeom &b) const
{
    if (!canInteract(&b)) {
        return std::make_unique<GmGeom>(*this);
    }
    return boolean_evaluate(GmBoolOp::Difference, *this, b);
}

std::unique_ptr<GmGeom> GmGeom::united(const GmGeom &b) const
{
    return boolean_evaluate(GmBoolOp::Union, *this, b);
}

namespace {
std::unique_ptr<GmGeom> RebuildFromPieces(const GmGeom &g, GmImprint &im, int op, bool dropCoincident, int mode)
{
    auto result = std::make_unique<GmGeom>(g.extent(), g.tolerance());
    std::unordered_map<int, GmNode *> nodes;
    auto nodeOf = [&](int id) {
        auto it = nodes.find(id);
        if (it == nodes.end()) {
            it = nodes.emplace(id, result->add_node(im.resultPoint(id), true, nullptr, false)).first;
        }
        return it->second;
    };
    std::vector<int> ops = op < 0 ? std::vector<int>{0, 1} : std::vector<int>{op};
    std::vector<int> clsB;
    if (dropCoincident) {
        clsB = Classify(im, 1).pieces;  // a whole face is never on the other surface
    }
    for (int o : ops) {
        auto &pieces = im.pieces(o);
        for (size_t i = 0; i < pieces.size(); ++i) {
            if (o == 1 && dropCoincident && (clsB[i] == CLS_ON_SAME || clsB[i] == CLS_ON_OPP)) {
                continue;  // fused with A's coincident face
            }
            const GmPolyFace &f = im.faces(o)[static_cast<size_t>(pieces[i].face)];
            std::vector<std::vector<GmNode *>> loops;
            for (const auto &l : im.loopsOf(o, pieces[i])) {
                std::vector<GmNode *> ln;
                for (int id : l) {
                    ln.push_back(nodeOf(id));
                }
                loops.push_back(std::move(ln));
            }
            GmFace *face = result->add_face_loops(loops, f.mark != 0);
            face->attributes = f.attributes;
            face->setGroup(f.group);
        }
        const GmWholeFaces &whole = im.wholeFaces(o);
        for (size_t k = 0; k < whole.size(); ++k) {
            std::vector<std::vector<GmNode *>> loops(whole.loopCount(k));
            for (size_t li = 0; li < loops.size(); ++li) {
                for (const int *id = whole.loopBegin(k, li); id != whole.loopEnd(k, li); ++id) {
                    loops[li].push_back(nodeOf(*id));
                }
            }
            GmFace *face = result->add_face_loops(loops, whole.faces[k].mark != 0);
            face->attributes = whole.faces[k].attributes;
            face->setGroup(whole.faces[k].group);
        }
    }
    remove_degenerate_faces(*result);
    result->build_solids(mode);
    result->purge();
    if (g_validate) {
        GmValidityReport r = check_validity(*result);
        if (!r.ok) {
            throw GmOperationFailed("boolean: the result is not a valid solid: " + summary(r));
        }
    }
    return result;
}
}  // namespace

GmGeom *GmGeom::combine(GmGeom *b)
{
    if (g_validate) {
        CheckOperand(*this, 0);
        CheckOperand(*b, 1);
    }
    GmImprint im(*this, *b);
    im.run();
    // Both built and checked before either operand is touched, so that a
    // refusal leaves both as they were.
    std::unique_ptr<GmGeom> cutB = RebuildFromPieces(*b, im, 1, false, 1);
    std::unique_ptr<GmGeom> cutA = RebuildFromPieces(*this, im, 0, false, 1);
    b->takeOver(std::move(*cutB));
    takeOver(std::move(*cutA));
    return this;
}

GmGeom *GmGeom::glue(GmGeom *b)
{
    if (g_validate) {
        CheckOperand(*this, 0);
        CheckOperand(*b, 1);
    }
    GmImprint im(*this, *b);
    im.run();
    std::unique_ptr<GmGeom> glued = RebuildFromPieces(*this, im, -1, true, 0);
    takeOver(std::move(*glued));
    return this;
}

}  // namespace solvane
