#include "engine/render/SgGLFaceSetVisitors.h"
#include "engine/nodes/properties/SgMaterialBinding.h"
#include "engine/nodes/character/CharAnimControl.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/SgElementClasses.h"
#include "engine/core/SgState.h"
#include "engine/core/SgStateAccessors.h"
#include "engine/render/GLCoverage.h"
#include "engine/render/SgGLBuildCacheAction.h"
#include "engine/render/SgGLMaterialBundle.h"
#include "engine/render/SgGLRenderAction.h"
#include "engine/render/SgGLRenderCache.h"
#include "engine/render/SgGLShapeDrawing.h"
#include "engine/render/SgGLStateReads.h"
#include "engine/nodes/geometry/SgFaceSet.h"
#include "engine/nodes/geometry/SgIndexedFaceSet.h"
#include "engine/nodes/geometry/SgPolygon.h"
#include "engine/nodes/properties/SgCoordinate3.h"
#include "engine/core/SgModifierStack.h"
#include "engine/nodes/properties/SgNormal.h"
#include "engine/nodes/properties/SgNormalBinding.h"
#include "engine/nodes/properties/SgShapeHints.h"
#include "engine/nodes/properties/SgTextureCoordinate2.h"
#include "platform/SgDiagnostics.h"
#include "platform/SgError.h"
#include "engine/render/GLSharedCorners.h"
#include "engine/render/GLVertexArray.h"
#include "utilities/log/ReportMngr.h"

namespace {

// Every normal with a direction goes to GL unit long, however small the
// face it came from; a zero normal stays zero.
Vec3f Normalized(const Vec3f &n)
{
    Vec3f out = n;
    out.Normalize(0.0f);
    return out;
}

// GLU calls its callbacks with untyped pointers; these give it exactly the
// types it calls with.
void GLAPIENTRY PolygonBegin(GLenum type)
{
    glBegin(type);
}
void GLAPIENTRY PolygonEdgeFlag(GLboolean flag)
{
    glEdgeFlag(flag);
}
void GLAPIENTRY PolygonVertex(void *vertex)
{
    glVertex3dv(static_cast<const GLdouble *>(vertex));
}
void GLAPIENTRY PolygonEnd()
{
    glEnd();
}

// What one polygon's tessellation keeps, handed to GLU as its polygon data
// so that nothing of it outlives the polygon or is seen by another draw: the
// points made where contours cross, and whether GLU gave up on the outline.
struct PolygonTessellation {
    std::deque<std::array<GLdouble, 3>> combined;
    bool failed = false;
};
void GLAPIENTRY PolygonCombine(GLdouble coords[3], void *[4], GLfloat[4], void **out, void *data)
{
    std::array<GLdouble, 3> &made = static_cast<PolygonTessellation *>(data)->combined.emplace_back();
    made = {coords[0], coords[1], coords[2]};
    *out = made.data();
}
void GLAPIENTRY TessError(GLenum, void *data)
{
    static_cast<PolygonTessellation *>(data)->failed = true;
}

template <typename F>
_GLUfuncptr GluCallback(F *function)
{
    return reinterpret_cast<_GLUfuncptr>(function);
}

struct TessDeleter {
    void operator()(GLUtesselator *tess) const { gluDeleteTess(tess); }
};

// The tessellator of face sets (with the builder's callbacks) and the one of
// polygons (drawing straight to GL).
GLUtesselator *FaceTessellator()
{
    static std::unique_ptr<GLUtesselator, TessDeleter> tess(gluNewTess());
    return tess.get();
}
GLUtesselator *PolygonTessellator()
{
    static std::unique_ptr<GLUtesselator, TessDeleter> tess;
    if (!tess) {
        tess.reset(gluNewTess());
        if (GLUtesselator *t = tess.get()) {
            gluTessCallback(t, GLU_TESS_BEGIN, GluCallback(&PolygonBegin));
            gluTessCallback(t, GLU_TESS_EDGE_FLAG, GluCallback(&PolygonEdgeFlag));
            gluTessCallback(t, GLU_TESS_VERTEX, GluCallback(&PolygonVertex));
            gluTessCallback(t, GLU_TESS_END, GluCallback(&PolygonEnd));
            gluTessCallback(t, GLU_TESS_COMBINE_DATA, GluCallback(&PolygonCombine));
            gluTessCallback(t, GLU_TESS_ERROR_DATA, GluCallback(&TessError));
        }
    }
    return tess.get();
}

// One corner of a face: its point, its texture-coordinate index and its
// normal.
struct Corner {
    int point;
    int uv;
    Vec3f normal;
    // RGBA when the batch takes colours per corner; null otherwise.
    const unsigned char *color = nullptr;
};

// Whether the texture units in force take their coordinates from the face
// set's own array (or none at all): then what a batch holds follows from the
// mesh alone.
bool CoordsFromTheMesh(const SgGLStateReads::TextureSource *sources, int units)
{
    for (int i = 0; i < units; ++i)
        if (sources[i].mode != TX_EXPLICIT || sources[i].coords)
            return false;
    return true;
}

// Collects the faces of one face set into the shared vertex-array builder:
// triangles and quads of one loop go straight into the batch (under the
// render action), every other face through the tessellator. Drawing happens
// as the batch closes.
class FaceBatch {
public:
    // With `nameFaces` (a selection pass that pushed the shape's names)
    // every face loads its index as the part name and is drawn on its own.
    // With `colors` every corner brings its own colour (Corner::color).
    FaceBatch(SgAction *action, SgGLRenderAction *render, const Vec2f *ownCoords, int ownCount, bool nameFaces,
              bool colors = false)
        : m_pRender(render),
          m_pOwnArray(render ? nullptr : std::make_unique<GLVertexArray>(4)),
          m_array(render ? *render->GetVertexArray() : *m_pOwnArray),
          m_bNameFaces(render && nameFaces),
          m_bColors(colors)
    {
        SgGLStateReads::TextureSource sources[SgGLStateReads::kMaxUnits];
        const int units = SgGLStateReads::TextureSources(action, sources);
        GLTextureUnits data;
        data.numUnits = units;
        for (int i = 0; i < units && i < GLVertexArray::MAX_UNITS; ++i) {
            data.units[i].mode = sources[i].mode;
            data.units[i].count = sources[i].count;
            data.units[i].coords = sources[i].coords;
        }
        if (m_pRender)
            m_array.init();
        m_array.initTextureUnits(data, ownCoords, ownCount);
        m_iUnits = units;
        m_bCoordsFromTheMesh = CoordsFromTheMesh(sources, units);
        m_array.setPerVertexNormals(true);
        m_array.setUseColor(m_bColors);
        m_array.setPerVertexColors(m_bColors);
        m_array.setUseTexture(true);
        m_array.setUseEdegFlag(!m_pRender || m_pRender->m_bEdgeFlags);
        if (m_pRender) {
            OpenClientState();
            glShadeModel(GL_SMOOTH);
        }
    }
    ~FaceBatch()
    {
        if (m_pRender)
            DrawHeldAndCloseClientState();
        m_array.releaseCombined();
    }
    FaceBatch(const FaceBatch &) = delete;
    FaceBatch &operator=(const FaceBatch &) = delete;

