/*
 * Sweeps each profile loop along each path loop and appends vertices, quads, caps and cross
 * sections to an SgFaceSet. Build samples the curves and decides whether the path is cornered. It
 * copies the path loops and prepares a merged scale table and the profile loops (matched to an
 * optional end profile) before it sweeps. For each prepared path loop, Sweep walks the rings in
 * order, and each ring runs TurnFrame, PlaceRing and FinishRing on a SweepRings state that carries
 * the frame and the previous ring. When there are several profile loops, their caps are gathered
 * per path loop and inserted as one face; open profiles on a looped path leave boundary lists that
 * BoundaryCaps closes after all sweeps. The builder also writes back to ExtrudeParams: it takes
 * surface ids from nextSurfaceId and can store end rings or weld to stored ones.
 */
#include "engine/nodes/geometry/ExtrudeBuilder.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "utilities/math/GenericPolyline.h"
#include "utilities/math/GeomUtil.h"
#include "engine/nodes/geometry/CrossSectionFunction.h"
#include "engine/nodes/geometry/SgFaceSet.h"
#include "platform/SgError.h"
#include "utilities/math/Rotation.h"
#include "utilities/math/Vec2f.h"
#include "utilities/math/Angles.h"

namespace {

// Directions whose angle has a smaller sine than this are parallel (a name
// of its own: the sweep's geometry may share this file's batch).
constexpr double kFrameParallelSine = 1e-5;
// A unit direction whose horizontal part is shorter than this (squared)
// counts as vertical when the first frame is set up.
constexpr double kVerticalLimit = 0.0001;
// Mitre lines whose directions span a smaller cross product do not meet.
constexpr double kMitreTolerance = 0.01;
// Consecutive path points nearer than this are one point: the segment
// between them has no direction to turn the frame to.
constexpr double kMinSegment = 1e-10;
// Arc-length parameters of a profile and its end profile closer than this
// are one.
constexpr double kParamTolerance = 1e-9;

// Returns an owned copy of one loop's points, or an empty vector when the loop reports no points
// or no data, so callers never hold the curve's own buffer.
std::vector<Vec3> CopyLoop(GenericPolyline &curve, int loop)
{
    const int size = curve.LoopSize(loop);
    Vec3 *points = size > 0 ? curve.GetLoop(loop) : nullptr;
    if (!points)
        return {};
    return std::vector<Vec3>(points, points + size);
}

// Only neighbouring equal points are merged. A closing point appended after a loop that already
// ends on its first point is removed here, but equal points that are not adjacent stay.
void DropRepeats(std::vector<Vec3> &points)
{
    points.erase(std::unique(points.begin(), points.end()), points.end());
}

// Drops the points that lie within kMinSegment of the point kept before
// them, from the path and from its samples alike. The path still ends on
// its own last point: a short last segment moves the point before it.
void DropShortSegments(std::vector<Vec3> &points, std::vector<CurveSample2> &samples)
{
    if (points.size() < 2)
        return;
    // Samples are moved alongside the points only when there is exactly one sample per point; an
    // empty sample list (no scale table) is left alone.
    const bool sampled = samples.size() == points.size();
    size_t kept = 1;
    for (size_t i = 1; i < points.size(); ++i) {
        const bool last = i + 1 == points.size();
        size_t to = kept;
        // Distance is measured to the last point kept, not to the previous input point, so a run
        // of tiny steps collapses until the gap grows past kMinSegment.
        if ((points[i] - points[kept - 1]).Length() <= kMinSegment) {
            // A near last point overwrites the kept point before it. Example: (0,0,0), (1,0,0),
            // (1+1e-12,0,0) keeps 2 points, ending on the third. If every point is near the first,
            // only the first survives.
            if (!last || kept < 2)
                continue;
            to = kept - 1;
        }
        points[to] = points[i];
        if (sampled)
            samples[to] = samples[i];
        kept = to + 1;
    }
    points.resize(kept);
    if (sampled)
        samples.resize(kept);
}

// Linear lookup of a polyline by its sorted parameters; values at or beyond either end clamp to
// the end points.
Vec3 PointAtParam(const std::vector<Vec3> &points, const std::vector<double> &params, double t)
{
    if (t <= params.front())
        return points.front();
    if (t >= params.back())
        return points.back();
    // Here t lies strictly inside the parameter range, so upper_bound gives an index from 1 to
    // size-1, and i-1 and i bracket t.
    const size_t i = size_t(std::upper_bound(params.begin(), params.end(), t) - params.begin());
    const double span = params[i] - params[i - 1];
    if (!(span > 0.0))
        return points[i];
    return Interpolate(points[i - 1], points[i], (t - params[i - 1]) / span);
}

// Both point lists evaluated at the union of their arc-length parameters,
// so that point j of one corresponds to point j of the other. The ends are
// kept exactly, so a closed list stays closed.
void ResampleToCommon(std::vector<Vec3> &a, std::vector<Vec3> &b)
{
    std::vector<double> ta(a.size());
    std::vector<double> tb(b.size());
    // Each list gets its own parameters. Where both share parameter values, as the comment's union
    // relies on, their ends line up in the merged grid.
    ArcLengthParams(int(a.size()), a.data(), ta.data());
    ArcLengthParams(int(b.size()), b.data(), tb.data());
    std::vector<double> all(ta);
    all.insert(all.end(), tb.begin(), tb.end());
    std::sort(all.begin(), all.end());
    std::vector<double> grid;
    // Parameters closer than kParamTolerance merge. Example: {0, 0.5, 1} and {0, 0.25, 1} give the
    // grid {0, 0.25, 0.5, 1}, so both lists come back with 4 points.
    for (double t : all) {
        if (grid.empty() || t - grid.back() > kParamTolerance)
            grid.push_back(t);
    }
    // The two lists' last parameters may differ by rounding; the merged one
    // must reach both, or a closed list would end on an interpolated point
    // that misses its first one and the loop (and its caps) would open.
    if (!grid.empty())
        grid.back() = all.back();
    std::vector<Vec3> ra;
    std::vector<Vec3> rb;
    ra.reserve(grid.size());
    rb.reserve(grid.size());
    for (double t : grid) {
        ra.push_back(PointAtParam(a, ta, t));
        rb.push_back(PointAtParam(b, tb, t));
    }
    a.swap(ra);
    b.swap(rb);
}

// The usable part of a scale curve as (position 0 .. 1, factor); empty
// when the curve has no points or its positions span no length.
std::vector<CurveSample> ScaleSamples(GenericPolyline &curve)
{
    const int n = curve.GetSize();
    const Vec3 *points = n > 0 ? curve.GetData() : nullptr;
    // The x coordinates act as positions along the path; equal first and last x leaves nothing to
    // normalise, so the curve is ignored.
    if (!points || !(points[n - 1].x != points[0].x))
        return {};
    std::vector<CurveSample> samples(static_cast<size_t>(n));
    samples.resize(size_t(NormalizeScaleCurve(n, points, samples.data())));
    // A single normalised sample is replaced by a flat two-point table of factor 1 over 0 .. 1.
    if (samples.size() == 1)
        samples = {{0.0, 1.0}, {1.0, 1.0}};
    return samples;
}

// Bounds-checked read of a stored ring list. A missing list or entry throws SgInvalidArgument
// naming which list and index, rather than indexing out of range.
int RingEntry(const std::vector<std::vector<int>> &rings, size_t list, size_t at, const char *which)
{
    if (list >= rings.size() || at >= rings[list].size())
        throw SgInvalidArgument(std::string("SgExtrude::extrude: the stored ") + which + " ring list " +
                                std::to_string(list) + " has no entry " + std::to_string(at) + " to weld to");
    return rings[list][at];
}

} // namespace

