// The document's side of its viewers: making the default viewer, redrawing,
// passing changes to the scene managers, and the view trees that the "View"
// section of a scene file keeps.
#include <algorithm>
#include <functional>
#include <vector>

#include "engine/core/SgPath.h"
#include "engine/core/SgPathList.h"
#include "engine/actions/SgSaveAction.h"
#include "engine/actions/Vrml1Stream.h"
#include "engine/core/SgRef.h"
#include "engine/core/SgSeparator.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentViewers.h"
#include "engine/document/SgDocumentViewTrees.h"
#include "engine/document/SgLayoutNode.h"
#include "engine/viewer/SgViewer.h"
#include "engine/render/SgViewport.h"
#include "engine/nodes/properties/SgBackground.h"
#include "engine/nodes/properties/SgCamera.h"
#include "engine/nodes/properties/SgLight.h"
#include "engine/nodes/properties/SgMaterial.h"
#include "platform/SgError.h"
#include "utilities/math/Color.h"

namespace {

// The direction a head light read from an old file carries, and the one the
// default view gives it.
const Vec3 kOldHeadLightDirection(0.0, 0.0, 1.0);

// Walks the tree depth first, visiting each node before its children; a null child ends only its
// own branch.
void ForEachBelow(SgNode *node, const std::function<void(SgNode *)> &visit)
{
    if (!node)
        return;
    visit(node);
    for (int i = 0; i < node->GetNumChildren(); ++i)
        ForEachBelow(node->GetChild(i), visit);
}

} // namespace

SgDocumentViewers::SgDocumentViewers(SgDocument &document) : m_document(document) {}

SgDocumentViewers::~SgDocumentViewers() = default;

// The viewer is windowless when no window is given. It is registered before anything else, so the
// first viewer of a document also becomes the active one. The window is attached only after the
// default view has been built.
SgViewer *SgDocumentViewers::CreateDefaultViewer(void *window, SgSeparator *scene)
{
    auto *viewer = new SgViewer(window ? SgViewer::kWindow : SgViewer::kWindowless);
    AddViewer(viewer);
    viewer->SetScene(scene ? scene : m_document.GetRoot());
    viewer->SetDocument(&m_document);
    viewer->BuildDefaultView();
    if (window)
        viewer->AttachWindow(window);
    return viewer;
}

void SgDocumentViewers::DetachViewers()
{
    // The list is cleared before the viewers are told, so no viewer still counts as the document's
    // while it drops its document pointer.
    const std::vector<SgViewer *> viewers = m_viewers;
    m_viewers.clear();
    for (SgViewer *viewer : viewers)
        viewer->SetDocument(nullptr);
    m_pActiveViewer = nullptr;
}

// With a viewer given, only that viewer is redrawn. With none, every registered viewer is redrawn,
// iterating over a copy of the list.
void SgDocumentViewers::RedrawAllViewers(SgViewer *viewer)
{
    if (viewer) {
        viewer->Redraw(false);
        return;
    }
    const std::vector<SgViewer *> viewers = m_viewers;
    for (SgViewer *each : viewers)
        each->Redraw(false);
}

// Listeners to the document's events hear of the change before the viewers' scene managers do.
void SgDocument::UpdateSceneManager(SgNode *node)
{
    if (!node)
        return;
    m_events.NotifySceneChanged(node);
    Viewers().UpdateSceneManagers(node);
}

void SgDocumentViewers::UpdateSceneManagers(SgNode *node)
{
    if (!node || m_viewers.empty())
        return;
    // Each viewer gets the same list, which holds a single path made of the changed node alone.
    SgPathList changed;
    SgPath path;
    path.Append(node);
    changed.Add(path);
    const std::vector<SgViewer *> viewers = m_viewers;
    for (SgViewer *viewer : viewers) {
        viewer->UpdateSceneManager(changed);
        viewer->SceneChanged();
    }
}

