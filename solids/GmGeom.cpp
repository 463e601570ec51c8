#include "solids/GmGeom.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <optional>

#include "solids/GmAttributes.h"
#include "solids/GmError.h"
#include "solids/GmFaceIndex.h"
#include "solids/GmShellBuilder.h"
#include "solids/GmTopology.h"

namespace solvane {

namespace {
std::atomic<long> g_listHeapBlocks[kGmCountedListKinds];
}  // namespace

void gm_list_heap_blocks_add(int kind, long delta) noexcept
{
    g_listHeapBlocks[kind].fetch_add(delta, std::memory_order_relaxed);
}

long gm_list_heap_blocks(int kind) noexcept { return g_listHeapBlocks[kind].load(std::memory_order_relaxed); }

// ---------------------------------------------------------------- GmGeom

namespace {
std::atomic<long> g_liveGeoms{0};
// Faces copies of geometries took, in the whole process.
std::atomic<long> g_copiedFaces{0};
std::atomic<long> g_purgeLooks{0};
std::atomic<long> g_nodeBoxWalks{0};
std::atomic<long> g_cavityWindingFaces{0};

// Which of a solid's outer shells a cavity stays in: the smallest around
// the point `p` of it, the first of equal size, or the first shell where
// none is around it. A chain's solid is a long slab of thousands of faces
// with small lumps beside it, and each copy asked every cavity's point of
// every lump and of the slab by the solid angle of each face: a sum over
// the whole solid per cavity. A shell whose box misses the point has no
// turn about it and is passed over, the smaller shells are asked first and
// the first around the point is the smallest, and the first shell, asked
// last of all, is the answer whether it is around the point or not.
class OuterShellsAbout {
public:
    OuterShellsAbout(const std::vector<std::pair<GmShell *, GmSolid *>> &outers, double slack) : m_outers(outers)
    {
        m_boxes.resize(outers.size());
        for (size_t k = 0; k < outers.size(); ++k) {
            // A shell of no finite size is never the smallest (its size
            // compares with none), as in a plain walk over them.
            if (!(std::abs(outers[k].first->volume) < HUGE_VAL)) {
                continue;
            }
            GmBox &box = m_boxes[k];
            for (const GmFaceRef *r : outers[k].first->faces) {
                for (const GmLoop *l : r->face->loops) {
                    for (const GmEdgeRef *u : l->uses) {
                        box.extend(u->start()->position);
                    }
                }
            }
            if (!box.empty()) {
                box = box.widened(slack);
                m_bySize.push_back(k);
            }
        }
        std::stable_sort(m_bySize.begin(), m_bySize.end(), [&outers](size_t a, size_t b) {
            return std::abs(outers[a].first->volume) < std::abs(outers[b].first->volume);
        });
    }

