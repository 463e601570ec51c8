#include "solids/GmValidity.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <unordered_set>
#include <sstream>

#include "solids/GmGeom.h"
#include "solids/GmShellBuilder.h"
#include "solids/GmTopology.h"
#include "utilities/math/NumberText.h"

namespace solvane {

namespace {
std::atomic<long> g_facesWalked{0};
std::atomic<long> g_checksAround{0};
}  // namespace

long validity_faces_walked() { return g_facesWalked.load(); }
long validity_checks_around() { return g_checksAround.load(); }

std::string GmValidityReport::text() const
{
    std::ostringstream os;
    os << (ok ? "valid" : "INVALID") << ": " << solids << " solids, " << shells << " shells, volume " << volume;
    for (size_t i = 0; i < problems.size() && i < 12; ++i) {
        os << "\n  " << problems[i];
    }
    if (problems.size() > 12) {
        os << "\n  ... " << problems.size() - 12 << " more";
    }
    return os.str();
}

GmValidityReport check_validity(GmGeom &g)
{
    GmValidityReport r;
    auto problem = [&](const std::string &s) {
        r.ok = false;
        if (r.problems.size() < 200) {
            r.problems.push_back(s);
        }
    };
    double areaFloor = g.tolerance2();
    g_facesWalked += g.faceCount();
    for (GmFace *f : g.liveFaces()) {
        if (f->loops.empty()) {
            problem("face " + std::to_string(f->id) + " has no loop");
            continue;
        }
        if (f->ref_count < 3) {
            problem("face " + std::to_string(f->id) + " has fewer than 3 uses");
        }
        const double area = face_area(f);
        r.faceArea += area;
        if (area <= areaFloor) {
            problem("face " + std::to_string(f->id) + " has zero area");
        }
        for (GmLoop *l : f->loops) {
            for (size_t i = 0; i < l->uses.size(); ++i) {
                GmEdgeRef *u = l->uses[i];
                GmEdgeRef *v = l->uses[(i + 1 == l->uses.size() ? 0 : i + 1)];
                if (u->edge->removed) {
                    problem("face " + std::to_string(f->id) + " uses a removed edge");
                }
                if (u->end() != v->start()) {
                    problem("loop of face " + std::to_string(f->id) + " is not closed");
                    break;
                }
            }
        }
    }
    // Per-shell edge use counts and the nodes and edges met, in one flat
    // table by element id shared by all shells: a stamp per id tells whether
    // it was met in the shell at hand, so nothing is cleared between shells.
    // Hash maps here made the check a third of a long run of booleans; the
    // table is sized by the geometry's id limit, not by a walk through all
    // its nodes and edges.
    struct IdSlot {
        uint32_t edgeStamp = 0;
        uint32_t nodeStamp = 0;
        int forward = 0;  // uses along node1 -> node2
        int backward = 0;
    };
    std::vector<IdSlot> slots(g.idLimit());
    auto fit = [&](uint32_t id) {
        if (id >= slots.size()) {  // an element of another geometry
            slots.resize(static_cast<size_t>(id) + 1);
        }
    };
    uint32_t stamp = 0;
    std::vector<uint32_t> shellEdges;
    for (GmSolid *s : g.liveSolids()) {
        ++r.solids;
        double solidVolume = 0.0;
        for (GmShell *sh : s->shells) {
            ++r.shells;
            ++stamp;
            shellEdges.clear();
            int nodes = 0;
            int faces = 0, loops = 0;
            double v = 0.0;
            Vec3 about;
            bool hasAbout = false;
            for (GmFaceRef *fr : sh->faces) {
                GmFace *f = fr->face;
                if (f->removed) {
                    problem("shell uses a removed face");
                    continue;
                }
                ++faces;
                if (!hasAbout && !f->loops.empty() && !f->loops[0]->uses.empty()) {
                    about = f->loops[0]->uses.front()->start()->position;
                    hasAbout = true;
                }
                double c = face_moment(f, about);
                v += fr->side == 1 ? c : -c;
                for (GmLoop *l : f->loops) {
                    ++loops;
                    for (GmEdgeRef *u : l->uses) {
                        const GmEdge *edge = u->edge;
                        const uint32_t e = edge->id;
                        fit(e);
                        if (slots[e].edgeStamp != stamp) {
                            slots[e].edgeStamp = stamp;
                            slots[e].forward = slots[e].backward = 0;
                            shellEdges.push_back(e);
                            // The shell's nodes are those of its edges:
                            // each is looked at when its edge first is.
                            for (const GmNode *n : {edge->node1, edge->node2}) {
                                fit(n->id);
                                if (slots[n->id].nodeStamp != stamp) {
                                    slots[n->id].nodeStamp = stamp;
                                    ++nodes;
                                }
                            }
                        }
                        // Directed edge counts: +1 along node1 -> node2, -1 against.
                        const bool backward = u->reversed != (fr->side == 0);
                        (backward ? slots[e].backward : slots[e].forward) += 1;
                    }
                }
            }
            v /= 3.0;
            solidVolume += v;
            r.shellVolumeSum += v;
            std::vector<uint32_t> ids;
            for (uint32_t id : shellEdges) {
                if (slots[id].forward != 1 || slots[id].backward != 1) {
                    ids.push_back(id);
                }
            }
            std::sort(ids.begin(), ids.end());  // reports in a stable order
            for (uint32_t id : ids) {
                problem("edge " + std::to_string(id) + " used " + std::to_string(slots[id].forward) + "+" +
                        std::to_string(slots[id].backward) + " times in a shell (open or inconsistently oriented)");
            }
            int chi = nodes - static_cast<int>(shellEdges.size()) + faces - (loops - faces);
            r.euler.push_back(chi);
            sh->euler = chi;
            if (chi > 2 || (chi % 2) != 0) {
                problem("shell Euler characteristic " + std::to_string(chi) + " is not 2 - 2g");
            }
        }
        if (!(solidVolume > 0.0)) {
            problem("solid " + std::to_string(s->id) + " has signed volume " + std::to_string(solidVolume));
        }
        r.volume += solidVolume;
    }
    return r;
}

namespace {
// The shell of a face's back use, where that is its only use in a shell (a
// boolean's result and its operands are built one-sided).
GmShell *BackShell(const GmFace *f)
{
    return f->back && !f->front ? f->back->shell : nullptr;
}

// The shells a cut changed, of the result and of A, joined where a face made
// in one of the result meets a copy of a face of one of A: a handful at a
// step, looked up in a flat list.
struct ShellGroups {
    struct Node {
        const GmShell *shell;
        bool ofA;
        size_t parent;
    };
    std::vector<Node> nodes;