// Builds the rotation that turns direction a toward b by factor times the angle between them;
// factor 0.5 gives the half turn to the bisecting plane. Both arguments are normalised in place,
// so callers pass copies they can lose. A zero-length input gives identity.
void RotationBetween(Vec3 &a, Vec3 &b, Mat3 &out, double factor)
{
    const double la = a.Length();
    const double lb = b.Length();
    if (!(la > 0.0) || !(lb > 0.0)) {
        out = Mat3::Identity();
        return;
    }
    a /= la;
    b /= lb;
    const Vec3 c = b.Cross(a);
    const double s = c.Length();
    const double d = a.Dot(b);
    // The axis is b × a, so turning by the negative angle about it equals turning a toward b about
    // a × b. atan2 of sine and cosine keeps the angle exact near 0 and π.
    if (s >= kFrameParallelSine) {
        RotationAboutAxis(c, -factor * std::atan2(s, d), out);
        return;
    }
    if (d >= 0.0) {
        out = Mat3::Identity();
        return;
    }
    // Opposite: turn about an axis across a. Negating every coordinate
    // would carry a onto b as well, but it mirrors the section.
    int least = 0;
    // The axis is a crossed with the unit vector on a's smallest coordinate, which keeps the cross
    // product far from zero. Example: a = (0,0,-1) picks x, and the axis becomes (0,-1,0).
    for (int i = 1; i < 3; ++i) {
        if (std::fabs(a[i]) < std::fabs(a[least]))
            least = i;
    }
    Vec3 e;
    e[least] = 1.0;
    RotationAboutAxis(a.Cross(e), factor * kPi, out);
}

// Appends a copy of vertex k and returns its index. The copy takes the position of k's recorded
// original and is marked as a duplicate of that original, so chains of copies all point to one
// vertex. No texture coordinate is added; each caller appends one right after.
int DuplicateVertex(SgFaceSet *faceSet, int k)
{
    if (!faceSet)
        throw SgInvalidArgument("DuplicateVertex: no face set");
    const int count = faceSet->GetVertexCount();
    if (k < 0 || k >= count)
        throw SgInvalidArgument("DuplicateVertex: vertex " + std::to_string(k) + " outside 0.." +
                                std::to_string(count - 1));
    SgVFInt &duplication = faceSet->m_vertexDuplication;
    // The duplicate table is padded so that every existing vertex maps to itself before k is
    // looked up.
    while (duplication.GetCount() < count)
        duplication.AddVal1(duplication.GetCount());
    const int original = duplication.GetValue(k, false);
    const Vec3 position = faceSet->m_vertices.GetValue(original, false);
    const int index = faceSet->m_vertices.AddVal1(position);
    duplication.AddVal1(original);
    return index;
}

