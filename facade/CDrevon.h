#pragma once
// The engine facade: one object per host window. It owns the document, and
// through it the viewers, and the command families that own the rest: a
// caller runs a command on its family (`facade.GetFiles().OnSaveFile(0)`),
// a host's command id runs through the button table
// (`facade.GetButtons().ApplyButton(id)`), and a command record names its
// operation and argument as `Operation<&SceneFiles::OnSaveFile,
// SceneFiles::kSaveAs>` (facade/CommandRecord.h).
//
// The facade sees no toolkit: message boxes, choosers, timers and windows of
// its own go through the platform interfaces (platform/Notifier.h,
// platform/SgTimerService.h, platform/window/SgWindowFactory.h), which a
// host fills with the toolkit's versions; tests run on the headless defaults.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "facade/DrevonExport.h"
#include "facade/Workspace.h"

class CCadDlg;
class SgDocument;
class SgPlatformWindow;
class SgSelectionHandler;
class SgSeparator;
class SgTextureManager;
class SgViewer;
class SgViewport;

namespace drevon {

// The command families: a caller includes the header of each it uses, so an
// edit of one family recompiles that family and its callers only. A family
// is given the workspace and the few families it calls, never the facade,
// save the tables that run command records on it (buttons, keys, dialogs).
class Annotations;
class ButtonTable;
class Creation;
class DialogTable;
class FieldEditing;
class HostEvents;
class Modelling;
class Playback;
class SceneAccess;
class SceneFiles;
class SelectionEditing;
class Shortcuts;
class Viewing;

class DREVON_API CDrevon {
public:
    CDrevon();
    ~CDrevon();
    // A copy would destroy the document, the tools and the timer twice.
    CDrevon(const CDrevon &) = delete;
    CDrevon &operator=(const CDrevon &) = delete;

    // ---- Document ------------------------------------------------------------------------------
    SgDocument *CreateDocument();
    // Installs a document made elsewhere; the facade destroys only documents
    // it made itself (the previous one when it was its own).
    void SetDocument(SgDocument *document);
    void DeleteDocument();
    SgDocument *GetDocument() const { return m_workspace.GetDocument(); }
    bool IsExternalDocument() const { return m_bExternalDocument; }
    SgSeparator *GetRoot() const;
    SgTextureManager *GetTextureMngr() const;
    int SetTexturePathes(const char *list);
    std::string GetCurrentFile() const;
    const std::string &GetPluginDir() const { return m_pluginDir; }
    const std::string &GetWorkingDir() const { return m_workingDir; }
    // 10 gives the stored string (empty), any other value "".
    std::string GetString(int which) const { return which == 10 ? m_string : std::string(); }

    // ---- Viewers -------------------------------------------------------------------------------
    // A viewer on the host's window; it becomes the current viewer, grey.
    SgViewer *CreateViewer(SgPlatformWindow *window);
    // A window of its own ("fullscreen", any case, covers the screen); null
    // when the window factory cannot make one.
    SgPlatformWindow *CreateGraphicWindow(const char *name, int width, int height);
    // A viewer in a window of its own; "FullScreen" (any case) is the view
    // family's full-screen view (Viewing::OpenFullScreen).
    SgViewer *CreateWinViewer(const char *name, int width, int height);
    void DeleteViewer(SgViewer *viewer);
    // The first viewer; null with a message when there is none.
    SgViewer *GetDefaultViewer();
    SgViewer *GetCurrentViewer() const;
    // Draws the current view again (`whole`: the viewer's full redraw).
    void RedrawCurrent(bool whole);
    void Redraw() { RedrawCurrent(true); }
    // The document's views refreshed (`mode` as SgDocument::Refresh), then drawn.
    void Refresh(int mode);
    int GetRedrawCount() const { return m_workspace.GetRedrawCount(); }
    // What the operation just run did, in a few words ("2 objects pasted"),
    // for a status line; taking it clears it. Silent where nobody asks.
    void SetDoneText(std::string text) { m_workspace.SetDoneText(std::move(text)); }
    std::string TakeDoneText() { return m_workspace.TakeDoneText(); }
    const std::string &PeekDoneText() const { return m_workspace.PeekDoneText(); }

    // ---- The command families ------------------------------------------------------------------
    ButtonTable &GetButtons();                // host command ids, button states
    Shortcuts &GetShortcuts();                // the keys of the viewers
    HostEvents &GetHostEvents();              // what the facade tells its hosts
    SceneFiles &GetFiles();                   // open, save, import, export
    Playback &GetPlayback();                  // playback and movies
    SelectionEditing &GetSelectionEditing();  // selection, clipboard, undo
    Creation &GetCreation();                  // tools, manipulators, creation
    Annotations &GetAnnotations();            // rubber lines, annotations, tape
    Viewing &GetViewing();                    // views, navigation, full screen
    DialogTable &GetDialogs();                // the open dialogs
    Modelling &GetModelling();                // modelling on the selection
    SceneAccess &GetSceneAccess();            // fields, nodes, layers by name
    FieldEditing &GetFieldEditing();          // the numbers of the field under edit
    // What the families share: the document, the current viewer and the
    // active tool, whose changes any number of listeners hear.
    Workspace &GetWorkspace() { return m_workspace; }
    // A dialog the facade opened closed: its slot is freed and its button
    // turned off, as when the dialog tells its owner, the dialog table.
    void CloseDialog(CCadDlg &dialog);

private:
    // Takes this facade's hooks off the current document.
    void LeaveDocumentHooks();

    Workspace m_workspace;
    bool m_bExternalDocument = false;
    std::string m_workingDir;
    std::string m_pluginDir;
    std::string m_string;

    // All thirteen in one block, each made with references to the others it
    // calls (some call each other), in the order of facade/CDrevon.cpp.
    struct Families;
    std::unique_ptr<Families> m_families;
};

} // namespace drevon
