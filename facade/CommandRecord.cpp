// The record of every command, and what reads it for the menus, toolbars
// and windows: running a command, its enable and check states.
#include "facade/CommandRecord.h"

#include <cctype>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <unordered_map>

#include "engine/core/SgKeyPoint.h"
#include "engine/core/SgSeparator.h"
#include "engine/document/SgDocument.h"
#include "engine/handlers/SgSelectionHandler.h"
#include "engine/nodes/geometry/SgBoolean.h"
#include "engine/nodes/geometry/SgBox.h"
#include "engine/nodes/geometry/SgCircle.h"
#include "engine/nodes/geometry/SgCone.h"
#include "engine/nodes/geometry/SgCylinder.h"
#include "engine/nodes/geometry/SgGeoSphere.h"
#include "engine/nodes/geometry/SgNGon.h"
#include "engine/nodes/geometry/SgPlane.h"
#include "engine/nodes/geometry/SgPrizm.h"
#include "engine/nodes/geometry/SgSphere.h"
#include "engine/nodes/geometry/SgTorus.h"
#include "engine/nodes/geometry/SgTorusKnot.h"
#include "engine/tools/SgCreateCylinderTool.h"
#include "engine/tools/SgEditSubObjectTool.h"
#include "engine/viewer/SgViewer.h"
#include "facade/CDrevon.h"
#include "facade/Annotations.h"
#include "facade/ButtonTable.h"
#include "facade/Creation.h"
#include "facade/DialogTable.h"
#include "facade/HostEvents.h"
#include "facade/Modelling.h"
#include "facade/Playback.h"
#include "facade/SceneFiles.h"
#include "facade/SelectionEditing.h"
#include "facade/Viewing.h"
#include "facade/CommandOperation.h"
#include "platform/Notifier.h"
#include "platform/SgDiagnostics.h"
#include "platform/SgReplacingFile.h"
#include "platform/window/SgPlatformWindow.h"
#include "platform/window/SgWindowMessages.h"

