#include "solids/GmShellBuilder.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "solids/GmGeom.h"
#include "solids/GmLargeAllocator.h"
#include "solids/GmRadialOrder.h"
#include "solids/GmTopology.h"

namespace solvane {

namespace {
constexpr uint32_t kNone = UINT32_MAX;

// The face uses of a geometry as slots of a union-find, two per face (front,
// back), by the face's place among the live faces.
struct FaceUseUnion {
    const std::vector<GmFace *> &faces;
    bool twoSided;
    int side;
    // Slots per side, keyed by face id through a dense index: a flat table
    // by id (ids are below the geometry's next id), as every edge use of
    // every face looks its neighbour up. These tables reach megabytes on a
    // boolean's result and take large blocks.
    std::vector<uint32_t, GmLargeAllocator<uint32_t>> index;
    std::vector<uint32_t, GmLargeAllocator<uint32_t>> parent;
    // Slots with an edge use that reaches no face use of the shell.
    std::vector<uint32_t> openSlots;
    long walked = 0;
    // Loops walked across their first edge alone (a carried build's).
    const std::unordered_set<const GmLoop *> *standIns = nullptr;

    FaceUseUnion(const std::vector<GmFace *> &f, uint32_t idLimit, bool two, int s)
        : faces(f), twoSided(two), side(s), index(idLimit, kNone), parent(f.size() * 2)
    {
        for (size_t i = 0; i < faces.size(); ++i) {
            index[faces[i]->id] = static_cast<uint32_t>(i);
        }
        reset();
    }
    void reset()
    {
        for (size_t k = 0; k < parent.size(); ++k) {
            parent[k] = static_cast<uint32_t>(k);
        }
        openSlots.clear();
    }
    uint32_t indexOf(const GmFace *f) const { return f->id < index.size() ? index[f->id] : kNone; }
    uint32_t root(uint32_t x)
    {
        while (parent[x] != x) {
            parent[x] = parent[parent[x]];
            x = parent[x];
        }
        return x;
    }
    // Joins the uses of face i to their radial neighbours; `reached` is told
    // of each neighbour's index.
    template <class Reached>
    void walk(size_t i, Reached &&reached)
    {
        ++walked;
        GmFace *g = faces[i];
        for (int gs = 0; gs < 2; ++gs) {
            if (!twoSided && gs != side) {
                continue;
            }
            const uint32_t from = static_cast<uint32_t>(i * 2 + static_cast<size_t>(gs));
            for (GmLoop *l : g->loops) {
                const size_t uses = standIns && !l->uses.empty() && standIns->count(l) ? 1 : l->uses.size();
                for (size_t k = 0; k < uses; ++k) {
                    GmEdgeRef *u = l->uses[k];
                    int ns = 0;
                    GmEdgeRef *p = radial_neighbour(u, gs, &ns);
                    if (!p) {
                        openSlots.push_back(from);
                        continue;
                    }
                    GmFace *h = p->loop->face;
                    if (h == g) {
                        continue;
                    }
                    if (h->removed) {
                        openSlots.push_back(from);
                        continue;
                    }
                    if (!twoSided && ns != side) {
                        openSlots.push_back(from);
                        continue;  // inconsistent orientation: the shell stays open
                    }
                    const uint32_t at = indexOf(h);
                    if (at == kNone) {
                        openSlots.push_back(from);
                        continue;
                    }
                    reached(at);
                    const uint32_t ra = root(from), rb = root(at * 2 + static_cast<uint32_t>(ns));
                    if (ra != rb) {
                        parent[std::max(ra, rb)] = std::min(ra, rb);  // the root is the first slot
                    }
                }
            }
        }
    }
    // With a carry: per face, the slot that stands for its shell, kept in
    // the face's slot of the side not built (no table more at the peak).
    uint32_t &key(size_t face) { return parent[face * 2]; }
};

// The components of a boolean's result (one-sided, back) from A's shells:
// the faces walked are those the cut made and the kept faces that share an
// edge with one of them or with a face of A taken away. Any other kept face
// has about each of its edges the copies of the faces it had in A, in the
// same radial order (the copies keep A's order of ids), so it reaches what
// its original reached. Each face's component is left in u.key(face);
// false where that cannot be told without a walk of every face.
bool CarriedComponents(FaceUseUnion &u, const GmGeom &result, const GmCavityCarry &carry)
{
    // A's shells are one-sided on the back, as built here, and unchanged
    // since; each face of A is either gone or kept as one copy.
    const GmGeom *a = carry.a;
    if (!a || !a->cavityPlacements() || carry.goneFromA.size() + carry.copies != static_cast<size_t>(a->faceCount()) ||
        carry.madeFrom.size() != carry.madeFaces.size()) {
        return false;
    }
    const std::vector<GmFace *> &faces = u.faces;
    // Per shell of A: whether the cut took a face of it away, and the slot
    // of the component its walked copies are in.
    struct ShellOfA {
        bool lostFaces = false;
        uint32_t walkedIn = kNone;
        uint32_t key = kNone;
    };
    std::unordered_map<const GmShell *, ShellOfA> shellsOfA;
    auto shellOfA = [](const GmFace *f) -> const GmShell * { return f && f->back ? f->back->shell : nullptr; };
    std::vector<uint8_t> walkedFace(faces.size(), 0);
    std::vector<uint32_t> toWalk;
    auto mark = [&](const GmFace *f) {
        const uint32_t at = f ? u.indexOf(f) : kNone;
        if (at != kNone && !walkedFace[at]) {
            walkedFace[at] = 1;
            toWalk.push_back(at);
        }
    };
    // Across a loop that stands in (GmCavityCarry::standIns) the kept
    // faces reach the made face as their originals reached the face that
    // went; the made face's walk joins them (across one of its edges: the
    // rest are about faces of the same shell of A, left to their shell).
    const std::unordered_set<const GmLoop *> &standIns = carry.standIns(result);
    u.standIns = standIns.empty() ? nullptr : &standIns;
    for (const GmFace *f : carry.goneFromA) {
        const GmShell *shell = shellOfA(f);
        if (!shell) {
            return false;
        }
        shellsOfA[shell].lostFaces = true;
        for (const GmLoop *l : f->loops) {
            if (u.standIns && u.standIns->count(l)) {
                continue;
            }
            for (const GmEdgeRef *use : l->uses) {
                for (const GmEdgeRef *v : use->edge->uses) {
                    const GmFace *g = v->loop->face;
                    if (g != f && !g->removed) {
                        mark(carry.copy(g));
                    }
                }
            }
        }
    }
    for (const GmFace *f : carry.madeFaces) {
        if (f->removed) {
            continue;
        }
        mark(f);
        for (const GmLoop *l : f->loops) {
            if (u.standIns && u.standIns->count(l)) {
                continue;
            }
            for (const GmEdgeRef *use : l->uses) {
                for (const GmEdgeRef *v : use->edge->uses) {
                    if (!v->loop->face->removed) {
                        mark(v->loop->face);
                    }
                }
            }
        }
    }
    // Kept faces not walked that a walked face reached.
    std::vector<uint32_t> reachedKept;
    for (uint32_t i : toWalk) {
        u.walk(i, [&](uint32_t at) {
            if (!walkedFace[at]) {
                reachedKept.push_back(at);
            }
        });
    }
    // A shell of A whose kept faces are not all in one component of those
    // walked may have been parted by the cut: only a walk of every face
    // tells.
    // Face i joins the component its shell of A was walked in, or names it;
    // false where the shell is not known or was walked in another.
    auto inShellsComponent = [&](uint32_t i, const GmFace *source) {
        const GmShell *shell = shellOfA(source);
        if (!shell) {
            return false;
        }
        ShellOfA &s = shellsOfA[shell];
        const uint32_t r = u.root(i * 2 + 1);
        if (s.walkedIn == kNone) {
            s.walkedIn = r;
        }
        return s.walkedIn == r;
    };
    for (uint32_t i : toWalk) {
        const GmFace *source = carry.source(faces[i]);
        if (source && !inShellsComponent(i, source)) {
            return false;
        }
    }
    // A kept face reached across an edge a made face stands in on is in the
    // component of its shell's walked copies, or stands for the shell where
    // none of it was walked.
    for (uint32_t i : reachedKept) {
        if (!inShellsComponent(i, carry.source(faces[i]))) {
            return false;
        }
    }
    // Each kept face of a shell of A that lost faces or has walked copies
    // reaches a walked copy through kept faces alone (A's shell was
    // connected): it is in that copy's component. A shell of A the cut did
    // not come near is a shell of the result, as it was.
    const GmShell *lastShell = nullptr;
    ShellOfA *last = nullptr;
    for (size_t i = 0; i < faces.size(); ++i) {
        if (walkedFace[i]) {
            u.key(i) = u.root(static_cast<uint32_t>(i * 2 + 1));
            continue;
        }
        const GmShell *shell = shellOfA(carry.source(faces[i]));
        if (!shell) {
            return false;  // neither made nor a copy
        }
        if (shell != lastShell) {
            lastShell = shell;
            last = &shellsOfA[shell];
        }
        if (last->walkedIn != kNone) {
            u.key(i) = last->walkedIn;
        } else if (last->lostFaces) {
            return false;
        } else {
            if (last->key == kNone) {
                last->key = static_cast<uint32_t>(i * 2 + 1);
            }
            u.key(i) = last->key;
        }
    }
    return true;
}

std::atomic<long> g_shellFacesWalked{0};
std::atomic<long> g_shellBuildsCarried{0};

// The use of the face of A that went, `from`, in the place of the made
// face's `use`: the edge and its copy have two uses each, the made face's
// and a copy's, and the face that went's and the copy's original, running
// the same ways; or null.
const GmEdgeRef *StoodFor(const GmCavityCarry &carry, const GmEdgeRef *use, const GmFace *from)
{
    const GmEdge *e = use->edge;
    if (e->uses.size() != 2) {
        return nullptr;
    }
    const GmEdgeRef *v = e->uses[0] == use ? e->uses[1] : e->uses[0];
    const GmFace *kept = v->loop->face;
    const GmFace *was = kept->removed ? nullptr : carry.source(kept);
    if (!was || was->loops.size() != kept->loops.size()) {
        return nullptr;
    }
    // A copy keeps its original's loops and their uses in order.
    const size_t li = static_cast<size_t>(std::find(kept->loops.begin(), kept->loops.end(), v->loop) - kept->loops.begin());
    const size_t ui = static_cast<size_t>(std::find(v->loop->uses.begin(), v->loop->uses.end(), v) - v->loop->uses.begin());
    if (li >= was->loops.size() || was->loops[li]->uses.size() != v->loop->uses.size() || ui >= v->loop->uses.size()) {
        return nullptr;
    }
    const GmEdgeRef *w = was->loops[li]->uses[ui];
    const GmEdge *eA = w->edge;
    if (w->reversed != v->reversed || eA->uses.size() != 2 || !(w->start()->position == v->start()->position) ||
        !(w->end()->position == v->end()->position)) {
        return nullptr;
    }
    const GmEdgeRef *x = eA->uses[0] == w ? eA->uses[1] : eA->uses[0];
    return x->loop->face == from && x->reversed == use->reversed ? x : nullptr;
}
}  // namespace

namespace {
// Whether the made face is the face of A node for node, each edge of two
// uses in both.
bool SameNodes(const GmFace *made, const GmFace *was)
{
    if (made->loops.size() != was->loops.size()) {
        return false;
    }
    for (size_t li = 0; li < made->loops.size(); ++li) {
        const GmLoop *now = made->loops[li], *before = was->loops[li];
        if (now->uses.size() != before->uses.size()) {
            return false;
        }
        for (size_t ui = 0; ui < now->uses.size(); ++ui) {
            const GmEdgeRef *u = now->uses[ui], *w = before->uses[ui];
            if (u->edge->uses.size() != 2 || w->edge->uses.size() != 2 ||
                !(u->start()->position == w->start()->position) || !(u->end()->position == w->end()->position)) {
                return false;
            }
        }
    }
    return true;
}
}  // namespace

void GmCavityCarry::takeRemadeAsCopies()
{
    if (!a || madeFrom.size() != madeFaces.size()) {
        return;
    }
    std::vector<const GmFace *> taken;
    size_t left = 0;
    for (size_t k = 0; k < madeFaces.size(); ++k) {
        GmFace *f = madeFaces[k];
        const GmFace *from = madeFrom[k];
        if (!f->removed && from && from->id < copyOf.size() && !copyOf[from->id] && !source(f) &&
            SameNodes(f, from)) {
            if (f->id >= sourceOf.size()) {
                sourceOf.resize(static_cast<size_t>(f->id) + 1 + sourceOf.size() / 2, nullptr);
            }
            sourceOf[f->id] = from;
            copyOf[from->id] = f;
            ++copies;
            taken.push_back(from);
            continue;
        }
        madeFaces[left] = f;
        madeFrom[left] = from;
        ++left;
    }
    madeFaces.resize(left);
    madeFrom.resize(left);
    if (!taken.empty()) {
        goneFromA.erase(std::remove_if(goneFromA.begin(), goneFromA.end(),
                                       [this](const GmFace *g) { return g->id < copyOf.size() && copyOf[g->id]; }),
                        goneFromA.end());
    }
}

const std::unordered_set<const GmLoop *> &GmCavityCarry::standIns(const GmGeom &result) const
{
    if (m_standInFaces == result.faceCount() && m_standInIds == result.idLimit()) {
        return m_standIns;
    }
    m_standInFaces = result.faceCount();
    m_standInIds = result.idLimit();
    m_standIns.clear();
    if (!a || madeFrom.size() != madeFaces.size()) {
        return m_standIns;
    }
    for (size_t k = 0; k < madeFaces.size(); ++k) {
        const GmFace *f = madeFaces[k], *from = madeFrom[k];
        if (f->removed || !from || copy(from)) {
            continue;
        }
        for (const GmLoop *l : f->loops) {
            // Each edge of A stands for one edge of the result at most (its
            // copy's use tells which): a loop of the face that went whose
            // edges all stand for the loop's, as many, is that loop's alone.
            const GmLoop *was = nullptr;
            bool all = !l->uses.empty();
            for (const GmEdgeRef *use : l->uses) {
                const GmEdgeRef *x = StoodFor(*this, use, from);
                if (!x || (was && x->loop != was)) {
                    all = false;
                    break;
                }
                was = x->loop;
            }
            if (all && was->uses.size() == l->uses.size()) {
                m_standIns.insert(l);
                m_standIns.insert(was);
            }
        }
    }
    return m_standIns;
}

long shell_faces_walked() { return g_shellFacesWalked.load(); }
long shell_builds_carried() { return g_shellBuildsCarried.load(); }

std::vector<GmShell *> GmShellBuilder::buildTwoSided()
{
    return build(true, 1, nullptr);
}

std::vector<GmShell *> GmShellBuilder::buildOneSided(int side, const GmCavityCarry *carry)
{
    return build(false, side, carry);
}

std::vector<GmShell *> GmShellBuilder::build(bool twoSided, int side, const GmCavityCarry *carry)
{
    const std::vector<GmFace *> faces = m_g.liveFaces();
    FaceUseUnion u(faces, m_g.m_nextId, twoSided, side);
    // A face use reaches its radial neighbour across each edge, and the
    // neighbour reaches it back (the radial order is walked one way from
    // one side and the other way from the other), so the shells are the
    // connected components of the face uses. They are found by union-find
    // in face order and the uses added to their shells in face order: a
    // walk from face to neighbour jumps about the geometry's storage, which
    // on large solids costs more than the work. A shell's first face is its
    // first in face order either way, and shells come in the order of their
    // first face.
    const bool carried = !twoSided && side == 1 && carry && CarriedComponents(u, m_g, *carry);
    if (carried) {
        ++g_shellBuildsCarried;
    } else {
        if (carry) {
            u.reset();  // whatever the carried build joined is joined again, face by face
            u.standIns = nullptr;
        }
        for (size_t i = 0; i < faces.size(); ++i) {
            u.walk(i, [](uint32_t) {});
        }
    }
    g_shellFacesWalked += u.walked;
    auto componentOf = [&](uint32_t slot) { return carried ? u.key(slot >> 1) : u.root(slot); };
    const size_t slots = faces.size() * 2;
    std::vector<GmShell *, GmLargeAllocator<GmShell *>> shellOf(slots, nullptr);
    std::vector<GmShell *> shells;
    for (size_t i = 0; i < faces.size(); ++i) {
        for (int s = 0; s < 2; ++s) {
            if (!twoSided && s != side) {
                continue;
            }
            const uint32_t r = componentOf(static_cast<uint32_t>(i * 2 + static_cast<size_t>(s)));
            GmShell *&shell = shellOf[r];
            if (!shell) {
                shell = m_g.new_shell();
                shells.push_back(shell);
            }
            m_g.add_face_use(shell, faces[i], s);
        }
    }
    for (GmShell *shell : shells) {
        shell->volume /= 3.0;
    }
    m_open.clear();
    for (uint32_t slot : u.openSlots) {
        m_open.push_back(shellOf[componentOf(slot)]);
    }
    std::sort(m_open.begin(), m_open.end());
    m_open.erase(std::unique(m_open.begin(), m_open.end()), m_open.end());
    return shells;
}

bool GmShellBuilder::isOpen(const GmShell *shell) const
{
    return std::binary_search(m_open.begin(), m_open.end(), shell);
}

namespace {
// Signed solid angle of triangle (a, b, c) seen from the origin (Van
// Oosterom and Strackee).
double SolidAngle(const Vec3 &a, const Vec3 &b, const Vec3 &c)
{
    double la = a.Length(), lb = b.Length(), lc = c.Length();
    double num = a.Dot(b.Cross(c));
    double den = la * lb * lc + a.Dot(b) * lc + b.Dot(c) * la + c.Dot(a) * lb;
    return 2.0 * std::atan2(num, den);
}
}  // namespace

double winding_number(const std::vector<GmFaceRef *> &faces, const Vec3 &p)
{
    double total = 0.0;
    for (const GmFaceRef *r : faces) {
        for (const GmLoop *l : r->face->loops) {
            if (l->uses.size() < 3) {
                continue;
            }
            Vec3 a = l->uses[0]->start()->position - p;
            double sum = 0.0;
            for (size_t i = 1; i + 1 < l->uses.size(); ++i) {
                Vec3 b = l->uses[i]->start()->position - p;
                Vec3 c = l->uses[i + 1]->start()->position - p;
                sum += SolidAngle(a, b, c);
            }
            // A back use sees the face as it is; a front use turned around.
            total += r->side == 1 ? sum : -sum;
        }
    }
    return total / (4.0 * M_PI);
}

namespace {
std::atomic<long> g_cavityPlacingVisits{0};
std::atomic<long> g_cavityPlacingsCarried{0};
std::atomic<long> g_cavityPlacingUsesRead{0};

enum class Crossing { None, Up, Down, Unsure };

// Where the ray from p towards +x passes the triangle (a, b, c), corners in
// the order the winding number turns about them: past it, through it one
// way or the other, or too near an edge, a corner or the point itself to
// tell. `near` is the length taken as too near.
Crossing CrossTriangle(const Vec3 &a, const Vec3 &b, const Vec3 &c, const Vec3 &p, double near)
{
    const double py = p[1], pz = p[2];
    if ((py < a[1] - near && py < b[1] - near && py < c[1] - near) ||
        (py > a[1] + near && py > b[1] + near && py > c[1] + near) ||
        (pz < a[2] - near && pz < b[2] - near && pz < c[2] - near) ||
        (pz > a[2] + near && pz > b[2] + near && pz > c[2] + near)) {
        return Crossing::None;  // the ray passes outside the triangle's (y, z) box
    }
    // Twice the signed areas, in (y, z), that the point makes with each
    // edge; each edge's weight is that of the corner across.
    auto edge = [&](const Vec3 &u, const Vec3 &v, double &margin) {
        const double ey = v[1] - u[1], ez = v[2] - u[2];
        margin = near * std::sqrt(ey * ey + ez * ez);
        return ey * (pz - u[2]) - ez * (py - u[1]);
    };
    double n0 = 0.0, n1 = 0.0, n2 = 0.0;
    const double e0 = edge(a, b, n0), e1 = edge(b, c, n1), e2 = edge(c, a, n2);
    const bool below = e0 < -n0 || e1 < -n1 || e2 < -n2;
    const bool above = e0 > n0 || e1 > n1 || e2 > n2;
    if (below && above) {
        return Crossing::None;  // plainly beside the triangle
    }
    if (std::abs(e0) <= n0 || std::abs(e1) <= n1 || std::abs(e2) <= n2) {
        return Crossing::Unsure;  // at an edge or corner, or the triangle edge-on
    }
    const double sum = e0 + e1 + e2;
    const double x = (e1 * a[0] + e2 * b[0] + e0 * c[0]) / sum;
    if (std::abs(x - p[0]) <= near || !std::isfinite(x)) {
        return Crossing::Unsure;  // the point is on the triangle or next to it
    }
    if (x > p[0]) {
        return sum > 0.0 ? Crossing::Up : Crossing::Down;
    }
    return Crossing::None;
}

// Whether p lies within `near` of the triangle (a, b, c), its inside or
// its edges.
bool WithinOfTriangle(const Vec3 &a, const Vec3 &b, const Vec3 &c, const Vec3 &p, double near)
{
    for (int k = 0; k < 3; ++k) {
        if (p[k] < std::min({a[k], b[k], c[k]}) - near || p[k] > std::max({a[k], b[k], c[k]}) + near) {
            return false;
        }
    }
    auto toSegment = [&](const Vec3 &u, const Vec3 &v) {
        const Vec3 d = v - u;
        const double dd = d.Dot(d);
        const double t = dd > 0.0 ? std::clamp((p - u).Dot(d) / dd, 0.0, 1.0) : 0.0;
        const Vec3 q = u + d * t - p;
        return q.Dot(q);
    };
    const double nearSq = near * near;
    if (toSegment(a, b) <= nearSq || toSegment(b, c) <= nearSq || toSegment(c, a) <= nearSq) {
        return true;
    }
    // Off the edges: on the inside when p's foot on the plane is on the
    // inner side of all three edges, and the plane is near.
    const Vec3 n = (b - a).Cross(c - a);
    const double nn = n.Dot(n);
    if (!(nn > 0.0)) {
        return false;  // a degenerate triangle is its edges
    }
    const double height = (p - a).Dot(n);
    if (height * height > nearSq * nn) {
        return false;
    }
    return (b - a).Cross(p - a).Dot(n) >= 0.0 && (c - b).Cross(p - b).Dot(n) >= 0.0 &&
           (a - c).Cross(p - c).Dot(n) >= 0.0;
}

// The loops of faces asked about many points, each with its (y, z) box:
// a ray whose (y, z) point lies outside a loop's box crosses none of its
// corner triangles, so a loop far from the point costs one comparison, not
// a look at each of its corners (the top of a slab with many holes is cut
// at most steps of a chain).
class LoopCrossings {
public:
    void add(const GmFace *f)
    {
        for (const GmLoop *l : f->loops) {
            if (l->uses.size() < 3) {
                continue;
            }
            Box box;
            for (const GmEdgeRef *u : l->uses) {
                const Vec3 &q = u->start()->position;
                box.lo[0] = std::min(box.lo[0], q[1]);
                box.hi[0] = std::max(box.hi[0], q[1]);
                box.lo[1] = std::min(box.lo[1], q[2]);
                box.hi[1] = std::max(box.hi[1], q[2]);
            }
            g_cavityPlacingVisits += static_cast<long>(l->uses.size());
            m_loops.push_back(l);
            m_boxes.push_back(box);
        }
    }

