#include "engine/viewer/SgStandardViewerDriver.h"

#include <functional>

#include "engine/core/SgPathList.h"
#include "engine/core/SgSeparator.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentViewers.h"
#include "engine/nodes/properties/SgBackground.h"
#include "engine/nodes/properties/SgCamera.h"
#include "engine/nodes/properties/SgLight.h"
#include "engine/nodes/properties/SgMaterial.h"
#include "engine/render/SgViewport.h"
#include "engine/viewer/SgViewer.h"
#include "utilities/math/Color.h"

namespace {

// The direction a head light read from an old file carries, and the one the
// default view gives it.
const Vec3 kOldHeadLightDirection(0.0, 0.0, 1.0);

void ForEachBelow(SgNode *node, const std::function<void(SgNode *)> &visit)
{
    if (!node)
        return;
    visit(node);
    for (int i = 0; i < node->GetNumChildren(); ++i)
        ForEachBelow(node->GetChild(i), visit);
}

} // namespace

SgViewer *SgStandardViewerDriver::CreateDefaultViewer(SgDocumentViewers &list, SgDocument &document, void *window,
                                                      SgSeparator *scene) const
{
    auto *viewer = new SgViewer(window ? SgViewer::kWindow : SgViewer::kWindowless);
    list.AddViewer(viewer);
    viewer->SetScene(scene ? scene : document.GetRoot());
    viewer->SetDocument(&document);
    viewer->BuildDefaultView();
    if (window)
        viewer->AttachWindow(window);
    return viewer;
}

void SgStandardViewerDriver::ForgetDocument(SgViewer *viewer) const
{
    viewer->SetDocument(nullptr);
}

void SgStandardViewerDriver::Redraw(SgViewer *viewer) const
{
    viewer->Redraw(false);
}

void SgStandardViewerDriver::SceneChanged(SgViewer *viewer, SgPathList &changed) const
{
    viewer->UpdateSceneManager(changed);
    viewer->SceneChanged();
}

SgSeparator *SgStandardViewerDriver::ViewTree(SgViewer *viewer) const
{
    return viewer->GetViewportCount() == 0 ? nullptr : viewer->GetViewport(0)->GetNodara();
}

void SgStandardViewerDriver::ReplaceViewTree(SgViewer *target, SgSeparator *tree, int version) const
{
    if (!tree || !target || target->GetViewportCount() == 0)
        return;
    SgViewport *viewport = target->GetViewport(0);

    // A head light written by an old file shines along the view axis.
    ForEachBelow(tree, [](SgNode *node) {
        if (node->GetClassID() == SgDirLight::ClassID()) {
            auto *light = static_cast<SgDirLight *>(node);
            const Vec3 &direction = light->m_direction.Get(true);
            if (direction[0] == kOldHeadLightDirection[0] && direction[1] == kOldHeadLightDirection[1] &&
                direction[2] == kOldHeadLightDirection[2])
                light->m_direction.Set(SgViewer::HeadLightDirection());
        }
    });

    // Views of files older than the current arrangement are taken as they
    // stand: the conversion of their transforms is not carried out.
    (void)version;

    SgSeparator *scene = target->GetScene();
    if (scene) {
        // Into the new tree first: the scene must never be left without a holder.
        if (tree->IndexOf(scene) < 0)
            tree->AddChild(scene);
        SgSeparator *previous = viewport->GetNodara();
        if (previous && previous != tree && previous->IndexOf(scene) >= 0)
            previous->DeleteChild(scene);
    }
    viewport->SetNodara(tree);
    viewport->AdoptViewNodes();

    if (!viewport->GetBackground()) {
        auto *background = new SgBackground;
        if (tree->GetNumChildren() > 0)
            tree->AddChildBefore(background, tree->GetChild(0));
        else
            tree->AddChild(background);
    }
    if (!viewport->GetMaterial()) {
        auto *material = new SgMaterial;
        const Color unset(-1.0f, 0.0f, 0.0f, 1.0f);
        material->m_diffuseColor.SetVals(1, &unset);
        // Inert where it stands: before the scene, every material of the
        // scene replaces it; the view's draw modes override with it.
        SgNode *camera = viewport->GetCamera();
        SgNode *holder = nullptr;
        for (int i = 0; camera && i < tree->GetNumChildren(); ++i) {
            SgNode *child = tree->GetChild(i);
            if (child && child->IsGroup() && static_cast<SgGroup *>(child)->IndexOf(camera) >= 0)
                holder = child;
        }
        if (holder)
            static_cast<SgGroup *>(holder)->AddChild(material);
        else if (scene)
            tree->AddChildBefore(material, scene);
        else
            tree->AddChild(material);
    }
    viewport->AdoptViewNodes();
}
