#pragma once
// The facade's keyboard shortcuts: key presses in a viewer, with neither
// Ctrl nor Alt held, run the commands whose records name the key
// (facade/CommandRecord.cpp), unless a running tool holds the mouse or the
// host's menus run the key themselves. It owns those menu keys and the
// event action of the key being handled.
#include <vector>
#include "facade/DrevonExport.h"

class SgHandleEventAction;
class SgPlatformWindow;

namespace drevon {

class CDrevon;
class Creation;
class HostEvents;
class Workspace;

class DREVON_API Shortcuts {
public:
    Shortcuts(CDrevon &facade, Workspace &workspace, HostEvents &hostEvents, Creation &creation);
    Shortcuts(const Shortcuts &) = delete;
    Shortcuts &operator=(const Shortcuts &) = delete;

    // The document's key handler (`shortcuts` is this object). Always 0: the
    // event goes on to the other handlers.
    static int KeyEvent(SgHandleEventAction *action, void *shortcuts);
    // A key pressed in a viewer: false when it is left to a running tool or
    // nobody used it.
    bool OnKeyDown(int virtualKey, bool windowCaptured);
    // Runs the shortcut of a key; false when the key has none. The action
    // (may be null) is the one that brought the key.
    bool RunShortcut(int virtualKey, SgHandleEventAction *action);
    // Keys whose presses the host's menus run themselves (Delete in the
    // modeller) when they are pressed in `window`, the view of the window
    // with the menus (null: in every window): there the shortcut leaves
    // them, so that they run once; a window without the menus (the
    // full-screen view) still has them as shortcuts.
    void SetMenuKeys(std::vector<int> keys, const SgPlatformWindow *window = nullptr)
    {
        m_menuKeys = std::move(keys);
        m_pMenuWindow = window;
    }
    // The event action of the key being handled, while it is (else null).
    SgHandleEventAction *GetKeyAction() const { return m_pKeyAction; }

private:
    CDrevon &m_facade;
    Workspace &m_workspace;
    HostEvents &m_hostEvents;
    Creation &m_creation;
    std::vector<int> m_menuKeys;
    const SgPlatformWindow *m_pMenuWindow = nullptr;
    SgHandleEventAction *m_pKeyAction = nullptr;
};

} // namespace drevon