    // The signed count of the corner triangles of the loops (those the
    // winding number sums about a back use) that the ray from p towards +x
    // crosses, added to `count`; false when a crossing is unsure.
    bool count(const Vec3 &p, double near, int &count) const
    {
        for (size_t k = 0; k < m_loops.size(); ++k) {
            const Box &box = m_boxes[k];
            ++g_cavityPlacingVisits;
            if (p[1] < box.lo[0] - near || p[1] > box.hi[0] + near || p[2] < box.lo[1] - near ||
                p[2] > box.hi[1] + near) {
                continue;
            }
            const GmLoop *l = m_loops[k];
            const Vec3 &a = l->uses[0]->start()->position;
            g_cavityPlacingVisits += static_cast<long>(l->uses.size() - 2);
            for (size_t i = 1; i + 1 < l->uses.size(); ++i) {
                const Vec3 &b = l->uses[i]->start()->position, &c = l->uses[i + 1]->start()->position;
                switch (CrossTriangle(a, b, c, p, near)) {
                case Crossing::Unsure:
                    return false;
                case Crossing::Up:
                    ++count;
                    break;
                case Crossing::Down:
                    --count;
                    break;
                case Crossing::None:
                    break;
                }
            }
        }
        return true;
    }

private:
    struct Box {
        double lo[2] = {HUGE_VAL, HUGE_VAL}, hi[2] = {-HUGE_VAL, -HUGE_VAL};
    };
    std::vector<const GmLoop *> m_loops;
    std::vector<Box> m_boxes;
};

// Where a point lies about a closed shell, found by a ray from the point
// towards +x: each corner triangle of the shell's loops (the triangles the
// winding number sums) that the ray crosses turns the winding by one, so
// the count is the winding number wherever it is plain. A triangle the ray
// passes near an edge or corner of, or one the point lies on or near, makes
// the count unsure, and the winding number is asked instead: so the answer
// is the winding number's wherever it could differ, at the cost of the
// triangles near the ray rather than of every face of the shell, and no
// arc tangent. Asked about many points, the shell's triangles are kept in a
// grid over (y, z), as the ray is a point there.
class ShellRayIndex {
public:
    ShellRayIndex(const std::vector<GmFaceRef *> &faces, bool closed) : m_faces(faces), m_closed(closed) {}

