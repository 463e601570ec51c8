#include "engine/render/SgGLGroupVisitors.h"

#include <cmath>
#include <functional>

#include <GL/gl.h>

#include "engine/actions/SgScanCache.h"
#include "engine/core/SgSeparator.h"
#include "engine/core/SgStateAccessors.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentViewers.h"
#include "engine/nodes/geometry/SgScatter.h"
#include "engine/nodes/groups/SgLOD.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/nodes/properties/SgBillboard.h"
#include "engine/nodes/properties/SgLayers.h"
#include "engine/render/SgGLBuildCacheAction.h"
#include "engine/render/SgGLRenderCache.h"
#include "engine/render/SgGLShapeDrawing.h"
#include "engine/render/SgGLStateReads.h"

namespace {

// Whether the object is on a layer whose flags hide it. An index past the
// table counts as layer 0.
bool OnHiddenLayer(SgAction *action, SgObject *object)
{
    SgVecField<int, 1> *flags = SgGLStateReads::LayerFlags(action);
    const int count = flags ? flags->GetCount() : 0;
    if (count == 0)
        return false;
    int layer = object->m_layer.Get(true);
    if (layer < 0 || layer >= count)
        layer = 0;
    return (flags->GetValue(layer, true) & SgLayers::kHidden) != 0;
}

} // namespace

void SgGLGroupVisitors::VisitGroup(SgAction *action, SgNode *node)
{
    glshape::NameScope names(SgGLRenderAction::Of(action), node, false);
    node->DoAction(action);
}

