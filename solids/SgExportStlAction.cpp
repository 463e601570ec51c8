#include "solids/SgExportStlAction.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>


#include "engine/core/SgElementClasses.h"
#include "engine/core/SgGizmoGroup.h"
#include "engine/core/SgGroup.h"
#include "engine/core/SgModifier.h"
#include "engine/core/SgModifierStack.h"
#include "engine/core/SgPathList.h"
#include "engine/core/SgState.h"
#include "engine/core/SgStateAccessors.h"
#include "engine/nodes/geometry/SgBoolean.h"
#include "engine/nodes/geometry/SgCube.h"
#include "engine/nodes/geometry/SgSkeleton.h"
#include "engine/nodes/geometry/SgText.h"
#include "engine/nodes/geometry/SgFaceSet.h"
#include "engine/nodes/geometry/SgGeometricShape.h"
#include "engine/nodes/geometry/SgIndexedFaceSet.h"
#include "engine/nodes/properties/SgCoordinate3.h"
#include "engine/nodes/properties/SgFont.h"
#include "engine/nodes/properties/SgFormat.h"
#include "engine/nodes/properties/SgShapeHints.h"
#include "engine/nodes/properties/SgTransform.h"
#include "engine/handlers/SgManipulator.h"
#include "engine/nodes/geometry/SgExtrude.h"
#include "engine/nodes/geometry/SgBoolean.h"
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

Vec3 TransformPoint(const Mat4 &m, const Vec3 &p)
{
    return Vec3(m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 2) * p.z + m.Get(0, 3),
                m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 2) * p.z + m.Get(1, 3),
                m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z + m.Get(2, 3));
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

SgExportStlAction::SgExportStlAction()
{
    InitState();
}

void SgExportStlAction::SetFile(std::FILE *file)
{
    m_pFile = file;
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
    if (!m_pFile || HasWriteFailed())
        return;
    // The triangles come in float: far from the origin its steps are
    // coarse, so a solid that stands farther out than its size is gathered
    // about its own centre and put back in double, with the transform, and
    // rounded once (a boolean's result far out and moved back by a transform
    // above the boolean stands as exactly as a plain shape).
    Vec3 centre(0, 0, 0);
    std::unique_ptr<GmGeom> moved;
    GmGeom *source = &geom;
    const GmBox &box = geom.get_bbox();
    if (!box.empty()) {
        const Vec3 middle = (box.min + box.max) * 0.5;
        const double size = (box.max - box.min).Length();
        const double reach = std::max({std::abs(middle.x), std::abs(middle.y), std::abs(middle.z)});
        if (std::isfinite(reach) && std::isfinite(size) && reach > size) {
            moved.reset(new GmGeom(geom));
            const Vec3 back = -middle;
            moved->transform(Mat3::Identity(), &back);
            source = moved.get();
            centre = middle;
        }
    }
    GmTriangles triangles = GmCollectTriangles(*source);
    moved.reset();
    WriteTriangles(triangles.points.data(), triangles.count(), centre);
}

void SgExportStlAction::WriteTriangles(const Vec3f *points, int count, const Vec3 &centre)
{
    if (!m_pFile || HasWriteFailed())
        return;
    Mat4 m = GetActionTransform(this);
    m.Set(3, 3, 1.0);
    const bool mirrored = LinearDeterminant(m) < 0.0;
    unsigned char record[kRecordSize];
    for (int k = 0; k < count; ++k) {
        Vec3 v[3];
        for (int i = 0; i < 3; ++i) {
            const Vec3f &p = points[static_cast<size_t>(3 * k + i)];
            v[i] = TransformPoint(m, Vec3(p.x + centre.x, p.y + centre.y, p.z + centre.z));
            // An STL file holds floats: a point no float holds would be
            // written as infinity, or as no number at all.
            for (double coordinate : {v[i].x, v[i].y, v[i].z}) {
                const std::string problem = coordinate_problem(coordinate);
                if (!problem.empty()) {
                    Fail(ObjectName(this) + " has a coordinate that " + problem + " where it is placed");
                    return;
                }
            }
        }
        if (mirrored)
            std::swap(v[1], v[2]);
        Vec3 n = (v[1] - v[0]).Cross(v[2] - v[0]);
        const double len = n.Length();
        n = len > 0.0 ? n / len : Vec3(0.0, 0.0, 0.0);
        std::memset(record, 0, sizeof record);
        PutFloat(record + 0, float(n.x));
        PutFloat(record + 4, float(n.y));
        PutFloat(record + 8, float(n.z));
        for (int i = 0; i < 3; ++i) {
            PutFloat(record + 12 + 12 * i, float(v[i].x));
            PutFloat(record + 16 + 12 * i, float(v[i].y));
            PutFloat(record + 20 + 12 * i, float(v[i].z));
        }
        if (std::fwrite(record, 1, sizeof record, m_pFile) != sizeof record) {
            FailWrite();
            return;
        }
        ++m_nRecords;
    }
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
// A glyph's triangles as the solid drawing routine makes them at the
// origin: each corner the glyph's own point it stands on (so that placed
// at a pen it rounds as the point of a whole-text mesh would), or where the
// routine made a corner of its own, that corner.
struct GlyphTriangles {
    std::vector<Vec3> corners;
    Vec3 min, max;
    bool empty = true;
};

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
    std::unordered_map<const SgFaceSet *, GlyphTriangles> made;
    auto trianglesOf = [&](SgFaceSet &glyph) -> const GlyphTriangles * {
        auto found = made.find(&glyph);
        if (found != made.end())
            return &found->second;
        GlyphTriangles &out = made[&glyph];
        const std::vector<Vec3> &points = glyph.m_vertices.GetValues();
        if (points.empty())
            return &out;
        std::unique_ptr<GmGeom> geom;
        try {
            geom.reset(SgSolvane::ConvertToGeom(&glyph, 0));
        } catch (const GmInternalError &error) {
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
    // The whole text's box, which tells whether its points are gathered
    // about its centre before they are rounded, as for any solid.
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
    text->EachGlyph(action, [&](SgFaceSet &glyph, const Vec3 &pen) {
        const GlyphTriangles &triangles = made[&glyph];
        placed.clear();
        for (const Vec3 &corner : triangles.corners) {
            const Vec3 at = corner + pen;
            placed.push_back(gathered ? Vec3f(at + back) : Vec3f(at));
        }
        self->WriteTriangles(placed.data(), static_cast<int>(placed.size() / 3), centre);
    });
}

void SgExportStlAction::VisitFaceSet(SgAction *action, SgNode *node)
{
    if (SgModifierStack::TraverseModified(action, static_cast<SgShape *>(node)))
        return;
    auto *mesh = static_cast<SgFaceSet *>(node);
    const std::vector<Vec3> &points = mesh->m_vertices.GetValues();
    SgExportStlAction *self = StlSelf(action);
    if (self->OwnPointsFit(points.data(), static_cast<int>(points.size())))
        self->WriteMade([&] { return SgSolvane::ConvertToGeom(mesh, 0); });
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
    StlSelf(action)->WriteMade([&] { return makeBox(cube->m_width.Get(true), cube->m_depth.Get(true), cube->m_height.Get(true)); });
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
    return ok;
}
