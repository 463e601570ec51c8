// The creation family: the active tool, the manipulators and snapping, the
// primitive and curve creation tools, the curve editor, the grid and axis
// helpers, the camera object and particle effectors.
#include "facade/Creation.h"

#include <cmath>
#include <cstdio>

#include "engine/actions/SgFindAction.h"
#include "engine/core/DxModule.h"
#include "engine/core/SgField.h"
#include "engine/core/SgKeyPoint.h"
#include "engine/core/SgPathList.h"
#include "engine/core/SgSeparator.h"
#include "engine/core/SgStateAccessors.h"
#include "engine/document/SgDocument.h"
#include "engine/document/SgDocumentViewers.h"
#include "engine/document/SgDocumentFiles.h"
#include "engine/document/SgUndoHistory.h"
#include "engine/engines/SgEngine.h"
#include "engine/handlers/SgRubberTool.h"
#include "engine/handlers/SgSelectionHandler.h"
#include "engine/nodes/geometry/SgCube.h"
#include "engine/nodes/geometry/SgCylinder.h"
#include "engine/nodes/geometry/SgPolyLine.h"
#include "engine/nodes/helpers/SgGrid.h"
#include "engine/nodes/object/SgObject.h"
#include "engine/nodes/properties/SgAxis.h"
#include "engine/nodes/properties/SgBillboard.h"
#include "engine/nodes/properties/SgLight.h"
#include "engine/nodes/properties/SgTransform.h"
#include "engine/nodes/properties/SgTransformSensor.h"
#include "engine/render/SgViewport.h"
#include "engine/tools/GenericCreateHandler.h"
#include "engine/tools/SgCreateBezierTool.h"
#include "engine/tools/SgCreateCylinderTool.h"
#include "engine/tools/SgCreatePolyLineTool.h"
#include "engine/tools/SgCreatePolygonTool.h"
#include "engine/tools/SgEditPolyLineTool.h"
#include "engine/tools/SgSelectByFenceTool.h"
#include "engine/tools/SgTransformTool.h"
#include "engine/viewer/SgViewer.h"
#include "facade/Workspace.h"
#include "facade/ButtonTable.h"
#include "facade/CommandRecord.h"
#include "facade/FacadePackage.h"
#include "platform/SgDiagnostics.h"
#include "utilities/math/Angles.h"

