// The view family: navigation, the standard views, the current view's
// camera, style and colours, and cameras of the scene attached to it.
#include "facade/Viewing.h"

#include <cmath>
#include <sstream>
#include <utility>
#include <vector>

#include "engine/actions/SgFindAction.h"
#include "engine/core/SgPathList.h"
#include "engine/core/SgSeparator.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentViewers.h"
#include "engine/handlers/SgSelectionHandler.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/nodes/properties/SgBackground.h"
#include "engine/nodes/properties/SgCamera.h"
#include "engine/nodes/properties/SgDrawStyle.h"
#include "engine/nodes/properties/SgLightModel.h"
#include "engine/nodes/properties/SgMaterial.h"
#include "engine/nodes/properties/SgTransform.h"
#include "engine/render/SgViewport.h"
#include "engine/tools/SgExamineViewHandler.h"
#include "engine/viewer/SgPrint.h"
#include "engine/viewer/SgViewer.h"
#include "facade/SceneAccess.h"
#include "facade/Workspace.h"
#include "facade/ButtonTable.h"
#include "facade/CommandRecord.h"
#include "facade/CommandStatus.h"
#include "platform/SgDiagnostics.h"
#include "utilities/math/Angles.h"
#include "facade/FacadePackage.h"

namespace drevon {

namespace {

// ViewingTool and GetNavigationMode find the examine handler by this name in the current
// viewport's own graph, so there is at most one found per view, and ViewingTool adds it under this
// name.
constexpr const char *kViewingToolName = "ViewingTool";

// The view tools' commands, of which one shows on its button the mode the
// mouse is in.
struct ViewToolCommand {
    int command;
    Viewing::NavigationMode mode;
};
// SetNavigation turns on the command whose mode matches and turns off the rest, so afterwards only
// the chosen mode's button shows as on.
constexpr ViewToolCommand kViewToolCommands[] = {
    {cmd::kRotateView, Viewing::kRotate},
    {cmd::kFlyView, Viewing::kFly},
    {cmd::kPanView, Viewing::kPan},
    {cmd::kZoomView, Viewing::kZoom},
};

struct FlipRow {
    double x, y, z, angle;
};
// Rows for FlipViewDir: an axis and an angle (a quarter turn for the first two, none for the
// third) handed to SetViewDirection, taken in turn by an index modulo 3.
constexpr FlipRow kFlips[3] = {{1, 0, 0, kPi / 2}, {0, 1, 0, kPi / 2}, {0, 0, 1, 0}};

// ToggleFilledWire matches the material's current diffuse colour against these entries; entry 0 is
// set with the override off, entries 1 and 2 with it on.
constexpr Color kOverrideColors[3] = {Color(-1, 0, 0, 1), Color(1, 1, 1, 1), Color(0, 0, 0, 1)};

} // namespace

// Every change of the workspace's active tool reaches OnToolChanged through the subscription kept
// in m_toolChanged; the notification's second argument is not used.
Viewing::Viewing(Workspace &workspace, ButtonTable &buttons, Shortcuts &shortcuts)
    : m_workspace(workspace), m_buttons(buttons), m_shortcuts(shortcuts),
      m_toolChanged(workspace.Tool().Subscribe([this](ActiveTool::Change change, int) { OnToolChanged(change); }))
{
}

void Viewing::OnToolChanged(ActiveTool::Change change)
{
    // Ending puts the mouse back to rotation through OnRotateScene(0), which also keeps that mode;
    // after it, and for any change but Installed, the left button is handed back to the view
    // handler.
    if (change == ActiveTool::Change::Ended)
        return;
    // A tool ending gives the mouse back to turning the scene.
    if (change == ActiveTool::Change::Ending)
        OnRotateScene(0);
    // The tool takes the left button whole; the other buttons and the wheel
    // still move the view.
    if (auto *examine = dynamic_cast<SgExamineViewHandler *>(ViewingTool()))
        examine->SetLeftToScene(change == ActiveTool::Change::Installed);
}

Viewing::~Viewing() = default;

// Only the pointers kept by AttachCameraToCurrView are cleared; the viewport keeps the camera and
// transform it was given.
void Viewing::ForgetAttachedCamera()
{
    m_attachedCamera = nullptr;
    m_attachedCameraTransform = nullptr;
}

// ---- Navigation -----------------------------------------------------------------------------------------

SgNode *Viewing::ViewingTool()
{
    SgViewport *viewport = m_workspace.CurrentViewport();
    SgSeparator *view = viewport ? viewport->GetNodara() : nullptr;
    if (!view)
        return nullptr;
    // A node with this name that is not an examine handler is not reused: a new handler is added
    // and returned instead.
    if (SgNode *found = FindNodeByName::Lookup(kViewingToolName, view))
        if (found->IsDerivedFrom(SgExamineViewHandler::ClassID()))
            return found;
    // In front of the scene, so that it sees the mouse first; a left click
    // over the scene still goes to the scene, so that it selects.
    auto *examine = new SgExamineViewHandler;
    examine->SetName(kViewingToolName);
    examine->SetLeftClickToScene(true);
    view->AddChildBefore(examine, nullptr);
    return examine;
}

int Viewing::GetNavigationMode() const
{
    SgViewport *viewport = m_workspace.CurrentViewport();
    SgSeparator *view = viewport ? viewport->GetNodara() : nullptr;
    // Unlike ViewingTool, this only looks: with no handler yet it creates none and reports mode 0.
    SgNode *found = view ? FindNodeByName::Lookup(kViewingToolName, view) : nullptr;
    auto *examine = dynamic_cast<SgExamineViewHandler *>(found);
    return examine ? examine->GetMainMode() : 0;
}

void Viewing::SetNavigation(NavigationMode mode, bool keep)
{
    // The keep flag is stored even when there is no viewport and so no handler to switch.
    m_viewToolKeep = keep;
    if (auto *examine = dynamic_cast<SgExamineViewHandler *>(ViewingTool()))
        examine->SetMainMode(static_cast<SgExamineViewHandler::ViewerMode>(mode));
    // A running creation keeps its record; its button only shows that the
    // mouse navigates now.
    if (m_workspace.Tool().GetCreationButton() != 0)
        m_buttons.SetButtonState(0, m_workspace.Tool().GetCreationButton(), false);
    // Other commands are cleared only when their state is not already 0, so unchanged buttons get
    // no call.
    for (const ViewToolCommand &other : kViewToolCommands)
        if (other.mode != mode && m_buttons.GetCommandState(other.command) != 0)
            m_buttons.SetCommandState(other.command, 0);
    for (const ViewToolCommand &tool : kViewToolCommands)
        if (tool.mode == mode)
            m_buttons.SetCommandState(tool.command, 1);
}

void Viewing::OnRotateScene(int keep)
{
    SgSelectionHandler *selection = m_workspace.Selection();
    // Leaving sub-object editing deletes the workspace's tool before the mode changes.
    if (selection && selection->m_bSubObject) {
        selection->m_bSubObject = false;
        m_workspace.Tool().Delete();
    }
    // The meaning of keep is inverted here: OnRotateScene(0), as OnToolChanged calls it, gives
    // SetNavigation(kRotate, true).
    SetNavigation(kRotate, keep == 0);
}

void Viewing::OnPan()
{
    SetNavigation(kPan, false);
}

void Viewing::OnZoom()
{
    SetNavigation(kZoom, false);
}

void Viewing::OnFlyThrough()
{
    SetNavigation(kFly, false);
}

// This and the three wrappers above pass keep false; only OnRotateScene can store true.
void Viewing::UseViewTool(NavigationMode mode)
{
    SetNavigation(mode, false);
}

// ---- Views ------------------------------------------------------------------------------------------------

void Viewing::Look(ViewDirection direction)
{
    SgViewport *viewport = m_workspace.CurrentViewport();
    if (!viewport)
        return;
    // The camera's tilt about x and the scene's turn about z, in degrees,
    // and what the status line says of the view then.
    struct Angles {
        double tilt;
        double turn;
        const char *said;
    };
    static constexpr Angles kDirections[] = {{180, 0, "looking from below"},     {0, 0, "looking from above"},
                                             {90, 90, "looking from the left"},  {90, -90, "looking from the right"},
                                             {90, -180, "looking from behind"}, {90, 0, "looking from the front"}};
    // The direction indexes the table directly, so it must lie in 0..5 in the table's order; index
    // 1 gives tilt 0, turn 0 and "looking from above".
    const Angles &angles = kDirections[direction];
    if (SgTransform *camera = viewport->GetCameraTransform())
        camera->m_rotation = Rotation(Vec3(1, 0, 0), angles.tilt * kDegree);
    if (SgTransform *scene = viewport->GetGraphTransform1())
        scene->m_rotation = Rotation(Vec3(0, 0, 1), angles.turn * kDegree);
    // After both rotations are set, the whole scene is framed with factor 1, as Focus does with no
    // selection.
    viewport->Focus(nullptr, 1.0);
    m_workspace.SetDoneText(angles.said);
    m_workspace.Redraw();
}

void Viewing::FlipViewDir(int which)
{
    SgViewport *viewport = m_workspace.CurrentViewport();
    if (!viewport)
        return;
    // -1 steps on from the last row: with m_flipIndex 2 it gives 3, which wraps to row 0; larger
    // values wrap too (4 gives row 1), other negatives do nothing.
    const int chosen = which == -1 ? m_flipIndex + 1 : which;
    if (chosen < 0)
        return;
    m_flipIndex = chosen % 3;
    const FlipRow &row = kFlips[m_flipIndex];
    viewport->SetViewDirection(row.x, row.y, row.z, row.angle);
    // The same call StraightenUp makes follows the new direction.
    viewport->RotateScene(0, 0, true);
    m_workspace.Redraw();
}

void Viewing::StraightenUp()
{
    if (SgViewport *viewport = m_workspace.CurrentViewport())
        viewport->RotateScene(0, 0, true);
    m_workspace.Redraw();
}

void Viewing::Focus(bool selected)
{
    SgViewport *viewport = m_workspace.CurrentViewport();
    if (!viewport)
        return;
    // With selected false or no selection handler, paths stays null and the whole scene is framed.
    const SgPathList *paths = selected && m_workspace.Selection() ? &m_workspace.Selection()->GetPathList() : nullptr;
    viewport->Focus(paths, 1.0);
    std::vector<const SgNode *> framed;
    // The selected objects are gathered only for the status text; a path with no object adds
    // nothing.
    for (POSITION at = paths ? paths->GetFirst() : nullptr; at;)
        if (const SgNode *object = paths->GetNext(at).GetObject(true))
            framed.push_back(object);
    // With a selection the text is what WhatObjects says of the framed objects followed by "
    // framed".
    m_workspace.SetDoneText(paths ? WhatObjects(framed) + " framed" : std::string("whole scene framed"));
    m_workspace.RedrawCurrent(false);
}

bool Viewing::PrintView()
{
    SgViewer *viewer = m_workspace.GetCurrentViewer();
    if (!viewer)
        return false;
    SgPrint print(viewer);
    if (print.Print())
        return true;
    // A failed print with an empty error text tells the user nothing and just returns false.
    if (!print.GetError().empty())
        SgDiagTellUser(SgDiagLevel::Error, kPackage, "Cannot print the view: " + print.GetError(), "Print");
    return false;
}

void Viewing::ShowOpenedScene(SgViewport &viewport)
{
    // What a previous scene left (its turn, its framing, a near plane drawn
    // in for a small scene or a far one pushed out for a large one) goes:
    // the view starts as a new viewer's does.
    auto reset = [](SgTransform *transform) {
        if (!transform)
            return;
        // A general transform is made non-general first, so the plain fields set next are the ones
        // it uses.
        if (transform->IsGeneral())
            transform->MakeGeneral(false);
        transform->m_translation.Set(Vec3(0, 0, 0));
        transform->m_rotation.Set(Rotation());
        transform->m_center.Set(Vec3(0, 0, 0));
        transform->m_scaleFactor.Set(Vec3(1, 1, 1));
        transform->m_scaleOrientation.Set(Rotation());
    };
    reset(viewport.GetGraphTransform1());
    reset(viewport.GetGraphTransform2());
    reset(viewport.GetCameraTransform());
    viewport.SetRotationCenter(Vec3(0, 0, 0));
    if (SgCamera *camera = viewport.GetCamera()) {
        // A new camera supplies the default near plane, far plane and height; the camera's other
        // fields, such as its projection, stay as they are.
        const SgRef<SgCamera> fresh(new SgCamera);
        camera->m_nearDistance.Set(fresh->m_nearDistance.Get(true));
        camera->m_farDistance.Set(fresh->m_farDistance.Get(true));
        camera->m_height.Set(fresh->m_height.Get(true));
    }
    // The camera tilts as a vertical drag would tilt it.
    viewport.RotateScene(0.0, -(90.0 - kOpeningTiltDegrees) * kDegree, false);
    // The opening framing uses kOpeningFrameFactor where Look and Focus use 1.0.
    viewport.Focus(nullptr, kOpeningFrameFactor);
}

void Viewing::FocusAllViewer(double scale)
{
    SgDocument *document = m_workspace.GetDocument();
    if (!document)
        return;
    for (int i = 0; i < document->Viewers().GetViewerCount(); ++i) {
        SgViewer *viewer = document->Viewers().GetViewer(i);
        // Only each viewer's first viewport is framed; viewers without one are skipped.
        if (viewer->GetViewportCount() == 0)
            continue;
        viewer->GetViewport(0)->Focus(nullptr, scale);
        viewer->Redraw(false);
    }
}

namespace {

// The fields of a view's camera and its placement as text, to be put back
// when a move leaves one of them non-finite.
class CameraSnapshot {
public:
    // Take appends, so one snapshot can hold the fields of several containers; a null container
    // adds nothing.
    void Take(SgFieldMngr *container)
    {
        if (!container)
            return;
        for (int i = 0; i < container->GetFieldsCount(); ++i)
            if (SgField *field = container->GetFieldAddress(i)) {
                std::ostringstream text;
                // Each field's value is kept as the text the field writes of itself, so Restore
                // can read it back.
                field->WriteToStream(text, 0, -1);
                m_fields.emplace_back(field, text.str());
            }
    }
    bool StillFinite() const
    {
        // The fields' current values are checked, not the saved text, so this is meant to be
        // called after the move.
        for (const auto &[field, text] : m_fields)
            if (!SceneAccess::HoldsFiniteValue(field))
                return false;
        return true;
    }
    void Restore() const
    {
        // Every saved field is read back, not only the non-finite ones, so the whole camera
        // returns to its state before the move.
        for (const auto &[field, text] : m_fields) {
            std::istringstream in(text);
            field->ReadFromStream(in, false);
        }
    }

private:
    std::vector<std::pair<SgField *, std::string>> m_fields;
};

} // namespace

bool Viewing::ModifyView(int op, double a, double b)
{
    SgViewport *viewport = m_workspace.CurrentViewport();
    SgTransform *camera = viewport ? viewport->GetCameraTransform() : nullptr;
    // Both the camera transform and the camera are saved, since a move can change either.
    CameraSnapshot before;
    before.Take(camera);
    before.Take(viewport ? viewport->GetCamera() : nullptr);
    if (camera) {
        switch (op) {
        case kMoveForward:
            // Negating a turns moving backward into moving forward, so a positive a goes forward.
            camera->MoveBackward(-a);
            break;
        case kMoveRight:
            camera->MoveRight(a);
            break;
        case kTurnScene:
            viewport->RotateScene(a, b, false);
            break;
        case kMoveRightAndUp:
            camera->MoveRight(a);
            camera->MoveUp(b);
            break;
        // An unknown op changes nothing; with the saved values still finite, the call returns
        // true.
        default:
            break;
        }
    }
    // With no viewport both snapshots are empty, so this is true and only the redraw happens.
    const bool finite = before.StillFinite();
    if (!finite)
        before.Restore();
    m_workspace.Redraw();
    return finite;
}

bool Viewing::SetCameraLocation(double x, double y, double z, SgViewer *viewer)
{
    SgViewer *target = viewer ? viewer : m_workspace.GetCurrentViewer();
    if (!target || target->GetViewportCount() == 0 || !target->GetViewport(0)->GetCameraTransform()) {
        SgDiagWarning(kPackage, "SetCameraLocation: the view has no camera");
        return false;
    }
    // Only the first viewport's camera transform is moved, and no redraw is asked for here.
    target->GetViewport(0)->GetCameraTransform()->m_translation = Vec3(x, y, z);
    return true;
}

void Viewing::ViewPerspective(int how)
{
    SgViewport *viewport = m_workspace.CurrentViewport();
    SgCamera *camera = viewport ? viewport->GetCamera() : nullptr;
    if (!camera)
        return;
    unsigned short perspective = camera->m_perspective.Get();
    // Any how other than kToggleProjection, 0 or 1 (such as kShowProjection) leaves the projection
    // alone and only refreshes the button and the status text.
    if (how == kToggleProjection)
        perspective = perspective == 0 ? 1 : 0;
    else if (how == 0 || how == 1)
        perspective = static_cast<unsigned short>(how);
    // The field is written only on a real change.
    if (perspective != camera->m_perspective.Get())
        camera->m_perspective = perspective;
    m_buttons.SetCommandState(cmd::kPerspective, perspective != 0 ? 1 : 0);
    m_workspace.SetDoneText(perspective != 0 ? "perspective projection" : "parallel projection");
    m_workspace.Redraw();
}

void Viewing::PerspectiveButton(int button)
{
    // Setting up the button states only shows the current projection; a press toggles it.
    ViewPerspective(button == ButtonTable::kSetUpStates ? kShowProjection : kToggleProjection);
}

bool Viewing::ToggleStyle(int style)
{
    SgViewport *viewport = m_workspace.CurrentViewport();
    SgDrawStyle *drawStyle = viewport ? viewport->GetDrawStyle() : nullptr;
    if (!drawStyle)
        return false;
    int next = drawStyle->m_style.Get();
    // Whether the old style is in the cycle is decided before anything changes, for the return
    // value.
    const bool cycles = next == 2 || next == 6 || next == 4;
    // Any style up to 6 is set as given; a larger one steps 2 to 6 to 4 to 2. With style 7 and
    // current 6 the style becomes 4 and true is returned; with current 0 it stays 0 and false is
    // returned.
    if (style <= 6)
        next = style;
    else if (next == 2)
        next = 6;
    else if (next == 6)
        next = 4;
    else if (next == 4)
        next = 2;
    if (next != drawStyle->m_style.Get())
        drawStyle->m_style = next;
    m_workspace.Redraw();
    return style <= 6 || cycles;
}

void Viewing::TogleLightModel(int)
{
    SgViewport *viewport = m_workspace.CurrentViewport();
    SgLightModel *model = viewport ? viewport->GetLightModel() : nullptr;
    if (!model)
        return;
    const int current = model->m_model.Get();
    // Only models 0 and 1 are swapped; any other value stays.
    if (current == 0 || current == 1)
        model->m_model = 1 - current;
    m_workspace.Redraw();
}

void Viewing::ToggleFilledWire(int which)
{
    SgViewport *viewport = m_workspace.CurrentViewport();
    SgMaterial *material = viewport ? viewport->GetMaterial() : nullptr;
    if (!material)
        return;
    // 3 means no entry matched; with which 0 that gives (3 + 1) % 3 = 1, the first entry set with
    // the override on.
    int found = 3;
    if (material->m_diffuseColor.GetCount() > 0) {
        const Color current = material->m_diffuseColor[0];
        for (int i = 0; i < 3; ++i) {
            const Color &entry = kOverrideColors[i];
            // The distance uses red, green and blue only; alpha plays no part in the match.
            const double d = std::sqrt(double(current.r - entry.r) * (current.r - entry.r) +
                                       double(current.g - entry.g) * (current.g - entry.g) +
                                       double(current.b - entry.b) * (current.b - entry.b));
            if (d < 0.0001) {
                found = i;
                break;
            }
        }
    }
    int chosen = -1;
    // 0 steps to the next entry, 1 to 3 choose entry which - 1; any other value leaves the
    // material as it is and only redraws.
    if (which == 0)
        chosen = (found + 1) % 3;
    else if (which >= 1 && which <= 3)
        chosen = which - 1;
    if (chosen >= 0) {
        material->m_diffuseColor.SetVals(1, &kOverrideColors[chosen]);
        // White and black win over the scene's materials; the first entry
        // gives the shapes their own colours back.
        material->SetOveride(chosen != 0);
    }
    m_workspace.Redraw();
}

bool Viewing::SetViewerBGColor(SgViewer *viewer, const float *rgb)
{
    if (!viewer || !rgb || viewer->GetViewportCount() == 0)
        return false;
    SgBackground *background = viewer->GetViewport(0)->GetBackground();
    if (!background)
        return false;
    // The first viewport's background takes the colour with alpha 1.
    background->m_color1 = Color(rgb[0], rgb[1], rgb[2], 1.0);
    // The view's own nodes belong to no document, whose notices redraw.
    viewer->Redraw(false);
    return true;
}

// ---- Cameras of the scene ----------------------------------------------------------------------

void Viewing::AttachCameraToCurrView()
{
    SgSelectionHandler *selection = m_workspace.Selection();
    if (!selection || selection->GetSelCount() == 0)
        return;
    SgObject *object = nullptr;
    SgPath path;
    // Only the first selected object is taken, and only when exactly one is returned.
    if (selection->GetSelectedObjects(1, &object, &path) != 1 || !object)
        return;
    // The camera is searched for inside the selected object; finding it by SgCamera's class ID is
    // what lets it be used as an SgCamera below.
    SgNode *camera = FindNodeByClassID::Lookup(SgCamera::ClassID(), object);
    // Made when missing, camera or not.
    SgTransform *transform = object->GetTransform(true);
    SgViewport *viewport = m_workspace.CurrentViewport();
    if (!camera || !transform || !viewport)
        return;
    // Kept so that ForgetAttachedCamera can drop them again.
    m_attachedCamera = camera;
    m_attachedCameraTransform = transform;
    auto *sceneCamera = static_cast<SgCamera *>(camera);
    // The view turns this camera now, not the scene.
    sceneCamera->SetOrbit(true);
    viewport->SetCamera(sceneCamera);
    viewport->SetCameraTransform(transform);
    m_workspace.Redraw();
}

} // namespace drevon
