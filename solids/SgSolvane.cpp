/*
 * Holds one solid per node and builds solids from face sets, indexed face sets and other solid
 * nodes, which are the inputs boolean evaluation combines. A face set's vertices that its
 * duplicate table ties together share one node, and its clockwise loops are reversed into
 * counter-clockwise kernel loops. Faces can be merged where coplanar, and crease and corner marks
 * are set on them. Each conversion takes a fresh tag base from a per-kind counter, so face groups
 * from different conversions stay apart. The node registers its own visitors for rendering,
 * bounding boxes and saving.
 */
#include "solids/SgSolvane.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "engine/actions/SgBoundingBoxAction.h"
#include "engine/scenetext/SgSaveAction.h"
#include "engine/core/SgModifierStack.h"
#include "engine/core/SgShapeDescriptor.h"
#include "engine/core/SgState.h"
#include "engine/nodes/geometry/SgFaceRuns.h"
#include "engine/nodes/geometry/SgFaceSet.h"
#include "engine/nodes/geometry/SgIndexedFaceSet.h"
#include "engine/render/SgGLRenderAction.h"
#include "platform/SgDiagnostics.h"
#include "solids/GmAttributes.h"
#include "solids/GmCoplanarMerge.h"
#include "solids/GmGeom.h"

using namespace solvane;

namespace {
// Face sets and indexed face sets count their tag bases separately, and both counters start at the
// same value.
int s_faceSetTagBase = SgSolvane::kTagBaseStart;
int s_indexedTagBase = SgSolvane::kTagBaseStart;

// "SmoothTag": 1 on crease edges and their ends, 2 on corner nodes. Null
// when the attribute word has no room for it (the marks are then left out).
const AttrId *SmoothTag()
{
    // The flag is set before the lookup, so a failed registration warns once and every later call
    // returns null without trying again.
    static bool done = false;
    static AttrId id;
    if (!done) {
        done = true;
        AttrId found = attribute_registry().check_name("SmoothTag", ATTR_BITFIELD);
        if (found.isNull()) {
            AttrResult made = try_create_bitfield_attribute("SmoothTag", 3);
            if (made.ok)
                found = made.id;
            else
                SgDiagWarning("Solvane", "no room for the SmoothTag attribute: %s", made.error.c_str());
        }
        id = found;
    }
    return id.isNull() ? nullptr : &id;
}

// Consecutive repeats (vertices that met in one node) say nothing about the
// loop's shape.
void DropRepeats(std::vector<GmNode *> &loop)
{
    // std::unique removes only consecutive repeats, so the closing repeat is removed by hand:
    // a,b,b,c,a becomes a,b,c,a and then a,b,c.
    loop.erase(std::unique(loop.begin(), loop.end()), loop.end());
    while (loop.size() > 1 && loop.front() == loop.back())
        loop.pop_back();
}
}  // namespace

SgSolvane::SgSolvane() = default;

SgSolvane::SgSolvane(GmGeom *geom) : m_geom(geom) {}

SgSolvane::~SgSolvane() = default;

void SgSolvane::SetGeom(GmGeom *geom)
{
    // Without this guard, handing back the solid the node already holds would make reset delete
    // it.
    if (geom != m_geom.get())
        m_geom.reset(geom);
}

Range<Vec3f> SgSolvane::BoundingBox()
{
    // An absent or node-less solid counts as an empty box rather than a box at the origin.
    if (!m_geom || m_geom->nodeCount() == 0)
        return Range<Vec3f>::Empty();
    m_geom->compute_bbox();
    const GmBox &box = m_geom->get_bbox();
    return Range<Vec3f>(Vec3f(box.min), Vec3f(box.max));
}