void SgGLGroupVisitors::VisitLOD(SgAction *action, SgNode *node)
{
    glshape::NameScope names(SgGLRenderAction::Of(action), node, false);
    auto *lod = static_cast<SgLOD *>(node);
    // The model-view matrix takes the centre into the eye's frame, whose
    // origin is the eye: the distance is the length of what it gives.
    GLdouble m[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
    const Vec3 c = lod->m_center.Get(true);
    const double x = m[0] * c.x + m[4] * c.y + m[8] * c.z + m[12];
    const double y = m[1] * c.x + m[5] * c.y + m[9] * c.z + m[13];
    const double z = m[2] * c.x + m[6] * c.y + m[10] * c.z + m[14];
    lod->TraverseChildAt(action, lod->LevelAt(std::sqrt(x * x + y * y + z * z)));
}

void SgGLGroupVisitors::VisitSeparator(SgAction *action, SgNode *node)
{
    SgGLRenderAction *render = SgGLRenderAction::Of(action);
    if (!render) {
        node->DoAction(action);
        return;
    }
    auto *separator = static_cast<SgSeparator *>(node);
    // The passes after the opaque one enter only the subtrees the scan found
    // something of theirs in, unless the state above already put them there.
    const int flags = SgScanCache::GetFlags(separator);
    if (render->m_bTransparentPass && !(flags & SgScanCache::kTransparentMaterial) && !GetActionAlphaBlend(action))
        return;
    if (render->m_bDrawOverPass && !(flags & (SgScanCache::kBillboard | SgScanCache::kConditionalBillboard)) &&
        !GetActionDrawOver(action))
        return;

    const bool onTarget = action->GetTargetPath().IsEmpty() || action->GetPathCode() == SgAction::kInTarget;
    // The pass flag: a parametric model's subtree, whose shape changes with
    // every instance that draws it.
    if (render->IsCacheDisabled() || action->m_bPassFlag || !onTarget) {
        render->DrawSeparatorDirect(separator);
        return;
    }
    SgState *state = action->GetState();
    const int slot = render->GetRenderCacheSlot();
    SgGLRenderCache *cache = SgGLBuildCacheAction::GetRenderCache(separator, false, slot);
    // A list that calls a list which is gone would draw with a hole: it goes
    // too (and with it every list that calls it), and is compiled anew.
    if (cache && cache->GetListID() != 0 && !cache->IsInUse() && !cache->CallsLiveLists())
        cache->DestroyCache();
    const bool usable = cache && cache->GetListID() != 0 && cache->InCurrentContext() && !cache->IsInUse();
    if (usable && cache->IsValid()) {
        // Built under another state: drawn directly this time, kept for
        // the frames that match it again.
        if (!cache->CompareContext(state)) {
            render->DrawSeparatorDirect(separator);
            return;
        }
    } else if (render->IsCompiling()) {
        // A list cannot be compiled inside another.
        render->DrawSeparatorDirect(separator);
        return;
    } else if (!cache || !cache->IsValid() || !cache->WasSeen()) {
        // Seen for the first time, or changed since: drawn directly. The
        // list is compiled when the separator is met again unchanged, so
        // that a new scene's first frame costs no more than drawing it, and
        // parts that change from frame to frame never pay for lists; nor do
        // parts drawn for this view only, whose lists would draw more.
        cache = SgGLBuildCacheAction::GetRenderCache(separator, true, slot);
        if (cache) {
            if (cache->GetListID() != 0)
                cache->DestroyCache(); // compiled before the change
            cache->MarkSeen();
        }
        const int forThisView = render->GetDrawsForThisView();
        render->DrawSeparatorDirect(separator);
        // Looked up again: the drawing may have changed the subtree and
        // let its caches go.
        if (render->GetDrawsForThisView() != forThisView)
            if (SgGLRenderCache *drawn = SgGLBuildCacheAction::GetRenderCache(separator, false, slot))
                drawn->ForgetSeen();
        return;
    } else {
        SgGLBuildCacheAction build(render);
        build.BuildSeparator(separator);
        cache = SgGLBuildCacheAction::GetRenderCache(separator, false, slot);
        if (!cache || cache->GetListID() == 0 || !cache->IsValid() || !cache->InCurrentContext()) {
            render->DrawSeparatorDirect(separator);
            return;
        }
    }
    // What the list depends on becomes a dependency of any list being
    // compiled around it.
    cache->ExtendStateContext(state);
    if (SgGLRenderCache *outer = render->GetCompilingCache())
        outer->NoteCall(*cache);
    glCallList(cache->GetListID());
}

void SgGLGroupVisitors::VisitObject(SgAction *action, SgNode *node)
{
    auto *object = static_cast<SgObject *>(node);
    if (object->m_hide.Get(true) != 0 || OnHiddenLayer(action, object))
        return;
    VisitSeparator(action, node);
}

void SgGLGroupVisitors::VisitParametricObject(SgAction *action, SgNode *node)
{
    auto *object = static_cast<SgObject *>(node);
    if (object->m_hide.Get(true) != 0 || OnHiddenLayer(action, object))
        return;
    SgGLRenderAction *render = SgGLRenderAction::Of(action);
    if (!render) {
        node->DoAction(action);
        return;
    }
    render->DrawSeparatorDirect(object);
}

void SgGLGroupVisitors::VisitScatter(SgAction *action, SgNode *node)
{
    SgGLRenderAction *render = SgGLRenderAction::Of(action);
    glshape::NameScope names(render, node, false);
    if (!render) {
        node->DoAction(action);
        return;
    }
    // Each copy moves the GL matrix and may set materials: both are put back
    // before the next, as a separator would.
    static_cast<SgScatter *>(node)->PlaceCopies(action, [render](const std::function<void()> &copy) {
        const bool pushed = render->PushMatrixAndAttributes();
        if (!pushed)
            return; // no room left to put them back: this copy is not drawn
        try {
            copy();
        } catch (...) {
            render->PopMatrixAndAttributes(pushed);
            throw;
        }
        render->PopMatrixAndAttributes(pushed);
    });
}

void SgGLGroupVisitors::VisitBillboard(SgAction *action, SgNode *node)
{
    SgGLRenderAction *render = SgGLRenderAction::Of(action);
    if (!render)
        return;
    auto *billboard = static_cast<SgBillboard *>(node);
    if (render->m_nOwnerMode == 1)
        glEnable(GL_LIGHT0);
    if (render->m_bDrawOverPass && billboard->m_displayMode.Get(true) == 1)
        SgGLStateReads::SetDrawOver(action, node, 1);
    // A billboard shown only in the active viewer: elsewhere the rest of its
    // separator is left out.
    if (billboard->m_conditionalDisplay.Get(true) != 0 && render->GetViewer()) {
        SgDocument *document = node->GetDocument();
        if (document && document->Viewers().GetActiveViewer() && document->Viewers().GetActiveViewer() != render->GetViewer())
            action->m_bLeaveSeparator = true;
    }
}