    double winding(const Vec3 &p)
    {
        // A shell of a few faces is asked plainly: gathering its triangles
        // would cost more than it spares. On a larger one the gathering
        // costs less than one winding number, whose arc tangent per
        // triangle it spares.
        constexpr size_t kPlainFaces = 32;
        // The first points scan the triangles; a shell asked about more
        // (many cavities) gets the grid, which costs some dozens of scans.
        constexpr size_t kScannedPoints = 32;
        if (m_faces.size() >= kPlainFaces) {
            if (!m_gathered) {
                gather();
                m_gathered = true;
            }
            if (++m_asked == kScannedPoints && !m_tris.empty()) {
                makeGrid();
            }
            // Only about a closed shell is the count of crossings its
            // winding.
            int count = 0;
            if (m_closed && !m_tris.empty() && rayCount(p, count)) {
                return count;
            }
            // About an open shell (a cut that left edges open) the winding
            // number at a point on the shell is whatever the nearby faces
            // make it, and a boolean leaves many small cavities whose every
            // point lies on such a shell of many faces: asked of them all,
            // the winding numbers cost minutes and tell nothing. Half a turn
            // is neither in nor out, as the winding number on a face is.
            if (!m_closed && !m_tris.empty() && onShell(p)) {
                return 0.5;
            }
            // Off it, an open shell has no inside for the winding number to
            // tell, only a guess at one, and the cut that left it open left
            // cavities near it by the hundred (between faces a tolerance or
            // two apart): the guess is made for a bounded number of points,
            // and past them a point is neither in nor out.
            constexpr size_t kOpenShellWindings = 64;
            if (!m_closed && m_openWindings++ >= kOpenShellWindings) {
                return 0.5;
            }
        }
        g_cavityPlacingVisits += static_cast<long>(m_faces.size());
        return winding_number(m_faces, p);
    }

private:
    void gather()
    {
        const std::vector<GmFaceRef *> &faces = m_faces;
        double lo[2] = {HUGE_VAL, HUGE_VAL}, hi[2] = {-HUGE_VAL, -HUGE_VAL};
        double xlo = HUGE_VAL, xhi = -HUGE_VAL;
        size_t corners = 0;
        for (const GmFaceRef *r : faces) {
            for (const GmLoop *l : r->face->loops) {
                corners += l->uses.size();
            }
        }
        m_tris.reserve(corners);
        for (const GmFaceRef *r : faces) {
            // A front use is counted turned around: its triangles are kept
            // with two corners swapped.
            const bool front = r->side != 1;
            for (const GmLoop *l : r->face->loops) {
                if (l->uses.size() < 3) {
                    continue;
                }
                const Vec3 &a = l->uses[0]->start()->position;
                for (size_t i = 1; i + 1 < l->uses.size(); ++i) {
                    const Vec3 &b = l->uses[i]->start()->position, &c = l->uses[i + 1]->start()->position;
                    const Tri t = front ? Tri{a, c, b} : Tri{a, b, c};
                    for (int k = 0; k < 2; ++k) {
                        lo[k] = std::min(lo[k], t.lo(k));
                        hi[k] = std::max(hi[k], t.hi(k));
                    }
                    xlo = std::min({xlo, a[0], t.b[0], t.c[0]});
                    xhi = std::max({xhi, a[0], t.b[0], t.c[0]});
                    m_tris.push_back(t);
                }
            }
        }
        // Every triangle of the shell is looked at once here.
        g_cavityPlacingVisits += static_cast<long>(m_tris.size());
        if (m_tris.empty()) {
            return;
        }
        double extent = std::max({hi[0] - lo[0], hi[1] - lo[1], xhi - xlo});
        if (!std::isfinite(extent)) {
            m_tris.clear();  // every question goes to the winding number
            return;
        }
        m_near = 1e-7 * (extent + 1.0);
        for (int k = 0; k < 2; ++k) {
            m_lo[k] = lo[k] - 2.0 * m_near;
            m_hi[k] = hi[k] + 2.0 * m_near;
        }
    }

