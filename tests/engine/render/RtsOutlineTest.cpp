// The outline of projected polygons as a chain of edges: its winding number
// counts the polygons over a point, whatever their winding and however they
// overlap, shared edges cancel, and the cap it chooses closes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "engine/render/RtsOutline.h"

namespace {

using Polygon = std::vector<float>; // x, y pairs

struct Probe {
    float x;
    float y;
    int covered; // polygons over the point
};

// The cap as a sum of triangles: how many of them wind about the point,
// counted with their sign. It closes the chain exactly when this is the
// chain's own winding number everywhere.
int CapWindingAt(const RtsOutline &outline, double x, double y)
{
    const auto &c = outline.Corners();
    const auto &cap = outline.Cap();
    int winding = 0;
    for (size_t t = 0; t + 2 < cap.size(); t += 3) {
        const RtsOutline::Corner &a = c[cap[t]], &b = c[cap[t + 1]], &d = c[cap[t + 2]];
        auto side = [&](const RtsOutline::Corner &p, const RtsOutline::Corner &q) {
            return (double(q.x) - p.x) * (y - p.y) - (x - p.x) * (double(q.y) - p.y);
        };
        const double s1 = side(a, b), s2 = side(b, d), s3 = side(d, a);
        if (s1 > 0 && s2 > 0 && s3 > 0)
            ++winding;
        else if (s1 < 0 && s2 < 0 && s3 < 0)
            --winding;
    }
    return winding;
}

RtsOutline Outline(const std::vector<Polygon> &polygons, float apexX = 0.5f, float apexY = 0.5f)
{
    RtsOutline outline;
    for (const Polygon &p : polygons)
        outline.AddPolygon(p.data(), int(p.size() / 2));
    outline.Finish(apexX, apexY);
    return outline;
}

// A ring of `segments` quads between two circles, every other one wound the
// other way when `alternate` is set, as a mesh's faces come out of feedback.
std::vector<Polygon> Ring(int segments, float inner, float outer, bool alternate)
{
    std::vector<Polygon> quads;
    for (int i = 0; i < segments; ++i) {
        const double a0 = 2 * M_PI * i / segments, a1 = 2 * M_PI * ((i + 1) % segments) / segments;
        Polygon q = {float(inner * std::cos(a0)), float(inner * std::sin(a0)), float(outer * std::cos(a0)),
                     float(outer * std::sin(a0)), float(outer * std::cos(a1)), float(outer * std::sin(a1)),
                     float(inner * std::cos(a1)), float(inner * std::sin(a1))};
        if (alternate && i % 2) {
            Polygon r;
            for (size_t k = q.size(); k >= 2; k -= 2)
                r.insert(r.end(), {q[k - 2], q[k - 1]});
            q = r;
        }
        quads.push_back(q);
    }
    return quads;
}

} // namespace

TEST(RtsOutlineTest, WindingCountsThePolygonsOverAPoint)
{
    const Polygon ccw = {0, 0, 4, 0, 0, 4};
    const Polygon cw = {0, 0, 0, 4, 4, 0};
    const Polygon farTriangle = {10, 10, 12, 10, 10, 12};
    const Polygon squareHalfA = {0, 0, 2, 0, 2, 2};
    const Polygon squareHalfB = {0, 0, 2, 2, 0, 2};
    const Polygon flat = {0, 0, 1, 1, 2, 2};
    const Polygon negativeZero = {-0.0f, 0, 4, 0, 0, 4};
    struct Case {
        const char *what;
        std::vector<Polygon> polygons;
        size_t sides; // edges left after cancelling
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        {"one triangle, counter-clockwise", {ccw}, 3, {{1, 1, 1}, {3, 3, 0}}},
        {"one triangle, clockwise", {cw}, 3, {{1, 1, 1}, {3, 3, 0}}},
        {"two halves of a square share their diagonal", {squareHalfA, squareHalfB}, 4, {{1.5f, 0.5f, 1}, {0.5f, 1.5f, 1}, {3, 1, 0}}},
        // A face toward the light and one away over the same place: the
        // closed surface's edges run twice and are halved.
        {"a face and its back", {ccw, cw}, 3, {{1, 1, 1}, {5, 5, 0}}},
        {"overlapping faces count twice", {ccw, {1, 1, 5, 1, 1, 5}}, 6, {{0.5f, 0.5f, 1}, {1.5f, 1.5f, 2}, {4, 1.5f, 1}}},
        {"apart", {ccw, farTriangle}, 6, {{1, 1, 1}, {10.5f, 10.5f, 1}, {6, 6, 0}}},
        {"a triangle of no area adds nothing", {flat}, 0, {{1, 1, 0}}},
        {"minus zero is zero", {ccw, {0, 0, 0, 4, 4, 0}, negativeZero}, 3, {{1, 1, 1}}},
    };
    for (const Case &c : cases) {
        const RtsOutline outline = Outline(c.polygons);
        EXPECT_EQ(outline.Sides().size() / 2, c.sides) << c.what;
        for (const Probe &p : c.probes) {
            const int winding = outline.WindingAt(p.x, p.y);
            EXPECT_EQ(winding != 0, p.covered != 0) << c.what << " at (" << p.x << ", " << p.y << ")";
            EXPECT_GE(winding, 0) << c.what;
            EXPECT_EQ(CapWindingAt(outline, p.x, p.y), winding) << c.what << ": the cap closes the chain at ("
                                                              << p.x << ", " << p.y << ")";
        }
    }
}

