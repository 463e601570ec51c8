#pragma once
// Which triangles of a draw can colour a pixel at all. GL colours a pixel
// only where a triangle covers the pixel's centre, so a triangle whose
// window rectangle holds no centre draws nothing, wherever it is drawn and
// in whatever order. A finely tessellated object far from the eye is mostly
// such triangles: a sphere a few pixels across is two thousand of them, of
// which a few dozen touch a centre, and a software rasteriser spends most of
// a crowded scene's frame setting up the rest. Leaving them out before the
// draw gives the same pixels for a fraction of that work.
#include <GL/gl.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "utilities/math/Vec3f.h"
#include "engine/core/NodaraExport.h"

class NODARA_API GLCoverage {
public:
    // How far a rasteriser whose grid is not known may move a corner as it
    // snaps it to its grid, with room to spare: grids of a 16th of a pixel
    // move a corner by a 32nd at most.
    static constexpr double kCoarseSnapping = 1.0 / 16.0;

    // From the matrices as GL holds them (column by column), the viewport
    // (x, y, width, height) and how far the rasteriser may move a corner
    // as it snaps it (Snapping).
    GLCoverage(const GLfloat modelview[16], const GLfloat projection[16], const GLint viewport[4],
               double snapping = kCoarseSnapping);

    // The current draw's mapping, or nothing where leaving triangles out
    // could change what GL does: a display list being compiled (it is
    // called again under other views), selection or feedback (they report
    // primitives, not pixels), polygons drawn as lines or points, smoothed
    // polygons or multisampling (they colour pixels a triangle covers only
    // in part), a shader program (it places the corners itself).
    static std::optional<GLCoverage> Current(double snapping = kCoarseSnapping);

    // Whether the renderer GL names rasterises on the processor, where
    // setting up triangles that colour nothing costs what drawing costs. A
    // graphics card sets them up for next to nothing, and draws whole
    // meshes from the display lists it keeps better than a frame that
    // leaves triangles out first.
    static bool RasterisesInSoftware(const char *renderer);
    // How far the renderer GL names may move a corner as it snaps it, with
    // room to spare. The margin decides how many triangles of a mesh a
    // pixel or two across are kept: with a 16th of a pixel, a sphere of
    // two thousand triangles keeps dozens around each centre it covers.
    static double Snapping(const char *renderer);
    // The boxes of groups of triangles (and of groups of groups) tested
    // against the pixel centres on this thread so far: the work of the
    // grouped Keep is the difference across it.
    static std::uint64_t BoxesTestedOnThisThread();
    // The points mapped to the window on this thread so far.
    static std::uint64_t PointsMappedOnThisThread();
    // The Keeps given groups that looked at the groups, on this thread so
    // far (the others looked at the triangles one by one).
    static std::uint64_t GroupedKeepsOnThisThread();

    // Whether leaving out triangles pays for a mesh of `triangles` within
    // the box, and is sure: every corner of the box lies in front of the
    // eye, and the triangles outnumber the pixels the box spans (most of
    // them then fall between the pixel centres). Keep then takes the
    // mesh's points.
    bool Frame(const Vec3f &low, const Vec3f &high, std::size_t triangles);

    // Where a point lands, as the whole numbers (pixel centres) around it:
    // the greatest at or below its farthest reach and the least at or
    // above its nearest, along each axis; and the position itself.
    struct WindowPoint {
        int floorX;
        int ceilX;
        int floorY;
        int ceilY;
        double x;
        double y;
    };

    // The triangles (index triples into `points`, all within the box last
    // framed) that may cover a pixel centre, in their order, into `kept`;
    // `lowest` and `highest` are the least and greatest index kept;
    // `window` is room for the points' window positions. A triangle is left
    // out only when it certainly covers none: each corner is taken as
    // reaching further than the rounding of either side's arithmetic can
    // move it, and with no box framed every triangle is kept. A triangle
    // whose rectangle holds a centre is looked at closer: the centres in its
    // rectangle are tested against its sides, each side moved out as far as
    // its corners reach.
    void Keep(const Vec3f *points, std::size_t count, const GLuint *triangles, std::size_t corners,
              std::vector<WindowPoint> &window, std::vector<GLuint> &kept, GLuint &lowest, GLuint &highest) const;
    // The same for 16-bit triples.
    void Keep(const Vec3f *points, std::size_t count, const GLushort *triangles, std::size_t corners,
              std::vector<WindowPoint> &window, std::vector<GLuint> &kept, GLuint &lowest, GLuint &highest) const;