    void makeGrid()
    {
        const double side = std::sqrt(static_cast<double>(m_tris.size())) / 4.0;
        m_cells = static_cast<int>(std::clamp(side, 1.0, 128.0));
        for (int k = 0; k < 2; ++k) {
            m_step[k] = (m_hi[k] - m_lo[k]) / m_cells;
        }
        // The cells' lists end to end: counted, then filled.
        const size_t cells = static_cast<size_t>(m_cells) * static_cast<size_t>(m_cells);
        m_start.assign(cells + 1, 0);
        auto each = [&](const Tri &t, auto &&visit) {
            const int y0 = cell(0, t.lo(0) - m_near), y1 = cell(0, t.hi(0) + m_near);
            const int z0 = cell(1, t.lo(1) - m_near), z1 = cell(1, t.hi(1) + m_near);
            for (int y = y0; y <= y1; ++y) {
                for (int z = z0; z <= z1; ++z) {
                    visit(static_cast<size_t>(y) * static_cast<size_t>(m_cells) + static_cast<size_t>(z));
                }
            }
        };
        for (const Tri &t : m_tris) {
            each(t, [&](size_t c) { ++m_start[c + 1]; });
        }
        for (size_t c = 0; c < cells; ++c) {
            m_start[c + 1] += m_start[c];
        }
        if (m_start[cells] > 16 * (m_tris.size() + cells)) {
            // Triangles long across the grid (a large face of many corners
            // turned about x): the grid would not spare the work it costs,
            // and the triangles stay scanned.
            m_start.clear();
            return;
        }
        m_items.resize(m_start[cells]);
        std::vector<size_t> at(m_start.begin(), m_start.end() - 1);
        for (uint32_t i = 0; i < m_tris.size(); ++i) {
            each(m_tris[i], [&](size_t c) { m_items[at[c]++] = i; });
        }
    }