    GmSolid *around(const Vec3 &p) const
    {
        std::vector<size_t> asked;
        for (size_t k : m_bySize) {
            if (m_boxes[k].overlaps(GmBox{p, p})) {
                asked.push_back(k);
            }
        }
        for (size_t i = 0; i < asked.size(); ++i) {
            const GmShell *shell = m_outers[asked[i]].first;
            if (asked[i] == 0 && i + 1 == asked.size()) {
                break;
            }
            g_cavityWindingFaces.fetch_add(static_cast<long>(shell->faces.size()), std::memory_order_relaxed);
            if (std::abs(winding_number(shell->faces, p)) > 0.5) {
                return m_outers[asked[i]].second;
            }
        }
        return m_outers.front().second;
    }

private:
    const std::vector<std::pair<GmShell *, GmSolid *>> &m_outers;
    std::vector<GmBox> m_boxes;
    std::vector<size_t> m_bySize;  // shells of finite size, the smallest first
};
}  // namespace

long GmGeom::cavityWindingFaceCount() { return g_cavityWindingFaces.load(); }

long GmGeom::nodeBoxWalkCount() { return g_nodeBoxWalks.load(); }

long GmGeom::purgeLookCount()
{
    return g_purgeLooks.load();
}

long GmGeom::copiedFaceCount()
{
    return g_copiedFaces.load();
}

long GmGeom::liveCount()
{
    return g_liveGeoms.load();
}

GmGeom::GmGeom(double tolerance) : m_tolerance(tolerance), m_tolerance2(tolerance * tolerance)
{
    ++g_liveGeoms;
    m_extent.min = Vec3(-2.2, -2.2, -2.2);
    m_extent.max = Vec3(2.2, 2.2, 2.2);
    init();
}

GmGeom::GmGeom(const GmBox &extent, double tolerance)
    : m_tolerance(tolerance), m_tolerance2(tolerance * tolerance), m_extent(extent)
{
    ++g_liveGeoms;
    init();
}

namespace {
// Coordinates a tolerance is at least this fraction of: below it, points
// the doubles still tell apart would be too few to measure by.
constexpr double kGmCoordinatePrecision = 1e-13;
}  // namespace

double GmGeom::ToleranceForSize(double size)
{
    const double tolerance = kDefaultTolerance * size / kReferenceSize;
    return std::isfinite(tolerance) && tolerance > 0.0 ? tolerance : kDefaultTolerance;
}

double GmGeom::ToleranceFor(const GmBox &box)
{
    if (box.empty()) {
        return kDefaultTolerance;
    }
    double size = 0.0, reach = 0.0;
    for (int i = 0; i < 3; ++i) {
        size = std::max(size, box.max[i] - box.min[i]);
        reach = std::max({reach, std::abs(box.min[i]), std::abs(box.max[i])});
    }
    return ToleranceFor(size, reach);
}

double GmGeom::ToleranceFor(double size, double reach)
{
    return std::max(ToleranceForSize(size), FinestToleranceAt(reach));
}

double GmGeom::FinestToleranceAt(double reach)
{
    return kGmCoordinatePrecision * reach;
}

void GmGeom::init()
{
    if (!(m_tolerance > 0.0)) {
        internal_error("GmGeom : tolerance must be positive");
    }
    // Grid cells a little larger than the tolerance, so that a lookup looks
    // at the 27 cells around the point.
    m_gridCell = m_tolerance * 4.0;
}

GmGeom::GmGeom(const GmGeom &src, bool unlink)
    : m_tolerance(src.m_tolerance), m_tolerance2(src.m_tolerance2), m_extent(src.m_extent)
{
    ++g_liveGeoms;
    init();
    copyFrom(src, unlink);
    m_recordsMade = storedRecords();
}

void GmGeom::assign(const GmGeom &src)
{
    if (&src == this) {
        return;
    }
    clear();
    m_tolerance = src.m_tolerance;
    m_tolerance2 = src.m_tolerance2;
    m_extent = src.m_extent;
    init();
    m_grid.clear();
    m_gridBuilt = false;
    copyFrom(src, true);
}

static GmFace *NewFace(GmStore<GmFace> &store, uint32_t &nextId)
{
    store.emplace_back();
    GmFace *f = &store.back();
    f->kind = GM_FACE;
    f->id = nextId++;
    f->origin = f;
    return f;
}

void GmGeom::copyFrom(const GmGeom &src, bool unlink)
{
    g_copiedFaces += src.m_liveFaces;
    GmGeom &source = const_cast<GmGeom &>(src);
    // The copies of the source's nodes, edges and faces by the source's ids
    // (every element's id is below its geometry's next one): a table, where
    // maps keyed by address cost a boolean's copy of its operand a hash and
    // an allocation per element.
    std::vector<GmNode *> nodeMap(source.m_nextId, nullptr);
    std::vector<GmEdge *> edgeMap(source.m_nextId, nullptr);
    std::vector<GmFace *> faceMap(source.m_nextId, nullptr);
    const std::vector<GmNode *> nodes = source.liveNodes();
    const std::vector<GmEdge *> edges = source.liveEdges();
    const std::vector<GmFace *> faces = source.liveFaces();
    reserve(nodes.size(), faces.size(), 2 * edges.size());
    for (GmNode *n : nodes) {
        GmNode *c = add_node(n->position, n->mark, nullptr, false);
        c->attributes = n->attributes;
        nodeMap[n->id] = c;
        if (!unlink) {
            n->mate = c;
            c->mate = n;
        }
    }
    for (GmEdge *e : edges) {
        GmEdge *c = add_edge(nodeMap[e->node1->id], nodeMap[e->node2->id], e->mark, false, false);
        c->attributes = e->attributes;
        edgeMap[e->id] = c;
    }
    // Groups are renumbered densely in face order: the copy's groups never
    // grow with the number of copies made in the process.
    std::map<uint32_t, uint32_t> groups;
    for (GmFace *f : faces) {
        GmFace *c = NewFace(m_faceStore, m_nextId);
        c->mark = f->mark;
        m_faces.push_back(c);
        ++m_liveFaces;
        // Use by use onto the copies of the source's edges: no search of a
        // node's ring for the edge that joins two corners, as building the
        // loops from their nodes would take.
        for (const GmLoop *l : f->loops) {
            if (l->uses.empty()) {
                continue;
            }
            GmLoop *loop = new_loop(c);
            loop->uses.reserve(l->uses.size());
            for (const GmEdgeRef *u : l->uses) {
                GmEdge *e = edgeMap[u->edge->id];
                bool reversed = u->reversed;
                if (!e) {  // an edge the live list does not hold: joined as the corners say
                    GmNode *a = nodeMap[u->start()->id], *b = nodeMap[u->end()->id];
                    e = find_edge_dir(a, b, &reversed);
                    if (!e) {
                        e = add_edge(a, b, true, false, false);
                        reversed = false;
                    }
                }
                GmEdgeRef *copy = new_edge_ref(e, loop, reversed);
                loop->uses.push_back(copy);
                if (e->uses.empty()) {
                    e->uses.reserve(2);
                }
                e->uses.push_back(copy);
                e->usesSorted = false;
                ++c->ref_count;
            }
            c->loops.push_back(loop);
        }
        face_plane(c);
        c->attributes = f->attributes;
        c->normal = f->normal;
        c->d = f->d;
        c->anchor = f->anchor;
        // A plane the source kept past a move of its corners is no plane
        // of the copy's corners either.
        c->planeAsCorners = f->planeAsCorners;
        if (f->group() != 0) {
            auto it = groups.find(f->group());
            if (it == groups.end()) {
                it = groups.emplace(f->group(), nextGroup()).first;
            }
            c->setGroup(it->second);
        }
        faceMap[f->id] = c;
        if (!unlink) {
            f->mate = c;
            c->mate = f;
        }
    }
    // Each outer shell of a solid becomes a solid of its own (a union of
    // parts apart is copied as parts apart), and each cavity stays in the
    // smallest of them around it: a cavity made a solid of its own would be
    // a solid of negative volume. Outer shells are those whose volume has
    // the sign of the solid's largest.
    for (GmSolid *s : source.liveSolids()) {
        const GmShell *largest = nullptr;
        for (const GmShell *sh : s->shells) {
            if (!largest || std::abs(sh->volume) > std::abs(largest->volume)) {
                largest = sh;
            }
        }
        std::vector<std::pair<GmShell *, GmSolid *>> outers;
        std::vector<GmShell *> cavities;
        for (GmShell *sh : s->shells) {
            GmShell *ns = new_shell();
            ns->faces.reserve(sh->faces.size());
            // The source's volume and reference point are taken as they
            // are: summing the faces' moments again would give them anew.
            for (GmFaceRef *r : sh->faces) {
                if (r->face->removed) {
                    continue;
                }
                m_faceRefStore.push_back(GmFaceRef{faceMap[r->face->id], ns, r->side});
                ns->faces.push_back(&m_faceRefStore.back());
            }
            ns->volume = sh->volume;
            ns->reference = sh->reference;
            ns->hasReference = sh->hasReference;
            ns->euler = sh->euler;
            if ((sh->volume < 0.0) == (largest->volume < 0.0)) {
                GmSolid *made = insert(ns);
                made->attributes = s->attributes;
                outers.emplace_back(ns, made);
            } else {
                cavities.push_back(ns);
            }
        }
        std::optional<OuterShellsAbout> about;
        if (outers.size() > 1 && !cavities.empty()) {
            about.emplace(outers, m_tolerance);
        }
        for (GmShell *cavity : cavities) {
            GmSolid *around = outers.front().second;
            if (about && !cavity->faces.empty()) {
                const GmFace *f = cavity->faces.front()->face;
                around = about->around(f->loops.front()->uses.front()->start()->position);
            }
            add_shell_to_solid(around, cavity);
        }
    }
    m_groupCounter = std::max<uint32_t>(m_groupCounter, static_cast<uint32_t>(groups.size()));
    // The same faces about the same points, its shells in solids as a
    // check finds them sound: what a check found of the source holds here.
    if (const GmCheckedMeasures *checked = src.certified()) {
        certify(checked->volume, checked->area);
    }
}

GmGeom::~GmGeom()
{
    --g_liveGeoms;
}

void GmGeom::takeOver(GmGeom &&src)
{
    if (&src == this) {
        return;
    }
    swapContents(src);
    GmGeom emptied(src.m_extent, src.m_tolerance);
    src.swapContents(emptied);
    uint32_t groups = 0;
    for (GmFace *f : m_faces) {
        groups = std::max(groups, f->group());
    }
    m_groupCounter = std::max(m_groupCounter, groups);
    m_recordsMade = storedRecords();
}

void GmGeom::compact()
{
    // The index of the face boxes follows the faces to their new records
    // (copied in their order, corner for corner), not made again.
    const std::shared_ptr<GmFaceBoxIndex> index = faceIndex();
    const std::vector<GmFace *> before = index ? liveFaces() : std::vector<GmFace *>();
    GmGeom fresh(m_extent, m_tolerance);
    fresh.copyFrom(*this, true);
    g_copiedFaces -= m_liveFaces;  // no copy a caller asked for
    const NodeBox nodeBox = m_nodeBox;  // the same nodes where they stood
    swapContents(fresh);
    m_nodeBox = nodeBox;
    m_recordsMade = storedRecords();
    if (index && index->renamed(before, liveFaces(), m_nextId)) {
        keepFaceIndex(index);
    }
}

void GmGeom::certify(double volume, double area)
{
    m_certificate = Certificate{GmCheckedMeasures{volume, area}, m_revision, m_nextId};
}

const GmCheckedMeasures *GmGeom::certified() const
{
    const Certificate &c = m_certificate;
    const bool holds = c.revision == m_revision && c.nextId == m_nextId && c.nextId != 0;
    return holds ? &c.measures : nullptr;
}

std::shared_ptr<GmFaceBoxIndex> GmGeom::faceIndex() const
{
    const HeldFaceIndex &h = m_faceIndex;
    return h.revision == m_revision && h.nextId == m_nextId && h.nextId != 0 ? h.index : nullptr;
}

void GmGeom::keepFaceIndex(std::shared_ptr<GmFaceBoxIndex> index)
{
    m_faceIndex = HeldFaceIndex{std::move(index), m_revision, m_nextId};
}

struct GmGeom::CheckState {
    Certificate certificate;
    CavityPlacements placements;
    // The face index held: an edit that takes back what it added leaves
    // the faces as they were, and the index holds again.
    std::shared_ptr<GmFaceBoxIndex> faceIndex;
};

std::shared_ptr<const GmGeom::CheckState> GmGeom::checkState() const
{
    auto state = std::make_shared<CheckState>();
    state->certificate = m_certificate;
    state->placements = m_cavityPlacements;
    state->faceIndex = faceIndex();
    return state;
}

void GmGeom::restoreCheckState(const CheckState &state)
{
    const bool certificateHeld = state.certificate.nextId != 0;
    m_certificate = state.certificate;
    m_cavityPlacements = state.placements;
    if (certificateHeld) {
        m_certificate.revision = m_revision;
        m_certificate.nextId = m_nextId;
    }
    if (m_cavityPlacements.held) {
        m_cavityPlacements.revision = m_revision;
    }
    if (state.faceIndex) {
        keepFaceIndex(state.faceIndex);
    }
}

void GmGeom::refineTolerance(double tolerance)
{
    if (!(tolerance > 0.0) || !(tolerance < m_tolerance)) {
        return;
    }
    ++m_revision;
    m_tolerance = tolerance;
    m_tolerance2 = tolerance * tolerance;
    init();
    m_grid.clear();
    m_gridBuilt = false;
}

const GmGeom::CavityPlacements *GmGeom::cavityPlacements() const
{
    const CavityPlacements &p = m_cavityPlacements;
    return p.held && p.revision == m_revision && certified() ? &p : nullptr;
}

void GmGeom::keepCavityPlacements()
{
    if (m_cavityPlacements.held) {
        m_cavityPlacements.revision = m_revision;
    }
}

void GmGeom::swapContents(GmGeom &o)
{
    std::swap(m_tolerance, o.m_tolerance);
    std::swap(m_tolerance2, o.m_tolerance2);
    std::swap(m_extent, o.m_extent);
    std::swap(m_bbox, o.m_bbox);
    std::swap(m_bboxValid, o.m_bboxValid);
    std::swap(m_nodeBox, o.m_nodeBox);
    std::swap(m_nextId, o.m_nextId);
    std::swap(m_groupCounter, o.m_groupCounter);
    std::swap(m_recordsMade, o.m_recordsMade);
    std::swap(m_revision, o.m_revision);
    std::swap(m_certificate, o.m_certificate);
    std::swap(m_cavityPlacements, o.m_cavityPlacements);
    std::swap(m_faceIndex, o.m_faceIndex);
    m_nodeStore.swap(o.m_nodeStore);
    m_edgeStore.swap(o.m_edgeStore);
    m_faceStore.swap(o.m_faceStore);
    m_solidStore.swap(o.m_solidStore);
    m_loopStore.swap(o.m_loopStore);
    m_edgeRefStore.swap(o.m_edgeRefStore);
    m_faceRefStore.swap(o.m_faceRefStore);
    m_shellStore.swap(o.m_shellStore);
    m_nodes.swap(o.m_nodes);
    m_edges.swap(o.m_edges);
    m_faces.swap(o.m_faces);
    m_solids.swap(o.m_solids);
    m_retiredSolids.swap(o.m_retiredSolids);
    m_splitPieces.swap(o.m_splitPieces);
    m_registry.swap(o.m_registry);
    std::swap(m_liveNodes, o.m_liveNodes);
    std::swap(m_liveEdges, o.m_liveEdges);
    std::swap(m_liveFaces, o.m_liveFaces);
    std::swap(m_liveSolids, o.m_liveSolids);
    std::swap(m_gridCell, o.m_gridCell);
    std::swap(m_gridBuilt, o.m_gridBuilt);
    m_grid.swap(o.m_grid);
}

void GmGeom::reserve(size_t nodes, size_t faces, size_t edgeUses)
{
    reserve(nodes, faces, edgeUses, faces);
}

void GmGeom::reserve(size_t nodes, size_t faces, size_t edgeUses, size_t loops)
{
    const size_t edges = edgeUses / 2;
    m_nodes.reserve(m_nodes.size() + nodes);
    m_edges.reserve(m_edges.size() + edges);
    m_faces.reserve(m_faces.size() + faces);
    m_nodeStore.reserve(nodes);
    m_edgeStore.reserve(edges);
    m_faceStore.reserve(faces);
    m_loopStore.reserve(std::max(loops, faces));
    m_edgeRefStore.reserve(edgeUses);
}

void GmGeom::releaseSpareRoom() noexcept
{
    m_nodeStore.releaseSpareRoom();
    m_edgeStore.releaseSpareRoom();
    m_faceStore.releaseSpareRoom();
    m_solidStore.releaseSpareRoom();
    m_loopStore.releaseSpareRoom();
    m_edgeRefStore.releaseSpareRoom();
    m_faceRefStore.releaseSpareRoom();
    m_shellStore.releaseSpareRoom();
}

size_t GmGeom::storedRecords() const
{
    return m_nodeStore.size() + m_edgeStore.size() + m_faceStore.size() + m_solidStore.size() +
           m_loopStore.size() + m_edgeRefStore.size() + m_faceRefStore.size() + m_shellStore.size();
}

namespace {
// The grid cell of a coordinate; a point so far out that its cell number
// passes 64 bits shares the last cell instead of overflowing, and a point
// that is not a number shares the cell at the origin.
int64_t GmGridIndex(double v)
{
    constexpr double kLimit = 4.0e18;
    const double cell = std::floor(v);
    if (std::isnan(cell))
        return 0;
    return static_cast<int64_t>(std::clamp(cell, -kLimit, kLimit));
}
}  // namespace

uint64_t GmGeom::gridKey(int64_t ix, int64_t iy, int64_t iz) const
{
    uint64_t h = static_cast<uint64_t>(ix) * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<uint64_t>(iy) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
    h ^= static_cast<uint64_t>(iz) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
    return h;
}

void GmGeom::build_grid()
{
    m_grid.clear();
    // Room for the nodes there are or that reserve() announced: the first
    // lookup of a geometry being filled builds the grid at its second node.
    m_grid.reserve(std::max(static_cast<size_t>(m_liveNodes), m_nodes.capacity()));
    m_gridBuilt = true;
    for (GmNode *n : m_nodes) {
        if (!n->removed) {
            register_in_grid(n);
        }
    }
}

void GmGeom::register_in_grid(GmNode *n)
{
    if (!m_gridBuilt) {
        return;
    }
    const Vec3 &p = n->position;
    int64_t ix = GmGridIndex(p.x / m_gridCell);
    int64_t iy = GmGridIndex(p.y / m_gridCell);
    int64_t iz = GmGridIndex(p.z / m_gridCell);
    m_grid[gridKey(ix, iy, iz)].push_back(n);
}

void GmGeom::unregister_from_grid(GmNode *n)
{
    if (!m_gridBuilt) {
        return;
    }
    const Vec3 &p = n->position;
    int64_t ix = GmGridIndex(p.x / m_gridCell);
    int64_t iy = GmGridIndex(p.y / m_gridCell);
    int64_t iz = GmGridIndex(p.z / m_gridCell);
    auto it = m_grid.find(gridKey(ix, iy, iz));
    if (it != m_grid.end()) {
        auto &v = it->second;
        v.erase(std::remove(v.begin(), v.end(), n), v.end());
    }
}

GmNode *GmGeom::add_node(const Vec3 &p, bool mark, bool *found, bool lookup)
{
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
        internal_error("GmGeom::add_node : position is not finite");
    }
    if (lookup && m_liveNodes > 0) {
        if (!m_gridBuilt) {
            build_grid();
        }
        int64_t lo[3], hi[3];
        for (int k = 0; k < 3; ++k) {
            lo[k] = GmGridIndex((p[k] - m_tolerance) / m_gridCell);
            hi[k] = GmGridIndex((p[k] + m_tolerance) / m_gridCell);
        }
        GmNode *best = nullptr;
        for (int64_t x = lo[0]; x <= hi[0]; ++x) {
            for (int64_t y = lo[1]; y <= hi[1]; ++y) {
                for (int64_t z = lo[2]; z <= hi[2]; ++z) {
                    auto it = m_grid.find(gridKey(x, y, z));
                    if (it == m_grid.end()) {
                        continue;
                    }
                    for (GmNode *n : it->second) {
                        if (!n->removed && (n->position - p).Length2() < m_tolerance2 &&
                            (!best || n->id < best->id)) {
                            best = n;
                        }
                    }
                }
            }
        }
        if (best) {
            if (found) {
                *found = true;
            }
            return best;
        }
    }
    m_nodeStore.emplace_back();
    GmNode *n = &m_nodeStore.back();
    n->kind = GM_NODE;
    n->id = m_nextId++;
    n->mark = mark ? 1 : 0;
    n->position = p;
    m_nodes.push_back(n);
    ++m_liveNodes;
    register_in_grid(n);
    if (m_bboxValid) {
        m_bbox.extend(p);
    }
    m_nodeBox.add(p);
    if (found) {
        *found = false;
    }
    return n;
}

