#include "solids/GmValidity.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <sstream>

#include "solids/GmGeom.h"
#include "solids/GmTopology.h"
#include "utilities/math/NumberText.h"

namespace solvane {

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