    size_t of(const GmShell *s, bool ofA)
    {
        for (size_t k = nodes.size(); k-- > 0;) {
            if (nodes[k].shell == s) {
                return k;
            }
        }
        nodes.push_back(Node{s, ofA, nodes.size()});
        return nodes.size() - 1;
    }
    size_t root(size_t x)
    {
        while (nodes[x].parent != x) {
            nodes[x].parent = nodes[nodes[x].parent].parent;
            x = nodes[x].parent;
        }
        return x;
    }
    void join(size_t x, size_t y)
    {
        const size_t rx = root(x), ry = root(y);
        if (rx != ry) {
            nodes[std::max(rx, ry)].parent = std::min(rx, ry);
        }
    }
};

// The other use of an edge of two uses.
const GmEdgeRef *OtherUse(const GmEdgeRef *u)
{
    return u->edge->uses[0] == u ? u->edge->uses[1] : u->edge->uses[0];
}

// The group each node counted was counted in, by node id below a
// geometry's limit: held for the nodes met alone (a table of the whole
// geometry's ids was filled afresh for each check).
// The ids go into an open-addressed table of their own: a node map
// allocated a node per id met, most of what a small check cost.
struct NodeStamps {
    uint32_t limit = 0;

    // Whether the node is met for the first time (then counted in
    // `group`, never 0); `first` is the group it was first counted in.
    bool claim(uint32_t id, uint32_t group, uint32_t &first)
    {
        if (2 * (m_used + 1) > m_slots.size()) {
            grow();
        }
        const size_t mask = m_slots.size() - 1;
        for (size_t at = Hash(id) & mask;; at = (at + 1) & mask) {
            Slot &s = m_slots[at];
            if (s.group == 0) {
                s = Slot{id, group};
                ++m_used;
                first = group;
                return true;
            }
            if (s.id == id) {
                first = s.group;
                return false;
            }
        }
    }

private:
    struct Slot {
        uint32_t id = 0;
        uint32_t group = 0;  // 0: free
    };
    static size_t Hash(uint32_t id) { return static_cast<size_t>((id * 0x9E3779B97F4A7C15ull) >> 32); }
    void grow()
    {
        std::vector<Slot> old(std::max<size_t>(64, 2 * m_slots.size()));
        old.swap(m_slots);
        const size_t mask = m_slots.size() - 1;
        for (const Slot &s : old) {
            if (s.group != 0) {
                size_t at = Hash(s.id) & mask;
                while (m_slots[at].group != 0) {
                    at = (at + 1) & mask;
                }
                m_slots[at] = s;
            }
        }
    }
    std::vector<Slot> m_slots;
    size_t m_used = 0;
};

// What faces of one shell (those `only` tells, all in `faces`) add to its
// Euler characteristic V - E + 2F - L: themselves and their loops, the edges
// only they use (each has two uses in the shell, checked), and the nodes no
// other face of the shell meets. `stamp` tells the nodes already counted;
// false where a node is met in two shells. A loop that stands in for
// another (GmCavityCarry::standIns) adds a loop, no edge (the faces across
// are not `only`) and no node (those faces meet each) on either side of
// the cut: it is passed over on both.
template <class Only>
bool EulerOfFaces(const std::vector<GmFace *> &faces, const GmShell *shell, uint32_t group, Only &&only,
                  const std::unordered_set<const GmLoop *> &standIns, NodeStamps &stamp, long &chi)
{
    long v = 0, e2 = 0, f = 0, l = 0;
    for (GmFace *face : faces) {
        ++f;
        for (GmLoop *loop : face->loops) {
            if (!standIns.empty() && standIns.count(loop)) {
                continue;
            }
            ++l;
            for (GmEdgeRef *u : loop->uses) {
                e2 += only(OtherUse(u)->loop->face) ? 1 : 0;
                const GmNode *n = u->start();
                if (n->id >= stamp.limit) {
                    return false;
                }
                uint32_t first = 0;
                if (!stamp.claim(n->id, group, first)) {
                    if (first == group) {
                        continue;
                    }
                    return false;
                }
                bool alone = true;
                for (const GmEdge *edge : n->edges) {
                    for (const GmEdgeRef *x : edge->uses) {
                        const GmFace *h = x->loop->face;
                        if (!h->removed && BackShell(h) == shell && !only(h)) {
                            alone = false;
                            break;
                        }
                    }
                    if (!alone) {
                        break;
                    }
                }
                v += alone ? 1 : 0;
            }
        }
    }
    chi += v - e2 / 2 + 2 * f - l;
    return true;
}
// The check around a cut, step by step: the faces made, the faces of A
// that went, the groups of shells they bind, the Euler characteristic of
// each shell the cut changed, then the report. Each step is false (or
// nothing) where the check cannot tell.
class CheckAround {
public:
    CheckAround(GmGeom &g, const GmCavityCarry &carry)
        : m_g(g), m_carry(carry), m_a(*carry.a), m_standIns(carry.standIns(g))
    {
    }
    ~CheckAround() { g_facesWalked += static_cast<long>(m_walked); }