    // Corners in the order the winding number turns about them.
    struct Tri {
        Vec3 a, b, c;
        // The (y, z) box: k 0 for y, 1 for z.
        double lo(int k) const { return std::min({a[k + 1], b[k + 1], c[k + 1]}); }
        double hi(int k) const { return std::max({a[k + 1], b[k + 1], c[k + 1]}); }
    };

    int cell(int k, double v) const
    {
        const double at = std::floor((v - m_lo[k]) / m_step[k]);
        return static_cast<int>(std::clamp(at, 0.0, static_cast<double>(m_cells - 1)));
    }

    // The triangles whose (y, z) boxes come near the ray from p: those of
    // its cell, or all of them without a grid.
    std::pair<size_t, size_t> candidates(const Vec3 &p) const
    {
        if (m_start.empty()) {
            return {0, m_tris.size()};
        }
        const size_t c = static_cast<size_t>(cell(0, p[1])) * static_cast<size_t>(m_cells) + static_cast<size_t>(cell(1, p[2]));
        return {m_start[c], m_start[c + 1]};
    }

    // Whether p lies within the index's nearness of a triangle of the shell.
    bool onShell(const Vec3 &p) const
    {
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2]) || p[1] < m_lo[0] ||
            p[2] < m_lo[1] || p[1] > m_hi[0] || p[2] > m_hi[1]) {
            return false;
        }
        const auto [from, to] = candidates(p);
        g_cavityPlacingVisits += static_cast<long>(to - from);
        const bool grid = !m_start.empty();
        for (size_t k = from; k < to; ++k) {
            const Tri &t = m_tris[grid ? m_items[k] : k];
            if (WithinOfTriangle(t.a, t.b, t.c, p, m_near)) {
                return true;
            }
        }
        return false;
    }

    // The signed count of the triangles the ray crosses; false when a
    // crossing is unsure.
    bool rayCount(const Vec3 &p, int &count) const
    {
        const double py = p[1], pz = p[2];
        if (!std::isfinite(p[0]) || !std::isfinite(py) || !std::isfinite(pz)) {
            return false;
        }
        if (py < m_lo[0] || pz < m_lo[1] || py > m_hi[0] || pz > m_hi[1]) {
            count = 0;  // no triangle's (y, z) box comes near the ray
            return true;
        }
        const bool grid = !m_start.empty();
        const auto [from, to] = candidates(p);
        g_cavityPlacingVisits += static_cast<long>(to - from);
        double total = 0.0;
        for (size_t k = from; k < to; ++k) {
            const Tri &t = m_tris[grid ? m_items[k] : k];
            switch (CrossTriangle(t.a, t.b, t.c, p, m_near)) {
            case Crossing::Unsure:
                return false;
            case Crossing::Up:
                total += 1.0;
                break;
            case Crossing::Down:
                total += -1.0;
                break;
            case Crossing::None:
                break;
            }
        }
        count = static_cast<int>(std::lround(total));
        return true;
    }

    const std::vector<GmFaceRef *> &m_faces;
    bool m_closed;
    std::vector<Tri> m_tris;
    std::vector<size_t> m_start;  // per cell, where its triangles begin in m_items
    std::vector<uint32_t> m_items;
    size_t m_asked = 0;
    size_t m_openWindings = 0;  // winding numbers asked of an open shell
    bool m_gathered = false;
    double m_lo[2] = {0.0, 0.0}, m_hi[2] = {0.0, 0.0}, m_step[2] = {1.0, 1.0};
    double m_near = 0.0;
    int m_cells = 0;
};

