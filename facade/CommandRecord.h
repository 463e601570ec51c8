#pragma once
// The commands of the modeller: one record per command, from which the menu
// bar, the toolbars, the facade's button table, the viewer's keys and the
// scripting names are all read. A command is either a facade command (it has
// a button of the facade's table and runs through ButtonTable::ApplyButton, its
// enable and check states asked of the facade) or a window command (it runs
// through its own function with the window's CommandWindow). Adding a
// command is one record in facade/CommandRecord.cpp and one function (a
// function of a command family taking what the command means, which the
// record binds with its argument, or a window function there).
#include <array>
#include <string>
#include <string_view>
#include <vector>
#include "facade/DrevonExport.h"

namespace drevon {

class CDrevon;

// Command ids: the menu and toolbar ids hosts use. Facade commands keep the
// ids the embedding hosts know; window commands count on from kFirstWindowCommand.
namespace cmd {
inline constexpr int kNoCommand = -1;
inline constexpr int kTransformTarget = 32768;
inline constexpr int kBezier = 32769;
inline constexpr int kOpen = 32770;
inline constexpr int kPolyline = 32771;
inline constexpr int kSphere = 32772;
inline constexpr int kSelect = 32773;
inline constexpr int kFlyView = 32774;
inline constexpr int kSaveAs = 32775;
inline constexpr int kBox = 32776;
inline constexpr int kCylinder = 32777;
inline constexpr int kEditCurve = 32778;
inline constexpr int kPlane = 32779;
inline constexpr int kCubicSpline = 32781;
inline constexpr int kSave = 32783;
inline constexpr int kPerspective = 32790;
inline constexpr int kRotateView = 32793;
inline constexpr int kDrawStyle = 32794;
inline constexpr int kPolygon = 32795;
inline constexpr int kGroup = 32796;
inline constexpr int kDelete = 32797;
inline constexpr int kUngroup = 32798;
inline constexpr int kGrid = 32799;
inline constexpr int kTextAlongPath = 32802;
inline constexpr int kZoomView = 32804;
inline constexpr int kViewBottom = 32807;
inline constexpr int kViewTop = 32808;
inline constexpr int kViewLeft = 32809;
inline constexpr int kViewRight = 32810;
inline constexpr int kViewBack = 32811;
inline constexpr int kViewFront = 32812;
inline constexpr int kSceneTree = 32813;
inline constexpr int kInsertScene = 32817;
inline constexpr int kSnapToAngle = 32818;
inline constexpr int kMaterial = 32820;
inline constexpr int kUndo = 32821;
inline constexpr int kRedo = 32822;
inline constexpr int kTexture = 32823;
inline constexpr int kUnion = 32827;
inline constexpr int kIntersection = 32828;
inline constexpr int kDifference = 32829;
inline constexpr int kDifferenceFromLast = 32830;
inline constexpr int kCopy = 32832;
inline constexpr int kPaste = 32833;
inline constexpr int kCone = 32838;
inline constexpr int kAlign = 32846;
inline constexpr int kNextSibling = 32852;
inline constexpr int kPreviousSibling = 32853;
inline constexpr int kFirstChild = 32854;
inline constexpr int kParent = 32855;
inline constexpr int kExtrudeOrRevolve = 32857;
inline constexpr int kAxis = 32864;
inline constexpr int kExtrudeFaces = 32872;
inline constexpr int kEditVertices = 32873;
inline constexpr int kEditEdges = 32874;
inline constexpr int kEditFaces = 32875;
inline constexpr int kLight = 32876;
inline constexpr int kCircle = 32882;
// Reserved in the button table for a dialog this system does not offer.
inline constexpr int kUnofferedCommand = 32883;
inline constexpr int kSelectByFence = 32885;
inline constexpr int kBSpline = 32888;
inline constexpr int kPlay = 32891;
inline constexpr int kAnimation = 32893;
inline constexpr int kWrapAlongCurve = 32894;
inline constexpr int kNgon = 32903;
inline constexpr int kStar = 32904;
inline constexpr int kMetaballBooleans = 32907;
inline constexpr int kScatter = 32908;
inline constexpr int kArc = 32912;
inline constexpr int kLighting = 32913;
inline constexpr int kHelix = 32918;
inline constexpr int kLayers = 32919;
inline constexpr int kTorus = 32922;
inline constexpr int kRoof = 32923;
inline constexpr int kHandleBox = 32924;
inline constexpr int kRotateTool = 32925;
inline constexpr int kHighlightOnly = 32927;
inline constexpr int kPanView = 32928;
inline constexpr int kBoundingBox = 32929;
inline constexpr int kDisplay = 32932;
inline constexpr int kMoveTool = 32933;
inline constexpr int kScaleTool = 32934;
inline constexpr int kFont = 32938;
inline constexpr int kParameters = 32943;
inline constexpr int kConvertToMesh = 32952;
inline constexpr int kCrease = 32954;
inline constexpr int kBridge = 32956;
inline constexpr int kUncrease = 32957;
inline constexpr int kInsetFaces = 32958;
inline constexpr int kTorusKnot = 32980;
inline constexpr int kFilletPolyline = 32981;
inline constexpr int kGeoSphere = 32982;
inline constexpr int kPrism = 32983;
inline constexpr int kMeasureTape = 32984;
inline constexpr int kSecondCompoundTool = 32985;
inline constexpr int kCameraObject = 32986;
inline constexpr int kParticleEmitter = 32987;
inline constexpr int kParticleAttractor = 32988;
inline constexpr int kParticleDeflector = 32989;
inline constexpr int kParticlePointAttractor = 32990;
inline constexpr int kParticleWind = 32991;
inline constexpr int kParticleFriction = 32992;
inline constexpr int kParticleRotation = 32993;
inline constexpr int kParticleDestructor = 32995;
inline constexpr int kAnnotation = 32996;
inline constexpr int kRubberLine = 32997;

inline constexpr int kFirstWindowCommand = 33000;
inline constexpr int kImportStl = 33000;
inline constexpr int kExportStl = 33001;
inline constexpr int kPrint = 33002;
inline constexpr int kExit = 33003;
inline constexpr int kSelectAll = 33004;
inline constexpr int kSelectNone = 33005;
inline constexpr int kInvertSelection = 33006;
inline constexpr int kShowAll = 33007;
inline constexpr int kShowSelection = 33008;
inline constexpr int kMainToolbarShown = 33009;
inline constexpr int kToolsToolbarShown = 33010;
inline constexpr int kViewToolbarShown = 33011;
inline constexpr int kAbout = 33012;
inline constexpr int kFullScreen = 33013;
inline constexpr int kHighlightColour = 33014;
inline constexpr int kLookThroughCamera = 33015;
inline constexpr int kTestPopup = 33016;
inline constexpr int kRightButtonPick = 33017;
inline constexpr int kOffset = 33018;
inline constexpr int kCappedExtrusion = 33019;
inline constexpr int kConform = 33020;
inline constexpr int kAddSmooth = 33021;
inline constexpr int kAddSimplify = 33022;
inline constexpr int kAddMelt = 33023;
inline constexpr int kAddWave = 33024;
inline constexpr int kAddTwist = 33025;
inline constexpr int kAddBend = 33026;
inline constexpr int kAddFreeFormBox = 33027;
inline constexpr int kAddSlice = 33028;
inline constexpr int kAddTriangulate = 33029;
inline constexpr int kCreateBone = 33030;
inline constexpr int kSkinToSkeleton = 33031;
inline constexpr int kBackToSkin = 33032;
inline constexpr int kModelBuilder = 33033;
inline constexpr int kMovie = 33034;
inline constexpr int kSceneTreePane = 33035;
// Commands of the viewer's keys alone (no menu entry does just this).
inline constexpr int kToggleFullScreen = 33036;
inline constexpr int kKeyTrackball = 33037;
inline constexpr int kKeyScale = 33038;
inline constexpr int kKeyMoveArrows = 33039;
inline constexpr int kKeyHandleBox = 33040;
inline constexpr int kKeySelect = 33041;
inline constexpr int kTogglePanes = 33042;
inline constexpr int kShowPanes = 33043;
inline constexpr int kKeyRotateScene = 33044;
inline constexpr int kRefreshView = 33045;
inline constexpr int kEnlargeManipulator = 33046;
inline constexpr int kShrinkManipulator = 33047;
// File, view and manipulator commands the modeller's menus offer besides.
inline constexpr int kNewScene = 33048;
inline constexpr int kLoadLayout = 33049;
inline constexpr int kSaveLayout = 33050;
inline constexpr int kSaveAsBmp = 33051;
inline constexpr int kSnapToSurface = 33052;
inline constexpr int kFrameLocal = 33053;
inline constexpr int kFrameParent = 33054;
inline constexpr int kFrameParentPlus = 33055;
inline constexpr int kFrameWorld = 33056;
inline constexpr int kFrameScreen = 33057;
inline constexpr int kFlipViewDirection = 33058;
inline constexpr int kStraightenUp = 33059;
inline constexpr int kOverrideColour = 33060;
inline constexpr int kCustomSpline = 33061;
inline constexpr int kPasteLinked = 33062;
// Escape in the view: lets go of what is under way or armed.
inline constexpr int kEscapeKey = 33063;
inline constexpr int kCut = 33064;
inline constexpr int kLastWindowCommand = kCut;
} // namespace cmd

// Button indices: the entries of the facade's button table that hosts know by
// number (a host's OnButton, the toolbar's states, the script methods that
// take a button). They name a button, never what it does: that is the
// record's operation and its bound argument. Runs of buttons keep the order
// of the family's own codes (the Booleans, the extrusions, the sub-object
// modes), so a host's number within a run reads as that code.
namespace button {
inline constexpr int kSphere = 1;
inline constexpr int kBox = 2;
inline constexpr int kCylinder = 3;
inline constexpr int kCone = 4;
inline constexpr int kNgon = 5;
inline constexpr int kStar = 6;
inline constexpr int kCircle = 7;
inline constexpr int kArc = 8;
inline constexpr int kHelix = 9;
inline constexpr int kTorus = 10;
inline constexpr int kTorusKnot = 11;
inline constexpr int kPolyline = 12;
inline constexpr int kPolygon = 13;
// A second Bezier button hosts of the old table still press.
inline constexpr int kBezierAlias = 14;
inline constexpr int kPlane = 15;
inline constexpr int kFilletPolyline = 16;
inline constexpr int kBSpline = 17;
inline constexpr int kCubicSpline = 18;
inline constexpr int kBezier = 19;
inline constexpr int kGeoSphere = 20;
inline constexpr int kPrism = 21;
inline constexpr int kHandleBox = 30;
inline constexpr int kRotateTool = 31;
inline constexpr int kHighlightOnly = 32;
inline constexpr int kBoundingBox = 34;
inline constexpr int kMoveTool = 35;
inline constexpr int kScaleTool = 36;
inline constexpr int kParameters = 37;
inline constexpr int kTransformTarget = 38;
inline constexpr int kSelect = 40;
inline constexpr int kSelectByFence = 41;
inline constexpr int kNextSibling = 42;
inline constexpr int kPreviousSibling = 43;
inline constexpr int kFirstChild = 44;
inline constexpr int kParent = 45;
inline constexpr int kRotateView = 50;
inline constexpr int kFlyView = 51;
inline constexpr int kPanView = 52;
inline constexpr int kZoomView = 53;
inline constexpr int kViewBottom = 54;
inline constexpr int kViewTop = 55;
inline constexpr int kViewLeft = 56;
inline constexpr int kViewRight = 57;
inline constexpr int kViewBack = 58;
inline constexpr int kViewFront = 59;
inline constexpr int kDrawStyle = 70;
inline constexpr int kLighting = 71;
inline constexpr int kPerspective = 72;
inline constexpr int kGrid = 74;
inline constexpr int kAxis = 75;
inline constexpr int kMeasureTape = 76;
inline constexpr int kSecondCompoundTool = 77;
// Buttons 80 to 97 and 300 to 399 are the dialogs' (DialogButton below).
inline constexpr int kUndo = 98;
inline constexpr int kRedo = 99;
inline constexpr int kGroup = 100;
inline constexpr int kUngroup = 101;
inline constexpr int kDelete = 102;
inline constexpr int kCopy = 103;
inline constexpr int kPaste = 104;
inline constexpr int kSave = 105;
inline constexpr int kSaveAs = 106;
inline constexpr int kOpen = 107;
inline constexpr int kInsertScene = 108;
inline constexpr int kUnion = 109;
inline constexpr int kIntersection = 110;
inline constexpr int kDifference = 111;
inline constexpr int kDifferenceFromLast = 112;
inline constexpr int kExtrudeOrRevolve = 113;
inline constexpr int kRoof = 114;
inline constexpr int kOffset = 115;
inline constexpr int kWrapAlongCurve = 116;
inline constexpr int kCappedExtrusion = 117;
inline constexpr int kScatter = 118;
inline constexpr int kEditCurve = 119;
inline constexpr int kMetaballBooleans = 120;
inline constexpr int kSnapToAngle = 121;
inline constexpr int kSnapToSurface = 122;
inline constexpr int kPlay = 123;
inline constexpr int kEditVertices = 124;
inline constexpr int kEditEdges = 125;
inline constexpr int kEditFaces = 126;
inline constexpr int kConvertToMesh = 127;
inline constexpr int kCrease = 128;
inline constexpr int kUncrease = 129;
inline constexpr int kBridge = 130;
inline constexpr int kExtrudeFaces = 131;
inline constexpr int kInsetFaces = 132;
inline constexpr int kCameraObject = 200;
// The particle effects' buttons follow their kinds (Creation::ParticleKind).
inline constexpr int kFirstParticle = 201;
inline constexpr int kParticleEmitter = 201;
inline constexpr int kParticleAttractor = 202;
inline constexpr int kParticleDeflector = 203;
inline constexpr int kParticlePointAttractor = 204;
inline constexpr int kParticleWind = 205;
inline constexpr int kParticleFriction = 206;
inline constexpr int kParticleRotation = 207;
inline constexpr int kParticleDestructor = 209;
inline constexpr int kAnnotation = 210;
inline constexpr int kRubberLine = 211;
} // namespace button

// The buttons that open dialogs: OpenDialog, IsDialogOpen, the dialog
// factory and the script's OpenDialog and GetToolState take these. Each is
// given to the one record of its dialog (its `button`, or its `opens`); hosts
// and stored scripts know them by number, so a number never changes. They
// come from two blocks (kDialogButtonBlocks): 80 to 97, the numbers hosts
// have always known, and 300 to 399, past every other button, for the
// dialogs that no longer fit there. A new dialog takes kNextDialogButton and
// moves it on (to 97, then 300). The dialogs' ids in the table of open
// dialogs are the other table of dialog numbers (dialogs/DialogIds.h).
// DialogNumbersTest (tests/facade) fails when two records share a dialog
// button, one lies outside the blocks, a block takes another button's
// number, or kNextDialogButton is taken.
enum DialogButton : int {
    kColorDialog = 80,
    kTextureDialog = 81,
    kLightDialog = 82,
    kAlignDialog = 83,
    kSceneTreeDialog = 84,
    kAnimationDialog = 85,
    kUnofferedDialog = 86,
    kDisplayDialog = 87,
    kFontDialog = 88,
    kTextWrapperDialog = 89,
    kLayersDialog = 90,
    kMovieDialog = 91,
    // Second buttons of two dialogs: the same window, a slot of its own.
    kTextWrapperDialog2 = 92,
    kSceneTreeDialog2 = 93,
    kModelBuilderDialog = 94,
    kCustomDialog = 95,
    // What GetToolState asked about before the second block.
    kLastToolStateButton = 97,
};
// The button that ends any tool (it shares its number with the custom dialog's).
inline constexpr int kNullToolButton = 95;

struct DREVON_API DialogButtonBlock {
    int first;
    int last;
};
inline constexpr DialogButtonBlock kDialogButtonBlocks[] = {{kColorDialog, kLastToolStateButton}, {300, 399}};
// The button the next dialog takes.
inline constexpr int kNextDialogButton = 96;

// Whether `button` lies in a block of dialog buttons (taken or free).
constexpr bool IsDialogButton(int button)
{
    for (const DialogButtonBlock &block : kDialogButtonBlocks)
        if (button >= block.first && button <= block.last)
            return true;
    return false;
}

enum Toolbar : int { kNoToolbar = -1, kMainToolbar = 0, kToolsToolbar = 1, kViewToolbar = 2, kToolbarCount = 3 };

// How an icon is made: an image of the toolkit's art provider, one drawn
// of a shape or tool, or (menus only) a short text.
enum class Glyph {
    Art, Sphere, Box, Cylinder, Cone, Curve, Arrow, Fence, Rotate, Move, Scale, Pan, Zoom, Fly, View, Text,
    // The object or its pivot, a view's frustum, a measuring tape, the whole
    // scene framed, a cube seen from above and from the front.
    Pivot, Perspective, Tape, FrameAll, ViewTop, ViewFront
};

// How a facade button reports its state to a host's toolbar: not at all,
// on/off, or as one image of several.
enum class StateKind { None, Check, Image };

// What a window command needs of the window it runs in.
class DREVON_API CommandWindow {
public:
    virtual ~CommandWindow() = default;
    // Whether the view was printed: false when the user cancelled or it
    // failed (a failure tells why itself).
    virtual bool Print() = 0;
    virtual void Exit() = 0;
    virtual void ShowToolbar(Toolbar toolbar, bool show) = 0;
    virtual bool IsToolbarShown(Toolbar toolbar) const = 0;
    virtual void About() = 0;
    // The scene-tree pane beside the view; a window without one has none.
    virtual void ShowSceneTree(bool) {}
    virtual bool IsSceneTreeShown() const { return false; }
};

// What a record runs, as the button table calls it: with the index of the
// button it runs from, never the command id. A record binds a function of a
// command family and its argument, Operation<&Modelling::Boolean,
// SgBoolean::kDifference> (Predicate<...> for the enabled state;
// facade/CommandOperation.h), so the index says at most which button shows
// the command's state.
using CommandApply = void (*)(CDrevon &facade, int button);
using CommandUpdate = bool (*)(CDrevon &facade, int button);

using WindowRun = bool (*)(CDrevon &facade, CommandWindow &window);
using WindowEnabled = bool (*)(CDrevon &facade);
using WindowChecked = bool (*)(CDrevon &facade, const CommandWindow &window);

inline constexpr int kNoButton = -1;

// What a creation command makes and how the mouse makes it: the tool, the
// node class it builds and the codes of its stages (SgCreateCylinderTool's
// StageCode: kNone, kExtent, kHeight, ending in kEnd). A record names one as
// its `creates`; a new creation command is a record, a descriptor and the node.
struct DREVON_API CreationDescriptor {
    enum class Tool { Shape, PolyLine, FilletPolyLine, Polygon, Bezier, BSpline, CubicSpline };
    Tool tool = Tool::Shape;
    int (*classId)() = nullptr;      // the node class of a shape
    std::array<int, 3> stages{};     // a shape's stage codes
    bool cornerToCorner = false;     // a shape dragged from corner to corner, not from its centre
};

// What a dialog command opens. The table of open dialogs (DialogTable) and
// the host's dialog windows (its DialogFactory) both find the dialog by its
// buttons through this, so a new dialog is its record and its window.
struct DREVON_API DialogDescriptor {
    // Its id in the table of open dialogs, its presenter's own (kDialogId,
    // the id a closing dialog reports): one open at a time, whichever of its
    // buttons opened it. 0: the record opens no dialog.
    unsigned table = 0;
    // How many objects must be selected before it opens.
    int selected = 0;
    // The dialog button of a window command (a facade command's is its
    // record's `button`), and a second button opening the same dialog that
    // hosts of the old table press (0: none).
    int button = 0;
    int secondButton = 0;
};

struct DREVON_API CommandRecord {
    int id = cmd::kNoCommand;
    // Where it shows: null menu for a command reached only by its button,
    // key or script name.
    const char *menu = nullptr;     // "File", "Edit", ...
    const char *label = nullptr;    // with its mnemonic ("&Open...")
    const char *tooltip = nullptr;
    Glyph glyph = Glyph::Text;
    const char *art = "";           // the art id for Glyph::Art, the text for drawn glyphs
    const char *accelerator = nullptr;  // "Ctrl+Z", "Delete", or null
    // A second key of the menu item, not shown in its label ("Ctrl+Shift+Z").
    const char *extraAccelerator = nullptr;
    Toolbar toolbar = kNoToolbar;
    bool check = false;             // the menu item shows an on/off state
    // A facade command: its entry in the facade's button table.
    int button = kNoButton;
    int states = 1;
    StateKind stateKind = StateKind::None;
    CommandApply apply = nullptr;   // null: listed but not offered (disabled)
    CommandUpdate update = nullptr; // null: always enabled
    // A creation command: what its tool makes.
    const CreationDescriptor *creates = nullptr;
    // A dialog command: the dialog it opens.
    DialogDescriptor opens{};
    // A window command.
    WindowRun run = nullptr;
    // Null: always enabled. A facade command with one is enabled only when
    // both this and the facade's own predicate allow it.
    WindowEnabled enabled = nullptr;
    WindowChecked checked = nullptr;
    // Whether running it changes the scene as one undo step.
    bool undoStep = false;
    // The control's dispatch method that does the same from a script, if any.
    const char *script = nullptr;
    // A script's name for the argument the operation is bound to, for the
    // script method that names one of several records (`BooleanOperation("difference")`).
    const char *scriptArgument = nullptr;
    // Viewer keys (engine key codes, no Ctrl or Alt) that run it; 0: none.
    std::array<int, 2> keys{};
    // The submenu of its menu the entry sits in, or null for the menu itself.
    const char *submenu = nullptr;
    // What the command needs that is missing when it cannot act ("Select a
    // closed curve first"): the status bar's answer to a refused command.
    const char *needs = nullptr;
};

// The menus in the order of the menu bar.
DREVON_API const char *const *GetMenus(int &count);
// Every record; menus and toolbars take their entries in this order, the
// facade registers its buttons in it (a later record of one id takes the id).
DREVON_API const CommandRecord *GetCommands(int &count);
// The record that runs the id (the last one of that id), or null.
DREVON_API const CommandRecord *FindCommand(int id);
inline bool IsWindowCommand(int id)
{
    return id >= cmd::kFirstWindowCommand && id <= cmd::kLastWindowCommand;
}

// Runs a command: window commands through their function, every other id
// through the facade's button table (ApplyButton). False for an id nothing routes.
DREVON_API bool RunCommand(int id, CDrevon &facade, CommandWindow &window);
// Runs a facade command without a window (a script's call): its operation
// on its button, one undo step where the record says so. False for an id
// without a facade record.
DREVON_API bool RunFacadeCommand(int id, CDrevon &facade);
// The facade record whose button is `button` and whose script form is
// `script`, or null: a script method taking a button index runs the command
// of that button through its record when there is one. (By name, not by the
// operation's address: each library has its own copy of an operation's
// template, so addresses taken in two libraries differ.)
DREVON_API const CommandRecord *FindButtonCommand(int button, std::string_view script);
// The facade record of `script` whose script argument is `argument`, or null.
DREVON_API const CommandRecord *FindNamedCommand(std::string_view script, std::string_view argument);
// The names a script may give `script`'s argument, in table order.
DREVON_API std::vector<std::string> ScriptArguments(std::string_view script);
// The creation record of a button (a host's number for a creation tool), or null.
DREVON_API const CommandRecord *FindCreationButton(int button);
// The dialog button of a dialog command's record (the one hosts and scripts
// open it by), or 0 for a record that opens no dialog.
DREVON_API int OpeningButton(const CommandRecord &record);
// The dialog command that `button` opens (its own button or its second), or null.
DREVON_API const CommandRecord *FindDialogCommand(int button);
// Runs that record's operation on its button as RunFacadeCommand does.
DREVON_API void RunFacadeRecord(const CommandRecord &record, CDrevon &facade);
// Whether the command can run now.
DREVON_API bool IsCommandEnabled(int id, CDrevon &facade);
// Whether the record's own predicates let it run now (its `enabled` and its
// `update` on its button), as RunFacadeRecord runs it.
DREVON_API bool IsRecordEnabled(const CommandRecord &record, CDrevon &facade);
// The on/off state a check entry shows.
DREVON_API bool IsCommandChecked(int id, CDrevon &facade, const CommandWindow &window);

// The engine key codes of the accelerators without Ctrl, Alt or Shift
// (Delete, Home): the menus run those keys, so the facade's shortcuts leave them.
DREVON_API std::vector<int> MenuKeys();

// Runs the command of a viewer key (its record's keys); false when no
// record has the key.
DREVON_API bool RunKeyCommand(int key, CDrevon &facade);

// The facade command that --create KIND chooses ("sphere", "box",
// "cylinder"), or 0 for an unknown kind.
DREVON_API int CreationCommand(const std::string &kind);

} // namespace drevon