    std::optional<GmValidityReport> run(double areaOfA)
    {
        if (!takeMade() || !checkMade() || !checkGone() || !eulerOfGroups()) {
            return std::nullopt;
        }
        std::optional<GmValidityReport> r = report();
        if (r) {
            r->faceArea = areaOfA - m_goneArea + m_madeArea;
        }
        return r;
    }

private:
    bool isMade(const GmFace *f) const { return m_carry.source(f) == nullptr; }
    bool isGone(const GmFace *f) const { return m_carry.copy(f) == nullptr; }

    // Every face of the result a copy or made, every face of A copied or gone.
    bool takeMade()
    {
        m_made.reserve(m_carry.madeFaces.size());
        for (GmFace *f : m_carry.madeFaces) {
            if (!f->removed) {
                m_made.push_back(f);
            }
        }
        return m_carry.copies + m_made.size() == static_cast<size_t>(m_g.faceCount()) &&
               m_carry.copies + m_carry.goneFromA.size() == static_cast<size_t>(m_a.faceCount());
    }

    // An edge of the result: two uses, one each way, in one shell; a copy
    // there joins that shell to the shell of A it came from.
    bool edgeSound(const GmEdge *e)
    {
        if (e->removed || e->uses.size() != 2) {
            return false;
        }
        const GmEdgeRef *u = e->uses[0], *v = e->uses[1];
        GmShell *shell = BackShell(u->loop->face);
        if (!shell || shell != BackShell(v->loop->face) || u->reversed == v->reversed) {
            return false;
        }
        for (const GmEdgeRef *x : {u, v}) {
            const GmFace *source = m_carry.source(x->loop->face);
            const GmShell *was = source ? BackShell(source) : nullptr;
            if (source && !was) {
                return false;
            }
            // Consecutive edges mostly join the same two shells.
            if (shell == m_lastShell && was == m_lastWas) {
                continue;
            }
            const size_t at = m_groups.of(shell, false);
            if (was) {
                m_groups.join(at, m_groups.of(was, true));
            }
            m_lastShell = shell;
            m_lastWas = was;
        }
        return true;
    }