GmGeom *SgSolvane::NewGeom(const Vec3 *points, int count)
{
    // The extent is always the fixed working cube, whatever the points are. Only the tolerance
    // depends on them, taken from the span of the finite points; with no finite points it falls
    // back to kTolerance.
    const double b = kWorkingBox;
    GmBox span;
    for (int i = 0; points && i < count; ++i)
        if (std::isfinite(points[i].x) && std::isfinite(points[i].y) && std::isfinite(points[i].z))
            span.extend(points[i]);
    const double tolerance = span.empty() ? kTolerance : GmGeom::ToleranceFor(span);
    // With nothrow, an allocation failure returns null, and every caller checks for it.
    return new (std::nothrow) GmGeom(GmBox{{-b, -b, -b}, {b, b, b}}, tolerance);
}

namespace {
// The next base of a tag counter, kept where a base plus any surface id
// (16 bits) still fits the faces' 22-bit group field: past that the count
// starts again instead of wrapping into other tags or into 0, which means
// "no group". Bases repeat only after some twenty thousand conversions.
int NextTagBase(int &counter)
{
    // 0x3FFFFF - 0xFFFF = 4128768 is the highest base whose sum with any 16-bit surface id still
    // fits 22 bits. The wrap goes to start plus one step, the first value the counter ever hands
    // out.
    constexpr int kLargestBase = 0x3FFFFF - 0xFFFF;
    counter += SgSolvane::kTagStep;
    if (counter > kLargestBase)
        counter = SgSolvane::kTagBaseStart + SgSolvane::kTagStep;
    return counter;
}
}  // namespace

namespace {
// A geometry of the nodes the faces use, in their order, and nothing else:
// the points inside a merged cap (all but its rim) would otherwise stay in
// the solid as nodes of no edge, to be moved, copied and kept by every
// step that follows. `nodes` follows (a vertex of no node maps to null).
// The tolerance and extent are the source's, so that the nodes found one
// within it stay one. Null when the faces use every node.
std::unique_ptr<GmGeom> KeepUsedNodes(GmGeom &source, std::vector<GmFaceLoops> &faces, std::vector<GmNode *> &nodes)
{
    // The vector is indexed by node id and sized past the largest live id. It first records the
    // nodes the faces use, then becomes the map from old node to copy.
    std::vector<GmNode *> kept;
    for (GmNode *n : source.liveNodes())
        kept.resize(std::max<size_t>(kept.size(), size_t(n->id) + 1), nullptr);
    int used = 0;
    for (const GmFaceLoops &f : faces) {
        for (const std::vector<GmNode *> &loop : f.loops) {
            for (GmNode *n : loop) {
                // Counts distinct used nodes: when that equals the node count, nothing can be
                // dropped.
                used += kept[n->id] == nullptr;
                kept[n->id] = n;
            }
        }
    }
    if (used == source.nodeCount())
        return nullptr;
    auto target = std::make_unique<GmGeom>(source.extent(), source.tolerance());
    // Copies are made in id order and carry over each node's mark and attributes.
    for (GmNode *&n : kept) {
        if (n) {
            GmNode *copy = target->add_node(n->position, n->mark != 0, nullptr, false);
            copy->attributes = n->attributes;
            n = copy;
        }
    }
    for (GmFaceLoops &f : faces)
        for (std::vector<GmNode *> &loop : f.loops)
            for (GmNode *&n : loop)
                n = kept[n->id];
    // Vertices whose node no face uses become null, so the crease and corner marks later skip
    // them.
    for (GmNode *&n : nodes)
        n = n ? kept[n->id] : nullptr;
    return target;
}
}  // namespace

int SgSolvane::NextFaceSetTagBase()
{
    return NextTagBase(s_faceSetTagBase);
}

int SgSolvane::NextIndexedFaceSetTagBase()
{
    return NextTagBase(s_indexedTagBase);
}

