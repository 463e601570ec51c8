#pragma once
// The creation commands of the facade and the tools they run: the active
// tool (creation tools, the curve editor, the fence), the manipulators the
// selection shows and their frame, snapping, the booleans' engine, the grid
// and axis helpers, ready-made objects and particle effectors. They share
// the active tool and the button that shows it running, so they are one
// family; it owns that state.
#include "engine/core/SgRef.h"
#include "facade/DrevonExport.h"
#include "platform/SgSubscribers.h"

class GenericCreateHandler;
class SgEventHandler;
class SgCreatePolyLineTool;
class SgNode;
class SgSelectionHandler;

namespace drevon {

class ButtonTable;
class Workspace;
struct CreationDescriptor;

class DREVON_API Creation {
public:

    Creation(Workspace &workspace, ButtonTable &buttons);
    ~Creation();
    Creation(const Creation &) = delete;
    Creation &operator=(const Creation &) = delete;

    // The tool, creation button and helpers of a document that goes.
    void ForgetDocument();
    // Lets go of the active tool without taking it out of the scene.
    void ReleaseActiveTool();

    // ---- Tools, manipulators, snapping
    // The workspace's active tool (facade/ActiveTool.h), as the creation
    // commands start and end it.
    SgEventHandler *GetActiveTool() const;
    // Puts the tool into the scene (no undo step) as the active tool.
    void InstallActiveTool(SgEventHandler *tool);
    void DeleteActiveTool();
    // Drops an object the active tool is drawing (it leaves the scene as if
    // never started; the tool stays); false when none was under way.
    bool DropCreationUnderWay();
    // The manipulators the selection can show (AddSelectionManip's kinds).
    enum Manipulator : int {
        kHandleBox,
        kTrackball,
        kHighlight,
        kConstraint,
        kBoundingBox,
        kMoveArrows,
        kScale,
        kParameterHandles,
    };
    // Kinds 0 to 7 (Manipulator): the manipulator the selection shows.
    void AddSelectionManip(int kind);
    int GetManipulatorKind() const { return m_manipulatorKind; }
    // A manipulator's command: the host's frame choice, then the manipulator.
    void UseManipulator(Manipulator kind);
    // The selection commands: the host's frame choice, then select or fence.
    void UseSelect();
    void UseFence();
    // The manipulator of the selection shown again as its command shows it
    // (after a tool that replaced it ended).
    void RestoreManipulator();
    void OnSelect();
    void OnSelectByFence();
    // The frames the manipulators work in (SetTransformToolFrame).
    enum Frame : int { kFrameLocal = 0, kFrameParent = 1, kFrameParentPlus = 2, kFrameWorld = 200, kFrameScreen = -1 };
    // The host's frame chooser: its choice ("Local", "Parent", "Parent+1",
    // "World", "Screen"), -1 when it has none.
    void SetFrameChoice(int choice) { m_frameChoice = choice; }
    static const char *const *GetFrameNames(int &count);
    void OnChangeToolFrame(int button);
    void SetTransformToolFrame(int frame);
    int GetTransformToolFrame() const;
    float RescaleManipulator(float percent);
    // The pivot mode (SgDocument's, 0 to 2): the next one, the one given,
    // or (any other number) the mode as it is shown on its button.
    static constexpr int kNextPivotMode = -1;
    static constexpr int kShowPivotMode = -2;
    void TogleTransformToolMode(int mode);
    // The pivot mode's button: the next mode, or shown as it is when the
    // button table sets its states up.
    void PivotModeButton(int button);
    void ToggleSnapAngle();
    void ToggleSnapSurface();
    bool GetSnapAngle() const { return m_snapAngle; }
    bool GetSnapSurface() const { return m_snapSurface; }
    void ToggleMetaball();
    bool GetMetaball() const { return m_metaball; }
    void NullTool(int button);
    // With exactly two objects selected, the first turns with the second
    // (its billboard follows the second's rotation). False otherwise.
    bool GimbalConnect();

    // ---- Creation
    // Starts the tool that makes what the descriptor says (a record binds
    // its own); `button` shows it running until it ends. Without one, the
    // running tool ends and nothing starts.
    void Create(const CreationDescriptor *what, int button);
    // Readies a curve tool as the curve commands do: armed to start at a
    // click, drawing on the ground plane (a working plane the tool marks as
    // chosen stays), with the facade's snap options shown on their buttons.
    void ArmCurveTool(SgCreatePolyLineTool &tool);
    void OnCreateGrid(int button);
    void OnCreateAxis(int button);
    int GetCreationButton() const;
    // A creation tool on the row (button, class id, stage codes ending in 0)
    // or, with a handler, driven by the handler; the new tool node.
    SgEventHandler *CreateShapedPrizm(const int *row, GenericCreateHandler *handler);
    void OnEditPolyline(int button);
    // Kind 1: the camera object (a camera body looking at a target it is
    // joined to by a line). A kind no class can be made for does nothing
    // and says so.
    void OnCreateObject(int kind);
    // The particle effects' kinds (8 is a second rotation).
    enum ParticleKind : int {
        kEmitter = 1,
        kAttractor,
        kDeflector,
        kPointAttractor,
        kWind,
        kFriction,
        kRotation,
        kRotationAlso,
        kDestructor,
    };
    // A ParticleKind; others do nothing.
    void Particles(int kind);
    // A particle effect's command: the effect, then the view redrawn.
    void AddParticles(ParticleKind kind);
    void ClearScene();
    // The menu forms of the operations above; the button index is not used.
    void OnCreateObjectButton(int button);
    bool OneObjectSelected(int button);
    bool TwoObjectsSelected(int button);

private:
    void ToggleShown(SgNode *helper, bool &shown, int button);

    SgSelectionHandler *Selection() const;
    void StartCreation(int button, int classId, const int *codes, bool cornerToCorner);
    void StartCurve(const CreationDescriptor *what, int button);

    Workspace &m_workspace;
    ButtonTable &m_buttons;
    // The creation button goes off when the tool it showed running ends.
    SgSubscription m_toolEnded;
    int m_manipulatorKind = 5;
    int m_frameChoice = -1;
    bool m_snapAngle = false;
    bool m_snapSurface = false;
    bool m_metaball = false;
    bool m_gridShown = false;
    bool m_axisShown = false;
    SgRef<SgNode> m_grid;
    SgRef<SgNode> m_axis;
};

} // namespace drevon
