#include "solids/GmShellBuilder.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>

#include "solids/GmGeom.h"
#include "solids/GmLargeAllocator.h"
#include "solids/GmRadialOrder.h"
#include "solids/GmTopology.h"

namespace solvane {

std::vector<GmShell *> GmShellBuilder::buildTwoSided()
{
    return build(true, 1);
}

std::vector<GmShell *> GmShellBuilder::buildOneSided(int side)
{
    return build(false, side);
}

std::vector<GmShell *> GmShellBuilder::build(bool twoSided, int side)
{
    std::vector<GmFace *> faces = m_g.liveFaces();
    // Slots per side, keyed by face id through a dense index: a flat table
    // by id (ids are below the geometry's next id), as every edge use of
    // every face looks its neighbour up.
    constexpr uint32_t kNone = UINT32_MAX;
    // These tables reach megabytes on a boolean's result and take large
    // blocks.
    std::vector<uint32_t, GmLargeAllocator<uint32_t>> index(m_g.m_nextId, kNone);
    for (size_t i = 0; i < faces.size(); ++i) {
        index[faces[i]->id] = static_cast<uint32_t>(i);
    }
    auto indexOf = [&](const GmFace *f) { return f->id < index.size() ? index[f->id] : kNone; };
    // A face use reaches its radial neighbour across each edge, and the
    // neighbour reaches it back (the radial order is walked one way from
    // one side and the other way from the other), so the shells are the
    // connected components of the face uses. They are found by union-find
    // in face order and the uses added to their shells in face order: a
    // walk from face to neighbour jumps about the geometry's storage, which
    // on large solids costs more than the work. A shell's first face is its
    // first in face order either way, and shells come in the order of their
    // first face.
    const size_t slots = faces.size() * 2;
    std::vector<uint32_t, GmLargeAllocator<uint32_t>> parent(slots);
    for (size_t k = 0; k < slots; ++k) {
        parent[k] = static_cast<uint32_t>(k);
    }
    auto root = [&](uint32_t x) {
        while (parent[x] != x) {
            parent[x] = parent[parent[x]];
            x = parent[x];
        }
        return x;
    };
    // Slots with an edge use that reaches no face use of the shell.
    std::vector<uint32_t> openSlots;
    for (size_t i = 0; i < faces.size(); ++i) {
        GmFace *g = faces[i];
        for (int gs = 0; gs < 2; ++gs) {
            if (!twoSided && gs != side) {
                continue;
            }
            const uint32_t from = static_cast<uint32_t>(i * 2 + static_cast<size_t>(gs));
            for (GmLoop *l : g->loops) {
                for (GmEdgeRef *u : l->uses) {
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
                    const uint32_t ra = root(from), rb = root(at * 2 + static_cast<uint32_t>(ns));
                    if (ra != rb) {
                        parent[std::max(ra, rb)] = std::min(ra, rb);  // the root is the first slot
                    }
                }
            }
        }
    }
    std::vector<GmShell *, GmLargeAllocator<GmShell *>> shellOf(slots, nullptr);
    std::vector<GmShell *> shells;
    for (size_t i = 0; i < faces.size(); ++i) {
        for (int s = 0; s < 2; ++s) {
            if (!twoSided && s != side) {
                continue;
            }
            const uint32_t r = root(static_cast<uint32_t>(i * 2 + static_cast<size_t>(s)));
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
    for (uint32_t slot : openSlots) {
        m_open.push_back(shellOf[root(slot)]);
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
        // Only about a closed shell is the count of crossings its winding.
        if (m_closed && m_faces.size() >= kPlainFaces) {
            if (!m_gathered) {
                gather();
                m_gathered = true;
            }
            if (++m_asked == kScannedPoints && !m_tris.empty()) {
                makeGrid();
            }
            int count = 0;
            if (!m_tris.empty() && rayCount(p, count)) {
                return count;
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
        size_t from = 0, to = m_tris.size();
        if (grid) {
            const size_t c = static_cast<size_t>(cell(0, py)) * static_cast<size_t>(m_cells) + static_cast<size_t>(cell(1, pz));
            from = m_start[c];
            to = m_start[c + 1];
        }
        g_cavityPlacingVisits += static_cast<long>(to - from);
        double total = 0.0;
        for (size_t k = from; k < to; ++k) {
            const Tri &t = m_tris[grid ? m_items[k] : k];
            if ((py < t.a[1] - m_near && py < t.b[1] - m_near && py < t.c[1] - m_near) ||
                (py > t.a[1] + m_near && py > t.b[1] + m_near && py > t.c[1] + m_near) ||
                (pz < t.a[2] - m_near && pz < t.b[2] - m_near && pz < t.c[2] - m_near) ||
                (pz > t.a[2] + m_near && pz > t.b[2] + m_near && pz > t.c[2] + m_near)) {
                continue;  // the ray passes outside the triangle's (y, z) box
            }
            // Twice the signed areas, in (y, z), that the point makes with
            // each edge; each edge's weight is that of the corner across.
            auto edge = [&](const Vec3 &u, const Vec3 &v, double &near) {
                const double ey = v[1] - u[1], ez = v[2] - u[2];
                near = m_near * std::sqrt(ey * ey + ez * ez);
                return ey * (pz - u[2]) - ez * (py - u[1]);
            };
            double n0 = 0.0, n1 = 0.0, n2 = 0.0;
            const double e0 = edge(t.a, t.b, n0), e1 = edge(t.b, t.c, n1), e2 = edge(t.c, t.a, n2);
            const bool below = e0 < -n0 || e1 < -n1 || e2 < -n2;
            const bool above = e0 > n0 || e1 > n1 || e2 > n2;
            if (below && above) {
                continue;  // plainly beside the triangle
            }
            if (std::abs(e0) <= n0 || std::abs(e1) <= n1 || std::abs(e2) <= n2) {
                return false;  // at an edge or corner, or the triangle edge-on
            }
            const double sum = e0 + e1 + e2;
            const double x = (e1 * t.a[0] + e2 * t.b[0] + e0 * t.c[0]) / sum;
            if (std::abs(x - p[0]) <= m_near || !std::isfinite(x)) {
                return false;  // the point is on the triangle or next to it
            }
            if (x > p[0]) {
                total += sum > 0.0 ? 1.0 : -1.0;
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
// faces' points are tied; the first node when nothing tells.
bool CavityInside(const GmShell &cavity, ShellRayIndex &shell)
{
    constexpr double kPlainlyOut = 0.25, kPlainlyIn = 0.75;
    constexpr int kVotes = 4;
    int in = 0, out = 0;
    auto vote = [&](const Vec3 &p) {
        const double w = std::abs(shell.winding(p));
        in += w > kPlainlyIn && w < 1.0 + kPlainlyOut;
        out += w < kPlainlyOut;
        return in == kVotes || out == kVotes;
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
                             3.0)) {
                        return in == kVotes;
                    }
                    continue;
                }
                for (const GmEdgeRef *u : l->uses) {
                    if (vote(u->start()->position)) {
                        return in == kVotes;
                    }
                }
            }
        }
    }
    if (in != out) {
        return in > out;
    }
    const Vec3 &first = cavity.faces.front()->face->loops.front()->uses.front()->start()->position;
    return std::abs(shell.winding(first)) > 0.5;
}
}  // namespace

long cavity_placing_visits() { return g_cavityPlacingVisits.load(); }

// ------------------------------------------------------- GmGeom::build_solids

int GmGeom::build_solids(int mode, bool planesCurrent)
{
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
    std::vector<GmShell *> shells = builder.buildOneSided(side);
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
            if (!indices[i]) {
                indices[i] = std::make_unique<ShellRayIndex>(outer[i]->faces, !builder.isOpen(outer[i]));
            }
            if (CavityInside(*cav, *indices[i])) {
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
    return made;
}

}  // namespace solvane
