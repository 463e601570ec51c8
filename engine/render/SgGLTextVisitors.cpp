#include "engine/render/SgGLTextVisitors.h"

#include <cmath>
#include <map>
#include <memory>
#include <utility>

#include <GL/gl.h>

#include "engine/nodes/geometry/SgFaceSet.h"
#include "engine/nodes/geometry/SgText.h"
#include "engine/render/SgGLFaceSetVisitors.h"
#include "engine/render/SgGLPrimitiveVisitors.h"
#include "engine/render/SgGLRenderCache.h"
#include "engine/render/SgGLShapeDrawing.h"

namespace {

// A glyph's mesh whose faces cannot be recorded as a batch (a cap with holes
// is tessellated at every draw): the one display list of its draw, called
// for every character that shows the glyph.
class GlyphList : public SgFaceSet::DrawData {
public:
    explicit GlyphList(const SgFaceSet &mesh) : SgFaceSet::DrawData(mesh) {}
    // Calls the list when the current context has it; a list compiled
    // around this call notes it.
    bool Call(SgGLRenderAction &render) const
    {
        if (m_list.GetListID() == 0 || !m_list.InCurrentContext())
            return false;
        if (SgGLRenderCache *outer = render.GetCompilingCache())
            outer->NoteCall(m_list);
        glCallList(m_list.GetListID());
        return true;
    }
    // Compiles the glyph's draw, as the faces draw it, without drawing it;
    // nothing while another list is compiled (lists do not nest). The list
    // holds the glyph's corners and normals alone, no material and nothing
    // of the view, so that it also serves the passes that keep no lists of
    // separators (a snapshot's, an override colour's, the transparent one).
    void Compile(SgAction *action, SgGLRenderAction &render, SgFaceSet &glyph)
    {
        GLint compiling = 0;
        glGetIntegerv(GL_LIST_INDEX, &compiling);
        if (render.IsCompiling() || compiling != 0)
            return;
        const GLuint list = m_list.EnsureList();
        if (list == 0)
            return;
        m_list.BeginCompiledList();
        glNewList(list, GL_COMPILE);
        render.BeginCompile();
        // Nothing of this object is touched after the draw unless the glyph
        // still holds it: a draw that recorded a batch would have replaced it.
        try {
            SgGLFaceSetVisitors::VisitFaceSet(action, &glyph);
        } catch (...) {
            render.EndCompile();
            glEndList();
            if (glyph.GetDrawData() == this)
                m_list.DestroyCache();
            throw;
        }
        render.EndCompile();
        glEndList();
    }

private:
    SgGLRenderCache m_list;
};

} // namespace