// Splits a polyline's segments into smoothing groups at the sharp corners of points and, if given,
// of a companion line of the same count. Segments between corners share a group. The return value
// is corners + 1, which bounds every group number.
int AssignSmoothingGroups(const Vec3 *points, const Vec3 *other, int count, bool closed, double creaseAngle,
                          std::vector<int> &groups)
{
    // An open line of count points has count-1 segments and a closed one has count; the result is
    // at least 0.
    const int segments = std::max(closed ? count : count - 1, 0);
    groups.assign(size_t(segments), 0);
    // Without points, every segment stays in group 0 and a single group is reported.
    if (!points || count < 1)
        return 1;
    std::vector<int> a;
    std::vector<int> b;
    FindSharpCorners(points, count, closed, creaseAngle, a);
    if (other)
        FindSharpCorners(other, count, closed, creaseAngle, b);
    // Both lists in one, the smaller head first (the first list's on a
    // tie); a corner of both counts twice.
    std::vector<int> corners;
    corners.reserve(a.size() + b.size());
    size_t ia = 0;
    size_t ib = 0;
    while (ia < a.size() || ib < b.size()) {
        if (ib >= b.size() || (ia < a.size() && a[ia] <= b[ib]))
            corners.push_back(a[ia++]);
        else
            corners.push_back(b[ib++]);
    }
    int group = 0;
    int segment = 0;
    // Example, open with 5 points and corners {2}: segments 0 and 1 get group 0, and segments 2
    // and 3 get group 1 from the tail loop. A corner found in both lists adds an empty group.
    for (int corner : corners) {
        // A closed line reports its vertex 0 last: the corner that ends it.
        const int end = corner == 0 ? count : corner;
        for (; segment < end && segment < segments; ++segment)
            groups[size_t(segment)] = group;
        ++group;
    }
    // A closed line's last run joins its first.
    for (; segment < segments; ++segment)
        groups[size_t(segment)] = closed ? 0 : group;
    return int(corners.size()) + 1;
}

// Keeps the pointers without owning them. Scale, second scale and end profile may be null; a
// missing face set, parameters, profile or path throws at once.
ExtrudeBuilder::ExtrudeBuilder(SgFaceSet *faceSet, ExtrudeParams *params, GenericPolyline *profile,
                               GenericPolyline *path, GenericPolyline *scale, GenericPolyline *scale2, double twist,
                               double creaseAngle, int segments, GenericPolyline *endProfile, int pathMode)
    : m_pFaceSet(faceSet), m_pParams(params), m_pProfile(profile), m_pPath(path), m_pScale(scale),
      m_pScale2(scale2), m_pEndProfile(endProfile), m_dTwist(twist), m_dCrease(creaseAngle),
      m_iSegments(segments), m_iPathMode(pathMode)
{
    if (!faceSet || !params)
        throw SgInvalidArgument("SgExtrude::extrude: no face set or no parameters to build with");
    if (!profile || !path)
        throw SgInvalidArgument("SgExtrude::extrude: a sweep needs a profile and a path");
}

void ExtrudeBuilder::Build()
{
    ExtrudeParams &params = *m_pParams;
    SgFaceSet &mesh = *m_pFaceSet;
    // The orientation is ±1 and signs the faces; start caps use it and end caps use its negative.
    m_iOrientation = params.flip ? -1 : 1;
    // A stored or welded end gets no cap, because its ring is kept for, or joined to, another
    // sweep.
    m_bSkipStart = params.cap0 == 0 || params.startCapType == ExtrudeParams::kStoreRing ||
                   params.startCapType == ExtrudeParams::kWeldRing;
    m_bSkipEnd = params.cap1 == 0 || params.endCapType == ExtrudeParams::kStoreRing ||
                 params.endCapType == ExtrudeParams::kWeldRing;
    m_bTexture = params.textureMapType != 0;

    m_pProfile->sample(-1);
    m_pPath->sample(-1);
    if (m_pScale)
        m_pScale->sample(-1);
    if (m_pScale2)
        m_pScale2->sample(-1);
    // In auto mode, a path without curved parts is cornered; any mode other than auto or cornered
    // forces the smooth handling.
    m_bCornered = !m_pPath->IsCurved();
    if (m_iPathMode == kPathCornered)
        m_bCornered = true;
    else if (m_iPathMode != kPathAuto)
        m_bCornered = false;
    m_bCurvedScale = (m_pScale && m_pScale->IsCurved()) || (m_pScale2 && m_pScale2->IsCurved());

    // Everything is copied before the end profile is sampled: it may be one
    // of the other curves.
    std::vector<std::vector<Vec3>> pathLoops;
    for (int i = 0; i < m_pPath->NumLoops(); ++i)
        pathLoops.push_back(CopyLoop(*m_pPath, i));
    const bool pathClosed = m_pPath->IsClosed();
    PrepareScaleTable();
    PrepareProfileLoops();

    // One duplicate entry per vertex, and one texture coordinate per vertex
    // or none, whatever the face set held before.
    while (mesh.m_vertexDuplication.GetCount() < mesh.GetVertexCount())
        mesh.m_vertexDuplication.AddVal1(mesh.m_vertexDuplication.GetCount());
    // AddVertex appends one entry to each array per vertex, so the arrays must already match in
    // length for vertex i to meet its own duplicate and texture entries.
    if (m_bTexture) {
        while (mesh.m_texCoord.GetCount() < mesh.GetVertexCount())
            mesh.m_texCoord.AddVal1(Vec2f());
    }
    // A build announces its arrays once, when it is done.
    const bool bracketed = !mesh.IsBuilding();
    if (bracketed) {
        mesh.m_vertices.StartEdit();
        mesh.m_vertexDuplication.StartEdit();
        mesh.m_texCoord.StartEdit();
    }

    // Path loops that come out empty after preparation are skipped. Each kept loop's caps are
    // collected and inserted before the next loop.
    for (std::vector<Vec3> &points : pathLoops) {
        PathLoop path;
        if (!PreparePathLoop(points, pathClosed, path))
            continue;
        CapLoops startCaps;
        CapLoops endCaps;
        for (const ProfileLoop &profile : m_profileLoops)
            Sweep(path, profile, startCaps, endCaps);
        InsertCollected(startCaps, m_iOrientation);
        InsertCollected(endCaps, -m_iOrientation);
    }
    // Boundary caps close open profiles on looped paths, over every path loop at once, so they run
    // after all sweeps.
    BoundaryCaps();

    // If the face set holds any texture coordinates, vertices added without them (texture off) get
    // zero coordinates to keep the array aligned.
    if (mesh.m_texCoord.GetCount() > 0) {
        while (mesh.m_texCoord.GetCount() < mesh.GetVertexCount())
            mesh.m_texCoord.AddVal1(Vec2f());
    }
    if (bracketed) {
        mesh.m_vertices.EndEdit();
        mesh.m_vertexDuplication.EndEdit();
        mesh.m_texCoord.EndEdit();
    }
}

