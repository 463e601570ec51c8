#include "solids/SgExportStlAction.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <algorithm>
#include <atomic>
#include <bit>
#include <cfloat>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>


#include "engine/core/SgElementClasses.h"
#include "engine/core/SgGizmoGroup.h"
#include "engine/core/SgGroup.h"
#include "engine/core/SgModifier.h"
#include "engine/core/SgModifierStack.h"
#include "engine/core/SgPathList.h"
#include "engine/core/SgRef.h"
#include "engine/core/SgState.h"
#include "engine/core/SgStateAccessors.h"
#include "engine/nodes/geometry/SgBoolean.h"
#include "engine/nodes/geometry/SgCube.h"
#include "engine/nodes/geometry/SgSkeleton.h"
#include "engine/nodes/geometry/SgText.h"
#include "engine/nodes/geometry/SgFaceSet.h"
#include "engine/nodes/geometry/SgGeometricShape.h"
#include "engine/nodes/geometry/SgIndexedFaceSet.h"
#include "engine/nodes/geometry/SgIndexedLineSet.h"
#include "engine/nodes/geometry/SgPointSet.h"
#include "engine/nodes/properties/SgCoordinate3.h"
#include "engine/nodes/properties/SgFont.h"
#include "engine/nodes/properties/SgFormat.h"
#include "engine/nodes/properties/SgShapeHints.h"
#include "engine/nodes/properties/SgTransform.h"
#include "engine/handlers/SgManipulator.h"
#include "engine/nodes/geometry/SgExtrude.h"
#include "engine/nodes/geometry/SgBoolean.h"
#include "platform/SgDiagnostics.h"
#include "platform/SgReplacingFile.h"
#include "solids/GmBoxBuilder.h"
#include "solids/GmError.h"
#include "solids/GmGeom.h"
#include "solids/GmValidity.h"
#include "solids/SgGeomAction.h"
#include "solids/SgSolvane.h"
#include "solids/render/GmDraw.h"

using namespace solvane;

SG_ACTION_SOURCE(SgExportStlAction, "SgExportStlAction")

namespace {
SgExportStlAction *StlSelf(SgAction *action)
{
    return static_cast<SgExportStlAction *>(action);
}

// The points in force for a line or point set, evaluated; null without any.
const std::vector<Vec3> *PointsInForce(SgAction *action)
{
    SgVecField<Vec3, 7> *coordinates = PointElement::Get(action->GetState());
    if (!coordinates)
        return nullptr;
    coordinates->EvaluateAll();
    return &coordinates->GetValues();
}

void PutU32(unsigned char *at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>(v >> (8 * i));
}

void PutFloat(unsigned char *at, float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    PutU32(at, bits);
}

// The innermost named node on the action's way down (the node itself
// included, a document's root not: its name is no object's), by which the
// user knows the object; else the kind of shape.
std::string ObjectName(SgAction *action)
{
    const std::vector<SgNode *> &path = action->GetCurrentPath().GetNodes();
    for (auto it = path.rbegin(); it != path.rend(); ++it)
        if (*it && !(*it)->IsRoot() && !(*it)->GetName().empty())
            return "\"" + (*it)->GetName() + "\"";
    return path.empty() || !path.back() ? "an unnamed object" : std::string("an unnamed ") + path.back()->GetClassName();
}

double LinearDeterminant(const Mat4 &m)
{
    return m.Get(0, 0) * (m.Get(1, 1) * m.Get(2, 2) - m.Get(1, 2) * m.Get(2, 1)) -
           m.Get(0, 1) * (m.Get(1, 0) * m.Get(2, 2) - m.Get(1, 2) * m.Get(2, 0)) +
           m.Get(0, 2) * (m.Get(1, 0) * m.Get(2, 1) - m.Get(1, 1) * m.Get(2, 0));
}
}  // namespace

