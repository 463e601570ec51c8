// The window commands' and the viewer keys' own functions.
#include "facade/WindowCommands.h"

#include <optional>

#include "engine/core/SgSeparator.h"
#include "engine/document/SgDocument.h"
#include "engine/handlers/SgSelectionHandler.h"
#include "engine/viewer/SgViewer.h"
#include "facade/CommandStatus.h"
#include "platform/Notifier.h"
#include "platform/SgDiagnostics.h"
#include "platform/SgReplacingFile.h"
#include "platform/window/SgPlatformWindow.h"

namespace drevon::commands {

bool HasSelection(CDrevon &facade)
{
    return facade.GetSelectionEditing().NonemptySelection(0);
}

bool HasSeveralSelected(CDrevon &facade)
{
    return facade.GetSelectionEditing().MoreThanOneSelected(0);
}

bool HasOneSelected(CDrevon &facade)
{
    return facade.GetModelling().UpdateSelectedOne(0);
}

bool HasCurrentViewer(CDrevon &facade)
{
    return facade.GetCurrentViewer() != nullptr;
}

// Uses IsFullScreen rather than a stored flag, so the command is offered again as soon as the
// full-screen window is gone from the document's viewers, even if no viewer event reported the
// close.
bool CanGoFullScreen(CDrevon &facade)
{
    return facade.GetCurrentViewer() != nullptr && !facade.GetViewing().IsFullScreen();
}

bool CanPaste(CDrevon &facade)
{
    return facade.GetSelectionEditing().UpdateClonePaste(0);
}

// The copy is made while the selection still holds the objects that the delete then removes. In
// the other order, the copy would be taken after those objects were gone.
bool RunCut(CDrevon &facade, CommandWindow &)
{
    facade.GetSelectionEditing().Edit(SelectionEditing::kCopy);
    facade.GetSelectionEditing().Edit(SelectionEditing::kDelete);
    return true;
}

bool RunPasteLinked(CDrevon &facade, CommandWindow &)
{
    facade.GetSelectionEditing().OnPasteLinked();
    return true;
}

bool CanExtrude(CDrevon &facade)
{
    return facade.GetModelling().UpdateExtrude(0);
}

bool HasTwoSelected(CDrevon &facade)
{
    return facade.GetCreation().TwoObjectsSelected(0);
}

// True either when UpdateSelectedOne holds or while sub-object editing is already on, so a
// selection change during editing does not by itself turn the command off.
bool CanEditSubObjects(CDrevon &facade)
{
    return facade.GetModelling().UpdateSelectedOne(0) || facade.GetModelling().IsEditingSubObjects();
}

bool IsEditingSubObjects(CDrevon &facade)
{
    return facade.GetModelling().IsEditingSubObjects();
}

bool IsSceneTreeChecked(CDrevon &, const CommandWindow &window)
{
    return window.IsSceneTreeShown();
}

bool RunImportStl(CDrevon &facade, CommandWindow &)
{
    facade.GetFiles().ImportFile(true);
    return true;
}

// A cancelled chooser yields no path: nothing is exported and the command still reports itself as
// run. The filter lists label and pattern pairs separated by '|', ending with "||".
bool RunExportSelection(CDrevon &facade, CommandWindow &)
{
    FileRequest request;
    request.title = "Export Selection";
    request.defaultExtension = "stl";
    request.initialName = "selection.stl";
    request.filter = "STL Files (*.stl)|*.stl|All Files (*.*)|*.*||";
    request.save = true;
    if (const std::optional<std::string> path = ChooseFile(request))
        facade.GetFiles().ExportSelection(path->c_str(), "stl");
    return true;
}

// A false result from Print, which also covers a cancelled print, shows "nothing printed" rather
// than an error.
bool RunPrint(CDrevon &facade, CommandWindow &window)
{
    facade.SetDoneText(window.Print() ? "view printed" : "nothing printed");
    return true;
}

bool RunExit(CDrevon &, CommandWindow &window)
{
    window.Exit();
    return true;
}

bool RunAbout(CDrevon &, CommandWindow &window)
{
    window.About();
    return true;
}

bool RunToggleSceneTree(CDrevon &, CommandWindow &window)
{
    window.ShowSceneTree(!window.IsSceneTreeShown());
    return true;
}

// OpenFullScreen returns null without a document, without a current viewer or when no window
// opens, and the command then reports failure. With a full-screen window already open, it returns
// that window's viewer, so the result is true. "FullScreen" matches IsFullScreenName in any case,
// so the window covers the screen.
bool RunFullScreen(CDrevon &facade, CommandWindow &)
{
    return facade.GetViewing().OpenFullScreen("FullScreen", 200, 500) != nullptr;
}

bool RunHighlightColour(CDrevon &facade, CommandWindow &)
{
    facade.GetSelectionEditing().OnChangeSelectionColor();
    return true;
}

bool RunLookThroughCamera(CDrevon &facade, CommandWindow &)
{
    facade.GetViewing().AttachCameraToCurrView();
    return true;
}

bool RunTestPopup(CDrevon &facade, CommandWindow &)
{
    facade.GetViewing().TestPopup();
    return true;
}

bool RunRightButtonPick(CDrevon &facade, CommandWindow &)
{
    facade.GetViewing().ActivateRightMouseMenu();
    return true;
}

bool RunConform(CDrevon &facade, CommandWindow &)
{
    facade.GetModelling().Conform(0);
    return true;
}

bool RunCreateBone(CDrevon &facade, CommandWindow &)
{
    facade.GetModelling().CreateBone();
    return true;
}

bool RunSkin(CDrevon &facade, CommandWindow &)
{
    facade.GetModelling().SkinSkeleton(0);
    return true;
}

bool RunBackToSkin(CDrevon &facade, CommandWindow &)
{
    facade.GetModelling().BackToSkin(0);
    return true;
}

// MayReplaceScene is asked first because the clear is not undoable.
bool RunNewScene(CDrevon &facade, CommandWindow &)
{
    // Clearing is not undone: unsaved changes are not dropped unasked.
    if (!facade.GetFiles().MayReplaceScene()) {
        facade.SetDoneText("nothing cleared");
        return true;
    }
    facade.GetCreation().ClearScene();
    // The emptied scene counts as saved, so it is not itself treated as unsaved work the next
    // time.
    facade.GetFiles().MarkSaved();
    facade.SetDoneText("scene cleared");
    return true;
}

bool RunLoadLayout(CDrevon &facade, CommandWindow &)
{
    facade.GetFiles().OnLoadLayout();
    return true;
}

bool RunSaveLayout(CDrevon &facade, CommandWindow &)
{
    facade.GetFiles().OnSaveFile(2);
    return true;
}

// The picture takes the size of the current viewer window's client area. For example, a 640×480
// client gives a 640×480 thumbnail.
bool RunSaveAsBmp(CDrevon &facade, CommandWindow &)
{
    SgViewer *viewer = facade.GetCurrentViewer();
    SgPlatformWindow *shown = viewer ? static_cast<SgPlatformWindow *>(viewer->GetWindow()) : nullptr;
    const SgRect client = shown ? shown->GetClientRect() : SgRect{};
    // Without a viewer or window the rect is default-constructed. That rect, or a zero-size client
    // area, warns before any file is asked for.
    if (client.IsEmpty()) {
        SgDiagTellUser(SgDiagLevel::Warning, "Drevon", "There is no view to save as a picture", "Save As BMP");
        return true;
    }
    FileRequest request;
    request.title = "Save As BMP";
    request.defaultExtension = "bmp";
    request.initialName = "view.bmp";
    request.filter = "BMP Pictures (*.bmp)|*.bmp|All Files (*.*)|*.*||";
    request.save = true;
    const std::optional<std::string> path = ChooseFile(request);
    // Cancelling the chooser still sets a done text, built by WhatCameOfFile from the missing
    // path.
    if (!path) {
        facade.SetDoneText(WhatCameOfFile(std::nullopt, "saved"));
        return true;
    }
    SgReplacingFile picture(*path);
    // Each step runs only if the one before succeeded: open, then write the thumbnail stream, then
    // Commit. Any failure reports GetError, and ": " plus the reason is added only when the reason
    // is non-empty.
    if (!picture.IsOpen() ||
        !picture.WriteStream([&](std::ostream &out) {
            return facade.GetFiles().CreateThumbnail(client.Width(), client.Height(), out);
        }) ||
        !picture.Commit()) {
        const std::string why = picture.GetError();
        SgDiagTellUser(SgDiagLevel::Error, "Drevon",
                       "Cannot write the picture " + *path + (why.empty() ? "" : ": " + why), "Save As BMP");
    } else {
        facade.SetDoneText(WhatCameOfFile(path, "saved"));
    }
    return true;
}

bool RunSnapToSurface(CDrevon &facade, CommandWindow &)
{
    facade.GetCreation().ToggleSnapSurface();
    return true;
}

bool IsSnapToSurfaceChecked(CDrevon &facade, const CommandWindow &)
{
    return facade.GetCreation().GetSnapSurface();
}

bool RunFlipViewDirection(CDrevon &facade, CommandWindow &)
{
    // -1 steps on to the next of the three flips, so repeated runs cycle through them.
    facade.GetViewing().FlipViewDir(-1);
    return true;
}

bool RunStraightenUp(CDrevon &facade, CommandWindow &)
{
    facade.GetViewing().StraightenUp();
    return true;
}

bool RunOverrideColour(CDrevon &facade, CommandWindow &)
{
    // 0 moves on to the next override colour instead of choosing one of the three.
    facade.GetViewing().ToggleFilledWire(0);
    return true;
}

bool CanOpenCustomSpline(CDrevon &facade)
{
    return HasSelection(facade) && CanOpenDialog<kCustomDialog>(facade);
}

// The dialog opens even without a selection, then with an empty name. Otherwise the name is that
// of the object holding the first selected path, or stays empty when GetObject returns null.
bool RunCustomSpline(CDrevon &facade, CommandWindow &)
{
    std::string name;
    SgDocument *document = facade.GetDocument();
    SgSelectionHandler *selection = document ? document->GetSelectionHandler() : nullptr;
    if (selection && selection->GetSelCount() > 0) {
        const SgPathList &paths = selection->GetPathList();
        if (const SgSeparator *object = paths.GetAt(paths.GetFirst()).GetObject(true))
            name = object->GetName();
    }
    facade.GetDialogs().Open(drevon::kCustomDialog, name.c_str());
    return true;
}

bool RunToggleFullScreen(CDrevon &facade, CommandWindow &)
{
    facade.GetViewing().ToggleFullScreen();
    return true;
}

// An active tool takes priority: Escape ends it through OnSelect and leaves full screen untouched.
// Only without a tool does it leave full screen. Escape never enters full screen, because the
// toggle runs only while IsFullScreen is true.
bool RunEscapeKey(CDrevon &facade, CommandWindow &)
{
    if (facade.GetCreation().GetActiveTool())
        facade.GetCreation().OnSelect();
    else if (facade.GetViewing().IsFullScreen())
        facade.GetViewing().ToggleFullScreen();
    return true;
}

bool RunSelectKey(CDrevon &facade, CommandWindow &)
{
    // Always calls OnSelect, whether or not a tool is active, unlike Escape.
    facade.GetCreation().OnSelect();
    return true;
}

bool RunRotateSceneKey(CDrevon &facade, CommandWindow &)
{
    facade.GetViewing().OnRotateScene(1);
    return true;
}

bool RunRefreshView(CDrevon &facade, CommandWindow &)
{
    facade.Refresh(0);
    return true;
}

} // namespace drevon::commands