    // The faces made, as check_validity looks at each face, and their edges.
    bool checkMade()
    {
        const double areaFloor = m_g.tolerance2();
        for (GmFace *f : m_made) {
            ++m_walked;
            if (f->loops.empty() || f->ref_count < 3 || !BackShell(f)) {
                return false;
            }
            const double area = face_area(f);
            if (!(area > areaFloor)) {
                return false;
            }
            m_madeArea += area;
            for (GmLoop *l : f->loops) {
                // One edge of a loop that stands in joins the made face's
                // shell to that of A it came from; the rest are alike.
                if (!m_standIns.empty() && m_standIns.count(l)) {
                    if (l->uses.empty() || !edgeSound(l->uses.front()->edge)) {
                        return false;
                    }
                    continue;
                }
                for (size_t i = 0; i < l->uses.size(); ++i) {
                    GmEdgeRef *u = l->uses[i];
                    GmEdgeRef *v = l->uses[(i + 1 == l->uses.size() ? 0 : i + 1)];
                    if (u->end() != v->start() || !edgeSound(u->edge)) {
                        return false;
                    }
                }
            }
        }
        return true;
    }

    // The copy's use at the place of `w` in the face of A it copies, where
    // it has the same ends (as the imprint's frame put them back); null
    // where it has not.
    const GmEdgeRef *copiedUse(const GmFace *kept, const GmFace *copy, const GmEdgeRef *w) const
    {
        if (copy->loops.size() != kept->loops.size()) {
            return nullptr;
        }
        const GmEdgeRef *found = nullptr;
        for (size_t li = 0; li < kept->loops.size() && !found; ++li) {
            const GmLoop *was = kept->loops[li];
            const GmLoop *now = copy->loops[li];
            if (was->uses.size() != now->uses.size()) {
                return nullptr;
            }
            for (size_t ui = 0; ui < was->uses.size(); ++ui) {
                if (was->uses[ui] == w) {
                    found = now->uses[ui];
                    break;
                }
            }
        }
        const double near = m_g.tolerance();
        if (!found || (found->start()->position - w->start()->position).Length() > near ||
            (found->end()->position - w->end()->position).Length() > near) {
            return nullptr;
        }
        return found;
    }