void SgExportStlAction::InitTables(ClassTables &tables)
{
    tables.Visit(SgNode::ClassID(), VisitNothing);
    tables.Visit(SgManipulator::ClassID(), VisitNothing);
    tables.Visit(SgGroup::ClassID(), VisitDefault);
    tables.Visit(SgTransform::ClassID(), VisitDefault);
    // The property nodes a shape reads its points and build settings from.
    tables.Visit(SgCoordinate3::ClassID(), VisitDefault);
    tables.Visit(SgShapeHints::ClassID(), VisitDefault);
    tables.Visit(SgFont::ClassID(), VisitDefault);
    tables.Visit(SgFormat::ClassID(), VisitDefault);
    tables.VisitByName("SgElevation", VisitDefault);
    // A gizmo's modifier applies; its handles are not part of the object.
    tables.Visit(SgGizmoGroup::ClassID(), SgGeomAction::VisitGizmoGroup);
    // Modifiers join the stack, so that the shapes are written modified.
    tables.Visit(SgModifier::ClassID(), VisitDefault);
    tables.Visit(SgGeometricShape::ClassID(), VisitDefault);
    tables.Visit(SgExtrude::ClassID(), VisitDefault);
    tables.Visit(SgBText::ClassID(), VisitText);
    tables.Visit(SgSkeleton::ClassID(), VisitSkeleton);
    tables.Visit(SgBoolean::ClassID(), VisitBoolean);
    tables.Visit(SgSolvane::ClassID(), VisitSolvane);
    tables.Visit(SgFaceSet::ClassID(), VisitFaceSet);
    tables.Visit(SgIndexedFaceSet::ClassID(), VisitIndexedFaceSet);
    tables.Visit(SgCube::ClassID(), VisitCube);
    tables.Visit(SgIndexedLineSet::ClassID(), VisitIndexedLineSet);
    tables.Visit(SgPointSet::ClassID(), VisitPointSet);

    tables.Enable<DiffuseColorElement>();
    tables.Enable<SpecularColorElement>();
    tables.Enable<ShininessElement>();
    tables.Enable<EmissionColorElement>();
    tables.Enable<AmbientColorElement>();
    tables.Enable<TextureEnableElement>();
    tables.EnableShapeBuildElements();
    tables.Enable<AlphaBlendElement>();
    tables.Enable<DrawOverElement>();
}

namespace {
std::atomic<long long> s_glyphTriangulations{0};
std::atomic<long long> s_meshTriangulations{0};

// A glyph's triangles as the solid drawing routine makes them at the
// origin: each corner the glyph's own point it stands on (so that placed
// at a pen it rounds as the point of a whole-text mesh would), or where the
// routine made a corner of its own, that corner.
struct GlyphTriangles {
    std::vector<Vec3> corners;
    Vec3 min, max;
    bool empty = true;
};
} // namespace

// Text nodes laid out the same way show the same glyph meshes, so a glyph
// is triangulated once for every character of every text that shows it.
struct SgExportStlAction::GlyphCache {
    struct Entry {
        SgRef<SgFaceSet> glyph;
        GlyphTriangles triangles;
    };
    std::unordered_map<const SgFaceSet *, Entry> made;
    // Face sets met more than once, and the triangles kept of them.
    struct Mesh {
        SgRef<SgFaceSet> mesh;
        std::vector<Vec3f> points;
        Vec3 centre;
    };
    static constexpr size_t kKeptBytes = size_t(64) << 20;
    std::unordered_set<const SgFaceSet *> seen;
    std::unordered_map<const SgFaceSet *, Mesh> meshes;
    size_t keptBytes = 0;
};

SgExportStlAction::SgExportStlAction() : m_pGlyphs(std::make_unique<GlyphCache>())
{
    InitState();
}

SgExportStlAction::~SgExportStlAction() = default;

long long SgExportStlAction::GlyphTriangulations()
{
    return s_glyphTriangulations.load();
}

long long SgExportStlAction::FaceSetTriangulations()
{
    return s_meshTriangulations.load();
}

void SgExportStlAction::SetFile(std::FILE *file)
{
    m_pFile = file;
    m_sink = nullptr;
    m_headAt = -1;
    m_nRecords = 0;
    m_writeError.clear();
}

void SgExportStlAction::SetSink(TriangleSink sink)
{
    m_pFile = nullptr;
    m_sink = std::move(sink);
    m_headAt = -1;
    m_nRecords = 0;
    m_writeError.clear();
}