// Whether the cavity lies inside the shell of these faces, by a vote of
// points of the cavity. At a point on the shell (a cavity may touch its
// outer shell at nodes or along edges, or at every corner of a small one)
// the winding number is any value, 0 and 1.5 among them; off it, 0 or a
// whole turn. The points that tell plainly vote, until one side has kVotes
// of them: a point inside each face (the middle of the face's first corner
// triangle, seldom where the cavity touches); the nodes only when the
// faces' points are tied; the first node when nothing tells. `winding`
// gives the shell's winding number about a point and the round of the vote
// it is asked in (0 the faces' points, 1 the nodes, 2 the first node), or
// nothing when it cannot tell: then neither is the answer told.
template <class Winding>
std::optional<bool> CavityVote(const GmShell &cavity, Winding &&winding)
{
    constexpr double kPlainlyOut = 0.25, kPlainlyIn = 0.75;
    constexpr int kVotes = 4;
    int in = 0, out = 0;
    bool unknown = false;
    auto vote = [&](const Vec3 &p, int pass) {
        const std::optional<double> asked = winding(p, pass);
        if (!asked) {
            unknown = true;
            return true;
        }
        const double w = std::abs(*asked);
        in += w > kPlainlyIn && w < 1.0 + kPlainlyOut;
        out += w < kPlainlyOut;
        return in == kVotes || out == kVotes;
    };
    auto answer = [&](bool inside) -> std::optional<bool> {
        if (unknown) {
            return std::nullopt;
        }
        return inside;
    };
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1 && in != out) {
            return in > out;
        }
        for (const GmFaceRef *r : cavity.faces) {
            for (const GmLoop *l : r->face->loops) {
                if (pass == 0) {
                    if (l == r->face->loops.front() && l->uses.size() >= 3 &&
                        vote((l->uses[0]->start()->position + l->uses[1]->start()->position +
                              l->uses[2]->start()->position) /
                                 3.0,
                             0)) {
                        return answer(in == kVotes);
                    }
                    continue;
                }
                for (const GmEdgeRef *u : l->uses) {
                    if (vote(u->start()->position, 1)) {
                        return answer(in == kVotes);
                    }
                }
            }
        }
    }
    if (in != out) {
        return in > out;
    }
    const Vec3 &first = cavity.faces.front()->face->loops.front()->uses.front()->start()->position;
    const std::optional<double> w = winding(first, 2);
    if (!w) {
        return std::nullopt;
    }
    return std::abs(*w) > 0.5;
}

// The vote asking the shell's ray index; the windings of the faces' points
// are told in `votes` when each is a whole number and the vote needs no
// other points (so that a later cavity of the same points can count on
// them), and `votes` is left empty otherwise.
bool CavityInside(const GmShell &cavity, ShellRayIndex &shell, std::vector<int> *votes = nullptr)
{
    bool whole = true;
    if (votes) {
        votes->clear();
    }
    const bool inside = *CavityVote(cavity, [&](const Vec3 &p, int pass) -> std::optional<double> {
        const double w = shell.winding(p);
        if (votes && whole) {
            const double rounded = std::round(w);
            if (pass != 0 || !(std::abs(w - rounded) <= 1e-6)) {
                whole = false;
            } else {
                votes->push_back(static_cast<int>(rounded));
            }
        }
        return w;
    });
    if (votes && !whole) {
        votes->clear();
    }
    return inside;
}

// The placing of a boolean's result's cavities that are copies, face for
// face, of cavities of its operand A. An outer shell of the result none of
// whose faces shares an edge with a face the cut took away or made is a
// copy of a shell of A face for face: each of its edges has the same faces
// about it as in A (so the same radial neighbours). Its winding number
// about a point of such a cavity is that shell's, which A's placing told.
// The shells the cut changed are bound to the shells of A it touched by
// the faces they have of them (copies, and faces cut from or made again of
// theirs) into groups; where a group holds one outer shell of the result,
// that shell differs from the group's outer shells of A by the faces the
// cut took away and made alone (a face both keep node for node is crossed
// by a ray alike in both): its winding number is the sum of theirs, less
// the crossings of the faces taken away, plus those of the faces made.
// Where anything of that does not hold, or a crossing is unsure, the pair
// is asked afresh.
class CarriedPlacement {
public:
    CarriedPlacement(const GmGeom &result, const GmCavityCarry &carry, const std::vector<GmShell *> &outer,
                     const std::vector<GmShell *> &cavities, double near)
        : m_carry(carry), m_near(near), m_standIns(carry.standIns(result))
    {
        const GmGeom &a = *carry.a;
        const GmGeom::CavityPlacements *placed = a.cavityPlacements();
        if (!placed || !(near > 0.0) || !std::isfinite(near) || !partitionsA() ||
            carry.madeFrom.size() != carry.madeFaces.size()) {
            return;
        }
        // The result's cavities are in no solid yet: their faces' shells
        // are looked up here.
        for (GmShell *cavity : cavities) {
            for (const GmFaceRef *use : cavity->faces) {
                m_cavityOf.emplace(use->face, cavity);
            }
        }
        if (!markChanged() || !groupChanged(outer, cavities)) {
            return;
        }
        for (const GmGeom::CavityVotes &votes : placed->cavities) {
            m_votes.emplace(std::make_pair(votes.cavity, votes.outer), &votes.windings);
        }
        m_ready = true;
    }

    // Whether the cavity lies inside the outer shell, or nothing when that
    // is not known from A's placing; `votes` as CavityInside tells them.
    std::optional<bool> inside(const GmShell &cavity, const GmShell &outer, std::vector<int> &votes) const
    {
        votes.clear();
        const GmShell *was = copied(cavity);
        if (!was) {
            return std::nullopt;
        }
        // The windings A's placing told of the outer shells of A this one
        // stands for, point by point.
        std::vector<const std::vector<int> *> before;
        const Changed *changed = nullptr;
        if (m_changed.count(&outer)) {
            const auto group = m_changedOuter.find(&outer);
            if (group == m_changedOuter.end()) {
                return std::nullopt;
            }
            changed = &group->second;
            for (const GmShell *shell : changed->outerOfA) {
                const auto found = m_votes.find(std::make_pair(was, shell));
                if (found == m_votes.end()) {
                    return std::nullopt;
                }
                before.push_back(found->second);
            }
        } else {
            const GmShell *shell = copiedSurface(outer);
            if (!shell) {
                return std::nullopt;
            }
            const auto found = m_votes.find(std::make_pair(was, shell));
            if (found == m_votes.end()) {
                return std::nullopt;
            }
            before.push_back(found->second);
        }
        size_t asked = 0;
        return CavityVote(cavity, [&](const Vec3 &p, int pass) -> std::optional<double> {
            if (pass != 0) {
                return std::nullopt;
            }
            int count = 0;
            for (const std::vector<int> *windings : before) {
                if (asked == windings->size()) {
                    return std::nullopt;
                }
                count += (*windings)[asked];
            }
            ++asked;
            if (changed) {
                int taken = 0, made = 0;
                if (!changed->taken.count(p, m_near, taken) || !changed->made.count(p, m_near, made)) {
                    return std::nullopt;
                }
                count += made - taken;
            }
            votes.push_back(count);
            return static_cast<double>(count);
        });
    }

private:
    // An outer shell of the result the cut changed, alone in its group:
    // the group's outer shells of A (by id, so that the order of the sum is
    // the same from run to run) and the faces it differs from them by.
    struct Changed {
        std::vector<const GmShell *> outerOfA;
        LoopCrossings taken, made;
    };

    static const GmShell *aShellOf(const GmFace *f) { return f->back ? f->back->shell : nullptr; }

    // Every face of A in a shell (each has the one shell of its back), and
    // either taken away or kept as one copy (which of the two its copy
    // tells).
    bool partitionsA() const
    {
        const GmGeom &a = *m_carry.a;
        size_t shellFaces = 0;
        for (const GmSolid *solid : a.liveSolids()) {
            for (const GmShell *shell : solid->shells) {
                shellFaces += shell->faces.size();
            }
        }
        const size_t faces = static_cast<size_t>(a.faceCount());
        return shellFaces == faces && m_carry.goneFromA.size() + m_carry.copies == faces;
    }

