/*
 * Keeps a face's plane and areas from its corners by Newell's sum, and builds and edits the loops,
 * edges and faces of a geometry. face_plane sets the normal, anchor, d and the first loop's area,
 * and marks the plane as taken from the corners (planeAsCorners), which copy_face_plane requires
 * of its source. loop_area and face_area cache their results behind area_valid flags, and
 * loop_area projects onto face->normal, so face_plane must run first. make_loop links each new use
 * into its loop, its edge's uses and the face's ref_count. split_edge and split_face rebuild those
 * links and clear the flags they make stale.
 */
#include "solids/GmTopology.h"

#include <algorithm>
#include <cmath>

#include "solids/GmError.h"
#include "solids/GmGeom.h"

namespace solvane {

GmAxes axes_by_thresholds(const Vec3 &n)
{
    // With n = (0.6, 0.6, 0.5), |n.z| is not above 0.5 but |n.y| is, so {2,0,1} is chosen: the
    // loop is projected onto (z, x) and y is dropped.
    if (std::abs(n.z) > 0.5) {
        return {0, 1, 2};
    }
    if (std::abs(n.y) > 0.5) {
        return {2, 0, 1};
    }
    return {1, 2, 0};
}

GmAxes axes_by_dominant(const Vec3 &n)
{
    double ax = std::abs(n.x), ay = std::abs(n.y), az = std::abs(n.z);
    // Ties go to the later axis: n = (1,1,0) drops y ({2,0,1}), and n = (1,0,1) drops z ({0,1,2}).
    if (ax > ay && ax > az) {
        return {1, 2, 0};
    }
    if (ay > az) {
        return {2, 0, 1};
    }
    return {0, 1, 2};
}

std::vector<GmNode *> loop_nodes(const GmLoop *loop)
{
    std::vector<GmNode *> out;
    // Each use gives one corner, its start, in the order of the uses; split_face relies on that
    // order to cut a loop by position.
    out.reserve(loop->uses.size());
    for (const GmEdgeRef *u : loop->uses) {
        out.push_back(u->start());
    }
    return out;
}

Vec3 loop_newell(const GmLoop *loop)
{
    // Newell's sum straight over the uses: no scratch buffer, no limit.
    // Taken about the loop's first point: far from the origin the sums of
    // absolute coordinates would cancel away the normal's digits.
    Vec3 n;
    if (loop->uses.empty()) {
        return n;
    }
    const Vec3 o = loop->uses.front()->start()->position;
    for (const GmEdgeRef *u : loop->uses) {
        const Vec3 a = u->start()->position - o;
        const Vec3 b = u->end()->position - o;
        // For the unit square (0,0,0),(1,0,0),(1,1,0),(0,1,0) the z terms are 0, 0, 2 and 0, so n
        // = (0,0,2), twice the area.
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    return n;
}

void face_plane(GmFace *f)
{
    if (f->loops.empty() || f->loops[0]->uses.size() < 3) {
        f->normal = Vec3(1.0, 0.0, 0.0);
        f->d = 0.0;
        if (!f->loops.empty()) {
            f->loops[0]->area = 0.0;
            f->loops[0]->area_valid = true;
        }
        f->area_valid = false;
        f->planeAsCorners = true;
        return;
    }
    GmLoop *first = f->loops[0];
    Vec3 n = loop_newell(first);
    double len = n.Length();
    // Any length a direction can be taken from: whether the area is too
    // small to count is the geometry's tolerance to judge, which follows
    // its size (a fixed floor here took the cap fans of a cone a tenth of a
    // millimetre high for faces of no area).
    if (len >= 1e-300 && std::isfinite(len)) {
        f->normal = n / len;
        // Half of Newell's length: 2 for the unit square gives an area of 1.
        first->area = len / 2.0;
        first->area_valid = true;
    } else {
        // No area: a degenerate face, removed by the healing before any
        // imprint. It keeps a unit normal.
        f->normal = Vec3(1.0, 0.0, 0.0);
        first->area = 0.0;
        first->area_valid = true;
    }
    f->anchor = first->uses[0]->start()->position;
    // The plane is the set of x with normal·x = d.
    f->d = f->normal.Dot(f->anchor);
    // Only the first loop's area is known here: the face's own area, holes included, is summed
    // later by face_area.
    f->area_valid = false;
    f->planeAsCorners = true;
}

bool copy_face_plane(GmFace *f, const GmFace *source)
{
    if (!source || !source->planeAsCorners || source->loops.size() != f->loops.size() || f->loops.empty() ||
        f->loops[0]->uses.size() < 3 || !source->loops[0]->area_valid) {
        return false;
    }
    // All loop sizes are checked before anything is written, so f is left untouched whenever false
    // is returned.
    for (size_t li = 0; li < f->loops.size(); ++li) {
        if (source->loops[li]->uses.size() != f->loops[li]->uses.size()) {
            return false;
        }
    }
    for (size_t li = 0; li < f->loops.size(); ++li) {
        f->loops[li]->area = source->loops[li]->area;
        f->loops[li]->area_valid = source->loops[li]->area_valid;
    }
    f->normal = source->normal;
    // The anchor is taken at f's own first corner, so d is right for f even where the copy sits
    // elsewhere.
    f->anchor = f->loops[0]->uses[0]->start()->position;
    f->d = f->normal.Dot(f->anchor);
    f->area_valid = false;
    f->planeAsCorners = true;
    return true;
}

double loop_area(GmLoop *loop)
{
    if (loop->area_valid) {
        return loop->area;
    }
    if (loop->uses.size() <= 2) {
        loop->area = 0.0;
    } else {
        // Signed: a loop wound against the face's normal gives a negative area, so in face_area
        // such a loop takes its area away from the sum.
        loop->area = loop_newell(loop).Dot(loop->face->normal) / 2.0;
    }
    loop->area_valid = true;
    return loop->area;
}

double face_area(GmFace *f)
{
    if (f->area_valid) {
        return f->area;
    }
    double a = 0.0;
    // A sum of signed loop areas, kept until area_valid is cleared by make_loop, face_plane or
    // split_edge.
    for (GmLoop *l : f->loops) {
        a += loop_area(l);
    }
    f->area = a;
    f->area_valid = true;
    return a;
}

double face_moment(GmFace *f, const Vec3 &c)
{
    // The plane's distance from c times the area: the volume of the cone
    // from c over the face, times 3. Exact for c anywhere; accurate for c
    // near the face, whatever the absolute coordinates.
    if (f->loops.empty() || f->loops[0]->uses.empty()) {
        return 0.0;
    }
    // For the unit square at z = 1 with normal +z and c at the origin: area 1 times distance 1
    // gives 1, three times the cone's volume of 1/3.
    return face_area(f) * f->normal.Dot(f->anchor - c);
}

double shell_volume(const GmShell *shell)
{
    // About a corner of the shell: near it, whatever the coordinates.
    Vec3 c;
    // The first corner of the first live face with a corner is taken as c.
    for (const GmFaceRef *r : shell->faces) {
        if (!r->face->removed && !r->face->loops.empty() && !r->face->loops[0]->uses.empty()) {
            c = r->face->loops[0]->uses.front()->start()->position;
            break;
        }
    }
    double v = 0.0;
    for (const GmFaceRef *r : shell->faces) {
        if (r->face->removed) {
            continue;
        }
        const double m = face_moment(r->face, c);
        // For a unit cube about one of its corners, the three faces through c give 0 and the three
        // opposite give 1 each, so 3 / 3 = 1.
        v += r->side == 1 ? m : -m;
    }
    return v / 3.0;
}

Vec3 oriented_normal(const GmFace *f)
{
    // Only a face used from the front alone has its normal flipped.
    if (f->front && !f->back) {
        return -f->normal;
    }
    return f->normal;
}

bool point_in_loop(const GmLoop *loop, const Vec3 &p)
{
    GmAxes ax = axes_by_thresholds(loop->face->normal);
    double pu = p[ax.u], pv = p[ax.v];
    bool inside = false;
    for (const GmEdgeRef *u : loop->uses) {
        const Vec3 &a = u->start()->position;
        const Vec3 &b = u->end()->position;
        double au = a[ax.u], av = a[ax.v], bu = b[ax.u], bv = b[ax.v];
        // Even-odd crossing count along a ray from p toward +v in the projected plane; the strict
        // > on both ends counts a corner lying at pu once, and keeps bu - au from being zero.
        if ((au > pu) != (bu > pu)) {
            double v = av + (pu - au) * (bv - av) / (bu - au);
            if (v >= pv) {
                inside = !inside;
            }
        }
    }
    return inside;
}

bool point_in_face(const GmFace *f, const Vec3 &p)
{
    if (f->loops.empty() || !point_in_loop(f->loops[0], p)) {
        return false;
    }
    for (size_t i = 1; i < f->loops.size(); ++i) {
        // Loops after the first one holding a single use are not tested as holes.
        if (f->loops[i]->uses.size() == 1) {
            break;
        }
        if (point_in_loop(f->loops[i], p)) {
            return false;
        }
    }
    return true;
}

GmEdge *find_edge(const GmNode *a, const GmNode *b)
{
    for (GmEdge *e : a->edges) {
        if (e->removed) {
            continue;
        }
        // Either direction matches; the first live edge in a's list is returned.
        if ((e->node1 == a && e->node2 == b) || (e->node2 == a && e->node1 == b)) {
            return e;
        }
    }
    return nullptr;
}

GmEdge *find_edge_dir(const GmNode *a, const GmNode *b, bool *reversed)
{
    GmEdge *e = find_edge(a, b);
    if (e && reversed) {
        *reversed = !(e->node1 == a && e->node2 == b);
    }
    return e;
}

GmLoop *make_loop(GmGeom &g, GmFace *f, const std::vector<GmNode *> &nodes)
{
    return make_loop(g, f, nodes, nullptr);
}

GmLoop *make_loop(GmGeom &g, GmFace *f, const std::vector<GmNode *> &nodes, GmEdge *const *edges)
{
    GmLoop *loop = g.new_loop(f);
    size_t n = nodes.size();
    // Sized once: growing one use at a time allocates and frees on the way,
    // for every loop and edge of a rebuilt solid.
    loop->uses.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        GmNode *a = nodes[i];
        GmEdge *e = edges ? edges[i] : find_edge(a, nodes[(i + 1 == n ? 0 : i + 1)]);
        if (!e) {
            internal_error("build_loops : consecutive nodes are not joined by an edge");
        }
        // rev is set when the edge is stored from the next node back to this one.
        const bool rev = !(e->node1 == a && e->node2 == nodes[(i + 1 == n ? 0 : i + 1)]);
        GmEdgeRef *u = g.new_edge_ref(e, loop, rev);
        loop->uses.push_back(u);
        if (e->uses.empty()) {
            e->uses.reserve(2);  // an edge of a closed surface has two uses
        }
        e->uses.push_back(u);
        e->usesSorted = false;
        // ref_count counts a face's uses across all its loops; check_validity requires at least 3.
        ++f->ref_count;
    }
    f->loops.push_back(loop);
    f->area_valid = false;
    return loop;
}

void build_loops(GmGeom &g, GmFace *f, const std::vector<GmNode *> &nodes)
{
    size_t i = 0;
    bool firstBuilt = false;
    while (i < nodes.size()) {
        size_t j = i + 1;
        // A run ends at the first pair not joined by an edge: for [a,b,c,d] with c and d unjoined,
        // [a,b,c] is one loop and [d] the next; make_loop then closes each run from its last node
        // back to its first.
        while (j < nodes.size() && find_edge(nodes[j - 1], nodes[j])) {
            ++j;
        }
        std::vector<GmNode *> run(nodes.begin() + static_cast<long>(i), nodes.begin() + static_cast<long>(j));
        make_loop(g, f, run);
        if (f->loops.size() == 1) {
            firstBuilt = true;
        }
        i = j;
    }
    // The plane is set only when this call built the face's first loop, that is, when f had no
    // loop before.
    if (firstBuilt) {
        face_plane(f);
    }
}

std::pair<GmEdge *, GmEdge *> split_edge(GmGeom &g, GmEdge *e, GmNode *m)
{
    GmEdge *e1 = g.add_edge(e->node1, m, e->mark, false);
    GmEdge *e2 = g.add_edge(m, e->node2, e->mark, false);
    e1->attributes = e2->attributes = e->attributes;
    e1->origin = e2->origin = e;
    g.split_pieces().push_back(e1);
    g.split_pieces().push_back(e2);
    for (GmEdgeRef *u : std::vector<GmEdgeRef *>(e->uses.begin(), e->uses.end())) {
        GmLoop *l = u->loop;
        auto it = std::find(l->uses.begin(), l->uses.end(), u);
        size_t pos = static_cast<size_t>(it - l->uses.begin());
        // A reversed use runs from node2 to node1, so it is replaced by e2 reversed (node2 to m)
        // and then e1 reversed (m to node1).
        GmEdgeRef *a = g.new_edge_ref(u->reversed ? e2 : e1, l, u->reversed);
        GmEdgeRef *b = g.new_edge_ref(u->reversed ? e1 : e2, l, u->reversed);
        l->uses[pos] = a;
        l->uses.insert(l->uses.begin() + static_cast<long>(pos) + 1, b);
        a->edge->uses.push_back(a);
        b->edge->uses.push_back(b);
        // One use has become two, so the face gains one use.
        l->face->ref_count += 1;
        l->area_valid = false;
        l->face->area_valid = false;
        // The face now has a corner more, so its plane no longer counts as taken from the corners
        // and it cannot serve as copy_face_plane's source.
        l->face->planeAsCorners = false;
    }
    // The old uses were replaced in their loops above; e keeps none of them when it is removed.
    e->uses.clear();
    g.remove_edge(e);
    return {e1, e2};
}

void remove_shell(GmFace *f, GmShell *shell)
{
    // Front is tried before back; only the first side belonging to the shell is cleared.
    for (GmFaceRef **side : {&f->front, &f->back}) {
        if (*side && (*side)->shell == shell) {
            *side = nullptr;
            return;
        }
    }
    internal_error("GmFace::remove_shell : face doesn't contain this shell");
}

GmShell *face_shell(const GmFace *f)
{
    if (f->front && f->front->shell) {
        return f->front->shell;
    }
    if (f->back && f->back->shell) {
        return f->back->shell;
    }
    return nullptr;
}

void transfer_shell_uses(GmGeom &g, GmFace *from, GmFace *g1, GmFace *g2)
{
    for (GmFaceRef **side : {&from->front, &from->back}) {
        GmFaceRef *r = *side;
        if (!r) {
            continue;
        }
        GmShell *sh = r->shell;
        int s = r->side;
        auto &fs = sh->faces;
        // The old use leaves the shell's face list, and each new face takes one use on the same
        // side: side 0 as its front, any other as its back.
        fs.erase(std::remove(fs.begin(), fs.end(), r), fs.end());
        *side = nullptr;
        for (GmFace *t : {g1, g2}) {
            GmFaceRef *nr = g.add_face_use(sh, t, s);
            (s == 0 ? t->front : t->back) = nr;
        }
    }
}

GmEdge *split_face(GmGeom &g, GmFace *f, GmNode *a, GmNode *b, GmFace **f1, GmFace **f2)
{
    if (a == b || find_edge(a, b)) {
        return nullptr;
    }
    // Only the same-loop case: find the loop holding both nodes.
    for (size_t li = 0; li < f->loops.size(); ++li) {
        std::vector<GmNode *> nodes = loop_nodes(f->loops[li]);
        auto ia = std::find(nodes.begin(), nodes.end(), a);
        auto ib = std::find(nodes.begin(), nodes.end(), b);
        if (ia == nodes.end() || ib == nodes.end()) {
            continue;
        }
        size_t pa = static_cast<size_t>(ia - nodes.begin());
        size_t pb = static_cast<size_t>(ib - nodes.begin());
        std::vector<GmNode *> partA, partB;
        // Both parts hold a and b: with nodes n0..n5, a = n1 and b = n4, partA is [n1,n2,n3,n4]
        // and partB is [n4,n5,n0,n1].
        for (size_t k = pa;; k = (k + 1) % nodes.size()) {
            partA.push_back(nodes[k]);
            if (k == pb) {
                break;
            }
        }
        for (size_t k = pb;; k = (k + 1) % nodes.size()) {
            partB.push_back(nodes[k]);
            if (k == pa) {
                break;
            }
        }
        if (partA.size() < 3 || partB.size() < 3) {
            return nullptr;
        }
        // The diagonal must exist before make_loop, which finds each edge between consecutive
        // nodes with find_edge.
        GmEdge *e = g.add_edge(a, b, f->mark, false);
        GmFace *n1 = g.clone_face(f);
        GmFace *n2 = g.clone_face(f);
        make_loop(g, n1, partA);
        make_loop(g, n2, partB);
        if (li == 0) {
            // Holes go to the piece whose outer loop holds them.
            for (size_t k = 1; k < f->loops.size(); ++k) {
                std::vector<GmNode *> hn = loop_nodes(f->loops[k]);
                // Each hole goes to the piece whose new outer loop holds the hole's first node.
                GmFace *target = point_in_loop(n1->loops[0], hn[0]->position) ? n1 : n2;
                make_loop(g, target, hn);
            }
        }
        face_plane(n1);
        face_plane(n2);
        transfer_shell_uses(g, f, n1, n2);
        // The shell uses are moved to the pieces before f is removed.
        g.remove_face(f);
        if (f1) {
            *f1 = n1;
        }
        if (f2) {
            *f2 = n2;
        }
        return e;
    }
    return nullptr;
}

void move_upper_dependencies(GmEdge *from, GmEdge *to, bool flip)
{
    for (GmEdgeRef *u : from->uses) {
        if (u->edge != from) {
            internal_error("move_upper_dependencies(edge) : found inconsistent face-egde connection");
        }
        // Uses are moved in place, so loops keep their order; to's uses are then no longer known
        // to be sorted.
        u->edge = to;
        if (flip) {
            u->reversed = !u->reversed;
        }
        to->uses.push_back(u);
    }
    from->uses.clear();
    to->usesSorted = false;
}

void move_upper_dependencies(GmNode *from, GmNode *to)
{
    for (GmEdge *e : from->edges) {
        if (e->node1 != from && e->node2 != from) {
            internal_error("move_upper_dependencies(node) : found inconsistent egde-node connection");
        }
        // Both ends are tested, since an edge may have from at either end or at both.
        if (e->node1 == from) {
            e->node1 = to;
        }
        if (e->node2 == from) {
            e->node2 = to;
        }
        to->edges.push_back(e);
    }
    from->edges.clear();
}

}  // namespace solvane