// A ring's faces in any windings (a mesh seen from either side, or both
// sides at once as a closed surface gives them) leave the two circles and
// the hole uncovered; only the circles' edges are left.
TEST(RtsOutlineTest, RingLeavesItsTwoCirclesAndTheHole)
{
    struct Case {
        const char *what;
        bool alternate;
        bool twice; // the faces again, reversed: a closed band
    };
    const Case cases[] = {{"one winding", false, false}, {"alternating windings", true, false}, {"closed", false, true}};
    for (const Case &c : cases) {
        std::vector<Polygon> polygons = Ring(64, 1, 2, c.alternate);
        if (c.twice) {
            for (const Polygon &q : Ring(64, 1, 2, true))
                polygons.push_back(q);
        }
        const RtsOutline outline = Outline(polygons, 1.5f, 0);
        EXPECT_EQ(outline.Sides().size() / 2, 128u) << c.what;
        const Probe probes[] = {{0, 0, 0}, {1.5f, 0.01f, 1}, {-1.5f, 0.3f, 1}, {0, -1.7f, 1}, {2.5f, 0, 0}};
        for (const Probe &p : probes) {
            const int winding = outline.WindingAt(p.x, p.y);
            EXPECT_EQ(winding != 0, p.covered != 0) << c.what << " at (" << p.x << ", " << p.y << ")";
            EXPECT_EQ(CapWindingAt(outline, p.x, p.y), winding) << c.what;
        }
    }
}

// The cap is what covers less: the polygons themselves for a scatter of
// small ones (whose outline is all their edges) or one layer of faces, a fan
// from the apex for a closed surface, whose every point is covered twice.
TEST(RtsOutlineTest, CapCoversTheLesserArea)
{
    std::vector<Polygon> scatter;
    for (int i = 0; i < 20; ++i) {
        const float x = float(i % 5) * 10, y = float(i / 5) * 10;
        scatter.push_back({x, y, x + 1, y, x, y + 1});
    }
    const RtsOutline sparse = Outline(scatter, 25, 20);
    EXPECT_FALSE(sparse.CapIsFan());
    EXPECT_EQ(sparse.Cap().size(), 3 * scatter.size());
    EXPECT_EQ(CapWindingAt(sparse, 0.2, 0.2), 1);

    // The fan over both circles covers the hole too (twice, with opposite
    // signs): more than the ring's own faces.
    const RtsOutline open = Outline(Ring(64, 1, 2, false), 0, 0);
    EXPECT_FALSE(open.CapIsFan());
    EXPECT_EQ(open.TriangleCount(), 128u);

    std::vector<Polygon> band = Ring(64, 1, 2, false);
    for (const Polygon &q : Ring(64, 1, 2, true))
        band.push_back(q);
    const RtsOutline closed = Outline(band, 0, 0);
    EXPECT_TRUE(closed.CapIsFan());
    EXPECT_EQ(closed.Cap().size(), 3 * closed.Sides().size() / 2);
}