    // Shells of A and of the result, as nodes of one union-find.
    size_t node(const GmShell *shell)
    {
        const auto found = m_node.emplace(shell, m_parent.size());
        if (found.second) {
            m_parent.push_back(m_parent.size());
        }
        return found.first->second;
    }
    size_t root(size_t x)
    {
        while (m_parent[x] != x) {
            m_parent[x] = m_parent[m_parent[x]];
            x = m_parent[x];
        }
        return x;
    }
    void join(const GmShell *x, const GmShell *y)
    {
        const size_t rx = root(node(x)), ry = root(node(y));
        if (rx != ry) {
            m_parent[std::max(rx, ry)] = std::min(rx, ry);
        }
    }

    // The shells of the result with a face that shares an edge with a face
    // the cut took away (its copy may have other faces about that edge) or
    // made, each bound to the shells of A those faces are copies of or
    // were cut from. (The result's nodes are A's one for one: the carry is
    // not made where the imprint's pool made two of them one.)
    bool markChanged()
    {
        bool sound = true;
        // Most faces met are of the shells met last: told once.
        const GmShell *lastA = nullptr, *lastR = nullptr;
        auto bind = [&](const GmFace *ofA, const GmFace *ofResult) {
            const GmShell *shellA = ofA ? aShellOf(ofA) : nullptr;
            const GmShell *shell = ofResult ? shellOf(ofResult) : nullptr;
            sound = sound && (!ofA || shellA) && (!ofResult || shell);
            if (!sound || (shellA == lastA && shell == lastR)) {
                return;
            }
            lastA = shellA;
            lastR = shell;
            if (shellA) {
                m_touched.insert(shellA);
                node(shellA);
            }
            if (shell) {
                m_changed.insert(shell);
                node(shell);
            }
            if (shellA && shell) {
                join(shellA, shell);
            }
        };
        long read = 0;
        for (const GmFace *f : m_carry.goneFromA) {
            bind(f, nullptr);
            for (const GmLoop *l : f->loops) {
                if (m_standIns.count(l)) {
                    continue;
                }
                read += static_cast<long>(l->uses.size());
                for (const GmEdgeRef *u : l->uses) {
                    for (const GmEdgeRef *v : u->edge->uses) {
                        const GmFace *g = v->loop->face;
                        if (g != f && !g->removed) {
                            bind(g, m_carry.copy(g));
                        }
                    }
                }
            }
        }
        for (size_t i = 0; i < m_carry.madeFaces.size(); ++i) {
            const GmFace *f = m_carry.madeFaces[i];
            if (f->removed) {
                continue;
            }
            bind(m_carry.madeFrom[i], f);
            for (const GmLoop *l : f->loops) {
                if (m_standIns.count(l)) {
                    continue;
                }
                read += static_cast<long>(l->uses.size());
                for (const GmEdgeRef *u : l->uses) {
                    for (const GmEdgeRef *v : u->edge->uses) {
                        const GmFace *g = v->loop->face;
                        if (!g->removed) {
                            bind(m_carry.source(g), g);
                        }
                    }
                }
            }
        }
        g_cavityPlacingUsesRead += read;
        return sound;
    }

    // The groups of the shells the cut changed and touched. A group carries
    // where it holds one outer shell of the result, and each cavity of A in
    // it gives its copies to the result's cavities alone (counted, they are
    // all its faces but those taken away; otherwise some are in the outer
    // shell, as copies the sum does not count).
    bool groupChanged(const std::vector<GmShell *> &outer, const std::vector<GmShell *> &cavities)
    {
        std::unordered_map<size_t, const GmShell *> outerOf;  // by group: its one outer shell, or null
        for (const GmShell *shell : outer) {
            if (m_changed.count(shell)) {
                const size_t group = root(node(shell));
                const auto found = outerOf.emplace(group, shell);
                if (!found.second) {
                    found.first->second = nullptr;
                }
            }
        }
        std::unordered_map<const GmShell *, size_t> accounted;
        const GmShell *run = nullptr;  // counted in runs: the faces taken away come shell by shell
        size_t count = 0;
        for (const GmFace *f : m_carry.goneFromA) {
            const GmShell *shell = aShellOf(f);
            if (shell != run) {
                if (count) {
                    accounted[run] += count;
                }
                run = shell;
                count = 0;
            }
            ++count;
        }
        if (count) {
            accounted[run] += count;
        }
        std::vector<const GmFace *> inCavities;  // of outer shells of A
        for (const GmShell *cavity : cavities) {
            for (const GmFaceRef *use : cavity->faces) {
                if (const GmFace *source = m_carry.source(use->face)) {
                    const GmShell *shell = aShellOf(source);
                    if (!shell) {
                        return false;
                    }
                    ++accounted[shell];
                    if (shell->volume >= 0.0) {
                        inCavities.push_back(source);
                    }
                }
            }
        }
        std::vector<const GmShell *> touched(m_touched.begin(), m_touched.end());
        std::sort(touched.begin(), touched.end(), [](const GmShell *x, const GmShell *y) { return x->id < y->id; });
        for (const GmShell *shell : touched) {
            const auto found = outerOf.find(root(node(shell)));
            if (found == outerOf.end() || !found->second) {
                continue;
            }
            if (shell->volume < 0.0 && accounted[shell] != shell->faces.size()) {
                found->second = nullptr;
            }
        }
        for (const auto &[group, shell] : outerOf) {
            if (shell) {
                m_byGroup.emplace(group, &m_changedOuter[shell]);
            }
        }
        for (const GmShell *shell : touched) {
            if (shell->volume >= 0.0) {
                if (Changed *changed = changedOf(shell)) {
                    changed->outerOfA.push_back(shell);
                }
            }
        }
        // Faces of the outer shells of A are used on their back alone, and
        // so are those of the result's.
        auto takeAway = [&](const GmFace *f) {
            Changed *changed = f->front ? nullptr : changedOf(aShellOf(f));
            if (changed) {
                changed->taken.add(f);
            } else if (f->front) {
                m_changedOuter.clear();
                m_byGroup.clear();
            }
        };
        for (const GmFace *f : m_carry.goneFromA) {
            if (aShellOf(f)->volume >= 0.0) {
                takeAway(f);
            }
        }
        for (const GmFace *f : inCavities) {
            takeAway(f);
        }
        for (GmFace *f : m_carry.madeFaces) {
            if (f->removed) {
                continue;
            }
            const auto found = m_changedOuter.find(shellOf(f));
            if (found != m_changedOuter.end()) {
                if (f->front) {
                    m_changedOuter.clear();
                    m_byGroup.clear();
                    break;
                }
                found->second.made.add(f);
            }
        }
        return true;
    }

    // The group of a shell of A, when it carries.
    Changed *changedOf(const GmShell *shellOfA)
    {
        const auto at = m_node.find(shellOfA);
        if (at == m_node.end()) {
            return nullptr;
        }
        const auto group = m_byGroup.find(root(at->second));
        return group == m_byGroup.end() ? nullptr : group->second;
    }

    GmShell *shellOf(const GmFace *f) const
    {
        if (f->back) {
            return f->back->shell;
        }
        const auto found = m_cavityOf.find(f);
        return found == m_cavityOf.end() ? nullptr : found->second;
    }