// Fills m_scaleTable with (position, factor1, factor2). Without a usable first scale curve the
// table stays empty and no scaling happens, whatever the second curve holds.
void ExtrudeBuilder::PrepareScaleTable()
{
    if (!m_pScale)
        return;
    const std::vector<CurveSample> a = ScaleSamples(*m_pScale);
    if (a.empty())
        return;
    const std::vector<CurveSample> b = m_pScale2 ? ScaleSamples(*m_pScale2) : std::vector<CurveSample>();
    // With no usable second curve, both factors come from the first, so x and y scale alike.
    if (b.empty()) {
        for (const CurveSample &sample : a)
            m_scaleTable.push_back({sample.t, sample.value, sample.value});
        return;
    }
    // The merge writes at most a+b entries; the table is trimmed to the count it returns.
    m_scaleTable.resize(a.size() + b.size());
    m_scaleTable.resize(size_t(MergeParamSamples(int(a.size()), a.data(), int(b.size()), b.data(),
                                                 m_scaleTable.data())));
}

// Copies each profile loop and, when an end profile is given, resamples it against its end loop.
// It then derives the closed flag, arc-length parameters and smoothing groups from the final
// points.
void ExtrudeBuilder::PrepareProfileLoops()
{
    const int loops = m_pProfile->NumLoops();
    const bool closed = m_pProfile->IsClosed();
    for (int k = 0; k < loops; ++k) {
        ProfileLoop loop;
        // The index keeps the curve's loop number even when earlier loops were skipped. It is the
        // key for the end profile's loop and for the stored start ring list.
        loop.index = k;
        loop.points = CopyLoop(*m_pProfile, k);
        if (loop.points.empty())
            continue;
        // A closed profile gets an explicit repeat of its first point; DropRepeats removes it
        // again if the loop already ended there.
        if (closed)
            loop.points.push_back(loop.points.front());
        DropRepeats(loop.points);
        m_profileLoops.push_back(std::move(loop));
    }
    if (m_pEndProfile) {
        m_pEndProfile->sample(m_iSegments);
        const int endLoops = m_pEndProfile->NumLoops();
        const bool endClosed = m_pEndProfile->IsClosed();
        for (ProfileLoop &loop : m_profileLoops) {
            if (loop.index >= endLoops)
                continue;
            std::vector<Vec3> end = CopyLoop(*m_pEndProfile, loop.index);
            if (end.empty())
                continue;
            if (endClosed)
                end.push_back(end.front());
            DropRepeats(end);
            // After resampling, loop and end have the same count, which SectionPoint needs when it
            // indexes end[j] with j over the profile's points.
            ResampleToCommon(loop.points, end);
            loop.end = std::move(end);
        }
    }
    for (ProfileLoop &loop : m_profileLoops) {
        const int m = int(loop.points.size());
        // Closure is read from the points, not the curve flag: two or more points whose last
        // equals the first. ResampleToCommon keeps the ends exactly, so this still holds after
        // blending.
        loop.closed = m >= 2 && loop.points.back() == loop.points.front();
        loop.params.resize(size_t(m));
        loop.length = ArcLengthParams(m, loop.points.data(), loop.params.data());
        // Smoothing groups cover m-1 distinct points when closed. Corners of the end profile split
        // groups as well.
        loop.groupCount = AssignSmoothingGroups(loop.points.data(), loop.end.empty() ? nullptr : loop.end.data(),
                                                loop.closed ? m - 1 : m, loop.closed, m_dCrease, loop.groups);
    }
}

// Turns one copied path loop into sampled points, per-point scale factors, arc-length fractions
// and smoothing groups. It returns false when nothing remains to sweep.
bool ExtrudeBuilder::PreparePathLoop(std::vector<Vec3> &points, bool closed, PathLoop &path)
{
    if (points.empty())
        return false;
    if (closed)
        points.push_back(points.front());
    // The path is resampled at the scale table's positions, so each output point carries its own
    // two factors; there is room for the path points plus the table entries.
    if (!m_scaleTable.empty()) {
        const size_t room = points.size() + m_scaleTable.size();
        path.points.resize(room);
        path.scale.resize(room);
        const int count = ResampleAlongSamples(int(points.size()), points.data(), int(m_scaleTable.size()),
                                               m_scaleTable.data(), path.points.data(), path.scale.data(),
                                               m_bCurvedScale);
        path.points.resize(size_t(count));
        path.scale.resize(size_t(count));
    } else {
        // Without a scale table, path.scale stays empty and SectionPoint applies no scaling.
        path.points = points;
    }
    DropShortSegments(path.points, path.scale);
    const int n = int(path.points.size());
    if (n < 1)
        return false;
    // A looped path is one whose first and last points coincide. Its ring 0 repeats ring n-1 and
    // makes no vertices.
    path.looped = n >= 2 && path.points.front() == path.points.back();
    path.fraction.resize(size_t(n));
    path.length = ArcLengthParams(n, path.points.data(), path.fraction.data());
    // The scale samples become a 3D companion line of (position, factor1, factor2), so a sharp
    // change in scale also starts a new smoothing group along the path.
    std::vector<Vec3> companion;
    for (const CurveSample2 &sample : path.scale)
        companion.emplace_back(sample.t, sample.value1, sample.value2);
    path.groupCount = AssignSmoothingGroups(path.points.data(), companion.empty() ? nullptr : companion.data(),
                                            path.looped ? n - 1 : n, path.looped, m_dCrease, path.groups);
    return true;
}

