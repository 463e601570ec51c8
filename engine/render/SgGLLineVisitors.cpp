#include "engine/render/SgGLLineVisitors.h"

#include <algorithm>
#include <vector>

#include <GL/gl.h>

#include "engine/core/SgModifierStack.h"
#include "engine/core/SgStateAccessors.h"
#include "engine/nodes/geometry/SgGenPolyLine.h"
#include "engine/nodes/geometry/SgIndexedLineSet.h"
#include "engine/nodes/geometry/SgPointSet.h"
#include "engine/nodes/properties/SgMaterialBinding.h"
#include "engine/render/SgGLShapeDrawing.h"
#include "engine/render/SgGLStateReads.h"

void SgGLLineVisitors::VisitGenPolyLine(SgAction *action, SgNode *node)
{
    auto *curve = static_cast<SgGenPolyLine *>(node);
    if (SgModifierStack::TraverseModified(action, curve))
        return;
    SgGLRenderAction *render = SgGLRenderAction::Of(action);
    // Unlit: a pass that adds a light has nothing of it to add.
    if (!render || !render->InCurrentPass() || render->m_bAdditivePass)
        return;
    glshape::NameScope names(render, node, true);
    glshape::DrawGuarded(action, node, [&] {
        const int style = GetActionDrawStyle(action);
        const bool asPoints = style == 1 || style == 11;
        if (!curve->IsSampled())
            curve->sample(style == 11 ? 1 : -1);
        // Lighting and the polygon mode change for the curve only.
        glPushAttrib(GL_CURRENT_BIT | GL_ENABLE_BIT | GL_POLYGON_BIT);
        struct PopAttributes {
            ~PopAttributes() { glPopAttrib(); }
        } pop;
        glDisable(GL_LIGHTING);
        if (asPoints)
            glPolygonMode(GL_FRONT_AND_BACK, GL_POINT);
        const bool closed = curve->IsClosed();
        const int loops = curve->NumLoops();
        for (int l = 0; l < loops; ++l) {
            const Vec3 *points = curve->GetLoop(l);
            const int n = points ? curve->LoopSize(l) : 0;
            if (n <= 0)
                continue;
            glBegin(asPoints ? GL_POLYGON : GL_LINE_STRIP);
            for (int i = 0; i < n; ++i)
                glVertex3dv(&points[i].x);
            if (closed && !asPoints)
                glVertex3dv(&points[0].x);
            glEnd();
        }
        if (curve->GetShowGizmo()) {
            std::vector<Vec3f> ends(static_cast<size_t>(kMaxGizmoPoints));
            const int n = std::min(curve->FillGizmoLines(ends.data()), kMaxGizmoPoints);
            if (n > 0) {
                glColor3f(0.0f, 0.0f, 0.0f);
                glBegin(GL_LINES);
                for (int i = 0; i + 1 < n; i += 2) {
                    glVertex3f(ends[static_cast<size_t>(i)].x, ends[static_cast<size_t>(i)].y,
                               ends[static_cast<size_t>(i)].z);
                    glVertex3f(ends[static_cast<size_t>(i + 1)].x, ends[static_cast<size_t>(i + 1)].y,
                               ends[static_cast<size_t>(i + 1)].z);
                }
                glEnd();
            }
        }
    });
}

namespace {

// The diffuse colours a per-part, per-face or per-vertex binding hands to the
// points and lines of an unlit set, by number, the list taken round when it
// is short; an overall binding or a single colour sets none.
class BoundColours {
public:
    explicit BoundColours(SgAction *action)
        : m_diffuse(SgGLStateReads::DiffuseColors(action)), m_count(m_diffuse ? m_diffuse->GetCount() : 0),
          m_bColoured(SgGLStateReads::MaterialBinding(action) >= SgMaterialBinding::PER_PART && m_count > 1)
    {
    }
    void operator()(int index) const
    {
        if (!m_bColoured || index < 0)
            return;
        const Color &c = m_diffuse->GetValues()[static_cast<size_t>(index % m_count)];
        glColor4f(c.r, c.g, c.b, c.a);
    }

private:
    const SgVecField<Color, 10> *m_diffuse;
    int m_count;
    bool m_bColoured;
};

} // namespace