GmEdge *GmGeom::add_edge(GmNode *a, GmNode *b, bool mark, bool lookup, bool refuseShort)
{
    if (lookup) {
        if (GmEdge *e = find_edge(a, b)) {
            return e;
        }
    }
    if (refuseShort && a != b && (a->position - b->position).Length2() < m_tolerance2) {
        return nullptr;
    }
    m_edgeStore.emplace_back();
    GmEdge *e = &m_edgeStore.back();
    e->kind = GM_EDGE;
    e->id = m_nextId++;
    e->mark = mark ? 1 : 0;
    e->origin = e;
    e->node1 = a;
    e->node2 = b;
    a->edges.push_back(e);
    if (b != a) {
        b->edges.push_back(e);
    }
    m_edges.push_back(e);
    ++m_liveEdges;
    return e;
}

GmFace *GmGeom::add_face(const std::vector<GmNode *> &nodes, bool mark)
{
    GmFace *f = NewFace(m_faceStore, m_nextId);
    f->mark = mark ? 1 : 0;
    m_faces.push_back(f);
    ++m_liveFaces;
    build_loops(*this, f, nodes);
    return f;
}

GmFace *GmGeom::add_face_loops(const std::vector<std::vector<GmNode *>> &loops, bool mark)
{
    GmFace *f = NewFace(m_faceStore, m_nextId);
    f->mark = mark ? 1 : 0;
    m_faces.push_back(f);
    ++m_liveFaces;
    // Each edge looked up once, and handed to the loop as found or made.
    GmSmallList<GmEdge *, 16> edges;
    for (const auto &l : loops) {
        if (l.empty()) {
            continue;
        }
        edges.clear();
        for (size_t i = 0; i < l.size(); ++i) {
            GmNode *a = l[i];
            GmNode *b = l[(i + 1 == l.size() ? 0 : i + 1)];
            GmEdge *e = find_edge(a, b);
            edges.push_back(e ? e : add_edge(a, b, true, false, false));
        }
        make_loop(*this, f, l, edges.data());
    }
    face_plane(f);
    return f;
}