// Builds the first ring's frame from the start axis and the first segment direction.
// RotationBetween normalises its inputs in place, hence the local copies.
Mat3 ExtrudeBuilder::StartFrame(const Vec3 &axis, const Vec3 &outgoing, bool looped) const
{
    const ExtrudeParams &params = *m_pParams;
    // With rotateType 1, b's z is cleared, so the start tilt follows only the horizontal
    // direction.
    Vec3 b = looped ? outgoing : outgoing * 2.0;
    if (params.rotateType == 1)
        b.z = 0.0;
    // With a fixed axis, the columns are taken directly: x = b × axis, y = the axis signed by
    // orientation, and z = b. They are not normalised here.
    if (params.useAxis) {
        const Vec3 x = b.Cross(params.axis);
        const Vec3 y = params.axis * double(m_iOrientation);
        Mat3 frame;
        for (int r = 0; r < 3; ++r) {
            frame.Set(r, 0, x[r]);
            frame.Set(r, 1, y[r]);
            frame.Set(r, 2, b[r]);
        }
        return frame;
    }
    Mat3 frame;
    // The test reads the raw first segment, not a unit vector, so the segment's length affects
    // which branch runs.
    if (outgoing.x * outgoing.x + outgoing.y * outgoing.y < kVerticalLimit) {
        // Straight up or down: the whole turn from the axis, so that the
        // first ring lies across the first segment (a half turn, not a
        // mirror image, when the path starts against the axis).
        Vec3 from = axis;
        Vec3 to = outgoing;
        RotationBetween(from, to, frame, 1.0);
        return frame;
    }
    // Otherwise, the section's y is first turned to point against the horizontal direction of
    // travel, and then the axis is tilted onto b. In the product, turnAbout applies first.
    Vec3 up(0.0, 1.0, 0.0);
    Vec3 away(-outgoing.x, -outgoing.y, -0.0);
    Mat3 turnAbout;
    RotationBetween(up, away, turnAbout, 1.0);
    Vec3 from = axis;
    Vec3 toward = b;
    Mat3 tilt;
    RotationBetween(from, toward, tilt, 1.0);
    return tilt * turnAbout;
}

// Section coordinates of profile point j at a ring: blended toward the end profile by the path
// fraction, then scaled, x by the first factor and y by the second; z is left as is.
Vec3 ExtrudeBuilder::SectionPoint(const PathLoop &path, const ProfileLoop &profile, int ring, int j) const
{
    Vec3 q = profile.points[size_t(j)];
    if (!profile.end.empty())
        q = Interpolate(q, profile.end[size_t(j)], path.fraction[size_t(ring)]);
    if (!path.scale.empty()) {
        q.x *= path.scale[size_t(ring)].value1;
        q.y *= path.scale[size_t(ring)].value2;
    }
    return q;
}

// Appends the vertex, its duplicate entry and, when texturing, its (u, v). Passing its own index
// as duplicateOf marks it as an original.
int ExtrudeBuilder::AddVertex(const Vec3 &p, int duplicateOf, bool texture, float u, float v)
{
    const int index = m_pFaceSet->m_vertices.AddVal1(p);
    m_pFaceSet->m_vertexDuplication.AddVal1(duplicateOf);
    if (texture)
        m_pFaceSet->m_texCoord.AddVal1(Vec2f(u, v));
    return index;
}

// Maps a vertex to its recorded original. Indices outside the duplicate table, such as -1 or the
// index about to be added, come back unchanged.
int ExtrudeBuilder::Representative(int vertex)
{
    SgVFInt &duplication = m_pFaceSet->m_vertexDuplication;
    if (vertex < 0 || vertex >= duplication.GetCount())
        return vertex;
    return duplication.GetValue(vertex, false);
}

// What one sweep carries from ring to ring: the frame, this ring's and the
// last ring's vertices and section points, the seam of a looped path and
// the poles the ends weld to.
struct ExtrudeBuilder::SweepRings {
    SweepRings(const PathLoop &pathLoop, const ProfileLoop &profileLoop, const ExtrudeParams &params)
        : path(pathLoop), profile(profileLoop), n(int(pathLoop.points.size())), m(int(profileLoop.points.size())),
          u(pathLoop.fraction), base(params.nextSurfaceId), ring(size_t(m), -1), prev(size_t(m), -1), at(size_t(m)),
          ahead(size_t(m)), prevAt(size_t(m)), prevAhead(size_t(m))
    {
        // Texture u: the path fraction, stretched to keep the texture's
        // aspect with mapping type 2. The blend and the twist keep the plain
        // fraction, so they run from start to end whatever the mapping.
        if (params.textureMapType == 2 && profile.length > 0.0) {
            for (double &value : u)
                value *= path.length / profile.length;
        }
    }

    // Surface ids form a grid above base. Example: base 10, profile.groupCount 3, path group 1 and
    // profile group 2 give 15. Distinct pairs get distinct ids because the profile group is below
    // groupCount.
    int Surface(int pathSegment, int profileSegment) const
    {
        return base + path.groups[size_t(pathSegment)] * profile.groupCount + profile.groups[size_t(profileSegment)];
    }

    // The current ring becomes the previous one. The old previous buffers are reused for the next
    // ring, and PlaceRing overwrites them.
    void Advance()
    {
        prev.swap(ring);
        prevAt.swap(at);
        prevAhead.swap(ahead);
    }