GmGeom *SgSolvane::ConvertToGeom(SgFaceSet *faceSet, int t, bool mergeCoplanar)
{
    if (!faceSet)
        return nullptr;
    const int vertexCount = faceSet->GetVertexCount();
    if (vertexCount == 0)
        return nullptr;
    const Vec3 *points = faceSet->GetDeformedPoints();
    if (!points)
        return nullptr;
    std::unique_ptr<GmGeom> g(NewGeom(points, vertexCount));
    if (!g)
        return nullptr;
    // A new base is taken even if no face ends up tagged.
    const int tagBase = NextFaceSetTagBase();
    const int *dup = faceSet->UpdateDupTable();
    std::vector<GmNode *> nodes(static_cast<size_t>(vertexCount), nullptr);
    g->reserve(static_cast<size_t>(vertexCount), 0, 0);
    for (int i = 0; i < vertexCount; ++i) {
        // A vertex shares its representative's node only if that representative's node already
        // exists. With dup {0,0,2}, vertex 1 reuses vertex 0's node, while a representative out of
        // range, or later than the vertex, gives the vertex a node of its own.
        const int rep = dup ? dup[i] : i;
        if (rep == i || rep < 0 || rep >= vertexCount || !nodes[static_cast<size_t>(rep)])
            nodes[static_cast<size_t>(i)] = g->add_node(points[i]);
        else
            nodes[static_cast<size_t>(i)] = nodes[static_cast<size_t>(rep)];
    }

    // Per face there is a loop count and a surface id, per loop a size, and the indexes for all
    // loops sit flat in order.
    const std::vector<unsigned short> &loopCounts = faceSet->m_loopCount.GetValues();
    const std::vector<unsigned short> &sizes = faceSet->m_sizes.GetValues();
    const std::vector<int> &indexes = faceSet->m_indexes.GetValues();
    const std::vector<unsigned short> &surfaces = faceSet->m_surfID.GetValues();
    size_t loopAt = 0, indexAt = 0;
    int refused = 0;
    std::vector<GmFaceLoops> pending;
    pending.reserve(loopCounts.size());
    for (size_t f = 0; f < loopCounts.size(); ++f) {
        const size_t loops = loopCounts[f];
        // Once the arrays run short, every remaining face is counted as refused at once, because
        // their offsets are lost too.
        if (loopAt + loops > sizes.size()) {
            // The later faces cannot be found either.
            refused += static_cast<int>(loopCounts.size() - f);
            break;
        }
        size_t total = 0;
        for (size_t l = 0; l < loops; ++l)
            total += sizes[loopAt + l];
        if (indexAt + total > indexes.size()) {
            refused += static_cast<int>(loopCounts.size() - f);
            break;
        }
        bool usable = true;
        for (size_t k = 0; k < total && usable; ++k)
            usable = indexes[indexAt + k] >= 0 && indexes[indexAt + k] < vertexCount;
        const unsigned surf = f < surfaces.size() ? surfaces[f] : 0;
        // Surface 0 means no group and stays 0; surface s otherwise becomes tagBase + s.
        const uint32_t tag = surf ? surf + static_cast<uint32_t>(tagBase) : 0;
        auto nodeAt = [&](size_t k) { return nodes[static_cast<size_t>(indexes[indexAt + k])]; };
        if (!usable) {
            ++refused;
        } else if (t == 0) {
            std::vector<std::vector<GmNode *>> faceLoops;
            faceLoops.reserve(loops);
            size_t k = 0, inAll = 0;
            for (size_t l = 0; l < loops; ++l) {
                const size_t s = sizes[loopAt + l];
                // Face set loops run clockwise about their normal; kernel
                // loops counter-clockwise.
                std::vector<GmNode *> loop;
                loop.reserve(s);
                // Reads the loop backwards to turn the clockwise order into counter-clockwise.
                for (size_t i = s; i-- > 0;)
                    loop.push_back(nodeAt(k + i));
                k += s;
                DropRepeats(loop);
                inAll += loop.size();
                if (loop.size() >= 3)
                    faceLoops.push_back(std::move(loop));
            }
            if (inAll > 2 && !faceLoops.empty())
                pending.push_back({std::move(faceLoops), tag});
        } else if (loops == 1 && total == 4) {
            GmNode *a = nodeAt(0), *b = nodeAt(1), *c = nodeAt(2), *d = nodeAt(3);
            if (a != b && b != d && a != d)
                g->add_triangle(a, b, d)->setGroup(tag);
            if (b != c && c != d && b != d)
                g->add_triangle(b, c, d)->setGroup(tag);
        }
        // Refused faces still advance both offsets, so the faces after them stay aligned.
        loopAt += loops;
        indexAt += total;
    }
    // Merging and compacting must happen before the faces are added, because KeepUsedNodes
    // repoints the pending loops and the vertex nodes into the compact solid.
    if (mergeCoplanar) {
        merge_coplanar_faces(pending, g->tolerance());
        if (std::unique_ptr<GmGeom> compact = KeepUsedNodes(*g, pending, nodes))
            g = std::move(compact);
    }
    for (GmFaceLoops &f : pending)
        g->add_face_loops(f.loops)->setGroup(f.tag);
    // Releases the loop storage before the smooth marks are set.
    pending = {};
    if (refused > 0)
        SgDiagWarning("Solvane", "%s%s%s: %d face%s outside its arrays left out of the solid",
                      faceSet->GetClassName(), faceSet->GetName().empty() ? "" : " ", faceSet->GetName().c_str(),
                      refused, refused == 1 ? "" : "s");

    if (const AttrId *smooth = SmoothTag()) {
        const std::vector<int> &creases = faceSet->m_creaseEdges.GetValues();
        // Creases are pairs of vertex indexes, and a trailing odd entry is ignored. A pair marks
        // something only if a face actually made an edge between its two nodes.
        for (size_t i = 0; i + 1 < creases.size(); i += 2) {
            const int a = creases[i], b = creases[i + 1];
            if (a < 0 || b < 0 || a >= vertexCount || b >= vertexCount)
                continue;
            GmNode *na = nodes[static_cast<size_t>(a)], *nb = nodes[static_cast<size_t>(b)];
            if (!na || !nb)
                continue;
            for (GmEdge *e : na->edges) {
                if (!e->removed && e->other(na) == nb) {
                    smooth->set(e->attributes, 1);
                    smooth->set(na->attributes, 1);
                    smooth->set(nb->attributes, 1);
                    break;
                }
            }
        }
        // Corners are marked after creases, so a crease end that is also a corner ends up with 2.
        for (int v : faceSet->m_cornerVertices.GetValues())
            if (v >= 0 && v < vertexCount && nodes[static_cast<size_t>(v)])
                smooth->set(nodes[static_cast<size_t>(v)]->attributes, 2);
    }
    // The caller owns the returned solid.
    return g.release();
}