GmFace *GmGeom::add_face_loops(const std::vector<std::vector<GmNode *>> &loops,
                               std::vector<std::vector<GmEdge *>> &edges, bool mark, size_t &lookedUp)
{
    bool planeCopied = false;
    return add_face_loops(loops, edges, mark, lookedUp, nullptr, planeCopied);
}

GmFace *GmGeom::add_face_loops(const std::vector<std::vector<GmNode *>> &loops,
                               std::vector<std::vector<GmEdge *>> &edges, bool mark, size_t &lookedUp,
                               const GmFace *planeOf, bool &planeCopied)
{
    GmFace *f = NewFace(m_faceStore, m_nextId);
    f->mark = mark ? 1 : 0;
    m_faces.push_back(f);
    ++m_liveFaces;
    for (size_t li = 0; li < loops.size(); ++li) {
        const auto &l = loops[li];
        if (l.empty()) {
            continue;
        }
        std::vector<GmEdge *> &known = edges[li];
        for (size_t i = 0; i < l.size(); ++i) {
            GmNode *a = l[i];
            GmNode *b = l[(i + 1 == l.size() ? 0 : i + 1)];
            // An edge handed in that does not join the two nodes (a caller
            // whose loop starts elsewhere than the face it follows) would
            // tie the face to the wrong neighbour: it is looked up instead.
            if (known[i] && ((known[i]->node1 == a && known[i]->node2 == b) ||
                             (known[i]->node1 == b && known[i]->node2 == a))) {
                continue;
            }
            GmEdge *e = find_edge(a, b);
            ++lookedUp;
            known[i] = e ? e : add_edge(a, b, true, false, false);
        }
        make_loop(*this, f, l, known.data());
    }
    planeCopied = copy_face_plane(f, planeOf);
    if (!planeCopied) {
        face_plane(f);
    }
    return f;
}