bool SgExportStlAction::Fail(const std::string &why)
{
    if (m_writeError.empty())
        m_writeError = why;
    return false;
}

bool SgExportStlAction::OwnPointsFit(const Vec3 *points, int count)
{
    for (int i = 0; i < count && points; ++i) {
        for (double coordinate : {points[i].x, points[i].y, points[i].z}) {
            const std::string problem = coordinate_problem(coordinate);
            if (!problem.empty())
                return Fail(ObjectName(this) + " has a point that " + problem);
        }
    }
    return true;
}

void SgExportStlAction::WriteMade(const std::function<GmGeom *()> &make)
{
    std::unique_ptr<GmGeom> geom;
    try {
        geom.reset(make());
    } catch (const GmInternalError &error) {
        Fail(ObjectName(this) + " cannot be made a solid: " + error.message());
        return;
    }
    if (geom)
        WriteGeom(*geom);
}

bool SgExportStlAction::FailWrite()
{
    // Writes are buffered: a full disk or the file size limit ("File too
    // large") shows at whichever write or flush meets it.
    return Fail(std::string("the STL file could not be written: ") + std::strerror(errno));
}

bool SgExportStlAction::WriteHead()
{
    if (m_headAt >= 0)
        return true;
    m_headAt = std::ftell(m_pFile);
    if (m_headAt < 0)
        return Fail(std::string("the STL file cannot be positioned: ") + std::strerror(errno));
    unsigned char head[kHeadSize + 4] = {};
    if (std::fwrite(head, 1, sizeof head, m_pFile) != sizeof head)
        return FailWrite();
    return true;
}

bool SgExportStlAction::UpdateCount()
{
    if (m_sink)
        return !HasWriteFailed();
    if (m_headAt < 0 || HasWriteFailed())
        return false;
    // What is buffered goes to the file first, so that a write the disk
    // refuses is told as one, not as the seek that flushed it.
    if (std::fflush(m_pFile) != 0)
        return FailWrite();
    unsigned char count[4];
    PutU32(count, m_nRecords);
    if (std::fseek(m_pFile, m_headAt + kHeadSize, SEEK_SET) != 0)
        return Fail(std::string("the STL file cannot be positioned: ") + std::strerror(errno));
    if (std::fwrite(count, 1, 4, m_pFile) != 4)
        return FailWrite();
    if (std::fseek(m_pFile, 0, SEEK_END) != 0)
        return Fail(std::string("the STL file cannot be positioned: ") + std::strerror(errno));
    return true;
}

bool SgExportStlAction::Apply(SgNode *node)
{
    if (m_sink) {
        const bool traversed = SgAction::Apply(node);
        return traversed && !HasWriteFailed();
    }
    if (!m_pFile)
        return Fail("no STL file to write to");
    if (!WriteHead())
        return false;
    const bool traversed = SgAction::Apply(node);
    if (!UpdateCount())
        return false;
    return traversed && !HasWriteFailed();
}

bool SgExportStlAction::Finish()
{
    if (m_sink)
        return !HasWriteFailed();
    if (m_pFile && m_headAt < 0)
        WriteHead();  // an export of nothing is still a file with no records
    else if (m_pFile)
        UpdateCount();
    if (m_pFile && std::fflush(m_pFile) != 0)
        Fail(std::string("the STL file could not be written: ") + std::strerror(errno));
    if (m_pFile && std::ferror(m_pFile))
        Fail("the STL file could not be written");
    return !HasWriteFailed();
}

void SgExportStlAction::WriteGeom(GmGeom &geom)
{
    if ((!m_pFile && !m_sink) || HasWriteFailed())
        return;
    Vec3 centre(0, 0, 0);
    const GmTriangles triangles = Triangulate(geom, centre);
    WriteTriangles(triangles.points.data(), triangles.count(), centre);
}

