// The document's list of its viewers, the active one, the per-document
// handles and GL context. What is done to a viewer itself goes through
// SgViewerDriver, which the viewer layer installs.
#include "engine/document/SgDocumentViewers.h"

#include <algorithm>
#include <vector>

#include "engine/core/SgPath.h"
#include "engine/core/SgPathList.h"
#include "engine/core/SgRef.h"
#include "engine/core/SgSeparator.h"
#include "engine/document/SgDocumentEvents.h"
#include "engine/document/SgDocumentViewTrees.h"
#include "engine/document/SgLayoutNode.h"
#include "engine/document/SgViewerDriver.h"
#include "platform/SgError.h"

// Only references are stored, so the document and its events must outlive this object.
SgDocumentViewers::SgDocumentViewers(SgDocument &document, SgDocumentEvents &events)
    : m_document(document), m_events(events)
{
}

SgDocumentViewers::~SgDocumentViewers() = default;

SgViewer *SgDocumentViewers::CreateDefaultViewer(void *window, SgSeparator *scene)
{
    return SgViewerDriver::Get().CreateDefaultViewer(*this, m_document, window, scene);
}

void SgDocumentViewers::DetachViewers()
{
    // The list is copied and then cleared before the viewers are told. A viewer that removes
    // itself while forgetting the document then finds an empty list, and the loop runs over the
    // copy.
    const std::vector<SgViewer *> viewers = m_viewers;
    m_viewers.clear();
    // Only the viewer layer makes viewers: a list that holds any was filled
    // after it installed its driver.
    if (const SgViewerDriver *driver = SgViewerDriver::Installed()) {
        for (SgViewer *viewer : viewers)
            driver->ForgetDocument(viewer);
    }
    m_pActiveViewer = nullptr;
}

void SgDocumentViewers::RedrawAllViewers(SgViewer *viewer)
{
    if (viewer) {
        SgViewerDriver::Get().Redraw(viewer);
        return;
    }
    // The loop walks a copy, so a redraw that adds or removes a viewer cannot invalidate it. The
    // same holds for UpdateSceneManagers and EnumViewers.
    const std::vector<SgViewer *> viewers = m_viewers;
    for (SgViewer *each : viewers)
        SgViewerDriver::Get().Redraw(each);
}

void SgDocumentViewers::UpdateSceneManagers(SgNode *node)
{
    if (!node || m_viewers.empty())
        return;
    // The change is reported as a single path holding just the node.
    SgPathList changed;
    SgPath path;
    path.Append(node);
    changed.Add(path);
    const SgViewerDriver &driver = SgViewerDriver::Get();
    const std::vector<SgViewer *> viewers = m_viewers;
    for (SgViewer *viewer : viewers)
        driver.SceneChanged(viewer, changed);
}

void SgDocumentViewers::ReplaceViewTree(SgSeparator *tree, SgViewer *viewer, int version)
{
    // Taken over: whatever happens below, the handle decides its fate.
    SgRef<SgSeparator> taken(tree);
    // Once taken holds the tree, an early return for a null target releases the tree.
    SgViewer *target = viewer ? viewer : m_pActiveViewer;
    if (!tree || !target)
        return;
    SgViewerDriver::Get().ReplaceViewTree(target, tree, version);
}

std::vector<SgNode *> SgViewerTreesToWrite(const SgDocumentViewers &viewers, const SgLayoutNode *layout,
                                           bool allViewers)
{
    std::vector<SgViewer *> shown;
    if (allViewers) {
        // One viewer is written for each leaf of the layout, capped by the viewer count. For
        // example, 4 leaves and 2 viewers write 2 viewers, and a null layout writes 1 viewer.
        const int leaves = layout ? layout->GetLeafCount() : 1;
        const int count = std::min(leaves, viewers.GetViewerCount());
        for (int i = 0; i < count; ++i)
            shown.push_back(viewers.GetViewer(i));
    } else if (viewers.GetActiveViewer()) {
        shown.push_back(viewers.GetActiveViewer());
    }
    std::vector<SgNode *> trees;
    for (SgViewer *viewer : shown) {
        if (!viewer)
            continue;
        // A viewer without a view tree adds nothing, so the result can be shorter than the list of
        // shown viewers.
        if (SgSeparator *tree = SgViewerDriver::Get().ViewTree(viewer))
            trees.push_back(tree);
    }
    return trees;
}

SgViewer *SgDocumentViewers::GetViewer(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_viewers.size()))
        throw SgInvalidArgument();
    return m_viewers[index];
}

void SgDocumentViewers::SetActiveViewer(SgViewer *viewer)
{
    // Setting the same viewer again sends no notification.
    if (viewer == m_pActiveViewer)
        return;
    m_pActiveViewer = viewer;
    m_events.NotifyViewerChanged(m_pActiveViewer);
}

bool SgDocumentViewers::AddViewer(SgViewer *viewer)
{
    if (!viewer || std::find(m_viewers.begin(), m_viewers.end(), viewer) != m_viewers.end())
        return false;
    m_viewers.push_back(viewer);
    // The first viewer added becomes the active one.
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
    if (m_pActiveViewer == viewer)
        m_pActiveViewer = m_viewers.empty() ? nullptr : m_viewers.front();
    return true;
}

void SgDocumentViewers::EnumViewers(ViewerVisitor visit, void *user) const
{
    if (!visit)
        return;
    const std::vector<SgViewer *> viewers = m_viewers;
    for (SgViewer *viewer : viewers)
        visit(viewer, user);
}

int SgDocumentViewers::GetActiveHandle(int kind) const
{
    return kind >= 0 && kind < kHandleKinds ? m_activeHandles[kind] : -1;
}

void SgDocumentViewers::SetActiveHandle(int kind, int handle)
{
    if (kind >= 0 && kind < kHandleKinds)
        m_activeHandles[kind] = handle;
}