void SgGLLineVisitors::VisitPointSet(SgAction *action, SgNode *node)
{
    SgGLRenderAction *render = SgGLRenderAction::Of(action);
    // Unlit: a pass that adds a light has nothing of it to add.
    if (!render || !render->InCurrentPass() || render->m_bAdditivePass)
        return;
    glshape::NameScope names(render, node, true);
    glshape::DrawGuarded(action, node, [&] {
        SgVecField<Vec3, 7> *points = SgGLStateReads::Points(action);
        const int available = points ? points->GetCount() : 0;
        int first = 0, count = 0;
        if (!static_cast<SgPointSet *>(node)->GetPointRange(available, first, count))
            return;
        const std::vector<Vec3> &values = points->GetValues();
        // Bound per part, face or vertex, each point takes the colour of its
        // own coordinate's place.
        const BoundColours colour(action);
        glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
        glDisable(GL_LIGHTING);
        glBegin(GL_POINTS);
        for (int i = first; i < first + count; ++i) {
            colour(i);
            glVertex3dv(&values[static_cast<size_t>(i)].x);
        }
        glEnd();
        glPopAttrib();
    });
}

void SgGLLineVisitors::VisitIndexedLineSet(SgAction *action, SgNode *node)
{
    SgGLRenderAction *render = SgGLRenderAction::Of(action);
    // Unlit: a pass that adds a light has nothing of it to add.
    if (!render || !render->InCurrentPass() || render->m_bAdditivePass)
        return;
    glshape::NameScope names(render, node, true);
    glshape::DrawGuarded(action, node, [&] {
        SgVecField<Vec3, 7> *points = SgGLStateReads::Points(action);
        const int available = points ? points->GetCount() : 0;
        auto *lines = static_cast<SgIndexedLineSet *>(node);
        const std::vector<int> &coordIndex = lines->m_coordIndex.GetValues();
        if (available == 0 || coordIndex.empty())
            return;
        const std::vector<Vec3> &values = points->GetValues();
        // Which colour each vertex of a segment takes: per part one a
        // segment, per face one a polyline, per vertex one a vertex in
        // order. The indexed bindings take the material index's entry for
        // the segment, polyline or vertex; without a material index the
        // indexed parts and faces count in order and an indexed vertex takes
        // its coordinate's own.
        const int binding = SgGLStateReads::MaterialBinding(action);
        const std::vector<int> &materialIndex = lines->m_materialIndex.GetValues();
        const bool indexedBinding = binding == SgMaterialBinding::PER_PART_INDEXED ||
                                    binding == SgMaterialBinding::PER_FACE_INDEXED ||
                                    binding == SgMaterialBinding::PER_VERTEX_INDEXED;
        const bool byMaterialIndex = indexedBinding && !materialIndex.empty();
        // An entry past the list's end names no material.
        auto indexed = [&](size_t place) {
            return place < materialIndex.size() ? materialIndex[place] : -1;
        };
        const BoundColours colour(action);
        glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LIGHTING_BIT);
        struct PopAttributes {
            ~PopAttributes() { glPopAttrib(); }
        } pop;
        glDisable(GL_LIGHTING);
        glShadeModel(GL_SMOOTH);
        bool bad = false;
        int segment = 0;
        int polyline = 0;
        int vertex = 0; // counted over the whole node, as per-vertex colours run
        glBegin(GL_LINES);
        for (size_t start = 0; start < coordIndex.size();) {
            size_t end = start;
            while (end < coordIndex.size() && coordIndex[end] >= 0)
                ++end;
            for (size_t k = start; k + 1 < end; ++k) {
                const int a = coordIndex[k];
                const int b = coordIndex[k + 1];
                if (a >= available || b >= available) {
                    bad = true;
                    continue;
                }
                int both = binding == SgMaterialBinding::PER_PART || binding == SgMaterialBinding::PER_PART_INDEXED
                               ? segment
                               : polyline;
                if (byMaterialIndex && binding != SgMaterialBinding::PER_VERTEX_INDEXED)
                    both = indexed(static_cast<size_t>(both));
                const bool perVertex = binding >= SgMaterialBinding::PER_VERTEX;
                const bool indexedVertex = binding == SgMaterialBinding::PER_VERTEX_INDEXED;
                const int offset = static_cast<int>(k - start);
                // The material index runs beside the coordinate index, the
                // polylines' ends included.
                const int first = byMaterialIndex ? indexed(k) : a;
                const int second = byMaterialIndex ? indexed(k + 1) : b;
                colour(perVertex ? (indexedVertex ? first : vertex + offset) : both);
                glVertex3dv(&values[static_cast<size_t>(a)].x);
                colour(perVertex ? (indexedVertex ? second : vertex + offset + 1) : both);
                glVertex3dv(&values[static_cast<size_t>(b)].x);
                ++segment;
            }
            vertex += static_cast<int>(end - start);
            ++polyline;
            start = end + 1;
        }
        glEnd();
        if (bad)
            glshape::NoteBadFaces(node);
    });
}