    // The faces of A that went: the copies beside them have a new
    // neighbour there, or none; those edges of the copies are looked at too.
    bool checkGone()
    {
        m_gone.reserve(m_carry.goneFromA.size());
        for (const GmFace *c : m_carry.goneFromA) {
            GmFace *f = const_cast<GmFace *>(c);
            ++m_walked;
            const GmShell *shell = BackShell(f);
            if (!shell) {
                return false;
            }
            m_gone.push_back(f);
            m_goneArea += face_area(f);
            for (GmLoop *l : f->loops) {
                if (!m_standIns.empty() && m_standIns.count(l)) {
                    continue;  // its copies' edges are the made loop's, looked at
                }
                for (GmEdgeRef *u : l->uses) {
                    if (u->edge->uses.size() != 2) {
                        return false;
                    }
                    const GmEdgeRef *w = OtherUse(u);
                    const GmFace *kept = w->loop->face;
                    if (BackShell(kept) != shell) {
                        return false;
                    }
                    const GmFace *copy = m_carry.copy(kept);
                    if (!copy) {
                        continue;
                    }
                    ++m_walked;
                    const GmEdgeRef *found = copiedUse(kept, copy, w);
                    if (!found || !edgeSound(found->edge)) {
                        return false;
                    }
                }
            }
        }
        return true;
    }

    // The root of the group of a shell, or -1.
    long groupOf(const GmShell *s, bool ofA)
    {
        for (size_t k = 0; k < m_groups.nodes.size(); ++k) {
            if (m_groups.nodes[k].shell == s && m_groups.nodes[k].ofA == ofA) {
                return static_cast<long>(m_groups.root(k));
            }
        }
        return -1;
    }

    // The faces made and gone, by group (a shell of A that went whole is in
    // no group).
    bool sortByGroup(std::vector<std::vector<GmFace *>> &madeIn, std::vector<std::vector<GmFace *>> &goneFrom)
    {
        const GmShell *last = nullptr;
        long at = -1;
        for (GmFace *f : m_made) {
            if (BackShell(f) != last) {
                last = BackShell(f);
                at = groupOf(last, false);
            }
            if (at < 0) {
                return false;
            }
            madeIn[static_cast<size_t>(at)].push_back(f);
        }
        last = nullptr;
        at = -1;
        for (GmFace *f : m_gone) {
            if (BackShell(f) != last) {
                last = BackShell(f);
                at = groupOf(last, true);
            }
            if (at >= 0) {
                goneFrom[static_cast<size_t>(at)].push_back(f);
            }
        }
        return true;
    }

