#pragma once
// The winding number of a closed surface about many points at once, for
// points its faces pass too close to for a ray to tell. Summing the solid
// angle of every face costs a pass over the whole surface per point; where
// two operands nearly coincide (a faceted sphere and its turned copy) nearly
// every piece of the cut is such a point, and the passes were nearly all of
// a boolean's time. Here the faces are grouped in a tree of boxes: a group
// far from the point (its distance several times its size) spans the solid
// angle of its summed area vector seen from its centre, and only the faces
// near the point have theirs summed one by one. The far part errs by a few
// thousandths of a turn; the winding number of a closed surface about a
// point off it is a whole number, so a sum that lands near one is that
// number, and one that does not is asked of every face after all.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "solids/SolvaneExport.h"
#include "utilities/math/Vec3.h"

namespace solvane {

class SOLVANE_API GmWindingTree {
public:
    // A face as the tree sees it: its area vector (the normal times the
    // area, holes taken off), a point in its middle, and how far its
    // corners reach from that point.
    struct Face {
        Vec3 area;
        Vec3 centre;
        double reach = 0.0;
    };

    // A group is taken whole when the point lies further from its centre
    // than this many times its reach.
    static constexpr double kFarRatio = 3.0;
    // Faces per leaf group.
    static constexpr size_t kLeafFaces = 8;
    // How far from a whole number of turns a sum may land and still be
    // taken for it.
    static constexpr double kWholeTurnSlack = 0.2;

    explicit GmWindingTree(std::vector<Face> faces);

    // The winding number about p, the near faces summed exactly: within
    // kWholeTurnSlack of a whole number it is that number. `exact(face,
    // total)` adds the solid angle of a face (by its index in the list
    // given) about p to total, as the sum over every face does;
    // `exactFaces` counts the faces it was asked for.
    template <typename Exact>
    double winding(const Vec3 &p, Exact &&exact, size_t &exactFaces) const;

    size_t faceCount() const { return m_order.size(); }

private:
    struct Node {
        Vec3 centre;
        Vec3 area;
        double reach = 0.0;
        uint32_t first = 0;  // leaves: faces m_order[first, first + count)
        uint32_t count = 0;
        int32_t left = -1;   // inner nodes: their two children
        int32_t right = -1;
    };
    int32_t build(std::vector<Face> &faces, uint32_t first, uint32_t count, int depth);

    std::vector<Node> m_nodes;
    std::vector<uint32_t> m_order;  // face indices, leaf by leaf
};

template <typename Exact>
double GmWindingTree::winding(const Vec3 &p, Exact &&exact, size_t &exactFaces) const
{
    if (m_nodes.empty()) {
        return 0.0;
    }
    double total = 0.0;
    int32_t stack[128];
    int top = 0;
    stack[top++] = 0;
    while (top > 0) {
        const Node &n = m_nodes[static_cast<size_t>(stack[--top])];
        const Vec3 towards = n.centre - p;
        const double distance = towards.Length();
        if (distance > kFarRatio * n.reach) {
            total += n.area.Dot(towards) / (distance * distance * distance);
            continue;
        }
        if (n.left < 0) {
            for (uint32_t k = n.first; k < n.first + n.count; ++k) {
                exact(static_cast<size_t>(m_order[k]), total);
            }
            exactFaces += n.count;
            continue;
        }
        stack[top++] = n.left;
        stack[top++] = n.right;
    }
    return total / (4.0 * 3.14159265358979323846);
}

}  // namespace solvane