// Polygons that cover one another by the thousand leave every edge in the
// chain, and a volume's sides cost pixels in proportion to its length: such
// an outline gives way to a raster of the union, which covers every pixel a
// polygon touches (a sliver narrower than a pixel too) and leaves its border
// uncovered.
TEST(RtsOutlineTest, ScatterOfOverlappingPolygonsGivesWayToARasterOfTheirUnion)
{
    const float extent = 4096;
    RtsOutline outline;
    // A disc of radius 1200 about the centre, filled with 4000 overlapping
    // triangles, and one thin sliver far from it, narrower than a pixel of
    // the raster.
    unsigned seed = 7;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return double((seed >> 8) & 0xffff) / 65535.0;
    };
    for (int i = 0; i < 4000; ++i) {
        const double angle = 2 * M_PI * next(), radius = 1100 * std::sqrt(next());
        const float cx = float(2048 + radius * std::cos(angle)), cy = float(2048 + radius * std::sin(angle));
        const Polygon t = {cx - 100, cy - 60, cx + 100, cy - 60, cx, cy + 100};
        outline.AddPolygon(t.data(), 3);
    }
    const Polygon sliver = {300, 300, 900, 300.5f, 300, 301};
    outline.AddPolygon(sliver.data(), 3);
    // One that runs out of the window over its corner.
    const Polygon beyond = {4000, 4000, 5000, 4000, 4000, 5000};
    outline.AddPolygon(beyond.data(), 3);
    outline.Finish(2048, 2048, extent);
    ASSERT_TRUE(outline.IsTraced());
    EXPECT_TRUE(outline.Sides().empty());
    EXPECT_TRUE(outline.Cap().empty());
    const int size = RtsOutline::kTraceResolution;
    const std::vector<uint8_t> &raster = outline.Raster();
    ASSERT_EQ(raster.size(), size_t(size) * size);
    auto coveredAt = [&](float x, float y) {
        const int column = int(x / extent * size), row = int(y / extent * size);
        return raster[size_t(row) * size + size_t(column)] != 0;
    };
    const Probe probes[] = {
        {2050.3f, 2047.1f, 1}, {2948.3f, 2049.7f, 1}, {2049.1f, 1047.3f, 1}, // inside the disc
        {3548.3f, 2050.1f, 0}, {101.3f, 3999.1f, 0},                         // outside everything
        {600.3f, 300.4f, 1},                                                 // the sliver
        {4010.f, 4010.f, 1},                                                 // the corner's triangle
        {4094.f, 4050.f, 0},                                                 // ... but not the border
    };
    for (const Probe &p : probes)
        EXPECT_EQ(coveredAt(p.x, p.y), p.covered != 0) << "at (" << p.x << ", " << p.y << ")";
    for (int i = 0; i < size; ++i) {
        ASSERT_EQ(raster[size_t(i)] | raster[size_t(size - 1) * size + size_t(i)], 0) << "border row, column " << i;
        ASSERT_EQ(raster[size_t(i) * size] | raster[size_t(i) * size + size_t(size - 1)], 0) << "border column, row " << i;
    }

    // Thin strips around the apex, far from it, whose chain is not long
    // (six and a half times the window's side): their fan would still cover
    // the window more than once over.
    RtsOutline strips;
    for (int i = 0; i < 50; ++i) {
        const double angle = 2 * M_PI * i / 50, along = 260.0 / 1640;
        auto at = [&](double radius, double turn) {
            return std::make_pair(float(2048 + radius * std::cos(angle + turn)),
                                  float(2048 + radius * std::sin(angle + turn)));
        };
        const auto a = at(1640, 0), b = at(1640, along), c = at(1644, along), d = at(1644, 0);
        const Polygon strip = {a.first, a.second, b.first, b.second, c.first, c.second, d.first, d.second};
        strips.AddPolygon(strip.data(), 4);
    }
    strips.Finish(2048, 2048, extent);
    EXPECT_TRUE(strips.IsTraced());

    // A mesh's outline is short and stays exact.
    const RtsOutline ring = Outline(Ring(64, 1000, 1500, false), 2048, 2048);
    EXPECT_FALSE(ring.IsTraced());
}