// Every point becomes its own node with no duplicate merging, and each face's group is the tag as
// given. Without points, count becomes 0, so every indexed face is refused, yet an empty solid is
// still returned.
GmGeom *SgSolvane::ConvertToGeom(SgIndexedFaceSet *mesh, int count, const Vec3 *points, int tag)
{
    if (!mesh)
        return nullptr;
    if (!points)
        count = 0;
    std::unique_ptr<GmGeom> g(NewGeom(points, count));
    if (!g)
        return nullptr;
    std::vector<GmNode *> nodes;
    nodes.reserve(static_cast<size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i)
        nodes.push_back(g->add_node(points[i]));
    const std::vector<int> &index = mesh->m_coordIndex.GetValues();
    // Refused faces by what is wrong with them, which the message tells.
    int past = 0, fewer = 0;
    std::vector<GmNode *> polygon;
    // The faces every other reader of the list sees, the last one whether
    // a -1 closes it or not.
    SgFaceRuns::ForEach(index.data(), index.size(), [&](size_t first, size_t corners) {
        polygon.clear();
        for (size_t k = first; k < first + corners; ++k) {
            const int i = index[k];
            if (i >= count) {
                ++past;
                return;
            }
            polygon.push_back(nodes[static_cast<size_t>(i)]);
        }
        DropRepeats(polygon);
        if (polygon.size() < 3) {
            ++fewer;
            return;
        }
        GmFace *face = g->add_face_loops({polygon});
        face->setGroup(static_cast<uint32_t>(tag));
    });
    if (past + fewer > 0) {
        std::string why;
        if (past > 0)
            why = std::to_string(past) + " with an index past the " + std::to_string(count) + " points";
        if (fewer > 0)
            why += (why.empty() ? "" : ", ") + std::to_string(fewer) +
                   " with fewer than three distinct corners (corners on one point are one)";
        SgDiagWarning("Solvane", "%s%s%s%s: %d polygon%s of \"coordIndex\" refused: %s",
                      mesh->GetReadPlacePrefix().c_str(), mesh->GetClassName(), mesh->GetName().empty() ? "" : " ",
                      mesh->GetName().c_str(), past + fewer, past + fewer == 1 ? "" : "s", why.c_str());
    }
    return g.release();
}