    const PathLoop &path;
    const ProfileLoop &profile;
    const int n;
    const int m;
    std::vector<double> u;
    // The first of the surface ids this sweep takes from nextSurfaceId.
    const int base;
    Mat3 frame;
    // The ring being placed, its turn and whether the path goes on from it.
    int i = 0;
    bool hasOut = false;
    Mat3 turn;
    // Vertex indices of the current and previous rings, -1 until placed; on a looped path ring 0
    // keeps its -1s.
    std::vector<int> ring;
    std::vector<int> prev;
    // Ring 1's vertices, or their textured duplicates, which the last ring of a looped path joins
    // to.
    std::vector<int> seam;
    // Each section point at this ring, and the same section point carried by this ring's frame to
    // the next path point; a mitre intersects these with the previous ring's pair.
    std::vector<Vec3> at;
    std::vector<Vec3> ahead;
    std::vector<Vec3> prevAt;
    std::vector<Vec3> prevAhead;
    // Ring 1's vertices for the profile's first and last points, the originals that pole caps weld
    // later rings to.
    int firstPole = -1;
    int lastPole = -1;
    // The number of rings whose end vertices went into the boundary lists, one count per sweep for
    // BoundaryCaps.
    int boundaryRings = 0;
};

void ExtrudeBuilder::Sweep(const PathLoop &path, const ProfileLoop &profile, CapLoops &startCaps,
                           CapLoops &endCaps)
{
    if (path.points.empty() || profile.points.empty())
        return;
    SweepRings rings(path, profile, *m_pParams);
    // Ids are reserved before building so the next sweep, even one from another path loop, gets a
    // separate range.
    m_pParams->nextSurfaceId += path.groupCount * profile.groupCount;
    for (rings.i = 0; rings.i < rings.n; ++rings.i) {
        TurnFrame(rings);
        PlaceRing(rings);
        // A smooth path's ring lies in the plane that bisects the turn.
        if (!m_bCornered && rings.i > 0 && rings.hasOut)
            rings.frame = rings.turn * rings.frame;
        FinishRing(rings, startCaps, endCaps);
        rings.Advance();
    }
    if (rings.boundaryRings > 0)
        m_boundarySizes.push_back(rings.boundaryRings);
}

// Rotates the running frame from the previous segment's direction to the next one. A cornered path
// turns fully; a smooth one turns half, and Sweep adds the other half after placing. It also adds
// the twist.
void ExtrudeBuilder::TurnFrame(SweepRings &rings) const
{
    const ExtrudeParams &params = *m_pParams;
    const PathLoop &path = rings.path;
    const int i = rings.i;
    const int n = rings.n;
    const double factor = m_bCornered ? 1.0 : 0.5;
    // The last ring of a looped path still goes on, along the first segment, because its point
    // equals point 0.
    rings.hasOut = i < n - 1 || (path.looped && n >= 2);
    // Ring 0 has no previous segment, so the start axis stands in for the incoming direction.
    Vec3 incoming = i == 0 ? params.axis : path.points[size_t(i)] - path.points[size_t(i - 1)];
    Vec3 outgoing = i < n - 1     ? path.points[size_t(i + 1)] - path.points[size_t(i)]
                    : rings.hasOut ? path.points[1] - path.points[0]
                                   : incoming;
    rings.turn = Mat3();
    if (rings.hasOut) {
        // RotationBetween normalises incoming and outgoing in place. The twist below relies on
        // this: their sum is then the bisecting direction.
        RotationBetween(incoming, outgoing, rings.turn, factor);
        if (params.rotateType == 1) {
            // A vertical segment has no horizontal part: no turn.
            Vec3 a(incoming.x, incoming.y, 0.0);
            Vec3 b(outgoing.x, outgoing.y, 0.0);
            RotationBetween(a, b, rings.turn, factor);
        }
        // Ring 0 replaces the turn with StartFrame; later rings compose the turn onto the running
        // frame.
        rings.frame = (i == 0 ? StartFrame(incoming, outgoing, path.looped) : rings.turn) * rings.frame;
    } else {
        // At an open end no rotation ran, so the directions are normalised here for the twist
        // axis.
        incoming.Normalize(0.0);
        outgoing.Normalize(0.0);
    }
    if (i >= 1 && m_dTwist != 0.0) {
        // A path that doubles back exactly has no twist axis there: the
        // frame stays as it is.
        Mat3 twist;
        // The angle is minus the fraction step times m_dTwist. Example: fractions 0.25 and 0.5
        // with twist 2 give -0.5 radians about the bisecting direction.
        if (RotationAboutAxis(incoming + outgoing, (path.fraction[size_t(i - 1)] - path.fraction[size_t(i)]) * m_dTwist,
                              twist))
            rings.frame = twist * rings.frame;
    }
}