namespace {

// Whether the closed triangle and the closed square [x0, x1] x [y0, y1]
// meet: no side of either separates them.
bool TriangleTouchesSquare(const double (&t)[3][2], double x0, double y0, double x1, double y1)
{
    const double square[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    auto apart = [&](double nx, double ny) {
        double lowT = HUGE_VAL, highT = -HUGE_VAL, lowS = HUGE_VAL, highS = -HUGE_VAL;
        for (const auto &p : t) {
            lowT = std::min(lowT, nx * p[0] + ny * p[1]);
            highT = std::max(highT, nx * p[0] + ny * p[1]);
        }
        for (const auto &p : square) {
            lowS = std::min(lowS, nx * p[0] + ny * p[1]);
            highS = std::max(highS, nx * p[0] + ny * p[1]);
        }
        return highT < lowS || highS < lowT;
    };
    if (apart(1, 0) || apart(0, 1))
        return false;
    for (int k = 0; k < 3; ++k) {
        const auto &a = t[k], &b = t[(k + 1) % 3];
        if (apart(b[1] - a[1], a[0] - b[0]))
            return false;
    }
    return true;
}

} // namespace

// The raster of a traced outline covers exactly the pixels that some
// triangle touches, for triangles of every kind: thinner than a pixel, a
// pixel wide, long and flat (a side along a row or a column), tall, across
// the window's edge, and large; generated, of sizes of their own.
TEST(RtsOutlineTest, TracedRasterCoversEveryPixelATriangleTouchesAndNoOther)
{
    const float extent = 1024; // a pixel a unit
    const int size = RtsOutline::kTraceResolution;
    unsigned seed = 11;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return double((seed >> 8) & 0xffff) / 65535.0;
    };
    std::vector<std::array<std::array<double, 2>, 3>> triangles;
    const double reaches[] = {0.3, 1.0, 4.0, 30.0, 100.0};
    for (int i = 0; i < 600; ++i) {
        const double reach = reaches[i % 5] * (0.5 + next());
        const double cx = -20 + 1064 * next(), cy = -20 + 1064 * next();
        std::array<std::array<double, 2>, 3> t;
        for (auto &p : t)
            p = {cx + reach * (2 * next() - 1), cy + reach * (2 * next() - 1)};
        if (i % 7 == 0) // a side along a row
            t[1][1] = t[0][1];
        if (i % 11 == 0) // a side along a column
            t[2][0] = t[0][0];
        if (i % 13 == 0) // long and thin
            t[1] = {t[0][0] + 200, t[0][1] + 0.2};
        triangles.push_back(t);
    }
    RtsOutline outline;
    for (const auto &t : triangles) {
        const float xy[6] = {float(t[0][0]), float(t[0][1]), float(t[1][0]),
                             float(t[1][1]), float(t[2][0]), float(t[2][1])};
        outline.AddPolygon(xy, 3);
    }
    outline.Finish(512, 512, extent);
    ASSERT_TRUE(outline.IsTraced());
    const std::vector<uint8_t> &raster = outline.Raster();
    ASSERT_EQ(raster.size(), size_t(size) * size);

    std::vector<uint8_t> expected(size_t(size) * size, 0);
    for (const auto &t : triangles) {
        // As they were handed over, in floats; one of no area adds nothing.
        double c[3][2];
        for (int k = 0; k < 3; ++k)
            for (int j = 0; j < 2; ++j)
                c[k][j] = float(t[size_t(k)][size_t(j)]);
        if ((c[1][0] - c[0][0]) * (c[2][1] - c[0][1]) - (c[1][1] - c[0][1]) * (c[2][0] - c[0][0]) == 0)
            continue;
        const int x0 = std::max(1, int(std::floor(std::min({c[0][0], c[1][0], c[2][0]}))) - 1);
        const int x1 = std::min(size - 2, int(std::ceil(std::max({c[0][0], c[1][0], c[2][0]}))) + 1);
        const int y0 = std::max(1, int(std::floor(std::min({c[0][1], c[1][1], c[2][1]}))) - 1);
        const int y1 = std::min(size - 2, int(std::ceil(std::max({c[0][1], c[1][1], c[2][1]}))) + 1);
        for (int row = y0; row <= y1; ++row)
            for (int column = x0; column <= x1; ++column)
                if (TriangleTouchesSquare(c, column, row, column + 1, row + 1))
                    expected[size_t(row) * size + size_t(column)] = 1;
    }
    // (No corner or side of these lies exactly on a pixel's border, where
    // a touch at one point may be counted either way.)
    int differing = 0;
    for (size_t i = 0; i < raster.size(); ++i)
        differing += (raster[i] != 0) != (expected[i] != 0);
    EXPECT_EQ(differing, 0);
}