void SgDocumentViewers::ReplaceViewTree(SgSeparator *tree, SgViewer *viewer, int version)
{
    // Taken over: whatever happens below, the handle decides its fate.
    SgRef<SgSeparator> taken(tree);
    // The tree falls back to the active viewer when no viewer is given. With no tree, no target or
    // no viewport, the function returns early and the handle taken above releases the tree.
    SgViewer *target = viewer ? viewer : m_pActiveViewer;
    if (!tree || !target || target->GetViewportCount() == 0)
        return;
    SgViewport *viewport = target->GetViewport(0);

    // A head light written by an old file shines along the view axis.
    ForEachBelow(tree, [](SgNode *node) {
        if (node->GetClassID() == SgDirLight::ClassID()) {
            auto *light = static_cast<SgDirLight *>(node);
            const Vec3 &direction = light->m_direction.Get(true);
            // Only a direction exactly equal to (0, 0, 1) is replaced; any other direction is
            // kept.
            if (direction[0] == kOldHeadLightDirection[0] && direction[1] == kOldHeadLightDirection[1] &&
                direction[2] == kOldHeadLightDirection[2])
                light->m_direction.Set(SgViewer::HeadLightDirection());
        }
    });

    // Views of files older than the current arrangement are taken as they
    // stand: the conversion of their transforms is not carried out.
    (void)version;

    // The scene moves from the viewport's previous tree into the new one. It is added to the new
    // tree before it is removed from the old, and it is added only once.
    SgSeparator *scene = target->GetScene();
    if (scene) {
        // Into the new tree first: the scene must never be left without a holder.
        if (tree->IndexOf(scene) < 0)
            tree->AddChild(scene);
        SgSeparator *previous = viewport->GetNodara();
        if (previous && previous != tree && previous->IndexOf(scene) >= 0)
            previous->DeleteChild(scene);
    }
    // AdoptViewNodes runs here so the getters below see the nodes the new tree already has. It
    // runs again at the end to pick up the background or material added in between.
    viewport->SetNodara(tree);
    viewport->AdoptViewNodes();

    // A missing background becomes the tree's first child, ahead of everything else.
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
        // The loop does not stop at a match, so the last top-level group that holds the camera
        // wins. Without a camera there is no holder, and the material goes before the scene, or
        // last when there is no scene.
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

// With allViewers set, the count is the smaller of the layout's leaf count (1 without a layout)
// and the number of viewers. For example, 4 leaves and 2 viewers gives the first 2 viewers.
// Viewers without a viewport or without a tree are skipped.
std::vector<SgNode *> SgViewerTreesToWrite(const SgDocument &document, bool allViewers)
{
    std::vector<SgViewer *> shown;
    if (allViewers) {
        const SgLayoutNode *layout = document.GetLayoutRoot();
        const int leaves = layout ? layout->GetLeafCount() : 1;
        const int count = std::min(leaves, document.Viewers().GetViewerCount());
        for (int i = 0; i < count; ++i)
            shown.push_back(document.Viewers().GetViewer(i));
    } else if (document.Viewers().GetActiveViewer()) {
        shown.push_back(document.Viewers().GetActiveViewer());
    }
    std::vector<SgNode *> trees;
    for (SgViewer *viewer : shown) {
        if (!viewer || viewer->GetViewportCount() == 0)
            continue;
        if (SgSeparator *tree = viewer->GetViewport(0)->GetNodara())
            trees.push_back(tree);
    }
    return trees;
}

SgViewer *SgDocumentViewers::GetViewer(int index) const
{
    // An out-of-range index throws instead of returning null.
    if (index < 0 || index >= static_cast<int>(m_viewers.size()))
        throw SgInvalidArgument();
    return m_viewers[index];
}

void SgDocumentViewers::SetActiveViewer(SgViewer *viewer)
{
    // The viewer-changed event fires only when the active viewer actually changes, including a
    // change to null.
    if (viewer == m_pActiveViewer)
        return;
    m_pActiveViewer = viewer;
    m_document.GetEvents().NotifyViewerChanged(m_pActiveViewer);
}

bool SgDocumentViewers::AddViewer(SgViewer *viewer)
{
    // A null or already registered viewer is refused. The first viewer accepted becomes active if
    // none is.
    if (!viewer || std::find(m_viewers.begin(), m_viewers.end(), viewer) != m_viewers.end())
        return false;
    m_viewers.push_back(viewer);
    if (!m_pActiveViewer)
        m_pActiveViewer = viewer;
    return true;
}

bool SgDocumentViewers::RemoveViewer(SgViewer *viewer)
{
    auto it = std::find(m_viewers.begin(), m_viewers.end(), viewer);
    if (it == m_viewers.end())
        return false;
    m_viewers.erase(it);
    // Removing the active viewer hands that role to the first remaining viewer, or to null if none
    // remains.
    if (m_pActiveViewer == viewer)
        m_pActiveViewer = m_viewers.empty() ? nullptr : m_viewers.front();
    return true;
}


void SgDocumentViewers::EnumViewers(ViewerVisitor visit, void *user) const
{
    if (!visit)
        return;
    // The visitor runs over a copy, so it may add or remove viewers without disturbing the
    // iteration.
    const std::vector<SgViewer *> viewers = m_viewers;
    for (SgViewer *viewer : viewers)
        visit(viewer, user);
}

int SgDocumentViewers::GetActiveHandle(int kind) const
{
    // An out-of-range kind reads as -1, and the setter ignores it.
    return kind >= 0 && kind < kHandleKinds ? m_activeHandles[kind] : -1;
}

void SgDocumentViewers::SetActiveHandle(int kind, int handle)
{
    if (kind >= 0 && kind < kHandleKinds)
        m_activeHandles[kind] = handle;
}