// Computes the ring's points, creates its vertices with their duplicate links and texture
// coordinates, and joins each profile segment to the previous ring with a quad.
void ExtrudeBuilder::PlaceRing(SweepRings &rings)
{
    ExtrudeParams &params = *m_pParams;
    SgFaceSet &mesh = *m_pFaceSet;
    const PathLoop &path = rings.path;
    const ProfileLoop &profile = rings.profile;
    const int i = rings.i;
    const int n = rings.n;
    const int m = rings.m;
    const bool looped = path.looped;
    // Mitres are only computed on cornered paths without twist.
    const bool mitre = m_bCornered && m_dTwist == 0.0;
    // The next ring's point index: i+1, or 1 when a looped path wraps (point n-1 equals point 0),
    // or -1 at an open end.
    const int next = i < n - 1 ? i + 1 : rings.hasOut ? 1 : -1;
    // On a looped path, ring 0's points are computed for the mitre of ring 1, but its vertices
    // would repeat ring n-1's.
    const bool makesVertices = !(looped && i == 0);
    for (int j = 0; j < m; ++j) {
        const Vec3 p = path.points[size_t(i)] + rings.frame * SectionPoint(path, profile, i, j);
        Vec3 vertex = p;
        if (m_bCornered) {
            Vec3 &ahead = rings.ahead[size_t(j)];
            // The line from p to ahead is this segment's edge for point j. At an open end it
            // shrinks to p and cannot be intersected.
            ahead = next >= 0 ? path.points[size_t(next)] + rings.frame * SectionPoint(path, profile, next, j) : p;
            if (mitre && i >= 1 && rings.hasOut) {
                const Vec3 &before = rings.prevAt[size_t(j)];
                const Vec3 &reached = rings.prevAhead[size_t(j)];
                Vec3 crossing;
                // The vertex moves to where this segment's edge meets the previous segment's edge
                // (prevAt to prevAhead), within kMitreTolerance. Failing that, edges pointing the
                // same way meet at the midpoint of p and where the previous edge arrived.
                if (IntersectLines(p, ahead, before, reached, crossing, kMitreTolerance))
                    vertex = crossing;
                else if ((ahead - p).Dot(reached - before) >= 0.0)
                    vertex = (p + reached) * 0.5;
                // Lines that run back along each other have no mitre;
                // their midpoint would fold the ring flat.
            }
        }
        rings.at[size_t(j)] = p;
        if (!makesVertices)
            continue;

        std::vector<int> &ring = rings.ring;
        // Without texture, a closed profile's repeated last point reuses ring[0]. With texture it
        // needs its own vertex for v at the profile's end, marked as a duplicate of ring[0]'s
        // original.
        if (profile.closed && j == m - 1 && !m_bTexture) {
            ring[size_t(j)] = ring[0];
        } else {
            const int index = mesh.GetVertexCount();
            int duplicate = index;
            if (profile.closed && j == m - 1)
                duplicate = Representative(ring[0]);
            if (i >= 1) {
                // At ring 1, the pole vertex is still unadded, so Representative returns its own
                // index: ring 1's poles are originals, and later rings' poles become their
                // duplicates.
                if (i == 1 && j == 0)
                    rings.firstPole = index;
                if (i == 1 && j == m - 1)
                    rings.lastPole = index;
                if (params.startCapType == ExtrudeParams::kPoleCap && j == 0)
                    duplicate = Representative(rings.firstPole);
                if (params.endCapType == ExtrudeParams::kPoleCap && j == m - 1 && rings.lastPole >= 0)
                    duplicate = Representative(rings.lastPole);
                // Welded starts link point 0 to the stored start ring of this profile loop. The
                // index i % (n-1) wraps ring n-1 to entry 0; with n = 5, rings 1..4 use entries 1,
                // 2, 3 and 0.
                if (params.startCapType == ExtrudeParams::kWeldRing && j == 0)
                    duplicate = Representative(
                        RingEntry(params.startRings, size_t(profile.index), size_t(i % (n - 1)), "start"));
                // Welded ends read list 0 of the stored end rings at i % n; a missing entry throws
                // through RingEntry.
                if (params.endCapType == ExtrudeParams::kWeldRing && j == m - 1)
                    duplicate = Representative(RingEntry(params.endRings, 0, size_t(i % n), "end"));
            }
            // u is the path fraction, possibly stretched, and v is the profile's arc-length
            // parameter.
            ring[size_t(j)] =
                AddVertex(vertex, duplicate, m_bTexture, float(rings.u[size_t(i)]), float(profile.params[size_t(j)]));
        }
        // A quad needs a previous ring that has vertices: ring 1 on an open path, ring 2 on a
        // looped one.
        if (params.mainPart && j >= 1 && i >= (looped ? 2 : 1))
            mesh.InsertFace1(ring[size_t(j - 1)], ring[size_t(j)], rings.prev[size_t(j)], rings.prev[size_t(j - 1)],
                             rings.Surface(i - 1, j - 1), params.autoTriangulation, params.flip);
    }
}

// Handles what a finished ring leaves behind. On a looped path it keeps the seam, closes the last
// strip and collects boundary vertices. On an open path with a closed profile it stores rings,
// caps the ends and fills cross sections.
void ExtrudeBuilder::FinishRing(SweepRings &rings, CapLoops &startCaps, CapLoops &endCaps)
{
    ExtrudeParams &params = *m_pParams;
    SgFaceSet &mesh = *m_pFaceSet;
    const PathLoop &path = rings.path;
    const ProfileLoop &profile = rings.profile;
    const std::vector<int> &ring = rings.ring;
    const int i = rings.i;
    const int n = rings.n;
    const int m = rings.m;
    const int s = m_iOrientation;
    if (path.looped) {
        // Ring 1 is the first with vertices on a looped path, so it becomes the seam the last ring
        // closes onto.
        if (i == 1) {
            rings.seam = ring;
            if (m_bTexture) {
                // Seam duplicates carry u past the wrap, u[1] + u[n-1] (0.1 + 1.0 = 1.1, for
                // example), so the closing strip's texture runs on instead of jumping back.
                const float seamU = float(rings.u[1] + rings.u[size_t(n - 1)]);
                for (int j = 0; j < m; ++j) {
                    rings.seam[size_t(j)] = DuplicateVertex(m_pFaceSet, ring[size_t(j)]);
                    mesh.m_texCoord.AddVal1(Vec2f(seamU, float(profile.params[size_t(j)])));
                }
            }
        }
        const std::vector<int> &seam = rings.seam;
        // The closing strip joins the last ring to the seam and takes path segment 0's smoothing
        // group.
        if (i == n - 1 && i >= 1 && params.mainPart && m > 1 && !seam.empty()) {
            for (int j = 1; j < m; ++j)
                mesh.InsertFace1(seam[size_t(j - 1)], seam[size_t(j)], ring[size_t(j)], ring[size_t(j - 1)],
                                 rings.Surface(0, j - 1), params.autoTriangulation, params.flip);
        }
        // An open profile on a looped path leaves two boundary loops, one per profile end. Each
        // ring adds one vertex to each loop.
        if (!profile.closed && i >= 1) {
            m_startBoundary.push_back(ring[0]);
            m_endBoundary.push_back(ring[size_t(m - 1)]);
            ++rings.boundaryRings;
        }
    } else if (profile.closed && m >= 3) {
        // The loop drops the repeated last point. Three points means at least two distinct ones
        // plus the repeat.
        const std::vector<int> loop(ring.begin(), ring.begin() + (m - 1));
        if (i == 0 && params.startCapType == ExtrudeParams::kStoreRing)
            params.startRings.push_back(loop);
        if (i == n - 1 && params.endCapType == ExtrudeParams::kStoreRing)
            params.endRings.push_back(loop);
        // The start cap faces along the orientation and the end cap against it, so both face
        // outward from the sweep.
        if (i == 0 && !m_bSkipStart)
            Cap(profile, loop, path.points[size_t(i)], s, false, startCaps);
        if (i == n - 1 && !m_bSkipEnd)
            Cap(profile, loop, path.points[size_t(i)], -s, true, endCaps);
        // Only interior rings get cross sections, through the section function when a type is set,
        // otherwise as one plain face.
        if (i > 0 && i < n - 1 && params.crossSection) {
            const int count = m - 1;
            if (params.crossSectionType != 0 && params.crossSectionFunction) {
                params.crossSectionFunction->SetTextureFlag(m_bTexture);
                params.crossSectionFunction->Fill(m_pFaceSet, loop.data(), count, s, path.points[size_t(i)]);
            } else {
                mesh.InsertFace(loop.data(), s, &count, 0);
            }
        }
    }
}