GmTriangles SgExportStlAction::Triangulate(GmGeom &geom, Vec3 &centre)
{
    // The triangles come in float: far from the origin its steps are
    // coarse, so a solid that stands farther out than its size is gathered
    // about its own centre and put back in double, with the transform, and
    // rounded once (a boolean's result far out and moved back by a transform
    // above the boolean stands as exactly as a plain shape).
    centre = Vec3(0, 0, 0);
    const GmBox &box = geom.get_bbox();
    if (!box.empty()) {
        const Vec3 middle = (box.min + box.max) * 0.5;
        const double size = (box.max - box.min).Length();
        const double reach = std::max({std::abs(middle.x), std::abs(middle.y), std::abs(middle.z)});
        if (std::isfinite(reach) && std::isfinite(size) && reach > size) {
            GmGeom moved(geom);
            const Vec3 back = -middle;
            moved.transform(Mat3::Identity(), &back);
            centre = middle;
            return GmCollectTriangles(moved);
        }
    }
    return GmCollectTriangles(geom);
}

void SgExportStlAction::WriteTriangles(const Vec3f *points, int count, const Vec3 &centre)
{
    if ((!m_pFile && !m_sink) || HasWriteFailed() || count <= 0)
        return;
    Mat4 m = GetActionTransform(this);
    m.Set(3, 3, 1.0);
    const bool mirrored = LinearDeterminant(m) < 0.0;
    double a[3][4];
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col)
            a[row][col] = m.Get(row, col);
    const size_t n = static_cast<size_t>(count);
    // A whole shape (a text: one character) goes to the file in one write.
    if (m_sink)
        m_corners.resize(n * 9);
    else
        m_records.resize(n * kRecordSize);
    // Written out corner by corner: a text writes millions of triangles.
    const auto place = [&a, &centre](const Vec3f &p) {
        const double x = p.x + centre.x, y = p.y + centre.y, z = p.z + centre.z;
        return Vec3(a[0][0] * x + a[0][1] * y + a[0][2] * z + a[0][3], a[1][0] * x + a[1][1] * y + a[1][2] * z + a[1][3],
                    a[2][0] * x + a[2][1] * y + a[2][2] * z + a[2][3]);
    };
    const int second = mirrored ? 2 : 1, third = mirrored ? 1 : 2;
    for (size_t k = 0; k < n; ++k) {
        const Vec3f *triangle = points + 3 * k;
        const Vec3 v[3] = {place(triangle[0]), place(triangle[second]), place(triangle[third])};
        // An STL file holds floats: a point no float holds would be written
        // as infinity, or as no number at all.
        const double largest = std::max({std::abs(v[0].x), std::abs(v[0].y), std::abs(v[0].z), std::abs(v[1].x),
                                         std::abs(v[1].y), std::abs(v[1].z), std::abs(v[2].x), std::abs(v[2].y),
                                         std::abs(v[2].z)});
        if (!(largest <= double(FLT_MAX))) {
            for (const Vec3 &corner : v)
                for (double coordinate : {corner.x, corner.y, corner.z})
                    if (!(std::abs(coordinate) <= double(FLT_MAX))) {
                        Fail(ObjectName(this) + " has a coordinate that " + coordinate_problem(coordinate) +
                             " where it is placed");
                        return;
                    }
        }
        const float corners[9] = {float(v[0].x), float(v[0].y), float(v[0].z), float(v[1].x), float(v[1].y),
                                  float(v[1].z), float(v[2].x), float(v[2].y), float(v[2].z)};
        if (m_sink) {
            std::memcpy(m_corners.data() + 9 * k, corners, sizeof corners);
            continue;
        }
        Vec3 normal = (v[1] - v[0]).Cross(v[2] - v[0]);
        const double len = normal.Length();
        normal = len > 0.0 ? normal / len : Vec3(0.0, 0.0, 0.0);
        const float facing[3] = {float(normal.x), float(normal.y), float(normal.z)};
        unsigned char *record = m_records.data() + kRecordSize * k;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(record, facing, sizeof facing);
            std::memcpy(record + 12, corners, sizeof corners);
        } else {
            for (int i = 0; i < 3; ++i)
                PutFloat(record + 4 * i, facing[i]);
            for (int i = 0; i < 9; ++i)
                PutFloat(record + 12 + 4 * i, corners[i]);
        }
        record[48] = record[49] = 0;
    }
    if (m_sink) {
        std::string why;
        if (!m_sink(m_corners.data(), count, why)) {
            Fail(why.empty() ? std::string("the triangles could not be written") : why);
            return;
        }
    } else if (std::fwrite(m_records.data(), 1, m_records.size(), m_pFile) != m_records.size()) {
        FailWrite();
        return;
    }
    m_nRecords += static_cast<uint32_t>(count);
}

