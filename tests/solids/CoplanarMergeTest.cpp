// Coplanar faces of an operand merged into one face before a boolean: the
// solid bounded stays the same (closed, same volume), flat tessellated caps
// become one face each, and what cannot be one face is left as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "solids/GmCoplanarMerge.h"
#include "solids/GmGeom.h"
#include "solids/GmMeshBuilder.h"
#include "solids/GmValidity.h"

using namespace solvane;

namespace {

constexpr double kTurn = 6.283185307179586;

// A closed cylinder along z whose two caps are each split into `rings`
// rings of quads around a fan of triangles, as a finely capped shape is.
GmMesh RingedCylinder(int slices, int rings)
{
    GmMesh m;
    auto ring = [&](double z, double r) {
        const int first = static_cast<int>(m.points.size());
        for (int i = 0; i < slices; ++i)
            m.points.emplace_back(r * std::cos(kTurn * i / slices), r * std::sin(kTurn * i / slices), z);
        return first;
    };
    for (double z : {0.0, 1.0}) {
        const bool top = z > 0.0;
        const int centre = static_cast<int>(m.points.size());
        m.points.emplace_back(0, 0, z);
        int inner = ring(z, 1.0 / rings);
        for (int i = 0; i < slices; ++i) {
            const int a = inner + i, b = inner + (i + 1) % slices;
            m.polygons.push_back(top ? std::vector<int>{centre, a, b} : std::vector<int>{centre, b, a});
        }
        for (int k = 2; k <= rings; ++k) {
            const int outer = ring(z, double(k) / rings);
            for (int i = 0; i < slices; ++i) {
                const int a = inner + i, b = inner + (i + 1) % slices, c = outer + (i + 1) % slices, d = outer + i;
                m.polygons.push_back(top ? std::vector<int>{a, d, c, b} : std::vector<int>{a, b, c, d});
            }
            inner = outer;
        }
    }
    const int bottomRim = static_cast<int>(1 + (rings - 1) * slices);
    const int topRim = static_cast<int>(m.points.size()) - slices;
    for (int i = 0; i < slices; ++i) {
        const int j = (i + 1) % slices;
        m.polygons.push_back({bottomRim + i, bottomRim + j, topRim + j, topRim + i});
    }
    return m;
}

// The mesh's faces through the merge into a geometry of their own. With
// `spread`, each point's node is made after that many nodes no face uses
// (as in a geometry that made and dropped others before), and with
// `backwards` the nodes are made last point first.
std::unique_ptr<GmGeom> MergedGeom(const GmMesh &mesh, size_t *removed, int spread = 0, bool backwards = false)
{
    auto g = std::make_unique<GmGeom>(GmGeom::kDefaultTolerance);
    std::vector<GmNode *> nodes(mesh.points.size());
    for (size_t k = 0; k < mesh.points.size(); ++k) {
        const size_t i = backwards ? mesh.points.size() - 1 - k : k;
        for (int s = 0; s < spread; ++s)
            g->add_node(Vec3(10.0 + double(i), double(s), 0.0), true, nullptr, false);
        nodes[i] = g->add_node(mesh.points[i]);
    }
    std::vector<GmFaceLoops> faces;
    for (const std::vector<int> &poly : mesh.polygons) {
        GmFaceLoops f;
        f.loops.emplace_back();
        for (int i : poly)
            f.loops.back().push_back(nodes[static_cast<size_t>(i)]);
        faces.push_back(std::move(f));
    }
    *removed = merge_coplanar_faces(faces, g->tolerance());
    for (GmFaceLoops &f : faces)
        g->add_face_loops(f.loops)->setGroup(f.tag);
    g->build_solids(1);
    return g;
}

// Whatever the ids of the nodes (made in order, far apart, last first):
// the merge finds the edges a face shares by the nodes' ids.
TEST(CoplanarMerge, RingedCapsBecomeOneFaceEachAndBoundTheSameSolid)
{
    struct Nodes {
        const char *what;
        int spread;
        bool backwards;
    };
    for (const Nodes &made : {Nodes{"in order", 0, false}, Nodes{"far apart", 60, false},
                              Nodes{"last first", 0, true}, Nodes{"far apart, last first", 60, true}}) {
        for (int rings : {1, 2, 5, 40}) {
            const int slices = 24;
            const GmMesh mesh = RingedCylinder(slices, rings);
            size_t removed = 0;
            std::unique_ptr<GmGeom> g = MergedGeom(mesh, &removed, made.spread, made.backwards);
            const std::string what = std::to_string(rings) + " rings, nodes made " + made.what;
            EXPECT_EQ(g->faceCount(), slices + 2) << what;
            EXPECT_EQ(removed, mesh.polygons.size() - size_t(slices + 2)) << what;
            GmValidityReport v = check_validity(*g);
            EXPECT_TRUE(v.ok) << what << ": " << v.text();
            const double prism = 0.5 * slices * std::sin(kTurn / slices);
            EXPECT_NEAR(g->volume(), prism, 1e-9) << what;
        }
    }
}


// Unit squares of a grid (cells named by their lower corners), folded up
// along x = 1 by `fold` per unit beyond it, with tags per cell.
struct Patch {
    const char *what;
    std::vector<std::pair<int, int>> cells;
    std::vector<uint32_t> tags;  // empty: all 0
    double fold;
    size_t faces;  // after the merge
    size_t loops;  // of the first face after it
};

TEST(CoplanarMerge, MergesOnlyWhatIsOneFlatFaceOfOneTag)
{
    const std::vector<std::pair<int, int>> ring = {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}};
    const Patch patches[] = {
        {"a strip of three", {{0, 0}, {1, 0}, {2, 0}}, {}, 0.0, 1, 1},
        {"a ring around a hole", ring, {}, 0.0, 1, 2},
        {"two tags", {{0, 0}, {1, 0}, {2, 0}}, {1, 1, 2}, 0.0, 2, 1},
        {"folded beyond the tolerance", {{0, 0}, {1, 0}, {2, 0}}, {}, 1e-3, 2, 1},
        {"folded within the tolerance", {{0, 0}, {1, 0}, {2, 0}}, {}, 1e-8, 1, 1},
        // Two cells meet at a corner only, joined round about: one face
        // would run through that corner twice.
        {"an outline touching itself", {{0, 0}, {0, -1}, {1, -1}, {2, -1}, {2, 0}, {2, 1}, {1, 1}}, {}, 0.0, 7, 1},
    };
    for (const Patch &p : patches) {
        GmGeom g(GmGeom::kDefaultTolerance);
        auto node = [&](int x, int y) { return g.add_node(Vec3(x, y, p.fold * std::max(0, x - 1))); };
        std::vector<GmFaceLoops> faces;
        for (size_t k = 0; k < p.cells.size(); ++k) {
            const auto [x, y] = p.cells[k];
            GmFaceLoops f;
            f.loops.push_back({node(x, y), node(x + 1, y), node(x + 1, y + 1), node(x, y + 1)});
            f.tag = p.tags.empty() ? 0 : p.tags[k];
            faces.push_back(std::move(f));
        }
        const size_t removed = merge_coplanar_faces(faces, g.tolerance());
        EXPECT_EQ(faces.size(), p.faces) << p.what;
        EXPECT_EQ(removed, p.cells.size() - p.faces) << p.what;
        ASSERT_FALSE(faces.empty()) << p.what;
        EXPECT_EQ(faces[0].loops.size(), p.loops) << p.what;
        size_t corners = 0;
        for (const GmFaceLoops &f : faces)
            for (const std::vector<GmNode *> &loop : f.loops)
                corners += loop.size();
        if (p.faces == 1 && p.loops == 2) {
            EXPECT_EQ(corners, 16u) << p.what << ": the outer square's twelve corners and the hole's four";
        }
    }
}

}  // namespace