    // Per group: one shell of the result, and the one of A it was cut from
    // (none when all its faces were made); the result's Euler
    // characteristic is A's with what went and what was made told apart.
    bool eulerOfGroups()
    {
        const size_t count = m_groups.nodes.size();
        std::vector<const GmShell *> resultOf(count, nullptr), ofAOf(count, nullptr);
        std::vector<int> shellsIn(count, 0);
        for (size_t k = 0; k < count; ++k) {
            const size_t r = m_groups.root(k);
            ++shellsIn[r];
            (m_groups.nodes[k].ofA ? ofAOf[r] : resultOf[r]) = m_groups.nodes[k].shell;
        }
        std::vector<std::vector<GmFace *>> madeIn(count), goneFrom(count);
        if (!sortByGroup(madeIn, goneFrom)) {
            return false;
        }
        NodeStamps stampResult, stampA;
        stampResult.limit = m_g.idLimit();
        stampA.limit = m_a.idLimit();
        auto made = [this](const GmFace *f) { return isMade(f); };
        auto gone = [this](const GmFace *f) { return isGone(f); };
        for (size_t k = 0; k < count; ++k) {
            if (m_groups.root(k) != k) {
                continue;
            }
            const GmShell *result = resultOf[k], *ofA = ofAOf[k];
            if (!result || shellsIn[k] != (ofA ? 2 : 1)) {
                return false;
            }
            const uint32_t group = static_cast<uint32_t>(k + 1);
            long chi = 0;
            if (!EulerOfFaces(madeIn[k], result, group, made, m_standIns, stampResult, chi)) {
                return false;
            }
            m_walked += madeIn[k].size();
            if (ofA) {
                long goneChi = 0;
                if (ofA->euler == GmShell::kEulerUnknown ||
                    !EulerOfFaces(goneFrom[k], ofA, group, gone, m_standIns, stampA, goneChi)) {
                    return false;
                }
                m_walked += goneFrom[k].size();
                chi += ofA->euler - goneChi;
            } else if (madeIn[k].size() != result->faces.size()) {
                return false;
            }
            if (chi > 2 || (chi % 2) != 0) {
                return false;
            }
            m_euler.emplace_back(result, static_cast<int>(chi));
        }
        return true;
    }

    // The report: a shell neither cut nor made has the faces of a shell of
    // A, node for node, and its Euler characteristic; the volumes are those
    // the shell builder summed, face by face in each shell's order about its
    // first corner, as check_validity sums them.
    std::optional<GmValidityReport> report()
    {
        GmValidityReport r;
        for (GmSolid *s : m_g.liveSolids()) {
            ++r.solids;
            double solidVolume = 0.0;
            for (GmShell *sh : s->shells) {
                ++r.shells;
                int chi = GmShell::kEulerUnknown;
                for (const auto &[shell, value] : m_euler) {
                    if (shell == sh) {
                        chi = value;
                        break;
                    }
                }
                if (chi == GmShell::kEulerUnknown) {
                    const GmFace *first = sh->faces.empty() ? nullptr : sh->faces.front()->face;
                    const GmFace *source = first ? m_carry.source(first) : nullptr;
                    const GmShell *was = source ? BackShell(source) : nullptr;
                    if (!was || was->euler == GmShell::kEulerUnknown || was->faces.size() != sh->faces.size()) {
                        return std::nullopt;
                    }
                    chi = was->euler;
                }
                solidVolume += sh->volume;
                r.shellVolumeSum += sh->volume;
                r.euler.push_back(chi);
            }
            if (!(solidVolume > 0.0)) {
                return std::nullopt;
            }
            r.volume += solidVolume;
        }
        size_t k = 0;
        for (GmSolid *s : m_g.liveSolids()) {
            for (GmShell *sh : s->shells) {
                sh->euler = r.euler[k++];
            }
        }
        return r;
    }