void SgExportStlAction::WritePrimitive(Primitive kind, const Vec3 *points, int count)
{
    if (!m_primitiveSink || HasWriteFailed() || count <= 0)
        return;
    const Mat4 m = GetActionTransform(this);
    m_corners.resize(size_t(count) * 3);
    for (int i = 0; i < count; ++i) {
        const Vec3 &p = points[i];
        for (int row = 0; row < 3; ++row) {
            const double at = m.Get(row, 0) * p.x + m.Get(row, 1) * p.y + m.Get(row, 2) * p.z + m.Get(row, 3);
            if (!(std::abs(at) <= double(FLT_MAX))) {
                Fail(ObjectName(this) + " has a coordinate that " + coordinate_problem(at) + " where it is placed");
                return;
            }
            m_corners[size_t(i) * 3 + size_t(row)] = float(at);
        }
    }
    std::string why;
    if (!m_primitiveSink(kind, m_corners.data(), count, why))
        Fail(why.empty() ? std::string("the lines and points could not be written") : why);
}

void SgExportStlAction::VisitIndexedLineSet(SgAction *action, SgNode *node)
{
    SgExportStlAction *self = StlSelf(action);
    const std::vector<Vec3> *inForce = PointsInForce(action);
    if (!inForce)
        return;
    const std::vector<Vec3> &points = *inForce;
    // Each run between -1s is a polyline; an index past the points ends the
    // run there, as it ends the drawn line.
    std::vector<Vec3> run;
    int lines = 0;
    const auto finish = [&] {
        if (run.size() >= 2) {
            lines += static_cast<int>(run.size()) - 1;
            self->WritePrimitive(Primitive::kPolyline, run.data(), static_cast<int>(run.size()));
        }
        run.clear();
    };
    for (int index : static_cast<SgIndexedLineSet *>(node)->m_coordIndex.GetValues()) {
        if (index >= 0 && index < static_cast<int>(points.size()))
            run.push_back(points[size_t(index)]);
        else
            finish();
    }
    finish();
    if (lines > 0 && !self->m_primitiveSink) {
        if (self->m_leftOut.firstPlace.empty())
            self->m_leftOut.firstPlace = node->GetReadPlace();
        ++self->m_leftOut.lineSets;
        self->m_leftOut.lines += lines;
    }
}

void SgExportStlAction::VisitPointSet(SgAction *action, SgNode *node)
{
    SgExportStlAction *self = StlSelf(action);
    const std::vector<Vec3> *inForce = PointsInForce(action);
    if (!inForce)
        return;
    const std::vector<Vec3> &points = *inForce;
    int first = 0, count = 0;
    if (!static_cast<SgPointSet *>(node)->GetPointRange(static_cast<int>(points.size()), first, count))
        return;
    if (!self->m_primitiveSink) {
        if (self->m_leftOut.firstPlace.empty())
            self->m_leftOut.firstPlace = node->GetReadPlace();
        ++self->m_leftOut.pointSets;
        self->m_leftOut.points += count;
        return;
    }
    self->WritePrimitive(Primitive::kPoints, points.data() + first, count);
}

std::string SgExportStlAction::DescribeLeftOut(const LeftOut &leftOut)
{
    const auto counted = [](int count, const char *one, const char *many) {
        return std::to_string(count) + " " + (count == 1 ? one : many);
    };
    std::string lines, points;
    if (leftOut.lineSets > 0)
        lines = counted(leftOut.lineSets, "line set", "line sets") + " (" + counted(leftOut.lines, "line", "lines") +
                ")";
    if (leftOut.pointSets > 0)
        points = counted(leftOut.pointSets, "point set", "point sets") + " (" +
                 counted(leftOut.points, "point", "points") + ")";
    if (lines.empty() || points.empty())
        return lines + points;
    return lines + " and " + points;
}

