#pragma once
// The functions of the window commands and of the viewer's keys that the
// command records (facade/CommandTable.cpp) name: what a command runs that
// is no operation of a command family on its own, and when it is enabled
// or checked. Internal to the facade.
#include "facade/CommandOperation.h"
#include "facade/CommandRecord.h"
#include "facade/HostEvents.h"

namespace drevon::commands {

// ---- The window commands' functions ----------------------------------------------------

bool HasSelection(CDrevon &facade);
bool HasSeveralSelected(CDrevon &facade);
bool HasOneSelected(CDrevon &facade);
bool HasCurrentViewer(CDrevon &facade);
bool CanGoFullScreen(CDrevon &facade);
bool CanPaste(CDrevon &facade);
bool RunCut(CDrevon &facade, CommandWindow &);
bool RunPasteLinked(CDrevon &facade, CommandWindow &);
bool CanExtrude(CDrevon &facade);
template <int Dialog>
bool CanOpenDialog(CDrevon &facade)
{
    return facade.GetDialogs().CanOpen(Dialog);
}
bool HasTwoSelected(CDrevon &facade);
// The custom spline dialog from the menu edits the selected object's spline.
bool CanOpenCustomSpline(CDrevon &facade);
// Sub-object editing starts on one selected object, or goes on in another mode.
bool CanEditSubObjects(CDrevon &facade);
bool IsEditingSubObjects(CDrevon &facade);
template <Toolbar Which>
bool IsToolbarChecked(CDrevon &, const CommandWindow &window)
{
    return window.IsToolbarShown(Which);
}
bool IsSceneTreeChecked(CDrevon &, const CommandWindow &window);

bool RunImportStl(CDrevon &facade, CommandWindow &);
bool RunExportSelection(CDrevon &facade, CommandWindow &);
bool RunPrint(CDrevon &facade, CommandWindow &window);
bool RunExit(CDrevon &, CommandWindow &window);
bool RunAbout(CDrevon &, CommandWindow &window);
// 0 all, 1 none, 2 inverted.
template <int How>
bool RunChangeSelection(CDrevon &facade, CommandWindow &)
{
    facade.GetSelectionEditing().ChangeSelection(How);
    return true;
}
template <bool Selected>
bool RunFocus(CDrevon &facade, CommandWindow &)
{
    facade.GetViewing().Focus(Selected);
    return true;
}
template <Toolbar Which>
bool RunToggleToolbar(CDrevon &, CommandWindow &window)
{
    window.ShowToolbar(Which, !window.IsToolbarShown(Which));
    return true;
}
bool RunToggleSceneTree(CDrevon &, CommandWindow &window);
template <int Dialog>
bool RunOpenDialog(CDrevon &facade, CommandWindow &)
{
    facade.GetDialogs().Open(Dialog);
    return true;
}
bool RunFullScreen(CDrevon &facade, CommandWindow &);
bool RunHighlightColour(CDrevon &facade, CommandWindow &);
bool RunLookThroughCamera(CDrevon &facade, CommandWindow &);
bool RunTestPopup(CDrevon &facade, CommandWindow &);
bool RunRightButtonPick(CDrevon &facade, CommandWindow &);
template <Modelling::ExtrudeKind Kind>
bool RunExtrusion(CDrevon &facade, CommandWindow &)
{
    facade.GetModelling().Extrude(Kind);
    return true;
}
bool RunConform(CDrevon &facade, CommandWindow &);
template <Modelling::ModifierKind Kind>
bool RunAddModifier(CDrevon &facade, CommandWindow &)
{
    facade.GetModelling().OnAddModifier(Kind);
    return true;
}
bool RunCreateBone(CDrevon &facade, CommandWindow &);
bool RunSkin(CDrevon &facade, CommandWindow &);
bool RunBackToSkin(CDrevon &facade, CommandWindow &);

bool RunNewScene(CDrevon &facade, CommandWindow &);
bool RunLoadLayout(CDrevon &facade, CommandWindow &);
bool RunSaveLayout(CDrevon &facade, CommandWindow &);
bool RunSaveAsBmp(CDrevon &facade, CommandWindow &);
bool RunSnapToSurface(CDrevon &facade, CommandWindow &);
bool IsSnapToSurfaceChecked(CDrevon &facade, const CommandWindow &);
template <Creation::Frame Frame>
bool RunManipulatorFrame(CDrevon &facade, CommandWindow &)
{
    facade.GetCreation().SetTransformToolFrame(Frame);
    return true;
}
template <Creation::Frame Frame>
bool IsManipulatorFrame(CDrevon &facade, const CommandWindow &)
{
    return facade.GetCreation().GetTransformToolFrame() == Frame;
}
bool RunFlipViewDirection(CDrevon &facade, CommandWindow &);
bool RunStraightenUp(CDrevon &facade, CommandWindow &);
bool RunOverrideColour(CDrevon &facade, CommandWindow &);
// The custom spline dialog binds the scene's spline nodes named after the
// selected object ("SplineParams<name>"); without one it shows unbound.
bool RunCustomSpline(CDrevon &facade, CommandWindow &);

// ---- The viewer keys' own functions ------------------------------------------------------

// Keys reach the facade from a viewer, where no window of commands stands.
class KeyCommandWindow : public CommandWindow {
public:
    bool Print() override { return false; }
    void Exit() override {}
    void ShowToolbar(Toolbar, bool) override {}
    bool IsToolbarShown(Toolbar) const override { return false; }
    void About() override {}
};

bool RunToggleFullScreen(CDrevon &facade, CommandWindow &);
// Escape is what a user presses to cancel, so it only ever lets go: of an
// armed tool first (back to selecting, as Q), then of full screen. It opens
// nothing; full screen has B.
bool RunEscapeKey(CDrevon &facade, CommandWindow &);
template <Creation::Manipulator Kind>
bool RunManipulator(CDrevon &facade, CommandWindow &)
{
    facade.GetCreation().AddSelectionManip(Kind);
    return true;
}
bool RunSelectKey(CDrevon &facade, CommandWindow &);
template <int How>
bool RunShowPanes(CDrevon &facade, CommandWindow &)
{
    facade.GetHostEvents().ShowAllDocable(How);
    return true;
}
bool RunRotateSceneKey(CDrevon &facade, CommandWindow &);
bool RunRefreshView(CDrevon &facade, CommandWindow &);
template <int Percent>
bool RunRescaleManipulator(CDrevon &facade, CommandWindow &)
{
    facade.GetCreation().RescaleManipulator(static_cast<float>(Percent));
    return true;
}

} // namespace drevon::commands
