/*
 * Turns one character of an installed font into planar outer boundaries with their holes, placed
 * at a pen that then moves on by the glyph's advance. Prepare opens the font once, on first use.
 * Glyph serves outlines from two maps (found and missing glyphs) or asks the source.
 * CharacterOutline flattens each contour's lines and quadratic splines into a polygon, nests the
 * polygons by area and containment, and copies them into the caller's array. Atomic counters
 * record fonts opened and glyphs asked across every instance.
 */
#include "engine/nodes/geometry/SgSysFont.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

#include "engine/nodes/geometry/GeometryLog.h"
#include "platform/SgDiagnostics.h"

namespace {

std::atomic<long long> s_fontsOpened{0};
std::atomic<long long> s_glyphsAsked{0};

struct Contour {
    CPolygon polygon;
    // sign is the sign of the same trapezoid sum: +1, -1, or 0 for a degenerate loop.
    double area = 0.0; // |twice the signed area|
    int sign = 0;
};

// children are smaller contours whose first point lies inside this one; root turns false once a
// containing contour is found.
struct TreeNode {
    int contour = -1;
    std::vector<int> children;
    bool root = true;
};

// Appends the loop's points, reversed when asked, so that every outer boundary comes out with a
// positive sum and every hole with a negative one.
void CopyLoop(const CPolygon &from, bool reversed, HoledPolygon &to)
{
    const std::vector<Vec3> &p = from.GetPoints();
    if (reversed)
        for (auto it = p.rbegin(); it != p.rend(); ++it)
            to.AddPoint(*it);
    else
        for (const Vec3 &q : p)
            to.AddPoint(q);
}

} // namespace

// A null face becomes empty; nothing is opened until Prepare.
SgSysFont::SgSysFont(const char *face, int height, int weight, bool italic, int charset)
{
    m_request.face = face ? face : "";
    m_request.height = height;
    m_request.weight = weight;
    m_request.italic = italic;
    m_request.charset = charset;
}

SgSysFont::~SgSysFont() = default;

long long SgSysFont::FontsOpened()
{
    return s_fontsOpened.load();
}

long long SgSysFont::GlyphsAsked()
{
    return s_glyphsAsked.load();
}

std::string SgSysFont::FamilyName() const
{
    return m_source ? m_source->FamilyName() : std::string();
}

// Only the first call tries to open the font; later calls just report whether a source exists, so
// a failed open is neither retried nor reported twice.
bool SgSysFont::Prepare()
{
    if (!m_bNeedsCreating)
        return m_source != nullptr;
    m_bNeedsCreating = false;
    if (m_request.height <= 0) {
        GeometryLog(ReportMngr::LEVEL_WARN, "Font height %d is not positive; 1000 is used", m_request.height);
        m_request.height = 1000;
    }
    std::string note;
    // Counted before the attempt, so failed opens count as well.
    ++s_fontsOpened;
    m_source = OpenGlyphSource(m_request, note);
    if (!m_source) {
        GeometryLog(ReportMngr::LEVEL_ERROR, "%s", note.c_str());
        SgDiagTellUser(SgDiagLevel::Warning, "Geometry", "Font creation failed!", "Error");
        return false;
    }
    if (!note.empty())
        GeometryLog(ReportMngr::LEVEL_WARN, "%s", note.c_str());
    return true;
}

// The cast keeps bytes past 127 from turning negative before the charset lookup.
int SgSysFont::CharOutline(char c, int curveSteps, HoledPolygon *out, int capacity)
{
    return CharacterOutline(CharsetToUnicode(static_cast<unsigned char>(c), m_request.charset), curveSteps, out,
                            capacity);
}