namespace drevon {

namespace {

// These are the eight menu names that GetMenus hands out. Every record below that has a menu uses
// one of them, and a record with no menu appears in none.
const char *const kCommandMenus[] = {"File", "Edit", "View", "Create", "Modify", "Selection", "Window", "Help"};

// ---- The window commands' functions ----------------------------------------------------

bool HasSelection(CDrevon &facade)
{
    // This is the same test the Copy and Delete records use as their update. It is called directly
    // here so that run records such as Cut, Export and Show Selection can use it as their enabled
    // function.
    return facade.GetSelectionEditing().NonemptySelection(0);
}
bool HasSeveralSelected(CDrevon &facade)
{
    // This gates Conform and Skin to Skeleton, which both act on a first and a second selected
    // object.
    return facade.GetSelectionEditing().MoreThanOneSelected(0);
}
bool HasOneSelected(CDrevon &facade)
{
    // This gates the Add modifier commands, Convert to Mesh and Back to Skin, all of which act on
    // one selected object.
    return facade.GetModelling().UpdateSelectedOne(0);
}
bool HasCurrentViewer(CDrevon &facade)
{
    // This gates the commands that act on the current view, such as Print, Save As BMP, Show All,
    // Flip View Direction and Straighten Up.
    return facade.GetCurrentViewer() != nullptr;
}
bool CanGoFullScreen(CDrevon &facade)
{
    // This is false while full screen is already on, so the menu cannot ask for a second
    // full-screen view. Leaving full screen is left to the B or Escape key.
    return facade.GetCurrentViewer() != nullptr && !facade.GetViewing().IsFullScreen();
}
bool CanPaste(CDrevon &facade)
{
    // Paste Linked is enabled by the same test as Paste's update, UpdateClonePaste.
    return facade.GetSelectionEditing().UpdateClonePaste(0);
}
bool RunCut(CDrevon &facade, CommandWindow &)
{
    // Copy must come first: deleting first would leave nothing selected to copy. The record's
    // undoStep makes both calls one step to undo.
    facade.GetSelectionEditing().Edit(SelectionEditing::kCopy);
    facade.GetSelectionEditing().Edit(SelectionEditing::kDelete);
    return true;
}
bool RunPasteLinked(CDrevon &facade, CommandWindow &)
{
    // The result is always true, so RunCommand reports the command as handled whatever the paste
    // did.
    facade.GetSelectionEditing().OnPasteLinked();
    return true;
}
bool CanExtrude(CDrevon &facade)
{
    // Roof, Offset and Capped Extrusion share this test with Extrude or Revolve's update. For Roof
    // it is an enabled veto checked before any update, because Roof's record has apply but no
    // update.
    return facade.GetModelling().UpdateExtrude(0);
}
template <int Dialog>
bool CanOpenDialog(CDrevon &facade)
{
    // There is one instantiation per dialog id, such as kMovieDialog or kCustomDialog. Each asks
    // the dialog table whether that dialog may open now.
    return facade.GetDialogs().CanOpen(Dialog);
}
bool HasTwoSelected(CDrevon &facade)
{
    // This is the same test the Rubber Line record uses as its update, here gating Wrap Along
    // Curve and Scatter.
    return facade.GetCreation().TwoObjectsSelected(0);
}
// Sub-object editing starts on one selected object, or goes on in another mode.
bool CanEditSubObjects(CDrevon &facade)
{
    // The item stays enabled whatever the selection count while IsEditingSubObjects is true, so
    // the user can switch between vertices, edges and faces.
    return facade.GetModelling().UpdateSelectedOne(0) || facade.GetModelling().IsEditingSubObjects();
}
bool IsEditingSubObjects(CDrevon &facade)
{
    // This gates Extrude Selected Faces, Inset Selected Faces, Crease, Uncrease and Bridge: each
    // acts only inside sub-object editing.
    return facade.GetModelling().IsEditingSubObjects();
}
template <Toolbar Which>
bool IsToolbarChecked(CDrevon &, const CommandWindow &window)
{
    // The check state comes from the host's window alone, and the facade is not consulted. Under a
    // KeyCommandWindow it is always false.
    return window.IsToolbarShown(Which);
}
bool IsSceneTreeChecked(CDrevon &, const CommandWindow &window)
{
    // The Scene Tree item's check mark mirrors whether the host window shows its scene tree.
    return window.IsSceneTreeShown();
}

bool RunImportStl(CDrevon &facade, CommandWindow &)
{
    // The result is always true, so the command counts as handled even when nothing is imported.
    facade.GetFiles().ImportFile(true);
    return true;
}
bool RunExportSelection(CDrevon &facade, CommandWindow &)
{
    // The filter is pairs of a description and a pattern separated by '|', and ends with "||".
    FileRequest request;
    request.title = "Export Selection";
    request.defaultExtension = "stl";
    request.initialName = "selection.stl";
    request.filter = "STL Files (*.stl)|*.stl|All Files (*.*)|*.*||";
    request.save = true;
    // A dismissed chooser gives no path, and then nothing is exported. The command still returns
    // true.
    if (const std::optional<std::string> path = ChooseFile(request))
        facade.GetFiles().ExportSelection(path->c_str(), "stl");
    return true;
}
bool RunPrint(CDrevon &, CommandWindow &window)
{
    // Printing is left to the host's window. A KeyCommandWindow ignores it.
    window.Print();
    return true;
}
bool RunExit(CDrevon &, CommandWindow &window)
{
    // The facade takes no part in closing. The window decides what Exit does.
    window.Exit();
    return true;
}
bool RunAbout(CDrevon &, CommandWindow &window)
{
    // The about box belongs to the host's window. The facade is not touched.
    window.About();
    return true;
}
// 0 all, 1 none, 2 inverted.
template <int How>
bool RunChangeSelection(CDrevon &facade, CommandWindow &)
{
    // Select All passes 0, Select None passes 1 and Invert Selection passes 2.
    facade.GetSelectionEditing().ChangeSelection(How);
    return true;
}
template <bool Selected>
bool RunFocus(CDrevon &facade, CommandWindow &)
{
    // Show All instantiates this with false and Show Selection with true, both as menu items and
    // through the 'A' and 'F' keys.
    facade.GetViewing().Focus(Selected);
    return true;
}
template <Toolbar Which>
bool RunToggleToolbar(CDrevon &, CommandWindow &window)
{
    // The toolbar is flipped from the window's current state, so the same command both shows and
    // hides it.
    window.ShowToolbar(Which, !window.IsToolbarShown(Which));
    return true;
}
bool RunToggleSceneTree(CDrevon &, CommandWindow &window)
{
    // The scene tree is toggled from the window's current state, like the toolbars.
    window.ShowSceneTree(!window.IsSceneTreeShown());
    return true;
}
template <int Dialog>
bool RunOpenDialog(CDrevon &facade, CommandWindow &)
{
    // Parametric Model and Movie run through this template. Their enabled function is
    // CanOpenDialog with the same id.
    facade.GetDialogs().Open(Dialog);
    return true;
}
bool RunFullScreen(CDrevon &facade, CommandWindow &)
{
    // The result is false when no full-screen viewer could be made, and RunCommand passes that
    // false back to the host.
    return facade.GetViewing().OpenFullScreen("FullScreen", 200, 500) != nullptr;
}
bool RunHighlightColour(CDrevon &facade, CommandWindow &)
{
    // The highlight colour is chosen and applied inside the selection family.
    facade.GetSelectionEditing().OnChangeSelectionColor();
    return true;
}
bool RunLookThroughCamera(CDrevon &facade, CommandWindow &)
{
    // The camera is looked for in the selection, as the enabled test HasSelection requires.
    facade.GetViewing().AttachCameraToCurrView();
    return true;
}
bool RunTestPopup(CDrevon &facade, CommandWindow &)
{
    // The pop-up is shown over the current view, which the record's enabled test requires.
    facade.GetViewing().TestPopup();
    return true;
}
bool RunRightButtonPick(CDrevon &facade, CommandWindow &)
{
    // This switches the viewer's right button to picking.
    facade.GetViewing().ActivateRightMouseMenu();
    return true;
}
template <Modelling::ExtrudeKind Kind>
bool RunExtrusion(CDrevon &facade, CommandWindow &)
{
    // Offset and Capped Extrusion run through this template. Extrude or Revolve and Roof instead
    // reach Modelling::Extrude through their apply operation.
    facade.GetModelling().Extrude(Kind);
    return true;
}
bool RunConform(CDrevon &facade, CommandWindow &)
{
    // Conform is called with a fixed 0.
    facade.GetModelling().Conform(0);
    return true;
}
template <Modelling::ModifierKind Kind>
bool RunAddModifier(CDrevon &facade, CommandWindow &)
{
    // There is one instantiation per modifier record: Smooth, Simplify, Melt, Wave, Twist, Bend,
    // Free-Form Box, Slice and Triangulate.
    facade.GetModelling().OnAddModifier(Kind);
    return true;
}
bool RunCreateBone(CDrevon &facade, CommandWindow &)
{
    // The record's undoStep makes the new bone one step to undo.
    facade.GetModelling().CreateBone();
    return true;
}
bool RunSkin(CDrevon &facade, CommandWindow &)
{
    // The record's enabled test requires at least two selected objects: the mesh first, then the
    // skeleton.
    facade.GetModelling().SkinSkeleton(0);
    return true;
}
bool RunBackToSkin(CDrevon &facade, CommandWindow &)
{
    // BackToSkin is called with a fixed 0.
    facade.GetModelling().BackToSkin(0);
    return true;
}

bool RunNewScene(CDrevon &facade, CommandWindow &)
{
    // Clearing is not undone: unsaved changes are not dropped unasked.
    if (!facade.GetFiles().MayReplaceScene())
        return true;
    // Clearing comes first and MarkSaved after it, so the state recorded as saved is the empty
    // scene.
    facade.GetCreation().ClearScene();
    // When MayReplaceScene returns false, the early return above leaves the scene and its saved
    // state untouched. The command still counts as handled.
    facade.GetFiles().MarkSaved();
    return true;
}
bool RunLoadLayout(CDrevon &facade, CommandWindow &)
{
    // Loading a layout reads into the scene, and the record's undoStep makes that one step to
    // undo.
    facade.GetFiles().OnLoadLayout();
    return true;
}
bool RunSaveLayout(CDrevon &facade, CommandWindow &)
{
    // This goes through the same OnSaveFile entry as Save and Save As, with a fixed 2. It carries
    // no undo step, since saving changes nothing in the scene.
    facade.GetFiles().OnSaveFile(2);
    return true;
}
bool RunSaveAsBmp(CDrevon &facade, CommandWindow &)
{
    // The picture's size is taken from the current view's window.
    SgViewer *viewer = facade.GetCurrentViewer();
    // Without a viewer or a window the rectangle stays default-built. The IsEmpty test below then
    // treats that the same as a view of zero size.
    SgPlatformWindow *shown = viewer ? static_cast<SgPlatformWindow *>(viewer->GetWindow()) : nullptr;
    const SgRect client = shown ? shown->GetClientRect() : SgRect{};
    // With no view there is nothing to draw, so the user is warned before any file chooser opens.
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
    // A dismissed chooser ends the command quietly, with no file made.
    const std::optional<std::string> path = ChooseFile(request);
    if (!path)
        return true;
    // The three steps short-circuit in order: open, write, commit. If the write fails, Commit is
    // never called. Any failure reports the path, plus the file's error text when that text is not
    // empty.
    SgReplacingFile picture(*path);
    if (!picture.IsOpen() ||
        !picture.WriteStream([&](std::ostream &out) {
            // The thumbnail is drawn at the view's client size, so an 800 by 600 view gives an 800
            // by 600 picture.
            return facade.GetFiles().CreateThumbnail(client.Width(), client.Height(), out);
        }) ||
        !picture.Commit()) {
        // The error text is read after the failed step. An empty text leaves only "Cannot write
        // the picture" and the path.
        const std::string why = picture.GetError();
        SgDiagTellUser(SgDiagLevel::Error, "Drevon",
                       "Cannot write the picture " + *path + (why.empty() ? "" : ": " + why), "Save As BMP");
    }
    // The result is always true, so the command counts as handled even after a warning or an
    // error.
    return true;
}
bool RunSnapToSurface(CDrevon &facade, CommandWindow &)
{
    // ToggleSnapSurface takes a button index, but this record carries no button of its own, so
    // button::kSnapToSurface is passed explicitly.
    facade.GetCreation().ToggleSnapSurface(button::kSnapToSurface);
    return true;
}
bool IsSnapToSurfaceChecked(CDrevon &facade, const CommandWindow &)
{
    // The check mark reads the creation family's snap flag, not a button state.
    return facade.GetCreation().GetSnapSurface();
}
template <Creation::Frame Frame>
bool RunManipulatorFrame(CDrevon &facade, CommandWindow &)
{
    // The five Manipulator Frame items set one shared frame value.
    facade.GetCreation().SetTransformToolFrame(Frame);
    return true;
}
template <Creation::Frame Frame>
bool IsManipulatorFrame(CDrevon &facade, const CommandWindow &)
{
    // Only the item whose Frame equals the current frame shows checked, so the five items act as a
    // radio group.
    return facade.GetCreation().GetTransformToolFrame() == Frame;
}
bool RunFlipViewDirection(CDrevon &facade, CommandWindow &)
{
    // FlipViewDir is called with a fixed -1.
    facade.GetViewing().FlipViewDir(-1);
    return true;
}
bool RunStraightenUp(CDrevon &facade, CommandWindow &)
{
    // This acts on the current viewer, which the record's enabled test requires.
    facade.GetViewing().StraightenUp();
    return true;
}
bool RunOverrideColour(CDrevon &facade, CommandWindow &)
{
    // ToggleFilledWire is called with 0.
    facade.GetViewing().ToggleFilledWire(0);
    return true;
}
// The custom spline dialog binds the scene's spline nodes named after the
// selected object ("SplineParams<name>"); without one it shows unbound.
bool RunCustomSpline(CDrevon &facade, CommandWindow &)
{
    // The name stays empty when there is no document, no selection handler or no selection, or
    // when the first path has no object.
    std::string name;
    SgDocument *document = facade.GetDocument();
    SgSelectionHandler *selection = document ? document->GetSelectionHandler() : nullptr;
    if (selection && selection->GetSelCount() > 0) {
        const SgPathList &paths = selection->GetPathList();
        // Only the first selected path is used, even when several objects are selected.
        if (const SgSeparator *object = paths.GetAt(paths.GetFirst()).GetObject(true))
            name = object->GetName();
    }
    // The dialog table receives the name as a C string. An empty name opens the dialog unbound.
    facade.GetDialogs().Open(drevon::kCustomDialog, name.c_str());
    return true;
}

// ---- The viewer keys' own functions ------------------------------------------------------

// Keys reach the facade from a viewer, where no window of commands stands.
class KeyCommandWindow : public CommandWindow {
public:
    // Every window action does nothing here.
    void Print() override {}
    void Exit() override {}
    void ShowToolbar(Toolbar, bool) override {}
    // This always reports the toolbar as hidden, so a toggle run from a key would ask to show it,
    // and that request is ignored too.
    bool IsToolbarShown(Toolbar) const override { return false; }
    void About() override {}
};

// Function keys are taken as consecutive codes from kF1, the same sum MenuKeys uses: F2 = kF1 + 1,
// F4 = kF1 + 3, F5 = kF1 + 4, F7 = kF1 + 6.
constexpr int kKeyF2 = SgVK::kF1 + 1;
constexpr int kKeyF4 = SgVK::kF1 + 3;
constexpr int kKeyF5 = SgVK::kF1 + 4;
constexpr int kKeyF7 = SgVK::kF1 + 6;
// The media keyboard's play key.
constexpr int kKeyPlay = 250;

bool RunToggleFullScreen(CDrevon &facade, CommandWindow &)
{
    // The B key switches full screen both on and off. The menu's Full Screen item can only turn it
    // on.
    facade.GetViewing().ToggleFullScreen();
    return true;
}
// Escape is what a user presses to cancel, so it only ever lets go: of an
// armed tool first (back to selecting, as Q), then of full screen. It opens
// nothing; full screen has B.
bool RunEscapeKey(CDrevon &facade, CommandWindow &)
{
    // An active tool takes precedence: full screen is left only on an Escape pressed when no tool
    // is armed.
    if (facade.GetCreation().GetActiveTool())
        facade.GetCreation().OnSelect();
    else if (facade.GetViewing().IsFullScreen())
        facade.GetViewing().ToggleFullScreen();
    return true;
}
template <Creation::Manipulator Kind>
bool RunManipulator(CDrevon &facade, CommandWindow &)
{
    // The W, E, R and F5 keys put a manipulator on the selection directly. Their menu items go
    // through UseManipulator instead.
    facade.GetCreation().AddSelectionManip(Kind);
    return true;
}
bool RunSelectKey(CDrevon &facade, CommandWindow &)
{
    // Q returns to selecting by the same OnSelect that Escape uses for an armed tool.
    facade.GetCreation().OnSelect();
    return true;
}
template <int How>
bool RunShowPanes(CDrevon &facade, CommandWindow &)
{
    // The H key passes -1 and the S key passes 1 to the host events' ShowAllDocable.
    facade.GetHostEvents().ShowAllDocable(How);
    return true;
}
bool RunRotateSceneKey(CDrevon &facade, CommandWindow &)
{
    // F4 calls OnRotateScene with a fixed 1.
    facade.GetViewing().OnRotateScene(1);
    return true;
}
bool RunRefreshView(CDrevon &facade, CommandWindow &)
{
    // F7 refreshes the document's views with mode 0 and then draws them, through the facade's
    // Refresh.
    facade.Refresh(0);
    return true;
}
template <int Percent>
bool RunRescaleManipulator(CDrevon &facade, CommandWindow &)
{
    // The + key passes 110 and the - key passes 90, each turned into a float for
    // RescaleManipulator.
    facade.GetCreation().RescaleManipulator(static_cast<float>(Percent));
    return true;
}

// ---- What the creation commands make --------------------------------------------------------

// A shape's tool goes through its stages (SgCreateCylinderTool): a click,
// then the extent dragged in the work plane, then (for solids) the height.
constexpr int kStageClick = SgCreateCylinderTool::kNone;
// The stage values are the cylinder tool's own constants, so every shape's list reads in
// SgCreateCylinderTool's terms, and each list closes with kStageEnd.
constexpr int kStageExtent = SgCreateCylinderTool::kExtent;
constexpr int kStageHeight = SgCreateCylinderTool::kHeight;
constexpr int kStageEnd = SgCreateCylinderTool::kEnd;
using CreationTool = CreationDescriptor::Tool;

// The sphere has a single extent drag before the end. The circle, plane and geosphere below use
// the same two-stage list.
constexpr CreationDescriptor kCreateSphere{CreationTool::Shape, &SgSphere::ClassID, {kStageExtent, kStageEnd}};
// The box drags its extent and then its height. The box and the plane are the only descriptors
// here that set the trailing flag.
constexpr CreationDescriptor kCreateBox{CreationTool::Shape, &SgBox::ClassID,
                                      {kStageExtent, kStageHeight, kStageEnd}, true};
// The cylinder uses the same extent, height and end stages as the box, without the flag.
constexpr CreationDescriptor kCreateCylinder{CreationTool::Shape, &SgCylinder::ClassID,
                                      {kStageExtent, kStageHeight, kStageEnd}};
// The cone uses the same stages as the cylinder.
constexpr CreationDescriptor kCreateCone{CreationTool::Shape, &SgCone::ClassID,
                                      {kStageExtent, kStageHeight, kStageEnd}};
// A polygon and a star: the radius, then the second radius or the turn.
constexpr CreationDescriptor kCreateNgon{CreationTool::Shape, &SgNGon::ClassID,
                                      {kStageExtent, kStageExtent, kStageEnd}};
// The star has two extent stages in a row, like the n-gon.
constexpr CreationDescriptor kCreateStar{CreationTool::Shape, &SgNStar::ClassID,
                                      {kStageExtent, kStageExtent, kStageEnd}};
constexpr CreationDescriptor kCreateCircle{CreationTool::Shape, &SgCircle::ClassID, {kStageExtent, kStageEnd}};
// The arc also has two extent stages before the end.
constexpr CreationDescriptor kCreateArc{CreationTool::Shape, &SgArc::ClassID,
                                      {kStageExtent, kStageExtent, kStageEnd}};
// The helix drags an extent and then a height, like the solids.
constexpr CreationDescriptor kCreateHelix{CreationTool::Shape, &SgHelix::ClassID,
                                      {kStageExtent, kStageHeight, kStageEnd}};
// The torus has two extent stages, and the torus knot below has the same list.
constexpr CreationDescriptor kCreateTorus{CreationTool::Shape, &SgTorus::ClassID,
                                      {kStageExtent, kStageExtent, kStageEnd}};
constexpr CreationDescriptor kCreateTorusKnot{CreationTool::Shape, &SgTorusKnot::ClassID,
                                      {kStageExtent, kStageExtent, kStageEnd}};
// The plane is flat, so a single extent stage suffices. It shares the trailing flag with the box.
constexpr CreationDescriptor kCreatePlane{CreationTool::Shape, &SgPlane::ClassID, {kStageExtent, kStageEnd}, true};
// The geosphere uses the same two-stage list as the sphere.
constexpr CreationDescriptor kCreateGeoSphere{CreationTool::Shape, &SgGeoSphere::ClassID, {kStageExtent, kStageEnd}};
// A prism starts on a curve the first click picks.
constexpr CreationDescriptor kCreatePrism{CreationTool::Shape, &SgPrizm::ClassID,
                                      {kStageClick, kStageHeight, kStageEnd}};
// The curve tools name only their tool kind, with no class id and no stage list.
constexpr CreationDescriptor kCreatePolyline{CreationTool::PolyLine};
constexpr CreationDescriptor kCreatePolygon{CreationTool::Polygon};
constexpr CreationDescriptor kCreateBezier{CreationTool::Bezier};
// This descriptor belongs to the Fillet Polyline record, which applies Creation::OnCreatePolyline
// rather than OnCreateTool.
constexpr CreationDescriptor kCreateFilletPolyline{CreationTool::FilletPolyLine};
constexpr CreationDescriptor kCreateBSpline{CreationTool::BSpline};
constexpr CreationDescriptor kCreateCubicSpline{CreationTool::CubicSpline};

// ---- The records ------------------------------------------------------------------------

// Menu order follows the table; toolbars take their entries in table order.
// Facade operations listed without one (apply null) show disabled.
const CommandRecord kCommandRecords[] = {
    // File
    {.id = cmd::kNewScene,
     .menu = "File", .label = "&New Scene", .tooltip = "Clear the scene and start an untitled one",
     .glyph = Glyph::Art, .art = "wxART_NEW", .accelerator = "Ctrl+N",
     .run = &RunNewScene},
    {.id = cmd::kOpen,
     .menu = "File", .label = "&Open...", .tooltip = "Open a scene, replacing this one",
     .glyph = Glyph::Art, .art = "wxART_FILE_OPEN", .accelerator = "Ctrl+O", .toolbar = kMainToolbar,
     .button = button::kOpen, .apply = Operation<&SceneFiles::OnOpenFile, true>,
     .script = "LoadFile"},
    {.id = cmd::kInsertScene,
     .menu = "File", .label = "&Insert Scene...", .tooltip = "Read a scene into this one",
     .glyph = Glyph::Text, .art = "+",
     .button = button::kInsertScene, .apply = Operation<&SceneFiles::OnOpenFile, false>,
     .undoStep = true,
     .needs = "choose a scene file"},
    {.id = cmd::kImportStl,
     .menu = "File", .label = "I&mport STL...", .tooltip = "Add the triangles of an STL file as an object",
     .glyph = Glyph::Text, .art = "STL",
     .run = &RunImportStl,
     .undoStep = true,
     .needs = "choose an STL file"},
    {.id = cmd::kExportStl,
     .menu = "File", .label = "&Export Selection as STL...", .tooltip = "Write the selected objects as a binary STL file",
     .glyph = Glyph::Text, .art = "STL",
     .run = &RunExportSelection, .enabled = &HasSelection,
     .needs = "select an object first"},
    {.id = cmd::kSave,
     .menu = "File", .label = "&Save", .tooltip = "Save the scene",
     .glyph = Glyph::Art, .art = "wxART_FILE_SAVE", .accelerator = "Ctrl+S", .toolbar = kMainToolbar,
     .button = button::kSave, .apply = Operation<&SceneFiles::OnSaveFile, SceneFiles::kSave>,
     .script = "Save"},
    {.id = cmd::kSaveAs,
     .menu = "File", .label = "Save &As...", .tooltip = "Save the scene under another name",
     .glyph = Glyph::Art, .art = "wxART_FILE_SAVE_AS", .accelerator = "Ctrl+Shift+S",
     .button = button::kSaveAs, .apply = Operation<&SceneFiles::OnSaveFile, SceneFiles::kSaveAs>},
    {.id = cmd::kSaveAsBmp,
     .menu = "File", .label = "Save As &BMP...", .tooltip = "Write the view's picture as a BMP file",
     .glyph = Glyph::Text, .art = "BMP",
     .run = &RunSaveAsBmp, .enabled = &HasCurrentViewer,
     .needs = "there is no view to save"},
    {.id = cmd::kLoadLayout,
     .menu = "File", .label = "&Load Layout...", .tooltip = "Read a layout file into the scene",
     .glyph = Glyph::Text, .art = "Ly",
     .run = &RunLoadLayout,
     .undoStep = true,
     .needs = "choose a layout file"},
    {.id = cmd::kSaveLayout,
     .menu = "File", .label = "Save La&yout...", .tooltip = "Write the scene as a layout file",
     .glyph = Glyph::Text, .art = "Ly",
     .run = &RunSaveLayout},
    {.id = cmd::kPrint,
     .menu = "File", .label = "&Print...", .tooltip = "Print the view",
     .glyph = Glyph::Art, .art = "wxART_PRINT", .accelerator = "Ctrl+P",
     .run = &RunPrint, .enabled = &HasCurrentViewer},
    {.id = cmd::kExit,
     .menu = "File", .label = "E&xit", .tooltip = "Close the window",
     .glyph = Glyph::Art, .art = "wxART_QUIT", .accelerator = "Ctrl+Q",
     .run = &RunExit},
    // Edit
    {.id = cmd::kUndo,
     .menu = "Edit", .label = "&Undo", .tooltip = "Undo the last change",
     .glyph = Glyph::Art, .art = "wxART_UNDO", .accelerator = "Ctrl+Z", .toolbar = kMainToolbar,
     .button = button::kUndo, .apply = Operation<&SelectionEditing::Edit, SelectionEditing::kUndo>, .update = Predicate<&SelectionEditing::CanUndo, false>,
     .script = "Undo",
     .needs = "there is nothing to undo"},
    {.id = cmd::kRedo,
     .menu = "Edit", .label = "&Redo", .tooltip = "Redo the change undone last",
     .glyph = Glyph::Art, .art = "wxART_REDO", .accelerator = "Ctrl+Y", .extraAccelerator = "Ctrl+Shift+Z",
     .toolbar = kMainToolbar,
     .button = button::kRedo, .apply = Operation<&SelectionEditing::Edit, SelectionEditing::kRedo>, .update = Predicate<&SelectionEditing::CanUndo, true>,
     .script = "Undo",
     .needs = "there is nothing to redo"},
    {.id = cmd::kCut,
     .menu = "Edit", .label = "Cu&t", .tooltip = "Copy the selected objects and delete them",
     .glyph = Glyph::Art, .art = "wxART_CUT", .accelerator = "Ctrl+X",
     .run = &RunCut, .enabled = &HasSelection,
     .undoStep = true,
     .needs = "select an object first"},
    {.id = cmd::kCopy,
     .menu = "Edit", .label = "&Copy", .tooltip = "Copy the selected objects",
     .glyph = Glyph::Art, .art = "wxART_COPY", .accelerator = "Ctrl+C", .toolbar = kMainToolbar,
     .button = button::kCopy, .apply = Operation<&SelectionEditing::Edit, SelectionEditing::kCopy>,
     .update = Predicate<&SelectionEditing::NonemptySelection>,
     .script = "Clone",
     .needs = "select an object first"},
    {.id = cmd::kPaste,
     .menu = "Edit", .label = "&Paste", .tooltip = "Paste the copied objects",
     .glyph = Glyph::Art, .art = "wxART_PASTE", .accelerator = "Ctrl+V", .toolbar = kMainToolbar,
     .button = button::kPaste, .apply = Operation<&SelectionEditing::Edit, SelectionEditing::kPaste>,
     .update = Predicate<&SelectionEditing::UpdateClonePaste>,
     .undoStep = true, .script = "PasteClone",
     .needs = "copy an object first"},
    {.id = cmd::kPasteLinked,
     .menu = "Edit", .label = "Paste Lin&ked",
     .tooltip = "Paste instances that show the copied objects themselves: a change of one shows in all",
     .glyph = Glyph::Art, .art = "wxART_PASTE", .accelerator = "Ctrl+Shift+V",
     .run = &RunPasteLinked, .enabled = &CanPaste,
     .undoStep = true,
     .needs = "copy an object first"},
    {.id = cmd::kDelete,
     .menu = "Edit", .label = "&Delete", .tooltip = "Delete the selected objects",
     .glyph = Glyph::Art, .art = "wxART_DELETE", .accelerator = "Delete", .toolbar = kMainToolbar,
     .button = button::kDelete, .apply = Operation<&SelectionEditing::Edit, SelectionEditing::kDelete>,
     .update = Predicate<&SelectionEditing::NonemptySelection>,
     .undoStep = true, .script = "DeleteOperation",
     .keys = {SgVK::kDelete},
     .needs = "select an object first"},
    {.id = cmd::kGroup,
     .menu = "Edit", .label = "&Group", .tooltip = "Group the selected objects",
     .glyph = Glyph::Text, .art = "G", .accelerator = "Ctrl+G",
     .button = button::kGroup, .apply = Operation<&SelectionEditing::Edit, SelectionEditing::kGroup>,
     .update = Predicate<&SelectionEditing::MoreThanOneSelected>,
     .undoStep = true, .script = "GroupSelection",
     .needs = "select two or more objects first"},
    {.id = cmd::kUngroup,
     .menu = "Edit", .label = "U&ngroup", .tooltip = "Take the selected groups apart",
     .glyph = Glyph::Text, .art = "U", .accelerator = "Ctrl+Shift+G",
     .button = button::kUngroup, .apply = Operation<&SelectionEditing::Edit, SelectionEditing::kUngroup>,
     .update = Predicate<&SelectionEditing::NonemptySelection>,
     .undoStep = true, .script = "GroupSelection",
     .needs = "select a group first"},
    {.id = cmd::kTransformTarget,
     .menu = "Edit", .label = "Transf&orm Target", .tooltip = "Switch what a drag moves: the object or its pivot",
     .glyph = Glyph::Pivot, .toolbar = kToolsToolbar,
     .button = button::kTransformTarget, .states = 3, .stateKind = StateKind::Image, .apply = Operation<&Creation::TogleTransformToolMode>,
     .enabled = &HasSelection,
     .needs = "select an object first"},
    {.id = cmd::kMaterial,
     .menu = "Edit", .label = "&Material...", .tooltip = "Edit the material of the selection",
     .glyph = Glyph::Text, .art = "M",
     .button = kColorDialog, .apply = Operation<&DialogTable::OnDialogButton>,
     .update = Predicate<&DialogTable::CanOpen>,
     .script = "MaterialDialog"},
    {.id = cmd::kLight,
     .menu = "Edit", .label = "L&ight...", .tooltip = "Edit the light of the selected object or of the view",
     .glyph = Glyph::Text, .art = "Lt",
     .button = kLightDialog, .apply = Operation<&DialogTable::OnDialogButton>,
     .update = Predicate<&DialogTable::CanOpen>},
    {.id = cmd::kAlign,
     .menu = "Edit", .label = "&Align...", .tooltip = "Align the selected objects to the last selected one",
     .glyph = Glyph::Text, .art = "Al",
     .button = kAlignDialog, .apply = Operation<&DialogTable::OnDialogButton>,
     .update = Predicate<&DialogTable::CanOpen>},
    {.id = cmd::kFont,
     .menu = "Edit", .label = "&Font...", .tooltip = "Choose the font of the selected text",
     .glyph = Glyph::Text, .art = "F",
     .button = kFontDialog, .apply = Operation<&DialogTable::OnDialogButton>,
     .update = Predicate<&DialogTable::CanOpen>},
    {.id = cmd::kTexture,
     .menu = "Edit", .label = "Te&xture...", .tooltip = "Choose the texture of the selection",
     .glyph = Glyph::Text, .art = "Tx",
     .button = kTextureDialog, .apply = Operation<&DialogTable::OnDialogButton>,
     .update = Predicate<&DialogTable::CanOpen>,
     .script = "TextureDialog"},
    {.id = cmd::kTextAlongPath,
     .menu = "Edit", .label = "Text Along a Pat&h...", .tooltip = "Place a text along a curve",
     .glyph = Glyph::Text, .art = "Tp",
     .button = kTextWrapperDialog, .apply = Operation<&DialogTable::OnDialogButton>,
     .update = Predicate<&DialogTable::CanOpen>},
    {.id = cmd::kPlay,
     .menu = "Edit", .label = "P&lay Animation", .tooltip = "Play or stop the animation",
     .glyph = Glyph::Art, .art = "wxART_GO_FORWARD", .toolbar = kMainToolbar,
     .button = button::kPlay, .apply = Operation<&Playback::Play>,
     .script = "Play",
     .keys = {kKeyF2, kKeyPlay}},
    // View
    {.id = cmd::kRotateView,
     .menu = "View", .label = "&Rotate", .tooltip = "Turn the scene with the left button",
     .glyph = Glyph::Rotate, .toolbar = kViewToolbar, .check = true,
     .button = button::kRotateView, .stateKind = StateKind::Check, .apply = Operation<&Viewing::UseViewTool, Viewing::kRotate>,
     .script = "RotateSceneTool"},
    {.id = cmd::kPanView,
     .menu = "View", .label = "&Pan", .tooltip = "Move the view with the left button",
     .glyph = Glyph::Pan, .toolbar = kViewToolbar, .check = true,
     .button = button::kPanView, .stateKind = StateKind::Check, .apply = Operation<&Viewing::UseViewTool, Viewing::kPan>,
     .script = "ActivateViewTool"},
    {.id = cmd::kZoomView,
     .menu = "View", .label = "&Zoom", .tooltip = "Zoom with the left button",
     .glyph = Glyph::Zoom, .toolbar = kViewToolbar, .check = true,
     .button = button::kZoomView, .stateKind = StateKind::Check, .apply = Operation<&Viewing::UseViewTool, Viewing::kZoom>,
     .script = "ZoomTool"},
    {.id = cmd::kFlyView,
     .menu = "View", .label = "&Fly", .tooltip = "Fly through the scene with the left button",
     .glyph = Glyph::Fly, .toolbar = kViewToolbar, .check = true,
     .button = button::kFlyView, .stateKind = StateKind::Check, .apply = Operation<&Viewing::UseViewTool, Viewing::kFly>,
     .script = "FlyThroughTool"},
    {.id = cmd::kShowAll,
     .menu = "View", .label = "Show &All", .tooltip = "Frame the whole scene",
     .glyph = Glyph::FrameAll, .accelerator = "Home", .toolbar = kViewToolbar,
     .run = &RunFocus<false>, .enabled = &HasCurrentViewer,
     .keys = {'A'}},
    {.id = cmd::kShowSelection,
     .menu = "View", .label = "Show &Selection", .tooltip = "Frame the selected objects",
     .glyph = Glyph::View, .art = "S", .accelerator = "Ctrl+Home",
     .run = &RunFocus<true>, .enabled = &HasSelection,
     .keys = {'F'},
     .needs = "select an object first"},
    {.id = cmd::kViewBottom,
     .menu = "View", .label = "&Bottom", .tooltip = "Look from below",
     .glyph = Glyph::View, .art = "Bo",
     .button = button::kViewBottom, .apply = Operation<&Viewing::Look, Viewing::kBottom>,
     .script = "ChangeView", .scriptArgument = "bottom"},
    {.id = cmd::kViewTop,
     .menu = "View", .label = "&Top", .tooltip = "Look from above",
     .glyph = Glyph::ViewTop, .toolbar = kViewToolbar,
     .button = button::kViewTop, .apply = Operation<&Viewing::Look, Viewing::kTop>,
     .script = "ChangeView", .scriptArgument = "top"},
    {.id = cmd::kViewLeft,
     .menu = "View", .label = "&Left", .tooltip = "Look from the left",
     .glyph = Glyph::View, .art = "L",
     .button = button::kViewLeft, .apply = Operation<&Viewing::Look, Viewing::kLeft>,
     .script = "ChangeView", .scriptArgument = "left"},
    {.id = cmd::kViewRight,
     .menu = "View", .label = "R&ight", .tooltip = "Look from the right",
     .glyph = Glyph::View, .art = "R",
     .button = button::kViewRight, .apply = Operation<&Viewing::Look, Viewing::kRight>,
     .script = "ChangeView", .scriptArgument = "right"},
    {.id = cmd::kViewBack,
     .menu = "View", .label = "Bac&k", .tooltip = "Look from behind",
     .glyph = Glyph::View, .art = "Ba",
     .button = button::kViewBack, .apply = Operation<&Viewing::Look, Viewing::kBack>,
     .script = "ChangeView", .scriptArgument = "back"},
    {.id = cmd::kViewFront,
     .menu = "View", .label = "Fr&ont", .tooltip = "Look from the front",
     .glyph = Glyph::ViewFront, .toolbar = kViewToolbar,
     .button = button::kViewFront, .apply = Operation<&Viewing::Look, Viewing::kFront>,
     .script = "ChangeView", .scriptArgument = "front"},
    {.id = cmd::kPerspective,
     .menu = "View", .label = "P&erspective", .tooltip = "Switch between perspective and parallel projection",
     .glyph = Glyph::Perspective, .toolbar = kViewToolbar, .check = true,
     .button = button::kPerspective, .states = 2, .stateKind = StateKind::Image, .apply = Operation<&Viewing::ViewPerspective>,
     .script = "CameraMode"},
    {.id = cmd::kDrawStyle,
     .menu = "View", .label = "&Draw Style", .tooltip = "Cycle filled, wire frame and points",
     .glyph = Glyph::Text, .art = "W",
     .button = button::kDrawStyle, .apply = Operation<&Viewing::ToggleStyle, Viewing::kNextStyle>,
     .script = "TogleStyle"},
    {.id = cmd::kLighting,
     .menu = "View", .label = "Lig&hting", .tooltip = "Switch lighting on or off",
     .glyph = Glyph::Text, .art = "Li",
     .button = button::kLighting, .apply = Operation<&Viewing::TogleLightModel>},
    {.id = cmd::kGrid,
     .menu = "View", .label = "&Grid", .tooltip = "Show or hide the grid",
     .glyph = Glyph::Text, .art = "#", .check = true,
     .button = button::kGrid, .stateKind = StateKind::Check, .apply = Operation<&Creation::OnCreateGrid>,
     .script = "ToggleGrid"},
    {.id = cmd::kAxis,
     .menu = "View", .label = "A&xis", .tooltip = "Show or hide the axis",
     .glyph = Glyph::Text, .art = "xyz", .check = true,
     .button = button::kAxis, .stateKind = StateKind::Check, .apply = Operation<&Creation::OnCreateAxis>},
    {.id = cmd::kFlipViewDirection,
     .menu = "View", .label = "Flip Vie&w Direction", .tooltip = "Look along the next axis: x, y and z in turn",
     .glyph = Glyph::View, .art = "Fl",
     .run = &RunFlipViewDirection, .enabled = &HasCurrentViewer},
    {.id = cmd::kStraightenUp,
     .menu = "View", .label = "Straighte&n Up", .tooltip = "Turn the scene back upright",
     .glyph = Glyph::View, .art = "Up",
     .run = &RunStraightenUp, .enabled = &HasCurrentViewer},
    {.id = cmd::kOverrideColour,
     .menu = "View", .label = "O&verride Colour",
     .tooltip = "Draw everything in one colour: white, black or its own, in turn",
     .glyph = Glyph::Text, .art = "Oc",
     .run = &RunOverrideColour, .enabled = &HasCurrentViewer},
    {.id = cmd::kSceneTreePane,
     .menu = "View", .label = "S&cene Tree", .tooltip = "Show or hide the scene tree beside the view",
     .glyph = Glyph::Text, .accelerator = "Ctrl+T", .check = true,
     .run = &RunToggleSceneTree, .checked = &IsSceneTreeChecked},
    // Create
    {.id = cmd::kSphere,
     .menu = "Create", .label = "&Sphere", .tooltip = "Create a sphere: click, drag the radius, click",
     .glyph = Glyph::Sphere, .toolbar = kToolsToolbar, .check = true,
     .button = button::kSphere, .stateKind = StateKind::Check, .apply = Operation<&Creation::OnCreateTool>,
     .creates = &kCreateSphere,
     .script = "OnCreateTool",
     .submenu = "&Primitives"},
    {.id = cmd::kBox,
     .menu = "Create", .label = "&Box", .tooltip = "Create a box: drag the base, click, drag the height, click",
     .glyph = Glyph::Box, .toolbar = kToolsToolbar, .check = true,
     .button = button::kBox, .stateKind = StateKind::Check, .apply = Operation<&Creation::OnCreateTool>,
     .creates = &kCreateBox,
     .script = "OnCreateTool",
     .submenu = "&Primitives"},
    {.id = cmd::kCylinder,
     .menu = "Create", .label = "C&ylinder", .tooltip = "Create a cylinder",
     .glyph = Glyph::Cylinder, .toolbar = kToolsToolbar, .check = true,
     .button = button::kCylinder, .stateKind = StateKind::Check, .apply = Operation<&Creation::OnCreateTool>,
     .creates = &kCreateCylinder,
     .script = "OnCreateTool",
     .submenu = "&Primitives"},
    {.id = cmd::kCone,
     .menu = "Create", .label = "C&one", .tooltip = "Create a cone",
     .glyph = Glyph::Cone, .check = true,
     .button = button::kCone, .stateKind = StateKind::Check, .apply = Operation<&Creation::OnCreateTool>,
     .creates = &kCreateCone,
     .script = "OnCreateTool",
     .submenu = "&Primitives"},
    {.id = cmd::kTorus,
     .menu = "Create", .label = "&Torus", .tooltip = "Create a torus",
     .glyph = Glyph::Text, .art = "O", .check = true,
     .button = button::kTorus, .stateKind = StateKind::Check, .apply = Operation<&Creation::OnCreateTool>,
     .creates = &kCreateTorus,
     .script = "OnCreateTool",
     .submenu = "&Primitives"},
    {.id = cmd::kPlane,
     .menu = "Create", .label = "P&lane", .tooltip = "Create a plane",
     .glyph = Glyph::Text, .art = "Pl", .check = true,
     .button = button::kPlane, .stateKind = StateKind::Check, .apply = Operation<&Creation::OnCreateTool>,
     .creates = &kCreatePlane,
     .script = "OnCreateTool",
     .submenu = "&Primitives"},
    {.id = cmd::kNgon,
     .menu = "Create", .label = "&N-gon", .tooltip = "Create a regular polygon",
     .glyph = Glyph::Text, .art = "N", .check = true,
     .button = button::kNgon, .stateKind = StateKind::Check, .apply = Operation<&Creation::OnCreateTool>,
     .creates = &kCreateNgon,
     .script = "OnCreateTool",
     .submenu = "&Curves"},
    {.id = cmd::kStar,
     .menu = "Create", .label = "St&ar", .tooltip = "Create a star",
     .glyph = Glyph::Text, .art = "*", .check = true,
     .button = button::kStar, .stateKind = StateKind::Check, .apply = Operation<&Creation::OnCreateTool>,
     .creates = &kCreateStar,
     .script = "OnCreateTool",
     .submenu = "&Curves"},
    {.id = cmd::kCircle,
     .menu = "Create", .label = "&Circle", .tooltip = "Create a circle",
     .glyph = Glyph::Text, .art = "C", .check = true,
     .button = button::kCircle, .stateKind = StateKind::Check, .apply = Operation<&Creation::OnCreateTool>,
     .creates = &kCreateCircle,
     .script = "OnCreateTool",
     .submenu = "&Curves"},
    {.id = cmd::kArc,
     .menu = "Create", .label = "A&rc", .tooltip = "Create an arc",
     .glyph = Glyph::Text, .art = "(", .check = true,
     .button = button::kArc, .stateKind = StateKind::Check, .apply = Operation<&Creation::OnCreateTool>,
     .creates = &kCreateArc,
     .script = "OnCreateTool",
     .submenu = "&Curves"},
    {.id = cmd::kHelix,
     .menu = "Create", .label = "&Helix", .tooltip = "Create a helix",
     .glyph = Glyph::Text, .art = "@", .check = true,
     .button = button::kHelix, .stateKind = StateKind::Check, .apply = Operation<&Creation::OnCreateTool>,
     .creates = &kCreateHelix,
     .script = "OnCreateTool",
     .submenu = "&Curves"},
    {.id = cmd::kPolyline,
     .menu = "Create", .label = "&Polyline", .tooltip = "Draw a polyline",
     .glyph = Glyph::Curve, .toolbar = kToolsToolbar, .check = true,
     .button = button::kPolyline, .stateKind = StateKind::Check, .apply = Operation<&Creation::OnCreateTool>,
     .creates = &kCreatePolyline,
     .script = "CreatePolyline",
     .submenu = "&Curves"},
    {.id = cmd::kPolygon,
     .menu = "Create", .label = "Poly&gon", .tooltip = "Draw a polygon",
     .glyph = Glyph::Text, .art = "Pg", .check = true,
     .button = button::kPolygon, .stateKind = StateKind::Check, .apply = Operation<&Creation::OnCreateTool>,
     .creates = &kCreatePolygon,
     .script = "OnCreateTool",
     .submenu = "&Curves"},
    {.id = cmd::kBSpline,
     .button = button::kBezierAlias, .stateKind = StateKind::Check, .apply = Operation<&Creation::OnCreateTool>,
     .creates = &kCreateBezier,
     .script = "OnCreateTool"},
    {.id = cmd::kBSpline,
     .menu = "Create", .label = "B-Spline", .tooltip = "Draw a B-spline",
     .glyph = Glyph::Text, .art = "Bs", .check = true,
     .button = button::kBSpline, .stateKind = StateKind::Check, .apply = Operation<&Creation::OnCreateTool>,
     .creates = &kCreateBSpline,
     .script = "OnCreateTool",
     .submenu = "&Curves"},
    {.id = cmd::kCubicSpline,
     .menu = "Create", .label = "Cubic Spline", .tooltip = "Draw a cubic B-spline",
     .glyph = Glyph::Text, .art = "Cs", .check = true,
     .button = button::kCubicSpline, .stateKind = StateKind::Check, .apply = Operation<&Creation::OnCreateTool>,
     .creates = &kCreateCubicSpline,
     .script = "OnCreateTool",
     .submenu = "&Curves"},
    {.id = cmd::kBezier,
     .menu = "Create", .label = "B&ezier", .tooltip = "Draw a Bezier curve",
     .glyph = Glyph::Text, .art = "Bz", .check = true,
     .button = button::kBezier, .stateKind = StateKind::Check, .apply = Operation<&Creation::OnCreateTool>,
     .creates = &kCreateBezier,
     .script = "OnCreateTool",
     .submenu = "&Curves"},
    {.id = cmd::kTorusKnot,
     .menu = "Create", .label = "Torus &Knot", .tooltip = "Create a torus knot",
     .glyph = Glyph::Text, .art = "Kn", .check = true,
     .button = button::kTorusKnot, .stateKind = StateKind::Check, .apply = Operation<&Creation::OnCreateTool>,
     .creates = &kCreateTorusKnot,
     .script = "OnCreateTool",
     .submenu = "&Primitives"},
    {.id = cmd::kGeoSphere,
     .menu = "Create", .label = "GeoSphere", .tooltip = "Create a sphere of triangles",
     .glyph = Glyph::Text, .art = "Gs", .check = true,
     .button = button::kGeoSphere, .stateKind = StateKind::Check, .apply = Operation<&Creation::OnCreateTool>,
     .creates = &kCreateGeoSphere,
     .script = "OnCreateTool",
     .submenu = "&Primitives"},
    {.id = cmd::kPrism,
     .menu = "Create", .label = "Prism", .tooltip = "Raise a prism on a curve: click the curve, drag the height, click",
     .glyph = Glyph::Text, .art = "Pr", .check = true,
     .button = button::kPrism, .stateKind = StateKind::Check, .apply = Operation<&Creation::OnCreateTool>,
     .creates = &kCreatePrism,
     .script = "OnCreateTool",
     .submenu = "&Primitives"},
    {.id = cmd::kFilletPolyline,
     .menu = "Create", .label = "&Fillet Polyline", .tooltip = "Draw a polyline with rounded corners",
     .glyph = Glyph::Text, .art = "Fp", .check = true,
     .button = button::kFilletPolyline, .stateKind = StateKind::Check, .apply = Operation<&Creation::OnCreatePolyline>,
     .creates = &kCreateFilletPolyline,
     .submenu = "&Curves"},
    {.id = cmd::kEditCurve,
     .menu = "Create", .label = "Edit Cur&ve", .tooltip = "Move, insert and delete the points of a curve",
     .glyph = Glyph::Text, .art = "Ec",
     .button = button::kEditCurve, .apply = Operation<&Creation::OnEditPolyline>,
     .script = "EditPolyline",
     .submenu = "&Curves"},
    {.id = cmd::kMeasureTape,
     .menu = "Create", .label = "Measure Tape", .tooltip = "Measure a distance: click the first point, drag to the second, click",
     .glyph = Glyph::Tape, .toolbar = kToolsToolbar, .check = true,
     .button = button::kMeasureTape, .stateKind = StateKind::Check, .apply = Operation<&Annotations::OnCreateCompoundTool, Annotations::kMeasureTape>,
     .submenu = "&Helpers"},
    {.id = cmd::kCameraObject,
     .menu = "Create", .label = "Camera Ob&ject", .tooltip = "Add a camera body that looks at a target it is joined to",
     .glyph = Glyph::Text, .art = "Ca",
     .button = button::kCameraObject, .apply = Operation<&Creation::OnCreateObjectButton>,
     .undoStep = true,
     .submenu = "&Helpers"},
    {.id = cmd::kAnnotation,
     .menu = "Create", .label = "Annotation", .tooltip = "Tie a text label to the selected object",
     .glyph = Glyph::Text, .art = "An",
     .button = button::kAnnotation, .apply = Operation<&Annotations::OnAnnotationButton>,
     .update = Predicate<&Creation::OneObjectSelected>,
     .undoStep = true,
     .submenu = "&Helpers",
     .needs = "select one object first"},
    {.id = cmd::kRubberLine,
     .menu = "Create", .label = "Rubber Line", .tooltip = "Join the two selected objects by a line that follows them",
     .glyph = Glyph::Text, .art = "Rl",
     .button = button::kRubberLine, .apply = Operation<&Annotations::OnRubberLineButton>,
     .update = Predicate<&Creation::TwoObjectsSelected>,
     .undoStep = true,
     .submenu = "&Helpers",
     .needs = "select two objects first"},
    {.id = cmd::kParticleEmitter,
     .menu = "Create", .label = "Particle Emitter", .tooltip = "Add a particle emitter",
     .glyph = Glyph::Text, .art = "Pe",
     .button = button::kParticleEmitter, .apply = Operation<&Creation::AddParticles, Creation::kEmitter>,
     .undoStep = true,
     .submenu = "Pa&rticles"},
    {.id = cmd::kParticleAttractor,
     .menu = "Create", .label = "Particle Attractor", .tooltip = "Add an attractor of particles",
     .glyph = Glyph::Text, .art = "Pa",
     .button = button::kParticleAttractor, .apply = Operation<&Creation::AddParticles, Creation::kAttractor>,
     .undoStep = true,
     .submenu = "Pa&rticles"},
    {.id = cmd::kParticleDeflector,
     .menu = "Create", .label = "Particle Deflector", .tooltip = "Add a deflector of particles",
     .glyph = Glyph::Text, .art = "Pd",
     .button = button::kParticleDeflector, .apply = Operation<&Creation::AddParticles, Creation::kDeflector>,
     .undoStep = true,
     .submenu = "Pa&rticles"},
    {.id = cmd::kParticlePointAttractor,
     .menu = "Create", .label = "Particle Point Attractor", .tooltip = "Add a point attractor of particles",
     .glyph = Glyph::Text, .art = "Pp",
     .button = button::kParticlePointAttractor, .apply = Operation<&Creation::AddParticles, Creation::kPointAttractor>,
     .undoStep = true,
     .submenu = "Pa&rticles"},
    {.id = cmd::kParticleWind,
     .menu = "Create", .label = "Particle Wind", .tooltip = "Add wind for particles",
     .glyph = Glyph::Text, .art = "Pw",
     .button = button::kParticleWind, .apply = Operation<&Creation::AddParticles, Creation::kWind>,
     .undoStep = true,
     .submenu = "Pa&rticles"},
    {.id = cmd::kParticleFriction,
     .menu = "Create", .label = "Particle Friction", .tooltip = "Add friction for particles",
     .glyph = Glyph::Text, .art = "Pf",
     .button = button::kParticleFriction, .apply = Operation<&Creation::AddParticles, Creation::kFriction>,
     .undoStep = true,
     .submenu = "Pa&rticles"},
    {.id = cmd::kParticleRotation,
     .menu = "Create", .label = "Particle Rotation", .tooltip = "Add a rotation for particles",
     .glyph = Glyph::Text, .art = "Pr",
     .button = button::kParticleRotation, .apply = Operation<&Creation::AddParticles, Creation::kRotation>,
     .undoStep = true,
     .submenu = "Pa&rticles"},
    {.id = cmd::kParticleDestructor,
     .menu = "Create", .label = "Particle Destructor", .tooltip = "Add a destructor of particles",
     .glyph = Glyph::Text, .art = "Px",
     .button = button::kParticleDestructor, .apply = Operation<&Creation::AddParticles, Creation::kDestructor>,
     .undoStep = true,
     .submenu = "Pa&rticles"},
    {.id = cmd::kUnion,
     .menu = "Create", .label = "&Union", .tooltip = "Unite the selected objects",
     .glyph = Glyph::Text, .art = "U",
     .button = button::kUnion, .apply = Operation<&Modelling::Boolean, SgBoolean::kUnion>,
     .update = Predicate<&SelectionEditing::MoreThanOneSelected>,
     .undoStep = true, .script = "BooleanOperation", .scriptArgument = "union",
     .submenu = "&Booleans",
     .needs = "select two or more objects first"},
    {.id = cmd::kIntersection,
     .menu = "Create", .label = "&Intersection", .tooltip = "Intersect the selected objects",
     .glyph = Glyph::Text, .art = "I",
     .button = button::kIntersection, .apply = Operation<&Modelling::Boolean, SgBoolean::kIntersection>,
     .update = Predicate<&SelectionEditing::MoreThanOneSelected>,
     .undoStep = true, .script = "BooleanOperation", .scriptArgument = "intersection",
     .submenu = "&Booleans",
     .needs = "select two or more objects first"},
    {.id = cmd::kDifference,
     .menu = "Create", .label = "&Difference", .tooltip = "Subtract the later selected objects from the first",
     .glyph = Glyph::Text, .art = "D",
     .button = button::kDifference, .apply = Operation<&Modelling::Boolean, SgBoolean::kDifferenceFromFirst>,
     .update = Predicate<&SelectionEditing::MoreThanOneSelected>,
     .undoStep = true, .script = "BooleanOperation", .scriptArgument = "difference",
     .submenu = "&Booleans",
     .needs = "select two or more objects first"},
    {.id = cmd::kDifferenceFromLast,
     .menu = "Create", .label = "Difference from the Last", .tooltip = "Subtract the earlier selected objects from the last",
     .glyph = Glyph::Text, .art = "DL",
     .button = button::kDifferenceFromLast, .apply = Operation<&Modelling::Boolean, SgBoolean::kDifferenceFromLast>,
     .update = Predicate<&SelectionEditing::MoreThanOneSelected>,
     .undoStep = true, .script = "BooleanOperation", .scriptArgument = "difference from the last",
     .submenu = "&Booleans",
     .needs = "select two or more objects first"},
    {.id = cmd::kMetaballBooleans,
     .menu = "Create", .label = "&Metaball Booleans", .tooltip = "New Boolean objects blend as metaballs",
     .glyph = Glyph::Text, .art = "Mb", .check = true,
     .button = button::kMetaballBooleans, .stateKind = StateKind::Check, .apply = Operation<&Creation::OnToggleMetaball>,
     .submenu = "&Booleans"},
    {.id = cmd::kSnapToAngle,
     .menu = "Create", .label = "Snap to Angle", .tooltip = "Snap directions of new curves to angle steps",
     .glyph = Glyph::Text, .art = "<", .check = true,
     .button = button::kSnapToAngle, .stateKind = StateKind::Check, .apply = Operation<&Creation::ToggleSnapAngle>,
     .submenu = "&Helpers"},
    {.id = cmd::kSnapToSurface,
     .menu = "Create", .label = "Snap to S&urface", .tooltip = "Put new points on the surface under the cursor",
     .glyph = Glyph::Text, .art = "Ss", .check = true,
     .run = &RunSnapToSurface, .checked = &IsSnapToSurfaceChecked,
     .submenu = "&Helpers"},
    // Selection
    {.id = cmd::kSelect,
     .menu = "Selection", .label = "&Select", .tooltip = "Select with the mouse",
     .glyph = Glyph::Arrow, .accelerator = "Q", .toolbar = kToolsToolbar,
     .button = button::kSelect, .apply = Operation<&Creation::UseSelect>,
     .script = "Select"},
    {.id = cmd::kSelectByFence,
     .menu = "Selection", .label = "Select by &Fence", .tooltip = "Select the objects inside a dragged rectangle",
     .glyph = Glyph::Fence, .toolbar = kToolsToolbar,
     .button = button::kSelectByFence, .apply = Operation<&Creation::UseFence>,
     .script = "SelectByFence"},
    {.id = cmd::kMoveTool,
     .menu = "Selection", .label = "&Move", .tooltip = "Move the selection with arrows",
     .glyph = Glyph::Move, .accelerator = "W", .toolbar = kToolsToolbar, .check = true,
     .button = button::kMoveTool, .stateKind = StateKind::Check, .apply = Operation<&Creation::UseManipulator, Creation::kMoveArrows>},
    {.id = cmd::kRotateTool,
     .menu = "Selection", .label = "&Rotate", .tooltip = "Turn the selection with a trackball",
     .glyph = Glyph::Rotate, .accelerator = "E", .toolbar = kToolsToolbar, .check = true,
     .button = button::kRotateTool, .stateKind = StateKind::Check, .apply = Operation<&Creation::UseManipulator, Creation::kTrackball>},
    {.id = cmd::kScaleTool,
     .menu = "Selection", .label = "S&cale", .tooltip = "Scale the selection",
     .glyph = Glyph::Scale, .accelerator = "R", .toolbar = kToolsToolbar, .check = true,
     .button = button::kScaleTool, .stateKind = StateKind::Check, .apply = Operation<&Creation::UseManipulator, Creation::kScale>},
    {.id = cmd::kHandleBox,
     .menu = "Selection", .label = "&Handle Box", .tooltip = "Move and scale the selection with a handle box",
     .glyph = Glyph::Text, .art = "H", .accelerator = "F5", .check = true,
     .button = button::kHandleBox, .stateKind = StateKind::Check, .apply = Operation<&Creation::UseManipulator, Creation::kHandleBox>,
     .script = "SelectionHandlebox"},
    {.id = cmd::kBoundingBox,
     .menu = "Selection", .label = "&Bounding Box", .tooltip = "Show the selection's bounding box",
     .glyph = Glyph::Text, .art = "[]", .check = true,
     .button = button::kBoundingBox, .stateKind = StateKind::Check, .apply = Operation<&Creation::UseManipulator, Creation::kBoundingBox>},
    {.id = cmd::kHighlightOnly,
     .menu = "Selection", .label = "Highlight &Only", .tooltip = "Only highlight the selection",
     .glyph = Glyph::Text, .art = "Hi", .check = true,
     .button = button::kHighlightOnly, .stateKind = StateKind::Check, .apply = Operation<&Creation::UseManipulator, Creation::kHighlight>},
    {.id = cmd::kParameters,
     .menu = "Selection", .label = "&Parameters", .tooltip = "Edit the selection's parameters with handles",
     .glyph = Glyph::Text, .art = "Pa", .check = true,
     .button = button::kParameters, .stateKind = StateKind::Check, .apply = Operation<&Creation::UseManipulator, Creation::kParameterHandles>},
    {.id = cmd::kFrameLocal,
     .menu = "Selection", .label = "&Local", .tooltip = "Manipulators move along the object's own axes",
     .glyph = Glyph::Text, .check = true,
     .run = &RunManipulatorFrame<Creation::kFrameLocal>, .checked = &IsManipulatorFrame<Creation::kFrameLocal>,
     .submenu = "Manipula&tor Frame"},
    {.id = cmd::kFrameParent,
     .menu = "Selection", .label = "&Parent", .tooltip = "Manipulators move along the axes of the object's group",
     .glyph = Glyph::Text, .check = true,
     .run = &RunManipulatorFrame<Creation::kFrameParent>, .checked = &IsManipulatorFrame<Creation::kFrameParent>,
     .submenu = "Manipula&tor Frame"},
    {.id = cmd::kFrameParentPlus,
     .menu = "Selection", .label = "Parent+&1", .tooltip = "Manipulators move along the axes of the group's group",
     .glyph = Glyph::Text, .check = true,
     .run = &RunManipulatorFrame<Creation::kFrameParentPlus>, .checked = &IsManipulatorFrame<Creation::kFrameParentPlus>,
     .submenu = "Manipula&tor Frame"},
    {.id = cmd::kFrameWorld,
     .menu = "Selection", .label = "&World", .tooltip = "Manipulators move along the scene's axes",
     .glyph = Glyph::Text, .check = true,
     .run = &RunManipulatorFrame<Creation::kFrameWorld>, .checked = &IsManipulatorFrame<Creation::kFrameWorld>,
     .submenu = "Manipula&tor Frame"},
    {.id = cmd::kFrameScreen,
     .menu = "Selection", .label = "&Screen", .tooltip = "Manipulators move along the screen's axes",
     .glyph = Glyph::Text, .check = true,
     .run = &RunManipulatorFrame<Creation::kFrameScreen>, .checked = &IsManipulatorFrame<Creation::kFrameScreen>,
     .submenu = "Manipula&tor Frame"},
    {.id = cmd::kSelectAll,
     .menu = "Selection", .label = "Select &All", .tooltip = "Select every object",
     .glyph = Glyph::Text, .art = "*", .accelerator = "Ctrl+A",
     .run = &RunChangeSelection<0>},
    {.id = cmd::kSelectNone,
     .menu = "Selection", .label = "Select &None", .tooltip = "Deselect everything",
     .glyph = Glyph::Text, .art = "-", .accelerator = "Ctrl+Shift+A",
     .run = &RunChangeSelection<1>},
    {.id = cmd::kInvertSelection,
     .menu = "Selection", .label = "&Invert Selection", .tooltip = "Select what is not selected",
     .glyph = Glyph::Text, .art = "~", .accelerator = "Ctrl+I",
     .run = &RunChangeSelection<2>},
    {.id = cmd::kNextSibling,
     .menu = "Selection", .label = "Ne&xt Sibling", .tooltip = "Select the next object beside the selected one",
     .glyph = Glyph::Text, .art = ">",
     .button = button::kNextSibling, .apply = Operation<&SelectionEditing::Go, SelectionEditing::kNextSibling>,
     .update = Predicate<&SelectionEditing::CanGo, SelectionEditing::kNextSibling>,
     .script = "Navigate", .scriptArgument = "next sibling",
     .needs = "select an object first"},
    {.id = cmd::kPreviousSibling,
     .menu = "Selection", .label = "Pre&vious Sibling", .tooltip = "Select the previous object beside the selected one",
     .glyph = Glyph::Text, .art = "<",
     .button = button::kPreviousSibling, .apply = Operation<&SelectionEditing::Go, SelectionEditing::kPreviousSibling>,
     .update = Predicate<&SelectionEditing::CanGo, SelectionEditing::kPreviousSibling>,
     .script = "Navigate", .scriptArgument = "previous sibling",
     .needs = "select an object first"},
    {.id = cmd::kFirstChild,
     .menu = "Selection", .label = "First Chil&d", .tooltip = "Select the first object inside the selected group",
     .glyph = Glyph::Text, .art = "v",
     .button = button::kFirstChild, .apply = Operation<&SelectionEditing::Go, SelectionEditing::kFirstChild>,
     .update = Predicate<&SelectionEditing::CanGo, SelectionEditing::kFirstChild>,
     .script = "Navigate", .scriptArgument = "first child",
     .keys = {SgVK::kLeft, SgVK::kDown},
     .needs = "select a group first"},
    {.id = cmd::kParent,
     .menu = "Selection", .label = "Par&ent", .tooltip = "Select the group holding the selected object",
     .glyph = Glyph::Text, .art = "^",
     .button = button::kParent, .apply = Operation<&SelectionEditing::Go, SelectionEditing::kParent>,
     .update = Predicate<&SelectionEditing::CanGo, SelectionEditing::kParent>,
     .script = "Navigate", .scriptArgument = "parent",
     .keys = {SgVK::kUp, SgVK::kRight},
     .needs = "select an object inside a group first"},
    // Modify
    {.id = cmd::kExtrudeOrRevolve,
     .menu = "Modify", .label = "E&xtrude or Revolve", .tooltip = "Revolve one selected profile, or extrude the first along the others",
     .glyph = Glyph::Text, .art = "Ex",
     .button = button::kExtrudeOrRevolve, .apply = Operation<&Modelling::Extrude, Modelling::kSweep>, .update = Predicate<&Modelling::UpdateExtrude>,
     .undoStep = true, .script = "Extrude",
     .needs = "select a profile curve first"},
    {.id = cmd::kRoof,
     .menu = "Modify", .label = "&Roof", .tooltip = "Build a roof over the selected outlines",
     .glyph = Glyph::Text, .art = "Rf",
     .button = button::kRoof, .apply = Operation<&Modelling::Extrude, Modelling::kRoof>, .enabled = &CanExtrude,
     .undoStep = true,
     .needs = "select closed outlines first"},
    {.id = cmd::kOffset,
     .menu = "Modify", .label = "&Offset", .tooltip = "Draw a curve at a distance from the selected curve",
     .glyph = Glyph::Text, .art = "Of",
     .run = &RunExtrusion<Modelling::kOffset>, .enabled = &CanExtrude,
     .undoStep = true,
     .needs = "select a curve first"},
    {.id = cmd::kCappedExtrusion,
     .menu = "Modify", .label = "&Capped Extrusion", .tooltip = "Extrude the selected profiles with rounded caps",
     .glyph = Glyph::Text, .art = "Ec",
     .run = &RunExtrusion<Modelling::kCapped>, .enabled = &CanExtrude,
     .undoStep = true,
     .needs = "select two closed curves first"},
    {.id = cmd::kWrapAlongCurve,
     .menu = "Modify", .label = "&Wrap Along Curve", .tooltip = "Lay the first selected object along the curve selected second",
     .glyph = Glyph::Text, .art = "Wr",
     .button = button::kWrapAlongCurve, .apply = Operation<&Modelling::WrapAlongSpline>, .enabled = &HasTwoSelected,
     .undoStep = true, .script = "WrapAlongSpline",
     .needs = "select an object, then the curve to lay it along"},
    {.id = cmd::kScatter,
     .menu = "Modify", .label = "Sc&atter", .tooltip = "Place copies of the first selected object at the points of the second",
     .glyph = Glyph::Text, .art = "Sc",
     .button = button::kScatter, .apply = Operation<&Modelling::Scatter>, .enabled = &HasTwoSelected,
     .undoStep = true, .script = "Scatter",
     .needs = "select the object to copy, then the object whose points it goes to"},
    {.id = cmd::kConform,
     .menu = "Modify", .label = "Con&form", .tooltip = "Drape a surface over the points of the second selected object",
     .glyph = Glyph::Text, .art = "Cf",
     .run = &RunConform, .enabled = &HasSeveralSelected,
     .undoStep = true,
     .needs = "select a plane, then an object with points"},
    {.id = cmd::kAddSmooth,
     .menu = "Modify", .label = "Add &Smooth", .tooltip = "Smooth the selected object's mesh",
     .glyph = Glyph::Text, .art = "Sm",
     .run = &RunAddModifier<Modelling::kSmooth>, .enabled = &HasOneSelected,
     .undoStep = true,
     .needs = "select one object first"},
    {.id = cmd::kAddSimplify,
     .menu = "Modify", .label = "Add Sim&plify", .tooltip = "Simplify the selected object's mesh",
     .glyph = Glyph::Text, .art = "Si",
     .run = &RunAddModifier<Modelling::kSimplify>, .enabled = &HasOneSelected,
     .undoStep = true,
     .needs = "select one object first"},
    {.id = cmd::kAddMelt,
     .menu = "Modify", .label = "Add Me&lt", .tooltip = "Melt the selected object",
     .glyph = Glyph::Text, .art = "Me",
     .run = &RunAddModifier<Modelling::kMelt>, .enabled = &HasOneSelected,
     .undoStep = true,
     .needs = "select one object first"},
    {.id = cmd::kAddWave,
     .menu = "Modify", .label = "Add Wa&ve", .tooltip = "Ripple the selected object",
     .glyph = Glyph::Text, .art = "Wa",
     .run = &RunAddModifier<Modelling::kWave>, .enabled = &HasOneSelected,
     .undoStep = true,
     .needs = "select one object first"},
    {.id = cmd::kAddTwist,
     .menu = "Modify", .label = "Add &Twist", .tooltip = "Twist the selected object",
     .glyph = Glyph::Text, .art = "Tw",
     .run = &RunAddModifier<Modelling::kTwist>, .enabled = &HasOneSelected,
     .undoStep = true,
     .needs = "select one object first"},
    {.id = cmd::kAddBend,
     .menu = "Modify", .label = "Add &Bend", .tooltip = "Bend the selected object",
     .glyph = Glyph::Text, .art = "Be",
     .run = &RunAddModifier<Modelling::kBend>, .enabled = &HasOneSelected,
     .undoStep = true,
     .needs = "select one object first"},
    {.id = cmd::kAddFreeFormBox,
     .menu = "Modify", .label = "Add Fr&ee-Form Box", .tooltip = "Deform the selected object with a lattice",
     .glyph = Glyph::Text, .art = "FF",
     .run = &RunAddModifier<Modelling::kFreeFormBox>, .enabled = &HasOneSelected,
     .undoStep = true,
     .needs = "select one object first"},
    {.id = cmd::kAddSlice,
     .menu = "Modify", .label = "Add Sl&ice", .tooltip = "Cut the selected object with a plane",
     .glyph = Glyph::Text, .art = "Sl",
     .run = &RunAddModifier<Modelling::kSlice>, .enabled = &HasOneSelected,
     .undoStep = true,
     .needs = "select one object first"},
    {.id = cmd::kAddTriangulate,
     .menu = "Modify", .label = "Add Tria&ngulate", .tooltip = "Cut the selected object's faces into triangles",
     .glyph = Glyph::Text, .art = "Tr",
     .run = &RunAddModifier<Modelling::kTriangulate>, .enabled = &HasOneSelected,
     .undoStep = true,
     .needs = "select one object first"},
    {.id = cmd::kConvertToMesh,
     .menu = "Modify", .label = "Convert to &Mesh", .tooltip = "Add a mesh made of what the selected object shows",
     .glyph = Glyph::Text, .art = "Ms",
     .button = button::kConvertToMesh, .stateKind = StateKind::Check, .apply = Operation<&Modelling::ConvertToMesh>,
     .enabled = &HasOneSelected,
     .undoStep = true,
     .needs = "select one object that shows a surface"},
    {.id = cmd::kEditVertices,
     .menu = "Modify", .label = "E&dit Vertices", .tooltip = "Select and move the vertices of the selected mesh",
     .glyph = Glyph::Text, .art = "V", .check = true,
     .button = button::kEditVertices, .stateKind = StateKind::Check, .apply = Operation<&Modelling::EditSubObjects, SgEditSubObjectTool::kVertices>,
     .enabled = &CanEditSubObjects,
     .needs = "select one mesh object first"},
    {.id = cmd::kEditEdges,
     .menu = "Modify", .label = "Edit Ed&ges", .tooltip = "Select and move the edges of the selected mesh",
     .glyph = Glyph::Text, .art = "E", .check = true,
     .button = button::kEditEdges, .stateKind = StateKind::Check, .apply = Operation<&Modelling::EditSubObjects, SgEditSubObjectTool::kEdges>,
     .enabled = &CanEditSubObjects,
     .needs = "select one mesh object first"},
    {.id = cmd::kEditFaces,
     .menu = "Modify", .label = "Edit Faces", .tooltip = "Select and move the faces of the selected mesh",
     .glyph = Glyph::Text, .art = "F", .check = true,
     .button = button::kEditFaces, .stateKind = StateKind::Check, .apply = Operation<&Modelling::EditSubObjects, SgEditSubObjectTool::kFaces>,
     .enabled = &CanEditSubObjects,
     .needs = "select one mesh object first"},
    {.id = cmd::kExtrudeFaces,
     .menu = "Modify", .label = "Extrude Selected Faces", .tooltip = "Pull the selected faces out",
     .glyph = Glyph::Text, .art = "Xf",
     .button = button::kExtrudeFaces, .stateKind = StateKind::Check, .apply = Operation<&Modelling::ExtrudeFaces, false>,
     .enabled = &IsEditingSubObjects,
     .undoStep = true,
     .needs = "edit the faces of a mesh and select some first"},
    {.id = cmd::kInsetFaces,
     .menu = "Modify", .label = "Inset Selected Faces", .tooltip = "Pull the selected faces out with an inset rim",
     .glyph = Glyph::Text, .art = "If",
     .button = button::kInsetFaces, .stateKind = StateKind::Check, .apply = Operation<&Modelling::ExtrudeFaces, true>,
     .enabled = &IsEditingSubObjects,
     .undoStep = true,
     .needs = "edit the faces of a mesh and select some first"},
    {.id = cmd::kCrease,
     .menu = "Modify", .label = "Crease", .tooltip = "Sharpen the selected edges",
     .glyph = Glyph::Text, .art = "Cr",
     .button = button::kCrease, .stateKind = StateKind::Check, .apply = Operation<&Modelling::Crease, 1>,
     .enabled = &IsEditingSubObjects,
     .undoStep = true,
     .needs = "edit the edges of a mesh and select some first"},
    {.id = cmd::kUncrease,
     .menu = "Modify", .label = "Uncrease", .tooltip = "Smooth the selected edges again",
     .glyph = Glyph::Text, .art = "Uc",
     .button = button::kUncrease, .stateKind = StateKind::Check, .apply = Operation<&Modelling::Crease, -1>,
     .enabled = &IsEditingSubObjects,
     .undoStep = true,
     .needs = "edit the edges of a mesh and select some first"},
    {.id = cmd::kBridge,
     .menu = "Modify", .label = "Bridge", .tooltip = "Join the selected sub-objects with new faces",
     .glyph = Glyph::Text, .art = "Br",
     .button = button::kBridge, .stateKind = StateKind::Check, .apply = Operation<&Modelling::BridgeSubObject>,
     .enabled = &IsEditingSubObjects,
     .undoStep = true,
     .needs = "edit a mesh and select two borders first"},
    {.id = cmd::kCreateBone,
     .menu = "Modify", .label = "Create Bone", .tooltip = "Add a bone to the scene",
     .glyph = Glyph::Text, .art = "Bn",
     .run = &RunCreateBone,
     .undoStep = true},
    {.id = cmd::kSkinToSkeleton,
     .menu = "Modify", .label = "S&kin to Skeleton", .tooltip = "Bind the first selected mesh to the skeleton selected second",
     .glyph = Glyph::Text, .art = "Sk",
     .run = &RunSkin, .enabled = &HasSeveralSelected,
     .undoStep = true,
     .needs = "select a mesh, then a skeleton"},
    {.id = cmd::kBackToSkin,
     .menu = "Modify", .label = "Back to Skin", .tooltip = "Put the selected skin's skeleton back in its bind pose",
     .glyph = Glyph::Text, .art = "Bs",
     .run = &RunBackToSkin, .enabled = &HasOneSelected,
     .undoStep = true,
     .needs = "select a skinned mesh first"},
    // Window
    {.id = cmd::kMainToolbarShown,
     .menu = "Window", .label = "&Main Toolbar", .tooltip = "Show or hide the file and edit toolbar",
     .glyph = Glyph::Text, .check = true,
     .run = &RunToggleToolbar<kMainToolbar>, .checked = &IsToolbarChecked<kMainToolbar>},
    {.id = cmd::kToolsToolbarShown,
     .menu = "Window", .label = "&Tools Toolbar", .tooltip = "Show or hide the creation and selection toolbar",
     .glyph = Glyph::Text, .check = true,
     .run = &RunToggleToolbar<kToolsToolbar>, .checked = &IsToolbarChecked<kToolsToolbar>},
    {.id = cmd::kViewToolbarShown,
     .menu = "Window", .label = "&View Toolbar", .tooltip = "Show or hide the view toolbar",
     .glyph = Glyph::Text, .check = true,
     .run = &RunToggleToolbar<kViewToolbar>, .checked = &IsToolbarChecked<kViewToolbar>},
    {.id = cmd::kLayers,
     .menu = "Window", .label = "&Layers...", .tooltip = "Show the layers and the objects on them",
     .glyph = Glyph::Text, .art = "La",
     .button = kLayersDialog, .apply = Operation<&DialogTable::OnDialogButton>,
     .update = Predicate<&DialogTable::CanOpen>},
    {.id = cmd::kSceneTree,
     .menu = "Window", .label = "Scene T&ree...", .tooltip = "Show the scene as a tree",
     .glyph = Glyph::Text, .art = "Tr",
     .button = kSceneTreeDialog, .apply = Operation<&DialogTable::OnDialogButton>,
     .update = Predicate<&DialogTable::CanOpen>,
     .script = "OnOpenTree"},
    {.id = cmd::kAnimation,
     .menu = "Window", .label = "A&nimation...", .tooltip = "Show the key-frame bar",
     .glyph = Glyph::Text, .art = "An",
     .button = kAnimationDialog, .apply = Operation<&DialogTable::OnDialogButton>,
     .update = Predicate<&DialogTable::CanOpen>},
    {.id = cmd::kDisplay,
     .menu = "Window", .label = "&Display...", .tooltip = "Hide and unhide objects",
     .glyph = Glyph::Text, .art = "Di",
     .button = kDisplayDialog, .apply = Operation<&DialogTable::OnDialogButton>,
     .update = Predicate<&DialogTable::CanOpen>},
    {.id = cmd::kModelBuilder,
     .menu = "Window", .label = "&Parametric Model...", .tooltip = "Build or edit a parametric model of the selection",
     .glyph = Glyph::Text, .art = "Pm",
     .run = &RunOpenDialog<kModelBuilderDialog>, .enabled = &CanOpenDialog<kModelBuilderDialog>},
    {.id = cmd::kMovie,
     .menu = "Window", .label = "Mov&ie...", .tooltip = "Record the animation as a movie",
     .glyph = Glyph::Text, .art = "Mv",
     .run = &RunOpenDialog<kMovieDialog>, .enabled = &CanOpenDialog<kMovieDialog>},
    {.id = cmd::kCustomSpline,
     .menu = "Window", .label = "&Custom Spline...",
     .tooltip = "Edit the margins and wire of the selected object's spline",
     .glyph = Glyph::Text, .art = "Cs",
     .run = &RunCustomSpline, .enabled = &CanOpenDialog<kCustomDialog>},
    // Help
    {.id = cmd::kAbout,
     .menu = "Help", .label = "&About", .tooltip = "What this program is",
     .glyph = Glyph::Art, .art = "wxART_INFORMATION",
     .run = &RunAbout},
    // View
    {.id = cmd::kFullScreen,
     .menu = "View", .label = "F&ull Screen", .tooltip = "Show the view on the whole screen; close that window to come back",
     .glyph = Glyph::Text, .art = "[ ]",
     .run = &RunFullScreen, .enabled = &CanGoFullScreen},
    {.id = cmd::kLookThroughCamera,
     .menu = "View", .label = "Look Through Selected Ca&mera", .tooltip = "Look through the camera inside the selected object",
     .glyph = Glyph::Text, .art = "Cam",
     .run = &RunLookThroughCamera, .enabled = &HasSelection,
     .needs = "select an object holding a camera first"},
    // Selection
    {.id = cmd::kHighlightColour,
     .menu = "Selection", .label = "Highlight Co&lour...", .tooltip = "Choose the colour selected objects are highlighted in",
     .glyph = Glyph::Text, .art = "Hc",
     .run = &RunHighlightColour},
    // Help
    {.id = cmd::kTestPopup,
     .menu = "Help", .label = "Test &Pop-up Menu", .tooltip = "Pop up a test menu over the view",
     .glyph = Glyph::Text, .art = "Pm",
     .run = &RunTestPopup, .enabled = &HasCurrentViewer},
    {.id = cmd::kRightButtonPick,
     .menu = "Help", .label = "&Right-Button Pick", .tooltip = "Let a right click pick what lies under the cursor",
     .glyph = Glyph::Text, .art = "Rp",
     .run = &RunRightButtonPick},
    // Reached by their button only.
    {.id = cmd::kSecondCompoundTool,
     .button = button::kSecondCompoundTool, .stateKind = StateKind::Check, .apply = Operation<&Annotations::OnCreateCompoundTool, Annotations::kSecondMeasureTape>},
    {.id = cmd::kNoCommand,
     .button = kNullToolButton, .apply = Operation<&Creation::NullTool>},
    {.id = cmd::kUnofferedCommand,
     .button = kUnofferedDialog},
    // Viewer keys alone.
    {.id = cmd::kToggleFullScreen, .run = &RunToggleFullScreen, .keys = {'B'}},
    {.id = cmd::kEscapeKey, .run = &RunEscapeKey, .keys = {SgVK::kEscape}},
    {.id = cmd::kKeyTrackball, .run = &RunManipulator<Creation::kTrackball>, .keys = {'E'}},
    {.id = cmd::kKeyScale, .run = &RunManipulator<Creation::kScale>, .keys = {'R'}},
    {.id = cmd::kKeyMoveArrows, .run = &RunManipulator<Creation::kMoveArrows>, .keys = {'W'}},
    {.id = cmd::kKeyHandleBox, .run = &RunManipulator<Creation::kHandleBox>, .keys = {kKeyF5}},
    {.id = cmd::kKeySelect, .run = &RunSelectKey, .keys = {'Q'}},
    {.id = cmd::kTogglePanes, .run = &RunShowPanes<-1>, .keys = {'H'}},
    {.id = cmd::kShowPanes, .run = &RunShowPanes<1>, .keys = {'S'}},
    {.id = cmd::kKeyRotateScene, .run = &RunRotateSceneKey, .keys = {kKeyF4}},
    {.id = cmd::kRefreshView, .run = &RunRefreshView, .keys = {kKeyF7}},
    {.id = cmd::kEnlargeManipulator, .run = &RunRescaleManipulator<110>, .keys = {SgVK::kOemPlus}},
    {.id = cmd::kShrinkManipulator, .run = &RunRescaleManipulator<90>, .keys = {SgVK::kOemMinus}},
};

} // namespace

const char *const *GetMenus(int &count)
{
    // The count comes back through the reference argument. The array has one entry per menu name.
    count = static_cast<int>(std::size(kCommandMenus));
    return kCommandMenus;
}

const CommandRecord *GetCommands(int &count)
{
    // Callers iterate exactly `count` records, since the array carries no end marker.
    count = static_cast<int>(std::size(kCommandRecords));
    return kCommandRecords;
}

const CommandRecord *FindCommand(int id)
{
    // Every toolbar button and menu item asks for its record each time the
    // window goes idle. Of two records of one id the later one counts.
    static const std::unordered_map<int, const CommandRecord *> kById = [] {
        std::unordered_map<int, const CommandRecord *> byId;
        // cmd::kBSpline appears twice in the table. The map keeps the later B-Spline menu record.
        // The earlier record, with button::kBezierAlias and no menu, is still found by button
        // searches such as FindCreationButton.
        for (const CommandRecord &record : kCommandRecords)
            byId[record.id] = &record;
        return byId;
    }();
    const auto found = kById.find(id);
    // Null means no record. RunCommand and IsCommandEnabled then fall back to the button table,
    // unless IsWindowCommand claims the id.
    return found == kById.end() ? nullptr : found->second;
}

bool RunCommand(int id, CDrevon &facade, CommandWindow &window)
{
    const CommandRecord *record = FindCommand(id);
    // However many objects it touches, the command is one step to undo.
    std::optional<SgKeyPoint> step;
    // The step is opened before the run and lasts until the function returns. That includes the
    // ApplyButton fallback when the record has no run.
    if (record && record->undoStep)
        step.emplace(facade.GetDocument());
    // A run function's own result is returned, so RunFullScreen can report that it failed. Every
    // other run function here returns true.
    if (record && record->run)
        return record->run(facade, window);
    // Facade ids, and ids a host registered with the facade itself.
    return !IsWindowCommand(id) && facade.GetButtons().ApplyButton(id);
}

void RunFacadeRecord(const CommandRecord &record, CDrevon &facade)
{
    // A record without an operation does nothing, and no undo step is opened for it.
    if (!record.apply)
        return;
    std::optional<SgKeyPoint> step;
    // The undo step covers the apply call alone and is closed when the function returns.
    if (record.undoStep)
        step.emplace(facade.GetDocument());
    // The operation gets the record's own button, which CallBound passes on only to functions that
    // take one int more than is bound.
    record.apply(facade, record.button);
}

bool RunFacadeCommand(int id, CDrevon &facade)
{
    const CommandRecord *record = FindCommand(id);
    // An unknown id, a record without apply, or a record with kNoButton all give false, and
    // nothing runs.
    if (!record || !record->apply || record->button == kNoButton)
        return false;
    RunFacadeRecord(*record, facade);
    return true;
}

const CommandRecord *FindButtonCommand(int button, std::string_view script)
{
    // For example, button::kOpen with "LoadFile" finds the Open record, and button::kUndo with
    // "Undo" finds Undo. Redo shares the "Undo" script but has its own button.
    for (const CommandRecord &record : kCommandRecords)
        if (record.button == button && button != kNoButton && record.apply && record.script && script == record.script)
            return &record;
    return nullptr;
}

const CommandRecord *FindNamedCommand(std::string_view script, std::string_view argument)
{
    // Records without apply are skipped, so a script name and argument find only what can run.
    // ("Navigate", "parent") finds the Parent record.
    for (const CommandRecord &record : kCommandRecords)
        if (record.apply && record.script && record.scriptArgument && script == record.script &&
            argument == record.scriptArgument)
            return &record;
    return nullptr;
}

std::vector<std::string> ScriptArguments(std::string_view script)
{
    std::vector<std::string> names;
    // Only records with both names count. "Navigate" gives next sibling, previous sibling, first
    // child, parent, and "BooleanOperation" gives its four arguments.
    for (const CommandRecord &record : kCommandRecords)
        if (record.script && record.scriptArgument && script == record.script)
            names.emplace_back(record.scriptArgument);
    return names;
}

const CommandRecord *FindCreationButton(int button)
{
    // Table order decides. button::kBezierAlias finds the buttonless-menu record that makes a
    // Bezier, while button::kBSpline finds the B-Spline record.
    for (const CommandRecord &record : kCommandRecords)
        if (record.creates && record.button == button && button != kNoButton)
            return &record;
    return nullptr;
}

bool IsCommandEnabled(int id, CDrevon &facade)
{
    const CommandRecord *record = FindCommand(id);
    // For run records, enabled alone decides: Print, for example, is enabled exactly when there is
    // a current viewer.
    if (record && record->run)
        return !record->enabled || record->enabled(facade);
    // The enabled veto is checked first, so Roof is disabled by CanExtrude before ApplyUpdate is
    // asked.
    if (record && record->enabled && !record->enabled(facade))
        return false;
    // An id that IsWindowCommand claims, with no record to enable it, stays disabled.
    return !IsWindowCommand(id) && facade.GetButtons().ApplyUpdate(id);
}

bool IsRecordEnabled(const CommandRecord &record, CDrevon &facade)
{
    // No apply means disabled, as with kUnofferedCommand.
    if (!record.apply)
        return false;
    // Then come the enabled veto and the update predicate. For example, Undo asks
    // SelectionEditing::CanUndo with false, and Redo asks it with true.
    if (record.enabled && !record.enabled(facade))
        return false;
    // The update is called with the record's own button, and a record without update passes.
    return !record.update || record.update(facade, record.button);
}

bool IsCommandChecked(int id, CDrevon &facade, const CommandWindow &window)
{
    const CommandRecord *record = FindCommand(id);
    // A run record without a checked function shows unchecked. Snap to Surface and the frame items
    // have one.
    if (record && record->run)
        return record->checked && record->checked(facade, window);
    // For records without run, the check mark comes from the button table's state for this id.
    const int button = facade.GetButtons().GetButtonIndex(id);
    // Any nonzero state counts as checked. Perspective, with two image states, shows checked in
    // state 1.
    return button >= 0 && facade.GetButtons().GetButtonState(button) != 0;
}

std::vector<int> MenuKeys()
{
    // The engine's key codes of the plain keys an accelerator may name.
    static constexpr struct {
        const char *name;
        int key;
    } kNamed[] = {{"Delete", SgVK::kDelete}, {"Home", SgVK::kHome},   {"End", SgVK::kEnd},
                  {"Insert", SgVK::kInsert}, {"Space", SgVK::kSpace}, {"Escape", SgVK::kEscape}};
    std::vector<int> keys;
    // With the shown table the keys are kDelete, kHome, 'Q', 'W', 'E', 'R' and kF1 + 4, in that
    // order. Accelerators with '+' are dropped.
    for (const CommandRecord &record : kCommandRecords) {
        if (!record.accelerator || !record.menu)
            continue;
        const std::string accelerator = record.accelerator;
        // A combination is skipped whatever keys it joins, so "Ctrl+Home" adds nothing even though
        // "Home" alone does.
        if (accelerator.find('+') != std::string::npos)
            continue;
        int key = 0;
        for (const auto &named : kNamed)
            if (accelerator == named.name)
                key = named.key;
        // "Q" becomes 'Q'. A lower-case letter is raised by toupper.
        if (accelerator.size() == 1 && std::isalnum(static_cast<unsigned char>(accelerator[0])))
            key = std::toupper(static_cast<unsigned char>(accelerator[0]));
        // "F5" gives kF1 - 1 + 5 = kF1 + 4, the same code as kKeyF5.
        if (accelerator.size() >= 2 && accelerator[0] == 'F' && std::isdigit(static_cast<unsigned char>(accelerator[1])))
            key = SgVK::kF1 - 1 + std::atoi(accelerator.c_str() + 1);
        if (key != 0)
            keys.push_back(key);
    }
    return keys;
}

bool RunKeyCommand(int key, CDrevon &facade)
{
    // Unset key slots hold 0, so without this test key 0 would run the first record that names
    // fewer than two keys.
    if (key == 0)
        return false;
    for (const CommandRecord &record : kCommandRecords) {
        // Both key slots are compared. The Play record answers to F2 and to kKeyPlay, and the
        // Parent record to Up and Right.
        if (record.keys[0] != key && record.keys[1] != key)
            continue;
        std::optional<SgKeyPoint> step;
        if (record.undoStep)
            step.emplace(facade.GetDocument());
        if (record.run) {
            // Run functions that touch the window, such as a toolbar toggle, do nothing from a
            // key.
            KeyCommandWindow noWindow;
            record.run(facade, noWindow);
        } else if (record.apply) {
            // Straight to the operation: a facade without a host's table
            // still has its keys.
            record.apply(facade, record.button);
        }
        // A matching record ends the search with true even when it has neither run nor apply.
        return true;
    }
    return false;
}

int CreationCommand(const std::string &kind)
{
    // Only "sphere", "box" and "cylinder" are known, compared case-sensitively, and anything else
    // gives 0.
    if (kind == "sphere")
        return cmd::kSphere;
    if (kind == "box")
        return cmd::kBox;
    if (kind == "cylinder")
        return cmd::kCylinder;
    return 0;
}

} // namespace drevon
