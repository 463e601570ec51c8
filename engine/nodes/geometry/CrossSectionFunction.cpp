/*
 * Fills the cap of a swept shape, given as a ring of existing face-set vertex indices. The base
 * class inserts the ring as one face. The radial variant adds inner rings toward a centre and fans
 * triangles round it. The grid variant treats the ring as a rectangle's border and fills it with
 * quads. Both variants fall back to the single face when their counts don't fit. New points go
 * through AppendVertex, which keeps the duplication table and the texture coordinates indexed like
 * the vertices.
 */
#include "engine/nodes/geometry/CrossSectionFunction.h"

#include <vector>

#include "engine/nodes/geometry/SgFaceSet.h"
#include "utilities/math/Vec2f.h"

void CrossSectionFunction::Fill(SgFaceSet *faceSet, const int *ring, int count, int orientation, const Vec3 &)
{
    if (faceSet && ring && count > 0)
        InsertOriented(faceSet, ring, count, orientation);
}

int CrossSectionFunction::AppendVertex(SgFaceSet *faceSet, const Vec3 &p) const
{
    // The loop below pads the duplication table; for example, with 5 entries and a new index of 7
    // it adds the values 5, 6 and 7.
    const int index = faceSet->m_vertices.AddVal1(p);
    // Entries missing before this vertex name their own vertex.
    while (faceSet->m_vertexDuplication.GetCount() <= index)
        faceSet->m_vertexDuplication.AddVal1(faceSet->m_vertexDuplication.GetCount());
    if (m_bTexture) {
        // Padding puts the new coordinate at the vertex's own index.
        while (faceSet->m_texCoord.GetCount() < index)
            faceSet->m_texCoord.AddVal1(Vec2f());
        faceSet->m_texCoord.AddVal1(Vec2f(float(p.x), float(p.y)));
        faceSet->MarkPlanarCoordinate(index);
    }
    return index;
}

int CrossSectionFunction::DuplicateOf(SgFaceSet *faceSet, int k) const
{
    // The copy records the vertex that k was itself copied from, when the table has an entry for
    // k.
    const int original = faceSet->m_vertexDuplication.GetCount() > k ? faceSet->m_vertexDuplication.GetValue(k) : k;
    const Vec3 position = faceSet->m_vertices.GetValue(original);
    const int index = AppendVertex(faceSet, position);
    faceSet->m_vertexDuplication.SetValuePtr(&original, index, false, true);
    return index;
}

void CrossSectionFunction::InsertOriented(SgFaceSet *faceSet, const int *corners, int count, int orientation)
{
    // Any negative orientation is passed as -1, anything else as 1.
    faceSet->InsertFace(corners, orientation < 0 ? -1 : 1, &count, 0);
}

void RadialCrossSectionFunction::Fill(SgFaceSet *faceSet, const int *ring, int count, int orientation,
                                      const Vec3 &centre)
{
    if (m_iRings <= 0 || count < 3) {
        CrossSectionFunction::Fill(faceSet, ring, count, orientation, centre);
        return;
    }
    const int rings = m_iRings;
    std::vector<int> boundary(ring, ring + count);
    // The cap's own texture coordinates must not be shared with the sides.
    if (GetTextureFlag()) {
        for (int &index : boundary)
            index = DuplicateOf(faceSet, index);
    }
    const int middle = AppendVertex(faceSet, centre);
    // This is read after the centre is appended; for example, with count 4 and rings 3, it adds 8
    // points at 1/3 and 2/3 of the way out.
    const int first = faceSet->GetVertexCount();
    for (int p = 0; p < count; ++p) {
        const Vec3 outer = faceSet->m_vertices.GetValue(boundary[size_t(p)]);
        for (int k = 1; k < rings; ++k)
            AppendVertex(faceSet, centre + (outer - centre) * (double(k) / rings));
    }
    // Ring `rings` is the boundary itself.
    auto at = [&](int p, int k) { return k == rings ? boundary[size_t(p)] : first + p * (rings - 1) + (k - 1); };

    for (int p = 0; p < count; ++p) {
        const int q = (p + 1) % count;
        const int triangle[3] = {middle, at(p, 1), at(q, 1)};
        InsertOriented(faceSet, triangle, 3, orientation);
    }
    // at(p,k) is first + p*(rings-1) + k-1; for example, with rings 3, point 1's second ring is
    // first+3.
    for (int k = 1; k < rings; ++k) {
        for (int p = 0; p < count; ++p) {
            const int q = (p + 1) % count;
            const int quad[4] = {at(p, k + 1), at(q, k + 1), at(q, k), at(p, k)};
            InsertOriented(faceSet, quad, 4, orientation);
        }
    }
}

void GridCrossSectionFunction::Fill(SgFaceSet *faceSet, const int *ring, int count, int orientation,
                                    const Vec3 &centre)
{
    const int w = m_iWidth;
    const int d = m_iDepth;
    // The ring must have exactly 2*(w+d) points; for example, w 3 and d 2 need 10.
    if (w < 1 || d < 1 || count != 2 * (w + d)) {
        CrossSectionFunction::Fill(faceSet, ring, count, orientation, centre);
        return;
    }
    // table[b * (w + 1) + a]: column a along the width, row b along the depth.
    std::vector<int> table(size_t(w + 1) * size_t(d + 1), -1);
    auto cell = [&](int a, int b) -> int & { return table[size_t(b) * size_t(w + 1) + size_t(a)]; };
    // The ring runs along the bottom row, up the right column, back along the top row and down the
    // left column; with w 3 and d 2, corner (3,2) is ring[5] and corner (0,2) is ring[8].
    for (int a = 0; a <= w; ++a) {
        cell(a, 0) = ring[a];
        cell(a, d) = ring[2 * w + d - a];
    }
    for (int b = 0; b <= d; ++b) {
        cell(w, b) = ring[w + b];
        cell(0, b) = ring[(2 * w + 2 * d - b) % count];
    }
    const Vec3 p00 = faceSet->m_vertices.GetValue(cell(0, 0));
    const Vec3 p10 = faceSet->m_vertices.GetValue(cell(w, 0));
    const Vec3 p11 = faceSet->m_vertices.GetValue(cell(w, d));
    const Vec3 p01 = faceSet->m_vertices.GetValue(cell(0, d));
    // Interior points are blended from the four corner positions only, with u = a/w and v = b/d.
    for (int b = 1; b < d; ++b) {
        const double v = double(b) / d;
        for (int a = 1; a < w; ++a) {
            const double u = double(a) / w;
            const Vec3 p = Interpolate(Interpolate(p00, p10, u), Interpolate(p01, p11, u), v);
            cell(a, b) = AppendVertex(faceSet, p);
        }
    }
    // There is one quad per cell; for example, w 3 and d 2 give 6.
    for (int b = 0; b < d; ++b) {
        for (int a = 0; a < w; ++a) {
            const int quad[4] = {cell(a, b), cell(a + 1, b), cell(a + 1, b + 1), cell(a, b + 1)};
            InsertOriented(faceSet, quad, 4, orientation);
        }
    }
}