GmGeom *SgSolvane::ConvertToGeom(SgShape *shape, SgState *state)
{
    if (!shape)
        return nullptr;
    const int id = shape->GetClassID();
    if (id == SgIndexedFaceSet::ClassID()) {
        auto *mesh = static_cast<SgIndexedFaceSet *>(shape);
        SgVecField<Vec3, 7> *coords = mesh->GetCoordinates(state, true);
        const int count = coords ? coords->GetCount() : 0;
        // Points a deformer moved, when it hung some on the mesh.
        return ConvertToGeom(mesh, count, count ? mesh->GetDeformedPoints(state) : nullptr);
    }
    if (id == SgFaceSet::ClassID())
        return ConvertToGeom(static_cast<SgFaceSet *>(shape), 0);
    if (id == SgSolvane::ClassID()) {
        auto *node = static_cast<SgSolvane *>(shape);
        if (!node->GetGeom())
            return nullptr;
        // Works on a copy, so the node's own solid is untouched. The cached points replace the
        // positions in live-node order, which assumes the cache holds one point per live node.
        auto *copy = new (std::nothrow) GmGeom(*node->GetGeom());
        if (copy && node->GetPointCache()) {
            const Vec3 *moved = node->GetPointCache();
            int i = 0;
            for (GmNode *n : copy->liveNodes())
                copy->set_position(n, moved[i++]);
            copy->update();
        }
        return copy;
    }
    // Any other shape class gives no solid.
    return nullptr;
}

void SgSolvane::VisitBoundingBox(SgAction *action, SgNode *node)
{
    // A deformer's or a rebuilding modifier's result is measured instead.
    if (SgModifierStack::TraverseModified(action, static_cast<SgShape *>(node)))
        return;
    // With no modifier result to measure, the node's own solid bounds are added.
    static_cast<SgBoundingBoxAction *>(action)->Extend(static_cast<SgSolvane *>(node)->BoundingBox());
}

void SgSolvane::VisitSave(SgAction *action, SgNode *node)
{
    // The node has no fields to carry its solid: the block is written, and
    // the loss is said rather than silent.
    GmGeom *geom = static_cast<SgSolvane *>(node)->GetGeom();
    if (geom && geom->faceCount() > 0)
        SgDiagWarning("Solvane", "%s%s%s: its solid (%d faces) is not written; the file keeps an empty solid node",
                      node->GetClassName(), node->GetName().empty() ? "" : " ", node->GetName().c_str(),
                      geom->faceCount());
    // The generic writer then writes the node without its solid.
    SgSaveAction::VisitGeneric(action, node);
}

// The map rebuild follows the registrations.
void SgSolvane::InitActions()
{
    SgAction::SetVisitor(SgGLRenderAction::s_pfnMethodsMap, SgSolvane::ClassID(), VisitGLRender);
    SgAction::SetVisitor(SgBoundingBoxAction::s_pfnMethodsMap, SgSolvane::ClassID(), VisitBoundingBox);
    SgAction::SetVisitor(SgSaveAction::s_pfnMethodsMap, SgSolvane::ClassID(), VisitSave);
    SgAction::ReBuildVisitorsMaps();
}

SG_SHAPE_SOURCE(SgSolvane, SgShape, "SgSolvane", {.picture = SgShapePicture::kShape})
