// The solid node's GL render visitor: draws the node's solid through the
// kernel's drawing routine with the render action's vertex-array builder.
#include <GL/gl.h>

#include <exception>
#include <unordered_set>

#include "engine/core/SgModifierStack.h"
#include "engine/core/SgStateAccessors.h"
#include "engine/render/SgGLRenderAction.h"
#include "engine/render/SgGLStateReads.h"
#include "platform/SgDiagnostics.h"
#include "solids/GmGeom.h"
#include "solids/SgSolvane.h"
#include "solids/render/GmDraw.h"

using namespace solvane;

namespace {
// The smooth-type value that asks for smooth shading.
constexpr int kSmoothShading = 3;

void ReportNotDrawn(SgNode *node, const char *why)
{
    static std::unordered_set<const SgNode *> reported;
    if (!reported.insert(node).second)
        return;
    SgDiagWarning("GLRenderAction", "%s%s%s not drawn: %s", node->GetClassName(), node->GetName().empty() ? "" : " ",
                  node->GetName().c_str(), why);
}

// A boolean that could not be evaluated has nothing to draw; its operands'
// box is drawn as red lines where the object stands, so that the user sees
// which object the message was about (and can pick it), in whatever light.
void DrawFailureMark(const Range<Vec3f> &box)
{
    const Vec3f &lo = box.GetMin(), &hi = box.GetMax();
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glColor3f(0.9f, 0.1f, 0.1f);
    glLineWidth(2.0f);
    glBegin(GL_LINES);
    for (int axis = 0; axis < 3; ++axis) {
        // The four edges along this axis, at each corner of the other two.
        for (int corner = 0; corner < 4; ++corner) {
            Vec3f a, b;
            for (int i = 0, other = 0; i < 3; ++i) {
                if (i == axis) {
                    a[i] = lo[i];
                    b[i] = hi[i];
                    continue;
                }
                a[i] = b[i] = (corner >> other++) & 1 ? hi[i] : lo[i];
            }
            glVertex3f(a[0], a[1], a[2]);
            glVertex3f(b[0], b[1], b[2]);
        }
    }
    glEnd();
    glPopAttrib();
}
}  // namespace

void SgSolvane::VisitGLRender(SgAction *action, SgNode *node)
{
    auto *solid = static_cast<SgSolvane *>(node);
    if (SgModifierStack::TraverseModified(action, solid))
        return;
    if (action->GetClassID() != SgGLRenderAction::ClassID())
        return;
    auto *render = static_cast<SgGLRenderAction *>(action);
    if (!render->InCurrentPass())
        return;
    GmGeom *geom = solid->GetGeom();
    if (solid->HasFailed() && !solid->GetFailedExtent().IsEmpty()) {
        const int names = render->PushShapeNames(node);
        DrawFailureMark(solid->GetFailedExtent());
        render->PopNames(names);
        return;
    }
    if (!geom || geom->faceCount() == 0)
        return;
    const int names = render->PushShapeNames(node);
    try {
        SgGLStateReads::TextureSource units[SgGLStateReads::kMaxUnits];
        GmDrawSettings settings;
        settings.textureEnabled = GetTextureEnable(action);
        settings.textureFuncType = GetTextureFuncType(action);
        settings.smooth = GetActionSmoothType(action) == kSmoothShading;
        settings.textureUnitCount = SgGLStateReads::TextureSources(action, units);
        settings.textureUnits = units;
        settings.vertexArray = render->GetVertexArray();
        GmDrawRequest request;
        request.edgeFlags = render->m_bEdgeFlags;
        GmDrawGeom(settings, request, *geom);
    } catch (const std::exception &error) {
        ReportNotDrawn(node, error.what());
    }
    render->PopNames(names);
}