    // Whether a face of `loops` loops, the first of `firstSize` corners,
    // goes straight into the batch.
    bool Batched(int loops, int firstSize) const
    {
        return m_pRender && !m_bNameFaces && loops == 1 && (firstSize == 3 || firstSize == 4);
    }
    // Sizes the batch for `corners` corners of batched faces to come, so
    // that it is not grown again and again while they arrive.
    void Expect(long long corners)
    {
        if (m_pRender && !m_bNameFaces && corners > 0)
            m_array.reserve(static_cast<int>(std::min<long long>(corners, GLVertexArray::BATCH_VERTICES)));
    }

    // One face: `loops` loops whose corner counts are in `sizes`, corners
    // one loop after another.
    void Face(int face, int loops, const int *sizes, const Corner *corners, const Vec3 *points,
              const Vec3f &faceNormal)
    {
        if (m_bNameFaces) {
            glLoadName(static_cast<GLuint>(face + glshape::t_faceNameBase));
            if (loops == 1 && (sizes[0] == 3 || sizes[0] == 4)) {
                glBegin(GL_POLYGON);
                for (int k = 0; k < sizes[0]; ++k)
                    glVertex3dv(&points[corners[k].point].x);
                glEnd();
                return;
            }
        } else if (Batched(loops, sizes[0])) {
            const int n = sizes[0];
            if (m_array.getHeldVertexCount() + n > GLVertexArray::BATCH_VERTICES) {
                m_bWhole = false;
                // Drawn and started again, between two faces.
                DrawHeldAndCloseClientState();
                m_array.init();
                OpenClientState();
            }
            m_array.startPoly(n);
            for (int k = 0; k < n; ++k) {
                m_array.addPoint(points[corners[k].point]);
                m_array.addUVMap(corners[k].uv);
                m_array.addNormal(corners[k].normal);
                if (m_bColors)
                    m_array.addColor(corners[k].color);
            }
            m_array.postEvaluateUVMap(n);
            return;
        }
        m_bWhole = false; // drawn on its own, outside the batch
        int total = 0;
        for (int l = 0; l < loops; ++l)
            total += sizes[l];
        // Filled before the polygon starts: GLU keeps the addresses.
        m_vertices.resize(static_cast<size_t>(total));
        m_coords.resize(static_cast<size_t>(total));
        for (int k = 0; k < total; ++k) {
            GLVertex1 &v = m_vertices[static_cast<size_t>(k)];
            const Vec3 &p = points[corners[k].point];
            v.point = Vec3f(p);
            v.normal = corners[k].normal;
            if (m_bColors && corners[k].color)
                std::copy(corners[k].color, corners[k].color + 4, v.color);
            m_array.addUVMap(v, corners[k].uv);
            m_coords[static_cast<size_t>(k)] = {p.x, p.y, p.z};
        }
        m_array.setFaceNormal(faceNormal);
        GLUtesselator *const tess = Tessellator();
        // Faces run clockwise about their normal; GLU's triangles run
        // counter-clockwise about the normal it is given.
        if (faceNormal.Length2() > 0.0f)
            gluTessNormal(tess, -faceNormal.x, -faceNormal.y, -faceNormal.z);
        else
            gluTessNormal(tess, 0.0, 0.0, 0.0);
        gluTessBeginPolygon(tess, &m_array);
        int k = 0;
        for (int l = 0; l < loops; ++l) {
            gluTessBeginContour(tess);
            for (int i = 0; i < sizes[l]; ++i, ++k)
                gluTessVertex(tess, m_coords[static_cast<size_t>(k)].data(), &m_vertices[static_cast<size_t>(k)]);
            gluTessEndContour(tess);
        }
        gluTessEndPolygon(tess);
    }

    // The held batch as a mesh's draw data, when it holds the whole mesh
    // and nothing but the mesh decided it (no names, no texture
    // coordinates); null otherwise.
    std::unique_ptr<SgFaceSet::DrawData> Record(const SgFaceSet &mesh) const;

private:
    // The tessellator with this batch's callbacks, taken by the first face
    // that needs it: a mesh of triangles and quads alone is drawn without
    // loading GLU.
    GLUtesselator *Tessellator()
    {
        if (!m_pTess) {
            m_pTess = FaceTessellator();
            if (!m_pTess)
                throw SgError("no tessellator");
            m_array.registerTessCallbacks(m_pTess, m_pRender ? GLVertexArray::TessOutput::Draw
                                                             : GLVertexArray::TessOutput::Aggregate);
        }
        return m_pTess;
    }

    // The client state the tessellated faces draw with, while the batch
    // fills; the batch is drawn with its own.
    void OpenClientState()
    {
        glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
        m_array.enableClient();
    }
    void DrawHeldAndCloseClientState()
    {
        glPopClientAttrib();
        m_array.applyGL();
    }