void SgExportStlAction::VisitSolvane(SgAction *action, SgNode *node)
{
    // What the modifiers in force make of a shape is what is written.
    if (SgModifierStack::TraverseModified(action, static_cast<SgShape *>(node)))
        return;
    if (GmGeom *geom = static_cast<SgSolvane *>(node)->GetGeom())
        StlSelf(action)->WriteGeom(*geom);
}

namespace {
struct Vec3fHash {
    size_t operator()(const Vec3f &p) const
    {
        uint32_t bits[3];
        std::memcpy(bits, &p.x, 4);
        std::memcpy(bits + 1, &p.y, 4);
        std::memcpy(bits + 2, &p.z, 4);
        return (size_t(bits[0]) * 73856093u) ^ (size_t(bits[1]) * 19349663u) ^ (size_t(bits[2]) * 83492791u);
    }
};
} // namespace

void SgExportStlAction::VisitText(SgAction *action, SgNode *node)
{
    // Each character is its glyph's triangles moved to its pen, in the
    // order of the characters, as the mesh of the whole text gives them:
    // the glyphs are made solids and triangulated once each, and no mesh of
    // all the characters is built only to be written (a text of 200,000
    // characters made one solid whose tolerance followed its length, and
    // merged the points of its glyphs). Triangulated at the origin rather
    // than at the pen, a four-cornered face whose corners nearly share an x
    // may be split along its other diagonal: the same surface.
    auto *text = static_cast<SgBText *>(node);
    SgExportStlAction *self = StlSelf(action);
    if (!text->GlyphsStandForMesh(action)) {
        VisitDefault(action, node);
        return;
    }
    auto &made = self->m_pGlyphs->made;
    auto trianglesOf = [&](SgFaceSet &glyph) -> const GlyphTriangles * {
        auto found = made.find(&glyph);
        if (found != made.end())
            return &found->second.triangles;
        GlyphCache::Entry &entry = made[&glyph];
        entry.glyph = &glyph;
        GlyphTriangles &out = entry.triangles;
        const std::vector<Vec3> &points = glyph.m_vertices.GetValues();
        if (points.empty())
            return &out;
        ++s_glyphTriangulations;
        std::unique_ptr<GmGeom> geom;
        try {
            geom.reset(SgSolvane::ConvertToGeom(&glyph, 0));
        } catch (const GmInternalError &error) {
            made.erase(&glyph);
            self->Fail(ObjectName(action) + " cannot be made a solid: " + error.message());
            return nullptr;
        }
        out.empty = false;
        out.min = out.max = points.front();
        std::unordered_map<Vec3f, int, Vec3fHash> pointAt;
        for (size_t v = 0; v < points.size(); ++v) {
            pointAt.emplace(Vec3f(points[v]), static_cast<int>(v));
            for (int axis = 0; axis < 3; ++axis) {
                out.min[axis] = std::min(out.min[axis], points[v][axis]);
                out.max[axis] = std::max(out.max[axis], points[v][axis]);
            }
        }
        if (!geom)
            return &out;
        const GmTriangles triangles = GmCollectTriangles(*geom);
        out.corners.reserve(triangles.points.size());
        for (const Vec3f &corner : triangles.points) {
            const auto at = pointAt.find(corner);
            out.corners.push_back(at != pointAt.end() ? points[size_t(at->second)]
                                                      : Vec3(corner.x, corner.y, corner.z));
        }
        return &out;
    };
    // The characters in order, each its glyph's triangles and its pen; and
    // the whole text's box, which tells whether its points are gathered
    // about its centre before they are rounded, as for any solid.
    struct Placed {
        const GlyphTriangles *triangles;
        Vec3 pen;
    };
    std::vector<Placed> characters;
    bool any = false, failed = false;
    Vec3 low, high;
    text->EachGlyph(action, [&](SgFaceSet &glyph, const Vec3 &pen) {
        const GlyphTriangles *triangles = failed ? nullptr : trianglesOf(glyph);
        if (!triangles) {
            failed = true;
            return;
        }
        if (triangles->empty)
            return;
        characters.push_back({triangles, pen});
        const Vec3 ends[2] = {triangles->min + pen, triangles->max + pen};
        if (!any)
            low = high = ends[0];
        for (const Vec3 &end : ends)
            for (int axis = 0; axis < 3; ++axis) {
                low[axis] = std::min(low[axis], end[axis]);
                high[axis] = std::max(high[axis], end[axis]);
            }
        any = true;
    });
    if (failed || !any || !self->OwnPointsFit(&low, 1) || !self->OwnPointsFit(&high, 1))
        return;
    Vec3 centre(0, 0, 0);
    const Vec3 middle = (low + high) * 0.5;
    const double size = (high - low).Length();
    const double reach = std::max({std::abs(middle.x), std::abs(middle.y), std::abs(middle.z)});
    const bool gathered = std::isfinite(reach) && std::isfinite(size) && reach > size;
    if (gathered)
        centre = middle;
    const Vec3 back = -centre;
    std::vector<Vec3f> placed;
    for (const Placed &character : characters) {
        placed.clear();
        for (const Vec3 &corner : character.triangles->corners) {
            const Vec3 at = corner + character.pen;
            placed.push_back(gathered ? Vec3f(at + back) : Vec3f(at));
        }
        self->WriteTriangles(placed.data(), static_cast<int>(placed.size() / 3), centre);
    }
}

