#pragma once
// The tool the mouse works with in the scene (a creation tool, the curve
// editor, the fence, the sub-object editor) and the button that shows a
// creation running: one per workspace, so that the families that start,
// end or look at the tool (creation, viewing, modelling) reach it without
// reaching each other. What follows a tool coming and going (the viewing
// tool giving the left button back, the buttons that show a mode) hears
// it through a subscription.
#include <functional>

#include "engine/core/SgRef.h"
#include "facade/DrevonExport.h"
#include "platform/SgSubscribers.h"

class SgEventHandler;

namespace drevon {

class Workspace;

class DREVON_API ActiveTool {
public:
    // What a listener hears: a tool went into the scene, or the active tool
    // is about to end (it is still there) or has ended (`button` is the
    // creation button that showed it running, 0 for none).
    enum class Change { Installed, Ending, Ended };
    using Listener = std::function<void(Change change, int button)>;

    explicit ActiveTool(Workspace &workspace);
    ~ActiveTool();
    ActiveTool(const ActiveTool &) = delete;
    ActiveTool &operator=(const ActiveTool &) = delete;

    SgEventHandler *Get() const { return m_tool.get(); }
    // Puts the tool into the scene (no undo step) as the active tool.
    void Install(SgEventHandler *tool);
    // Takes the active tool out of the scene (an object it was drawing goes
    // with it) and ends what showed it running.
    void Delete();
    // Lets go of the tool without taking it out of the scene (its document went).
    void Release();
    // Drops an object the tool is drawing (it leaves the scene as if never
    // started; the tool stays); false when none was under way.
    bool DropCreationUnderWay();

    // The button that shows a creation running until its tool ends (0: none).
    int GetCreationButton() const { return m_creationButton; }
    void SetCreationButton(int button) { m_creationButton = button; }

    [[nodiscard]] SgSubscription Subscribe(Listener listener) { return m_listeners.Subscribe(std::move(listener)); }

private:
    Workspace &m_workspace;
    SgRef<SgEventHandler> m_tool;
    int m_creationButton = 0;
    SgSubscribers<Change, int> m_listeners;
};

} // namespace drevon