GmFace *GmGeom::add_triangle(GmNode *a, GmNode *b, GmNode *c, bool mark)
{
    GmNode *nodes[3] = {a, b, c};
    return add_polygon(3, nodes, mark);
}

GmFace *GmGeom::add_polygon(int n, GmNode *const *nodes, bool mark)
{
    std::vector<GmNode *> seq(nodes, nodes + n);
    for (int i = 0; i < n; ++i) {
        if (!find_edge(seq[i], seq[(i + 1) % n])) {
            add_edge(seq[i], seq[(i + 1) % n], true, false, false);
        }
    }
    return add_face(seq, mark);
}

GmFace *GmGeom::clone_face(GmFace *f)
{
    GmFace *c = NewFace(m_faceStore, m_nextId);
    c->mark = f->mark;
    c->normal = f->normal;
    c->d = f->d;
    c->anchor = f->anchor;
    c->attributes = f->attributes;
    c->setGroup(f->group());
    c->origin = f;
    m_faces.push_back(c);
    ++m_liveFaces;
    m_splitPieces.push_back(c);
    return c;
}

GmFace *GmGeom::flip_edge(GmFace *f1, GmFace *f2, GmEdge *e)
{
    ++m_revision;
    auto apex = [&](GmFace *f) -> GmNode * {
        if (f->ref_count != 3 || f->loops.size() != 1) {
            return nullptr;
        }
        GmNode *last = nullptr;
        for (GmNode *n : loop_nodes(f->loops[0])) {
            if (n != e->node1 && n != e->node2) {
                last = n;
            }
        }
        return last;
    };
    GmNode *a1 = apex(f1);
    GmNode *a2 = apex(f2);
    if (!a1 || !a2 || a1 == a2 || find_edge(a1, a2)) {
        return nullptr;
    }
    GmNode *n1 = e->node1, *n2 = e->node2;
    // Keep the orientation of f1: its loop runs n1 -> n2 or n2 -> n1.
    bool forward = false;
    for (GmEdgeRef *u : f1->loops[0]->uses) {
        if (u->edge == e) {
            forward = !u->reversed;
        }
    }
    remove_face(f1);
    remove_face(f2);
    remove_edge(e);
    add_edge(a1, a2, true, false);
    if (forward) {
        // f1 = (n1, n2, a1), f2 = (n2, n1, a2)
        add_triangle(a1, n1, a2, true);
        return add_triangle(a2, n2, a1, true);
    }
    add_triangle(a1, a2, n1, true);
    return add_triangle(a2, a1, n2, true);
}