    SgGLRenderAction *m_pRender;
    // A builder of its own for a draw that no render action owns.
    std::unique_ptr<GLVertexArray> m_pOwnArray;
    GLVertexArray &m_array;
    GLUtesselator *m_pTess = nullptr;
    bool m_bNameFaces;
    bool m_bColors;
    bool m_bCoordsFromTheMesh = false;
    int m_iUnits = 0;
    // Every face so far went into one batch that is still held.
    bool m_bWhole = true;
    std::vector<GLVertex1> m_vertices;
    std::vector<std::array<GLdouble, 3>> m_coords;
};

// A face set's batch as the render action's array held it, held once: each
// distinct corner once in single precision and the triangles as 16-bit
// indices where they suffice (GLVertexArray::indexed), the primitives in the
// batch's order. Every object that shows the mesh draws it again from here,
// or from the one display list compiled from it.
class RecordedBatch : public SgFaceSet::DrawData {
public:
    RecordedBatch(const SgFaceSet &mesh, int units, const GLVertexArray::Batch &held)
        : SgFaceSet::DrawData(mesh), m_units(units), m_corners(held.quads + held.triangles),
          m_mesh(GLVertexArray::indexed(held, true))
    {
        if (!m_mesh.points.empty()) {
            m_low = m_high = m_mesh.points.front();
            for (const Vec3f &p : m_mesh.points)
                for (int axis = 0; axis < 3; ++axis) {
                    m_low[axis] = std::min(m_low[axis], p[axis]);
                    m_high[axis] = std::max(m_high[axis], p[axis]);
                }
        }
        // A mesh of a few groups' triangles is looked at whole.
        if (m_mesh.indexCount() / 3 >= kGroupedTriangles) {
            if (!m_mesh.shortTriangles.empty())
                m_groups = GLCoverage::Groups(m_mesh.points.data(), m_mesh.points.size(),
                                              m_mesh.shortTriangles.data(), m_mesh.shortTriangles.size());
            else
                m_groups = GLCoverage::Groups(m_mesh.points.data(), m_mesh.points.size(), m_mesh.triangles.data(),
                                              m_mesh.triangles.size());
        }
    }
    // Whether a draw under `units` texture units of the mesh's own
    // coordinates would have made this batch.
    bool Fits(int units) const { return units == m_units; }
    // What FaceBatch does around its batch, without the faces: through the
    // batch's display list where the current context has one or one can be
    // compiled now, else from the arrays. Every object that shows the mesh
    // calls the one list, so a list compiled for an object holds the call
    // and not another copy of the corners.
    void Draw(SgGLRenderAction &render)
    {
        glShadeModel(GL_SMOOTH);
        const GLVertexArray &array = *render.GetVertexArray();
        // A list compiled now is called again under other views: only a
        // draw for this view may leave out what this view cannot show. The
        // mesh's own list waits for a draw of the whole mesh: no list is
        // compiled around a draw for this view (the separators above it
        // are drawn directly again), and a mesh small wherever it shows
        // never holds one.
        if (!render.IsCompiling() && DrawWhatTheViewCanShow(array)) {
            render.NoteDrawForThisView();
            return;
        }
        if (!Compile(render)) {
            array.applyGL(m_mesh);
            return;
        }
        // A list compiled around this call holds the call only: it must
        // not be called once the batch's list is gone.
        if (SgGLRenderCache *outer = render.GetCompilingCache())
            outer->NoteCall(m_list);
        array.callList(m_list.GetListID(), m_corners);
    }
    // Makes sure the current context has the batch's list; false when it
    // has none and none can be compiled now (a list being compiled around
    // this draw then holds the corners themselves).
    bool Compile(SgGLRenderAction &render)
    {
        if (m_list.GetListID() != 0 && m_list.InCurrentContext())
            return true;
        // A pass without caches (printing, a parametric subtree) leaves no
        // list behind; lists do not nest while they are compiled.
        if (render.IsCacheDisabled() || render.IsCompiling() || CompilingAList())
            return false;
        const GLuint list = m_list.EnsureList();
        if (list == 0)
            return false;
        m_list.BeginCompiledList();
        glNewList(list, GL_COMPILE);
        // The triangles a quad is drawn as, in the batch's order: the list
        // draws the pixels the batch draws.
        render.GetVertexArray()->applyGL(m_mesh);
        glEndList();
        return true;
    }

    // The current view's mapping when the mesh is small on screen for its
    // triangles (most of them fall between pixel centres) and the context
    // rasterises on the processor; nothing otherwise.
    std::optional<GLCoverage> SmallInTheView(const GLVertexArray &array) const
    {
        if (!array.rasterisesInSoftware())
            return std::nullopt;
        const std::size_t triangles = m_mesh.indexCount() / 3;
        if (m_mesh.points.empty() || triangles == 0)
            return std::nullopt;
        std::optional<GLCoverage> view = GLCoverage::Current(array.snapping());
        if (!view || !view->Frame(m_low, m_high, triangles))
            return std::nullopt;
        return view;
    }

private:
    // Draws the triangles that can colour a pixel when the mesh is small
    // on screen; false, drawing nothing, otherwise.
    bool DrawWhatTheViewCanShow(const GLVertexArray &array)
    {
        const std::optional<GLCoverage> view = SmallInTheView(array);
        if (!view)
            return false;
        array.applyGL(m_mesh, *view, m_groups.empty() ? nullptr : &m_groups);
        return true;
    }

    // Whether some other code compiles a list now.
    static bool CompilingAList()
    {
        GLint compiling = 0;
        glGetIntegerv(GL_LIST_INDEX, &compiling);
        return compiling != 0;
    }

