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
#include <optional>
#include <vector>

#include "utilities/math/Vec3f.h"
#include "engine/core/NodaraExport.h"

class NODARA_API GLCoverage {
public:
    // From the matrices as GL holds them (column by column) and the viewport
    // (x, y, width, height).
    GLCoverage(const GLfloat modelview[16], const GLfloat projection[16], const GLint viewport[4]);

    // The current draw's mapping, or nothing where leaving triangles out
    // could change what GL does: a display list being compiled (it is
    // called again under other views), selection or feedback (they report
    // primitives, not pixels), polygons drawn as lines or points, smoothed
    // polygons or multisampling (they colour pixels a triangle covers only
    // in part), a shader program (it places the corners itself).
    static std::optional<GLCoverage> Current();

    // Whether the renderer GL names rasterises on the processor, where
    // setting up triangles that colour nothing costs what drawing costs. A
    // graphics card sets them up for next to nothing, and draws whole
    // meshes from the display lists it keeps better than a frame that
    // leaves triangles out first.
    static bool RasterisesInSoftware(const char *renderer);

    // Whether leaving out triangles pays for a mesh of `triangles` within
    // the box, and is sure: every corner of the box lies in front of the
    // eye, and the triangles outnumber the pixels the box spans (most of
    // them then fall between the pixel centres). Keep then takes the
    // mesh's points.
    bool Frame(const Vec3f &low, const Vec3f &high, std::size_t triangles);

    // Where a point lands, as the whole numbers (pixel centres) around it:
    // the greatest at or below its farthest reach and the least at or
    // above its nearest, along each axis.
    struct WindowPoint {
        int floorX;
        int ceilX;
        int floorY;
        int ceilY;
    };

    // The triangles (index triples into `points`, all within the box last
    // framed) that may cover a pixel centre, in their order, into `kept`;
    // `lowest` and `highest` are the least and greatest index kept;
    // `window` is room for the points' window positions. A triangle is left
    // out only when it certainly covers none: each corner is taken as
    // reaching further than the rounding of either side's arithmetic can
    // move it, and with no box framed every triangle is kept.
    void Keep(const Vec3f *points, std::size_t count, const GLuint *triangles, std::size_t corners,
              std::vector<WindowPoint> &window, std::vector<GLuint> &kept, GLuint &lowest, GLuint &highest) const;
    // The same for 16-bit triples.
    void Keep(const Vec3f *points, std::size_t count, const GLushort *triangles, std::size_t corners,
              std::vector<WindowPoint> &window, std::vector<GLuint> &kept, GLuint &lowest, GLuint &highest) const;

private:
    // The window position of a point with pixel centres on whole numbers,
    // and its clip w; false when it has none (at or behind the eye, too far
    // out, or not finite).
    bool ToWindow(const Vec3f &point, double &x, double &y, double &w) const;
    template <class Index>
    void KeepTriples(const Vec3f *points, std::size_t count, const Index *triangles, std::size_t corners,
                     std::vector<WindowPoint> &window, std::vector<GLuint> &kept, GLuint &lowest,
                     GLuint &highest) const;

    // Object to clip coordinates, column by column, and the sums of the
    // magnitudes of the terms that make each entry.
    double m_toClip[16];
    double m_magnitude[16];
    double m_viewport[4];
    // The box last framed: how far beyond our mapping of its points GL's
    // may land.
    bool m_framed = false;
    // The framed box's window rectangle, reached as far as its corners may
    // land, holds no pixel centre: none of its triangles can colour one.
    bool m_coversNothing = false;
    double m_reachX = 0.0;
    double m_reachY = 0.0;
};