    // The shell of A the shell of the result is a copy of, face for face,
    // in the same order (its faces' first corners where they were), or
    // null.
    const GmShell *copied(const GmShell &shell) const
    {
        if (!m_ready || shell.faces.empty() || m_changed.count(&shell)) {
            return nullptr;
        }
        const auto known = m_copied.find(&shell);
        if (known != m_copied.end()) {
            return known->second;
        }
        const GmShell *was = copiedAfresh(shell);
        m_copied.emplace(&shell, was);
        return was;
    }

    // The shell of A whose faces the outer shell of the result has copies
    // of, all and no other, in whatever order (faces made again as they
    // were come before the copies of those kept), or null: its windings
    // about a point are that shell's.
    const GmShell *copiedSurface(const GmShell &shell) const
    {
        if (!m_ready || shell.faces.empty() || m_changed.count(&shell)) {
            return nullptr;
        }
        const auto known = m_copiedSurface.find(&shell);
        if (known != m_copiedSurface.end()) {
            return known->second;
        }
        const GmShell *was = copiedAfresh(shell, false);
        m_copiedSurface.emplace(&shell, was);
        return was;
    }

    // With `inOrder`, face for face in the same order; otherwise the same
    // faces (each face of A has one copy at most: as many copies, all of
    // faces of the shell, are all its faces).
    const GmShell *copiedAfresh(const GmShell &shell, bool inOrder = true) const
    {
        const GmFace *first = m_carry.source(shell.faces.front()->face);
        const GmShell *was = first && first->back ? first->back->shell : nullptr;
        if (!was || was->faces.size() != shell.faces.size()) {
            return nullptr;
        }
        for (size_t i = 0; i < shell.faces.size(); ++i) {
            const GmFaceRef *now = shell.faces[i];
            const GmFace *f = now->face, *g = m_carry.source(f);
            if (inOrder) {
                const GmFaceRef *before = was->faces[i];
                if (g != before->face || now->side != before->side) {
                    return nullptr;
                }
            } else if (!g || now->side != 1 || g->front || !g->back || g->back->shell != was) {
                return nullptr;
            }
            if (!f->loops.empty() && f->loops.front()->uses.size() >= 3) {
                if (g->loops.empty() || g->loops.front()->uses.size() < 3) {
                    return nullptr;
                }
                for (size_t k = 0; k < 3; ++k) {
                    const Vec3 d = f->loops.front()->uses[k]->start()->position -
                                   g->loops.front()->uses[k]->start()->position;
                    if (!(std::max({std::abs(d.x), std::abs(d.y), std::abs(d.z)}) <= m_near)) {
                        return nullptr;
                    }
                }
            }
        }
        return was;
    }

    const GmCavityCarry &m_carry;
    double m_near;
    // The result's loops and A's that stand in for each other: the shells
    // of the faces across them are those of the face's own, bound already.
    const std::unordered_set<const GmLoop *> &m_standIns;
    bool m_ready = false;
    std::unordered_map<const GmFace *, GmShell *> m_cavityOf;
    mutable std::unordered_map<const GmShell *, const GmShell *> m_copied, m_copiedSurface;
    // Shells of A the cut touched, shells of the result it changed, and
    // their groups.
    std::unordered_set<const GmShell *> m_touched, m_changed;
    std::unordered_map<const GmShell *, size_t> m_node;
    std::vector<size_t> m_parent;
    std::map<const GmShell *, Changed> m_changedOuter;
    std::unordered_map<size_t, Changed *> m_byGroup;  // by the root of its group
    std::map<std::pair<const GmShell *, const GmShell *>, const std::vector<int> *> m_votes;
};
}  // namespace

long cavity_placing_visits() { return g_cavityPlacingVisits.load(); }
long cavity_placings_carried() { return g_cavityPlacingsCarried.load(); }
long cavity_placing_uses_read() { return g_cavityPlacingUsesRead.load(); }

// ------------------------------------------------------- GmGeom::build_solids

int GmGeom::build_solids(int mode, bool planesCurrent, const GmCavityCarry *carry)
{
    m_cavityPlacements = CavityPlacements();
    retireSolids();
    if (!planesCurrent) {
        update();
    }
    GmShellBuilder builder(*this);
    int made = 0;
    if (mode == 0) {
        for (GmShell *sh : builder.buildTwoSided()) {
            if (sh->volume > 0.0) {
                insert(sh);
                ++made;
            }
        }
        return made;
    }
    int side = mode == 3 ? 0 : 1;
    std::vector<GmShell *> shells = builder.buildOneSided(side, carry);
    std::vector<GmShell *> outer, cavities;
    for (GmShell *sh : shells) {
        double v = side == 1 ? sh->volume : -sh->volume;
        (v >= 0.0 ? outer : cavities).push_back(sh);
    }
    std::vector<GmSolid *> solids;
    // Made when a cavity first asks about the shell.
    std::vector<std::unique_ptr<ShellRayIndex>> indices(outer.size());
    for (GmShell *sh : outer) {
        solids.push_back(insert(sh));
        ++made;
    }
    // Placings told for the next boolean that takes this geometry, and
    // those the boolean before told, carried.
    CavityPlacements placements;
    // Outer shells of positive volume, cavities of negative: what a carry
    // tells them apart by.
    placements.held = side == 1;
    std::optional<CarriedPlacement> carried;
    const GmGeom::CavityPlacements *placedInA = carry && carry->a ? carry->a->cavityPlacements() : nullptr;
    if (placedInA && !placedInA->cavities.empty() && placements.held && !cavities.empty()) {
        const GmBox &box = m_extent;
        const double size =
            box.empty() ? 0.0 : std::max({box.max.x - box.min.x, box.max.y - box.min.y, box.max.z - box.min.z});
        carried.emplace(*this, *carry, outer, cavities, 1e-7 * (size + 1.0));
    }
    std::vector<int> votes;
    for (GmShell *cav : cavities) {
        // The smallest outer shell around the cavity, asked at the nodes of
        // the cavity that are not on that shell: a cavity may touch its
        // outer shell at nodes or along edges (a union of hollow solids
        // leaves one so), and asked at its first node alone, on the shell,
        // the cavity was left a solid of its own, of negative volume.
        GmSolid *best = nullptr;
        double bestVolume = 0.0;
        for (size_t i = 0; i < outer.size(); ++i) {
            double v = std::abs(outer[i]->volume);
            if (best && v >= bestVolume) {
                continue;
            }
            std::optional<bool> inside;
            if (carried) {
                inside = carried->inside(*cav, *outer[i], votes);
                if (inside) {
                    ++g_cavityPlacingsCarried;
                }
            }
            if (!inside) {
                if (!indices[i]) {
                    indices[i] = std::make_unique<ShellRayIndex>(outer[i]->faces, !builder.isOpen(outer[i]));
                }
                inside = CavityInside(*cav, *indices[i], &votes);
            }
            if (!votes.empty()) {
                placements.cavities.push_back(CavityVotes{cav, outer[i], votes});
            }
            if (*inside) {
                best = solids[i];
                bestVolume = v;
            }
        }
        if (best) {
            add_shell_to_solid(best, cav);
        } else {
            insert(cav);  // a lone inverted shell: the checker reports it
            ++made;
        }
    }
    placements.revision = m_revision;
    m_cavityPlacements = std::move(placements);
    return made;
}

}  // namespace solvane