    int m_units;
    // The batched corners the mesh was drawn with: a list call flushes
    // before it where a draw of as many would.
    int m_corners;
    // The mesh, the one copy this side of GL.
    GLVertexArray::IndexedBatch m_mesh;
    static constexpr std::size_t kGroupedTriangles = 4 * GLCoverage::Groups::kTriangles;
    // Its triangles in groups of neighbours, for the draws small on screen.
    GLCoverage::Groups m_groups;
    // The mesh compiled in the context that drew it last; the lists that
    // call it note it, and are compiled again once it goes.
    SgGLRenderCache m_list;
    // The box of the points.
    Vec3f m_low;
    Vec3f m_high;
};

std::unique_ptr<SgFaceSet::DrawData> FaceBatch::Record(const SgFaceSet &mesh) const
{
    if (!m_pRender || m_bNameFaces || !m_bCoordsFromTheMesh || !m_bWhole)
        return nullptr;
    const GLVertexArray::Batch held = m_array.heldBatch();
    if (held.colors)
        return nullptr;
    return std::make_unique<RecordedBatch>(mesh, m_iUnits, held);
}

// Draws the face set from its recorded batch when it has one that this
// draw may use: the render action's own pass, no face names, the face set's
// own points and coordinates. False leaves the drawing to the faces.
bool DrawRecorded(SgAction *action, SgGLRenderAction *render, SgFaceSet *faceSet, bool nameFaces)
{
    if (!render || nameFaces || faceSet->GetPointCache())
        return false;
    auto *recorded = dynamic_cast<RecordedBatch *>(faceSet->GetDrawData());
    if (!recorded)
        return false;
    SgGLStateReads::TextureSource sources[SgGLStateReads::kMaxUnits];
    const int units = SgGLStateReads::TextureSources(action, sources);
    if (!CoordsFromTheMesh(sources, units) || !recorded->Fits(units))
        return false;
    recorded->Draw(*render);
    return true;
}

// Whether, in selection mode, every one of the points lies beyond one side
// of the pick volume under the current matrices: the faces they span then
// make no hit. A pick names every face of a mesh and draws it on its own,
// which for a crowd of small objects costs more than a frame of the scene,
// and the GL library keeps buffers that fill in that mode: only what can
// lie under the cursor is drawn.
bool OutsidePickVolume(const Vec3 *points, int count)
{
    GLint mode = GL_RENDER;
    glGetIntegerv(GL_RENDER_MODE, &mode);
    if (mode != GL_SELECT || count <= 0)
        return false;
    Vec3 low = points[0];
    Vec3 high = points[0];
    for (int i = 1; i < count; ++i) {
        const Vec3 &p = points[i];
        low = Vec3(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
        high = Vec3(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
    }
    if (!std::isfinite(low.x + low.y + low.z + high.x + high.y + high.z))
        return false;
    GLdouble modelview[16];
    GLdouble projection[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    // Column by column, as GL holds them: clip = projection x modelview.
    double toClip[16];
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += projection[k * 4 + row] * modelview[column * 4 + k];
            toClip[column * 4 + row] = sum;
        }
    // For each side of the volume (-w <= x, y, z <= w), whether every
    // corner of the box lies beyond it. The sides are linear in the
    // corner, so a box whose corners all lie beyond one lies beyond it
    // whole, corners behind the eye too.
    bool beyond[6] = {true, true, true, true, true, true};
    for (int corner = 0; corner < 8; ++corner) {
        const double p[3] = {corner & 1 ? high.x : low.x, corner & 2 ? high.y : low.y, corner & 4 ? high.z : low.z};
        double clip[4];
        for (int row = 0; row < 4; ++row)
            clip[row] = toClip[row] * p[0] + toClip[4 + row] * p[1] + toClip[8 + row] * p[2] + toClip[12 + row];
        for (int axis = 0; axis < 3; ++axis) {
            beyond[2 * axis] = beyond[2 * axis] && clip[axis] < -clip[3];
            beyond[2 * axis + 1] = beyond[2 * axis + 1] && clip[axis] > clip[3];
        }
    }
    return std::find(std::begin(beyond), std::end(beyond), true) != std::end(beyond);
}

} // namespace

void glshape::DrawFaceSet(SgAction *action, SgGLRenderAction *render, SgFaceSet *faceSet, bool nameFaces,
                          const std::vector<char> *only)
{
    const int faces = faceSet->GetFaceCount();
    Vec3 *points = faceSet->GetDeformedPoints();
    const int pointCount = faceSet->GetVertexCount();
    if (faces == 0 || !points || pointCount == 0)
        return;
    std::vector<Vec3> skinned;
    const bool deformed = DeformSkinnedShape(faceSet, action->GetState(), pointCount, points, skinned);
    if (deformed)
        points = skinned.data();
    if (render && render->m_nPicking != 0 && OutsidePickVolume(points, pointCount))
        return;
    if (!deformed && !only && DrawRecorded(action, render, faceSet, nameFaces))
        return;
    const std::vector<unsigned short> &loopCounts = faceSet->m_loopCount.GetValues();
    const std::vector<unsigned short> &sizes = faceSet->m_sizes.GetValues();
    const std::vector<int> &indexes = faceSet->m_indexes.GetValues();
    const std::vector<unsigned short> &surfaces = faceSet->m_surfID.GetValues();
    if (sizes.empty() || indexes.empty() || surfaces.empty())
        throw SgInvalidArgument("its faces have no sizes, indexes or surface ids");
    faceSet->EvaluateFaceNormals(true);
    const std::vector<Vec2f> &ownCoords = faceSet->m_texCoord.GetValues();

    FaceBatch batch(action, render, ownCoords.empty() ? nullptr : ownCoords.data(),
                    static_cast<int>(ownCoords.size()), nameFaces);
    {
        long long batched = 0;
        size_t at = 0;
        for (int f = 0; f < faces; ++f) {
            const int loops = loopCounts[static_cast<size_t>(f)];
            if (at + static_cast<size_t>(loops) > sizes.size())
                break;
            if (loops > 0 && batch.Batched(loops, sizes[at]))
                batched += sizes[at];
            at += static_cast<size_t>(loops);
        }
        batch.Expect(batched);
    }
    std::vector<int> loopSizes;
    std::vector<Corner> corners;
    size_t loopAt = 0;
    size_t indexAt = 0;
    bool bad = false;
    for (int f = 0; f < faces; ++f) {
        const int loops = loopCounts[static_cast<size_t>(f)];
        if (loopAt + static_cast<size_t>(loops) > sizes.size()) {
            bad = true; // the later faces cannot be found either
            break;
        }
        loopSizes.assign(sizes.begin() + static_cast<std::ptrdiff_t>(loopAt),
                         sizes.begin() + static_cast<std::ptrdiff_t>(loopAt + static_cast<size_t>(loops)));
        size_t total = 0;
        for (int n : loopSizes)
            total += static_cast<size_t>(n);
        if (indexAt + total > indexes.size()) {
            bad = true;
            break;
        }
        if (only && (static_cast<size_t>(f) >= only->size() || !(*only)[static_cast<size_t>(f)])) {
            loopAt += static_cast<size_t>(loops);
            indexAt += total;
            continue;
        }
        bool usable = loops > 0;
        for (size_t k = 0; k < total && usable; ++k) {
            const int index = indexes[indexAt + k];
            usable = index >= 0 && index < pointCount;
        }
        for (int n : loopSizes)
            usable = usable && n >= 3;
        if (usable) {
            const int surface = static_cast<size_t>(f) < surfaces.size() ? surfaces[static_cast<size_t>(f)] : 0;
            const Vec3f faceNormal = Normalized(Vec3f(faceSet->GetFaceNormal(f)));
            corners.resize(total);
            for (size_t k = 0; k < total; ++k) {
                const int index = indexes[indexAt + k];
                corners[k].point = index;
                corners[k].uv = index;
                corners[k].normal =
                    surface == 0 ? faceNormal : Normalized(faceSet->GetVertexNormal(index, surface));
            }
            batch.Face(f, loops, loopSizes.data(), corners.data(), points, faceNormal);
        } else {
            bad = true;
        }
        loopAt += static_cast<size_t>(loops);
        indexAt += total;
    }
    if (bad)
        glshape::NoteBadFaces(faceSet);
    else if (!only && !deformed && !faceSet->GetPointCache())
        if (std::unique_ptr<SgFaceSet::DrawData> recorded = batch.Record(*faceSet)) {
            // Drawn whole this time, but small enough on screen that the
            // draws that follow in this view leave triangles out: no list
            // around it either.
            if (render && !render->IsCompiling() &&
                static_cast<RecordedBatch &>(*recorded).SmallInTheView(*render->GetVertexArray()))
                render->NoteDrawForThisView();
            faceSet->SetDrawData(std::move(recorded));
            // The batch draws the mesh from now on: the normals it was made
            // from are made again only for whoever asks for them.
            faceSet->ReleaseDerivedNormals();
        }
}

namespace {

// A cone's, cylinder's or sphere's mesh part by part: the caps are the
// faces of surface 0, the top one facing up the shape's axis (z), the
// bottom one down it; every other face is a side. A cone's top is a point,
// whose sliver of a cap counts as side; a sphere is all sides.
void DrawFaceSetByParts(SgAction *action, SgGLRenderAction *render, SgFaceSet *faceSet,
                        const SgGLRenderAction::ShapeParts &parts)
{
    const int faces = faceSet->GetFaceCount();
    const std::vector<unsigned short> &surfaces = faceSet->m_surfID.GetValues();
    if (faces == 0 || surfaces.empty()) {
        glshape::DrawFaceSet(action, render, faceSet, false);
        return;
    }
    const int count = std::clamp(parts.count, 1, 3);
    faceSet->EvaluateFaceNormals(true);
    std::vector<std::vector<char>> byPart(static_cast<size_t>(count), std::vector<char>(static_cast<size_t>(faces), 0));
    for (int f = 0; f < faces; ++f) {
        int part = 0;
        if (count > 1 && static_cast<size_t>(f) < surfaces.size() && surfaces[static_cast<size_t>(f)] == 0) {
            const double z = faceSet->GetFaceNormal(f).z;
            if (z < 0.0)
                part = count - 1;
            else if (count == 3 && z > 0.0)
                part = 1;
        }
        byPart[static_cast<size_t>(part)][static_cast<size_t>(f)] = 1;
    }
    SgGLMaterialBundle bundle(action->GetState());
    const SgVecField<Color, 10> *diffuse = SgGLStateReads::DiffuseColors(action);
    const int diffuseCount = diffuse ? diffuse->GetCount() : 0;
    glPushAttrib(GL_CURRENT_BIT | GL_LIGHTING_BIT);
    struct PopOnExit {
        ~PopOnExit() { glPopAttrib(); }
    } pop;
    for (int part = 0; part < count; ++part) {
        // As for faces bound per material: the material node sent the whole
        // material, a part changes its diffuse colour alone.
        if (parts.colours)
            bundle.Send(part == 0 && diffuseCount > 0 ? diffuseCount : part);
        const double *texture = parts.texture[part];
        if (texture) {
            glMatrixMode(GL_TEXTURE);
            glPushMatrix();
            glMultMatrixd(texture);
            glMatrixMode(GL_MODELVIEW);
        }
        struct PopTexture {
            bool pushed;
            ~PopTexture()
            {
                if (!pushed)
                    return;
                glMatrixMode(GL_TEXTURE);
                glPopMatrix();
                glMatrixMode(GL_MODELVIEW);
            }
        } popTexture{texture != nullptr};
        glshape::DrawFaceSet(action, render, faceSet, false, &byPart[static_cast<size_t>(part)]);
    }
}

// Where a binding of values to the corners of an indexed face set takes
// each corner's value: `face` is the face's number, `corner` the corner's
// number counted over the whole mesh, `position` its place in the
// coordinate index, which `index` (material or normal index) parallels.
// -1 when the binding names none.
int BoundIndex(int binding, int face, int corner, int position, const std::vector<int> &index,
               const std::vector<int> &coordIndex)
{
    auto at = [](const std::vector<int> &values, int i) {
        return i >= 0 && static_cast<size_t>(i) < values.size() ? values[static_cast<size_t>(i)] : -1;
    };
    switch (binding) {
    case SgMaterialBinding::OVERALL:
        return 0;
    case SgMaterialBinding::PER_PART:
    case SgMaterialBinding::PER_FACE:
        return face;
    case SgMaterialBinding::PER_PART_INDEXED:
    case SgMaterialBinding::PER_FACE_INDEXED:
        return index.empty() ? face : at(index, face);
    case SgMaterialBinding::PER_VERTEX:
        return corner;
    default:
        // Indexed per vertex (the default of a face set): an index that
        // is left empty takes the coordinate index.
        return index.empty() ? at(coordIndex, position) : at(index, position);
    }
}

// A mesh of triangles alone, without texture coordinates, drawn from one
// indexed array of its distinct corners (GLSharedCorners) in place of the
// face-by-face batch: the same triangles in the same order. (Leaving out the
// triangles that cover no pixel centre, as a recorded batch seen from afar
// does, cost a mesh of about a triangle a pixel more than it saved: it is
// not tried here.) False, drawing nothing, for any other mesh.
bool DrawSharedCorners(SgAction *action, SgGLRenderAction &render, SgNode *mesh, SgNormalGenerator &normals,
                       const Vec3 *points, int pointCount)
{
    // Units with no coordinates of their own and none from the mesh take
    // none at all, as in the batch.
    SgGLStateReads::TextureSource sources[SgGLStateReads::kMaxUnits];
    const int units = SgGLStateReads::TextureSources(action, sources);
    for (int i = 0; i < units; ++i)
        if (sources[i].mode != TX_EXPLICIT || sources[i].coords)
            return false;
    // The corners' normals are made into what GL draws, never held per
    // corner beside it (as a face set's batch drops the normals it was made
    // from): GL's own work on the mesh runs beside one copy of them.
    GLSharedCorners shared;
    if (!shared.Build(normals, points, pointCount))
        return false;
    glShadeModel(GL_SMOOTH);
    render.GetVertexArray()->applyGL(shared.mesh);
    if (normals.GetDroppedFaceCount() > 0)
        glshape::NoteBadFaces(mesh);
    return true;
}

// The texture coordinates a face set takes when it brings none and finds none
// in force while texturing is on: s runs from 0 to 1 along the longest side
// of the box round the corners it names, t along the next side at the same
// scale, so that the image keeps its shape. One per point, indexed as the
// points are; empty when the set needs none.
std::vector<Vec2f> BoxTextureCoords(SgAction *action, const Vec3 *points, int pointCount,
                                    const std::vector<int> &coordIndex)
{
    if (!SgGLStateReads::TexturingOn(action))
        return {};
    SgGLStateReads::TextureSource sources[SgGLStateReads::kMaxUnits];
    const int units = SgGLStateReads::TextureSources(action, sources);
    bool wanted = false;
    for (int i = 0; i < units; ++i)
        wanted = wanted || (sources[i].mode == TX_EXPLICIT && !sources[i].coords);
    if (!wanted)
        return {};
    double low[3] = {0, 0, 0};
    double high[3] = {0, 0, 0};
    bool any = false;
    for (const int index : coordIndex) {
        if (index < 0 || index >= pointCount)
            continue;
        const double p[3] = {points[index].x, points[index].y, points[index].z};
        for (int axis = 0; axis < 3; ++axis) {
            low[axis] = any ? std::min(low[axis], p[axis]) : p[axis];
            high[axis] = any ? std::max(high[axis], p[axis]) : p[axis];
        }
        any = true;
    }
    // The axes by length, longest first; of two equal sides the earlier
    // axis leads.
    std::array<int, 3> axes = {0, 1, 2};
    std::stable_sort(axes.begin(), axes.end(),
                     [&](int a, int b) { return high[a] - low[a] > high[b] - low[b]; });
    const int s = axes[0];
    const int t = axes[1];
    const double size = high[s] - low[s];
    std::vector<Vec2f> coords(static_cast<size_t>(pointCount));
    if (size <= 0.0)
        return coords;
    for (int i = 0; i < pointCount; ++i) {
        const double p[3] = {points[i].x, points[i].y, points[i].z};
        coords[static_cast<size_t>(i)] =
            Vec2f(static_cast<float>((p[s] - low[s]) / size), static_cast<float>((p[t] - low[t]) / size));
    }
    return coords;
}

// The texture coordinates a face set draws with, when it has any of its own:
// its own coordinate node's, or else those its box gives (BoxTextureCoords),
// which belong to the points, so that each corner takes its point's.
class MeshTexCoords {
public:
    MeshTexCoords(SgAction *action, SgIndexedFaceSet &mesh, const Vec3 *points, int pointCount)
        : m_index(&mesh.m_textureCoordIndex.GetValues())
    {
        if (auto *node = dynamic_cast<SgTextureCoordinate2 *>(mesh.m_texCoord.Get(true).get())) {
            const std::vector<Vec2f> &values = node->m_point.GetValues();
            m_coords = values.empty() ? nullptr : values.data();
            m_count = static_cast<int>(values.size());
        }
        if (m_coords)
            return;
        m_made = BoxTextureCoords(action, points, pointCount, mesh.m_coordIndex.GetValues());
        if (!m_made.empty()) {
            m_coords = m_made.data();
            m_count = pointCount;
            m_index = &m_byPoint;
        }
    }
    MeshTexCoords(const MeshTexCoords &) = delete;
    MeshTexCoords &operator=(const MeshTexCoords &) = delete;
    const Vec2f *Coords() const { return m_coords; }
    int Count() const { return m_count; }
    const std::vector<int> &Index() const { return *m_index; }

private:
    const Vec2f *m_coords = nullptr;
    int m_count = 0;
    std::vector<Vec2f> m_made;
    const std::vector<int> *m_index;
    const std::vector<int> m_byPoint;
};

void DrawIndexedFaceSet(SgAction *action, SgGLRenderAction *render, SgIndexedFaceSet *mesh, bool nameFaces)
{
    SgState *state = action->GetState();
    int pointCount = 0;
    Vec3 *points = mesh->GetDrawnPoints(state, pointCount);
    const std::vector<int> &coordIndex = mesh->m_coordIndex.GetValues();
    if (!points || coordIndex.empty())
        return;
    std::vector<Vec3> skinned;
    if (DeformSkinnedShape(mesh, state, pointCount, points, skinned))
        points = skinned.data();
    SgNormalGenerator *normals =
        mesh->getNormalGenerator(static_cast<int>(coordIndex.size()), coordIndex.data(), pointCount, points);
    normals->SetCreaseAngle(SgGLStateReads::CreaseAngle(action));

    const MeshTexCoords texCoords(action, *mesh, points, pointCount);
    const Vec2f *ownCoords = texCoords.Coords();
    const int ownCount = texCoords.Count();
    const std::vector<int> &uvIndex = texCoords.Index();

    // The normals a normal node gives, bound by the normal binding; a corner
    // they leave without one keeps the normal made for it.
    const SgVecField<Vec3f, 14> *given = SgGLStateReads::Normals(action);
    const int givenCount = given ? given->GetCount() : 0;
    const int normalBinding = SgGLStateReads::NormalBinding(action);
    const std::vector<int> &normalIndex = mesh->m_normalIndex.GetValues();

    const int binding = SgGLStateReads::MaterialBinding(action);
    const bool perFace = binding == SgMaterialBinding::PER_FACE || binding == SgMaterialBinding::PER_FACE_INDEXED ||
                         binding == SgMaterialBinding::PER_PART || binding == SgMaterialBinding::PER_PART_INDEXED;
    const bool perVertex = binding == SgMaterialBinding::PER_VERTEX || binding == SgMaterialBinding::PER_VERTEX_INDEXED;
    const std::vector<int> &materialIndex = mesh->m_materialIndex.GetValues();

    // One material, the normals made here and no coordinates of its own: a mesh of triangles is drawn
    // from its distinct corners, whose normals are made for them without a normal per corner.
    if (render && !nameFaces && !perFace && !perVertex && givenCount == 0 && !ownCoords &&
        DrawSharedCorners(action, *render, mesh, *normals, points, pointCount))
        return;
    normals->GenerateVertexNormals();

    // Each corner's colour where the material binds per vertex: the diffuse
    // colours taken round again when the list is shorter than the binding.
    std::vector<unsigned char> colours;
    const bool coloured = render && !nameFaces && perVertex;
    if (coloured) {
        const SgVecField<Color, 10> *diffuse = SgGLStateReads::DiffuseColors(action);
        const int count = diffuse ? diffuse->GetCount() : 0;
        colours.assign(coordIndex.size() * 4, 255);
        int corner = 0;
        for (int f = 0; f < normals->GetFaceCount(); ++f) {
            const SgNormalGenerator::FaceRecord &face = normals->GetFace(f);
            for (int k = 0; k < face.count; ++k, ++corner) {
                const int position = face.firstIndex + k;
                const int chosen = BoundIndex(binding, f, corner, position, materialIndex, coordIndex);
                Color c(0.8f, 0.8f, 0.8f, 1.0f);
                if (count > 0)
                    c = diffuse->GetValues()[static_cast<size_t>(std::max(chosen, 0) % count)];
                unsigned char *rgba = &colours[static_cast<size_t>(position) * 4];
                const float parts[4] = {c.r, c.g, c.b, c.a};
                for (int i = 0; i < 4; ++i)
                    rgba[i] = static_cast<unsigned char>(std::clamp(parts[i], 0.0f, 1.0f) * 255.0f + 0.5f);
            }
        }
    }
    // The first corner of each face counted over the whole mesh.
    std::vector<int> firstCorner(static_cast<size_t>(normals->GetFaceCount()) + 1, 0);
    for (int f = 0; f < normals->GetFaceCount(); ++f)
        firstCorner[static_cast<size_t>(f) + 1] = firstCorner[static_cast<size_t>(f)] + normals->GetFace(f).count;

    // Faces drawn in one batch: all of them, or those of one material.
    auto drawFaces = [&](const std::vector<int> *chosen) {
        FaceBatch batch(action, render, ownCoords, ownCount, nameFaces, coloured);
        std::vector<Corner> corners;
        const int faces = chosen ? static_cast<int>(chosen->size()) : normals->GetFaceCount();
        auto faceAt = [&](int i) { return chosen ? (*chosen)[static_cast<size_t>(i)] : i; };
        long long batched = 0;
        for (int i = 0; i < faces; ++i) {
            const int count = normals->GetFace(faceAt(i)).count;
            if (batch.Batched(1, count))
                batched += count;
        }
        batch.Expect(batched);
        for (int i = 0; i < faces; ++i) {
            const int f = faceAt(i);
            const SgNormalGenerator::FaceRecord &face = normals->GetFace(f);
            corners.resize(static_cast<size_t>(face.count));
            for (int k = 0; k < face.count; ++k) {
                const int position = face.firstIndex + k;
                const size_t at = static_cast<size_t>(position);
                Corner &corner = corners[static_cast<size_t>(k)];
                corner.point = coordIndex[at];
                corner.uv = at < uvIndex.size() ? uvIndex[at] : coordIndex[at];
                corner.normal = Normalized(normals->GetVertexNormal(position));
                if (givenCount > 0) {
                    const int n = BoundIndex(normalBinding, f, firstCorner[static_cast<size_t>(f)] + k, position,
                                             normalIndex, coordIndex);
                    // A file's normals point out of the side its faces
                    // run counter-clockwise about; this system's faces run
                    // clockwise about theirs (and GL lights back faces by the
                    // reverse): turned round, they light as the file means.
                    if (n >= 0 && n < givenCount)
                        corner.normal = Normalized(-given->GetValues()[static_cast<size_t>(n)]);
                }
                corner.color = coloured ? &colours[at * 4] : nullptr;
            }
            const int loopSize = face.count;
            batch.Face(f, 1, &loopSize, corners.data(), points, Normalized(face.normal));
        }
    };
    if (coloured) {
        // The corners' colours stand for the colours the material binds.
        glPushAttrib(GL_CURRENT_BIT | GL_LIGHTING_BIT | GL_ENABLE_BIT);
        struct PopOnExit {
            ~PopOnExit() { glPopAttrib(); }
        } pop;
        SgGLMaterialBundle(state).TrackColourPerVertex();
        glEnable(GL_COLOR_MATERIAL);
        drawFaces(nullptr);
    } else if (!render || nameFaces || !perFace) {
        drawFaces(nullptr);
    } else {
        // A material per face: the faces of each material in one batch, the
        // material sent before it; "materialIndex" names each face's
        // material when the binding is indexed, else the face's own number.
        std::map<int, std::vector<int>> byMaterial;
        for (int f = 0; f < normals->GetFaceCount(); ++f)
            byMaterial[std::max(BoundIndex(binding, f, 0, 0, materialIndex, coordIndex), 0)].push_back(f);
        SgGLMaterialBundle bundle(state);
        const SgVecField<Color, 10> *diffuse = SgGLStateReads::DiffuseColors(action);
        const int diffuseCount = diffuse ? diffuse->GetCount() : 0;
        glPushAttrib(GL_CURRENT_BIT | GL_LIGHTING_BIT);
        struct PopOnExit {
            ~PopOnExit() { glPopAttrib(); }
        } pop;
        for (const auto &[material, faces] : byMaterial) {
            // The material node sent the whole material; a face changes its
            // diffuse colour alone (the first one too, as the count taken
            // round), so a list the file left short costs no face.
            bundle.Send(material == 0 && diffuseCount > 0 ? diffuseCount : material);
            drawFaces(&faces);
        }
    }
    if (normals->GetDroppedFaceCount() > 0)
        glshape::NoteBadFaces(mesh);
}

} // namespace

void SgGLFaceSetVisitors::VisitFaceSet(SgAction *action, SgNode *node)
{
    auto *faceSet = static_cast<SgFaceSet *>(node);
    if (SgModifierStack::TraverseModified(action, faceSet))
        return;
    SgGLRenderAction *render = SgGLRenderAction::Of(action);
    if (render && !render->InCurrentPass())
        return;
    glshape::NameScope names(render, node, true);
    // Taken by this mesh alone: nothing it draws is another shape's part.
    const SgGLRenderAction::ShapeParts parts =
        render ? std::exchange(render->m_ShapeParts, SgGLRenderAction::ShapeParts()) : SgGLRenderAction::ShapeParts();
    glshape::DrawGuarded(action, node, [&] {
        if (parts.count > 0 && names.GetCount() != 2)
            DrawFaceSetByParts(action, render, faceSet, parts);
        else
            glshape::DrawFaceSet(action, render, faceSet, names.GetCount() == 2);
    });
}

void SgGLFaceSetVisitors::CompileRecordedBatch(SgAction *build, SgNode *node)
{
    SgGLBuildCacheAction::VisitNode(build, node);
    SgGLRenderAction *render = static_cast<SgGLBuildCacheAction *>(build)->GetParent();
    auto *faceSet = static_cast<SgFaceSet *>(node);
    if (!render || faceSet->GetPointCache())
        return;
    if (auto *recorded = dynamic_cast<RecordedBatch *>(faceSet->GetDrawData()))
        recorded->Compile(*render);
}

void SgGLFaceSetVisitors::VisitIndexedFaceSet(SgAction *action, SgNode *node)
{
    auto *mesh = static_cast<SgIndexedFaceSet *>(node);
    if (SgModifierStack::TraverseModified(action, mesh))
        return;
    SgGLRenderAction *render = SgGLRenderAction::Of(action);
    if (render && !render->InCurrentPass())
        return;
    glshape::NameScope names(render, node, true);
    glshape::DrawGuarded(action, node, [&] { DrawIndexedFaceSet(action, render, mesh, names.GetCount() == 2); });
}

void SgGLFaceSetVisitors::VisitPolygon(SgAction *action, SgNode *node)
{
    SgGLRenderAction *render = SgGLRenderAction::Of(action);
    if (!render || !render->InCurrentPass())
        return;
    auto *polygon = static_cast<SgPolygon *>(node);
    glshape::NameScope names(render, node, true);
    glshape::DrawGuarded(action, node, [&] {
        GLUtesselator *tess = PolygonTessellator();
        if (!tess)
            throw SgError("no tessellator");
        SgGLMaterialBundle(action->GetState()).Send(0);
        glPushAttrib(GL_CURRENT_BIT | GL_LIGHTING_BIT);
        glShadeModel(GL_SMOOTH);
        const Vec3 normal = polygon->GetNormal(0);
        glNormal3d(normal.x, normal.y, normal.z);
        if (normal.Length2() > 0.0)
            gluTessNormal(tess, -normal.x, -normal.y, -normal.z);
        else
            gluTessNormal(tess, 0.0, 0.0, 0.0);
        PolygonTessellation tessellation;
        gluTessBeginPolygon(tess, &tessellation);
        const int loops = polygon->NumLoops();
        for (int l = 0; l < loops; ++l) {
            Vec3 *points = polygon->GetLoop(l);
            const int n = points ? polygon->LoopSize(l) : 0;
            if (n < 3)
                continue;
            gluTessBeginContour(tess);
            for (int i = 0; i < n; ++i)
                gluTessVertex(tess, &points[i].x, &points[i].x);
            gluTessEndContour(tess);
        }
        gluTessEndPolygon(tess);
        glPopAttrib();
        if (tessellation.failed)
            glshape::NoteBadFaces(polygon);
    });
}