GmShell *GmGeom::new_shell()
{
    ++m_revision;
    m_shellStore.emplace_back();
    GmShell *s = &m_shellStore.back();
    s->id = m_nextId++;
    return s;
}

GmLoop *GmGeom::new_loop(GmFace *f)
{
    ++m_revision;
    m_loopStore.emplace_back();
    GmLoop *l = &m_loopStore.back();
    l->face = f;
    return l;
}

GmEdgeRef *GmGeom::new_edge_ref(GmEdge *e, GmLoop *l, bool reversed)
{
    ++m_revision;
    m_edgeRefStore.push_back(GmEdgeRef{e, l, reversed});
    return &m_edgeRefStore.back();
}

GmFaceRef *GmGeom::add_face_use(GmShell *shell, GmFace *face, int side)
{
    ++m_revision;
    m_faceRefStore.emplace_back();
    GmFaceRef *r = &m_faceRefStore.back();
    r->face = face;
    r->shell = shell;
    r->side = side;
    shell->faces.push_back(r);
    if (!shell->hasReference && !face->loops.empty() && !face->loops[0]->uses.empty()) {
        shell->reference = face->loops[0]->uses.front()->start()->position;
        shell->hasReference = true;
    }
    double contribution = face_moment(face, shell->reference);
    shell->volume += side == 1 ? contribution : -contribution;
    return r;
}

GmSolid *GmGeom::new_solid()
{
    ++m_revision;
    m_solidStore.emplace_back();
    GmSolid *s = &m_solidStore.back();
    s->kind = GM_SOLID;
    s->id = m_nextId++;
    s->mark = 1;
    m_solids.push_back(s);
    ++m_liveSolids;
    return s;
}

void GmGeom::add_shell_to_solid(GmSolid *solid, GmShell *shell)
{
    ++m_revision;
    solid->shells.push_back(shell);
    shell->solid = solid;
    for (GmFaceRef *r : shell->faces) {
        (r->side == 0 ? r->face->front : r->face->back) = r;
    }
}

GmSolid *GmGeom::insert(GmShell *shell)
{
    ++m_revision;
    GmSolid *s = new_solid();
    add_shell_to_solid(s, shell);
    if (shell->origin1 && shell->origin1->solid) {
        s->attributes = shell->origin1->solid->attributes;
    } else if (shell->origin2 && shell->origin2->solid) {
        s->attributes = shell->origin2->solid->attributes;
    }
    return s;
}

// ---------------------------------------------------------------- removal

void GmGeom::remove_node(GmNode *n)
{
    ++m_revision;
    if (n->removed) {
        return;
    }
    for (GmEdge *e : std::vector<GmEdge *>(n->edges.begin(), n->edges.end())) {
        remove_edge(e);
    }
    unregister_from_grid(n);
    n->removed = 1;
    --m_liveNodes;
    m_nodeBox.remove(n->position);
}

void GmGeom::remove_edge(GmEdge *e)
{
    ++m_revision;
    if (e->removed) {
        return;
    }
    for (GmNode *n : {e->node1, e->node2}) {
        auto &ring = n->edges;
        ring.erase(std::remove(ring.begin(), ring.end(), e), ring.end());
    }
    e->removed = 1;
    --m_liveEdges;
}

void GmGeom::remove_face(GmFace *f)
{
    ++m_revision;
    if (f->removed) {
        return;
    }
    for (GmLoop *l : f->loops) {
        for (GmEdgeRef *u : l->uses) {
            auto &uses = u->edge->uses;
            uses.erase(std::remove(uses.begin(), uses.end(), u), uses.end());
            u->edge->usesSorted = false;
        }
    }
    for (GmFaceRef **side : {&f->front, &f->back}) {
        if (GmFaceRef *r = *side) {
            auto &fs = r->shell->faces;
            fs.erase(std::remove(fs.begin(), fs.end(), r), fs.end());
            *side = nullptr;
        }
    }
    f->removed = 1;
    --m_liveFaces;
}

void GmGeom::remove_solid(GmSolid *s)
{
    ++m_revision;
    if (s->removed) {
        return;
    }
    for (GmShell *sh : s->shells) {
        for (GmFaceRef *r : sh->faces) {
            GmFace *f = r->face;
            for (GmFaceRef **side : {&f->front, &f->back}) {
                if (*side && (*side)->shell == sh) {
                    *side = nullptr;
                }
            }
        }
        sh->solid = nullptr;
    }
    s->shells.clear();
    s->removed = 1;
    --m_liveSolids;
}

void GmGeom::remove_dangling(int what)
{
    switch (what) {
    case 0:
        for (GmNode *n : liveNodes()) {
            if (n->edges.empty()) {
                remove_node(n);
            }
        }
        break;
    case 1:
        for (GmEdge *e : liveEdges()) {
            if (e->uses.empty()) {
                remove_edge(e);
            }
        }
        break;
    case 2:
        for (GmFace *f : liveFaces()) {
            if (!f->front && !f->back) {
                remove_face(f);
            }
        }
        break;
    case 3:
        for (GmSolid *s : liveSolids()) {
            remove_solid(s);
        }
        break;
    default:
        break;
    }
}

void GmGeom::retireSolids()
{
    ++m_revision;
    for (GmSolid *s : liveSolids()) {
        remove_solid(s);
        m_retiredSolids.push_back(s);
    }
    for (GmFace *f : liveFaces()) {
        f->front = nullptr;
        f->back = nullptr;
    }
}

template <typename T>
static void Compact(std::vector<T *> &v)
{
    g_purgeLooks += static_cast<long>(v.size());
    v.erase(std::remove_if(v.begin(), v.end(), [](T *e) { return e->removed != 0; }), v.end());
}

