#pragma once
// The outline of a caster as its light sees it: the projected polygons of the
// caster summed as a chain of directed edges. Each polygon adds its boundary
// counter-clockwise, so an edge that two polygons share from either side
// cancels, and the winding number of what is left, at any point, is the
// number of polygons that cover the point: not zero exactly inside their
// union. A closed mesh leaves only its silhouette edges; nothing here grows
// faster than the number of polygons, and no two edges are ever intersected.
//
// A cap for the chain (a set of triangles whose boundary is the chain) closes
// the shadow volume: either a fan from one apex over the chain's edges, or
// the polygons themselves, whichever covers less area.
//
// Polygons whose chain would be long (a soup of triangles, many objects apart)
// are instead drawn into a raster of their union, which the shadow library
// projects onto the surfaces that receive shadows: that costs what drawing
// those surfaces costs, where a volume's sides and caps cost pixels in
// proportion to the chain's length.
//
// No GL here: the shadow library feeds it the feedback polygons.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/NodaraExport.h"

class NODARA_API RtsOutline {
public:
    struct Corner {
        float x;
        float y;
    };

    RtsOutline();
    ~RtsOutline();
    RtsOutline(RtsOutline &&) noexcept;
    RtsOutline &operator=(RtsOutline &&) noexcept;

    // Room for about this many triangles, so that the tables grow less often.
    void Reserve(size_t triangles);
    // One polygon of `count` corners (x, y pairs `stride` floats apart), in
    // either winding; split into a fan of triangles, each of which counts.
    // Triangles of no area add nothing. With `traced` false the polygon
    // counts in the chain and the cap but is left out of a raster (the
    // caller knows that others cover it: the far side of a closed mesh).
    void AddPolygon(const float *xy, int count, int stride = 2, bool traced = true);
    // Ends the adding: drops the cancelled edges, divides the rest by their
    // common multiplicity, and builds the cap, a fan from (apexX, apexY) when
    // that covers no more than the polygons do. `extent` is the side of the
    // square window the polygons lie in: a chain many times longer than it,
    // or whose fan would cover the window many times over, gives way to a
    // raster of the polygons' union of kTraceResolution pixels a side, and
    // the outline has no edges (0: never).
    void Finish(float apexX, float apexY, float extent = 0);

    static constexpr int kTraceResolution = 1024;

    // After Finish: the corners in use; the edges as index pairs (a, b), the
    // covered side on the left of a -> b (an edge of multiplicity m is there
    // m times); the cap as index triples, counter-clockwise.
    const std::vector<Corner> &Corners() const { return m_corners; }
    const std::vector<uint32_t> &Sides() const { return m_sides; }
    const std::vector<uint32_t> &Cap() const { return m_cap; }
    // How many triangles were added, and whether the cap is the apex fan.
    size_t TriangleCount() const { return m_triangleCount; }
    // How many triangles the raster was drawn from (0 unless traced).
    size_t TracedTriangleCount() const { return m_tracedCount; }
    bool CapIsFan() const { return m_capIsFan; }
    // Whether the outline gave way to the raster.
    bool IsTraced() const { return m_traced; }
    // The raster of a traced outline, row by row from the window's bottom:
    // 1 where a polygon touches the pixel at all, 0 elsewhere, and 0 all
    // round its border (so that what lies beyond the window is uncovered).
    const std::vector<uint8_t> &Raster() const { return m_raster; }
    std::vector<uint8_t> TakeRaster() { return std::move(m_raster); }

    // The winding number of the chain about a point (tests and checks).
    int WindingAt(double x, double y) const;

private:
    class Table;

    uint32_t CornerIndex(float x, float y);
    void AddEdge(uint32_t from, uint32_t to);
    // The cap as a fan from the apex over the sides.
    void AddFan(const Corner &apex);
    // The union of the triangles drawn into the raster.
    void Trace(float extent);

    std::vector<Corner> m_corners;
    std::vector<uint32_t> m_triangles;
    std::vector<uint32_t> m_sides;
    std::vector<uint32_t> m_cap;
    std::vector<uint8_t> m_raster;
    // One per triangle once any is left out of a raster: 1 for those.
    std::vector<uint8_t> m_untraced;
    std::unique_ptr<Table> m_cornerTable;
    std::unique_ptr<Table> m_edgeTable;
    double m_triangleArea = 0;
    size_t m_triangleCount = 0;
    size_t m_tracedCount = 0;
    bool m_capIsFan = false;
    bool m_traced = false;
};