void SgExportStlAction::VisitFaceSet(SgAction *action, SgNode *node)
{
    if (SgModifierStack::TraverseModified(action, static_cast<SgShape *>(node)))
        return;
    auto *mesh = static_cast<SgFaceSet *>(node);
    SgExportStlAction *self = StlSelf(action);
    // Equal shapes share one mesh (a file inlined 90,000 times shows one
    // sphere's): a mesh met a second time is triangulated once more and
    // kept, within a bound, for every further object that shows it.
    GlyphCache &cache = *self->m_pGlyphs;
    const auto kept = cache.meshes.find(mesh);
    if (kept != cache.meshes.end()) {
        self->WriteTriangles(kept->second.points.data(), static_cast<int>(kept->second.points.size() / 3),
                             kept->second.centre);
        return;
    }
    const std::vector<Vec3> &points = mesh->m_vertices.GetValues();
    if (!self->OwnPointsFit(points.data(), static_cast<int>(points.size())))
        return;
    const bool again = !cache.seen.insert(mesh).second;
    ++s_meshTriangulations;
    if (!again || cache.keptBytes > GlyphCache::kKeptBytes || self->HasWriteFailed()) {
        self->WriteMade([&] { return SgSolvane::ConvertToGeom(mesh, 0); });
        return;
    }
    std::unique_ptr<GmGeom> geom;
    try {
        geom.reset(SgSolvane::ConvertToGeom(mesh, 0));
    } catch (const GmInternalError &error) {
        self->Fail(ObjectName(action) + " cannot be made a solid: " + error.message());
        return;
    }
    if (!geom)
        return;
    GlyphCache::Mesh &entry = cache.meshes[mesh];
    entry.mesh = mesh;
    entry.points = std::move(Triangulate(*geom, entry.centre).points);
    cache.keptBytes += entry.points.size() * sizeof(Vec3f);
    self->WriteTriangles(entry.points.data(), static_cast<int>(entry.points.size() / 3), entry.centre);
}

void SgExportStlAction::VisitIndexedFaceSet(SgAction *action, SgNode *node)
{
    if (SgModifierStack::TraverseModified(action, static_cast<SgShape *>(node)))
        return;
    auto *mesh = static_cast<SgIndexedFaceSet *>(node);
    int count = 0;
    const Vec3 *points = mesh->GetDrawnPoints(action->GetState(), count);
    SgExportStlAction *self = StlSelf(action);
    if (self->OwnPointsFit(points, count))
        self->WriteMade([&] { return SgSolvane::ConvertToGeom(static_cast<SgShape *>(mesh), action->GetState()); });
}