// Boxes turned every way, seen from along z, each a closed mesh wound one
// way: the triangles that turn one way in the window cover the whole outline,
// so a raster drawn from them alone is the raster of all, from half the
// triangles; the chain and the count of triangles are those of all.
TEST(RtsOutlineTest, ClosedMeshesAreTracedFromTheTrianglesFacingOneWay)
{
    unsigned seed = 3;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return double((seed >> 8) & 0xffff) / 65535.0;
    };
    // A box's faces, corners in turn, clockwise seen from outside (corner
    // bits: x, y, z).
    static constexpr int kFaces[6][4] = {{4, 6, 7, 5}, {1, 5, 7, 3}, {0, 2, 6, 4},
                                         {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 1, 3, 2}};
    std::vector<std::array<float, 6>> triangles;
    for (int b = 0; b < 300; ++b) {
        const double half[3] = {2 + 20 * next(), 2 + 20 * next(), 0.5 + 20 * next()};
        const double centre[2] = {60 + 900 * next(), 60 + 900 * next()};
        // A turn about a random axis (Rodrigues), mirrored for every third.
        double axis[3] = {next() - 0.5, next() - 0.5, next() - 0.5};
        const double length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
        for (double &a : axis)
            a /= length;
        const double angle = 6.28 * next(), c = std::cos(angle), s = std::sin(angle);
        const double mirror = b % 3 == 0 ? -1 : 1;
        float corner[8][2];
        for (int k = 0; k < 8; ++k) {
            const double p[3] = {mirror * ((k & 1) ? half[0] : -half[0]), (k & 2) ? half[1] : -half[1],
                                 (k & 4) ? half[2] : -half[2]};
            const double along = axis[0] * p[0] + axis[1] * p[1] + axis[2] * p[2];
            const double cross[3] = {axis[1] * p[2] - axis[2] * p[1], axis[2] * p[0] - axis[0] * p[2],
                                     axis[0] * p[1] - axis[1] * p[0]};
            for (int j = 0; j < 2; ++j)
                corner[k][j] = float(centre[j] + p[j] * c + cross[j] * s + axis[j] * along * (1 - c));
        }
        for (const auto &face : kFaces)
            for (int t = 1; t < 3; ++t)
                triangles.push_back({corner[face[0]][0], corner[face[0]][1], corner[face[t]][0], corner[face[t]][1],
                                     corner[face[t + 1]][0], corner[face[t + 1]][1]});
    }
    RtsOutline all, oneWay;
    size_t facing = 0;
    for (const auto &t : triangles) {
        const double turn = (double(t[2]) - t[0]) * (double(t[5]) - t[1]) - (double(t[3]) - t[1]) * (double(t[4]) - t[0]);
        all.AddPolygon(t.data(), 3);
        oneWay.AddPolygon(t.data(), 3, 2, turn > 0);
        facing += turn > 0;
    }
    all.Finish(512, 512, 1024);
    oneWay.Finish(512, 512, 1024);
    ASSERT_TRUE(all.IsTraced());
    ASSERT_TRUE(oneWay.IsTraced());
    EXPECT_EQ(oneWay.TriangleCount(), all.TriangleCount());
    EXPECT_EQ(all.TracedTriangleCount(), all.TriangleCount());
    EXPECT_EQ(oneWay.TracedTriangleCount(), facing);
    EXPECT_LE(facing, all.TriangleCount() / 2 + 300) << "about half of each box";
    const std::vector<uint8_t> &a = all.Raster(), &b = oneWay.Raster();
    ASSERT_EQ(a.size(), b.size());
    size_t covered = 0, differing = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        covered += a[i] != 0;
        differing += (a[i] != 0) != (b[i] != 0);
    }
    EXPECT_GT(covered, size_t(10000));
    EXPECT_EQ(differing, 0u);

    // Not traced, the chain is the same whichever are marked.
    const Polygon square = {0, 0, 10, 0, 10, 10, 0, 10};
    RtsOutline plain, marked;
    plain.AddPolygon(square.data(), 4);
    marked.AddPolygon(square.data(), 4, 2, false);
    plain.Finish(5, 5, 1024);
    marked.Finish(5, 5, 1024);
    EXPECT_FALSE(marked.IsTraced());
    EXPECT_EQ(marked.Sides(), plain.Sides());
    EXPECT_EQ(marked.Cap(), plain.Cap());
}