// Closes one end ring. A single profile loop is capped at once; with several, its corners are
// collected so that InsertCollected makes one face from all loops.
void ExtrudeBuilder::Cap(const ProfileLoop &profile, const std::vector<int> &ring, const Vec3 &centre,
                         int orientation, bool atEnd, CapLoops &collected)
{
    SgFaceSet &mesh = *m_pFaceSet;
    std::vector<int> corners(ring);
    if (m_bTexture) {
        // The cap's texture is planar in the profile's own x and y: its
        // corners are new vertices, recorded as duplicates of the ring's.
        const std::vector<Vec3> &source = atEnd && !profile.end.empty() ? profile.end : profile.points;
        // Texture duplicates take planar coordinates from the profile's own x and y, using the end
        // profile at the end cap when there is one.
        for (size_t j = 0; j < corners.size(); ++j) {
            corners[j] = DuplicateVertex(m_pFaceSet, ring[j]);
            mesh.m_texCoord.AddVal1(Vec2f(float(source[j].x), float(source[j].y)));
            mesh.MarkPlanarCoordinate(corners[j]);
        }
    }
    const int count = int(corners.size());
    // The curve's own loop count also counts loops skipped as empty, so such a profile still
    // collects.
    if (m_profileLoops.size() > 1 || m_pProfile->NumLoops() > 1) {
        collected.indexes.insert(collected.indexes.end(), corners.begin(), corners.end());
        collected.sizes.push_back(count);
        return;
    }
    const ExtrudeParams &params = *m_pParams;
    // A non-zero capping value with a section function lets the function fill the cap around the
    // path point.
    if (params.capping != 0 && params.crossSectionFunction) {
        params.crossSectionFunction->SetTextureFlag(m_bTexture);
        params.crossSectionFunction->Fill(m_pFaceSet, corners.data(), count, orientation, centre);
        return;
    }
    // One loop whose count sign carries the orientation, as in InsertCollected, where the sign
    // goes on the loop count.
    mesh.InsertFace(corners.data(), orientation, &count, 0);
}

void ExtrudeBuilder::InsertCollected(const CapLoops &collected, int orientation)
{
    if (collected.sizes.empty())
        return;
    // All collected loops form one face call: the loop count, signed by orientation, and the size
    // of each loop.
    m_pFaceSet->InsertFace(collected.indexes.data(), int(collected.sizes.size()) * orientation,
                           collected.sizes.data(), 0);
}

// Closes the boundary lists that open profiles leave on looped paths, one face per side with one
// loop per sweep.
void ExtrudeBuilder::BoundaryCaps()
{
    if (m_boundarySizes.empty())
        return;
    const ExtrudeParams &params = *m_pParams;
    SgFaceSet &mesh = *m_pFaceSet;
    const int loops = int(m_boundarySizes.size());
    // The list is taken by value so that texture duplicates replace indices without touching the
    // stored boundaries. The planar coordinates come from the vertex positions.
    auto close = [&](std::vector<int> list, int orientation) {
        if (m_bTexture) {
            for (int &index : list) {
                index = DuplicateVertex(m_pFaceSet, index);
                const Vec3 p = mesh.m_vertices.GetValue(index, false);
                mesh.m_texCoord.AddVal1(Vec2f(float(p.x), float(p.y)));
                mesh.MarkPlanarCoordinate(index);
            }
        }
        mesh.InsertFace(list.data(), loops * orientation, m_boundarySizes.data(), 0);
    };
    // Pole ends get no face; their boundary vertices are already welded into one. Boundary
    // orientations are the reverse of the open-path caps in FinishRing.
    if (params.startCapType != ExtrudeParams::kPoleCap && !m_bSkipStart)
        close(m_startBoundary, -m_iOrientation);
    if (params.endCapType != ExtrudeParams::kPoleCap && !m_bSkipEnd)
        close(m_endBoundary, m_iOrientation);
}