namespace {

// Picks a text from the glyphs of its characters.
void PickText(SgAction *action, SgGLRenderAction *render, SgBText *text)
{
    if (!render->InCurrentPass())
        return;
    // Named as the whole mesh names its faces: the text, then each face by
    // its number in the whole mesh, the faces of the characters before it
    // counted in. Only the characters whose placed glyph box meets the pick
    // region are drawn.
    glshape::NameScope names(render, text, true);
    if (names.GetCount() != 2)
        return;
    GLdouble model[16], projection[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    double clip[16];
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += projection[k * 4 + r] * model[c * 4 + k];
            clip[c * 4 + r] = sum;
        }
    // Whether every corner of the box lies beyond one side of the region.
    auto outside = [&clip](const Vec3 &low, const Vec3 &high) {
        int beyond[6] = {0, 0, 0, 0, 0, 0};
        for (int corner = 0; corner < 8; ++corner) {
            const double p[3] = {corner & 1 ? high.x : low.x, corner & 2 ? high.y : low.y,
                                 corner & 4 ? high.z : low.z};
            double q[4];
            for (int r = 0; r < 4; ++r)
                q[r] = clip[r] * p[0] + clip[4 + r] * p[1] + clip[8 + r] * p[2] + clip[12 + r];
            for (int axis = 0; axis < 3; ++axis) {
                beyond[2 * axis] += q[axis] > q[3];
                beyond[2 * axis + 1] += q[axis] < -q[3];
            }
        }
        for (int side : beyond)
            if (side == 8)
                return true;
        return false;
    };
    std::unordered_map<const SgFaceSet *, Range<Vec3f>> boxes;
    int base = 0;
    text->EachGlyph(action, [&](SgFaceSet &glyph, const Vec3 &pen) {
        const int faces = glyph.GetFaceCount();
        const int first = base;
        base += faces;
        if (faces == 0 || glyph.GetVertexCount() == 0)
            return;
        auto known = boxes.find(&glyph);
        if (known == boxes.end())
            known = boxes.emplace(&glyph, glyph.BoundingBox()).first;
        // The float box may round inwards of the points it holds.
        const Vec3 low = Vec3(known->second.GetMin()) + pen, high = Vec3(known->second.GetMax()) + pen;
        const double margin = 1e-6 * ((high - low).Length() + std::abs(pen.x) + std::abs(pen.y) + std::abs(pen.z));
        if (outside(low - Vec3(margin, margin, margin), high + Vec3(margin, margin, margin)))
            return;
        glPushMatrix();
        glTranslated(pen.x, pen.y, pen.z);
        const int saved = std::exchange(glshape::t_faceNameBase, first);
        try {
            glshape::DrawGuarded(action, &glyph, [&] { glshape::DrawFaceSet(action, render, &glyph, true); });
        } catch (...) {
            glshape::t_faceNameBase = saved;
            glPopMatrix();
            throw;
        }
        glshape::t_faceNameBase = saved;
        glPopMatrix();
    });
}

} // namespace

void SgGLTextVisitors::VisitText(SgAction *action, SgNode *node)
{
    auto *text = static_cast<SgBText *>(node);
    SgGLRenderAction *render = SgGLRenderAction::Of(action);
    if (render && render->m_nPicking && text->GlyphsStandForMesh(action)) {
        PickText(action, render, text);
        return;
    }
    if (!render || render->m_nPicking || !text->PlacesGlyphs(action)) {
        SgGLPrimitiveVisitors::VisitGeometricShape(action, node);
        return;
    }
    if (!render->InCurrentPass())
        return;
    glshape::OwnWinding winding(action);
    // Drawn into a feedback or selection buffer (the shadow frame captures
    // outlines so), the glyphs are drawn from their faces: the software GL
    // fails on a list called there, and nothing drawn there is kept.
    GLint renderMode = GL_RENDER;
    glGetIntegerv(GL_RENDER_MODE, &renderMode);
    const bool lists = renderMode == GL_RENDER;
    // Each character moves the GL matrix to its pen, as the state's
    // transform is moved; it is put back before the next. A glyph that
    // records its batch draws from it; any other is drawn from its faces
    // once and from a list of that draw for the characters after.
    text->PlaceGlyphs(action, [action, render, lists](SgFaceSet &glyph, const Vec3 &pen) {
        const bool pushed = render->PushMatrixAndAttributes();
        if (!pushed)
            return; // no room left to put it back: this character is not drawn
        try {
            glTranslated(pen.x, pen.y, pen.z);
            auto *listed = dynamic_cast<GlyphList *>(glyph.GetDrawData());
            if (!lists) {
                SgGLFaceSetVisitors::VisitFaceSet(action, &glyph);
            } else if (!listed || !listed->Call(*render)) {
                SgGLFaceSetVisitors::VisitFaceSet(action, &glyph);
                if (!glyph.GetDrawData())
                    glyph.SetDrawData(std::make_unique<GlyphList>(glyph));
                if (auto *made = dynamic_cast<GlyphList *>(glyph.GetDrawData()))
                    made->Compile(action, *render, glyph);
            }
        } catch (...) {
            render->PopMatrixAndAttributes(pushed);
            throw;
        }
        render->PopMatrixAndAttributes(pushed);
    });
}