// A returned pointer into m_glyphs stays valid as the map grows, since unordered_map never moves
// its elements. Missing glyphs are kept too, so their advance is copied out again on later calls.
const GlyphOutline *SgSysFont::Glyph(unsigned character, GlyphOutline &missing)
{
    if (auto found = m_glyphs.find(character); found != m_glyphs.end())
        return &found->second;
    if (auto found = m_missing.find(character); found != m_missing.end()) {
        missing = found->second;
        return nullptr;
    }
    GlyphOutline glyph;
    ++s_glyphsAsked;
    const bool ok = m_source->CharacterOutline(character, glyph);
    // Past the bound (a text of thousands of distinct characters) glyphs
    // are asked for each time rather than kept without end.
    const bool keep = m_glyphs.size() + m_missing.size() < kMaxKeptGlyphs;
    if (!ok) {
        missing = glyph;
        if (keep)
            m_missing.emplace(character, glyph);
        return nullptr;
    }
    // Past the bound, a found glyph lives only in the caller's `missing`, so the pointer refers to
    // it and lasts as long as that object does.
    if (!keep) {
        missing = glyph;
        return &missing;
    }
    return &m_glyphs.emplace(character, std::move(glyph)).first->second;
}

bool SgSysFont::Advance(unsigned character)
{
    if (!Prepare())
        return false;
    GlyphOutline missing;
    const GlyphOutline *glyph = Glyph(character, missing);
    // A glyph without an outline still has an advance, so spaces move the pen.
    const GlyphOutline &moved = glyph ? *glyph : missing;
    m_pen.x += moved.advanceX * kUnit;
    m_pen.y += moved.advanceY * kUnit;
    return true;
}

bool SgSysFont::AdvanceChar(char c)
{
    return Advance(CharsetToUnicode(static_cast<unsigned char>(c), m_request.charset));
}