// Drops `gone` from `v`, whose elements are in the order of their ids,
// finding each by its id; false (and `v` as it was) where `v` holds other
// removed elements than those, or is not in that order.
template <typename T>
static bool DropKnown(std::vector<T *> &v, std::vector<T *> &gone, int live)
{
    std::sort(gone.begin(), gone.end(), [](const T *a, const T *b) { return a->id < b->id; });
    gone.erase(std::unique(gone.begin(), gone.end()), gone.end());
    if (v.size() != static_cast<size_t>(live) + gone.size()) {
        return false;
    }
    g_purgeLooks += static_cast<long>(gone.size());
    std::vector<size_t> at;
    at.reserve(gone.size());
    for (const T *g : gone) {
        const auto it =
            std::lower_bound(v.begin(), v.end(), g->id, [](const T *e, uint32_t id) { return e->id < id; });
        if (!g->removed || it == v.end() || *it != g ||
            (!at.empty() && static_cast<size_t>(it - v.begin()) <= at.back())) {
            return false;
        }
        at.push_back(static_cast<size_t>(it - v.begin()));
    }
    if (at.empty()) {
        return true;
    }
    auto out = v.begin() + static_cast<std::ptrdiff_t>(at[0]);
    for (size_t k = 0; k < at.size(); ++k) {
        const auto from = v.begin() + static_cast<std::ptrdiff_t>(at[k] + 1);
        const auto to = k + 1 < at.size() ? v.begin() + static_cast<std::ptrdiff_t>(at[k + 1]) : v.end();
        out = std::move(from, to, out);
    }
    v.erase(out, v.end());
    return true;
}

void GmGeom::purge()
{
    Compact(m_nodes);
    Compact(m_edges);
    Compact(m_faces);
    Compact(m_solids);
    m_retiredSolids.clear();
}

void GmGeom::purge(std::vector<GmNode *> nodes, std::vector<GmEdge *> edges, std::vector<GmFace *> faces)
{
    if (!DropKnown(m_nodes, nodes, m_liveNodes)) {
        Compact(m_nodes);
    }
    if (!DropKnown(m_edges, edges, m_liveEdges)) {
        Compact(m_edges);
    }
    if (!DropKnown(m_faces, faces, m_liveFaces)) {
        Compact(m_faces);
    }
    Compact(m_solids);
    m_retiredSolids.clear();
}

void GmGeom::clear()
{
    ++m_revision;
    for (GmSolid *s : liveSolids()) {
        remove_solid(s);
    }
    for (GmFace *f : liveFaces()) {
        remove_face(f);
    }
    for (GmEdge *e : liveEdges()) {
        remove_edge(e);
    }
    for (GmNode *n : liveNodes()) {
        remove_node(n);
    }
    purge();
    m_splitPieces.clear();
    m_registry.clear();
    m_bboxValid = false;
    m_nodeBox = NodeBox();
}

void GmGeom::release_pieces()
{
    for (GmBaseElm *e : m_splitPieces) {
        if (e->kind == GM_FACE) {
            static_cast<GmFace *>(e)->origin = static_cast<GmFace *>(e);
        } else if (e->kind == GM_EDGE) {
            static_cast<GmEdge *>(e)->origin = static_cast<GmEdge *>(e);
        }
    }
    m_splitPieces.clear();
}

// ---------------------------------------------------------------- registry

void GmGeom::register_pair(GmBaseElm *a, GmGeom &other, GmBaseElm *b)
{
    a->mate = b;
    b->mate = a;
    m_registry.push_back(a);
    other.m_registry.push_back(b);
}

void GmGeom::register_self(GmBaseElm *a)
{
    a->mate = a;
    m_registry.push_back(a);
}

void GmGeom::clean_registry(bool clearIt)
{
    ++m_revision;
    std::vector<GmBaseElm *> byKind[4];
    for (GmBaseElm *e : m_registry) {
        if (e->kind <= GM_SOLID) {
            byKind[e->kind].push_back(e);
        }
    }
    if (clearIt) {
        m_registry.clear();
    }
    for (GmBaseElm *e : byKind[GM_SOLID]) {
        e->mate = nullptr;
        remove_solid(static_cast<GmSolid *>(e));
    }
    for (GmBaseElm *e : byKind[GM_FACE]) {
        e->mate = nullptr;
        auto *f = static_cast<GmFace *>(e);
        if (!f->front && !f->back) {
            remove_face(f);
        } else {
            f->mark = 0;
        }
    }
    for (GmBaseElm *e : byKind[GM_EDGE]) {
        e->mate = nullptr;
        auto *ed = static_cast<GmEdge *>(e);
        if (ed->uses.empty()) {
            remove_edge(ed);
        } else {
            ed->mark = 0;
        }
    }
    for (GmBaseElm *e : byKind[GM_NODE]) {
        e->mate = nullptr;
        auto *n = static_cast<GmNode *>(e);
        if (n->edges.empty()) {
            remove_node(n);
        } else {
            n->mark = 0;
        }
    }
}

// ---------------------------------------------------------------- geometry

void GmGeom::set_position(GmNode *n, const Vec3 &p)
{
    ++m_revision;
    unregister_from_grid(n);
    // The faces about the node keep their planes until they are worked out
    // again (update()), but those no longer follow from their corners.
    for (GmEdge *e : n->edges) {
        for (GmEdgeRef *u : e->uses) {
            u->loop->face->planeAsCorners = false;
        }
    }
    m_nodeBox.remove(n->position);
    n->position = p;
    m_nodeBox.add(p);
    register_in_grid(n);
    m_bboxValid = false;
}