namespace drevon {

namespace {

// Manipulator kinds: the command whose button shows each, whether the
// selection shows a transform tool (and which), a highlight or a bounding box.
enum class Attach { Transform, Highlight, BoundBox };
// One row per Manipulator value, in enum order, so a manipulator kind indexes this table directly.
// Row 3 (kConstraint) has no button, so RestoreManipulator leaves it alone.
struct ManipulatorKind {
    int command;  // cmd::kNoCommand: shown on no button
    Attach attach;
    int toolIndex;  // into the engine's manipulator tool table
};
// The table's eight rows set the 0 to 7 range that AddSelectionManip checks; adding a manipulator
// means a new row here and a new enum value in the same place.
constexpr ManipulatorKind kManipulators[8] = {
    {cmd::kHandleBox, Attach::Transform, 0},     {cmd::kRotateTool, Attach::Transform, 2},
    {cmd::kHighlightOnly, Attach::Highlight, 0}, {cmd::kNoCommand, Attach::Transform, 4},
    {cmd::kBoundingBox, Attach::BoundBox, 0},    {cmd::kMoveTool, Attach::Transform, 1},
    {cmd::kScaleTool, Attach::Transform, 3},     {cmd::kParameters, Attach::Transform, 5},
};

// Matches kFrameValues entry for entry. The host's chooser index picks a name from here and a
// frame from there, so choice 3 shows "World" and sets frame 200.
const char *const kFrameNames[] = {"Local", "Parent", "Parent+1", "World", "Screen"};
constexpr int kFrameValues[] = {Creation::kFrameLocal, Creation::kFrameParent, Creation::kFrameParentPlus,
                                Creation::kFrameWorld, Creation::kFrameScreen};

// The camera object's rows: kind, class name ("" for an empty row).
constexpr const char *kCameraClasses[] = {"", "SgCamera"};

// Particle kinds 1 to 9.
constexpr const char *kParticleClasses[] = {"",       "SgEmitter", "SgAttractor", "SgDeflector", "SgPointAttractor",
                                            "SgWind", "SgFriction", "SgRotation", "SgRotation",  "SgDestructor"};

// A new node of a registered class, or null.
SgNode *MakeNode(int classId)
{
    // Ids of zero or below never reach the registry; they give null just as an unknown class does.
    if (classId <= 0)
        return nullptr;
    SgFieldMngr *made = SgFieldMngr::Create(classId);
    if (!made)
        return nullptr;
    // The registry can make field managers that are not scene nodes. Such an object is destroyed
    // here rather than returned or leaked.
    if (auto *node = dynamic_cast<SgNode *>(made))
        return node;
    SgFieldMngr::Destroy(made);
    return nullptr;
}

SgNode *MakeNode(const char *className)
{
    // Looks up the id by name, so a class missing from the registry ends in null through the id
    // overload.
    return MakeNode(SgFieldMngr::GetClassIDFromName(className));
}

SgCube *MakeCube(double width, double height, double depth)
{
    // Returned without a reference held; the AddChild that receives it is what keeps it alive.
    auto *cube = new SgCube;
    cube->m_width = width;
    cube->m_height = height;
    cube->m_depth = depth;
    return cube;
}

} // namespace

Creation::Creation(Workspace &workspace, ButtonTable &buttons)
    : m_workspace(workspace), m_buttons(buttons),
      m_toolEnded(workspace.Tool().Subscribe([this](ActiveTool::Change change, int button) {
          // A tool that ends turns off the button that showed it running. Button 0 stands for no
          // button, so it is skipped.
          if (change == ActiveTool::Change::Ended && button != 0)
              m_buttons.SetButtonState(0, button, false);
      }))
{
}

Creation::~Creation()
{
    // Releases the tool rather than deleting it, so the scene keeps it when the facade goes away.
    m_workspace.Tool().Release();
}

SgSelectionHandler *Creation::Selection() const
{
    return m_workspace.Selection();
}

void Creation::ReleaseActiveTool()
{
    m_workspace.Tool().Release();
}

void Creation::ForgetDocument()
{
    m_workspace.Tool().Release();
    // Also clears the creation button, so no button of the old document's tool stays on.
    m_workspace.Tool().SetCreationButton(0);
    // Dropping these references means the next grid or axis press builds the helper in the new
    // document's root.
    m_grid = nullptr;
    m_axis = nullptr;
    m_gridShown = m_axisShown = false;
}

// ---- Active tool and manipulators -----------------------------------------------------------------

SgEventHandler *Creation::GetActiveTool() const
{
    return m_workspace.Tool().Get();
}

int Creation::GetCreationButton() const
{
    return m_workspace.Tool().GetCreationButton();
}

void Creation::InstallActiveTool(SgEventHandler *tool)
{
    m_workspace.Tool().Install(tool);
}

void Creation::DeleteActiveTool()
{
    m_workspace.Tool().Delete();
}

bool Creation::DropCreationUnderWay()
{
    return m_workspace.Tool().DropCreationUnderWay();
}

void Creation::AddSelectionManip(int kind)
{
    SgSelectionHandler *selection = Selection();
    // The selection's current paths are saved before deselecting. Reselecting them after the
    // callbacks change attaches the new manipulator to the same objects.
    if (!selection || kind < 0 || kind > 7)
        return;
    // In sub-object mode the active tool stays, because the selection then works inside it.
    if (!selection->m_bSubObject && GetActiveTool())
        DeleteActiveTool();
    SgPathList list = selection->GetPathList();
    selection->DeselectAll();
    const ManipulatorKind &row = kManipulators[kind];
    switch (row.attach) {
    case Attach::Transform:
        selection->SetSelectionCB(&SgSelectionHandler::TransformTool, GetToolClassID(row.toolIndex));
        break;
    case Attach::Highlight:
        selection->SetSelectionCB(&SgSelectionHandler::HighlightSelect, 0);
        break;
    case Attach::BoundBox:
        selection->SetSelectionCB(&SgSelectionHandler::BoundBoxTool, 0);
        break;
    }
    // Deselection always removes the tool, whatever manipulator kind was attached.
    selection->SetDeselectionCB(&SgSelectionHandler::RemoveTool);
    selection->Select(list, 0);
    // The button of the previous kind goes off before the new one comes on. This keeps at most one
    // manipulator button lit, starting from kind 5 (move arrows).
    m_buttons.SetCommandState(kManipulators[m_manipulatorKind].command, 0);
    m_buttons.SetCommandState(row.command, 1);
    m_manipulatorKind = kind;
    m_workspace.Redraw();
}

void Creation::UseManipulator(Manipulator kind)
{
    // The host's frame is applied first. It may itself reattach the current manipulator; the call
    // after it then attaches the kind asked for.
    OnChangeToolFrame(0);
    AddSelectionManip(kind);
}

void Creation::UseSelect()
{
    OnChangeToolFrame(0);
    OnSelect();
}

void Creation::UseFence()
{
    OnChangeToolFrame(0);
    OnSelectByFence();
}

void Creation::RestoreManipulator()
{
    // The frame is applied even when the manipulator is then left as it is.
    OnChangeToolFrame(0);
    // A manipulator no command offers is left as it is.
    if (m_manipulatorKind >= 0 && m_manipulatorKind < static_cast<int>(std::size(kManipulators)) &&
        kManipulators[m_manipulatorKind].command != cmd::kNoCommand)
        AddSelectionManip(m_manipulatorKind);
}

void Creation::OnSelect()
{
    // Any running tool ends, and the last manipulator kind is shown again on the selection.
    DeleteActiveTool();
    AddSelectionManip(m_manipulatorKind);
}

void Creation::OnSelectByFence()
{
    SgDocument *document = m_workspace.GetDocument();
    // The old tool goes even without a document; the fence is installed only when there is one.
    DeleteActiveTool();
    if (document)
        InstallActiveTool(new SgSelectByFenceTool(document));
}

const char *const *Creation::GetFrameNames(int &count)
{
    count = static_cast<int>(std::size(kFrameNames));
    return kFrameNames;
}

void Creation::OnChangeToolFrame(int)
{
    // A choice of -1 (no chooser) or past the table leaves the frame unchanged. Choice 4
    // ("Screen") sets frame -1.
    if (m_frameChoice < 0 || m_frameChoice >= static_cast<int>(std::size(kFrameValues)))
        return;
    SetTransformToolFrame(kFrameValues[m_frameChoice]);
}

void Creation::SetTransformToolFrame(int frame)
{
    SgSelectionHandler *selection = Selection();
    if (!selection)
        return;
    const bool changed = selection->GetTransformToolFrame() != frame;
    selection->SetTransformToolFrame(frame);
    // The manipulator is rebuilt only when the frame really changed and something is selected, so
    // the shown handles follow the new frame.
    if (changed && selection->GetSelCount() > 0 && m_manipulatorKind != -1)
        AddSelectionManip(m_manipulatorKind);
}

int Creation::GetTransformToolFrame() const
{
    return Selection() ? Selection()->GetTransformToolFrame() : 0;
}

float Creation::RescaleManipulator(float percent)
{
    SgSelectionHandler *selection = Selection();
    if (!selection)
        return 1.0f;
    if (percent > 0.0f) {
        // The scale is multiplied by percent / 100. A scale of 1.0 with 150 gives 1.5, and 50
        // halves it again.
        selection->SetManipulatorScale(selection->GetManipulatorScale() * percent / 100.0f);
        // Reselecting rebuilds the manipulators at the new scale; a percent of zero or less only
        // reports the current scale.
        selection->ReselectAll();
        m_workspace.Redraw();
    }
    return selection->GetManipulatorScale();
}

void Creation::TogleTransformToolMode(int mode)
{
    SgDocument *document = m_workspace.GetDocument();
    if (!document)
        return;
    // The document's mode is written back even when unchanged, so the button always ends up
    // showing it.
    int current = document->Viewers().GetPivotMode();
    // Any other number only shows the mode on the button.
    if (mode == kNextPivotMode)
        current = (current + 1) % 3;
    else if (mode >= 0 && mode <= 2)
        current = mode;
    document->Viewers().SetPivotMode(current);
    m_buttons.SetCommandState(cmd::kTransformTarget, current);
}

void Creation::PivotModeButton(int button)
{
    // While the table sets its states up, the button only shows the mode; a real press steps to
    // the next one.
    TogleTransformToolMode(button == ButtonTable::kSetUpStates ? kShowPivotMode : kNextPivotMode);
}

void Creation::ToggleSnapAngle()
{
    m_snapAngle = !m_snapAngle;
    m_buttons.SetCommandState(cmd::kSnapToAngle, m_snapAngle ? 1 : 0);
}

void Creation::ToggleSnapSurface()
{
    m_snapSurface = !m_snapSurface;
    m_buttons.SetCommandState(cmd::kSnapToSurface, m_snapSurface ? 1 : 0);
}

void Creation::ToggleMetaball()
{
    m_metaball = !m_metaball;
    m_buttons.SetCommandState(cmd::kMetaballBooleans, m_metaball ? 1 : 0);
}

void Creation::NullTool(int button)
{
    m_buttons.SetButtonState(0, button, false);
}

bool Creation::GimbalConnect()
{
    SgSelectionHandler *selection = Selection();
    if (!selection || selection->GetSelCount() != 2)
        return false;
    // Zero-initialised so a null in either slot is caught below even if fewer objects are filled
    // in.
    SgObject *objects[2] = {};
    SgPath paths[2];
    if (selection->GetSelectedObjects(2, objects, paths) != 2 || !objects[0] || !objects[1])
        return false;
    // The object's own billboard, never one inside its manipulator.
    auto *billboard = dynamic_cast<SgBillboard *>(objects[0]->FindFirstNode(SgBillboard::ClassID(), {}, nullptr, false));
    // The first object gets a billboard if it has none. If the second then has no sensor, false is
    // returned but the new billboard stays.
    if (!billboard) {
        billboard = new SgBillboard;
        objects[0]->AddPropertyNode(billboard, false);
    }
    // Rotation type 4 is the value this connection uses; OnCreateObject's aiming billboard uses 3.
    billboard->m_rotationType = 4;
    SgTransformSensor *sensor = TransformSensorOf(objects[1]);
    if (!sensor)
        return false;
    // The result is whatever the connect returns, so an incompatible or refused link also gives
    // false.
    return sensor->m_rotationOut.AsOutput().Connect(billboard->m_targetRotation.AsInput());
}

// ---- Creation ----------------------------------------------------------------------------------------

void Creation::StartCreation(int button, int classId, const int *codes, bool cornerToCorner)
{
    // A new creation always starts with no other tool running and nothing selected.
    DeleteActiveTool();
    if (Selection())
        Selection()->DeselectAll();
    auto *tool = new SgCreateCylinderTool;
    tool->Setup(classId, codes);
    // The descriptor's cornerToCorner flag goes into m_bCentred as it stands.
    tool->m_bCentred = cornerToCorner;
    // A creation the user did not drag out makes nothing.
    tool->m_bDiscardEmpty = true;
    // The button is recorded before the tool is installed, so the end subscription can turn it
    // off.
    m_workspace.Tool().SetCreationButton(button);
    InstallActiveTool(tool);
}

void Creation::Create(const CreationDescriptor *what, int button)
{
    // A missing descriptor also goes to StartCurve. There it chooses no tool, so the running tool
    // ends and nothing starts.
    if (!what || what->tool != CreationDescriptor::Tool::Shape)
        return StartCurve(what, button);
    const int classId = what->classId ? what->classId() : 0;
    // A descriptor without a class function, or whose class is not registered, warns and starts
    // nothing.
    if (classId <= 0) {
        SgDiagTellUser(SgDiagLevel::Warning, kPackage, "This version cannot create these objects", "Create");
        return;
    }
    StartCreation(button, classId, what->stages.data(), what->cornerToCorner);
    // State 1 turns the button on while the tool runs.
    m_buttons.SetButtonState(1, button, false);
}

void Creation::StartCurve(const CreationDescriptor *what, int button)
{
    using Tool = CreationDescriptor::Tool;
    SgDocument *document = m_workspace.GetDocument();
    if (!document)
        return;
    DeleteActiveTool();
    if (Selection())
        Selection()->DeselectAll();
    // The ground plane is z = 0 with its normal along +z.
    const Plane ground(Vec3(0, 0, 1), 0.0);
    SgCreatePolyLineTool *tool = nullptr;
    // Without a descriptor the switch takes the Shape case, which makes no tool.
    switch (what ? what->tool : Tool::Shape) {
    case Tool::PolyLine:
        tool = new SgCreatePolyLineTool(ground, SgPolyLine::ClassID());
        break;
    case Tool::Polygon:
        tool = new SgCreatePolygonTool(ground);
        break;
    case Tool::Bezier:
        tool = new SgCreateBezierTool(ground);
        break;
    case Tool::FilletPolyLine:
        tool = new SgCreatePolyLineTool(ground, SgFieldMngr::GetClassIDFromName("SgFiletPolyLine"));
        break;
    case Tool::BSpline:
    case Tool::CubicSpline:
        tool = new SgCreatePolyLineTool(ground, SgFieldMngr::GetClassIDFromName("SgBSpline"));
        // B-spline and cubic spline share one class; the flag alone tells the two apart.
        tool->SetCubicSpline(what->tool == Tool::CubicSpline);
        break;
    case Tool::Shape:
        break;
    }
    m_buttons.SetButtonState(1, button, false);
    // The button has already been set by this point, even when no tool is made.
    if (!tool)
        return;
    ArmCurveTool(*tool);
    m_workspace.Tool().SetCreationButton(button);
    InstallActiveTool(tool);
}

void Creation::ArmCurveTool(SgCreatePolyLineTool &tool)
{
    const Plane ground(Vec3(0, 0, 1), 0.0);
    tool.SetStartFlag(true);
    tool.SetPlane(ground);
    // A working plane the tool marks as chosen is kept; otherwise the ground plane serves.
    if (!tool.IsWorkingPlaneChosen())
        tool.SetWorkingPlane(ground, false);
    // Points lie on the plane wherever the cursor is; they go onto objects
    // only with snapping to surfaces.
    tool.SetProjectOnPlane(true);
    // The snap flags are copied into the tool when it starts. Later toggles change only the
    // facade's flags and buttons, not this tool.
    tool.m_bSnapAngle = m_snapAngle;
    tool.m_bSnapToObjects = m_snapSurface;
    m_buttons.SetCommandState(cmd::kSnapToAngle, m_snapAngle ? 1 : 0);
    m_buttons.SetCommandState(cmd::kSnapToSurface, m_snapSurface ? 1 : 0);
}

void Creation::OnCreateGrid(int button)
{
    SgSeparator *root = m_workspace.GetRoot();
    if (!root)
        return;
    if (!m_grid) {
        // A node named "Grid" already in the scene is reused before a new grid is made.
        m_grid = FindNodeByName::Lookup("Grid", root);
        if (!m_grid) {
            auto *grid = new SgGrid;
            grid->SetName("Grid");
            root->AddChildBefore(grid, nullptr);
            // Select mode 0 is set on the grid, as on the axis and the camera object's line.
            grid->m_selectMode = 0;
            m_grid = grid;
        }
    }
    // Each press flips visibility, whether the grid was just found, just made or kept from before.
    ToggleShown(m_grid.get(), m_gridShown, button);
}

// Shows or hides a helper of the view (the grid, the axis) and its button.
void Creation::ToggleShown(SgNode *helper, bool &shown, int button)
{
    // Hides using the state before the flip. On the first press shown is false, so hide becomes 0,
    // shown becomes true and the button turns on.
    if (auto *object = dynamic_cast<SgObject *>(helper))
        object->m_hide = shown ? 1 : 0;
    shown = !shown;
    m_buttons.SetButtonState(shown ? 1 : 0, button, false);
    m_workspace.Redraw();
}

void Creation::OnCreateAxis(int button)
{
    SgSeparator *root = m_workspace.GetRoot();
    if (!root)
        return;
    // Unlike the grid, the axis is not looked up by name; a new one is made whenever the reference
    // is empty.
    if (!m_axis) {
        auto *axis = new SgAxis;
        axis->Create(0.5, 0.06, 0.2);
        root->AddChildBefore(axis, nullptr);
        if (SgTransform *transform = axis->GetTransform(true))
            transform->m_translation = Vec3(-3.5, -1.7, 0);
        axis->m_selectMode = 0;
        m_axis = axis;
    }
    ToggleShown(m_axis.get(), m_axisShown, button);
}

// ---- Creation tools ------------------------------------------------------------------------------

SgEventHandler *Creation::CreateShapedPrizm(const int *row, GenericCreateHandler *handler)
{
    SgDocument *document = m_workspace.GetDocument();
    // The row is laid out as [button, class id, stage codes ending in 0].
    if (!row || !document)
        return nullptr;
    DeleteActiveTool();
    if (Selection())
        Selection()->DeselectAll();
    // The tool is made through the registry, so a build without the class gives null here.
    SgNode *made = MakeNode("SgCreateCylinderTool");
    auto *tool = dynamic_cast<SgCreateCylinderTool *>(made);
    if (!tool) {
        // A node made by that name that is not a cylinder tool is handed to the guard, which
        // releases it on leaving the block.
        SgAdopt<SgNode> guard(made);
        SgDiagTellUser(SgDiagLevel::Error, kPackage, "The creation tool is not available", "Create");
        return nullptr;
    }
    // A handler overrides the row's class and codes, but row[0] still names the button.
    if (handler)
        tool->Setup(handler);
    else
        tool->Setup(row[1], row + 2);
    m_workspace.Tool().SetCreationButton(row[0]);
    InstallActiveTool(tool);
    return tool;
}

void Creation::OnEditPolyline(int)
{
    SgDocument *document = m_workspace.GetDocument();
    if (!document)
        return;
    DeleteActiveTool();
    if (Selection())
        Selection()->DeselectAll();
    auto *tool = new SgEditPolyLineTool;
    // Surface snapping is copied when the editor starts; toggles afterwards do not reach this
    // tool.
    tool->m_bSnapToObjects = m_snapSurface;
    InstallActiveTool(tool);
}

// ---- Ready-made objects ---------------------------------------------------------------------------

void Creation::OnCreateObject(int kind)
{
    SgDocument *document = m_workspace.GetDocument();
    SgSeparator *root = m_workspace.GetRoot();
    if (!root)
        return;
    // Kind 1 picks the camera class, and kind 0 picks the empty row. Other kinds fall back to the
    // empty name and end in the warning below.
    const char *className = kind >= 0 && kind < static_cast<int>(std::size(kCameraClasses)) ? kCameraClasses[kind] : "";
    SgRef<SgNode> camera = MakeNode(className);
    if (!camera) {
        SgDiagTellUser(SgDiagLevel::Warning, kPackage, "No object of kind " + std::to_string(kind) + " can be created",
                       "Create");
        return;
    }
    // Held until return, so all the nodes added below are made while it is in scope.
    SgKeyPoint step(document);

    SgRef<SgDirLight> light = new SgDirLight;
    light->m_direction = Vec3(1, 0, -2);
    SgRef<SgObject> body = new SgObject(true, true);
    body->AddPropertyNode(light.get(), true);
    body->AddPropertyNode(camera.get(), true);
    body->AddChild(MakeCube(0.2, 0.8, 0.45));

    // Two reels on one shared cylinder.
    SgRef<SgCylinder> reel = new SgCylinder;
    reel->m_height = 0.08;
    reel->m_radius = 0.2;
    const Rotation quarter(Vec3(0, 1, 0), kPi / 2);
    // Both reels get a quarter turn about y and sit 0.42 along y, at heights 0.21 and 0.6.
    for (double y : {0.21, 0.6}) {
        auto *object = new SgObject(true, true);
        object->AddChild(reel.get());
        SgTransform *transform = object->GetTransform(true);
        transform->m_rotation = quarter;
        transform->m_translation = Vec3(0, 0.42, y);
        body->AddChild(object);
    }

    SgRef<SgObject> anchor = new SgObject(true, true);
    // A cube 0.0001 on each side gives the anchor a shape that is all but invisible.
    anchor->AddChild(MakeCube(0.0001, 0.0001, 0.0001));
    SgRef<SgObject> target = new SgObject(true, true);
    target->AddChild(MakeCube(0.07, 0.07, 0.07));
    // The sensors report each object's translation. They drive the aiming and the line below, and
    // both steps are skipped when a sensor cannot be made.
    auto *targetSensor = dynamic_cast<SgTransformSensor *>(target->CreatePropertyNode(SgTransformSensor::ClassID()));
    root->AddChild(target.get());
    auto *anchorSensor = dynamic_cast<SgTransformSensor *>(anchor->CreatePropertyNode(SgTransformSensor::ClassID()));

    // The body turns to face the target.
    auto *billboard = new SgBillboard;
    body->AddPropertyNode(billboard, false);
    billboard->m_sizeType = 1;
    billboard->m_size = 50.0f;
    // Rotation type 3 turns the body toward targetPoint, which follows the target placed at (1, 0,
    // 0).
    billboard->m_rotationType = 3;
    target->GetTransform(true)->m_translation = Vec3(1, 0, 0);
    billboard->m_sizeType = 1;
    if (targetSensor)
        PlugTo1(targetSensor, "translationOut", billboard, "targetPoint");

    // A line from the anchor on the body to the target.
    auto *line = new SgPolyLine;
    // The vector is composed from the two translations, target then anchor, and becomes the line's
    // two coordinates. When the target or anchor moves, the line follows.
    SgRef<SgComposeVector<Vec3>> compose = composeVec3();
    if (targetSensor && anchorSensor) {
        PlugTo1(targetSensor, "translationOut", compose.get(), "input1");
        PlugTo1(anchorSensor, "translationOut", compose.get(), "input2");
        PlugTo1(compose.get(), "0", line, "coordinates");
    }
    auto *lineObject = new SgObject(true, true);
    lineObject->AddChild(line);
    // The joining line cannot be selected, so clicks pick the body or the target instead.
    lineObject->m_selectMode = 0;
    root->AddChild(lineObject);

    // Lifts the anchor to 0.8 × 0.501 = 0.4008, a hair past half of the body cube's height.
    anchor->GetTransform(true)->m_translation = Vec3(0, 0, 0.8 * 0.501);
    body->AddChild(anchor.get());
    // The body enters the scene last, once its billboard, anchor and reels are all in place.
    root->AddChild(body.get());
}

void Creation::Particles(int kind)
{
    SgDocument *document = m_workspace.GetDocument();
    SgSeparator *root = m_workspace.GetRoot();
    // Kinds 1 to 9 are accepted; row 0 is empty and is never used.
    if (!root || kind < 1 || kind >= static_cast<int>(std::size(kParticleClasses)))
        return;
    SgRef<SgNode> particle = MakeNode(kParticleClasses[kind]);
    if (!particle) {
        SgDiagTellUser(SgDiagLevel::Warning, kPackage,
                       std::string("This version cannot create ") + (kParticleClasses[kind] + 2) + " effects",
                       "Create");
        return;
    }
    SgKeyPoint step(document);
    auto *object = new SgObject(true, true);
    object->AddChild(particle.get());
    root->AddChild(object);
}

// ---- Nodes by name ----------------------------------------------------------------------------------

void Creation::ClearScene()
{
    SgDocument *document = m_workspace.GetDocument();
    if (!document)
        return;
    DeleteActiveTool();
    // The editor helpers go with the scene; the next press makes them anew.
    m_grid = nullptr;
    m_axis = nullptr;
    m_gridShown = m_axisShown = false;
    document->ClearScene(false);
    // Clearing is not undone, and the undo list of the cleared scene names
    // nodes that are gone: kept, each Undo would bring one of them back.
    document->History().ResetUndo();
    // The emptied scene is left with an empty file name.
    document->Files().SetFileName("");
    m_workspace.Redraw();
}

// ---- Menu forms ----------------------------------------------------------------------------------------

void Creation::OnCreateObjectButton(int)
{
    // Always makes kind 1, the camera object.
    OnCreateObject(1);
    m_workspace.Redraw();
}

void Creation::AddParticles(ParticleKind kind)
{
    Particles(kind);
    m_workspace.Redraw();
}

bool Creation::OneObjectSelected(int)
{
    // Checks the selection count alone; the button index plays no part.
    return Selection() && Selection()->GetSelCount() == 1;
}

bool Creation::TwoObjectsSelected(int)
{
    return Selection() && Selection()->GetSelCount() == 2;
}

} // namespace drevon
