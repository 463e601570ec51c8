#include "solids/GmWindingTree.h"

#include <algorithm>
#include <cmath>

namespace solvane {

namespace {
// Deeper than a balanced tree of any face count the kernel holds: the
// stack of a query stays within its fixed size.
constexpr int kMaxDepth = 48;
}  // namespace

GmWindingTree::GmWindingTree(std::vector<Face> faces)
{
    m_order.resize(faces.size());
    for (size_t i = 0; i < faces.size(); ++i) {
        m_order[i] = static_cast<uint32_t>(i);
    }
    if (!faces.empty()) {
        m_nodes.reserve(2 * (faces.size() / kLeafFaces + 1));
        build(faces, 0, static_cast<uint32_t>(faces.size()), 0);
    }
}

int32_t GmWindingTree::build(std::vector<Face> &faces, uint32_t first, uint32_t count, int depth)
{
    const int32_t index = static_cast<int32_t>(m_nodes.size());
    m_nodes.emplace_back();
    // The centre is the faces' centres weighted by their areas, so that the
    // group's summed area vector seen from it stands for the faces' own.
    Vec3 area, weighted, lo, hi;
    double weight = 0.0;
    for (uint32_t k = first; k < first + count; ++k) {
        const Face &f = faces[m_order[k]];
        area += f.area;
        const double w = f.area.Length();
        weighted += f.centre * w;
        weight += w;
        for (int axis = 0; axis < 3; ++axis) {
            lo[axis] = k == first ? f.centre[axis] : std::min(lo[axis], f.centre[axis]);
            hi[axis] = k == first ? f.centre[axis] : std::max(hi[axis], f.centre[axis]);
        }
    }
    const Vec3 centre = weight > 0.0 ? weighted / weight : (lo + hi) * 0.5;
    double reach = 0.0;
    for (uint32_t k = first; k < first + count; ++k) {
        const Face &f = faces[m_order[k]];
        reach = std::max(reach, (f.centre - centre).Length() + f.reach);
    }
    {
        Node &n = m_nodes[static_cast<size_t>(index)];
        n.centre = centre;
        n.area = area;
        n.reach = reach;
        n.first = first;
        n.count = count;
    }
    if (count <= kLeafFaces || depth >= kMaxDepth) {
        return index;
    }
    // Halved at the median of the centres along the box's longest side.
    int axis = 0;
    for (int k = 1; k < 3; ++k) {
        if (hi[k] - lo[k] > hi[axis] - lo[axis]) {
            axis = k;
        }
    }
    const uint32_t half = count / 2;
    std::nth_element(m_order.begin() + first, m_order.begin() + first + half, m_order.begin() + first + count,
                     [&](uint32_t x, uint32_t y) {
                         const double cx = faces[x].centre[axis], cy = faces[y].centre[axis];
                         return cx != cy ? cx < cy : x < y;
                     });
    const int32_t left = build(faces, first, half, depth + 1);
    const int32_t right = build(faces, first + half, count - half, depth + 1);
    Node &n = m_nodes[static_cast<size_t>(index)];
    n.left = left;
    n.right = right;
    return index;
}

}  // namespace solvane