int SgSysFont::CharacterOutline(unsigned character, int curveSteps, HoledPolygon *out, int capacity)
{
    if (!Prepare())
        return 0;
    GlyphOutline missing;
    const GlyphOutline *found = Glyph(character, missing);
    const GlyphOutline &glyph = found ? *found : missing;
    // The outline goes at the pen as it was before advancing. With kUnit 0.001, glyph point (500,
    // 700) at pen (2, 0, 0) lands at (2.5, 0.7, 0).
    const Vec3 pen = m_pen;
    m_pen.x += glyph.advanceX * kUnit;
    m_pen.y += glyph.advanceY * kUnit;
    if (!found)
        return 0;
    // A step count below 1 becomes 1.
    const int steps = std::max(curveSteps, 1);
    auto place = [&](double x, double y) { return Vec3(x * kUnit + pen.x, y * kUnit + pen.y, pen.z); };

    std::vector<Contour> contours;
    for (const GlyphContour &gc : glyph.contours) {
        Contour contour;
        CPolygon &poly = contour.polygon;
        std::vector<GlyphPoint> flat; // whole glyph units, for exact comparisons
        // lastIs drops a line point equal to the previous one.
        auto lastIs = [&](const GlyphPoint &p) { return !flat.empty() && flat.back() == p; };
        GlyphPoint a = gc.start;
        flat.push_back(a);
        poly.AddPoint(place(double(a.x), double(a.y)));
        for (const GlyphRun &run : gc.runs) {
            if (run.points.empty())
                continue;
            if (run.type == GlyphRun::kLine) {
                for (const GlyphPoint &p : run.points)
                    if (!lastIs(p)) {
                        flat.push_back(p);
                        poly.AddPoint(place(double(p.x), double(p.y)));
                    }
                a = run.points.back();
                continue;
            }
            if (run.type != GlyphRun::kQSpline)
                continue;
            const std::vector<GlyphPoint> &b = run.points;
            const int count = int(b.size());
            // Between two consecutive controls the implied on-curve end is their midpoint; only
            // the run's last point is a real end. For b = {(0,100), (100,100), (100,0)}, segment 0
            // ends at (50,100) and segment 1 at (100,0).
            for (int k = 0; k + 1 < count; ++k) {
                GlyphPoint cEnd;
                if (k == count - 2) {
                    cEnd = b[size_t(k) + 1];
                } else {
                    cEnd.x = (b[size_t(k)].x + b[size_t(k) + 1].x) / 2;
                    cEnd.y = (b[size_t(k)].y + b[size_t(k) + 1].y) / 2;
                }
                const GlyphPoint &B = b[size_t(k)];
                for (int j = 1; j <= steps; ++j) {
                    const double t = double(j) / steps;
                    // This is the quadratic Bézier a + 2t(B−a) + t²(a−2B+c). Each segment adds
                    // `steps` points and ends exactly on cEnd at t = 1, so a run of three points
                    // with steps 3 adds 6 points.
                    const double x = a.x + 2 * t * (B.x - a.x) + t * t * (a.x - 2.0 * B.x + cEnd.x);
                    const double y = a.y + 2 * t * (B.y - a.y) + t * t * (a.y - 2.0 * B.y + cEnd.y);
                    poly.AddPoint(place(x, y));
                    flat.push_back({std::lround(x), std::lround(y)});
                }
                a = cEnd;
            }
            // With a single point the segment loop does not run, so that point is added directly.
            if (count == 1) {
                // A run of one point is its own end.
                poly.AddPoint(place(double(b[0].x), double(b[0].y)));
                flat.push_back(b[0]);
                a = b[0];
            }
        }
        // Close on the start unless already there.
        const Vec3 start = place(double(gc.start.x), double(gc.start.y));
        const std::vector<Vec3> &pts = poly.GetPoints();
        // The loop is closed implicitly, so a last point exactly equal to the start is removed.
        if (pts.size() > 1 && pts.back() == start) {
            std::vector<Vec3> trimmed(pts.begin(), pts.end() - 1);
            poly = CPolygon(trimmed.data(), int(trimmed.size()));
        }
        const std::vector<Vec3> &q = poly.GetPoints();
        const int n = int(q.size());
        // Loops of fewer than three points are dropped and take no part in the nesting.
        if (n < 3)
            continue;
        // The trapezoid sum's magnitude is twice the area.
        double a2 = 0.0;
        for (int k = 0; k < n; ++k) {
            const Vec3 &p0 = q[size_t(k)];
            const Vec3 &p1 = q[size_t((k + 1) % n)];
            a2 += (p0.y + p1.y) * (p1.x - p0.x);
        }
        contour.area = std::fabs(a2);
        contour.sign = a2 > 0 ? 1 : (a2 < 0 ? -1 : 0);
        contours.push_back(std::move(contour));
    }

    // After the ascending sort, any container of contour i comes after it, so the first j found is
    // its smallest container. Being stable, the sort keeps equal areas in glyph order. Containment
    // is tested with point 0 only.
    std::stable_sort(contours.begin(), contours.end(),
                     [](const Contour &l, const Contour &r) { return l.area < r.area; });
    const int count = int(contours.size());
    std::vector<TreeNode> nodes(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        nodes[size_t(i)].contour = i;
    for (int i = 0; i + 1 < count; ++i) {
        const Vec3 p = contours[size_t(i)].polygon.GetPointAt(0);
        for (int j = i + 1; j < count; ++j)
            if (contours[size_t(j)].polygon.PointInside(p) != 0) {
                nodes[size_t(j)].children.push_back(i);
                nodes[size_t(i)].root = false;
                break;
            }
    }

    int filled = 0;
    bool overflow = false;
    // Depth-first, parent before children; even depths are outer
    // boundaries, odd depths holes of their parent's polygon.
    struct Item {
        int node;
        int depth;
        int target;
    };
    for (int r = 0; r < count; ++r) {
        if (!nodes[size_t(r)].root)
            continue;
        std::vector<Item> stack{{r, 0, -1}};
        while (!stack.empty()) {
            const Item item = stack.back();
            stack.pop_back();
            const Contour &contour = contours[size_t(item.node)];
            int target = item.target;
            if (item.depth % 2 == 0) {
                // Past capacity, continue skips pushing the children, so the boundary is dropped
                // together with its holes and any islands inside them.
                if (filled >= capacity) {
                    overflow = true;
                    continue;
                }
                target = filled++;
                CopyLoop(contour.polygon, contour.sign == -1, out[target]);
            } else if (target >= 0) {
                HoledPolygon &h = out[target];
                // A hole start is marked at the current size, after the boundary and any earlier
                // holes.
                if (h.GetSize() > 0)
                    h.AddHoleStart(h.GetSize());
                CopyLoop(contour.polygon, contour.sign == 1, h);
            }
            const std::vector<int> &children = nodes[size_t(item.node)].children;
            // Children are pushed in reverse so they pop in their original order.
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                stack.push_back({*it, item.depth + 1, target});
        }
    }
    if (overflow)
        GeometryLog(ReportMngr::LEVEL_WARN, "Character %u has more than %d outer boundaries; the rest are left out",
                    character, capacity);
    // The number of out entries filled, never more than capacity.
    return filled;
}