    GmGeom &m_g;
    const GmCavityCarry &m_carry;
    const GmGeom &m_a;
    // Loops of made faces and of faces that went that stand in for each
    // other: the edges across them are those A's check found sound, with
    // the made face for the face that went.
    const std::unordered_set<const GmLoop *> &m_standIns;
    size_t m_walked = 0;
    std::vector<GmFace *> m_made, m_gone;
    double m_madeArea = 0.0, m_goneArea = 0.0;
    ShellGroups m_groups;
    const GmShell *m_lastShell = nullptr, *m_lastWas = nullptr;
    std::vector<std::pair<const GmShell *, int>> m_euler;
};
}  // namespace

std::optional<GmValidityReport> check_validity_around(GmGeom &g, const GmCavityCarry &carry, double areaOfA)
{
    if (!carry.a || !carry.a->certified()) {
        return std::nullopt;
    }
    std::optional<GmValidityReport> r = CheckAround(g, carry).run(areaOfA);
    if (r) {
        ++g_checksAround;
    }
    return r;
}

const char *operand_defect(const GmGeom &g)
{
    const std::vector<GmFace *> faces = g.liveFaces();
    if (faces.empty()) {
        return "is empty";
    }
    // Every edge of a closed surface is run as often in one direction as in
    // the other (twice each way where two solids touch along it). Counted
    // in a table by edge id: a hash map per edge was a tenth of a long
    // chain of booleans, each nested result checked as an operand.
    std::vector<int> balance(g.idLimit(), 0);
    GmBox box;
    for (GmFace *f : faces) {
        for (GmLoop *l : f->loops) {
            for (GmEdgeRef *u : l->uses) {
                const uint32_t id = u->edge->id;
                if (id >= balance.size()) {  // an edge of another geometry
                    balance.resize(static_cast<size_t>(id) + 1, 0);
                }
                balance[id] += u->reversed ? -1 : 1;
                box.extend(u->edge->node1->position);
            }
        }
    }
    if (std::any_of(balance.begin(), balance.end(), [](int b) { return b != 0; })) {
        return "is open";
    }
    const Vec3 centre = (box.min + box.max) * 0.5;
    const double size = (box.max - box.min).Length();
    double volume = 0.0;
    for (GmFace *f : faces) {
        for (GmLoop *l : f->loops) {
            // The loop's nodes in order are the starts of its edge uses.
            const auto &uses = l->uses;
            if (uses.size() < 3) {
                continue;
            }
            const Vec3 a = uses[0]->start()->position - centre;
            for (size_t i = 1; i + 1 < uses.size(); ++i) {
                const Vec3 b = uses[i]->start()->position - centre;
                const Vec3 c = uses[i + 1]->start()->position - centre;
                volume += a.Dot(b.Cross(c)) / 6.0;
            }
        }
    }
    // A sliver a millionth of its size thick is still a solid; below that
    // the faces lie in one plane up to rounding.
    if (!(std::abs(volume) > 1e-9 * size * size * size)) {
        return "is flat";
    }
    return nullptr;
}

std::string coordinate_problem(double value)
{
    if (!std::isfinite(value))
        return "is not finite (" + FormatNumber(value) + ")";
    if (std::abs(value) > std::numeric_limits<float>::max())
        return "no float holds (" + FormatNumber(value) + ")";
    return std::string();
}

std::string coordinate_problem(const GmGeom &g)
{
    for (const GmNode *n : g.liveNodes()) {
        for (double value : {n->position.x, n->position.y, n->position.z}) {
            std::string problem = coordinate_problem(value);
            if (!problem.empty())
                return problem;
        }
    }
    return std::string();
}

std::string summary(const GmValidityReport &r)
{
    if (r.problems.empty()) {
        return r.ok ? "valid" : "not a valid solid";
    }
    // Element ids mean nothing to a user: the kind of problem is said.
    static const std::pair<const char *, const char *> kinds[] = {
        {"open or inconsistently", "open or inconsistently oriented edges"},
        {"is not closed", "a face loop that is not closed"},
        {"zero area", "a face of zero area"},
        {"fewer than 3 uses", "a face with fewer than three edges"},
        {"has no loop", "a face without a boundary"},
        {"removed", "a reference to a removed element"},
        {"Euler", "a shell that is not a closed surface"},
        {"signed volume", "a solid of zero or negative volume"},
    };
    std::string what = "not a valid solid";
    for (const auto &[key, text] : kinds) {
        if (r.problems.front().find(key) != std::string::npos) {
            what = text;
            break;
        }
    }
    if (r.problems.size() > 1) {
        what += " (" + std::to_string(r.problems.size()) + " problems)";
    }
    return what;
}

}  // namespace solvane
