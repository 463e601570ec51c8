#pragma once
// The fixture booleans as a program that embeds the solid library does
// them: through its installed headers alone (solids/GmGeom.h), so that what
// the comparisons with other kernels time is what a host gets, and so that a
// comparison program still links when the library shows only its face.
// A boolean here reads both operands, built once, and makes the result as a
// geometry of its own (what a functional peer's A.Boolean(B) gives), with
// the validity check of every result that the library runs by default.
#include <memory>
#include <vector>

#include "SolidFixtures.h"
#include "solids/GmGeom.h"

namespace fixtures {

enum class PublicOp { Union, Intersection, Difference };
inline constexpr PublicOp kPublicOps[] = {PublicOp::Union, PublicOp::Intersection, PublicOp::Difference};
inline const char *PublicOpName(PublicOp op)
{
    return op == PublicOp::Union ? "union" : op == PublicOp::Intersection ? "intersection" : "difference";
}

// The triangles as a closed solid: points closer than the tolerance of the
// mesh's size are one node.
inline std::unique_ptr<solvane::GmGeom> PublicSolid(const Tri &t)
{
    solvane::GmBox extent;
    for (size_t i = 0; i < t.xyz.size(); i += 3) {
        extent.extend(Vec3(t.xyz[i], t.xyz[i + 1], t.xyz[i + 2]));
    }
    auto g = std::make_unique<solvane::GmGeom>(extent, solvane::GmGeom::ToleranceFor(extent));
    std::vector<solvane::GmNode *> nodes;
    nodes.reserve(t.xyz.size() / 3);
    for (size_t i = 0; i < t.xyz.size(); i += 3) {
        nodes.push_back(g->add_node(Vec3(t.xyz[i], t.xyz[i + 1], t.xyz[i + 2])));
    }
    for (size_t i = 0; i < t.tris.size(); i += 3) {
        g->add_triangle(nodes[static_cast<size_t>(t.tris[i])], nodes[static_cast<size_t>(t.tris[i + 1])],
                        nodes[static_cast<size_t>(t.tris[i + 2])]);
    }
    g->build_solids(1);
    return g;
}

// A op B as a new solid; the library throws when it cannot give a sound one.
inline std::unique_ptr<solvane::GmGeom> PublicBoolean(PublicOp op, const solvane::GmGeom &a, const solvane::GmGeom &b)
{
    switch (op) {
    case PublicOp::Union:
        return a.united(b);
    case PublicOp::Intersection:
        return a.intersected(b);
    case PublicOp::Difference:
        break;
    }
    return a.subtracted(b);
}

}  // namespace fixtures