void SgExportStlAction::VisitCube(SgAction *action, SgNode *node)
{
    auto *cube = static_cast<SgCube *>(node);
    const Vec3 half = cube->HalfSizes();
    StlSelf(action)->WriteMade([&] { return makeBox(2 * half.x, 2 * half.y, 2 * half.z); });
}

void SgExportStlAction::VisitBoolean(SgAction *action, SgNode *node)
{
    // The evaluated solid as it is drawn: in the boolean's frame, with the
    // modifiers in force; the operands are never written, so overlapping
    // operands give no inner triangles.
    auto *boolean = static_cast<SgBoolean *>(node);
    SgShape *result = boolean->Evaluate(action);
    if (result && result->GetClassID() == SgSolvane::ClassID() && static_cast<SgSolvane *>(result)->HasFailed()) {
        // Leaving the object out would hand over a file that is not what is
        // drawn, as if it were.
        StlSelf(action)->Fail(ObjectName(action) + ": " + static_cast<SgSolvane *>(result)->GetFailure());
        return;
    }
    boolean->TraverseResult(action);
}

void SgExportStlAction::VisitSkeleton(SgAction *action, SgNode *node)
{
    // Built as any extrusion; a roof refused over its profile fails the
    // export as a failed Boolean does, instead of writing nothing for it.
    VisitDefault(action, node);
    const std::string &failure = static_cast<SgSkeleton *>(node)->GetBuildFailure();
    if (!failure.empty())
        StlSelf(action)->Fail(ObjectName(action) + ": " + failure);
}

bool SgExportStlAction::ExportPaths(const SgPathList &paths, const TriangleSink &sink, std::string *error,
                                    const PrimitiveSink &primitives)
{
    SgExportStlAction stl;
    stl.SetSink(sink);
    stl.SetPrimitiveSink(primitives);
    bool ok = true;
    POSITION at = paths.GetFirst();
    while (at && ok) {
        SgPath p = paths.GetNext(at);
        if (p.IsEmpty())
            continue;
        stl.PushState();
        ok = stl.ApplyToPath(p) && !stl.HasWriteFailed();
        stl.PopState();
    }
    if (!ok && error)
        *error = stl.HasWriteFailed() ? stl.GetWriteError() : "the export failed";
    return ok;
}

bool SgExportStlAction::ExportPaths(const std::string &path, const SgPathList &paths, std::string *error)
{
    // Written beside the file the name leads to and put in its place whole:
    // a failed export leaves what was there (a link stays a link).
    SgReplacingFile target(path);
    std::FILE *file = target.IsOpen() ? std::fopen(target.GetTemporaryPath().c_str(), "wb") : nullptr;
    if (!file) {
        if (error)
            *error = target.IsOpen() ? std::string(std::strerror(errno)) : target.GetError();
        return false;
    }
    SgExportStlAction stl;
    stl.SetFile(file);
    bool ok = true;
    POSITION at = paths.GetFirst();
    while (at && ok) {
        SgPath p = paths.GetNext(at);
        if (p.IsEmpty())
            continue;
        stl.PushState();
        ok = stl.ApplyToPath(p);
        stl.PopState();
        ok = stl.UpdateCount() && ok;
    }
    ok = stl.Finish() && ok;
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        stl.Fail(std::string("the STL file could not be closed: ") + std::strerror(errno));
    }
    if (ok && !target.Commit()) {
        ok = false;
        stl.Fail(target.GetError());
    }
    if (!ok && error)
        *error = stl.HasWriteFailed() ? stl.GetWriteError() : "the export failed";
    // The file is whole; what it could not hold is said once, by name, so
    // that a reader of the file does not take it for the whole scene.
    const SgExportStlAction::LeftOut &left = stl.GetLeftOut();
    const std::string leftOut = DescribeLeftOut(left);
    if (ok && !leftOut.empty())
        SgDiagWarning("ExportStl", "%s: an STL file holds triangles only; %s %s left out%s", path.c_str(),
                      leftOut.c_str(), left.lineSets + left.pointSets == 1 ? "was" : "were",
                      left.firstPlace.empty() ? "" : (" (the first at " + left.firstPlace + ")").c_str());
    return ok;
}