    // A mesh's triangles in groups of neighbours, made once per mesh. A
    // group whose box falls between pixel centres under a view is passed
    // over whole, none of its points mapped: of a crowd of small meshes,
    // most of each mesh's groups do.
    class NODARA_API Groups {
    public:
        // The most triangles of a group.
        static constexpr std::size_t kTriangles = 8;
        // The groups of a tile: neighbouring groups under one box, passed
        // over together where that box falls between pixel centres. A mesh
        // a pixel or two across has a few centres within its reach, so most
        // of its groups' boxes miss them, and so do most tiles'.
        static constexpr std::size_t kGroupsPerTile = 4;
        Groups() = default;
        // From the index triples of a mesh of `count` points; groups are
        // cut along the longest side of their triangles' middles.
        Groups(const Vec3f *points, std::size_t count, const GLuint *triangles, std::size_t corners);
        Groups(const Vec3f *points, std::size_t count, const GLushort *triangles, std::size_t corners);
        bool empty() const { return m_groups.empty(); }
        std::size_t size() const { return m_groups.size(); }

    private:
        friend class GLCoverage;
        template <class Index>
        void Make(const Vec3f *points, std::size_t count, const Index *triangles, std::size_t corners);
        struct Group {
            // The box, as its middle and half its extent along each axis.
            Vec3f middle;
            Vec3f half;
            std::uint32_t firstPoint;
            std::uint32_t points;
            std::uint32_t firstTriangle;
            std::uint32_t triangles;
        };
        std::vector<Group> m_groups;
        // Each group's points, as the mesh's indices.
        std::vector<GLuint> m_points;
        // Each group's triangles, as corners among its own points.
        std::vector<std::uint8_t> m_corners;
        // The number in the mesh of each group's triangles.
        std::vector<GLuint> m_numbers;
        // Triangles with a corner outside the mesh: always kept.
        std::vector<GLuint> m_unmapped;
        // Runs of neighbouring groups, each under a box holding theirs.
        struct Tile {
            Vec3f middle;
            Vec3f half;
            std::uint32_t firstGroup;
            std::uint32_t groups;
        };
        std::vector<Tile> m_tiles;
    };

    // Keep, passing over the groups whose boxes fall between pixel centres;
    // the same triangles are kept, in the same order. Where the mesh is
    // large on screen beside its groups, most of their boxes hold a centre
    // and testing them costs more than it saves: its triangles are then
    // looked at one by one, as Keep without groups does.
    void Keep(const Vec3f *points, std::size_t count, const GLuint *triangles, std::size_t corners,
              const Groups &groups, std::vector<WindowPoint> &window, std::vector<GLuint> &kept, GLuint &lowest,
              GLuint &highest) const;
    void Keep(const Vec3f *points, std::size_t count, const GLushort *triangles, std::size_t corners,
              const Groups &groups, std::vector<WindowPoint> &window, std::vector<GLuint> &kept, GLuint &lowest,
              GLuint &highest) const;

private:
    // Whether the window rectangle of the box, reached as far as its points
    // may land, holds a pixel centre (the box lies within the one framed).
    bool BoxReachesACentre(const Vec3f &middle, const Vec3f &half) const;
    // Whether looking at the groups costs less than looking at each
    // triangle, for a mesh in the box last framed.
    bool GroupsPay(const Groups &groups) const;
    // Groups pay while the square of the framed box's larger side, in
    // pixels, times this is at most their number.
    static constexpr double kGroupsPerSquarePixel = 3.5;
    template <class Index>
    void KeepGroups(const Vec3f *points, std::size_t count, const Index *triangles, std::size_t corners,
                    const Groups &groups, std::vector<WindowPoint> &window, std::vector<GLuint> &kept, GLuint &lowest,
                    GLuint &highest) const;
    // The window position of a point with pixel centres on whole numbers,
    // and its clip w; false when it has none (at or behind the eye, too far
    // out, or not finite).
    bool ToWindow(const Vec3f &point, double &x, double &y, double &w) const;
    // Whether the triangle of these corners, each moved as far as it may
    // reach, can hold one of the pixel centres in its rectangle.
    bool ReachesACentre(const WindowPoint &p, const WindowPoint &q, const WindowPoint &r) const;
    template <class Index>
    void KeepTriples(const Vec3f *points, std::size_t count, const Index *triangles, std::size_t corners,
                     std::vector<WindowPoint> &window, std::vector<GLuint> &kept, GLuint &lowest,
                     GLuint &highest) const;

    // Object to clip coordinates, column by column, and the sums of the
    // magnitudes of the terms that make each entry.
    double m_toClip[16];
    double m_magnitude[16];
    // The magnitudes of m_toClip's entries.
    double m_reachOfClip[16];
    double m_viewport[4];
    double m_snapping = kCoarseSnapping;
    // The box last framed: how far beyond our mapping of its points GL's
    // may land.
    bool m_framed = false;
    // The framed box's window rectangle, reached as far as its corners may
    // land, holds no pixel centre: none of its triangles can colour one.
    bool m_coversNothing = false;
    double m_reachX = 0.0;
    double m_reachY = 0.0;
    // The larger side of the framed box's window rectangle, in pixels.
    double m_span = 0.0;
};
