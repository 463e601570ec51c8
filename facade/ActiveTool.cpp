// The workspace's active tool.
#include "facade/ActiveTool.h"

#include "engine/core/SgKeyPoint.h"
#include "engine/core/SgSeparator.h"
#include "engine/handlers/SgEventHandler.h"
#include "engine/handlers/SgRubberTool.h"
#include "facade/Workspace.h"

namespace drevon {

ActiveTool::ActiveTool(Workspace &workspace) : m_workspace(workspace) {}

ActiveTool::~ActiveTool() = default;

void ActiveTool::Release()
{
    m_tool = nullptr;
}

void ActiveTool::Install(SgEventHandler *tool)
{
    m_tool = tool;
    // A tool coming and going is no step of the user's to undo.
    if (SgSeparator *root = m_workspace.GetRoot()) {
        SgUndoRecordingPause pause(m_workspace.GetDocument());
        root->AddChild(tool);
    }
    m_listeners.Notify(Change::Installed, m_creationButton);
}

void ActiveTool::Delete()
{
    m_listeners.Notify(Change::Ending, m_creationButton);
    // An object half drawn goes with its tool.
    DropCreationUnderWay();
    if (m_tool) {
        SgRef<SgEventHandler> tool = m_tool;
        m_tool = nullptr;
        // Out of the scene: a tool in the middle of a drag gives back its
        // capture and undo step as it goes.
        if (SgSeparator *root = m_workspace.GetRoot()) {
            SgUndoRecordingPause pause(m_workspace.GetDocument());
            root->DeleteChild(tool.get());
        }
    }
    const int button = m_creationButton;
    m_creationButton = 0;
    m_listeners.Notify(Change::Ended, button);
}

bool ActiveTool::DropCreationUnderWay()
{
    auto *tool = dynamic_cast<SgRubberTool *>(m_tool.get());
    if (!tool || !tool->DropCreation())
        return false;
    m_workspace.Redraw();
    return true;
}

} // namespace drevon