void GmGeom::transform(const Mat3 &m, const Vec3 *t)
{
    ++m_revision;
    double det = m.Determinant();
    if (!(std::abs(det) > 0.0) || !std::isfinite(det)) {
        internal_error("GmGeom::transform : singular matrix");
    }
    // The tolerance follows the scale: the longest a unit length becomes
    // (a turn leaves it as it is).
    double stretch = 0.0;
    for (int c = 0; c < 3; ++c) {
        stretch = std::max(stretch, (m * Vec3(c == 0 ? 1.0 : 0.0, c == 1 ? 1.0 : 0.0, c == 2 ? 1.0 : 0.0)).Length());
    }
    double reach = 0.0;
    for (GmNode *n : liveNodes()) {
        Vec3 p = m * n->position;
        if (t) {
            p += *t;
        }
        n->position = p;
        m_nodeBox.valid = false;
        reach = std::max({reach, std::abs(p.x), std::abs(p.y), std::abs(p.z)});
    }
    if (std::isfinite(stretch) && std::abs(stretch - 1.0) > 1e-9) {
        m_tolerance = std::max(m_tolerance * stretch, kGmCoordinatePrecision * reach);
        m_tolerance2 = m_tolerance * m_tolerance;
        m_gridCell = m_tolerance * 4.0;
    }
    m_grid.clear();
    for (GmNode *n : liveNodes()) {
        register_in_grid(n);
    }
    if (det < 0.0) {
        // A mirror turns every loop around. The loops are reversed so that
        // faces keep pointing out of their solids and the shells keep their
        // sides; the volume stays positive.
        for (GmFace *f : liveFaces()) {
            for (GmLoop *l : f->loops) {
                std::reverse(l->uses.begin(), l->uses.end());
                for (GmEdgeRef *u : l->uses) {
                    u->reversed = !u->reversed;
                }
                l->area_valid = false;
            }
            f->area_valid = false;
        }
    }
    m_bboxValid = false;
    update();
}

void GmGeom::translate(const Vec3 &t)
{
    transform(Mat3::Identity(), &t);
}

void GmGeom::update()
{
    ++m_revision;
    for (GmFace *f : liveFaces()) {
        for (GmLoop *l : f->loops) {
            l->area_valid = false;
        }
        f->area_valid = false;
        face_plane(f);
    }
    for (GmSolid *s : liveSolids()) {
        for (GmShell *sh : s->shells) {
            sh->volume = shell_volume(sh);
        }
    }
}

void GmGeom::compute_bbox()
{
    m_bbox = GmBox();
    for (GmNode *n : liveNodes()) {
        m_bbox.extend(n->position);
    }
    m_bbox = m_bbox.widened(m_tolerance);
    m_bboxValid = true;
}

void GmGeom::NodeBox::add(const Vec3 &p)
{
    if (!valid) {
        return;
    }
    for (int i = 0; i < 3; ++i) {
        if (p[i] < box.min[i]) {
            box.min[i] = p[i];
            onSide[i] = 1;
        } else if (p[i] == box.min[i]) {
            ++onSide[i];
        }
        if (p[i] > box.max[i]) {
            box.max[i] = p[i];
            onSide[3 + i] = 1;
        } else if (p[i] == box.max[i]) {
            ++onSide[3 + i];
        }
    }
}

void GmGeom::NodeBox::remove(const Vec3 &p)
{
    for (int i = 0; valid && i < 3; ++i) {
        if ((p[i] == box.min[i] && --onSide[i] == 0) || (p[i] == box.max[i] && --onSide[3 + i] == 0)) {
            valid = false;
        }
    }
}

const GmBox &GmGeom::nodeBox() const
{
    if (!m_nodeBox.valid) {
        NodeBox &b = m_nodeBox;
        b = NodeBox();
        g_nodeBoxWalks += m_liveNodes;
        for (GmNode *n : m_nodes) {
            if (!n->removed) {
                b.box.extend(n->position);
            }
        }
        for (GmNode *n : m_nodes) {
            if (!n->removed) {
                for (int i = 0; i < 3; ++i) {
                    b.onSide[i] += n->position[i] == b.box.min[i];
                    b.onSide[3 + i] += n->position[i] == b.box.max[i];
                }
            }
        }
        b.valid = true;
    }
    return m_nodeBox.box;
}

const GmBox &GmGeom::get_bbox()
{
    if (!m_bboxValid) {
        compute_bbox();
    }
    return m_bbox;
}

double GmGeom::volume()
{
    double v = 0.0;
    for (GmSolid *s : liveSolids()) {
        for (GmShell *sh : s->shells) {
            v += shell_volume(sh);
        }
    }
    return v;
}

double GmGeom::area()
{
    double a = 0.0;
    for (GmFace *f : liveFaces()) {
        a += face_area(f);
    }
    return a;
}

void GmGeom::mergeSolids()
{
    // Shells only change solid: no face, shell or measure a check found
    // changes, so a certificate stays.
    std::vector<GmSolid *> solids = liveSolids();
    if (solids.size() < 2) {
        return;
    }
    GmSolid *first = solids[0];
    for (size_t i = 1; i < solids.size(); ++i) {
        for (GmShell *sh : solids[i]->shells) {
            first->shells.push_back(sh);
            sh->solid = first;
        }
        solids[i]->shells.clear();
    }
    for (size_t i = solids.size() - 1; i >= 1; --i) {
        solids[i]->removed = 1;
        --m_liveSolids;
    }
}

int GmGeom::shellCount() const
{
    int n = 0;
    for (GmSolid *s : liveSolids()) {
        n += static_cast<int>(s->shells.size());
    }
    return n;
}

template <typename T>
static std::vector<T *> Live(const std::vector<T *> &v, int live)
{
    // Nothing removed since the last purge: every element is live, and the
    // list is copied without a look at each record (a boolean's result is
    // asked for its faces several times over, and a look is a cache miss
    // per element).
    if (static_cast<size_t>(live) == v.size()) {
        return v;
    }
    std::vector<T *> out;
    out.reserve(v.size());
    for (T *e : v) {
        if (!e->removed) {
            out.push_back(e);
        }
    }
    return out;
}

std::vector<GmNode *> GmGeom::liveNodes() const { return Live(m_nodes, m_liveNodes); }
std::vector<GmEdge *> GmGeom::liveEdges() const { return Live(m_edges, m_liveEdges); }
std::vector<GmFace *> GmGeom::liveFaces() const { return Live(m_faces, m_liveFaces); }
std::vector<GmSolid *> GmGeom::liveSolids() const { return Live(m_solids, m_liveSolids); }

}  // namespace solvane
